#include "core/extractor/ods.hpp"

#include <charconv>

#include "core/extractor/xlsx.hpp"
#include "core/extractor/xml.hpp"

namespace vormell::extractor {

namespace {

constexpr std::string_view kLayer = "Ods error: ";

// Repeats beyond the largest sheet an office suite makes only pad with
// empty cells; counting stops there.
constexpr std::uint32_t kMaxRows = 1u << 20;
constexpr std::uint32_t kMaxCols = 1u << 14;

std::uint32_t repeat_count(const pugi::xml_node& node, std::string_view attribute) {
  const std::string_view v = attribute_value(node, attribute);
  std::uint32_t n = 1;
  if (v.empty() || std::from_chars(v.data(), v.data() + v.size(), n).ec != std::errc() || n == 0) return 1;
  return n;
}

void append_paragraph_text(const pugi::xml_node& node, std::string& out) {
  for (const pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += child.value();
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = local_name(child);
    if (name == "s") {
      out.append(std::min<std::uint32_t>(repeat_count(child, "c"), 1024), ' ');
    } else if (name == "tab") {
      out += '\t';
    } else if (name == "line-break") {
      out += '\n';
    } else if (name != "note" && name != "annotation") {
      append_paragraph_text(child, out);
    }
  }
}

std::string cell_text(const pugi::xml_node& cell) {
  const std::string_view type = attribute_value(cell, "value-type");
  if (type == "float" || type == "percentage" || type == "currency") {
    const std::string_view v = attribute_value(cell, "value");
    double number = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), number);
    if (res.ec == std::errc() && res.ptr == v.data() + v.size()) return number_text(number);
    return std::string(v);
  }
  if (type == "date") return std::string(attribute_value(cell, "date-value"));
  if (type == "time") return std::string(attribute_value(cell, "time-value"));
  if (type == "boolean") return attribute_value(cell, "boolean-value") == "true" ? "true" : "false";
  std::string out;
  bool first = true;
  for (const pugi::xml_node child : cell.children()) {
    if (child.type() != pugi::node_element || local_name(child) != "p") continue;
    if (!first) out += '\n';
    first = false;
    append_paragraph_text(child, out);
  }
  if (first && type == "string") return std::string(attribute_value(cell, "string-value"));
  return out;
}

// Rows may stand in header, group and row-list wrappers.
bool read_rows(const pugi::xml_node& parent, std::uint32_t& row, WorkbookText& out) {
  for (const pugi::xml_node node : parent.children()) {
    if (node.type() != pugi::node_element) continue;
    const std::string_view name = local_name(node);
    if (name == "table-header-rows" || name == "table-row-group" || name == "table-rows") {
      if (!read_rows(node, row, out)) return false;
      continue;
    }
    if (name != "table-row") continue;
    const std::uint32_t rows = repeat_count(node, "number-rows-repeated");
    bool any = false;
    std::uint32_t col = 0;
    // The cells once, then the row again for each further repeat.
    for (std::uint32_t k = 0; k < rows && row < kMaxRows; ++k, ++row) {
      col = 0;
      for (const pugi::xml_node cell : node.children()) {
        if (cell.type() != pugi::node_element) continue;
        const std::string_view cname = local_name(cell);
        if (cname != "table-cell" && cname != "covered-table-cell") continue;
        const std::uint32_t cols = repeat_count(cell, "number-columns-repeated");
        const std::string text = cell_text(cell);
        if (text.empty()) {
          col = cols >= kMaxCols - std::min(col, kMaxCols) ? kMaxCols : col + cols;
          continue;
        }
        any = true;
        for (std::uint32_t c = 0; c < cols && col < kMaxCols; ++c, ++col) {
          if (!out.add(row, col, text)) return false;
        }
      }
      if (!any) {  // an empty row repeated: skip the rest at once
        row = rows - k >= kMaxRows - row ? kMaxRows : row + (rows - k);
        break;
      }
    }
  }
  return true;
}

}  // namespace

WorkbookResult read_ods_workbook(std::string_view file, WorkbookText& out) {
  auto package = ZipPackage::open(file);
  if (!package) return std::unexpected(package_workbook_failure(kLayer, package.error(), false));
  auto content = read_xml_part(*package, "content.xml");
  if (!content) return std::unexpected(package_workbook_failure(kLayer, content.error(), content.error().refused));
  if (!*content || local_name((*content)->root()) != "document-content")
    return std::unexpected(WorkbookFailure{std::string(kLayer) + "no spreadsheet content"});
  const pugi::xml_node spreadsheet = child_named(child_named((*content)->root(), "body"), "spreadsheet");
  if (!spreadsheet) return std::unexpected(WorkbookFailure{std::string(kLayer) + "not a spreadsheet document"});
  for (const pugi::xml_node table : spreadsheet.children()) {
    if (table.type() != pugi::node_element || local_name(table) != "table") continue;
    std::uint32_t row = 0;
    if (!read_rows(table, row, out))
      return std::unexpected(text_bound_failure(kLayer));
    out.end_sheet();
  }
  return {};
}

}  // namespace vormell::extractor
