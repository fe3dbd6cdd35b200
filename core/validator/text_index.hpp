// A text made ready for many "does it hold this part?" questions: the source
// check asks that of the same document text for every name and number of a
// sheet, and a sheet may hold hundreds of thousands of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/left_behind.hpp"

namespace vormell::validator {

// The suffix array of a text's bytes: its suffixes' start positions in byte
// order. Building it takes O(n log n) time whatever the text repeats; a
// question takes about the part's length plus the log of the text's length in
// byte comparisons (times the part's length at worst), whatever the text holds.
//
// Memory: 4 bytes per byte of text kept (the text itself is not copied: it
// must outlive the index); while it is built, 5 bytes per byte, since the sort
// works on a copy of the text, given back when the constructor returns. A text
// of 2 GiB or more, which no conversion can send anyway, is not indexed and is
// searched byte by byte; so is a text whose copy or array cannot be had, the
// text of a call cancelled before or while its index is built (whose answers
// stay right until the call gives up), and any text asked for while the sort a
// cancelled call left behind still runs (so one is left at most).
class TextIndex {
 public:
  explicit TextIndex(std::string_view text);

  // Whether `part` occurs in the text, byte for byte; the empty part occurs
  // in every text.
  bool contains(std::string_view part) const noexcept;

  // Whether the questions are answered from the suffix array, not scanned.
  bool indexed() const noexcept { return !suffixes_.empty(); }

 private:
  std::string_view text_;
  std::vector<std::int32_t> suffixes_;
};

// How many sorts of an index run in the process: those that calls wait for,
// and the one a cancelled call may have left to end by itself.
std::size_t sorts_running() noexcept;

// For the tests: while one lasts, every sort, once it is counted, waits
// before it starts, so that a call can be cancelled while its index is built
// however fast the machine sorts.
class SortHold : public LeftBehindHold {
 public:
  SortHold();
};

// A text that many parts are sought in: scanned while the questions are few,
// indexed once their scans have come to about what the index takes to build
// (a thousand scans or so, whatever the text's length). A sheet of a few names
// against a long document pays no build; one of hundreds of thousands pays it
// once. The answers are the same either way.
class SoughtText {
 public:
  explicit SoughtText(std::string_view text) : text_(text) {}

  bool contains(std::string_view part);

 private:
  std::string_view text_;
  std::optional<TextIndex> index_;
  std::size_t scans_ = 0;
};

}  // namespace vormell::validator
