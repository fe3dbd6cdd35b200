#include "core/extractor/ods.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "core/extractor/xlsx.hpp"
#include "core/extractor/dates.hpp"
#include "core/extractor/xml.hpp"

namespace vormell::extractor {

namespace {

constexpr std::string_view kLayer = "Ods error: ";

// Repeats beyond the largest sheet an office suite makes only pad with
// empty cells; counting stops there.
constexpr std::uint32_t kMaxRows = 1u << 20;
constexpr std::uint32_t kMaxCols = 1u << 14;

std::uint32_t repeat_count(std::string_view v) {
  std::uint32_t n = 1;
  if (v.empty() || std::from_chars(v.data(), v.data() + v.size(), n).ec != std::errc() || n == 0) return 1;
  return n;
}

// The text of a cell whose value stands in its attributes, or nullopt when
// its paragraphs give the text.
std::optional<std::string> attribute_text(const XmlAttributes& a) {
  const std::string_view type = a.get("value-type");
  if (type == "float" || type == "percentage" || type == "currency") {
    const std::string_view v = a.get("value");
    double number = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), number);
    if (res.ec == std::errc() && res.ptr == v.data() + v.size()) return number_text(number);
    return std::string(v);
  }
  if (type == "date") return ods_date_text(a.get("date-value"));
  if (type == "time") return ods_time_text(a.get("time-value"));
  if (type == "boolean") return std::string(a.get("boolean-value") == "true" ? "true" : "false");
  return std::nullopt;
}

enum class Context : std::uint8_t { Document, Root, Body, Spreadsheet, Rows, Row, Cell, Paragraph, Ignored };

// The content part, read in one pass with an explicit stack of open
// elements. Rows come in order, so each is written as soon as it ends, and a
// repeated row or cell is written as often as it repeats only after the text
// it makes has been counted against the bound.
class Content final : public XmlHandler {
 public:
  explicit Content(WorkbookText& out) : out_(out) {}

  bool start(std::string_view name, const XmlAttributes& a) override {
    Context& parent = stack_.back();
    stack_.push_back(child_of(parent, name, a));
    return !full;
  }

  bool end(std::string_view) override {
    const Context context = stack_.back();
    stack_.pop_back();
    if (context == Context::Cell) end_cell();
    else if (context == Context::Row) end_row();
    return !full;
  }

  // A paragraph's white space collapses as OpenDocument has it: each run of
  // space, tab, CR and LF is one space, across the spans it runs through,
  // and none stands at the paragraph's start.
  bool text(std::string_view chars) override {
    for (std::size_t i = 0; i < chars.size();) {
      if (is_markup_space(chars[i])) {
        if (!after_space_) cell_ += ' ';
        after_space_ = true;
        while (i < chars.size() && is_markup_space(chars[i])) ++i;
      } else {
        const std::size_t from = i;
        while (i < chars.size() && !is_markup_space(chars[i])) ++i;
        cell_.append(chars.substr(from, i - from));
        after_space_ = false;
      }
    }
    return within_bound();
  }

  bool wants_text() const override { return stack_.back() == Context::Paragraph; }
  // Between the spans of a paragraph white space is text; between its
  // cells and rows it is the markup's indentation.
  bool keeps_space() const override { return stack_.back() == Context::Paragraph; }

  bool is_content = false;      // the root is a document's content
  bool is_spreadsheet = false;  // its body holds a spreadsheet
  bool full = false;            // the workbook's text passed its bound

 private:
  Context child_of(Context& parent, std::string_view name, const XmlAttributes& a) {
    switch (parent) {
      case Context::Document:
        is_content = name == "document-content";
        return Context::Root;
      case Context::Root:
        if (name != "body" || body_seen_) break;
        body_seen_ = true;
        return Context::Body;
      case Context::Body:
        if (name != "spreadsheet" || is_spreadsheet) break;
        is_spreadsheet = true;
        return Context::Spreadsheet;
      case Context::Spreadsheet:
        if (name != "table") break;
        row_ = 0;
        return Context::Rows;
      case Context::Rows:
        // Rows may stand in header, group and row-list wrappers.
        if (name == "table-header-rows" || name == "table-row-group" || name == "table-rows") return Context::Rows;
        if (name != "table-row") break;
        start_row(repeat_count(a.get("number-rows-repeated")));
        return Context::Row;
      case Context::Row:
        if (name != "table-cell" && name != "covered-table-cell") break;
        start_cell(a);
        return Context::Cell;
      case Context::Cell:
        if ((name != "p" && name != "h") || fixed_ || times_ == 0) break;
        if (paragraphs_++ != 0) append("\n");
        after_space_ = true;
        return Context::Paragraph;
      case Context::Paragraph:
        if (name == "note" || name == "annotation") break;
        // What these elements stand for is no white space to collapse: the
        // markup's space after them is a space of its own.
        if (name == "s") {
          append(std::string(std::min<std::uint32_t>(repeat_count(a.get("c")), 1024), ' '));
        } else if (name == "tab") {
          append("\t");
        } else if (name == "line-break") {
          append("\n");
        } else {
          return Context::Paragraph;
        }
        after_space_ = false;
        break;
      case Context::Ignored: break;
    }
    return Context::Ignored;
  }

