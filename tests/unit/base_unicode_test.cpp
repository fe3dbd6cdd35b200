#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/base/unicode.hpp"

namespace vormell::unicode {
namespace {

// Where the first byte that starts no well-formed character stands, for
// three-byte characters of every lead, whole, cut or with a bad byte.
TEST(Utf8Check, FindsTheFirstBadByte) {
  const struct {
    std::string text;
    std::size_t first_bad;
  } cases[] = {
      {"plain ascii text", 16},
      {"\xE3\x81\x82\xE6\x97\xA5", 6},             // あ日
      {"\xE1\x80\x80\xEC\xBF\xBF\xEE\x80\x80\xEF\xBF\xBF", 12},
      {"\xE0\xA0\x80", 3},                         // E0 needs A0..BF next
      {"ab\xE0\x80\x80", 2},                       // overlong
      {"\xED\x9F\xBF", 3},                         // last before the surrogates
      {"ab\xED\xA0\x80", 2},                       // a surrogate
      {"\xE3\x81", 0},                             // cut off
      {"x\xE3\x81\x82\xE3", 4},
      {"\xE3\x41\x82", 0},                         // second byte not a continuation
      {"\xE3\x81\xC3", 0},                         // third byte not a continuation
      {"\xF0\x9F\x98\x80\xC3\xA9", 6},             // four and two bytes
      {"\xC0\xAF", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.text), c.first_bad) << c.text;
    EXPECT_EQ(is_valid_utf8(c.text), c.first_bad == c.text.size()) << c.text;
  }
}

// Model answers are trimmed before they are known to be UTF-8: a character
// cut off at the end, whatever it decodes to, keeps the result inside the
// text.
TEST(Trim, BytesThatAreNoUtf8StayInsideTheText) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {" \xE3\x80\x80x\xE3\x80\x80 ", "x"},  // ideographic spaces
      {"\xC9", ""},                            // cut off; its bits read as a tab
      {" \xC9", ""},
      {"x \xC9", "x"},
      {"\xE3\x81", "\xE3\x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
}

TEST(CaseFold, EachScriptFoldsToItsSmallLetters) {
  const struct {
    char32_t c;
    char32_t folded;
  } cases[] = {
      {U'A', U'a'},           {U'z', U'z'},           {U'0', U'0'},           {U'@', U'@'},
      {U'\u00C0', U'\u00E0'}, {U'\u00DE', U'\u00FE'}, {U'\u00D7', U'\u00D7'}, {U'\u00DF', U'\u00DF'},
      {U'\u00B5', U'\u03BC'},  // micro sign: Greek mu
      {U'\u0100', U'\u0101'}, {U'\u0101', U'\u0101'}, {U'\u0130', U'\u0130'}, {U'\u0178', U'\u00FF'},
      {U'\u017F', U'\u0073'},  // long s
      {U'\u0181', U'\u0253'}, {U'\u01C4', U'\u01C6'}, {U'\u01C5', U'\u01C6'}, {U'\u01F2', U'\u01F3'},
      {U'\u0243', U'\u0180'}, {U'\u024E', U'\u024F'},
      {U'\u0391', U'\u03B1'}, {U'\u03A3', U'\u03C3'}, {U'\u03C2', U'\u03C3'}, {U'\u03D0', U'\u03B2'},
      {U'\u0386', U'\u03AC'}, {U'\u1F08', U'\u1F00'}, {U'\u1F88', U'\u1F80'}, {U'\u0390', U'\u0390'},
      {U'\u0400', U'\u0450'}, {U'\u0410', U'\u0430'}, {U'\u042F', U'\u044F'}, {U'\u0460', U'\u0461'},
      {U'\u04C0', U'\u04CF'}, {U'\u0531', U'\u0561'}, {U'\u10A0', U'\u2D00'},
      {U'\u1E9E', U'\u00DF'}, {U'\u2126', U'\u03C9'}, {U'\u212A', U'k'},       {U'\u212B', U'\u00E5'},
      {U'\uFF21', U'\uFF41'}, {U'\uFF3A', U'\uFF5A'}, {U'\uFF41', U'\uFF41'}, {U'\uFF10', U'\uFF10'},
      {U'\U00010400', U'\U00010428'},
      {U'\u65E5', U'\u65E5'}, {U'\u30A2', U'\u30A2'}, {U'\U0010FFFF', U'\U0010FFFF'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(simple_case_fold(c.c)), static_cast<std::uint32_t>(c.folded))
        << std::hex << static_cast<std::uint32_t>(c.c);
}

// A folded character folds to itself: no run of the table lands on a
// character that some other run moves again.
TEST(CaseFold, FoldedCharactersStay) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const char32_t folded = simple_case_fold(c);
    ASSERT_EQ(static_cast<std::uint32_t>(simple_case_fold(folded)), static_cast<std::uint32_t>(folded))
        << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace vormell::unicode
