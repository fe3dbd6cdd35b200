// The block-wise scanning of the text reader: strings, blanks and keys are
// passed sixteen bytes at a time, so every fault is tried at each offset
// around and across a block's edge, in ASCII and in Japanese surroundings.
#include <gtest/gtest.h>

#include <string>

#include "core/json/cursor.hpp"
#include "core/schema/root.hpp"

namespace vormell::json {
namespace {

std::string read_string(const std::string& text, Utf8 utf8 = Utf8::Check) {
  Cursor in(text, utf8);
  auto s = in.string();
  if (!s) return s.error().text();
  std::string out = "=";  // appended, not concatenated: g++ 12 warns falsely on the latter
  out.append(*s);
  return out;
}

std::string fill(std::size_t bytes, bool japanese) {
  // "あ" is three bytes; the rest is made up with ASCII.
  std::string out;
  if (japanese) {
    for (std::size_t i = 0; i + 3 <= bytes; i += 3) out += "あ";
  }
  out.append(bytes - out.size(), 'x');
  return out;
}

TEST(JsonScan, StringFaultsAtEveryOffset) {
  struct Case {
    std::string fault;    // placed after the first k bytes of the string
    std::string message;  // the error
    int taken = 1;        // bytes of the fault before the error's place
  };
  const Case cases[] = {
      {"\xff", "invalid unicode code point"},
      {"\x80", "invalid unicode code point"},              // a lone continuation byte
      {"\xe3\x81\"", "invalid unicode code point"},        // cut off by the closing quote
      {"\xe3\x81\\n", "invalid unicode code point"},       // cut off by an escape
      {"\xe0\x80\x80", "invalid unicode code point"},      // overlong
      {"\xed\xa0\x80", "invalid unicode code point"},      // a surrogate
      {"\xf4\x90\x80\x80", "invalid unicode code point"},  // past U+10FFFF
      {"\xc0\xaf", "invalid unicode code point"},
      // A control character is not taken: the place is the text before it.
      {"\x01", "control character (\\u0000-\\u001F) found while parsing a string", 0},
      {"\x1f", "control character (\\u0000-\\u001F) found while parsing a string", 0},
  };
  for (const auto& c : cases) {
    for (bool japanese : {false, true}) {
      for (std::size_t k = 0; k < 40; ++k) {
        std::string text = "\"";
        text += fill(k, japanese) + c.fault + fill(20, japanese) + "\"";
        std::string at = " at line 1 column " + std::to_string(k + 1 + c.taken);
        EXPECT_EQ(read_string(text), c.message + at) << k << " " << japanese << " " << c.message;
      }
    }
  }
}

TEST(JsonScan, StringsReadWholeAtEveryOffset) {
  struct Case {
    std::string inner;  // between k bytes of fill and 20 more
    std::string value;
  };
  const Case cases[] = {
      {"", ""},
      {"日本語", "日本語"},
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\\\\", "\\"},
      {"\\u65e5\\u672c", "日本"},
      {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
      {"\x7f\xc2\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\x7f\xc2\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
      {" a/b ", " a/b "},
  };
  for (const auto& c : cases) {
    for (Utf8 utf8 : {Utf8::Check, Utf8::Valid}) {
      for (bool japanese : {false, true}) {
        for (std::size_t k = 0; k < 40; ++k) {
          std::string head = fill(k, japanese), tail = fill(20, japanese);
          EXPECT_EQ(read_string("\"" + head + c.inner + tail + "\"", utf8), "=" + head + c.value + tail)
              << k << " " << japanese << " " << c.inner << " " << (utf8 == Utf8::Valid);
        }
      }
    }
  }
}

TEST(JsonScan, StringCutOffByTheEndOfTheText) {
  for (std::size_t k = 0; k < 40; ++k) {
    for (const std::string tail : {"", "\xe3", "\xe3\x81"}) {
      std::string text = "\"";
      text += fill(k, false) + tail;
      // A character cut off by the end is invalid; a whole one ends in EOF.
      std::string expected = tail.empty()
                                 ? "EOF while parsing a string at line 1 column " + std::to_string(k + 1)
                                 : "invalid unicode code point at line 1 column " + std::to_string(k + 2);
      EXPECT_EQ(read_string(text), expected) << k << " " << tail.size();
    }
  }
}

TEST(JsonScan, BlankRunsOfEveryLength) {
  struct Case {
    std::string blank;  // repeated k times before each element and the end
    std::string after;  // what stands after the last element
    std::string error;  // placed at line/column given by k, or empty
  };
  const Case cases[] = {
      {" ", "", ""},
      {"\t", "", ""},
      {"\r\n", "", ""},
      // A line break whose indentation ends in another blank.
      {"\n ", "", ""},
      {" \t", "", ""},
      {" ", ",", "trailing comma"},
      {" ", " 2", "expected `,` or `]`"},
  };
  for (const auto& c : cases) {
    for (std::size_t k = 0; k < 40; ++k) {
      std::string pad;
      for (std::size_t i = 0; i < k; ++i) pad += c.blank;
      std::string text = "[\n" + pad + "1" + c.after + "\n" + pad + "]" + pad;
      auto v = parse(text);
      if (c.error.empty()) {
        ASSERT_TRUE(v) << k << ": " << v.error().text();
        EXPECT_EQ(v->as_array().size(), 1u);
        continue;
      }
      ASSERT_FALSE(v) << k;
      const bool crlf = c.blank == "\r\n";
      // The fault stands at the closing bracket (trailing comma) or at the 2.
      std::string at = c.after == ","
                           ? " at line " + std::to_string(3 + (crlf ? k : 0)) + " column " +
                                 std::to_string(crlf ? 1 : k + 1)
                           : " at line 2 column " + std::to_string(k + 3);
      EXPECT_EQ(v.error().text(), c.error + at) << k;
    }
  }
}

}  // namespace
}  // namespace vormell::json

namespace vormell::schema {
namespace {

std::string datasheet(std::string_view text) {
  json::Cursor in(text);
  auto r = read<Datasheet>(in);
  if (!r) return r.error().text();
  std::string out;
  write(*r, out);
  return out;
}

// Keys written plainly are matched in place; any other spelling goes through
// the string reader. Both must agree on what a key is.
TEST(JsonScan, KeysMatchedInPlaceOrRead) {
  struct Case {
    std::string json;
    std::string result;
  };
  const Case cases[] = {
      {R"({"IssueDate":"a","VersionNo":["1"]})", R"({"IssueDate":"a","VersionNo":["1"]})"},
      {R"({"VersionNo":["1"],"IssueDate":"a"})", R"({"IssueDate":"a","VersionNo":["1"]})"},
      {R"({"Issue\u0044ate":"a"})", R"({"IssueDate":"a"})"},
      {R"({"IssueDat":"a","IssueDateX":"b","Issue":"c"})", "{}"},
      {R"({"IssueDate" :"a"})", R"({"IssueDate":"a"})"},
      {R"({"IssueDate":"a","Issue\u0044ate":"b"})",
       "duplicate field `IssueDate` at line 1 column 33"},
      {R"({"Issue\u0044ate":"a","IssueDate":"b"})",
       "duplicate field `IssueDate` at line 1 column 33"},
      {R"({"VersionNo":["1"],"IssueDate":"a","VersionNo":[]})",
       "duplicate field `VersionNo` at line 1 column 46"},
      {R"({"IssueDate)", "EOF while parsing a string at line 1 column 11"},
      {R"({"IssueDate")", "EOF while parsing an object at line 1 column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(datasheet(c.json), c.result) << c.json;
}

}  // namespace
}  // namespace vormell::schema
