/*
 * Turns a workbook's bytes into plain text: one line per row with tab-separated cells, and rows of
 * each sheet in row and column order. `spreadsheet_text` picks candidate format readers from the
 * leading bytes and the extension. It hands each reader a fresh `WorkbookText` and returns the
 * first success's text. `WorkbookText` either appends cells straight to its output while they
 * arrive in order, or buffers them (text in `pool_`, shared strings by index) and sorts them at
 * `end_sheet`. The remaining helpers decode little-endian fields, RK numbers, error codes and
 * UTF-16 for the readers.
 */
#include "core/extractor/spreadsheet.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/compound_file.hpp"
#include "core/extractor/limits.hpp"
#include "core/extractor/ods.hpp"
#include "core/extractor/xls.hpp"
#include "core/extractor/xlsb.hpp"
#include "core/extractor/xlsx.hpp"

namespace vormell::extractor {

// The layer is prepended exactly as given, so it must carry its own separator.
WorkbookFailure text_bound_failure(std::string_view layer) {
  return {std::string(layer) + "the workbook's text passes 1 GiB", true};
}

// Any sheet begun but not ended is discarded first. The output size and byte count are then
// recorded so that `drop_sheet` can roll this sheet back.
void WorkbookText::begin_sheet(bool in_order) {
  drop_sheet();
  in_order_ = in_order;
  unordered_ = false;
  any_ = false;
  sheet_start_ = out_.size();
  sheet_bytes_ = bytes_;
}

// Every cell counts its size plus one separator against the bound. In order mode, a cell at or
// before the previous one is refused and `unordered_` is set. Otherwise a shared string is stored
// only as its index with the `kShared` bit. Any other text goes into `pool_` as a 4-byte length
// followed by the bytes, and the cell's ref is that offset.
bool WorkbookText::add_text(std::uint32_t row, std::uint32_t col, std::string_view text, std::uint64_t shared) {
  if (text.empty()) return true;
  if (in_order_) {
    // For example, after (3,2), both (3,2) and (2,9) are refused, while (3,3) and (4,0) are taken.
    if (any_ && (row < last_row_ || (row == last_row_ && col <= last_col_))) {
      unordered_ = true;
      return false;
    }
    if (!fits(text.size() + 1)) return false;
    bytes_ += text.size() + 1;
    // A tab separates cells of one row and a newline starts the next, so skipped rows leave no
    // empty lines. For example, (1,0)"a", (1,1)"b", (2,0)"c" gives "a\tb\nc".
    if (any_) out_ += row == last_row_ ? '\t' : '\n';
    out_ += text;
    any_ = true;
    last_row_ = row;
    last_col_ = col;
    return true;
  }
  if (!fits(text.size() + 1)) return false;
  bytes_ += text.size() + 1;
  if (shared != 0) {
    cells_.push_back({row, col, shared});
    return true;
  }
  const auto size = static_cast<std::uint32_t>(text.size());  // within the bound, so within 32 bits
  cells_.push_back({row, col, pool_.size()});
  pool_.append(reinterpret_cast<const char*>(&size), sizeof size);
  pool_.append(text);
  return true;
}

bool WorkbookText::add(std::uint32_t row, std::uint32_t col, std::string_view text) {
  return add_text(row, col, text, 0);
}

bool WorkbookText::add_shared(std::uint32_t row, std::uint32_t col, std::size_t index) {
  // A missing table or an index past its end is ignored and counts as success, not failure.
  if (strings_ == nullptr || index >= strings_->size()) return true;
  return add_text(row, col, (*strings_)[index], kShared | index);
}

// Appends `times` copies of one line straight to the output. `times` is checked against the bound
// divided by the line size before `line * times` is formed, so the product cannot overflow.
bool WorkbookText::add_row(std::string_view cells, std::uint64_t times) {
  if (cells.empty() || times == 0) return true;
  const std::uint64_t line = cells.size() + 1;
  if (times > kMaxWorkbookTextBytes / line || !fits(line * times)) return false;
  bytes_ += line * times;
  out_.reserve(out_.size() + line * times);
  for (std::uint64_t i = 0; i < times; ++i) {
    out_ += cells;
    out_ += '\n';
  }
  return true;
}

// The length is copied out with memcpy because pool offsets need not be aligned for a 32-bit read.
std::string_view WorkbookText::text_of(const Cell& cell) const {
  if ((cell.ref & kShared) != 0) return (*strings_)[cell.ref & ~kShared];
  std::uint32_t size;
  std::memcpy(&size, pool_.data() + cell.ref, sizeof size);
  return std::string_view(pool_).substr(cell.ref + sizeof size, size);
}

// Only in order mode was text written to `out_`, so only then are the output and byte count cut
// back to the sheet's start.
void WorkbookText::drop_sheet() {
  if (in_order_) {
    out_.resize(sheet_start_);
    bytes_ = sheet_bytes_;
  }
  in_order_ = false;
  any_ = false;
  cells_ = {};
  pool_ = {};
}

// In order mode the text is already in place and only the last row needs its newline.
void WorkbookText::end_sheet() {
  if (in_order_) {
    if (any_) out_ += '\n';
    in_order_ = false;
    any_ = false;
    return;
  }
  const auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
  // Sheets come in order as a rule; sorting one would take a buffer as large again.
  if (!std::is_sorted(cells_.begin(), cells_.end(), before)) std::stable_sort(cells_.begin(), cells_.end(), before);
  // Grown to the exact size: doubling a text near the bound would take twice the memory.
  std::uint64_t bytes = 0;
  // For example, cells "ab" and "c" take 3 + 2 = 5 bytes, counting one tab or newline after each
  // cell.
  for (const Cell& cell : cells_) bytes += text_of(cell).size() + 1;
  out_.reserve(out_.size() + bytes);
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const bool row_start = i == 0 || cells_[i].row != cells_[i - 1].row;
    if (!row_start) out_ += '\t';
    out_ += text_of(cells_[i]);
    if (i + 1 == cells_.size() || cells_[i + 1].row != cells_[i].row) out_ += '\n';
  }
  cells_ = {};
  pool_ = {};
}

