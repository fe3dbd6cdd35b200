#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/unicode.hpp"
#include "core/extractor/xml.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/zip_writer.hpp"

namespace vormell::extractor {
namespace {

// Writes the events it gets as "<name>", "</name>" and "[text]", the start
// tag with the values of the attributes `shown`, apart by "|".
class Recorder final : public XmlHandler {
 public:
  explicit Recorder(std::vector<std::string_view> shown = {"v"}) : shown_(std::move(shown)) {}
  bool start(std::string_view name, const XmlAttributes& a) override {
    events += '<';
    events.append(name);
    for (std::size_t k = 0; k < shown_.size(); ++k) {
      if (k > 0) events += '|';
      events.append(a.get(shown_[k]));
    }
    events += '>';
    return true;
  }
  bool end(std::string_view name) override {
    events += "</";
    events.append(name) += '>';
    return true;
  }
  bool text(std::string_view chars) override {
    // Pieces of one text are joined, so chunking does not show.
    if (events.ends_with("]")) events.pop_back();
    else events += "[";
    events.append(chars);
    events += "]";
    return true;
  }
  std::string events;

 private:
  std::vector<std::string_view> shown_;
};

TEST(XmlStream, TextAndWhiteSpaceAsTheReadersSeeThem) {
  const struct {
    const char* name;
    std::string xml;
    std::string events;
  } cases[] = {
      {"prefixes dropped, attributes by local name", R"(<w:p w:v="1"><w:t>a</w:t></w:p>)", "<p1><t>[a]</t></p>"},
      {"white space alone in an element is content", "<a> </a>", "<a>[ ]</a>"},
      {"indentation between elements is not", "<a>\n  <b/>\n</a>", "<a><b></b></a>"},
      {"white space next to text is kept", "<a>x <b/> y</a>", "<a>[x ]<b></b>[ y]</a>"},
      {"references and CDATA resolved", "<a>&amp;&#x3042;<![CDATA[ <c> ]]></a>", "<a>[&\xE3\x81\x82 <c> ]</a>"},
      {"line ends normalised", "<a>x\r\ny</a>", "<a>[x\ny]</a>"},
      {"UTF-16 read as such", std::string("\xFF\xFE<\0a\0>\0x\0<\0/\0a\0>\0", 18), "<a>[x]</a>"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    const auto parsed = parse_xml(c.xml, recorder);
    ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error().text;
    EXPECT_EQ(recorder.events, c.events) << c.name;
  }
}

// Plain elements right after a tag are read without the parser; they must
// come out as the parser gives them, and only where it would.
TEST(XmlStream, PlainElementsAsTheParserGivesThem) {
  std::string many = "<r>";
  for (int i = 0; i < 20000; ++i) many += R"(<c v="1" s="3"/>)";
  many += "<b>t</b></r>";
  std::string many_events = "<r>";
  for (int i = 0; i < 20000; ++i) many_events += "<c1></c>";
  many_events += "<b>[t]</b></r>";
  const struct {
    const char* name;
    std::string xml;
    std::string events;
  } cases[] = {
      {"in a row, both quotes, prefixes dropped", R"(<r><a/><c v="1" w="x"/><c v='2'/><x:c x:v="3"/><d>e</d></r>)",
       "<r><a></a><c1></c><c2></c><c3></c><d>[e]</d></r>"},
      {"in a comment", R"(<r><!-- ><c v="1"/> --></r>)", "<r></r>"},
      {"in CDATA", R"(<r><![CDATA[><c v="1"/>]]></r>)", R"(<r>[><c v="1"/>]</r>)"},
      {"after text and white space", "<r>x<c v=\"1\"/>\n<c v=\"2\"/></r>", "<r>[x]<c1></c><c2></c></r>"},
      {"with references or other white space", "<r><c v=\"&amp;\"/><c\tv=\"2\"/><c v=\"a\tb\"/></r>",
       "<r><c&></c><c2></c><ca b></c></r>"},
      {"the root itself", R"(<?xml version="1.0"?><c v="1"/>)", "<c1></c>"},
      {"nested, with text and white space", "<r><c v=\"1\"><v>7 8</v><is> <t>\ta\n</t>\n </is><e> </e></c></r>",
       "<r><c1><v>[7 8]</v><is><t>[\ta\n]</t></is><e>[ ]</e></c></r>"},
      {"indented by spaces and tabs after LF, CRLF and CR",
       "<r>\r\n\t<c v=\"1\"/>\n  <c v=\"2\">\r\n    <v>7</v>\r\n  </c>\r  <c v=\"3\">\r\n</c>\n</r>",
       "<r><c1></c><c2><v>[7]</v></c><c3>[\n]</c></r>"},
      {"text with references, line ends or other bytes", "<r><c><v>a&gt;b</v></c><c><v>x\r\ny</v></c><c><v>\xE6\x97\xA5</v></c><c><v>a>b</v></c></r>",
       "<r><c><v>[a>b]</v></c><c><v>[x\ny]</v></c><c><v>[\xE6\x97\xA5]</v></c><c><v>[a>b]</v></c></r>"},
      {"many in a row", many, many_events},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    const auto parsed = parse_xml(c.xml, recorder);
    ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error().text;
    EXPECT_EQ(recorder.events, c.events) << c.name;
  }
}

// ---- Held to the parser on generated documents ----

// A worksheet-like document of elements that can be read past the parser
// and of what must go through it (references, CDATA, comments, elements too
// long or too deep, text that is not ASCII), laid out compact or with each
// element on its own line indented by spaces or tabs after LF, CRLF or CR
// line ends, with white space also inside text, where it is content, and in
// one document of eight some damage or a space that XML does not count as
// one. It grows up to about `size` bytes.
std::string generated_document(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  static constexpr std::string_view kLineEnds[] = {"", "\n", "\r\n", "\r", " "};
  static constexpr std::string_view kIndents[] = {"", "  ", "\t", " \t"};
  static constexpr std::string_view kSpaces[] = {"", " ", "\n", "\r\n  ", "\t", "\n\t\t", "\r", "\r\r\n", " \n\t"};
  static constexpr std::string_view kNames[] = {"c", "c", "c", "v", "t", "is", "row", "x:c", "r"};
  static constexpr std::string_view kAttributes[] = {"r", "s", "t", "v", "x:v"};
  static constexpr std::string_view kValues[] = {"A1", "BN1048574", "0", "1", "", " ", "inlineStr", "a>b", "it's",
                                                 "x&amp;y", "a\tb", "a\r\nb", "\xE6\x97\xA5"};
  static constexpr std::string_view kTexts[] = {"7", " ", "  \n", "a b", "\ta\n", "x\r\ny", "x\r", "\r\n",
                                                " \r ", "&amp;", "&#x3042;", "a>b", "\xE6\x97\xA5"};
  // Each takes the rest of its piece to the parser.
  static constexpr std::string_view kAsides[] = {"<![CDATA[ <c/> ]]>", "<!-- <c/> -->", "<?pi <c/>?>"};
  const std::string_view line_end = kLineEnds[pick(std::size(kLineEnds))];
  const std::string_view indent = kIndents[pick(std::size(kIndents))];
  std::string xml;
  const auto space = [&](std::size_t depth) {
    if (pick(8) == 0) {
      xml += kSpaces[pick(std::size(kSpaces))];
      return;
    }
    xml += line_end;
    for (std::size_t k = 0; k < depth; ++k) xml += indent;
  };
  const auto element = [&](auto& self, std::size_t depth) -> void {
    const std::string_view name = depth == 0 ? "worksheet" : kNames[pick(std::size(kNames))];
    xml.append("<").append(name);
    std::string_view attributes[std::size(kAttributes)];
    std::ranges::copy(kAttributes, attributes);
    std::ranges::shuffle(attributes, random);
    for (std::size_t k = pick(4); k > 0; --k) {
      const std::string_view value = kValues[pick(std::size(kValues))];
      const char quote = value.find('\'') != std::string_view::npos || pick(2) == 0 ? '"' : '\'';
      xml.append(" ").append(attributes[k - 1]).append("=");
      xml.append(1, quote).append(value).append(1, quote);
    }
    if (depth > 0 && pick(3) == 0) {
      xml += "/>";
      return;
    }
    xml += '>';
    // The root's children go on to the size, as the rows of a sheet.
    const std::size_t children = depth == 0 ? (pick(8) == 0 ? pick(4) : size) : depth == 1 ? pick(40) : depth < 12 ? pick(4) : 0;
    for (std::size_t k = children; k > 0 && xml.size() < size; --k) {
      if (pick(5) == 0) {
        xml += pick(40) == 0 ? std::string(5000, 'a') : std::string(kTexts[pick(std::size(kTexts))]);
      } else if (pick(100) == 0) {
        xml += kAsides[pick(std::size(kAsides))];
      } else {
        space(depth + 1);
        self(self, depth + 1);
      }
    }
    if (pick(3) == 0) xml += kTexts[pick(std::size(kTexts))];
    space(depth);
    xml.append("</").append(name).append(">");
  };
  if (pick(2) == 0) {
    xml += "<?xml version=\"1.0\"?>";
    space(0);
  }
  element(element, 0);
  space(0);
  if (pick(8) == 0) {
    std::vector<std::size_t> tags;
    for (std::size_t i = xml.find('<'); i != std::string::npos; i = xml.find('<', i + 1)) tags.push_back(i);
    const std::size_t at = tags[pick(tags.size())];
    switch (pick(8)) {
      case 0: xml.resize(at); break;
      case 1: xml.insert(at, "&bad;"); break;
      case 2: xml.insert(at, "<c v=\"1\" v=\"2\"/>"); break;
      case 3: xml.insert(at, "</q>"); break;
      case 4: xml.insert(at, "\f"); break;
      case 5: xml.insert(at, "\xC2\xA0"); break;  // white space to Unicode, text to XML
      case 6: xml.insert(at, "]]>"); break;
      default: xml += "<c/>"; break;
    }
  }
  return xml;
}

// Parses `bytes` into `handler`: the failure's text, or "" for none.
using Parse = std::string (*)(std::string_view bytes, XmlHandler& handler);

std::string parse_whole(std::string_view bytes, XmlHandler& handler) {
  const auto parsed = parse_xml(bytes, handler);
  return parsed ? "" : parsed.error().text;
}

// Through a package, whose parts come to the parser in pieces.
std::string parse_packaged(std::string_view bytes, XmlHandler& handler) {
  const testing::ScratchDir dir;
  testing::write_zip(dir / "p.zip", {{"p.xml", std::string(bytes)}});
  auto package = ZipPackage::open(dir.file("p.zip"));
  if (!package) return "package: " + package.error().detail;
  const auto parsed = parse_xml_part(*package, "p.xml", handler);
  return parsed ? "" : parsed.error().detail;
}

struct Reading {
  std::string events;
  std::string failure;
  bool operator==(const Reading&) const = default;
};

const std::vector<std::string_view> kShown = {"r", "s", "t", "v"};

Reading reading(Parse parse, std::string_view xml) {
  Recorder recorder(kShown);
  std::string failure = parse(xml, recorder);
  return {std::move(recorder.events), std::move(failure)};
}

// The reading of the parser alone: it is given the document in UTF-16, where
// no "<" follows a ">" byte, so no element is read past it. Offsets in its
// failures are turned back into those of the UTF-8 text.
Reading parser_alone(Parse parse, std::string_view xml) {
  std::string utf16 = "\xFF\xFE";
  std::vector<std::size_t> utf8_offset = {0, 0};
  for (std::size_t i = 0; i < xml.size();) {
    const std::size_t from = i;
    char32_t c = unicode::next_code_point(xml, i);
    const auto unit = [&](char32_t u) {
      utf16 += static_cast<char>(u & 0xFF);
      utf16 += static_cast<char>(u >> 8);
      utf8_offset.insert(utf8_offset.end(), 2, from);
    };
    if (c < 0x10000) {
      unit(c);
    } else {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    }
  }
  utf8_offset.push_back(xml.size());
  Reading alone = reading(parse, utf16);
  constexpr std::string_view kAt = " at offset ";
  if (const std::size_t at = alone.failure.rfind(kAt); at != std::string::npos) {
    std::size_t offset = 0;
    const char* digits = alone.failure.data() + at + kAt.size();
    std::from_chars(digits, alone.failure.data() + alone.failure.size(), offset);
    alone.failure.replace(at + kAt.size(), std::string::npos,
                          std::to_string(utf8_offset[std::min(offset, utf8_offset.size() - 1)]));
  }
  return alone;
}

TEST(XmlStream, HeldToTheParserOnGeneratedDocuments) {
  const struct {
    const char* name;
    Parse parse;
    std::uint32_t documents;
    std::size_t size;
  } cases[] = {
      {"whole", parse_whole, 3000, 8 * kKiB},
      {"in pieces", parse_packaged, 24, 400 * kKiB},
  };
  for (const auto& c : cases) {
    // Fixed seeds: a failure is the same document on every run.
    for (std::uint32_t seed = 1; seed <= c.documents; ++seed) {
      const std::string xml = generated_document(seed, c.size);
      const Reading ours = reading(c.parse, xml);
      const Reading alone = parser_alone(c.parse, xml);
      if (ours != alone) {
        ADD_FAILURE() << c.name << ", seed " << seed << ":\n" << xml.substr(0, 4000) << "\nread as\n"
                      << ours.events.substr(0, 4000) << "\n" << ours.failure << "\nand by the parser alone as\n"
                      << alone.events.substr(0, 4000) << "\n" << alone.failure;
        break;
      }
    }
  }
}

TEST(XmlStream, RefusalsAndDamage) {
  const auto deep = [](std::size_t depth) {
    std::string xml;
    for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
    for (std::size_t i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  const struct {
    const char* name;
    std::string xml;
    std::string text;
    bool refused;
  } cases[] = {
      {"DOCTYPE", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "DOCTYPE declarations are not accepted", true},
      {"nesting past the parser's memory", deep(5'000'000), "the markup needs more than 536870912 bytes of parser memory", true},
      {"mismatched tags", "<a><b></a>", "mismatched tag at offset 8", false},
      // Offsets count the empty elements read past the parser too.
      {"mismatched tags after empty elements", R"(<r><c v="1"/><c v="2"/><b></r>)", "mismatched tag at offset 28", false},
      {"mismatched tags after indented elements", "<r>\n  <c v=\"1\"/>\r\n\t<c><v>2</v></c>\n  <b></r>",
       "mismatched tag at offset 42", false},
      {"undefined entity after empty elements", R"(<r><c v="1"/><c v="2"/>&bad;</r>)", "undefined entity at offset 23", false},
      {"repeated attribute", R"(<r><c v="1"/><c v="1" v="2"/></r>)", "duplicate attribute at offset 22", false},
      {"mismatched tags in a small element", R"(<r><c v="1"/><c><v>1</w></c></r>)", "mismatched tag at offset 22", false},
      {"an element within an attribute value", R"(<r><a v="><c v='1'/>"/></r>)", "not well-formed (invalid token) at offset 10", false},
      {"no element", "", "no element found at offset 0", false},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    const auto parsed = parse_xml(c.xml, recorder);
    ASSERT_FALSE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed.error().text, c.text) << c.name;
    EXPECT_EQ(parsed.error().refused, c.refused) << c.name;
  }
}

TEST(XmlStream, AHandlersExceptionComesThroughTheParser) {
  class Thrower final : public XmlHandler {
   public:
    bool start(std::string_view, const XmlAttributes&) override { throw std::length_error("handler"); }
    bool end(std::string_view) override { return true; }
    bool text(std::string_view) override { return true; }
  };
  Thrower thrower;
  EXPECT_THROW((void)parse_xml("<a/>", thrower), std::length_error);
}

}  // namespace
}  // namespace vormell::extractor
