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
Result<std::string> extract_spreadsheet_text(std::string_view path);

// The same for a workbook given as the bytes of the whole file; `extension`
// (as it stands in the file name) chooses the format, or none does.
Result<std::string> spreadsheet_text(std::string_view file, std::string_view extension);

// ---- What the format readers (xls, xlsx, xlsb, ods) share ----

// The workbook text may grow to this many bytes; past it the workbook is
// refused (shared strings and repeated cells could otherwise turn a small
// file into unbounded text).
inline constexpr std::size_t kMaxWorkbookTextBytes = 1 * kGiB;

// A format reader's failure: `text` is the reader's error with its layer
// prefix ("Xlsx error: ..."). `opened` tells that the file was recognised as
// the reader's format before it failed, so no other format is tried.
struct WorkbookFailure {
  std::string text;
  bool opened = false;
};

using WorkbookResult = std::expected<void, WorkbookFailure>;

// The refusal of a workbook whose text passes `kMaxWorkbookTextBytes`;
// `layer` is the reader's prefix ("Xlsx error: ").
WorkbookFailure text_bound_failure(std::string_view layer);

// Gathers the cells of one sheet at a time and appends its rows to the text.
class WorkbookText {
 public:
  // Adds a cell in display form; empty texts are dropped. False once the
  // workbook's text has passed its bound.
  bool add(std::uint32_t row, std::uint32_t col, std::string_view text);
  // Ends the current sheet: its rows go to the text, top to bottom and each
  // left to right.
  void end_sheet();
  // Forgets the current sheet's cells (it could not be read after all).
  void drop_sheet() {
    cells_.clear();
    pool_.clear();
  }

  std::string take();

 private:
  struct Cell {
    std::uint32_t row;
    std::uint32_t col;
    std::size_t offset;  // into pool_
    std::size_t size;
  };
  std::vector<Cell> cells_;
  std::string pool_;
  std::string out_;
  std::size_t bytes_ = 0;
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
