/*
 * Reads an Office Open XML workbook from its ZIP package, streaming each XML part through a
 * handler that tracks element depth. The root relationships name the workbook part, and
 * WorkbookPart takes its sheets' relationship ids and its date system. The workbook's
 * relationships then turn those ids into sheet parts. SharedStrings fills the string table and
 * StylesPart fills the date formats; both are read before any sheet, because Worksheet cells refer
 * to them only by index. The failure mapping, `_xHHHH_` decoding and cell-reference parsing are
 * public, so other package-based readers share them.
 */
#include "core/extractor/xlsx.hpp"

#include <charconv>
#include <unordered_map>
#include <vector>

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/dates.hpp"
#include "core/extractor/xml.hpp"

namespace vormell::extractor {

// `opened` passes through unchanged; the readers give false until the workbook part is confirmed
// and true after. I/O failures carry no layer prefix.
WorkbookFailure package_workbook_failure(std::string_view layer, const PackageFailure& failure, bool opened) {
  switch (failure.layer) {
    case PackageFailure::Layer::Io: return {"I/O error: " + failure.detail, opened};
    case PackageFailure::Layer::Zip: return {std::string(layer) + "Zip error: " + failure.detail, opened};
    case PackageFailure::Layer::Xml: break;
  }
  // An Xml failure, or any layer the switch does not return for, is reported as an Xml error of
  // `layer`.
  return {std::string(layer) + "Xml error: " + failure.detail, opened};
}

std::string decode_x_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The escape is exactly seven bytes, `_x` plus four hex digits plus `_`; `i + 6 < size` keeps
    // `text[i + 6]` in range. For example, `_x0041_` becomes "A".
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
      // A surrogate code point has no UTF-8 form, so such an escape, like one with a non-hex
      // digit, is copied byte by byte as it stands.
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
  // The digits must run to the end and the row must not be zero. "C5" gives row 4 and column 2;
  // "$A$1", "a1" and "A0" are rejected.
  if (res.ec != std::errc() || res.ptr != ref.data() + ref.size() || r == 0) return false;
  row = r - 1;
  col = static_cast<std::uint32_t>(c - 1);
  return true;
}

namespace {

constexpr std::string_view kLayer = "Xlsx error: ";

// The visible text of a string item (a shared string, an inline string): its
// own text element or the first one of each rich-text run; phonetic guides
// (rPh) are readings, not content. Fed the elements inside the item.
class StringItem {
 public:
  void begin() {
    text_.clear();
    depth_ = 0;
    text_depth_ = 0;
  }
  // Depth counts from the item's children. A direct <t> is captured at depth 1. Inside an <r> run,
  // only the first <t> at depth 2 is captured. A <t> under rPh is never captured, because in_run_
  // is false there.
  void start(std::string_view name) {
    ++depth_;
    if (depth_ == 1) {
      in_run_ = name == "r";
      run_text_seen_ = false;
      if (name == "t") text_depth_ = 1;
    } else if (depth_ == 2 && in_run_ && name == "t" && !run_text_seen_) {
      run_text_seen_ = true;
      text_depth_ = 2;
    }
  }
  void end() {
    // Leaving the captured element clears text_depth_, so later text elsewhere in the item is not
    // taken.
    if (depth_ == text_depth_) text_depth_ = 0;
    --depth_;
  }
  bool wants_text() const { return text_depth_ != 0 && depth_ == text_depth_; }
  void text(std::string_view chars) { text_ += chars; }
  // The item's text with its escapes resolved.
  std::string take() {
    // Escapes are decoded only when "_x" appears; otherwise the buffer is moved out, and begin()
    // clears it before the next item.
    if (text_.find("_x") != std::string::npos) return decode_x_escapes(text_);
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t depth_ = 0;
  std::size_t text_depth_ = 0;
  bool in_run_ = false;
  bool run_text_seen_ = false;
};

// The workbook part: whether it is one, and its sheets' relationship ids in
// workbook order.
class WorkbookPart final : public XmlHandler {
 public:
  bool start(std::string_view name, const XmlAttributes& a) override {
    ++depth_;
    // XmlAttributes::get matches by local name, so "id" below finds the prefixed relationship id.
    // Only the first <sheets> at depth 2 is read, through sheets_seen_ being set inside the
    // expression.
    if (depth_ == 1) is_workbook = name == "workbook";
    else if (depth_ == 2 && name == "workbookPr") date1904 = a.get("date1904") == "1" || a.get("date1904") == "true";
    else if (depth_ == 2) in_sheets_ = name == "sheets" && !sheets_seen_ && (sheets_seen_ = true);
    else if (depth_ == 3 && in_sheets_ && name == "sheet") sheet_ids.emplace_back(a.get("id"));
    return true;
  }
  bool end(std::string_view) override {
    if (depth_-- == 2) in_sheets_ = false;
    return true;
  }
  bool text(std::string_view) override { return true; }
  bool wants_text() const override { return false; }