// Moves the text out, so the object holds nothing afterwards. Bytes that are not valid UTF-8 are
// replaced by a lossy decode.
std::string WorkbookText::take() {
  std::string out = std::move(out_);
  if (!unicode::is_valid_utf8(out)) out = unicode::decode_lossy(out);
  return out;
}

std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  // The '+' is skipped because `from_chars` does not accept a leading plus sign.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  std::string out;
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa)
    if (c != '.') digits += c;
  // The value is 0.DIGITS times ten to the power (exponent + 1).
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

// Any code not listed gives an empty view.
std::string_view error_code_text(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#DATA!";
    default: return "";
  }
}

// With bit 1 set, the upper 30 bits are a signed integer, and the arithmetic shift keeps its sign.
// Otherwise they are the top 30 bits of a double whose remaining bits are zero. Bit 0 divides the
// result by 100: rk 495, which is 123<<2 | 3, gives 1.23.
double rk_number(std::uint32_t rk) {
  double d;
  if (rk & 2) {
    d = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&d, &bits, sizeof d);
  }
  return (rk & 1) ? d / 100 : d;
}

// No bounds check: the caller must ensure `at + 1` lies inside `b`.
std::uint16_t le_u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t le_u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(le_u16(b, at)) | static_cast<std::uint32_t>(le_u16(b, at + 2)) << 16;
}

