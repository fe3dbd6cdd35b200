// Spreadsheet text (xls, xlsx, xlsm and the other workbook kinds).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/size.hpp"

namespace vormell::extractor {

// The workbook's sheets in workbook order, one line per row that holds a
// non-empty cell, its non-empty cells joined by tabs.
[[nodiscard]] Result<std::string> extract_spreadsheet_text(std::string_view path);

// The same for a workbook given as the bytes of the whole file. The bytes
// tell a legacy workbook from a package; `extension` (in any case) says
// which format of package to try first, and whose error to give when no
// format fits. An encrypted package fails with "the workbook is encrypted
// (a password is required)".
Result<std::string> spreadsheet_text(std::string_view file, std::string_view extension);

// ---- What the format readers (xls, xlsx, xlsb, ods) share ----

// The workbook text may grow to this many bytes; past it the workbook is
// refused (shared strings and repeated cells could otherwise turn a small
// file into unbounded text).
inline constexpr std::size_t kMaxWorkbookTextBytes = 1 * kGiB;

// A format reader's failure: `text` is the reader's error with its layer
// prefix ("Xlsx error: ..."). `opened` tells that the file was recognised as
// the reader's format before it failed, so no other format is tried.
struct [[nodiscard]] WorkbookFailure {
  std::string text;
  bool opened = false;
};

using WorkbookResult = std::expected<void, WorkbookFailure>;

// The refusal of a workbook whose text passes `kMaxWorkbookTextBytes`;
// `layer` is the reader's prefix ("Xlsx error: ").
WorkbookFailure text_bound_failure(std::string_view layer);

// The strings that cells refer to by number (a workbook's shared strings),
// kept in one block: a table of millions of short strings costs little more
// than their text.
class StringTable {
 public:
  void add(std::string_view text) {
    pool_.append(text);
    ends_.push_back(pool_.size());
  }
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(pool_).substr(start, ends_[index] - start);
  }

 private:
  std::string pool_;
  std::vector<std::uint64_t> ends_;
};

// Gathers the cells of one sheet at a time and appends its rows to the text.
// Every byte of text counts toward the bound before it is kept anywhere.
class WorkbookText {
 public:
  // Lets `add_shared` refer to a table for as long as the guard lives.
  class StringsInUse {
   public:
    StringsInUse(WorkbookText& text, const StringTable& strings) : text_(text) { text_.strings_ = &strings; }
    ~StringsInUse() { text_.strings_ = nullptr; }
    StringsInUse(const StringsInUse&) = delete;
    StringsInUse& operator=(const StringsInUse&) = delete;

   private:
    WorkbookText& text_;
  };

  // Starts a sheet. Read `in_order`, its cells are written as they come, at
  // no cost beyond the text, until one comes before the last (or at its
  // place); then `add` fails and `unordered()` tells that the sheet must be
  // dropped and read again without `in_order`, its cells gathered and sorted.
  void begin_sheet(bool in_order);
  bool unordered() const { return unordered_; }

  // Adds a cell in display form; empty texts are dropped. False once the
  // workbook's text has passed its bound (or the sheet is out of order).
  bool add(std::uint32_t row, std::uint32_t col, std::string_view text);
  // Adds a cell holding shared string `index` without copying the string,
  // however many cells use it; an index out of range gives an empty cell.
  bool add_shared(std::uint32_t row, std::uint32_t col, std::size_t index);
  // For readers that meet a sheet's rows in order: appends `cells` (the
  // row's non-empty cells joined by tabs) as a line, `times` times. False,
  // with nothing added, when that passes the bound.
  bool add_row(std::string_view cells, std::uint64_t times);
  // Whether `bytes` more bytes of text stay within the bound.
  bool fits(std::uint64_t bytes) const { return bytes <= kMaxWorkbookTextBytes - bytes_; }

  // Ends the current sheet: its rows go to the text, top to bottom and each
  // left to right.
  void end_sheet();
  // Forgets the current sheet (it could not be read after all).
  void drop_sheet();

  std::string take();

 private:
  static constexpr std::uint64_t kShared = std::uint64_t{1} << 63;
  struct Cell {
    std::uint32_t row;
    std::uint32_t col;
    // kShared | the string's index, or the offset in pool_ of the text's
    // length (four bytes) and the text.
    std::uint64_t ref;
  };
  std::string_view text_of(const Cell& cell) const;

  bool add_text(std::uint32_t row, std::uint32_t col, std::string_view text, std::uint64_t shared);

  const StringTable* strings_ = nullptr;
  // The sheet being read in order: where its text began, and its last cell.
  bool in_order_ = false;
  bool unordered_ = false;
  bool any_ = false;
  std::uint32_t last_row_ = 0;
  std::uint32_t last_col_ = 0;
  std::size_t sheet_start_ = 0;
  std::uint64_t sheet_bytes_ = 0;  // bytes_ when the sheet began
  std::vector<Cell> cells_;
  std::string pool_;
  std::string out_;
  std::uint64_t bytes_ = 0;
};

// A number's display form: shortest round-trip digits, never an exponent,
// no trailing ".0"; "NaN", "inf", "-inf".
std::string number_text(double value);

// ---- Binary workbooks (xls, xlsb) ----

// The display text of a binary error code, or "" when unknown.
std::string_view error_code_text(std::uint8_t code);

// The number an RK value stands for (a shortened double or a 30-bit
// integer, either perhaps divided by 100).
double rk_number(std::uint32_t rk);

// Little-endian fields; the caller has checked that they lie within `b`.
std::uint16_t le_u16(std::string_view b, std::size_t at);
std::uint32_t le_u32(std::string_view b, std::size_t at);
double le_f64(std::string_view b, std::size_t at);

// UTF-16LE text as UTF-8; unpaired surrogates become U+FFFD, an odd last
// byte is dropped.
std::string utf16le_text(std::string_view bytes);

}  // namespace vormell::extractor
