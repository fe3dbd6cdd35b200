/*
 * Builds the texts that the JSON layer shows for single values. Floats get shortest digits in a
 * plain or exponent layout, strings are escaped for JSON output or for messages, and the found and
 * mismatch phrases of type and value errors are made here. append_float rewrites the scientific
 * output of std::to_chars. append_quoted works on raw bytes, while quoted_literal walks code
 * points through unicode::next_code_point.
 */
#include "core/json/text.hpp"

#include <charconv>
#include <cstdlib>

#include "core/base/unicode.hpp"

namespace vormell::json {

void append_float(std::string& out, double value) {
  char buf[40];
  // Scientific form gives the shortest digits and the exponent unambiguously.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  // The mantissa is split into bare digits and a decimal exponent, so "1.5e+03" gives digits "15"
  // and exponent 3. A one-digit mantissa such as "1e+03" has e_at 1 and no fraction to append.
  std::size_t e_at = sci.find('e');
  std::string digits;
  digits += sci[0];
  if (e_at > 1) digits.append(sci.substr(2, e_at - 2));  // skip "d."
  int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
  // Zero of either sign takes the plain branch and prints "0.0". A negative zero keeps the "-"
  // already written above.
  if (value == 0) exponent = 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // Worked cases: digits "15" with exponent 3 gives int_len 4, padded to "1500.0". Exponent 0
  // gives "1.5". Exponent -3 gives two zeros after the point, so 2.5e-3 becomes "0.0025".
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      std::size_t int_len = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len, std::string::npos);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  // Outside -5..15 the first digit stands before the point and the exponent is signed with no
  // leading zeros, so 1.25e20 becomes "1.25e+20".
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

std::string float_text(double value) {
  std::string out;
  append_float(out, value);
  return out;
}

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(text, run, std::string::npos);
  out += '"';
}

namespace {

// Characters shown as \u{..} in a found string: controls and the invisible
// format characters, which would otherwise make the message unreadable.
bool shown_as_escape(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF;
}

}  // namespace

std::string quoted_literal(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    // The loop relies on next_code_point moving i past the character. The bytes from start to i
    // are that character as written, and they are copied unchanged when it needs no escape.
    char32_t cp = unicode::next_code_point(text, i);
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (shown_as_escape(cp)) {
      char buf[16];
      auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(cp), 16);
      out += "\\u{";
      out.append(buf, r.ptr);
      out += '}';
    } else {
      out.append(text, start, i - start);
    }
  }
  out += '"';
  return out;
}

std::string found_string(std::string_view text) { return "string " + quoted_literal(text); }

std::string found_unsigned(std::uint64_t n) { return "integer `" + std::to_string(n) + "`"; }
std::string found_signed(std::int64_t n) { return "integer `" + std::to_string(n) + "`"; }
std::string found_float(double x) { return "floating point `" + float_text(x) + "`"; }
std::string found_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }

std::string found_text(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return found_bool(value.as_bool());
    case Kind::Signed: return found_signed(value.as_signed());
    case Kind::Unsigned: return found_unsigned(value.as_unsigned());
    case Kind::Float: return found_float(value.as_float());
    case Kind::String: return found_string(value.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  // Reached only if kind() yields a value outside the enum.
  return "null";
}

namespace {

// For example, ("invalid type", "integer `3`", "a string") gives "invalid type: integer `3`,
// expected a string".
std::string mismatch(std::string_view what, std::string_view found, std::string_view expected) {
  std::string out(what);
  out += ": ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

}  // namespace

std::string invalid_type(std::string_view found, std::string_view expected) {
  return mismatch("invalid type", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return mismatch("invalid value", found, expected);
}

}  // namespace vormell::json
