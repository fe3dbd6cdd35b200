/*
 * Reads the cell text of a legacy binary Excel workbook into a WorkbookText. freexl opens the file
 * and supplies the cell grid; alongside it, the file is read into memory, its compound-file tables
 * are walked to find the workbook stream, the global records give each sheet's offset, version and
 * encryption, and a record pass per sheet collects booleans, errors, formula results and raw
 * numbers. In the grid pass a record-pass text suppresses freexl's text, and a raw number replaces
 * freexl's date text; record-pass texts are then added after the grid. Reading stops when the
 * output refuses a cell.
 */
#include "core/converter/extractor/xls.hpp"

#include <freexl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/base/unicode.hpp"

// freexl reads the compound file, the string tables and their code pages,
// and plain numbers. It reports booleans as the integers 0 and 1, passes
// over error cells and formula results, and gives dates as calendar text.
// Those cells are read here from the sheet records themselves.

namespace vormell::extractor {

namespace {

// Prefix of every failure text produced by this reader.
constexpr std::string_view kLayer = "Xls error: ";


// ---- The compound file: just enough to find the workbook stream ----

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// The loaded file and its sector allocation table, filled in by workbook_stream before any chain
// is followed.
struct Cfb {
  const std::string& file;
  std::size_t sector_size = 512;
  std::vector<std::uint32_t> fat;

  // Sector ids count from after the header, which takes one sector: with 512-byte sectors, id 3
  // starts at (3 + 1) * 512 = 2048.
  std::size_t sector_offset(std::uint32_t id) const { return (std::size_t{id} + 1) * sector_size; }

