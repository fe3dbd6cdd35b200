#include "core/extractor/xls.hpp"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/base/charset.hpp"
#include "core/base/error.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/compound_file.hpp"
#include "core/extractor/dates.hpp"

// The workbook is read from its records here rather than through freexl:
// besides giving booleans as integers, passing over error cells and formula
// results and turning dates into calendar text, freexl 1.0.6 reads outside
// its buffers while opening some damaged files, and a workbook is outside
// input. BIFF8 (Excel 97 and later) and BIFF5/7 (Excel 5 and 95) are read;
// older versions are refused.

namespace vormell::extractor {

namespace {

constexpr std::string_view kLayer = "Xls error: ";

// The workbook stream, or a reason why it cannot be had. A file may keep an
// older BIFF5 "Book" beside the BIFF8 "Workbook"; the newer one is read.
[[nodiscard]] std::expected<std::string, std::string> workbook_stream(std::string_view file) {
  const auto cfb = CompoundFile::open(file);
  if (!cfb) return std::unexpected(cfb.error());
  for (const std::string_view name : {"Workbook", "Book"}) {
    auto bytes = cfb->stream(name);
    if (bytes) return std::move(*bytes);
    switch (bytes.error()) {
      case CompoundFile::StreamFailure::Missing: continue;
      case CompoundFile::StreamFailure::BrokenChain: return std::unexpected("broken workbook stream");
      case CompoundFile::StreamFailure::BrokenMiniStream: return std::unexpected("broken mini stream");
    }
  }
  return std::unexpected("no workbook stream");
}

// ---- Records ----

enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kCodePage = 0x0042,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kXf = 0x00E0,
  kBof = 0x0809,
};

template <class Visit>
void for_each_record(std::string_view stream, std::size_t at, const Visit& visit) {
  while (at + 4 <= stream.size()) {
    const std::uint16_t type = le_u16(stream, at);
    const std::size_t size = le_u16(stream, at + 2);
    if (at + 4 + size > stream.size()) return;
    if (!visit(type, stream.substr(at + 4, size))) return;
    at += 4 + size;
  }
}

// The iconv name of the workbook's code page (BIFF5), for its eight-bit text.
std::string code_page_name(std::uint16_t code_page) {
  // Unset or nominal: the writers' usual Western default.
  if (code_page == 1200 || code_page == 367 || code_page == 0) return "CP1252";
  if (code_page == 10000) return "MACINTOSH";
  if (code_page == 32769) return "CP1252";
  return "CP" + std::to_string(code_page);
}

// BIFF8 characters: one byte each (Latin-1) or UTF-16LE.
std::string biff8_chars(std::string_view bytes, bool wide) {
  if (wide) return utf16le_text(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) unicode::append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

// A string of a cell record at `at`: BIFF8 with a flags byte, BIFF5 in the code page.
std::string record_string(std::string_view rec, std::size_t at, bool biff8, charset::Decoder& code_page) {
  if (at + 2 > rec.size()) return {};
  const std::size_t count = le_u16(rec, at);
  at += 2;
  if (!biff8) return code_page.decode(rec.substr(at, std::min(count, rec.size() - at)));
  if (at >= rec.size()) return {};
  const bool wide = (rec[at] & 1) != 0;
  ++at;
  return biff8_chars(rec.substr(at, std::min(count * (wide ? 2 : 1), rec.size() - at)), wide);
}

// The code of a FORMAT record as far as its letters go: the date tokens are
// ASCII, so a wide string's low bytes and a code page's raw bytes serve.
std::string format_code(std::string_view rec, bool biff8) {
  std::size_t count = 0, at = 0;
  bool wide = false;
  if (biff8) {
    if (rec.size() < 5) return {};
    count = le_u16(rec, 2);
    wide = (rec[4] & 1) != 0;
    at = 5;
  } else {
    count = static_cast<unsigned char>(rec[2]);
    at = 3;
  }
  std::string code;
  for (std::size_t i = 0; i < count && at < rec.size(); ++i, at += wide ? 2 : 1) code += rec[at];
  return code;
}

// The shared string table: strings may run on into CONTINUE records, and
// where their characters do, the continuation starts with a new flags byte.
class SstReader {
 public:
  explicit SstReader(std::vector<std::string_view> segments) : segments_(std::move(segments)) {}

  StringTable read_all() {
    StringTable strings;
    if (!skip(8)) return strings;  // total and unique counts
    while (!at_end()) {
      std::uint16_t count = 0;
      std::uint8_t flags = 0;
      if (!read_u16(count) || !read_u8(flags)) break;
      std::uint16_t runs = 0;
      std::uint32_t ext = 0;
      if ((flags & 0x08) && !read_u16(runs)) break;
      if ((flags & 0x04) && !read_u32(ext)) break;
      bool wide = (flags & 1) != 0;
      std::string text;
      std::size_t left = count;
      while (left > 0) {
        if (pos_ == segments_[seg_].size()) {  // characters continue in the next record
          if (++seg_ >= segments_.size()) return strings;
          pos_ = 0;
          std::uint8_t f = 0;
          if (!read_u8(f)) return strings;
          wide = (f & 1) != 0;
        }
        const std::size_t unit = wide ? 2 : 1;
        const std::size_t take = std::min(left, (segments_[seg_].size() - pos_) / unit);
        if (take == 0) return strings;
        text += biff8_chars(segments_[seg_].substr(pos_, take * unit), wide);
        pos_ += take * unit;
        left -= take;
      }
      strings.add(text);
      if (!skip(std::size_t{runs} * 4 + ext)) break;
    }
    return strings;
  }

 private:
  bool at_end() {
    while (seg_ < segments_.size() && pos_ == segments_[seg_].size()) {
      ++seg_;
      pos_ = 0;
    }
    return seg_ >= segments_.size();
  }
  bool read_byte(std::uint8_t& b) {
    if (at_end()) return false;
    b = static_cast<std::uint8_t>(segments_[seg_][pos_++]);
    return true;
  }
  bool read_u8(std::uint8_t& v) { return read_byte(v); }
  bool read_u16(std::uint16_t& v) {
    std::uint8_t lo = 0, hi = 0;
    if (!read_byte(lo) || !read_byte(hi)) return false;
    v = static_cast<std::uint16_t>(lo | hi << 8);
    return true;
  }
  bool read_u32(std::uint32_t& v) {
    std::uint16_t lo = 0, hi = 0;
    if (!read_u16(lo) || !read_u16(hi)) return false;
    v = static_cast<std::uint32_t>(lo) | static_cast<std::uint32_t>(hi) << 16;
    return true;
  }
  bool skip(std::size_t n) {
    while (n > 0) {
      if (at_end()) return false;
      const std::size_t step = std::min(n, segments_[seg_].size() - pos_);
      pos_ += step;
      n -= step;
    }
    return true;
  }

  std::vector<std::string_view> segments_;
  std::size_t seg_ = 0;
  std::size_t pos_ = 0;
};

struct Globals {
  std::vector<std::uint32_t> sheet_offsets;
  StringTable shared;
  DateFormats formats;
  std::uint16_t code_page = 1252;
  bool biff8 = true;
  bool encrypted = false;
};

[[nodiscard]] std::expected<Globals, std::string> read_globals(std::string_view stream) {
  Globals g;
  bool first = true;
  bool bof = false;
  std::vector<std::string_view> sst;
  bool in_sst = false;
  for_each_record(stream, 0, [&](std::uint16_t type, std::string_view rec) {
    if (first) {
      first = false;
      if (type != kBof || rec.size() < 4) return false;
      bof = true;
      g.biff8 = le_u16(rec, 0) == 0x0600;
      return true;
    }
    if (in_sst && type == kContinue) {
      sst.push_back(rec);
      return true;
    }
    in_sst = false;
    switch (type) {
      case kFilePass: g.encrypted = true; break;
      case kCodePage:
        if (rec.size() >= 2) g.code_page = le_u16(rec, 0);
        break;
      case kBoundSheet:
        if (rec.size() >= 6) g.sheet_offsets.push_back(le_u32(rec, 0));
        break;
      case kDateMode:
        if (rec.size() >= 2) g.formats.date1904 = le_u16(rec, 0) != 0;
        break;
      case kXf:
        if (rec.size() >= 4) g.formats.add_cell_format(le_u16(rec, 2));
        break;
      case kFormat:
        if (rec.size() >= 3) g.formats.add_format(le_u16(rec, 0), format_code(rec, g.biff8));
        break;
      case kSst:
        sst = {rec};
        in_sst = true;
        break;
      default: break;
    }
    return type != kEof;  // the globals end at their EOF
  });
  if (!bof) return std::unexpected("no BOF record at the start of the workbook stream");
  if (!sst.empty()) g.shared = SstReader(std::move(sst)).read_all();
  return g;
}

// Reads one sheet's cell records into `out`; false when the text bound is passed.
bool read_sheet(std::string_view stream, std::uint32_t offset, const Globals& g, charset::Decoder& code_page,
                WorkbookText& out) {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> pending_string;  // the formula whose STRING comes next
  bool first = true;
  bool full = false;
  auto add = [&](std::uint32_t row, std::uint32_t col, std::string_view text) {
    if (!out.add(row, col, text)) full = true;
    return !full;
  };
  // A number in cell format `xf`: its date when the format shows one.
  auto add_number = [&](std::uint32_t row, std::uint32_t col, double value, std::uint16_t xf) {
    const std::string date = g.formats.date_text(value, xf);
    return add(row, col, date.empty() ? number_text(value) : date);
  };
  for_each_record(stream, offset, [&](std::uint16_t type, std::string_view rec) {
    if (first) {
      first = false;
      return type == kBof;
    }
    const std::uint16_t row = rec.size() >= 4 ? le_u16(rec, 0) : 0;
    const std::uint16_t col = rec.size() >= 4 ? le_u16(rec, 2) : 0;
    switch (type) {
      case kLabelSst:
        if (rec.size() >= 10) {
          if (!out.add_shared(row, col, le_u32(rec, 6))) full = true;
          return !full;
        }
        break;
      case kLabel:
      case kRString:
        return add(row, col, record_string(rec, 6, g.biff8, code_page));
      case kNumber:
        if (rec.size() >= 14) return add_number(row, col, le_f64(rec, 6), le_u16(rec, 4));
        break;
      case kRk:
        if (rec.size() >= 10) return add_number(row, col, rk_number(le_u32(rec, 6)), le_u16(rec, 4));
        break;
      case kMulRk:
        if (rec.size() >= 6) {
          std::uint32_t c = col;
          for (std::size_t at = 4; at + 6 <= rec.size() - 2; at += 6, ++c)
            if (!add_number(row, c, rk_number(le_u32(rec, at + 2)), le_u16(rec, at))) return false;
        }
        break;
      case kBoolErr:
        if (rec.size() >= 8) {
          const auto v = static_cast<std::uint8_t>(rec[6]);
          return add(row, col, rec[7] != 0 ? error_code_text(v) : (v != 0 ? "true" : "false"));
        }
        break;
      case kFormula:  // its stored result
        if (rec.size() >= 14) {
          if (le_u16(rec, 12) != 0xFFFF) return add_number(row, col, le_f64(rec, 6), le_u16(rec, 4));
          const auto v = static_cast<std::uint8_t>(rec[8]);
          switch (rec[6]) {
            case 0: pending_string = {row, col}; break;
            case 1: return add(row, col, v != 0 ? "true" : "false");
            case 2: return add(row, col, error_code_text(v));
            default: break;
          }
        }
        break;
      case kString:
        if (pending_string) {
          const auto [r, c] = *pending_string;
          pending_string.reset();
          return add(r, c, record_string(rec, 0, g.biff8, code_page));
        }
        break;
      default: break;
    }
    return type != kEof;
  });
  return !full;
}

}  // namespace

WorkbookResult read_xls_workbook(std::string_view file, WorkbookText& out) {
  if (!is_compound_file(file))
    return std::unexpected(WorkbookFailure{std::string(kLayer) + "not a compound file (invalid signature)"});

  // From here on the file is taken as a workbook of this format.
  const auto stream = workbook_stream(file);
  if (!stream) return std::unexpected(WorkbookFailure{std::string(kLayer) + stream.error(), true});
  const auto globals = read_globals(*stream);
  if (!globals) return std::unexpected(WorkbookFailure{std::string(kLayer) + globals.error(), true});
  if (globals->encrypted)
    return std::unexpected(WorkbookFailure{std::string(kLayer) + "the workbook is password-protected", true});
  charset::Decoder code_page(code_page_name(globals->code_page));
  const WorkbookText::StringsInUse strings(out, globals->shared);
  for (const std::uint32_t offset : globals->sheet_offsets) {
    // Read in order first; a sheet whose cells are not is read once more.
    bool read = false;
    for (const bool in_order : {true, false}) {
      out.begin_sheet(in_order);
      read = read_sheet(*stream, offset, *globals, code_page, out);
      if (!out.unordered()) break;
    }
    if (!read) return std::unexpected(text_bound_failure(kLayer));
    out.end_sheet();
  }
  return {};
}

}  // namespace vormell::extractor
