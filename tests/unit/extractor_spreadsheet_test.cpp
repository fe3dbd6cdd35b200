#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "core/converter/extractor/spreadsheet.hpp"
#include "core/converter/extractor/xlsx.hpp"
#include "core/converter/extractor/zip.hpp"
#include "tests/support/zip_writer.hpp"

namespace vormell::extractor {
namespace {

using testing::TempDir;
using testing::write_zip;
using testing::ZipEntries;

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
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

TEST(ExtractorSpreadsheet, CellReferencesAndEscapes) {
  std::uint32_t row = 0, col = 0;
  ASSERT_TRUE(parse_cell_reference("C5", row, col));
  EXPECT_EQ(row, 4u);
  EXPECT_EQ(col, 2u);
  ASSERT_TRUE(parse_cell_reference("AB10", row, col));
  EXPECT_EQ(col, 27u);
  for (const char* bad : {"", "5", "C", "C0", "c5", "C5x"}) EXPECT_FALSE(parse_cell_reference(bad, row, col)) << bad;
  EXPECT_EQ(decode_x_escapes("a_x000D_b_x0041__xZZZZ_"), "a\rbA_xZZZZ_");
}

const std::string kRootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// A workbook whose sheets are given as their sheetData contents.
ZipEntries xlsx_entries(const std::vector<std::string>& sheets, const std::string& shared = "") {
  std::string workbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
  std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  ZipEntries entries{{"_rels/.rels", kRootRels}};
  // Listed in reverse part order, so that workbook order must come from <sheets>.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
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
  rels += R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
  rels += "</Relationships>";
  entries.push_back({"xl/workbook.xml", workbook});
  entries.push_back({"xl/_rels/workbook.xml.rels", rels});
  if (!shared.empty())
    entries.push_back({"xl/sharedStrings.xml",
                       R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + shared + "</sst>"});
  return entries;
}

struct TextCase {
  const char* name;
  ZipEntries entries;
  std::string expected;
};

TEST(ExtractorSpreadsheet, XlsxCellsRowsAndSheets) {
  const std::string shared = "<si><t>Name</t></si><si><r><t>Eth</t></r><r><t>anol</t></r><rPh><t>エタ</t></rPh></si>"
                             "<si><t xml:space=\"preserve\"> </t></si><si><t>a_x000D_b</t></si>";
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
      {"a shared-string index out of range gives nothing",
       xlsx_entries({R"(<row><c t="s"><v>99</v></c><c><v>5</v></c></row>)"}, shared), "5\n"},
  };
  TempDir dir;
  for (const TextCase& c : cases) {
    const auto path = dir / "book.xlsx";
    write_zip(path, c.entries);
    const auto text = extract_spreadsheet_text(path.string());
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

ZipEntries ods_entries(const std::string& tables) {
  return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
          {"content.xml",
           R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
           R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
           R"(<office:body><office:spreadsheet>)" + tables + "</office:spreadsheet></office:body></office:document-content>"}};
}

TEST(ExtractorSpreadsheet, OdsCellsAndRepeats) {
  const TextCase cases[] = {
      {"value kinds",
       ods_entries(R"(<table:table table:name="A"><table:table-row>)"
                   R"(<table:table-cell office:value-type="float" office:value="42"><text:p>42,0</text:p></table:table-cell>)"
                   R"(<table:table-cell office:value-type="percentage" office:value="0.5"/>)"
                   R"(<table:table-cell office:value-type="date" office:date-value="2024-01-01"/>)"
                   R"(<table:table-cell office:value-type="time" office:time-value="PT12H00M00S"/>)"
                   R"(<table:table-cell office:value-type="boolean" office:boolean-value="true"/>)"
                   R"(<table:table-cell office:value-type="string"><text:p>a<text:s text:c="2"/>b<text:span>c</text:span></text:p><text:p>d</text:p></table:table-cell>)"
                   R"(</table:table-row></table:table>)"),
       "42\t0.5\t2024-01-01\tPT12H00M00S\ttrue\ta  bc\nd\n"},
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
  TempDir dir;
  for (const TextCase& c : cases) {
    const auto path = dir / "book.ods";
    write_zip(path, c.entries);
    const auto text = extract_spreadsheet_text(path.string());
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

struct FailureCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // gives the path
  std::string message;                                // the whole message, or its start when it ends in "..."
};

TEST(ExtractorSpreadsheet, OpeningFailuresAndRefusals) {
  auto text_file = [](const TempDir& d, const std::string& name) {
    std::ofstream(d / name) << "not a workbook\n";
    return (d / name).string();
  };
  auto zipped = [](const TempDir& d, const std::string& name, const ZipEntries& entries) {
    write_zip(d / name, entries);
    return (d / name).string();
  };
  const FailureCase cases[] = {
      {"missing file", [](const TempDir& d) { return (d / "absent.xlsx").string(); },
       "Extraction failed: xlsx open failed: I/O error: No such file or directory"},
      {"text behind xlsx", [&](const TempDir& d) { return text_file(d, "t.xlsx"); },
       "Extraction failed: xlsx open failed: Xlsx error: Zip error: Not a zip archive"},
      {"text behind xls", [&](const TempDir& d) { return text_file(d, "t.xls"); },
       "Extraction failed: xlsx open failed: Xls error: ..."},
      {"text behind ods", [&](const TempDir& d) { return text_file(d, "t.ods"); },
       "Extraction failed: xlsx open failed: Ods error: ..."},
      {"text under an unknown extension", [&](const TempDir& d) { return text_file(d, "t.dat"); },
       "Extraction failed: xlsx open failed: Cannot detect file format"},
      {"xlsx workbook behind xls",
       [&](const TempDir& d) { return zipped(d, "w.xls", xlsx_entries({"<row><c><v>1</v></c></row>"})); },
       "Extraction failed: xlsx open failed: Xls error: ..."},
      {"DOCTYPE in a sheet",
       [&](const TempDir& d) {
         ZipEntries e = xlsx_entries({"<row><c><v>1</v></c></row>"});
         for (auto& [name, content] : e)
           if (name.starts_with("xl/worksheets/")) content = "<!DOCTYPE worksheet>" + content;
         return zipped(d, "dtd.xlsx", e);
       },
       "Extraction failed: xlsx open failed: Xlsx error: Xml error: part xl/worksheets/sheet1.xml: DOCTYPE declarations are not accepted"},
      {"DOCTYPE in the shared strings",
       [&](const TempDir& d) {
         ZipEntries e = xlsx_entries({"<row><c><v>1</v></c></row>"}, "<si><t>a</t></si>");
         for (auto& [name, content] : e)
           if (name == "xl/sharedStrings.xml") content = "<!DOCTYPE sst [<!ENTITY a 'b'>]>" + content;
         return zipped(d, "dtds.xlsx", e);
       },
       "Extraction failed: xlsx open failed: Xlsx error: Xml error: part xl/sharedStrings.xml: DOCTYPE declarations are not accepted"},
      {"DOCTYPE in ods content",
       [&](const TempDir& d) {
         ZipEntries e = ods_entries("");
         e[1].second = "<!DOCTYPE x>" + e[1].second;
         return zipped(d, "dtd.ods", e);
       },
       "Extraction failed: xlsx open failed: Ods error: Xml error: part content.xml: DOCTYPE declarations are not accepted"},
      {"refused sheet stops the fallback too",
       [&](const TempDir& d) {
         ZipEntries e = xlsx_entries({"<row><c><v>1</v></c></row>"});
         for (auto& [name, content] : e)
           if (name.starts_with("xl/worksheets/")) content = "<!DOCTYPE worksheet>" + content;
         return zipped(d, "dtd.XLSX", e);
       },
       "Extraction failed: xlsx open failed: Xlsx error: Xml error: part xl/worksheets/sheet1.xml: DOCTYPE..."},
      {"sheet inflating past the bound",
       [&](const TempDir& d) {
         ZipEntries e = xlsx_entries({"<row><c><v>1</v></c></row>"});
         for (auto& [name, content] : e)
           if (name.starts_with("xl/worksheets/")) content.insert(content.find("<sheetData>"), kMaxPartBytes, ' ');
         return zipped(d, "bomb.xlsx", e);
       },
       "Extraction failed: xlsx open failed: Xlsx error: Zip error: part xl/worksheets/sheet1.xml inflates beyond..."},
  };
  TempDir dir;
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

TEST(ExtractorSpreadsheet, UpperCaseExtensionOpensThroughFallback) {
  TempDir dir;
  write_zip(dir / "report.XLSX", xlsx_entries({R"(<row><c><v>7</v></c></row>)"}));
  const auto text = extract_spreadsheet_text((dir / "report.XLSX").string());
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(*text, "7\n");
}

TEST(ExtractorSpreadsheet, SharedStringAmplificationIsBounded) {
  // One 64 MiB string referenced by 17 cells passes the 1 GiB text bound.
  TempDir dir;
  std::string rows = "<row>";
  for (int i = 0; i < 17; ++i) rows += R"(<c t="s"><v>0</v></c>)";
  rows += "</row>";
  write_zip(dir / "amp.xlsx", xlsx_entries({rows}, "<si><t>" + std::string(64u << 20, 'a') + "</t></si>"));
  const auto text = extract_spreadsheet_text((dir / "amp.xlsx").string());
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message(), "Extraction failed: xlsx open failed: Xlsx error: the workbook's text passes 1 GiB");
}

}  // namespace
}  // namespace vormell::extractor
