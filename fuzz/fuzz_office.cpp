// Office packages given to the DOCX and workbook readers: the input chooses
// a format and gives the contents of its parts, which are stored in a ZIP
// container made here (parts it leaves out get a minimal valid content, so
// every input reaches the body or sheet reader). Any result is fine; a crash,
// a sanitizer report, a hang or a runaway allocation is not.
//
// Input: one byte for the format (docx, xlsx, ods, xlsb; with the high bit
// set the rest is taken as the whole file instead), then the parts in the
// order of the format's list below, separated by "\n--part--\n".
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/extractor/docx.hpp"
#include "core/extractor/spreadsheet.hpp"

namespace {

using Part = std::pair<std::string_view, std::string_view>;  // name, default content

constexpr std::string_view kPackageRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="MAIN"/></Relationships>)";

const std::vector<Part> kDocx = {
    {"word/document.xml",
     R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>a</w:t></w:r></w:p></w:body></w:document>)"},
    {"_rels/.rels", ""},
};

const std::vector<Part> kXlsx = {
    {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1.5</v></c></row></sheetData></worksheet>)"},
    {"xl/sharedStrings.xml", R"(<sst><si><t>a</t></si><si><r><t>b</t></r></si></sst>)"},
    {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
    {"xl/_rels/workbook.xml.rels",
     R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
     R"(<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
    {"_rels/.rels", ""},
};

const std::vector<Part> kOds = {
    {"content.xml",
     R"(<office:document-content><office:body><office:spreadsheet><table:table><table:table-row>)"
     R"(<table:table-cell office:value-type="string"><text:p>a<text:s text:c="2"/>b</text:p></table:table-cell>)"
     R"(</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)"},
};

const std::vector<Part> kXlsb = {
    {"xl/worksheets/sheet1.bin", std::string_view("\x00\x0D\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                                  "\x07\x0C\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                                                  29)},
    {"xl/sharedStrings.bin", std::string_view("\x13\x07\x00\x01\x00\x00\x00\x61\x00", 9)},
    {"xl/workbook.bin", std::string_view("\x9C\x01\x1A\x00\x00\x00\x00\x01\x00\x00\x00\x04\x00\x00\x00"
                                         "r\x00" "I\x00" "d\x00" "1\x00" "\x01\x00\x00\x00" "S\x00",
                                         29)},
    {"xl/_rels/workbook.bin.rels",
     R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.bin"/>)"
     R"(<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.bin"/></Relationships>)"},
    {"_rels/.rels", ""},
};

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A ZIP archive of stored (uncompressed) entries.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, directory;
  for (const auto& [name, data] : entries) {
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto name_size = static_cast<std::uint32_t>(name.size());
    put32(out, 0x04034B50);
    put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
    put32(out, crc), put32(out, size), put32(out, size);
    put16(out, name_size), put16(out, 0);
    out += name;
    out += data;
    put32(directory, 0x02014B50);
    put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0), put16(directory, 0),
        put16(directory, 0);
    put32(directory, crc), put32(directory, size), put32(directory, size);
    put16(directory, name_size), put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
    put32(directory, 0), put32(directory, offset);
    directory += name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054B50);
  put16(out, 0), put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size())), put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, directory_offset);
  put16(out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned format = data[0] & 0x03;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  static constexpr std::array<std::string_view, 4> kExtensions = {"docx", "xlsx", "ods", "xlsb"};
  static constexpr std::array<std::string_view, 4> kMain = {"word/document.xml", "xl/workbook.xml", "", "xl/workbook.bin"};

  std::string file;
  if ((data[0] & 0x80) != 0) {
    file.assign(rest);
  } else {
    const std::vector<Part>& parts = format == 0 ? kDocx : format == 1 ? kXlsx : format == 2 ? kOds : kXlsb;
    std::vector<std::pair<std::string, std::string>> entries;
    constexpr std::string_view kSeparator = "\n--part--\n";
    bool given = !rest.empty();  // the input still gives parts
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::string content(parts[i].second);
      if (given) {
        const std::size_t end = rest.find(kSeparator);
        content.assign(rest.substr(0, end));
        given = end != std::string_view::npos;
        if (given) rest.remove_prefix(end + kSeparator.size());
      }
      if (parts[i].first == "_rels/.rels" && content.empty()) {
        content.assign(kPackageRels);
        content.replace(content.find("MAIN"), 4, kMain[format]);
      }
      entries.emplace_back(std::string(parts[i].first), std::move(content));
    }
    file = zip_of(entries);
  }
  if (format == 0) (void)vormell::extractor::docx_text(file);
  else (void)vormell::extractor::spreadsheet_text(file, kExtensions[format]);
  // The fallback through every format, as for a name without a known extension.
  (void)vormell::extractor::spreadsheet_text(file, "");
  return 0;
}
