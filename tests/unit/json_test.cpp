// The JSON layer: grammar and positions, numbers, found texts, value trees
// and writers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/cursor.hpp"
#include "core/json/text.hpp"
#include "core/json/write.hpp"

namespace vormell::json {
namespace {

// Gives the compact writing on success or the error's full text on failure, so each case compares
// either outcome as one string.
std::string parsed(std::string_view text) {
  auto v = parse(text);
  if (!v) return v.error().text();
  return to_compact(*v);
}

// float_text writes the fewest digits that read back to the same double, in one of two forms.
// Integral values keep a ".0" in fixed form. The cases mark where the form changes: 0.00001 is
// still fixed but 1e-6 takes an exponent, and 1e15 is fixed but 1e16 becomes "1e+16". Positive
// exponents carry a "+" and negative ones none.
TEST(JsonFloatText, ShortestDigitsInOneForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {25.0, "25.0"},
      {100.0, "100.0"},
      {1.5, "1.5"},
      {-3.25, "-3.25"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {123456789012345.6, "123456789012345.6"},
      {1e16, "1e+16"},
      {2.5e20, "2.5e+20"},
      {1.25e300, "1.25e+300"},
      {-1e16, "-1e+16"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

// found_text names a value's kind for error messages. An integer that fits neither u64 nor i64
// becomes floating point: 18446744073709551616 is one past the u64 maximum, so it shows as
// 1.8446744073709552e+19. "-0" is floating point because no integer kind holds a negative zero.
TEST(JsonFoundText, NamesEachKindOfValue) {
  struct Case {
    const char* json;
    const char* found;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"0", "integer `0`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
      {"-9223372036854775809", "floating point `-9.223372036854776e+18`"},
      {"-0", "floating point `-0.0`"},
      {"1.0", "floating point `1.0`"},
      {"1e16", "floating point `1e+16`"},
      {"1E2", "floating point `100.0`"},
      {R"("a\"b\\c")", R"(string "a\"b\\c")"},
      {R"("\t\r\n\u0000")", R"(string "\t\r\n\0")"},
      {R"("\u0001\u007f")", R"(string "\u{1}\u{7f}")"},
      {R"("日本'語")", R"(string "日本'語")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  // Each json parses before found_text is checked, so a parse failure reports the error text
  // rather than a wrong name.
  for (const auto& c : cases) {
    auto v = parse(c.json);
    ASSERT_TRUE(v) << c.json << ": " << v.error().text();
    EXPECT_EQ(found_text(*v), c.found) << c.json;
  }
}

// Object keys come out sorted by their bytes. "B" (0x42) sorts before "a" (0x61), and "é" (lead
// byte 0xC3) sorts after "z". A repeated key keeps its last value. A number too small for a double
// reads as zero with its sign kept.
TEST(JsonParse, KeepsKindsAndOrdersKeys) {
  struct Case {
    const char* json;
    const char* compact;
  };
  const Case cases[] = {
      {R"({"b":1,"a":2,"B":3})", R"({"B":3,"a":2,"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"InChIKey":1,"InChI":2,"gazetteNo":3,"SMILES":4})",
       R"({"InChI":2,"InChIKey":1,"SMILES":4,"gazetteNo":3})"},
      {R"({"é":1,"z":2})", R"({"z":2,"é":1})"},
      {"[1,-1,1.0,-0,1e2]", "[1,-1,1.0,-0.0,100.0]"},
      {R"(["\u00e9\ud83d\ude00\/"])", R"(["é😀/"])"},
      {" \t\r\n[ ] ", "[]"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.json), c.compact) << c.json;

  // Kinds follow the spelling of the number. A value above the i64 range is Unsigned, a negative
  // integer is Signed, and 2.0 stays Float although it is integral.
  auto v = parse("[18446744073709551615, -1, 2.0]");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_array()[0].kind(), Kind::Unsigned);
  EXPECT_EQ(v->as_array()[1].kind(), Kind::Signed);
  EXPECT_EQ(v->as_array()[2].kind(), Kind::Float);
}

// The column is that of the byte where the fault is seen, counted from 1, and empty text reports
// column 0. In "[1,]" the trailing comma is reported at column 4, the closing bracket. In "nil"
// the mismatch is caught at its second byte.
TEST(JsonParse, SyntaxFaultsAndTheirPlaces) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nil", "expected ident at line 1 column 2"},
      {"Null", "expected value at line 1 column 1"},
      {"trve", "expected ident at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\qb\"", "invalid escape at line 1 column 4"},
      {"\"a\\u12G4\"", "invalid escape at line 1 column 7"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"[\"ab\",\n \"é\x01\"]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 4"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n\n  x", "trailing characters at line 3 column 3"},
      {"[1,\n2,\n]", "trailing comma at line 3 column 1"},
  };
  // Each fault is checked twice: once as full text, and once by requiring that the message is
  // exactly the fixed text of its code.
  for (const auto& c : cases) {
    EXPECT_EQ(parsed(c.json), c.error) << c.json;
    // The code is the family the text belongs to: callers decide by it.
    auto v = parse(c.json);
    ASSERT_FALSE(v) << c.json;
    EXPECT_EQ(fixed_text(v.error().code), v.error().message) << c.json;
  }
}

// Parsing allows 127 levels of nesting. The 128th opening bracket fails at column 128. The compact
// writing of the 127-level case has no blanks, so its length equals the input's.
TEST(JsonParse, NestingAllowance) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(parsed(ok).size(), ok.size());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parsed(deep), "recursion limit exceeded at line 1 column 128");
}

// skip_value walks a value without building it or recursing. It still reports syntax faults at the
// same places as parse.
TEST(JsonCursor, SkipsValuesAtAnyDepthWithoutRecursion) {
  struct Case {
    std::string json;
    std::string error;  // empty: skipped
  };
  // A million levels, far past the 128 that parse allows, so skipping does not apply parse's
  // nesting limit.
  const std::size_t depth = 1'000'000;
  const Case cases[] = {
      {std::string(depth, '[') + std::string(depth, ']'), ""},
      {[&] {
         std::string s;
         for (std::size_t i = 0; i < depth; ++i) s += "{\"a\":";
         // A number out of range for parse (see "1e400" above) is still skipped without error.
         s += "1e400";
         s += std::string(depth, '}');
         return s;
       }(),
       ""},
      {"[[],{},\"x\",-1.5e3,true,false,null,{\"a\":[1,{\"b\":[]}]}]", ""},
      {std::string(depth, '['), "EOF while parsing a list at line 1 column 1000000"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:1}", "key must be a string at line 1 column 2"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"]", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    Cursor in(c.json);
    auto e = in.skip_value();
    EXPECT_EQ(e ? e->text() : "", c.error) << c.json.substr(0, 40);
    // After a successful skip the whole text must be used up; after a failure the cursor's place
    // is not checked.
    if (!e) {
      EXPECT_TRUE(in.at_end());
    }
  }
}

