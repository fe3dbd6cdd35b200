#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vormell::unicode
