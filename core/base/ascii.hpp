// Character classes and case folding for the parts of formats that are
// defined on ASCII alone: tag names, URL schemes, host names, extensions.
// Bytes of other characters are never letters here and never change.
#pragma once

#include <string>
#include <string_view>

namespace vormell::ascii {

constexpr bool is_alpha(char32_t c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char32_t c) noexcept { return c >= '0' && c <= '9'; }

// The white space of the web's formats (HTML, URLs): tab, line feed, form
// feed, carriage return and space. JSON has its own, without form feed.
constexpr bool is_space(char32_t c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// `s` without that white space at either end.
constexpr std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The value of a hexadecimal digit of either case, or -1.
constexpr int hex_value(char32_t c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}
constexpr bool is_hex_digit(char32_t c) noexcept { return hex_value(c) >= 0; }

// Appends "%XX", upper-case digits, as URLs escape a byte.
inline void append_percent_escape(std::string& out, unsigned char c) {
  constexpr char digits[] = "0123456789ABCDEF";
  out += '%';
  out += digits[c >> 4];
  out += digits[c & 0xF];
}

// The byte that a JSON escape "\\e" of one letter stands for, 0 when `e`
// makes none ("u" among them: its four hex digits follow).
constexpr char json_escaped(char e) noexcept {
  switch (e) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

constexpr char to_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

constexpr bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

}  // namespace vormell::ascii
