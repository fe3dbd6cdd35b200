/*
 * Tests that redact replaces a secret with "[redacted]" wherever the text spells it raw,
 * JSON-escaped or percent-encoded, and leaves near misses and very short secrets alone. They also
 * test that quote_service_text keeps at most 2000 characters and names how many bytes it dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/redact.hpp"

namespace vormell {
namespace {

// A key with a character of each kind that one of the spellings escapes.
const std::string kKey = "sk-live/ab+c\"d\\\xC3\xA9=0123";

TEST(Redact, EverySpellingOfTheSecretGoesWhateverItsEscapes) {
  const struct {
    const char* what;
    std::string text;
    std::string redacted;
  } cases[] = {
      {"as it is", "key " + kKey + " refused", "key [redacted] refused"},
      {"JSON, the short escapes", R"({"error":"key sk-live/ab+c\"d\\é=0123 refused"})",
       R"({"error":"key [redacted] refused"})"},
      {"JSON, ASCII only with \\/", R"("sk-live\/ab+c\"d\\\u00e9=0123")", R"("[redacted]")"},
      {"JSON, every byte as \\u, upper case", R"(\u0073\u006B-live/ab+c\u0022d\u005C\u00E9=0123)", "[redacted]"},
      {"percent, upper case", "?key=sk-live%2Fab%2Bc%22d%5C%C3%A9%3D0123&x", "?key=[redacted]&x"},
      {"percent, lower case and more than needed", "sk%2dlive%2fab%2bc%22d%5c%c3%a9%3d0123", "[redacted]"},
      {"twice, touching", kKey + kKey, "[redacted]"},
      {"at either end", kKey + " x " + kKey, "[redacted] x [redacted]"},
      {"a near miss stays", "sk-live/ab+c\"d\\\xC3\xA9=012", "sk-live/ab+c\"d\\\xC3\xA9=012"},
      {"an escaped backslash is no escape", R"(sk-live/ab+c\"d\\u00e9=0123)", R"(sk-live/ab+c\"d\\u00e9=0123)"},
      {"a text without it", "nothing to see", "nothing to see"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact(c.text, kKey), c.redacted) << c.what;
}

TEST(Redact, ASecretWithAPercentSignIsFoundJsonEscapedToo) {
  // The percent sign in the key is itself encoded as %25 in the second form, so "%2541" matches;
  // the text is decoded only once, so "A" for %41 does not.
  const std::string key = "pct%41key\"0123";
  EXPECT_EQ(redact(R"(x pct%41key\"0123 y)", key), "x [redacted] y");
  EXPECT_EQ(redact("x pct%2541key%220123 y", key), "x [redacted] y");
  EXPECT_EQ(redact("x pctAkey\"0123 y", key), "x pctAkey\"0123 y");
}

TEST(Redact, CharactersPastTheBasicPlaneAreFoundAsSurrogatePairs) {
  const std::string key = "key-\xF0\x9F\x94\x91-0123";  // U+1F511
  EXPECT_EQ(redact(R"(x key-\ud83d\udd11-0123)", key), "x [redacted]");
  EXPECT_EQ(redact("x key-%F0%9F%94%91-0123", key), "x [redacted]");
}

TEST(Redact, EmptyAndShortSecretsChangeNothing) {
  EXPECT_EQ(redact("local regulations apply", ""), "local regulations apply");
  // A five-character secret is left in place, while an eight-character one below is redacted.
  EXPECT_EQ(redact("local regulations apply", "local"), "local regulations apply");
  EXPECT_EQ(redact("a 12345678 b", "12345678"), "a [redacted] b");
}

TEST(QuoteServiceText, AtMostTwoThousandCharactersAndTheBytesLeftOut) {
  const std::string kana = "\xE3\x81\x82";  // one character, three bytes
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {std::string(2000, 'x'), std::string(2000, 'x')},
      {std::string(2001, 'x'), std::string(2000, 'x') + "… (1 bytes left out)"},
      {std::string(1999, 'x') + kana + kana, std::string(1999, 'x') + kana + "… (3 bytes left out)"},
      {std::string(500000, 'x'), std::string(2000, 'x') + "… (498000 bytes left out)"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_service_text(c.text), c.quoted) << c.text.size();
}

}  // namespace
}  // namespace vormell
