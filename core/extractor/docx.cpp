#include "core/extractor/docx.hpp"

#include <cstdint>
#include <vector>

#include "core/base/unicode.hpp"
#include "core/extractor/compound_file.hpp"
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

// How the children of an open element are read.
enum class Context : std::uint8_t {
  Document,   // the root element is next
  Root,       // its first body holds the text
  Block,      // paragraphs give one piece each (an empty one too), tables one per row
  BlockSdt,   // a block content control: its first content is block content
  Inline,     // runs, and runs inside content controls and the other wrappers
  InlineSdt,  // an inline content control
  Run,        // text, tabs and breaks
  Text,       // characters that are text
  Rows,       // the rows of a table, looking through content controls and custom XML
  RowsSdt,
  Row,        // the cells of a row, the same way
  RowSdt,
  Cell,       // paragraphs of a cell and of the tables nested in it
  Ignored,
};

// What the end of an element completes.
enum class Completes : std::uint8_t { Nothing, Piece, CellParagraph, Cell, Row };

struct Frame {
  Context context;
  Completes completes = Completes::Nothing;
  bool content_seen = false;  // for a content control: its content came already
};

// The body text, built in one pass over the markup with an explicit stack of
// open elements, so that no depth of nesting reaches the call stack.
class BodyText final : public XmlHandler {
 public:
  bool start(std::string_view name, const XmlAttributes&) override {
    Frame& parent = stack_.back();
    stack_.push_back(child_of(parent, name));
    return true;
  }

  bool end(std::string_view) override {
    const Frame frame = stack_.back();
    stack_.pop_back();
    switch (frame.completes) {
      case Completes::Nothing: break;
      case Completes::Piece:
        add_piece(paragraph_);
        break;
      case Completes::CellParagraph: {
        // A cell's trimmed paragraphs joined by one space keep a row on one line.
        const std::string_view trimmed = unicode::trim(paragraph_);
        if (!trimmed.empty()) {
          if (!cell_.empty()) cell_ += ' ';
          cell_ += trimmed;
        }
        break;
      }
      case Completes::Cell:
        if (!cell_.empty()) {
          if (!row_.empty()) row_ += '\t';
          row_ += cell_;
        }
        break;
      case Completes::Row:
        if (!row_.empty()) add_piece(row_);
        break;
    }
    return true;
  }

  bool text(std::string_view chars) override {
    paragraph_ += chars;
    return true;
  }

  bool wants_text() const override { return stack_.back().context == Context::Text; }

  std::string take() {
    if (!unicode::is_valid_utf8(text_)) return unicode::decode_lossy(text_);
    return std::move(text_);
  }

 private:
  Frame child_of(Frame& parent, std::string_view name) {
    switch (parent.context) {
      case Context::Document: return {Context::Root};
      case Context::Root:
        if (name != "body" || parent.content_seen) break;
        parent.content_seen = true;
        return {Context::Block};
      case Context::Block:
        if (name == "p") return begin_paragraph(Context::Inline, Completes::Piece);
        if (name == "tbl") return {Context::Rows};
        if (name == "sdt") return {Context::BlockSdt};
        if (name == "customXml") return {Context::Block};
        if (name == "r") return begin_paragraph(Context::Run, Completes::Piece);
        break;
      case Context::BlockSdt: return first_content(parent, name, Context::Block);
      case Context::Inline:
        if (name == "r") return {Context::Run};
        if (name == "sdt") return {Context::InlineSdt};
        if (is_inline_wrapper(name)) return {Context::Inline};
        break;
      case Context::InlineSdt: return first_content(parent, name, Context::Inline);
      case Context::Run:
        if (name == "t" || name == "instrText") return {Context::Text};
        if (name == "tab") paragraph_ += '\t';
        else if (name == "br" || name == "cr") paragraph_ += '\n';
        break;
      case Context::Rows:
        if (name == "tr") {
          row_.clear();
          return {Context::Row, Completes::Row};
        }
        if (name == "sdt") return {Context::RowsSdt};
        if (name == "customXml") return {Context::Rows};
        break;
      case Context::RowsSdt: return first_content(parent, name, Context::Rows);
      case Context::Row:
        if (name == "tc") {
          cell_.clear();
          return {Context::Cell, Completes::Cell};
        }
        if (name == "sdt") return {Context::RowSdt};
        if (name == "customXml") return {Context::Row};
        break;
      case Context::RowSdt: return first_content(parent, name, Context::Row);
      case Context::Cell:
        if (name == "p") return begin_paragraph(Context::Inline, Completes::CellParagraph);
        if (name == "tbl" || name == "tr" || name == "tc" || name == "sdt" || name == "sdtContent" || name == "customXml")
          return {Context::Cell};
        break;
      case Context::Text:
      case Context::Ignored: break;
    }
    return {Context::Ignored};
  }

  Frame begin_paragraph(Context context, Completes completes) {
    paragraph_.clear();
    return {context, completes};
  }

  // Only the first content element of a content control is read.
  static Frame first_content(Frame& control, std::string_view name, Context context) {
    if (name != "sdtContent" || control.content_seen) return {Context::Ignored};
    control.content_seen = true;
    return {context};
  }

  void add_piece(std::string_view piece) {
    if (pieces_ != 0) text_ += "\r\n";
    text_ += piece;
    ++pieces_;
  }

  std::vector<Frame> stack_{Frame{Context::Document}};
  std::string paragraph_;  // the paragraph (or bare run) being read
  std::string cell_;
  std::string row_;
  std::string text_;
  std::size_t pieces_ = 0;
};

ConvertError package_error(const PackageFailure& failure) {
  switch (failure.layer) {
    case PackageFailure::Layer::Io: return ConvertError::docx("open failed: IO(" + failure.detail + ")");
    case PackageFailure::Layer::Zip: return ConvertError::docx("open failed: Zip(" + failure.detail + ")");
    case PackageFailure::Layer::Xml: break;
  }
  return ConvertError::docx("parse failed: Xml(" + failure.detail + ")");
}

}  // namespace

[[nodiscard]] Result<std::string> docx_text(std::string_view file) {
  // Saved with a password, the package is kept encrypted inside a compound file.
  if (is_encrypted_package(file)) return fail(ConvertError::extraction("the document is encrypted (a password is required)"));
  auto package = ZipPackage::open(file);
  if (!package) return fail(package_error(package.error()));
  const auto main_name = main_part_name(*package, "word/document.xml");
  if (!main_name) return fail(package_error(main_name.error()));
  BodyText body;
  const auto found = parse_xml_part(*package, *main_name, body);
  if (!found) return fail(package_error(found.error()));
  if (!*found) return fail(ConvertError::docx("open failed: Zip(no main document part " + *main_name + ")"));
  return body.take();
}

[[nodiscard]] Result<std::string> extract_docx_text(std::string_view path) {
  auto file = read_regular_file(std::string(path), InputKind::Docx);
  if (!file) {
    if (file.error().reason != FileFailure::Reason::System) return fail(ConvertError::extraction(file.error().text));
    return fail(package_error({PackageFailure::Layer::Io, file.error().text}));
  }
  return docx_text(*file);
}

}  // namespace vormell::extractor