  bool is_workbook = false;
  bool date1904 = false;
  std::vector<std::string> sheet_ids;

 private:
  std::size_t depth_ = 0;
  bool in_sheets_ = false;
  bool sheets_seen_ = false;
};

// The shared string table: the items under its root, in order.
class SharedStrings final : public XmlHandler {
 public:
  explicit SharedStrings(StringTable& table) : table_(table) {}
  bool start(std::string_view name, const XmlAttributes&) override {
    ++depth_;
    // Each <si> under the root adds exactly one entry when it ends, even an empty one. This keeps
    // table positions equal to the indices that cells of type "s" give.
    if (depth_ == 2) {
      in_item_ = name == "si";
      if (in_item_) item_.begin();
    } else if (depth_ > 2 && in_item_) {
      item_.start(name);
    }
    return true;
  }
  bool end(std::string_view) override {
    if (depth_ == 2 && in_item_) {
      table_.add(item_.take());
      in_item_ = false;
    } else if (depth_ > 2 && in_item_) {
      item_.end();
    }
    --depth_;
    return true;
  }
  bool text(std::string_view chars) override {
    item_.text(chars);
    return true;
  }
  bool wants_text() const override { return in_item_ && item_.wants_text(); }

 private:
  StringTable& table_;
  StringItem item_;
  std::size_t depth_ = 0;
  bool in_item_ = false;
};

// The styles part, as far as dates go: the custom number formats and the
// cell formats in order.
class StylesPart final : public XmlHandler {
 public:
  explicit StylesPart(DateFormats& formats) : formats_(formats) {}
  bool start(std::string_view name, const XmlAttributes& a) override {
    ++depth_;
    if (depth_ == 2) {
      // Each xf in cellXfs is added in order, so its position is the style index in a cell's `s`
      // attribute.
      in_ = name == "numFmts" ? In::Formats : name == "cellXfs" ? In::CellFormats : In::Other;
    } else if (depth_ == 3 && in_ == In::Formats && name == "numFmt") {
      formats_.add_format(number(a.get("numFmtId")), a.get("formatCode"));
    } else if (depth_ == 3 && in_ == In::CellFormats && name == "xf") {
      formats_.add_cell_format(number(a.get("numFmtId")));
    }
    return true;
  }
  bool end(std::string_view) override {
    if (depth_-- == 2) in_ = In::Other;
    return true;
  }
  bool text(std::string_view) override { return true; }
  bool wants_text() const override { return false; }

 private:
  enum class In { Other, Formats, CellFormats };
  static std::uint32_t number(std::string_view v) {
    std::uint32_t n = 0;
    // An absent or unparsable id leaves 0.
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
  }
  DateFormats& formats_;
  std::size_t depth_ = 0;
  In in_ = In::Other;
};

// One worksheet part: the cells of its first sheetData, in rows.
class Worksheet final : public XmlHandler {
 public:
  Worksheet(WorkbookText& out, const DateFormats& formats) : out_(out), formats_(formats) {}