// Builds a million-level chain that alternates arrays and objects. Each object holds an array
// under "k", so freeing must go through both kinds of container.
TEST(JsonValue, DeepTreesAreFreedWithoutRecursion) {
  Value root = Array{};
  Value* at = &root;
  for (int i = 0; i < 1'000'000; ++i) {
    at->as_array().push_back(i % 2 ? Value(Array{}) : Value(Object{}));
    Value& child = at->as_array().back();
    if (child.is_object()) {
      child.as_object().set("k", Array{});
      // find returns the address of the array just stored under "k", and the next round pushes
      // into it.
      at = child.as_object().find("k");
    } else {
      at = &child;
    }
  }
  // Replacing the root with a null value frees the whole chain at once.
  root = Value();  // must not exhaust the stack
  EXPECT_TRUE(root.is_null());
}

TEST(JsonWrite, StringsEscapeOnlyWhatMustBe) {
  std::string out;
  append_quoted(out, "q\" b\\ n\n t\t \x1f \x7f 日本 \b\f\r \x01");
  EXPECT_EQ(out, "\"q\\\" b\\\\ n\\n t\\t \\u001f \x7f 日本 \\b\\f\\r \\u0001\"");
}

// Pretty layout indents by two spaces per level and puts a space after each colon. Empty
// containers stay as "{}" or "[]", and keys appear in sorted order as in compact writing.
TEST(JsonWrite, PrettyLayout) {
  struct Case {
    const char* json;
    const char* pretty;
  };
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "[]"},
      {"{\"a\":[],\"b\":{}}", "{\n  \"a\": [],\n  \"b\": {}\n}"},
      {"{\"b\":[1,2.5,null,true],\"a\":\"x\"}",
       "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2.5,\n    null,\n    true\n  ]\n}"},
      {"[{\"k\":1e16}]", "[\n  {\n    \"k\": 1e+16\n  }\n]"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.json);
    ASSERT_TRUE(v);
    EXPECT_EQ(to_pretty(*v), c.pretty) << c.json;
  }
  // NaN and infinities have no JSON number form, so both are written as null.
  EXPECT_EQ(to_compact(Value(std::numeric_limits<double>::quiet_NaN())), "null");
  EXPECT_EQ(to_compact(Value(-std::numeric_limits<double>::infinity())), "null");
}

}  // namespace
}  // namespace vormell::json
