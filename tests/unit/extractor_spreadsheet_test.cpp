/*
 * Checks that extract_spreadsheet_text turns xlsx, xlsb, ods and legacy xls workbooks into text
 * with one line per row and a tab between cells, and that it refuses damaged, encrypted, oversized
 * or DOCTYPE-carrying input with exact error messages. Helpers build each format by hand:
 * xlsx_entries and ods_entries make zip entry lists, and varint, record, le32 and wide lay out
 * xlsb's binary records. For the legacy format, biff and biff_stream write records that
 * compound_file then wraps. Each case writes its bytes to a scratch path and compares the whole
 * text, or the error's message, with the expected string. Number display, cell references and
 * escape decoding are also tested directly, without a file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>

#include "core/extractor/spreadsheet.hpp"
#include "core/extractor/xlsx.hpp"
#include "core/extractor/zip.hpp"
#include "tests/support/compound_file.hpp"
#include "tests/support/zip_writer.hpp"

namespace vormell::extractor {
namespace {

using testing::ScratchDir;
using testing::compound_file;
using testing::write_zip;
using testing::ZipEntries;

// Each case expects the shortest decimal that reads back as the same double, never an exponent
// form: 1e21 is written out with all its zeros and 1e-7 with six zeros after the point.
// 0.30000000000000004 keeps every digit because 0.3 is a different double. The non-finite values
// get words of their own.
TEST(ExtractorSpreadsheet, NumberDisplayForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2.0, "2"},          {0.1, "0.1"},         {3.14, "3.14"},     {-7, "-7"},
      {45292, "45292"},    {45292.5, "45292.5"}, {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"}, {123456.789, "123456.789"}, {0.30000000000000004, "0.30000000000000004"},
      {NAN, "NaN"},        {INFINITY, "inf"},    {-INFINITY, "-inf"},
  };
  // The streamed text names the failing case.
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

TEST(ExtractorSpreadsheet, CellReferencesAndEscapes) {
  std::uint32_t row = 0, col = 0;
  // References come back zero-based: C5 gives row 4 and column 2.
  ASSERT_TRUE(parse_cell_reference("C5", row, col));
  EXPECT_EQ(row, 4u);
  EXPECT_EQ(col, 2u);
  // Letters count in base 26 from A = 1: AB is 1 × 26 + 2 = 28, which is 27 counting from zero.
  ASSERT_TRUE(parse_cell_reference("AB10", row, col));
  EXPECT_EQ(col, 27u);
  // Rejected here: empty text, a missing row or column part, row 0, lower-case letters, and
  // anything after the digits.
  for (const char* bad : {"", "5", "C", "C0", "c5", "C5x"}) EXPECT_FALSE(parse_cell_reference(bad, row, col)) << bad;
  // Each _xHHHH_ with four hex digits becomes that code unit (000D a carriage return, 0041 the
  // letter A); _xZZZZ_ is not hex and stays as written.
  EXPECT_EQ(decode_x_escapes("a_x000D_b_x0041__xZZZZ_"), "a\rbA_xZZZZ_");
}

// The package's root relationship points at xl/workbook.xml; xlsb_entries reuses this text with
// the target renamed.
const std::string kRootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// A workbook whose sheets are given as their sheetData contents.
ZipEntries xlsx_entries(const std::vector<std::string>& sheets, const std::string& shared = "", const std::string& styles = "") {
  std::string workbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
  std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  // The root relationships come first; the sheet parts follow, then styles, workbook, its
  // relationships and shared strings.
  ZipEntries entries{{"_rels/.rels", kRootRels}};
  // Listed in reverse part order, so that workbook order must come from <sheets>.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // The part numbers count down: with two sheets, sheets[0] goes to sheet2.xml as S2 with rId2
    // and sheets[1] to sheet1.xml. The workbook still lists them in the order given, so its
    // <sheets> list, not the part names, decides the order.
    const std::string n = std::to_string(sheets.size() - i);
    workbook += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" + n + ".xml\"/>";
    entries.push_back({"xl/worksheets/sheet" + n + ".xml",
                       R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                           sheets[i] + "</sheetData></worksheet>"});
  }
  workbook += "</sheets></workbook>";
  // The shared-strings relationship is listed even when `shared` is empty and no such part is
  // written, so cases without strings also cover a relationship whose target is absent.
  rels += R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
  // Without a styles part a cell's s attribute finds no format; the value-kinds case shows this
  // with C1, s="1", still giving 45292.5.
  if (!styles.empty()) {
    rels += R"(<Relationship Id="rIdY" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
    entries.push_back({"xl/styles.xml", R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + styles +
                                            "</styleSheet>"});
  }
  rels += "</Relationships>";
  entries.push_back({"xl/workbook.xml", workbook});
  entries.push_back({"xl/_rels/workbook.xml.rels", rels});
  if (!shared.empty())
    entries.push_back({"xl/sharedStrings.xml",
                       R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + shared + "</sst>"});
  return entries;
}

// One package and the exact text it must give.
struct TextCase {
  const char* name;
  ZipEntries entries;
  std::string expected;
};

// Writes each case's package under `file_name` and compares its text.
void expect_texts(std::span<const TextCase> cases, const std::string& file_name) {
  // One folder serves every case, and each case overwrites the same file name, so all cases of a
  // call share one extension.
  ScratchDir dir;
  for (const TextCase& c : cases) {
    const auto path = dir / file_name;
    write_zip(path, c.entries);
    const auto text = extract_spreadsheet_text(path.string());
    // ASSERT stops at the first case that fails to open and prints that error's message.
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

TEST(ExtractorSpreadsheet, XlsxCellsRowsAndSheets) {
  // Shared strings by index: 0 is plain, 1 has two runs that join and a phonetic reading that must
  // not appear, 2 is a single preserved space, and 3 carries an _x000D_ escape.
  const std::string shared = "<si><t>Name</t></si><si><r><t>Eth</t></r><r><t>anol</t></r><rPh><t>エタ</t></rPh></si>"
                             "<si><t xml:space=\"preserve\"> </t></si><si><t>a_x000D_b</t></si>";
  // In value kinds, J1 has a formula and no value and so gives nothing, leaving nine fields for
  // ten cells. In the indented case the line ends and tabs between elements vanish, while the
  // preserved text keeps its own; its carriage return and line feed come out as one line feed, as
  // XML reading normalises line ends.
  const TextCase cases[] = {
      {"empty cell and empty row drop out",
       xlsx_entries({R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"/><c r="C1"><v>3</v></c></row><row r="2"/>)"},
                    shared),
       "Name\t3\n"},
      {"value kinds",
       xlsx_entries({R"(<row r="1"><c r="A1"><v>42</v></c><c r="B1"><v>3.14</v></c><c r="C1" s="1"><v>45292.5</v></c>)"
                     R"(<c r="D1" t="b"><v>1</v></c><c r="E1" t="e"><f>1/0</f><v>#DIV/0!</v></c>)"
                     R"(<c r="F1" t="str"><f>A1&amp;""</f><v>42</v></c><c r="G1" t="inlineStr"><is><t>in line</t></is></c>)"
                     R"(<c r="H1" t="d"><v>2024-01-01T00:00:00</v></c><c r="I1" t="b"><v>0</v></c><c r="J1"><f>X</f></c></row>)"},
                    shared),
       "42\t3.14\t45292.5\ttrue\t#DIV/0!\t42\tin line\t2024-01-01T00:00:00\tfalse\n"},
      {"rich text without phonetic readings, escapes, lone space",
       xlsx_entries({R"(<row><c t="s"><v>1</v></c><c t="s"><v>3</v></c></row><row><c t="s"><v>2</v></c></row>)"}, shared),
       "Ethanol\ta\rb\n \n"},
      {"used range starting at C5",
       xlsx_entries({R"(<row r="5"><c r="C5"><v>1</v></c><c r="D5"><v>2</v></c></row><row r="6"><c r="E6"><v>3</v></c></row>)"}),
       "1\t2\n3\n"},
      {"cells in any order come out row by row",
       xlsx_entries({R"(<row r="2"><c r="B2"><v>4</v></c><c r="A2"><v>3</v></c></row><row r="1"><c r="A1"><v>1</v></c></row>)"}),
       "1\n3\t4\n"},
      {"sheets follow workbook order with nothing between",
       xlsx_entries({R"(<row><c><v>1</v></c></row>)", R"(<row><c><v>2</v></c></row>)"}), "1\n2\n"},
      {"a damaged sheet is passed over",
       xlsx_entries({R"(<row><c><v>1</v></c></row>)", R"(<row><c><v>2</v></c>)"}), "1\n"},
      {"indented, its text as written",
       xlsx_entries({"\r\n\t<row r=\"1\">\r\n\t\t<c r=\"A1\" s=\"0\"/>\r\n\t\t<c r=\"B1\" t=\"s\">\r\n\t\t\t<v>0</v>\r\n\t\t</c>"
                     "\r\n\t\t<c r=\"C1\" t=\"inlineStr\">\r\n\t\t\t<is>\r\n\t\t\t\t<t xml:space=\"preserve\"> a\r\n\tb </t>"
                     "\r\n\t\t\t</is>\r\n\t\t</c>\r\n\t\t<c r=\"D1\">\r\n\t\t\t<v>2</v>\r\n\t\t</c>\r\n\t</row>\r\n"},
                    shared),
       "Name\t a\n\tb \t2\n"},
      {"a shared-string index out of range gives nothing",
       xlsx_entries({R"(<row><c t="s"><v>99</v></c><c><v>5</v></c></row>)"}, shared), "5\n"},
  };
  expect_texts(cases, "book.xlsx");
}

// A minimal spreadsheet package: the mimetype entry, then content.xml holding `tables` inside
// office:spreadsheet.
ZipEntries ods_entries(const std::string& tables) {
  return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
          {"content.xml",
           R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
           R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
           R"(<office:body><office:spreadsheet>)" + tables + "</office:spreadsheet></office:body></office:document-content>"}};
}

TEST(ExtractorSpreadsheet, OdsCellsAndRepeats) {
  // In value kinds the office:value wins over the displayed "42,0", a percentage is given as its
  // fraction, and times become h:mm:ss with their fraction of a second kept. Two paragraphs in a
  // cell join with a line feed. In the repeats case the 16000 empty leading columns add no tabs
  // and the 1048000 empty rows add no lines, so only cells with text make output.
  const TextCase cases[] = {
      {"value kinds",
       ods_entries(R"(<table:table table:name="A"><table:table-row>)"
                   R"(<table:table-cell office:value-type="float" office:value="42"><text:p>42,0</text:p></table:table-cell>)"
                   R"(<table:table-cell office:value-type="percentage" office:value="0.5"/>)"
                   R"(<table:table-cell office:value-type="date" office:date-value="2024-01-01"/>)"
                   R"(<table:table-cell office:value-type="time" office:time-value="PT12H00M00S"/>)"
                   R"(<table:table-cell office:value-type="time" office:time-value="PT10H10M10.123456S"/>)"
                   R"(<table:table-cell office:value-type="boolean" office:boolean-value="true"/>)"
                   R"(<table:table-cell office:value-type="string"><text:p>a<text:s text:c="2"/>b<text:span>c</text:span></text:p><text:p>d</text:p></table:table-cell>)"
                   R"(</table:table-row></table:table>)"),
       "42\t0.5\t2024-01-01\t12:00:00\t10:10:10.123456\ttrue\ta  bc\nd\n"},
      {"repeated cells and rows, huge empty repeats",
       ods_entries(R"(<table:table table:name="A"><table:table-row table:number-rows-repeated="2">)"
                   R"(<table:table-cell table:number-columns-repeated="16000"/>)"
                   R"(<table:table-cell office:value-type="string" table:number-columns-repeated="2"><text:p>x</text:p></table:table-cell>)"
                   R"(</table:table-row><table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
                   R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"/></table:table-row></table:table>)"),
       "x\tx\nx\tx\n1\n"},
      {"two tables, rows inside header and group wrappers",
       ods_entries(R"(<table:table table:name="A"><table:table-header-rows><table:table-row><table:table-cell office:value-type="string"><text:p>h</text:p></table:table-cell></table:table-row></table:table-header-rows></table:table>)"
                   R"(<table:table table:name="B"><table:table-row-group><table:table-row><table:table-cell office:value-type="float" office:value="2"/></table:table-row></table:table-row-group></table:table>)"),
       "h\n2\n"},
  };
  expect_texts(cases, "book.ods");
}

// One cell of one row whose first paragraph is `paragraph`.
ZipEntries ods_paragraph(const std::string& paragraph) {
  // Wraps `paragraph` in a table, a row and a string cell.
  return ods_entries(R"(<table:table><table:table-row><table:table-cell office:value-type="string">)" + paragraph +
                     "</table:table-cell></table:table-row></table:table>");
}

// Within a paragraph white space is text, each run of it one space and none
// at the paragraph's start; between cells and rows it is indentation.
TEST(ExtractorSpreadsheet, OdsWhiteSpace) {
  // Spaces from text:s never merge with the markup's own runs: in "B <text:s/> C", a markup space,
  // the text:s and another markup space give three spaces before C. A trailing run keeps one
  // space, and a run at the start is dropped.
  const TextCase cases[] = {
      {"spaces between spans", ods_paragraph("<text:p><text:span>A</text:span> <text:span>B</text:span></text:p>"),
       "A B\n"},
      {"spaces between spans, past the parser",
       ods_paragraph("<text:p>R&amp;D <text:span>A</text:span> <text:span>B</text:span>  <text:span>C</text:span></text:p>"),
       "R&D A B C\n"},
      {"nested spans, one run across them",
       ods_paragraph("<text:p><text:span>A <text:span>B</text:span></text:span> <text:span><text:span> C</text:span>"
                     "</text:span></text:p>"),
       "A B C\n"},
      {"leading dropped, trailing one space",
       ods_paragraph("<text:p>  <text:span> </text:span>A  </text:p><text:p> B</text:p>"), "A \nB\n"},
      {"tabs and line ends in the markup",
       ods_paragraph("<text:p>A\t\r\n B\n<text:span>\tC</text:span>\r</text:p>"), "A B C \n"},
      {"text:s with its count stands as written, the markup's space beside it as one",
       ods_paragraph(R"(<text:p>A<text:s text:c="3"/>B <text:s/> C<text:s/></text:p>)"), "A   B   C \n"},
      {"text:tab and text:line-break are no white space to collapse",
       ods_paragraph("<text:p>A <text:tab/> B<text:line-break/> C</text:p>"), "A \t B\n C\n"},
      {"a heading is a paragraph", ods_paragraph("<text:h> <text:span>A</text:span> <text:span>B</text:span></text:h>"),
       "A B\n"},
      {"a paragraph of white space alone is empty",
       ods_entries(R"(<table:table><table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p>)"
                   R"(</table:table-cell><table:table-cell office:value-type="string"><text:p> </text:p></table:table-cell>)"
                   R"(<table:table-cell office:value-type="string"><text:p>y</text:p></table:table-cell>)"
                   "</table:table-row></table:table>"),
       "x\ty\n"},
      {"between cells, rows and paragraphs nothing",
       ods_entries("\n  <table:table>\n    <table:table-row>\n      <table:table-cell office:value-type=\"string\">\n"
                   "        <text:p>a</text:p>\n        <text:p>b</text:p>\n      </table:table-cell>\n"
                   "      <table:table-cell office:value-type=\"float\" office:value=\"1\">\n"
                   "        <text:p>1</text:p>\n      </table:table-cell>\n    </table:table-row>\n"
                   "    <table:table-row>\n      <table:table-cell office:value-type=\"string\"><text:p>c</text:p></table:table-cell>\n"
                   "    </table:table-row>\n  </table:table>\n"),
       "a\nb\t1\nc\n"},
  };
  expect_texts(cases, "book.ods");
}

// ---- Binary workbooks: records written the way the format lays them out ----

std::string varint(std::uint32_t v, int max_bytes) {
  // Seven bits per byte, low bits first, with the top bit set while more follow: 300 gives 0xAC
  // then 0x02. At most max_bytes bytes are written.
  std::string out;
  for (int i = 0; i < max_bytes; ++i) {
    const auto b = static_cast<unsigned char>(v & 0x7F);
    v >>= 7;
    out += static_cast<char>(v != 0 ? b | 0x80 : b);
    if (v == 0) break;
  }
  return out;
}

// A record is its type as a varint of up to two bytes, then its body size as one of up to four,
// then the body.
std::string record(std::uint32_t type, const std::string& body) { return varint(type, 2) + varint(static_cast<std::uint32_t>(body.size()), 4) + body; }

// Low byte first.
std::string le32(std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The double's bit pattern, low 32 bits first, each word low byte first.
std::string le64(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}

// A 32-bit count of UTF-16 code units, then each unit low byte first.
std::string wide(const std::u16string& s) {
  std::string out = le32(static_cast<std::uint32_t>(s.size()));
  for (const char16_t c : s) out += std::string{char(c & 0xFF), char(c >> 8)};
  return out;
}

// A cell body starts with its column and a 32-bit format index, zero here; the dates test's
// `styled` lambda puts a real index in that second word.
std::string cell(std::uint32_t col, const std::string& value) { return le32(col) + le32(0) + value; }

ZipEntries xlsb_entries(const std::vector<std::string>& sheets, const std::vector<std::u16string>& shared,
                        const std::string& workbook_head = "", const std::string& styles = "") {
  // workbook_head goes before the sheet records, so a record the 1904 case needs comes first.
  std::string workbook = workbook_head, rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  // 12 is the length of "workbook.xml", so the root relationship now targets xl/workbook.bin.
  ZipEntries entries{{"_rels/.rels", std::string(kRootRels).replace(kRootRels.find("workbook.xml"), 12, "workbook.bin")}};
  if (!styles.empty()) {
    rels += R"(<Relationship Id="rIdY" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.bin"/>)";
    entries.push_back({"xl/styles.bin", styles});
  }
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    std::u16string id = u"rId" + std::u16string(n.begin(), n.end());
    // Sheets keep their given order here: each record holds two 32-bit words, the relationship id
    // as wide text, and the name, which is "Sheet" for every sheet.
    workbook += record(0x9C, le32(0) + le32(static_cast<std::uint32_t>(i + 1)) + wide(id) + wide(u"Sheet"));
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" +
            n + ".bin\"/>";
    entries.push_back({"xl/worksheets/sheet" + n + ".bin", sheets[i]});
  }
  rels += R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.bin"/></Relationships>)";
  std::string sst;
  // Each shared string is a record whose body is a zero byte followed by the wide string; index
  // order is the order given.
  for (const auto& s : shared) sst += record(0x13, std::string(1, '\0') + wide(s));
  entries.push_back({"xl/workbook.bin", workbook});
  entries.push_back({"xl/_rels/workbook.bin.rels", rels});
  entries.push_back({"xl/sharedStrings.bin", sst});
  return entries;
}

TEST(ExtractorSpreadsheet, XlsbRecords) {
  // A row record: its 32-bit row index and nine zero bytes.
  const std::string row0 = record(0x00, le32(0) + std::string(9, '\0'));
  const std::string row4 = record(0x00, le32(4) + std::string(9, '\0'));
  // Row 0 holds columns 0 to 11, each in a different record type. Column 1's empty body gives no
  // text and no tab, so the expected line has eleven fields. Integers sit above two flag bits:
  // 42<<2|2 is 170 and reads as 42, while 314<<2|3 reads as 3.14. Row 4 then gives shared string
  // 1, a lone space, on the very next line.
  const std::string sheet1 =
      row0 + record(0x07, cell(0, le32(0))) + record(0x01, cell(1, "")) + record(0x02, cell(2, le32(42 << 2 | 2))) +
      record(0x02, cell(3, le32(314 << 2 | 3))) + record(0x05, cell(4, le64(45292.5))) +
      record(0x04, cell(5, std::string(1, '\1'))) + record(0x03, cell(6, std::string(1, '\x07'))) +
      record(0x06, cell(7, wide(u"\u65E5\u672C"))) + record(0x08, cell(8, wide(u"f") + std::string(6, '\0'))) +
      record(0x09, cell(9, le64(0.1) + std::string(6, '\0'))) + record(0x0A, cell(10, std::string(1, '\0'))) +
      record(0x0B, cell(11, std::string(1, '\x2A'))) + row4 + record(0x07, cell(2, le32(1)));
  const std::string broken = row0 + record(0x07, cell(0, le32(0))) + "\x07\x7F";  // runs past the end
  // The damaged case's second sheet still yields 7. In the last case, row 4 and its column 1 come
  // first, yet the text comes out by row and column.
  const TextCase cases[] = {
      {"value kinds and rows", xlsb_entries({sheet1}, {u"Name", u" "}),
       "Name\t42\t3.14\t45292.5\ttrue\t#DIV/0!\t\xE6\x97\xA5\xE6\x9C\xAC\tf\t0.1\tfalse\t#N/A\n \n"},
      {"a damaged sheet is passed over", xlsb_entries({broken, row0 + record(0x02, cell(0, le32(7 << 2 | 2)))}, {u"x"}), "7\n"},
      {"cells out of order come out row by row",
       xlsb_entries({row4 + record(0x02, cell(1, le32(2 << 2 | 2))) + record(0x02, cell(0, le32(1 << 2 | 2))) + row0 +
                     record(0x07, cell(0, le32(0)))},
                    {u"first"}),
       "first\n1\t2\n"},
  };
  expect_texts(cases, "book.xlsb");
}


// ---- Legacy workbooks: a compound file around BIFF records ----

std::string le16(std::uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// A legacy record: a 16-bit type, a 16-bit body size, then the body.
std::string biff(std::uint16_t type, const std::string& body) { return le16(type) + le16(static_cast<std::uint16_t>(body.size())) + body; }

// A workbook stream: globals (with `extra` records) and one sheet of `cells` records.
std::string biff_stream(std::uint16_t version, const std::string& extra, const std::string& cells) {
  // After version and kind, the 0x0600 form's start records carry twelve more bytes and the older
  // form four: 20 and 12 bytes in all.
  const std::string bof_globals = biff(0x0809, le16(version) + le16(0x0005) + std::string(version == 0x0600 ? 12 : 4, '\0'));
  const std::string bof_sheet = biff(0x0809, le16(version) + le16(0x0010) + std::string(version == 0x0600 ? 12 : 4, '\0'));
  const std::string eof = biff(0x000A, "");
  // A length byte, then in the 0x0600 form a zero flags byte, then the single letter S.
  const std::string sheet_name = version == 0x0600 ? std::string("\x01\x00S", 3) : std::string("\x01S", 2);
  // The offset where bof_sheet begins, which the record naming the sheet must carry. It counts
  // that record's 4-byte header and 6 bytes before the name. For 0x0600 with nothing extra it is
  // 20 + 0 + 4 + 6 + 3 + 4 = 37.
  const std::size_t globals_size = bof_globals.size() + extra.size() + 4 + 6 + sheet_name.size() + eof.size();
  return bof_globals + extra + biff(0x0085, le32(static_cast<std::uint32_t>(globals_size)) + std::string(2, '\0') + sheet_name) +
         eof + bof_sheet + cells + eof;
}

// A text cell: row, column, format index 0, character count, a zero flags byte, then one byte per
// character.
std::string biff8_label(std::uint16_t row, std::uint16_t col, const std::string& latin1) {
  return biff(0x0204, le16(row) + le16(col) + le16(0) + le16(static_cast<std::uint16_t>(latin1.size())) + '\0' + latin1);
}

TEST(ExtractorSpreadsheet, XlsCompoundFilesAndRecords) {
  // Row 0 gets the label Name and 3.5 in column 1; row 1 gets two cells of one record type whose
  // bodies read as true and #DIV/0!.
  const std::string cells = biff8_label(0, 0, "Name") + biff(0x0203, le16(0) + le16(1) + le16(0) + le64(3.5)) +
                            biff(0x0205, le16(1) + le16(0) + le16(0) + std::string("\x01\x00", 2)) + biff(0x0205, le16(1) + le16(1) + le16(0) + "\x07\x01");
  std::string padding;  // enough records to take the stream out of the mini stream
  // Each pair is 6 + 24 = 30 bytes, so 200 pairs add 6000 bytes.
  for (int i = 0; i < 200; ++i) padding += biff(0x0042, le16(1252)) + biff(0x00E1, std::string(20, '\0'));
  // "\x93\xFA\x96\x7B" is Japanese for "Japan" in code page 932.
  const std::string biff5_label = biff(0x0204, le16(0) + le16(0) + le16(0) + le16(4) + "\x93\xFA\x96\x7B");
  const std::string biff5_old = biff(0x0204, le16(0) + le16(0) + le16(0) + le16(3) + "old");
  // The looping case passes true to compound_file so that its sector chain cycles, and an error
  // must come back. Stream names match whatever their case, and a Workbook stream is read in
  // preference to a Book stream placed before it.
  const struct {
    const char* name;
    std::string file;
    std::string expected;  // the text, or the message of the error
  } cases[] = {
      {"in whole sectors", compound_file(biff_stream(0x0600, padding, cells)), "Name\t3.5\ntrue\t#DIV/0!\n"},
      {"in the mini stream", compound_file(biff_stream(0x0600, "", cells)), "Name\t3.5\ntrue\t#DIV/0!\n"},
      {"BIFF5 text in its code page", compound_file(biff_stream(0x0500, biff(0x0042, le16(932)), biff5_label)),
       "\xE6\x97\xA5\xE6\x9C\xAC\n"},
      {"password-protected", compound_file(biff_stream(0x0600, biff(0x002F, std::string(6, '\0')) + padding, cells)),
       "Extraction failed: xlsx open failed: Xls error: the workbook is password-protected"},
      {"sector chain that loops", compound_file(biff_stream(0x0600, padding, cells), true),
       "Extraction failed: xlsx open failed: Xls error: broken workbook stream"},
      {"no BOF", compound_file(padding + cells), "Extraction failed: xlsx open failed: Xls error: no BOF record at the start of the workbook stream"},
      {"stream name in capitals", compound_file({{u"WORKBOOK", biff_stream(0x0600, "", cells)}}), "Name\t3.5\ntrue\t#DIV/0!\n"},
      {"only a BIFF5 book", compound_file({{u"book", biff_stream(0x0500, "", biff5_old)}}), "old\n"},
      {"BIFF8 workbook wins over the BIFF5 book before it",
       compound_file({{u"Book", biff_stream(0x0500, "", biff5_old)}, {u"Workbook", biff_stream(0x0600, "", biff8_label(0, 0, "new"))}}),
       "new\n"},
      {"no workbook stream", compound_file({{u"Workbook2", biff_stream(0x0600, "", cells)}}),
       "Extraction failed: xlsx open failed: Xls error: no workbook stream"},
  };
  ScratchDir dir;
  // The same path is rewritten for each case. Success is compared by its text and failure by its
  // message, so one expected string serves both.
  for (const auto& c : cases) {
    std::ofstream(dir / "book.xls", std::ios::binary) << c.file;
    const auto text = extract_spreadsheet_text((dir / "book.xls").string());
    EXPECT_EQ(text ? *text : text.error().message(), c.expected) << c.name;
  }
}

// Numbers in a date's cell format are written as ISO dates, and in an
// elapsed time's as durations, in every format.
TEST(ExtractorSpreadsheet, DatesAndDurationsInEveryFormat) {
  // XLSB: cell formats 0 (General), 1 (built-in 14), 2 (own yyyy/mm/dd), 3 (0.00),
  // 4 (own [h]:mm:ss), 5 (built-in [h]:mm:ss).
  const std::string xlsb_styles = record(0x2C, std::string("\xA4\x00", 2) + wide(u"yyyy/mm/dd")) +
                                  record(0x2C, std::string("\xA5\x00", 2) + wide(u"[h]:mm:ss")) +
                                  record(0x272, le32(1)) + record(0x2F, std::string(16, '\0')) + record(0x273, "") +
                                  record(0x269, le32(6)) + record(0x2F, std::string(16, '\0')) +
                                  record(0x2F, std::string("\0\0\x0E\0", 4) + std::string(12, '\0')) +
                                  record(0x2F, std::string("\0\0\xA4\0", 4) + std::string(12, '\0')) +
                                  record(0x2F, std::string("\0\0\x02\0", 4) + std::string(12, '\0')) +
                                  record(0x2F, std::string("\0\0\xA5\0", 4) + std::string(12, '\0')) +
                                  record(0x2F, std::string("\0\0\x2E\0", 4) + std::string(12, '\0')) + record(0x26A, "");
  // Puts the cell's format index in the second word, where cell() writes zero.
  const auto styled = [](std::uint32_t col, std::uint32_t xf, const std::string& value) { return le32(col) + le32(xf) + value; };
  // Traced: 45292 under format 1 is 2024-01-01, and 45292.5 adds T12:00:00. 0.5 under that date
  // format has no day and prints 12:00:00. Formats 3 and General leave 45292. Under [h]:mm:ss,
  // 10.632060185185185 days is 918610 seconds, or 255:10:10, and -0.0625 days is minus 1.5 hours,
  // or -1:30:00.
  const std::string xlsb_sheet = record(0x00, le32(0) + std::string(9, '\0')) + record(0x05, styled(0, 1, le64(45292))) +
                                 record(0x05, styled(1, 2, le64(45292.5))) + record(0x05, styled(2, 1, le64(0.5))) +
                                 record(0x05, styled(3, 3, le64(45292))) + record(0x05, styled(4, 0, le64(45292))) +
                                 record(0x05, styled(5, 4, le64(10.632060185185185))) + record(0x05, styled(6, 5, le64(-0.0625)));
  // In the 1904 system serials count from 1462 days later, so 45292 becomes 2028-01-02 instead of
  // 2024-01-01; durations and plain numbers are unchanged.
  const TextCase xlsb[] = {
      {"xlsb", xlsb_entries({xlsb_sheet}, {}, "", xlsb_styles),
       "2024-01-01\t2024-01-01T12:00:00\t12:00:00\t45292\t45292\t255:10:10\t-1:30:00\n"},
      {"xlsb in the 1904 system", xlsb_entries({xlsb_sheet}, {}, record(0x99, le32(1) + std::string(8, '\0')), xlsb_styles),
       "2028-01-02\t2028-01-02T12:00:00\t12:00:00\t45292\t45292\t255:10:10\t-1:30:00\n"},
  };
  expect_texts(xlsb, "book.xlsb");

  // XLSX: the same from its styles part, and "[mm]:ss" counting minutes past the hour.
  const std::string xlsx_styles =
      R"(<numFmts><numFmt numFmtId="165" formatCode="[h]:mm:ss"/><numFmt numFmtId="166" formatCode="[mm]:ss"/></numFmts>)"
      R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="165"/><xf numFmtId="46"/><xf numFmtId="166"/></cellXfs>)";
  // 0.042372685185185187 days is 3661 seconds, which under [mm]:ss prints as 1:01:01; the cell
  // without a style keeps 0.5.
  const TextCase xlsx[] = {
      {"xlsx",
       xlsx_entries({R"(<row><c s="1"><v>45292</v></c><c s="2"><v>10.632060185185185</v></c><c s="3"><v>-0.0625</v></c>)"
                     R"(<c s="4"><v>0.042372685185185187</v></c><c><v>0.5</v></c></row>)"},
                    "", xlsx_styles),
       "2024-01-01\t255:10:10\t-1:30:00\t1:01:01\t0.5\n"},
  };
  expect_texts(xlsx, "book.xlsx");

  // XLS: the same cell formats from FORMAT and XF records.
  std::string xfs;
  // Six cell formats, each one's place in this list being the xf index the cells use: 0 General, 1
  // built-in 14, 2 own 164, 3 built-in 2, 4 own 165, 5 built-in 46.
  for (std::uint16_t format : {0, 14, 164, 2, 165, 46}) xfs += biff(0x00E0, le16(0) + le16(format) + std::string(16, '\0'));
  // Own formats: a 16-bit index, a 16-bit character count, a zero flags byte, then the code.
  const std::string format = biff(0x041E, le16(164) + le16(10) + std::string(1, '\0') + "yyyy/mm/dd") +
                             biff(0x041E, le16(165) + le16(9) + std::string(1, '\0') + "[h]:mm:ss");
  // A number cell in row 0: the column, the xf index, then the double.
  const auto number = [](std::uint16_t col, std::uint16_t xf, double v) { return biff(0x0203, le16(0) + le16(col) + le16(xf) + le64(v)); };
  // Column 5 is a packed integer with xf 1: 45292 above two flag bits reads as 2024-01-01, just as
  // the double would.
  const std::string cells = number(0, 1, 45292) + number(1, 2, 45292.5) + number(2, 1, 0.5) + number(3, 3, 45292) +
                            number(4, 0, 45292) + biff(0x027E, le16(0) + le16(5) + le16(1) + le32((45292u << 2) | 2)) +
                            number(6, 4, 10.632060185185185) + number(7, 5, -0.0625);
  const struct {
    const char* name;
    std::string file;
    std::string expected;
  } xls[] = {
      {"xls", compound_file(biff_stream(0x0600, format + xfs, cells)),
       "2024-01-01\t2024-01-01T12:00:00\t12:00:00\t45292\t45292\t2024-01-01\t255:10:10\t-1:30:00\n"},
      {"xls in the 1904 system", compound_file(biff_stream(0x0600, biff(0x0022, le16(1)) + format + xfs, cells)),
       "2028-01-02\t2028-01-02T12:00:00\t12:00:00\t45292\t45292\t2028-01-02\t255:10:10\t-1:30:00\n"},
  };
  ScratchDir dir;
  for (const auto& c : xls) {
    std::ofstream(dir / "book.xls", std::ios::binary) << c.file;
    const auto text = extract_spreadsheet_text((dir / "book.xls").string());
    EXPECT_EQ(text ? *text : text.error().message(), c.expected) << c.name;
  }
}

// A case's name, how it makes its file and returns the path, and the message it must give.
struct FailureCase {
  const char* name;
  std::function<std::string(const ScratchDir&)> make;  // gives the path
  std::string message;                                // the whole message, or its start when it ends in "..."
};

// What an office suite saves for a workbook with a password: the package,
// encrypted, in a compound file.
const std::string kEncryptedPackage =
    compound_file({{u"EncryptionInfo", std::string(200, '\x04')}, {u"EncryptedPackage", std::string(5000, '\x5A')}});

TEST(ExtractorSpreadsheet, OpeningFailuresAndRefusals) {
  // Plain text no workbook reader accepts, under the given name.
  auto text_file = [](const ScratchDir& d, const std::string& name) {
    std::ofstream(d / name) << "not a workbook\n";
    return (d / name).string();
  };
  auto zipped = [](const ScratchDir& d, const std::string& name, const ZipEntries& entries) {
    write_zip(d / name, entries);
    return (d / name).string();
  };
  // The entries with every part whose name starts with `prefix` changed.
  auto patched = [](ZipEntries e, const std::string& prefix, const std::function<void(std::string&)>& change) {
    // Bound by reference, so the change lands in the copy that is returned.
    for (auto& [name, content] : e)
      if (name.starts_with(prefix)) change(content);
    return e;
  };
  // A DOCTYPE goes in front of every worksheet part; this is used under both the .xlsx and the
  // .XLSX name.
  const auto doctype_sheet = patched(xlsx_entries({"<row><c><v>1</v></c></row>"}), "xl/worksheets/",
                                     [](std::string& c) { c = "<!DOCTYPE worksheet>" + c; });
  // A zip named .xls is read as a package and fails for lacking a workbook part. Encrypted
  // packages, under either name, give a message without the "xlsx open failed" step. The .XLSX
  // case shows a refused sheet is not retried as another format.
  const FailureCase cases[] = {
      {"missing file", [](const ScratchDir& d) { return (d / "absent.xlsx").string(); },
       "Extraction failed: xlsx open failed: I/O error: No such file or directory"},
      {"text behind xlsx", [&](const ScratchDir& d) { return text_file(d, "t.xlsx"); },
       "Extraction failed: xlsx open failed: Xlsx error: Zip error: Not a zip archive"},
      {"text behind xls", [&](const ScratchDir& d) { return text_file(d, "t.xls"); },
       "Extraction failed: xlsx open failed: Xls error: ..."},
      {"text behind ods", [&](const ScratchDir& d) { return text_file(d, "t.ods"); },
       "Extraction failed: xlsx open failed: Ods error: ..."},
      {"text under an unknown extension", [&](const ScratchDir& d) { return text_file(d, "t.dat"); },
       "Extraction failed: xlsx open failed: Cannot detect file format"},
      {"a package that is no workbook behind xls",
       [&](const ScratchDir& d) { return zipped(d, "w.xls", {{"word/document.xml", "<document/>"}}); },
       "Extraction failed: xlsx open failed: Xlsx error: no workbook part"},
      {"encrypted package behind xlsx",
       [&](const ScratchDir& d) {
         std::ofstream(d / "locked.xlsx", std::ios::binary) << kEncryptedPackage;
         return (d / "locked.xlsx").string();
       },
       "Extraction failed: the workbook is encrypted (a password is required)"},
      {"encrypted package behind xls",
       [&](const ScratchDir& d) {
         std::ofstream(d / "locked.xls", std::ios::binary) << kEncryptedPackage;
         return (d / "locked.xls").string();
       },
       "Extraction failed: the workbook is encrypted (a password is required)"},
      {"DOCTYPE in a sheet", [&](const ScratchDir& d) { return zipped(d, "dtd.xlsx", doctype_sheet); },
       "Extraction failed: xlsx open failed: Xlsx error: Xml error: part xl/worksheets/sheet1.xml: DOCTYPE declarations are not accepted"},
      {"DOCTYPE in the shared strings",
       [&](const ScratchDir& d) {
         return zipped(d, "dtds.xlsx",
                       patched(xlsx_entries({"<row><c><v>1</v></c></row>"}, "<si><t>a</t></si>"), "xl/sharedStrings.xml",
                               [](std::string& c) { c = "<!DOCTYPE sst [<!ENTITY a 'b'>]>" + c; }));
       },
       "Extraction failed: xlsx open failed: Xlsx error: Xml error: part xl/sharedStrings.xml: DOCTYPE declarations are not accepted"},
      {"DOCTYPE in ods content",
       [&](const ScratchDir& d) {
         return zipped(d, "dtd.ods", patched(ods_entries(""), "content.xml", [](std::string& c) { c = "<!DOCTYPE x>" + c; }));
       },
       "Extraction failed: xlsx open failed: Ods error: Xml error: part content.xml: DOCTYPE declarations are not accepted"},
      {"refused sheet stops the fallback too", [&](const ScratchDir& d) { return zipped(d, "dtd.XLSX", doctype_sheet); },
       "Extraction failed: xlsx open failed: Xlsx error: Xml error: part xl/worksheets/sheet1.xml: DOCTYPE..."},
      {"sheet inflating past the bound",
       [&](const ScratchDir& d) {
         return zipped(d, "bomb.xlsx", patched(xlsx_entries({"<row><c><v>1</v></c></row>"}), "xl/worksheets/", [](std::string& c) {
                         // kMaxPartBytes spaces go before <sheetData>, which every sheet from
                         // xlsx_entries has, so the part inflates past the bound by at least the
                         // rest of the sheet.
                         c.insert(c.find("<sheetData>"), kMaxPartBytes, ' ');
                       }));
       },
       "Extraction failed: xlsx open failed: Xlsx error: Zip error: part xl/worksheets/sheet1.xml inflates beyond..."},
  };
  ScratchDir dir;
  // Every failure must be of kind Extraction. A message ending in "..." is matched as a prefix
  // once the three dots are cut off.
  for (const FailureCase& c : cases) {
    const auto text = extract_spreadsheet_text(c.make(dir));
    ASSERT_FALSE(text.has_value()) << c.name;
    EXPECT_EQ(text.error().kind, ErrorKind::Extraction) << c.name;
    const std::string message = text.error().message();
    if (c.message.ends_with("...")) {
      EXPECT_TRUE(message.starts_with(c.message.substr(0, c.message.size() - 3))) << c.name << ": " << message;
    } else {
      EXPECT_EQ(message, c.message) << c.name;
    }
  }
}

// The bytes decide between a legacy workbook and a package, and among
// packages a format the name does not give is tried too.
TEST(ExtractorSpreadsheet, WorkbooksReadByTheirContentWhateverTheirName) {
  const ZipEntries xlsx = xlsx_entries({R"(<row><c><v>7</v></c></row>)"});
  const ZipEntries xlsb = xlsb_entries({record(0x02, cell(0, le32(7 << 2 | 2)))}, {});
  const ZipEntries ods = ods_entries(
      R"(<table:table><table:table-row><table:table-cell office:value-type="float" office:value="7"/></table:table-row></table:table>)");
  // Entry names with backslashes in place of slashes must still resolve.
  ZipEntries backslashed = xlsx;
  for (auto& [name, content] : backslashed) std::replace(name.begin(), name.end(), '/', '\\');
  const std::string xls = compound_file(biff_stream(0x0600, "", biff(0x027E, le16(0) + le16(0) + le16(0) + le32(7 << 2 | 2))));
  // Names and contents disagree on purpose: xlsx, xlsb and ods packages go under any extension or
  // none, and a compound file goes under .xlsx or no extension. Every one must give 7.
  const struct {
    const char* name;
    ZipEntries package;
    std::string file;  // the bytes, when not a package
  } cases[] = {
      {"report.XLSX", xlsx, ""},       {"report.Xlsx", xlsx, ""},     {"report.XLSB", xlsb, ""},
      {"report", ods, ""},             {"report.xls", xlsx, ""},      {"report.XLS", xlsx, ""},
      {"report.xlsx", xlsb, ""},       {"report.xlsm", ods, ""},      {"report.xls", ods, ""},
      {"report.xlsx", {}, xls},        {"report.XLSX", {}, xls},      {"report", {}, xls},
      {"rezipped.xlsx", backslashed, ""},
  };
  for (const auto& c : cases) {
    // A fresh folder per case, since the names repeat.
    ScratchDir dir;
    if (c.file.empty()) write_zip(dir / c.name, c.package);
    else std::ofstream(dir / c.name, std::ios::binary) << c.file;
    const auto text = extract_spreadsheet_text((dir / c.name).string());
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(*text, "7\n") << c.name;
  }
}

TEST(ExtractorSpreadsheet, SharedStringAmplificationIsBounded) {
  // One 64 MiB string referenced by 17 cells passes the 1 GiB text bound.
  ScratchDir dir;
  std::string rows = "<row>";
  for (int i = 0; i < 17; ++i) rows += R"(<c t="s"><v>0</v></c>)";
  rows += "</row>";
  // 64u << 20 is 67108864 bytes, and seventeen references to it make 1088 MiB of text against the
  // 1024 MiB bound.
  write_zip(dir / "amp.xlsx", xlsx_entries({rows}, "<si><t>" + std::string(64u << 20, 'a') + "</t></si>"));
  const auto text = extract_spreadsheet_text((dir / "amp.xlsx").string());
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message(), "Extraction failed: xlsx open failed: Xlsx error: the workbook's text passes 1 GiB");
}

}  // namespace
}  // namespace vormell::extractor
