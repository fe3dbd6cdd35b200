#include "core/extractor/xlsx.hpp"

#include <charconv>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/xml.hpp"

namespace vormell::extractor {

WorkbookFailure package_workbook_failure(std::string_view layer, const PackageFailure& failure, bool opened) {
  switch (failure.layer) {
    case PackageFailure::Layer::Io: return {"I/O error: " + failure.detail, opened};
    case PackageFailure::Layer::Zip: return {std::string(layer) + "Zip error: " + failure.detail, opened};
    case PackageFailure::Layer::Xml: break;
  }
  return {std::string(layer) + "Xml error: " + failure.detail, opened};
}

std::string decode_x_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      char32_t c = 0;
      bool hex = true;
      for (std::size_t k = 2; k < 6; ++k) {
        const int v = ascii::hex_value(text[i + k]);
        if (v < 0) {
          hex = false;
          break;
        }
        c = c * 16 + static_cast<char32_t>(v);
      }
      if (hex && !(c >= 0xD800 && c <= 0xDFFF)) {
        unicode::append_utf8(out, c);
        i += 7;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

bool parse_cell_reference(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) c = c * 26 + static_cast<unsigned>(ref[i++] - 'A' + 1);
  if (i == 0 || i == ref.size()) return false;
  std::uint32_t r = 0;
  const auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (res.ec != std::errc() || res.ptr != ref.data() + ref.size() || r == 0) return false;
  row = r - 1;
  col = static_cast<std::uint32_t>(c - 1);
  return true;
}

namespace {

constexpr std::string_view kLayer = "Xlsx error: ";

// The visible text of a string item: its own text element or those of its
// rich-text runs; phonetic guides (rPh) are readings, not content.
std::string string_item_text(const pugi::xml_node& item) {
  std::string out;
  for (const pugi::xml_node child : item.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = local_name(child);
    if (name == "t") {
      out += child.child_value();
    } else if (name == "r") {
      out += child_named(child, "t").child_value();
    }
  }
  return out.find("_x") == std::string::npos ? out : decode_x_escapes(out);
}

// Reads one worksheet part into `out`; false with `failure` set when the
// workbook must be refused, false without it when the sheet is skipped.
bool read_sheet(const XmlPart& sheet, const std::vector<std::string>& shared, WorkbookText& out,
                std::optional<WorkbookFailure>& failure) {
  const pugi::xml_node data = child_named(sheet.root(), "sheetData");
  std::uint32_t row_index = 0;
  bool first_row = true;
  std::string scratch;
  for (const pugi::xml_node row : data.children()) {
    if (row.type() != pugi::node_element || local_name(row) != "row") continue;
    std::uint32_t r = 0;
    const std::string_view r_attr = attribute_value(row, "r");
    if (!r_attr.empty() && std::from_chars(r_attr.data(), r_attr.data() + r_attr.size(), r).ec == std::errc() && r > 0) {
      row_index = r - 1;
    } else if (!first_row) {
      ++row_index;
    }
    first_row = false;
    std::uint32_t col_index = 0;
    bool first_cell = true;
    for (const pugi::xml_node cell : row.children()) {
      if (cell.type() != pugi::node_element || local_name(cell) != "c") continue;
      std::uint32_t cr = 0, cc = 0;
      if (parse_cell_reference(attribute_value(cell, "r"), cr, cc)) {
        col_index = cc;
      } else if (!first_cell) {
        ++col_index;
      }
      first_cell = false;
      const std::string_view type = attribute_value(cell, "t");
      const char* v = child_named(cell, "v").child_value();
      std::string_view value = v;
      std::string_view text;
      if (type == "s") {
        std::size_t index = 0;
        const auto res = std::from_chars(value.data(), value.data() + value.size(), index);
        if (res.ec == std::errc() && index < shared.size()) text = shared[index];
      } else if (type == "inlineStr") {
        scratch = string_item_text(child_named(cell, "is"));
        text = scratch;
      } else if (type == "b") {
        if (!value.empty()) text = value == "0" ? "false" : "true";
      } else if (type == "str" || type == "e" || type == "d") {
        if (type == "str" && value.find("_x") != std::string_view::npos) {
          scratch = decode_x_escapes(value);
          text = scratch;
        } else {
          text = value;
        }
      } else if (!value.empty()) {
        double number = 0;
        const auto res = std::from_chars(value.data(), value.data() + value.size(), number);
        if (res.ec == std::errc() && res.ptr == value.data() + value.size()) {
          scratch = number_text(number);
          text = scratch;
        } else {
          text = value;
        }
      }
      if (!out.add(row_index, col_index, text)) {
        failure = text_bound_failure(kLayer);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

WorkbookResult read_xlsx_workbook(std::string_view file, WorkbookText& out) {
  auto package = ZipPackage::open(file);
  if (!package) return std::unexpected(package_workbook_failure(kLayer, package.error(), false));
  const auto main_name = main_part_name(*package, "xl/workbook.xml");
  if (!main_name) return std::unexpected(package_workbook_failure(kLayer, main_name.error(), false));
  const std::string& workbook_name = *main_name;
  auto workbook = read_xml_part(*package, workbook_name);
  if (!workbook) return std::unexpected(package_workbook_failure(kLayer, workbook.error(), false));
  if (!*workbook || local_name((*workbook)->root()) != "workbook")
    return std::unexpected(WorkbookFailure{std::string(kLayer) + "no workbook part"});

  // From here on the file is a workbook of this format.
  auto rels = read_relationships(*package, workbook_name);
  if (!rels) return std::unexpected(package_workbook_failure(kLayer, rels.error(), true));
  std::unordered_map<std::string, std::string> targets;
  for (const Relationship& rel : *rels) targets.emplace(rel.id, rel.target);

  std::vector<std::string> shared;
  const Relationship* strings = find_relationship(*rels, "sharedStrings");
  const std::string strings_name = strings != nullptr ? strings->target : resolve_part_target(workbook_name, "sharedStrings.xml");
  {
    auto sst = read_xml_part(*package, strings_name);
    if (!sst) return std::unexpected(package_workbook_failure(kLayer, sst.error(), true));
    if (*sst) {
      for (const pugi::xml_node item : (*sst)->root().children()) {
        if (item.type() == pugi::node_element && local_name(item) == "si") shared.push_back(string_item_text(item));
      }
    }
  }

  for (const pugi::xml_node sheet : child_named((*workbook)->root(), "sheets").children()) {
    if (sheet.type() != pugi::node_element || local_name(sheet) != "sheet") continue;
    const auto target = targets.find(std::string(attribute_value(sheet, "id")));
    if (target == targets.end()) continue;
    auto part = read_xml_part(*package, target->second);
    if (!part) {
      if (part.error().refused) return std::unexpected(package_workbook_failure(kLayer, part.error(), true));
      continue;  // a damaged sheet is passed over
    }
    if (!*part) continue;
    std::optional<WorkbookFailure> failure;
    if (!read_sheet(**part, shared, out, failure)) {
      if (failure) return std::unexpected(std::move(*failure));
      out.drop_sheet();
      continue;
    }
    out.end_sheet();
  }
  return {};
}

}  // namespace vormell::extractor
