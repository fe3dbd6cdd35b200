#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/extractor/cleanup.hpp"

namespace vormell::extractor {
namespace {

std::string repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line + "\n";
  return out;
}

TEST(CleanAndTruncateText, CleansLineByLine) {
  const std::string footer20 = "Page footer 20 bytes";
  const std::string line81(81, 'x');
  const std::string ja26 = std::string("あ") + std::string(75, 'a');  // 78 bytes: short
  const std::string ja27 = std::string("あいう") + std::string(72, 'a');  // 81 bytes: not short
  const struct {
    std::string raw;
    std::string cleaned;
  } cases[] = {
      {"", ""},
      {"  \n\t\n \u3000\n", "\n"},
      {"\n\n\nA", "\nA\n"},
      {"A\n\n----\n\nB", "A\n\nB\n"},
      {"--\n", "--\n"},
      {"x\n---\ny", "x\ny\n"},
      {"x\n──────\ny", "x\ny\n"},
      {"x\n#*+-/=\\_|~·•━┄┅┈┉╌╍╴╶╸\ny", "x\ny\n"},
      {"- - -\n", "- - -\n"},
      {"*** word ***\n", "*** word ***\n"},
      {"a\fb\n", "ab\n"},
      {"\fabc\n", "abc\n"},
      {"\x01 abc \x02\n", "abc\n"},
      {"a\tb\n", "a\tb\n"},
      {"a\x7f\u0080b\n", "a\x7f\u0080b\n"},
      {"\u0085 line \u00a0\n", "line\n"},
      {"\u3000見出し\n", "見出し\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"no final break", "no final break\n"},
      {"A\n" + repeat(footer20, 4), "A\n" + footer20 + "\n"},
      {repeat(footer20 + "\nbody", 3), repeat(footer20 + "\nbody", 3)},
      {repeat(line81, 10), repeat(line81, 10)},
      {repeat(ja26, 4), ja26 + "\n"},
      {repeat(ja27, 4), repeat(ja27, 4)},
      // A removed repeat may leave two blank lines side by side.
      {"F\n\nX\n\nF\n\nF\n\nF\n", "F\n\nX\n\n\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_and_truncate_text(c.raw, 80000), c.cleaned) << c.raw;
}

TEST(CleanAndTruncateText, CutsAfterMaxCharsCharacters) {
  const struct {
    std::string raw;
    std::uint64_t max_chars;
    std::string result;
  } cases[] = {
      {"abc", 0, std::string(kTruncationMarker)},
      {"abc", 4, "abc\n"},  // exactly max_chars characters: no marker
      {"abc", 3, "abc" + std::string(kTruncationMarker)},
      {"安全データシート", 5, "安全データ" + std::string(kTruncationMarker)},
      {"", 0, ""},
      {"abc", UINT64_MAX, "abc\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_and_truncate_text(c.raw, c.max_chars), c.result) << c.raw;
}

TEST(CleanAndTruncateText, MarkerIsTenCharactersOutsideTheBudget) {
  EXPECT_EQ(kTruncationMarker.size(), 22u);
  const std::string cut = clean_and_truncate_text(std::string(100, 'z'), 7);
  EXPECT_EQ(cut, std::string(7, 'z') + "\n[テキスト省略]\n");
}

TEST(StripControlChars, KeepsTabAndEveryCharacterFromSpaceOn) {
  EXPECT_EQ(strip_control_chars(std::string("a\0b\x1f\tc\x7f日", 10)), "ab\tc\x7f日");
}

}  // namespace
}  // namespace vormell::extractor
