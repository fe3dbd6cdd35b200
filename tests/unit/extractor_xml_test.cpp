#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/extractor/xml.hpp"

namespace vormell::extractor {
namespace {

// Writes the events it gets as "<name>", "</name>" and "[text]".
class Recorder final : public XmlHandler {
 public:
  bool start(std::string_view name, const XmlAttributes& a) override {
    events += '<';
    events.append(name).append(a.get("v")) += '>';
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
      {"text the parser must see", "<r><c><v>a&gt;b</v></c><c><v>x\r\ny</v></c><c><v>\xE6\x97\xA5</v></c><c><v>a>b</v></c></r>",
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
