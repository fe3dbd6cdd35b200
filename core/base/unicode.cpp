/*
 * Reads, checks, measures and writes UTF-8 byte by byte. is_white_space and next_code_point serve
 * trim, which walks inward from both ends of the text. valid_sequence holds the exact rules for a
 * well-formed sequence and is shared by first_invalid_utf8 (behind an ASCII fast path) and
 * decode_lossy. char_count and offset_of_char count lead bytes without decoding, and append_utf8
 * is the reverse of next_code_point.
 */
#include "core/base/unicode.hpp"

#include <algorithm>
#include <cstring>

namespace vormell::unicode {

// Up to U+0020 only the space and the controls tab through carriage return (0x09 to 0x0D) count.
// Nothing else below U+0085 does, and above it the listed characters and the range U+2000 to
// U+200A do.
bool is_white_space(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Requires i < s.size(). The lead byte alone picks the length: 0xF0 and up is 4, 0xE0 and up is 3,
// and anything else, a stray continuation byte included, is 2.
char32_t next_code_point(std::string_view s, std::size_t& i) noexcept {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) { ++i; return b0; }
  int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07. For C3 A9 this gives c =
  // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t c = b0 & (0x3F >> (len - 1));
  for (int k = 1; k < len && i + k < s.size(); ++k)
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  // A character cut off at the end ends there: `i` never passes the text.
  i = std::min(i + static_cast<std::size_t>(len), s.size());
  return c;
}

// The front is decoded forward. The back steps left over continuation bytes to a lead byte, but
// never before `begin`, and decodes from there.
std::string_view trim(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(next_code_point(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!is_white_space(next_code_point(text, probe))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) noexcept { return trim(text).empty(); }

namespace {

// Length of the valid sequence starting at s[i], or 0 with `bad` set to the
// length of the maximal invalid subpart to replace.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& bad) noexcept {
  // An ASCII byte, or a lead that can start nothing (0x80 to 0xC1, 0xF5 and up), is one byte:
  // valid, or replaced on its own.
  const auto b0 = static_cast<unsigned char>(s[i]);
  bad = 1;
  if (b0 < 0x80) return 1;
  int len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
  else if (b0 == 0xE0) { len = 3; lo = 0xA0; }
  else if (b0 >= 0xE1 && b0 <= 0xEC) len = 3;
  else if (b0 == 0xED) { len = 3; hi = 0x9F; }
  else if (b0 >= 0xEE && b0 <= 0xEF) len = 3;
  else if (b0 == 0xF0) { len = 4; lo = 0x90; }
  else if (b0 >= 0xF1 && b0 <= 0xF3) len = 4;
  else if (b0 == 0xF4) { len = 4; hi = 0x8F; }
  else return 0;
  for (int k = 1; k < len; ++k) {
    // The lead and its k-1 fitting bytes make one maximal subpart. For E2 82 'A' this is bad = 2,
    // so one U+FFFD stands for E2 82, and 'A' is read again as its own character.
    if (i + k >= s.size()) { bad = k; return 0; }
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < lo || b > hi) { bad = k; return 0; }
    lo = 0x80; hi = 0xBF;
  }
  return len;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view bytes) noexcept {
  // Eight bytes at a time while they are ASCII: most text is.
  constexpr std::uint64_t high = 0x8080808080808080;
  std::size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    // memcpy reads the eight bytes whatever their alignment. If no byte has its high bit set, all
    // eight are ASCII.
    if (i + 8 <= bytes.size()) {
      std::uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      if (!(w & high)) {
        i += 8;
        continue;
      }
    }
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) { ++i; continue; }
    // Three-byte characters without a narrowed second byte (most of CJK
    // text) are told at once.
    if (((b0 >= 0xE1 && b0 <= 0xEC) || b0 >= 0xEE) && b0 <= 0xEF && i + 3 <= bytes.size() &&
        (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(bytes[i + 2]) & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    // E0, ED, the four-byte leads and anything malformed go through the full check. `bad` is not
    // needed here.
    const std::size_t n = valid_sequence(bytes, i, bad);
    if (n == 0) return i;
    i += n;
  }
  return bytes.size();
}

bool is_valid_utf8(std::string_view bytes) noexcept { return first_invalid_utf8(bytes) == bytes.size(); }

// For "A\xFFB" this gives "A", then U+FFFD, then "B". Reserving the input size covers valid text
// exactly.
std::string decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = valid_sequence(bytes, i, bad);
    if (n) { out.append(bytes.substr(i, n)); i += n; }
    else { out.append("\xEF\xBF\xBD"); i += bad; }
  }
  return out;
}

std::size_t char_count(std::string_view text) noexcept {
  std::size_t n = 0;
  // Each byte that is not 10xxxxxx starts a code point.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// This is the offset of lead byte number n. For "aé", n = 1 gives 1, and n = 2 gives 3, the size.
std::size_t offset_of_char(std::string_view text, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (n == 0) return i;
      --n;
    }
  }
  return text.size();
}

// The width is chosen by the thresholds 0x80, 0x800 and 0x10000, and the last continuation byte is
// written once for all widths. U+20AC gives E2, then 0x80 | 0x02 = 82, then 0x80 | 0x2C = AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) { out.push_back(static_cast<char>(c)); return; }
  if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

}  // namespace vormell::unicode