  void start_row(std::uint32_t repeats) {
    repeats_ = repeats;
    times_ = row_ < kMaxRows ? std::min(repeats, kMaxRows - row_) : 0;
    line_.clear();
    col_ = 0;
  }

  void end_row() {
    if (!out_.add_row(line_, times_)) full = true;
    row_ = repeats_ >= kMaxRows - std::min(row_, kMaxRows) ? kMaxRows : row_ + repeats_;
  }

  void start_cell(const XmlAttributes& a) {
    cols_ = repeat_count(a.get("number-columns-repeated"));
    cell_.clear();
    paragraphs_ = 0;
    auto fixed = attribute_text(a);
    fixed_ = fixed.has_value();
    if (fixed) cell_ = std::move(*fixed);
    else if (a.get("value-type") == "string") string_value_.assign(a.get("string-value"));
    else string_value_.clear();
  }

  void end_cell() {
    if (!fixed_ && paragraphs_ == 0) cell_ = string_value_;
    if (cell_.empty()) {
      col_ = cols_ >= kMaxCols - std::min(col_, kMaxCols) ? kMaxCols : col_ + cols_;
      return;
    }
    const std::uint32_t copies = col_ < kMaxCols ? std::min(cols_, kMaxCols - col_) : 0;
    if (copies == 0) return;
    // Counted for every repeat of the row before anything is written.
    const std::uint64_t line = line_.size() + copies * (cell_.size() + 1);
    if (line > kMaxWorkbookTextBytes || !out_.fits(line * times_)) {
      full = true;
      return;
    }
    for (std::uint32_t c = 0; c < copies; ++c) {
      if (!line_.empty()) line_ += '\t';
      line_ += cell_;
    }
    col_ += copies;
  }

  void append(std::string_view text) {
    cell_ += text;
    within_bound();
  }

  // The cell being read counts toward the bound as it grows, for every
  // repeat of its row.
  bool within_bound() {
    if (line_.size() + cell_.size() > kMaxWorkbookTextBytes || !out_.fits((line_.size() + cell_.size() + 1) * times_))
      full = true;
    return !full;
  }

  WorkbookText& out_;
  std::vector<Context> stack_{Context::Document};
  std::string line_;  // the row's cells so far, joined by tabs
  std::string cell_;
  std::string string_value_;
  std::uint32_t row_ = 0;
  std::uint32_t repeats_ = 1;
  std::uint32_t times_ = 0;  // how often the current row is written
  std::uint32_t col_ = 0;
  std::uint32_t cols_ = 1;
  std::uint32_t paragraphs_ = 0;
  bool fixed_ = false;
  bool body_seen_ = false;
  bool after_space_ = false;  // the paragraph so far ends in collapsed white space, or is empty
};

}  // namespace

WorkbookResult read_ods_workbook(std::string_view file, WorkbookText& out) {
  auto package = ZipPackage::open(file);
  if (!package) return std::unexpected(package_workbook_failure(kLayer, package.error(), false));
  Content content(out);
  const auto found = parse_xml_part(*package, "content.xml", content);
  if (content.full) return std::unexpected(text_bound_failure(kLayer));
  if (!found) return std::unexpected(package_workbook_failure(kLayer, found.error(), found.error().refused));
  if (!*found || !content.is_content) return std::unexpected(WorkbookFailure{std::string(kLayer) + "no spreadsheet content"});
  if (!content.is_spreadsheet) return std::unexpected(WorkbookFailure{std::string(kLayer) + "not a spreadsheet document"});
  return {};
}

}  // namespace vormell::extractor
