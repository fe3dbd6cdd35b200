#include "core/converter/language.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/base/unicode.hpp"

namespace vormell::converter {
namespace {

// Characters whose Simplified and Traditional forms differ, row by row.
constexpr std::array<char32_t, 40> kSimplified = {
    0x4E0E, 0x4E1C, 0x4E3A, 0x4E66, 0x4EA7, 0x4ECE, 0x5173, 0x5219, 0x5242, 0x52A8,
    0x53D1, 0x53D8, 0x56FD, 0x5904, 0x5B9E, 0x5BF9, 0x5E94, 0x6570, 0x65E0, 0x65F6,
    0x6765, 0x6807, 0x6837, 0x6C14, 0x73B0, 0x7EA7, 0x7ECF, 0x7ED9, 0x8054, 0x836F,
    0x89C4, 0x8BED, 0x8D28, 0x8FC7, 0x8FD9, 0x957F, 0x95EE, 0x95F4, 0x9669, 0x987B};
constexpr std::array<char32_t, 40> kTraditional = {
    0x8207, 0x6771, 0x70BA, 0x66F8, 0x7522, 0x5F9E, 0x95DC, 0x5247, 0x5291, 0x52D5,
    0x767C, 0x8B8A, 0x570B, 0x8655, 0x5BE6, 0x5C0D, 0x61C9, 0x6578, 0x7121, 0x6642,
    0x4F86, 0x6A19, 0x6A23, 0x6C23, 0x73FE, 0x7D1A, 0x7D93, 0x7D66, 0x806F, 0x85E5,
    0x898F, 0x8A9E, 0x8CEA, 0x904E, 0x9019, 0x9577, 0x554F, 0x9593, 0x96AA, 0x9808};

bool is_kana(char32_t c) { return c >= 0x3040 && c <= 0x30FF; }
bool is_han(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }
bool is_ascii_alnum(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
template <std::size_t N>
bool in(const std::array<char32_t, N>& set, char32_t c) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

template <class Pred>
std::size_t count(std::string_view text, Pred pred) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (pred(unicode::next_code_point(text, i))) ++n;
  }
  return n;
}

}  // namespace

SourceLanguage detect_language(std::string_view text) noexcept {
  const std::size_t visible = count(text, [](char32_t c) { return !unicode::is_white_space(c); });
  if (visible < 30) return SourceLanguage::Japanese;
  // By share as well as by number: OCR with Japanese data leaves a few stray
  // kana in an English scan (bullets read as "・" or "く"), and an English
  // sheet may name a Chinese product or address, while a Japanese or Chinese
  // text is made of those characters.
  const std::size_t kana = count(text, is_kana);
  if (kana >= 6 && 100 * kana >= visible) return SourceLanguage::Japanese;
  const std::size_t han = count(text, is_han);
  if (han < 20 || 100 * han < 5 * visible) {
    const std::size_t letters = count(text, is_ascii_alnum);
    return 100 * letters >= 30 * visible ? SourceLanguage::English : SourceLanguage::Japanese;
  }
  const std::size_t simplified = count(text, [](char32_t c) { return in(kSimplified, c); });
  const std::size_t traditional = count(text, [](char32_t c) { return in(kTraditional, c); });
  return traditional > simplified ? SourceLanguage::TraditionalChinese : SourceLanguage::SimplifiedChinese;
}

TargetCountry country_for_language(SourceLanguage language) noexcept {
  switch (language) {
    case SourceLanguage::Japanese: return TargetCountry::Japan;
    case SourceLanguage::SimplifiedChinese: return TargetCountry::China;
    case SourceLanguage::TraditionalChinese: return TargetCountry::Taiwan;
    default: return TargetCountry::Unset;
  }
}

}  // namespace vormell::converter