double le_f64(std::string_view b, std::size_t at) {
  const std::uint64_t bits = static_cast<std::uint64_t>(le_u32(b, at)) | static_cast<std::uint64_t>(le_u32(b, at + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// A trailing odd byte is dropped. A high surrogate followed by a low one forms one code point:
// D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600. Any surrogate left unpaired becomes
// U+FFFD.
std::string utf16le_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = le_u16(bytes, i * 2);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const char32_t low = le_u16(bytes, i * 2 + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    unicode::append_utf8(out, (c >= 0xD800 && c <= 0xDFFF) ? char32_t{0xFFFD} : c);
  }
  return out;
}

namespace {

using Reader = WorkbookResult (*)(std::string_view file, WorkbookText& out);

// The extension of the last path component, as it stands (no case folding).
std::string_view extension_of(std::string_view path) {
  // For example, "dir/a.tar.XLS" gives "XLS", while ".xls" and "a" give no extension.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Matching ignores ASCII case.
Reader reader_for(std::string_view ext) {
  const std::string lowered = ascii::to_lower(ext);
  if (lowered == "xls" || lowered == "xla") return read_xls_workbook;
  if (lowered == "xlsx" || lowered == "xlsm" || lowered == "xlam") return read_xlsx_workbook;
  if (lowered == "xlsb") return read_xlsb_workbook;
  if (lowered == "ods") return read_ods_workbook;
  return nullptr;
}

// Every reader except the xls one reads a ZIP package.
bool is_zip_reader(Reader reader) { return reader != read_xls_workbook; }

// The readers to try, in order. The bytes tell a compound file (xls) from a
// ZIP package (xlsx, xlsb, ods), whatever the extension says: files are
// often saved under another workbook format's name. Among the packages the
// extension's format goes first; bytes of neither kind go to the
// extension's reader, or to every reader when it names none.
std::vector<Reader> readers_for(std::string_view file, Reader named) {
  // For example, ZIP bytes named .xlsb are tried as xlsb, then xlsx, then ods. ZIP bytes named
  // .xls skip the xls reader and try xlsx, xlsb, ods.
  if (is_compound_file(file)) return {read_xls_workbook};
  if (file.starts_with("PK")) {
    std::vector<Reader> readers;
    if (named != nullptr && is_zip_reader(named)) readers.push_back(named);
    for (const Reader reader : {read_xlsx_workbook, read_xlsb_workbook, read_ods_workbook})
      if (reader != named) readers.push_back(reader);
    return readers;
  }
  if (named != nullptr) return {named};
  return {read_xls_workbook, read_xlsx_workbook, read_xlsb_workbook, read_ods_workbook};
}

}  // namespace

[[nodiscard]] Result<std::string> extract_spreadsheet_text(std::string_view path) {
  // Read once, whatever number of formats is tried on the bytes.
  auto file = read_regular_file(std::string(path), InputKind::Spreadsheet);
  // Failures other than system errors already carry readable text and pass through unchanged;
  // system errors get the I/O prefix.
  if (!file) {
    if (file.error().reason != FileFailure::Reason::System) return fail(ConvertError::extraction(file.error().text));
    return fail(ConvertError::extraction("xlsx open failed: I/O error: " + file.error().text));
  }
  return spreadsheet_text(*file, extension_of(path));
}

// Encryption is checked before any reader runs.
[[nodiscard]] Result<std::string> spreadsheet_text(std::string_view file, std::string_view extension) {
  if (is_encrypted_package(file)) return fail(ConvertError::extraction("the workbook is encrypted (a password is required)"));
  const Reader named = reader_for(extension);
  const std::vector<Reader> readers = readers_for(file, named);
  std::optional<WorkbookFailure> first;
  for (const Reader reader : readers) {
    // Each reader gets a fresh `WorkbookText`, so a failed reader's partial text never reaches the
    // next one.
    WorkbookText text;
    WorkbookResult result = reader(file, text);
    if (result) return text.take();
    // A failure marked as opened ends the search at once, without trying the remaining readers.
    if (result.error().opened) return fail(ConvertError::extraction("xlsx open failed: " + result.error().text));
    // Only the first refusal is kept; for a named format, that is its own reader's.
    if (!first) first = std::move(result.error());
  }
  // No reader took the file: with a format named, its reader's refusal says why.
  if (named == nullptr || !first) return fail(ConvertError::extraction("xlsx open failed: Cannot detect file format"));
  return fail(ConvertError::extraction("xlsx open failed: " + first->text));
}

}  // namespace vormell::extractor
