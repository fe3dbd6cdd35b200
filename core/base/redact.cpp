#include "core/base/redact.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"

namespace vormell {
namespace {

constexpr std::string_view kRedacted = "[redacted]";

// Where a spelling of the secret stands in the text, end excluded.
struct Span {
  std::size_t from;
  std::size_t to;
};

void find_exact(std::string_view text, std::string_view secret, std::vector<Span>& spans) {
  // memmem is linear whatever the text: a text made of near-misses costs no more.
  const char* base = text.data();
  std::size_t at = 0;
  while (at + secret.size() <= text.size()) {
    const void* hit = ::memmem(base + at, text.size() - at, secret.data(), secret.size());
    if (hit == nullptr) break;
    const auto from = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    spans.push_back({from, from + secret.size()});
    at = from + secret.size();
  }
}

// One piece of the text decoded as an escape: its length in the text and
// the bytes it stands for.
struct Unit {
  std::size_t length = 1;
  std::size_t count = 1;
  char bytes[4] = {};
};

int hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = ascii::hex_value(static_cast<unsigned char>(text[at + i]));
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

Unit code_point_unit(std::size_t length, char32_t c) {
  Unit u;
  u.length = length;
  std::string bytes;
  unicode::append_utf8(bytes, c);
  u.count = bytes.size();
  std::memcpy(u.bytes, bytes.data(), bytes.size());
  return u;
}

// The unit at `at`: a JSON escape, with `percent` a "%XX" too, or else the
// byte itself. Read left to right, as a JSON reader reads, so that "\\u0041"
// is a backslash followed by "u0041".
Unit unit_at(std::string_view text, std::size_t at, bool percent) {
  Unit u;
  const char c = text[at];
  u.bytes[0] = c;
  if (c == '%' && percent && at + 2 < text.size()) {
    const int hi = ascii::hex_value(static_cast<unsigned char>(text[at + 1]));
    const int lo = ascii::hex_value(static_cast<unsigned char>(text[at + 2]));
    if (hi >= 0 && lo >= 0) {
      u.length = 3;
      u.bytes[0] = static_cast<char>(hi * 16 + lo);
    }
    return u;
  }
  if (c != '\\' || at + 1 >= text.size()) return u;
  const char e = text[at + 1];
  const char plain = ascii::json_escaped(e);
  switch (e) {
    case 'u': {
      const int first = hex4(text, at + 2);
      if (first < 0) return u;
      if (first >= 0xD800 && first <= 0xDBFF && at + 12 <= text.size() && text[at + 6] == '\\' &&
          text[at + 7] == 'u') {
        const int second = hex4(text, at + 8);
        if (second >= 0xDC00 && second <= 0xDFFF)
          return code_point_unit(12, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                                         (static_cast<char32_t>(second) - 0xDC00));
      }
      return code_point_unit(6, static_cast<char32_t>(first));
    }
    default:
      if (plain == 0) return u;
  }
  u.length = 2;
  u.bytes[0] = plain;
  return u;
}

// The spellings that decode to the secret, found in one pass: the text is
// read unit by unit and its decoded bytes matched against the secret
// (Knuth-Morris-Pratt), each decoded byte remembering where its unit began.
void find_decoded(std::string_view text, std::string_view secret, bool percent, std::vector<Span>& spans) {
  const std::size_t k = secret.size();
  std::vector<std::size_t> next(k, 0);  // longest proper border of secret[0..i]
  for (std::size_t i = 1, b = 0; i < k; ++i) {
    while (b > 0 && secret[i] != secret[b]) b = next[b - 1];
    if (secret[i] == secret[b]) ++b;
    next[i] = b;
  }
  std::vector<std::size_t> starts(k);  // ring: unit start of the last k decoded bytes
  // Bytes that can begin a spelling: outside a partial match, all others
  // are passed in a tight loop, being plain bytes that match nothing.
  bool opens[256] = {};
  opens[static_cast<unsigned char>(secret[0])] = true;
  opens[static_cast<unsigned char>('\\')] = true;
  if (percent) opens[static_cast<unsigned char>('%')] = true;
  std::size_t decoded = 0;
  std::size_t matched = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (matched == 0) {
      const std::size_t from = at;
      while (at < text.size() && !opens[static_cast<unsigned char>(text[at])]) ++at;
      decoded += at - from;
      if (at == text.size()) break;
    }
    const Unit u = unit_at(text, at, percent);
    for (std::size_t i = 0; i < u.count; ++i) {
      const char byte = u.bytes[i];
      starts[decoded % k] = at;
      ++decoded;
      while (matched > 0 && secret[matched] != byte) matched = next[matched - 1];
      if (secret[matched] == byte) ++matched;
      if (matched == k) {
        spans.push_back({starts[(decoded - k) % k], at + u.length});
        matched = 0;
      }
    }
    at += u.length;
  }
}

}  // namespace

std::string redact(std::string text, std::string_view secret) {
  // No spelling is shorter than the secret itself.
  if (secret.size() < kRedactedSecretSize || text.size() < secret.size()) return text;
  std::vector<Span> spans;
  find_exact(text, secret, spans);
  // Only a backslash or a percent sign can start a spelling other than the
  // exact one; most texts have neither and are searched once.
  const bool escapes = text.find('\\') != std::string::npos;
  const bool percents = text.find('%') != std::string::npos;
  if (escapes || percents) find_decoded(text, secret, true, spans);
  // A secret that holds "%XX" itself is JSON-escaped without it being decoded.
  if (escapes && percents && secret.find('%') != std::string_view::npos) find_decoded(text, secret, false, spans);
  if (spans.empty()) return text;
  std::ranges::sort(spans, {}, &Span::from);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < spans.size();) {
    const std::size_t from = spans[i].from;
    std::size_t to = spans[i].to;
    // Overlapping or touching spellings become one mark.
    for (++i; i < spans.size() && spans[i].from <= to; ++i) to = std::max(to, spans[i].to);
    if (from > copied) out.append(text, copied, from - copied);
    out += kRedacted;
    copied = std::max(copied, to);
  }
  out.append(text, copied);
  return out;
}

std::string quote_service_text(std::string_view text) {
  const std::size_t cut = unicode::offset_of_char(text, kQuotedChars);
  if (cut == text.size()) return std::string(text);
  std::string out(text.substr(0, cut));
  out += "… (" + std::to_string(text.size() - cut) + " bytes left out)";
  return out;
}

}  // namespace vormell