  // Depth 2 is the first sheetData, 3 a row, 4 a cell, and 5 its first <v> or first <is>; anything
  // deeper goes to the inline string item.
  bool start(std::string_view name, const XmlAttributes& a) override {
    ++depth_;
    switch (depth_) {
      case 2:
        in_data_ = name == "sheetData" && !data_seen_ && (data_seen_ = true);
        break;
      case 3:
        in_row_ = in_data_ && name == "row";
        if (in_row_) start_row(a.get("r"));
        break;
      case 4:
        in_cell_ = in_row_ && name == "c";
        if (in_cell_) start_cell(a.get("r"), a.get("t"), a.get("s"));
        break;
      case 5:
        if (!in_cell_) break;
        if (name == "v" && !value_seen_) {
          value_seen_ = true;
          in_value_ = true;
        } else if (name == "is" && !item_seen_) {
          item_seen_ = true;
          in_item_ = true;
          item_.begin();
        }
        break;
      default:
        if (in_item_) item_.start(name);
        break;
    }
    return true;
  }

  bool end(std::string_view) override {
    bool ok = true;
    switch (depth_) {
      case 2: in_data_ = false; break;
      case 3: in_row_ = false; break;
      case 4:
        if (in_cell_) ok = end_cell();
        in_cell_ = false;
        break;
      case 5:
        in_value_ = false;
        in_item_ = false;
        break;
      default:
        if (in_item_) item_.end();
        break;
    }
    --depth_;
    // A false result from end_cell means the output refused the cell. Returning false stops the
    // parse, and `full` tells the caller why.
    if (!ok) full = true;
    return ok;
  }

  bool text(std::string_view chars) override {
    if (in_value_) value_ += chars;
    else item_.text(chars);
    return true;
  }

  // Value text counts only directly inside <v>, not inside elements nested in it.
  bool wants_text() const override { return (in_value_ && depth_ == 5) || (in_item_ && item_.wants_text()); }

  bool full = false;  // the workbook's text passed its bound

 private:
  void start_row(std::string_view r_attr) {
    std::uint32_t r = 0;
    // The row's `r` is 1-based. Without a usable one, the row follows the previous row, or is 0
    // for the first row.
    if (!r_attr.empty() && std::from_chars(r_attr.data(), r_attr.data() + r_attr.size(), r).ec == std::errc() && r > 0) {
      row_ = r - 1;
    } else if (!first_row_) {
      ++row_;
    }
    first_row_ = false;
    first_cell_ = true;
    col_ = 0;
  }

  void start_cell(std::string_view ref, std::string_view type, std::string_view style) {
    style_ = 0;
    // A missing or bad style leaves 0. The reference's row part is ignored; the row comes from the
    // enclosing row element.
    std::from_chars(style.data(), style.data() + style.size(), style_);
    std::uint32_t cr = 0, cc = 0;
    if (parse_cell_reference(ref, cr, cc)) {
      col_ = cc;
    } else if (!first_cell_) {
      ++col_;
    }
    first_cell_ = false;
    type_.assign(type);
    value_.clear();
    value_seen_ = item_seen_ = false;
  }

  bool end_cell() {
    if (in_item_) in_item_ = false;
    // False is returned only when out_ refuses text. Cells with nothing to add, or with an
    // unparsable shared index, return true.
    if (value_.empty() && !item_seen_) return true;  // most cells of many sheets: a style and nothing else
    const std::string_view value = value_;
    const std::string_view type = type_;
    if (type == "s") {
      std::size_t index = 0;
      const auto res = std::from_chars(value.data(), value.data() + value.size(), index);
      return res.ec != std::errc() || out_.add_shared(row_, col_, index);
    }
    if (type == "inlineStr") return !item_seen_ || out_.add(row_, col_, item_.take());
    // Any boolean value other than "0" reads as "true".
    if (type == "b") return value.empty() || out_.add(row_, col_, value == "0" ? "false" : "true");
    if (type == "str" || type == "e" || type == "d") {
      if (type == "str" && value.find("_x") != std::string_view::npos) return out_.add(row_, col_, decode_x_escapes(value));
      return out_.add(row_, col_, value);
    }
    if (value.empty()) return true;
    double number = 0;
    const auto res = std::from_chars(value.data(), value.data() + value.size(), number);
    // A number must parse whole. If its style's format shows a date, the date text is written
    // instead; for example, "45000" with a date style becomes a date. A value that does not parse
    // is kept as written.
    if (res.ec == std::errc() && res.ptr == value.data() + value.size()) {
      if (const std::string date = formats_.date_text(number, style_); !date.empty())
        return out_.add(row_, col_, date);
      return out_.add(row_, col_, number_text(number));
    }
    return out_.add(row_, col_, value);
  }

