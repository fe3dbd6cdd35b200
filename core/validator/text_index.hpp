// A text made ready for many "does it hold this part?" questions: the source
// check asks that of the same document text for every name and number of a
// sheet, and a sheet may hold hundreds of thousands of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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
// searched byte by byte; so is the text of a call cancelled before or while
// its index is built, whose answers stay right until the call gives up.
class TextIndex {
 public:
  explicit TextIndex(std::string_view text);

  // Whether `part` occurs in the text, byte for byte; the empty part occurs
  // in every text.
  bool contains(std::string_view part) const noexcept;

 private:
  std::string_view text_;
  std::vector<std::int32_t> suffixes_;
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
