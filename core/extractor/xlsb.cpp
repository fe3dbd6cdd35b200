#include "core/extractor/xlsb.hpp"

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/extractor/dates.hpp"
#include "core/extractor/xlsx.hpp"
#include "core/extractor/xml.hpp"

// The binary workbook keeps the package and relationships of the XML one;
// only the workbook, string table and sheet parts are records instead of XML.

namespace vormell::extractor {

namespace {

constexpr std::string_view kLayer = "Xlsb error: ";

// Record types read here.
enum : std::uint32_t {
  kRowHeader = 0x00,
  kCellRk = 0x02,
  kCellError = 0x03,
  kCellBool = 0x04,
  kCellReal = 0x05,
  kCellString = 0x06,
  kCellSharedString = 0x07,
  kFormulaString = 0x08,
  kFormulaNumber = 0x09,
  kFormulaBool = 0x0A,
  kFormulaError = 0x0B,
  kStringItem = 0x13,
  kCellRichString = 0x3E,
  kSheetBundle = 0x9C,
  kWorkbookProperties = 0x99,
  kFormat = 0x2C,
  kCellFormat = 0x2F,
  kBeginCellFormats = 0x269,
  kEndCellFormats = 0x26A,
};

// A number of at most `max_bytes` bytes of seven bits each, the high bit
// telling that another follows; advances `at`.
bool read_varint(std::string_view part, std::size_t& at, int max_bytes, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < max_bytes; ++i) {
    if (at >= part.size()) return false;
    const auto b = static_cast<unsigned char>(part[at++]);
    value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) break;
  }
  return true;
}

// Walks the records of a part; false when a record runs past the end.
template <class Visit>
bool for_each_record(std::string_view part, const Visit& visit) {
  std::size_t at = 0;
  while (at < part.size()) {
    std::uint32_t type = 0, size = 0;
    if (!read_varint(part, at, 2, type) || !read_varint(part, at, 4, size)) return false;
    if (size > part.size() - at) return false;
    visit(type, part.substr(at, size));
    at += size;
  }
  return true;
}

// A length-prefixed UTF-16 string at `at`; advances `at`. nullopt when it
// does not fit (or is the null string).
std::optional<std::string> wide_string(std::string_view rec, std::size_t& at) {
  if (at + 4 > rec.size()) return std::nullopt;
  const std::uint32_t count = le_u32(rec, at);
  at += 4;
  if (count == 0xFFFFFFFF || count > (rec.size() - at) / 2) return std::nullopt;
  std::string text = utf16le_text(rec.substr(at, std::size_t{count} * 2));
  at += std::size_t{count} * 2;
  return text;
}

// A rich string: a flags byte, then the text (runs and phonetics follow).
std::string rich_string(std::string_view rec, std::size_t at) {
  ++at;
  return wide_string(rec, at).value_or(std::string());
}

// A number in the cell format of cell record `rec`: its date when the format
// shows one.
std::string number_cell_text(double value, std::string_view rec, const DateFormats& formats) {
  const std::string date = formats.date_text(value, le_u32(rec, 4) & 0xFFFFFF);
  return date.empty() ? number_text(value) : date;
}

// The text of a cell record other than a shared-string one.
std::string cell_text(std::uint32_t type, std::string_view rec, const DateFormats& formats) {
  constexpr std::size_t kCell = 8;  // column, then style and flags
  switch (type) {
    case kCellRk:
      return rec.size() >= kCell + 4 ? number_cell_text(rk_number(le_u32(rec, kCell)), rec, formats) : std::string();
    case kCellError:
    case kFormulaError:
      return rec.size() >= kCell + 1 ? std::string(error_code_text(static_cast<std::uint8_t>(rec[kCell]))) : std::string();
    case kCellBool:
    case kFormulaBool:
      return rec.size() >= kCell + 1 ? std::string(rec[kCell] != 0 ? "true" : "false") : std::string();
    case kCellReal:
    case kFormulaNumber:
      return rec.size() >= kCell + 8 ? number_cell_text(le_f64(rec, kCell), rec, formats) : std::string();
    case kCellString:
    case kFormulaString: {
      std::size_t at = kCell;
      return wide_string(rec, at).value_or(std::string());
    }
    case kCellRichString:
      return rich_string(rec, kCell);
    default: return {};
  }
}

bool is_cell(std::uint32_t type) {
  return (type >= kCellRk && type <= kFormulaError) || type == kCellRichString;
}

}  // namespace

