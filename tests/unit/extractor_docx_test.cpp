/*
 * Checks text extraction from Word packages. Bodies are built as XML strings, zipped into a
 * scratch directory and read back through extract_docx_text. The tests cover how paragraphs, runs,
 * tables, tracked changes, fields and text boxes become text, and that the main part is found
 * through the package relationships rather than by its usual path. They also check which error
 * kind and message come from missing, non-zip, malformed, DOCTYPE-bearing, oversized and encrypted
 * inputs. The last two tests exercise ZipPackage directly: its per-part and whole-package
 * inflation bounds, and how relationship targets resolve against their source part.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/extractor/docx.hpp"
#include "core/extractor/zip.hpp"
#include "tests/support/compound_file.hpp"
#include "tests/support/zip_writer.hpp"

namespace vormell::extractor {
namespace {

using testing::ScratchDir;
using testing::write_zip;

// Begins with a space so it can follow the element name directly inside the opening tag.
constexpr const char* kNs =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

std::string document_xml(const std::string& body) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "<w:document" + kNs +
         "><w:body>" + body + "</w:body></w:document>";
}

// Root relationships naming word/document.xml as the officeDocument part.
const std::string kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Every call rewrites doc.docx in the same directory, so cases must run one after another.
Result<std::string> docx_of(const ScratchDir& dir, const std::string& body) {
  const auto path = dir / "doc.docx";
  write_zip(path, {{"_rels/.rels", kRootRels}, {"word/document.xml", document_xml(body)}});
  return extract_docx_text(path.string());
}

// xml:space="preserve" keeps the text's leading and trailing spaces as written.
std::string p(const std::string& text) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"; }

struct BodyCase {
  const char* name;
  std::string body;
  std::string expected;
};

// Paragraphs are parted by CRLF, w:br by a bare LF, and cells by a tab. Empty cells and all-empty
// rows vanish, so the three-cell row with an empty middle gives one tab. Cell text is trimmed and
// paragraphs within a cell are joined by one space.
TEST(ExtractorDocx, BodyTextByDocumentStructure) {
  const std::string row = "<w:tr><w:tc>" + p("Ethanol") + "</w:tc><w:tc><w:p/></w:tc><w:tc>" + p("64-17-5") +
                          "</w:tc></w:tr>";
  const BodyCase cases[] = {
      {"paragraphs", p("Hello") + p("World"), "Hello\r\nWorld"},
      {"empty paragraph keeps its place", p("Hello") + "<w:p/>" + p("World"), "Hello\r\n\r\nWorld"},
      {"runs join without separator",
       "<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>", "Hello"},
      {"tab and break keep words apart",
       "<w:p><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t><w:br/><w:t>C</w:t></w:r></w:p>", "A\tB\nC"},
      {"lone space is content", "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
                                "<w:r><w:t>B</w:t></w:r></w:p>", "A B"},
      {"entities resolved", p("a &amp; b &#x3042;"), "a & b \xE3\x81\x82"},
      {"table rows are tab-separated lines", p("Composition") + "<w:tbl>" + row + "<w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>" + p("End"),
       "Composition\r\nEthanol\t64-17-5\r\nEnd"},
      {"only a table", "<w:tbl>" + row + "</w:tbl>", "Ethanol\t64-17-5"},
      {"cell paragraphs joined by a space",
       "<w:tbl><w:tr><w:tc>" + p(" Ethyl ") + p("alcohol") + "</w:tc><w:tc>" + p("1") + "</w:tc></w:tr></w:tbl>",
       "Ethyl alcohol\t1"},
      {"hyperlink split over runs",
       "<w:p><w:r><w:t>see </w:t></w:r><w:hyperlink><w:r><w:t>he</w:t></w:r><w:r><w:t>re</w:t></w:r></w:hyperlink></w:p>",
       "see here"},
      {"block content control paragraphs stay apart",
       "<w:sdt><w:sdtPr/><w:sdtContent>" + p("X") + p("Y") + "</w:sdtContent></w:sdt>", "X\r\nY"},
      {"inline content control",
       "<w:p><w:r><w:t>a</w:t></w:r><w:sdt><w:sdtContent><w:r><w:t>b</w:t></w:r></w:sdtContent></w:sdt></w:p>", "ab"},
      {"deleted text left out, inserted kept",
       "<w:p><w:del><w:r><w:delText>old</w:delText></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>", "new"},
      {"field instruction kept next to its result",
       "<w:p><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:t>1</w:t></w:r></w:p>", " PAGE 1"},
      {"text box text left out",
       "<w:p><w:r><w:t>a</w:t><w:drawing><w:txbxContent>" + p("hidden") + "</w:txbxContent></w:drawing></w:r></w:p>", "a"},
      {"section properties give nothing", p("a") + "<w:sectPr/>", "a"},
      {"no paragraphs", "", ""},
  };
  ScratchDir dir;
  for (const BodyCase& c : cases) {
    const auto text = docx_of(dir, c.body);
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

// 17 is the length of "word/document.xml". The new target is absolute, and getting "moved" rather
// than "decoy" shows the conventional path is not consulted when the relationship points
// elsewhere.
TEST(ExtractorDocx, MainPartFoundThroughRelationships) {
  ScratchDir dir;
  const auto path = dir / "moved.docx";
  std::string rels = kRootRels;
  rels.replace(rels.find("word/document.xml"), 17, "/content/main.xml");
  write_zip(path, {{"_rels/.rels", rels},
                   {"content/main.xml", document_xml(p("moved"))},
                   {"word/document.xml", document_xml(p("decoy"))}});
  const auto text = extract_docx_text(path.string());
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(*text, "moved");
}

struct FailureCase {
  const char* name;
  // Creates the input file, or deliberately leaves none, and returns its path.
  std::function<std::string(const ScratchDir&)> make;  // gives the path
  std::string message_prefix;
};

// Every failure here has kind Docx. The prefix names the stage: open failed for IO and zip
// problems, and parse failed for XML problems, which also name the offending part.
TEST(ExtractorDocx, RefusalsAndBrokenPackages) {
  const FailureCase cases[] = {
      {"missing file", [](const ScratchDir& d) { return (d / "absent.docx").string(); },
       "DOCX error: open failed: IO("},
      {"plain text behind the extension",
       [](const ScratchDir& d) {
         std::ofstream(d / "text.docx") << "just some text, not a package\n";
         return (d / "text.docx").string();
       },
       "DOCX error: open failed: Zip("},
      {"no main document",
       [](const ScratchDir& d) {
         write_zip(d / "empty.docx", {{"other.xml", "<a/>"}});
         return (d / "empty.docx").string();
       },
       "DOCX error: open failed: Zip(no main document part"},
      {"malformed XML",
       [](const ScratchDir& d) {
         write_zip(d / "bad.docx", {{"word/document.xml", "<w:document><w:body>"}});
         return (d / "bad.docx").string();
       },
       "DOCX error: parse failed: Xml(part word/document.xml: "},
      {"DOCTYPE",
       [](const ScratchDir& d) {
         write_zip(d / "dtd.docx",
                   {{"word/document.xml", R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x "xx">]>)" +
                                              document_xml(p("&x;")).substr(38)}});
         return (d / "dtd.docx").string();
       },
       "DOCX error: parse failed: Xml(part word/document.xml: DOCTYPE declarations are not accepted)"},
      {"DOCTYPE in the relationships",
       [](const ScratchDir& d) {
         write_zip(d / "dtdrels.docx", {{"_rels/.rels", "<!DOCTYPE r><Relationships/>"},
                                        {"word/document.xml", document_xml(p("a"))}});
         return (d / "dtdrels.docx").string();
       },
       "DOCX error: parse failed: Xml(part _rels/.rels: DOCTYPE declarations are not accepted)"},
      {"part inflating past the bound",
       [](const ScratchDir& d) {
         std::string huge = document_xml(p("x"));
         // Padding the document with exactly kMaxPartBytes spaces guarantees the inflated part
         // exceeds the bound that the message reports as 268435456 bytes.
         huge.insert(huge.find("<w:body>"), kMaxPartBytes, ' ');
         write_zip(d / "bomb.docx", {{"word/document.xml", huge}});
         return (d / "bomb.docx").string();
       },
       "DOCX error: open failed: Zip(part word/document.xml inflates beyond the 268435456 bytes"},
  };
  ScratchDir dir;
  for (const FailureCase& c : cases) {
    const auto text = extract_docx_text(c.make(dir));
    ASSERT_FALSE(text.has_value()) << c.name;
    EXPECT_EQ(text.error().kind, ErrorKind::Docx) << c.name;
    EXPECT_TRUE(text.error().message().starts_with(c.message_prefix)) << c.name << ": " << text.error().message();
  }
}

// The encrypted case is reported as kind Extraction, not Docx, with a message asking for a
// password.
TEST(ExtractorDocx, EncryptedPackageSaysSo) {
  // What an office suite saves for a document with a password: the package,
  // encrypted, in a compound file.
  ScratchDir dir;
  std::ofstream(dir / "locked.docx", std::ios::binary)
      << testing::compound_file({{u"EncryptionInfo", std::string(200, '\x04')}, {u"EncryptedPackage", std::string(900, '\x5A')}});
  const auto text = extract_docx_text((dir / "locked.docx").string());
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().kind, ErrorKind::Extraction);
  EXPECT_EQ(text.error().message(), "Extraction failed: the document is encrypted (a password is required)");
}

// The part bound is 1000 and the package bound 1100. Part a (600) fits. Part c (1200) breaks the
// part bound. Part b (600) would fit alone, but together with a it reaches 1200, past the package
// total. A part that is absent is a success holding no value, not an error.
TEST(ExtractorZip, InflatedBytesAreCountedAcrossParts) {
  ScratchDir dir;
  const auto path = dir / "parts.zip";
  write_zip(path, {{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}, {"c", std::string(1200, 'c')}});
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto package = ZipPackage::open(file, {.part = 1000, .package = 1100});
  ASSERT_TRUE(package.has_value());
  EXPECT_TRUE(package->read("a").has_value());
  EXPECT_FALSE(package->read("c").has_value());                 // one part past its bound
  const auto b = package->read("b");                             // 1200 bytes in all
  ASSERT_FALSE(b.has_value());
  EXPECT_NE(b.error().detail.find("allowed for all its parts"), std::string::npos) << b.error().detail;
  const auto missing = package->read("nothing");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
}

// A relative target resolves from the source part's directory. A leading slash starts at the
// package root, ".." climbs one level, "." is dropped, and an empty source stands for the root
// relationships.
TEST(ExtractorZip, RelationshipTargetsResolveAgainstTheirPart) {
  const struct {
    const char* source;
    const char* target;
    const char* expected;
  } cases[] = {
      {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "../customXml/item.xml", "customXml/item.xml"},
      {"", "word/document.xml", "word/document.xml"},
      {"", "./word/./document.xml", "word/document.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_part_target(c.source, c.target), c.expected) << c.target;
}

}  // namespace
}  // namespace vormell::extractor
