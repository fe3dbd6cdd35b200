#include "core/extractor/docx.hpp"

#include <vector>

#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"
#include "core/extractor/xml.hpp"
#include "core/extractor/zip.hpp"

namespace vormell::extractor {

namespace {

// Wrappers whose content reads as if it stood in their place: tracked
// insertions, smart tags, custom XML and simple fields hold ordinary runs.
bool is_inline_wrapper(std::string_view name) {
  return name == "hyperlink" || name == "ins" || name == "moveTo" || name == "smartTag" ||
         name == "customXml" || name == "fldSimple";
}

void append_run_text(const pugi::xml_node& run, std::string& out) {
  for (const pugi::xml_node item : run.children()) {
    if (item.type() != pugi::node_element) continue;
    const std::string_view name = local_name(item);
    if (name == "t" || name == "instrText") {
      out += item.child_value();
    } else if (name == "tab") {
      out += '\t';
    } else if (name == "br" || name == "cr") {
      out += '\n';
    }
  }
}

// Runs, and runs inside hyperlinks, inline content controls and the other
// wrappers; deleted text and everything else adds nothing.
void append_inline_text(const pugi::xml_node& parent, std::string& out) {
  for (const pugi::xml_node item : parent.children()) {
    if (item.type() != pugi::node_element) continue;
    const std::string_view name = local_name(item);
    if (name == "r") {
      append_run_text(item, out);
    } else if (name == "sdt") {
      append_inline_text(child_named(item, "sdtContent"), out);
    } else if (is_inline_wrapper(name)) {
      append_inline_text(item, out);
    }
  }
}

std::string paragraph_text(const pugi::xml_node& paragraph) {
  std::string out;
  append_inline_text(paragraph, out);
  return out;
}

// The trimmed paragraphs of a cell (those of nested tables included) joined
// by one space, so that a row stays one line.
void append_cell_text(const pugi::xml_node& node, std::string& out) {
  for (const pugi::xml_node item : node.children()) {
    if (item.type() != pugi::node_element) continue;
    const std::string_view name = local_name(item);
    if (name == "p") {
      std::string text = paragraph_text(item);
      if (!unicode::is_valid_utf8(text)) text = unicode::decode_lossy(text);
      const std::string_view trimmed = unicode::trim(text);
      if (trimmed.empty()) continue;
      if (!out.empty()) out += ' ';
      out += trimmed;
    } else if (name == "tbl" || name == "tr" || name == "tc" || name == "sdt" || name == "sdtContent" ||
               name == "customXml") {
      append_cell_text(item, out);
    }
  }
}

// Row and cell elements, looking through the content controls and custom
// XML that may wrap them.
template <class Visit>
void for_each_named(const pugi::xml_node& parent, std::string_view wanted, const Visit& visit) {
  for (const pugi::xml_node item : parent.children()) {
    if (item.type() != pugi::node_element) continue;
    const std::string_view name = local_name(item);
    if (name == wanted) {
      visit(item);
    } else if (name == "sdt") {
      for_each_named(child_named(item, "sdtContent"), wanted, visit);
    } else if (name == "customXml") {
      for_each_named(item, wanted, visit);
    }
  }
}

// One piece per row: the non-empty cell texts joined by tabs.
void append_table_rows(const pugi::xml_node& table, std::vector<std::string>& pieces) {
  for_each_named(table, "tr", [&pieces](const pugi::xml_node& row) {
    std::string line;
    for_each_named(row, "tc", [&line](const pugi::xml_node& cell) {
      std::string text;
      append_cell_text(cell, text);
      if (text.empty()) return;
      if (!line.empty()) line += '\t';
      line += text;
    });
    if (!line.empty()) pieces.push_back(std::move(line));
  });
}

// Paragraphs give one piece each (an empty one too), tables one per row;
// block content controls and custom XML are looked through.
void collect_pieces(const pugi::xml_node& parent, std::vector<std::string>& pieces) {
  for (const pugi::xml_node item : parent.children()) {
    if (item.type() != pugi::node_element) continue;
    const std::string_view name = local_name(item);
    if (name == "p") {
      pieces.push_back(paragraph_text(item));
    } else if (name == "tbl") {
      append_table_rows(item, pieces);
    } else if (name == "sdt") {
      collect_pieces(child_named(item, "sdtContent"), pieces);
    } else if (name == "customXml") {
      collect_pieces(item, pieces);
    } else if (name == "r") {
      std::string text;
      append_run_text(item, text);
      pieces.push_back(std::move(text));
    }
  }
}

ConvertError package_error(const PackageFailure& failure) {
  switch (failure.layer) {
    case PackageFailure::Layer::Io: return ConvertError::docx("open failed: IO(" + failure.detail + ")");
    case PackageFailure::Layer::Zip: return ConvertError::docx("open failed: Zip(" + failure.detail + ")");
    case PackageFailure::Layer::Xml: break;
  }
  return ConvertError::docx("parse failed: Xml(" + failure.detail + ")");
}

}  // namespace

Result<std::string> extract_docx_text(std::string_view path) {
  auto file = read_regular_file(std::string(path), InputKind::Docx);
  if (!file) {
    if (file.error().reason != FileFailure::Reason::System) return fail(ConvertError::extraction(file.error().text));
    return fail(package_error({PackageFailure::Layer::Io, file.error().text}));
  }
  return docx_text(*file);
}

Result<std::string> docx_text(std::string_view file) {
  auto package = ZipPackage::open(file);
  if (!package) return fail(package_error(package.error()));
  const auto main_name = main_part_name(*package, "word/document.xml");
  if (!main_name) return fail(package_error(main_name.error()));
  auto document = read_xml_part(*package, *main_name);
  if (!document) return fail(package_error(document.error()));
  if (!*document) return fail(ConvertError::docx("open failed: Zip(no main document part " + *main_name + ")"));

  std::vector<std::string> pieces;
  collect_pieces(child_named((*document)->root(), "body"), pieces);
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i != 0) text += "\r\n";
    text += pieces[i];
  }
  if (!unicode::is_valid_utf8(text)) text = unicode::decode_lossy(text);
  return text;
}

}  // namespace vormell::extractor