WorkbookResult read_xlsb_workbook(std::string_view file, WorkbookText& out) {
  auto package = ZipPackage::open(file);
  if (!package) return std::unexpected(package_workbook_failure(kLayer, package.error(), false));
  const auto main_name = main_part_name(*package, "xl/workbook.bin");
  if (!main_name) return std::unexpected(package_workbook_failure(kLayer, main_name.error(), false));
  const std::string& workbook_name = *main_name;
  if (!workbook_name.ends_with(".bin")) return std::unexpected(WorkbookFailure{std::string(kLayer) + "no binary workbook part"});
  auto workbook = package->read(workbook_name);
  if (!workbook) return std::unexpected(package_workbook_failure(kLayer, workbook.error(), false));
  if (!*workbook) return std::unexpected(WorkbookFailure{std::string(kLayer) + "no binary workbook part"});

  // From here on the file is a workbook of this format.
  auto rels = read_relationships(*package, workbook_name);
  if (!rels) return std::unexpected(package_workbook_failure(kLayer, rels.error(), true));
  std::unordered_map<std::string, std::string> targets;
  for (const Relationship& rel : *rels) targets.emplace(rel.id, rel.target);

  std::vector<std::string> sheet_parts;
  DateFormats formats;
  const bool whole = for_each_record(**workbook, [&](std::uint32_t type, std::string_view rec) {
    if (type == kWorkbookProperties && rec.size() >= 4) formats.date1904 = (le_u32(rec, 0) & 1) != 0;
    if (type != kSheetBundle) return;
    std::size_t at = 8;  // visibility and tab id
    const auto rel_id = wide_string(rec, at);
    if (!rel_id) return;
    const auto target = targets.find(*rel_id);
    if (target != targets.end()) sheet_parts.push_back(target->second);
  });
  if (!whole) return std::unexpected(WorkbookFailure{std::string(kLayer) + "damaged workbook part", true});

  StringTable shared;
  const Relationship* strings = find_relationship(*rels, "sharedStrings");
  if (strings != nullptr) {
    auto sst = package->read(strings->target);
    if (!sst) return std::unexpected(package_workbook_failure(kLayer, sst.error(), true));
    if (*sst && !for_each_record(**sst, [&shared](std::uint32_t type, std::string_view rec) {
          if (type == kStringItem) shared.add(rich_string(rec, 0));
        }))
      return std::unexpected(WorkbookFailure{std::string(kLayer) + "damaged shared string table", true});
  }

  // The cell formats, as far as dates go; without them numbers stay numbers.
  if (const Relationship* styles = find_relationship(*rels, "styles")) {
    auto part = package->read(styles->target);
    if (part && *part) {
      bool in_cell_formats = false;
      (void)for_each_record(**part, [&](std::uint32_t type, std::string_view rec) {
        if (type == kBeginCellFormats) in_cell_formats = true;
        else if (type == kEndCellFormats) in_cell_formats = false;
        else if (type == kCellFormat && in_cell_formats && rec.size() >= 4) formats.add_cell_format(le_u16(rec, 2));
        else if (type == kFormat && rec.size() >= 2) {
          std::size_t at = 2;
          formats.add_format(le_u16(rec, 0), wide_string(rec, at).value_or(std::string()));
        }
      });
    }
  }

  const WorkbookText::StringsInUse strings_in_use(out, shared);
  for (const std::string& name : sheet_parts) {
    auto sheet = package->read(name);
    if (!sheet) {
      if (sheet.error().refused) return std::unexpected(package_workbook_failure(kLayer, sheet.error(), true));
      continue;
    }
    if (!*sheet) continue;
    // Read in order first; a sheet whose cells are not is read once more.
    bool full = false;
    bool readable = true;
    for (const bool in_order : {true, false}) {
      out.begin_sheet(in_order);
      std::uint32_t row = 0;
      full = false;
      readable = for_each_record(**sheet, [&](std::uint32_t type, std::string_view rec) {
        if (full) return;
        if (type == kRowHeader && rec.size() >= 4) row = le_u32(rec, 0);
        if (!is_cell(type) || rec.size() < 8) return;
        const std::uint32_t col = le_u32(rec, 0);
        if (type == kCellSharedString) {
          if (rec.size() >= 12 && !out.add_shared(row, col, le_u32(rec, 8))) full = true;
        } else if (!out.add(row, col, cell_text(type, rec, formats))) {
          full = true;
        }
      });
      if (!out.unordered()) break;
    }
    if (full) return std::unexpected(text_bound_failure(kLayer));
    if (!readable) {
      out.drop_sheet();
      continue;
    }
    out.end_sheet();
  }
  return {};
}

}  // namespace vormell::extractor