  WorkbookText& out_;
  const DateFormats& formats_;
  StringItem item_;
  std::string type_;
  std::uint32_t style_ = 0;
  std::string value_;
  std::size_t depth_ = 0;
  std::uint32_t row_ = 0;
  std::uint32_t col_ = 0;
  bool first_row_ = true;
  bool first_cell_ = true;
  bool data_seen_ = false;
  bool in_data_ = false;
  bool in_row_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_item_ = false;
  bool value_seen_ = false;
  bool item_seen_ = false;
};

}  // namespace

WorkbookResult read_xlsx_workbook(std::string_view file, WorkbookText& out) {
  auto package = ZipPackage::open(file);
  if (!package) return std::unexpected(package_workbook_failure(kLayer, package.error(), false));
  const auto main_name = main_part_name(*package, "xl/workbook.xml");
  if (!main_name) return std::unexpected(package_workbook_failure(kLayer, main_name.error(), false));
  const std::string& workbook_name = *main_name;
  WorkbookPart workbook;
  const auto found = parse_xml_part(*package, workbook_name, workbook);
  if (!found) return std::unexpected(package_workbook_failure(kLayer, found.error(), false));
  // A false result means the part is absent. A part whose root is not <workbook> is refused the
  // same way.
  if (!*found || !workbook.is_workbook) return std::unexpected(WorkbookFailure{std::string(kLayer) + "no workbook part"});

  // From here on the file is a workbook of this format.
  auto rels = read_relationships(*package, workbook_name);
  if (!rels) return std::unexpected(package_workbook_failure(kLayer, rels.error(), true));
  std::unordered_map<std::string, std::string> targets;
  for (const Relationship& rel : *rels) targets.emplace(rel.id, rel.target);

  StringTable shared;
  const Relationship* strings = find_relationship(*rels, "sharedStrings");
  // If no relationship names the string table, sharedStrings.xml beside the workbook part is
  // tried. An absent part leaves the table empty without failing.
  const std::string strings_name = strings != nullptr ? strings->target : resolve_part_target(workbook_name, "sharedStrings.xml");
  {
    SharedStrings handler(shared);
    const auto sst = parse_xml_part(*package, strings_name, handler);
    if (!sst) return std::unexpected(package_workbook_failure(kLayer, sst.error(), true));
  }
  // This is built from `out` and `shared` and held in scope through the sheet loop, where
  // shared-string cells pass only indices.
  const WorkbookText::StringsInUse strings_in_use(out, shared);

  DateFormats formats;
  // The date system must be set before sheets are read, since date_text depends on it.
  formats.date1904 = workbook.date1904;
  {
    const Relationship* styles = find_relationship(*rels, "styles");
    StylesPart handler(formats);
    // Without its styles a workbook's numbers are written as numbers.
    (void)parse_xml_part(*package, styles != nullptr ? styles->target : resolve_part_target(workbook_name, "styles.xml"),
                         handler);
  }

  // Sheets are read in workbook order; an id with no relationship is skipped.
  for (const std::string& id : workbook.sheet_ids) {
    const auto target = targets.find(id);
    if (target == targets.end()) continue;
    // Read in order first; a sheet whose cells are not is read once more.
    std::expected<bool, PackageFailure> part = false;
    bool full = false;
    // Each pass starts a fresh Worksheet, so its row and column state restart. If the first pass
    // leaves the output unordered, the sheet is read again with in_order false.
    for (const bool in_order : {true, false}) {
      out.begin_sheet(in_order);
      Worksheet sheet(out, formats);
      part = parse_xml_part(*package, target->second, sheet);
      // Fullness counts only on a pass that is not repeated.
      full = sheet.full && !out.unordered();
      if (!out.unordered()) break;
    }
    if (full) return std::unexpected(text_bound_failure(kLayer));
    if (!part) {
      // A refused failure ends the whole workbook. Other damage drops just this sheet's cells.
      if (part.error().refused) return std::unexpected(package_workbook_failure(kLayer, part.error(), true));
      out.drop_sheet();  // a damaged sheet is passed over
      continue;
    }
    out.end_sheet();
  }
  return {};
}

}  // namespace vormell::extractor