  // The bytes of the chain starting at `start`, `size` of them at most
  // (all when `size` is zero); nullopt when the chain is broken or loops.
  std::optional<std::string> chain(std::uint32_t start, std::size_t size, const std::vector<std::uint32_t>& table,
                                   std::size_t unit, const std::string& source, std::size_t base) const {
    // Follows the table from start, appending unit bytes from source at base + id * unit for each
    // id. With size 100 and unit 64, two sectors give 128 bytes, cut to 100.
    std::string out;
    std::uint32_t id = start;
    std::size_t steps = 0;
    while (id != kEndOfChain && (size == 0 || out.size() < size)) {
      // An id past the table fails, and so does a chain with more steps than the table has
      // entries, which is how a loop is caught.
      if (id >= table.size() || ++steps > table.size()) return std::nullopt;
      const std::size_t at = base + std::size_t{id} * unit;
      if (at + unit > source.size()) {
        if (at >= source.size()) return std::nullopt;
        out.append(source, at, source.size() - at);  // a short last sector
      } else {
        out.append(source, at, unit);
      }
      id = table[id];
    }
    // A chain that ends before size bytes are gathered is broken; a longer one is cut to exactly
    // size.
    if (size != 0) {
      if (out.size() < size) return std::nullopt;
      out.resize(size);
    }
    return out;
  }
};

// The workbook stream, or a reason why it cannot be had.
std::expected<std::string, std::string> workbook_stream(const std::string& file) {
  Cfb cfb{file, 512, {}};
  // The header word at 0x1E is the sector shift; only 9 and 12, that is 512- and 4096-byte
  // sectors, are accepted.
  const unsigned shift = le_u16(file, 0x1E);
  if (shift != 9 && shift != 12) return std::unexpected("invalid sector size");
  cfb.sector_size = std::size_t{1} << shift;
  const std::size_t per_sector = cfb.sector_size / 4;
  // The count of whole sectors, header included, is the bound on how many allocation-list sectors
  // may be followed.
  const std::size_t sectors = file.size() / cfb.sector_size;  // header counts as one

  std::vector<std::uint32_t> fat_sectors;
  // The header holds the first 109 allocation-sector ids from 0x4C; a value of 0xFFFFFFFA or above
  // is a marker and ends the list. The last slot ends at byte 508 + 4 = 512, inside the header.
  for (std::size_t i = 0; i < 109; ++i) {
    const std::uint32_t id = le_u32(file, 0x4C + i * 4);
    if (id >= 0xFFFFFFFA) break;
    fat_sectors.push_back(id);
  }
  std::uint32_t difat = le_u32(file, 0x44);
  // Each extra allocation-list sector holds per_sector - 1 ids and, in its last slot, the next
  // such sector: with 512-byte sectors, 127 ids and one link. The guard stops a chain that loops.
  for (std::size_t guard = 0; difat < 0xFFFFFFFA; ++guard) {
    if (guard > sectors || cfb.sector_offset(difat) + cfb.sector_size > file.size())
      return std::unexpected("broken sector allocation table");
    const std::size_t at = cfb.sector_offset(difat);
    for (std::size_t i = 0; i + 1 < per_sector; ++i) {
      const std::uint32_t id = le_u32(file, at + i * 4);
      if (id < 0xFFFFFFFA) fat_sectors.push_back(id);
    }
    difat = le_u32(file, at + (per_sector - 1) * 4);
  }
  // Allocation sectors are read in list order, so entry n of fat describes sector n; a sector past
  // the end of the file fails the read.
  for (const std::uint32_t id : fat_sectors) {
    if (cfb.sector_offset(id) + cfb.sector_size > file.size()) return std::unexpected("broken sector allocation table");
    const std::size_t at = cfb.sector_offset(id);
    for (std::size_t i = 0; i < per_sector; ++i) cfb.fat.push_back(le_u32(file, at + i * 4));
  }

  // The directory starts at the sector given at 0x30; size zero reads the whole chain.
  const auto directory = cfb.chain(le_u32(file, 0x30), 0, cfb.fat, cfb.sector_size, file, cfb.sector_size);
  if (!directory) return std::unexpected("broken directory");
  std::uint32_t root_start = kEndOfChain, stream_start = kEndOfChain;
  std::size_t root_size = 0, stream_size = 0;
  bool found = false;
  // Directory entries are 128 bytes. The name length at 0x40 counts UTF-16 bytes with the
  // terminator; the loop keeps the low byte of each character and drops the terminator: for
  // "Book", 10 bytes, i runs 0, 2, 4, 6.
  for (std::size_t at = 0; at + 128 <= directory->size(); at += 128) {
    const std::uint8_t type = static_cast<std::uint8_t>((*directory)[at + 0x42]);
    const std::size_t name_bytes = std::min<std::size_t>(le_u16(*directory, at + 0x40), 64);
    std::string name;
    for (std::size_t i = 0; i + 3 < name_bytes + 1; i += 2) name += static_cast<char>((*directory)[at + i]);
    // Type 5 is the root entry, whose chain holds the mini stream; type 2 is a stream, and the
    // first named Workbook or Book is taken.
    if (type == 5) {
      root_start = le_u32(*directory, at + 0x74);
      root_size = le_u32(*directory, at + 0x78);
    } else if (type == 2 && !found && (name == "Workbook" || name == "Book")) {
      stream_start = le_u32(*directory, at + 0x74);
      stream_size = le_u32(*directory, at + 0x78);
      found = true;
    }
  }
  if (!found) return std::unexpected("no workbook stream");
  // Streams at or above the header's cutoff at 0x38 lie in regular sectors and are read directly.
  if (stream_size >= le_u32(file, 0x38)) {
    auto bytes = cfb.chain(stream_start, stream_size, cfb.fat, cfb.sector_size, file, cfb.sector_size);
    if (!bytes) return std::unexpected("broken workbook stream");
    return std::move(*bytes);
  }
  // Small streams live in the mini stream, in 64-byte sectors of their own table.
  const auto mini_stream = cfb.chain(root_start, root_size, cfb.fat, cfb.sector_size, file, cfb.sector_size);
  const auto mini_fat_bytes = cfb.chain(le_u32(file, 0x3C), 0, cfb.fat, cfb.sector_size, file, cfb.sector_size);
  if (!mini_stream || !mini_fat_bytes) return std::unexpected("broken mini stream");
  std::vector<std::uint32_t> mini_fat;
  for (std::size_t at = 0; at + 4 <= mini_fat_bytes->size(); at += 4) mini_fat.push_back(le_u32(*mini_fat_bytes, at));
  // Mini sectors are 64 bytes, counted from the start of the mini stream, so the base is zero.
  auto bytes = cfb.chain(stream_start, stream_size, mini_fat, 64, *mini_stream, 0);
  if (!bytes) return std::unexpected("broken workbook stream");
  return std::move(*bytes);
}

// ---- Sheet records that freexl does not give as they are ----

struct OwnCell {
  // Text from the record pass, used in place of or in addition to freexl's text.
  std::string text;
  bool number_only;  // a plain number, used only where freexl gave a date
};

using OwnCells = std::unordered_map<std::uint32_t, OwnCell>;

// Row in the high 16 bits, column in the low: row 3, column 2 gives 0x00030002; the second pass
// splits keys the same way.
std::uint32_t cell_key(std::uint32_t row, std::uint32_t col) { return row << 16 | col; }

// A STRING record's text (the cached result of a string formula).
std::string biff_string(const std::string& rec, bool biff8) {
  // Before version 8 the record is a byte count then the bytes, decoded leniently.
  if (rec.size() < 2) return {};
  const std::size_t count = le_u16(rec, 0);
  if (!biff8) return unicode::decode_lossy(rec.substr(2, count));
  if (rec.size() < 3) return {};
  const std::string_view chars = std::string_view(rec).substr(3);
  // In version 8 bit 0 of the flag byte at 2 means two bytes per character; the count is cut to
  // the bytes present, so count 5 reads at most 10 bytes.
  if ((rec[2] & 1) != 0) return utf16le_text(chars.substr(0, std::min(chars.size(), count * 2)));
  std::string out;  // one byte per character, Latin-1
  for (const char c : chars.substr(0, std::min(chars.size(), count))) unicode::append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

// A sheet's stream offset, taken from its sheet-list record in the globals.
struct SheetInfo {
  std::uint32_t offset;
};

// What the global records tell about the workbook; biff8 stays true when the first record is too
// short to say.
struct Globals {
  std::vector<SheetInfo> sheets;
  bool biff8 = true;
  bool encrypted = false;
};

// Each record is a 2-byte type and a 2-byte size followed by its body; the walk stops at a
// truncated record or when visit returns false.
template <class Visit>
void for_each_record(const std::string& stream, std::size_t at, const Visit& visit) {
  while (at + 4 <= stream.size()) {
    const std::uint16_t type = le_u16(stream, at);
    const std::size_t size = le_u16(stream, at + 2);
    if (at + 4 + size > stream.size()) return;
    if (!visit(type, stream.substr(at + 4, size))) return;
    at += 4 + size;
  }
}

// Version 0x0600 in the first record marks version 8; type 0x002F marks encryption; type 0x0085
// adds a sheet with its offset, in workbook order.
Globals read_globals(const std::string& stream) {
  Globals g;
  bool first = true;
  for_each_record(stream, 0, [&g, &first](std::uint16_t type, const std::string& rec) {
    if (first) {
      first = false;
      if (rec.size() >= 2) g.biff8 = le_u16(rec, 0) == 0x0600;
    }
    if (type == 0x002F) g.encrypted = true;
    if (type == 0x0085 && rec.size() >= 6) g.sheets.push_back({le_u32(rec, 0)});
    return type != 0x000A;  // the globals end at their EOF
  });
  return g;
}

// A sheet whose first record is not one of the four BOF types yields no cells.
OwnCells read_own_cells(const std::string& stream, std::uint32_t offset, bool biff8) {
  OwnCells cells;
  std::optional<std::uint32_t> pending_string;  // the formula whose STRING record comes next
  bool first = true;
  for_each_record(stream, offset, [&](std::uint16_t type, const std::string& rec) {
    if (first) {
      first = false;
      if (type != 0x0809 && type != 0x0409 && type != 0x0209 && type != 0x0009) return false;
      return true;
    }
    switch (type) {
      case 0x0205:  // BOOLERR
        // Byte 7 tells an error from a boolean; byte 6 holds the value or the error code.
        if (rec.size() >= 8) {
          const auto v = static_cast<std::uint8_t>(rec[6]);
          const std::string text = rec[7] != 0 ? std::string(error_code_text(v)) : (v != 0 ? "true" : "false");
          cells[cell_key(le_u16(rec, 0), le_u16(rec, 2))] = {text, false};
        }
        break;
      case 0x0006:  // FORMULA, with its stored result
        if (rec.size() >= 14) {
          const std::uint32_t key = cell_key(le_u16(rec, 0), le_u16(rec, 2));
          // When bytes 12-13 are 0xFFFF the result is not a number: byte 6 gives its kind, 0
          // string, 1 boolean, 2 error, 3 empty. Otherwise the 8 bytes at 6 are the number.
          if (le_u16(rec, 12) == 0xFFFF) {
            const auto kind = static_cast<std::uint8_t>(rec[6]);
            const auto v = static_cast<std::uint8_t>(rec[8]);
            // A string result lies in the next STRING record, so only the key is kept until then.
            if (kind == 0) pending_string = key;
            if (kind == 1) cells[key] = {v != 0 ? "true" : "false", false};
            if (kind == 2) cells[key] = {std::string(error_code_text(v)), false};
            if (kind == 3) cells[key] = {"", false};
          } else {
            cells[key] = {number_text(le_f64(rec, 6)), false};
          }
        }
        break;
      case 0x0207:  // STRING
        // The pending key is cleared after any STRING record, so a stray one cannot reach a later
        // formula.
        if (pending_string) cells[*pending_string] = {biff_string(rec, biff8), false};
        pending_string.reset();
        break;
      case 0x0203:  // NUMBER
        // Plain numbers are inserted with try_emplace, so a formula or boolean text already at the
        // key keeps its place.
        if (rec.size() >= 14) cells.try_emplace(cell_key(le_u16(rec, 0), le_u16(rec, 2)), OwnCell{number_text(le_f64(rec, 6)), true});
        break;
      case 0x027E:  // RK
        if (rec.size() >= 10) cells.try_emplace(cell_key(le_u16(rec, 0), le_u16(rec, 2)), OwnCell{number_text(rk_number(le_u32(rec, 6))), true});
        break;
      case 0x00BD:  // MULRK
        if (rec.size() >= 6) {
          const std::uint16_t row = le_u16(rec, 0);
          std::uint32_t col = le_u16(rec, 2);
          // After row and first column come 6-byte entries of format index and RK value, with the
          // last column in the final 2 bytes: a body of 18 bytes holds two entries, at 4 and 10.
          for (std::size_t at = 4; at + 6 <= rec.size() - 2; at += 6, ++col)
            cells.try_emplace(cell_key(row, col), OwnCell{number_text(rk_number(le_u32(rec, at + 2))), true});
        }
        break;
      default: break;
    }
    return type != 0x000A;
  });
  return cells;
}

// Maps freexl's codes to failure texts; any code not listed gets a general one.
std::string_view freexl_error_text(int code) {
  switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY: return "insufficient memory";
    case FREEXL_INVALID_CFBF_HEADER: return "invalid compound file header";
    case FREEXL_CFBF_READ_ERROR: return "compound file read error";
    case FREEXL_CFBF_SEEK_ERROR: return "compound file seek error";
    case FREEXL_CFBF_INVALID_SIGNATURE: return "invalid compound file signature";
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "invalid sector size";
    case FREEXL_CFBF_EMPTY_FAT_CHAIN: return "empty sector chain";
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY: return "illegal sector allocation entry";
    case FREEXL_BIFF_INVALID_BOF: return "invalid BOF record";
    case FREEXL_BIFF_INVALID_SST: return "invalid shared string table";
    case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "illegal shared string index";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "no workbook stream";
    case FREEXL_INVALID_CHARACTER: return "invalid character for the declared code page";
    case FREEXL_UNSUPPORTED_CHARSET: return "unsupported code page";
    case FREEXL_ILLEGAL_RK_VALUE: return "illegal RK value";
    case FREEXL_INVALID_MINI_STREAM: return "invalid mini stream";
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return "illegal mini stream allocation entry";
    case FREEXL_CRAFTED_FILE: return "damaged or crafted file";
    default: return "cannot read the workbook";
  }
}

// Used with unique_ptr so each return after a successful open closes the handle; unique_ptr skips
// the closer while the pointer is null.
struct FreexlCloser {
  void operator()(const void* handle) const noexcept { freexl_close(handle); }
};

}  // namespace

// Reads the whole file into memory, checks the compound-file signature, opens it with freexl, and
// adds each sheet's cells to out.
WorkbookResult read_xls_workbook(std::string_view path, WorkbookText& out) {
  const std::string p(path);
  std::string file;
  {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::unexpected(WorkbookFailure{"I/O error: " + std::string(std::strerror(errno))});
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(WorkbookFailure{"I/O error: " + std::string(std::strerror(errno))});
  }
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // At least 512 bytes are required, so every header field read at a fixed offset lies inside the
  // file.
  if (file.size() < 512 || std::memcmp(file.data(), kSignature, 8) != 0)
    return std::unexpected(WorkbookFailure{std::string(kLayer) + "not a compound file (invalid signature)"});

  // From here on the file is taken as a workbook of this format. freexl
  // judges whether it can be read; when the records cannot be reached here
  // as well, freexl's cells are all there is.
  const void* raw = nullptr;
  const int opened = freexl_open(p.c_str(), &raw);
  std::unique_ptr<const void, FreexlCloser> handle(raw);
  if (opened != FREEXL_OK)
    return std::unexpected(WorkbookFailure{std::string(kLayer) + std::string(freexl_error_text(opened)), true});
  // A failure to find the stream is not an error; the sheets then get freexl's cells alone.
  const auto stream = workbook_stream(file);
  // The stream is a string of its own, so the file's bytes are released before the sheets are
  // read.
  file = std::string();
  const Globals globals = stream ? read_globals(*stream) : Globals{};
  unsigned int password = 0;
  // Either a record of the encryption type or freexl's password report makes the workbook
  // unreadable here.
  if (globals.encrypted ||
      (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED))
    return std::unexpected(WorkbookFailure{std::string(kLayer) + "the workbook is password-protected", true});
  unsigned int sheet_count = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheet_count) != FREEXL_OK)
    return std::unexpected(WorkbookFailure{std::string(kLayer) + "no sheet list", true});

  for (unsigned int s = 0; s < sheet_count; ++s) {
    if (freexl_select_active_worksheet(raw, static_cast<unsigned short>(s)) != FREEXL_OK) continue;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(raw, &rows, &cols) != FREEXL_OK) continue;
    // Record-pass cells are used only when the sheet-list lengths agree, so index s names the same
    // sheet in both readers.
    const OwnCells own = stream && s < globals.sheets.size() && globals.sheets.size() == sheet_count
                             ? read_own_cells(*stream, globals.sheets[s].offset, globals.biff8)
                             : OwnCells{};
    bool full = false;
    for (unsigned int r = 0; r < rows && !full; ++r) {
      for (unsigned int c = 0; c < cols; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(raw, r, static_cast<unsigned short>(c), &value) != FREEXL_OK) continue;
        std::string text;
        const auto found = own.find(cell_key(r, c));
        // A non-number text from the record pass wins; the cell then gets empty text here and its
        // real text in the second pass.
        const bool own_wins = found != own.end() && !found->second.number_only;
        switch (value.type) {
          case FREEXL_CELL_INT:
            if (!own_wins) text = std::to_string(value.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            if (!own_wins) text = number_text(value.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            if (!own_wins && value.value.text_value != nullptr) text = value.value.text_value;
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            // For date cells a raw number from the record pass replaces freexl's calendar text.
            if (found != own.end() && found->second.number_only) {
              text = found->second.text;
            } else if (!own_wins && value.value.text_value != nullptr) {
              text = value.value.text_value;
            }
            break;
          default: break;
        }
        // A false return means the text bound is reached; reading stops for the whole workbook,
        // not only this sheet.
        if (!out.add(r, c, text)) {
          full = true;
          break;
        }
      }
    }
    // Adds the record-pass texts after the grid, including cells freexl did not report, such as
    // formula results.
    for (const auto& [key, cell] : own) {
      if (full) break;
      if (!cell.number_only && !out.add(key >> 16, key & 0xFFFF, cell.text)) full = true;
    }
    if (full) return std::unexpected(text_bound_failure(kLayer));
    // A sheet is closed only once all its cells were added.
    out.end_sheet();
  }
  return {};
}

}  // namespace vormell::extractor
