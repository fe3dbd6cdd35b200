/*
 * Parses and judges URL hosts. A host is an IPv6 literal in brackets, an opaque host, or a domain
 * that is percent-decoded, converted to ASCII (libidn2 for non-ASCII or "xn--" labels) and read as
 * IPv4 when its last label is a number. Addresses become 128-bit values and are matched against a
 * table of special ranges. Forms that only wrap an IPv4 address are judged by that address. The
 * private and loopback checks take parsed addresses, host text, or a sockaddr from a connection.
 */
#include "core/base/host.hpp"

#include <arpa/inet.h>
#include <idn2.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"

namespace vormell::net {
namespace {

// These characters end any host, opaque ones included. Domains refuse more (see below).
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domains also refuse all control bytes, DEL and '%'. A '%' here came from an escape like "%25",
// since decoding is already done.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Turns "%XX" into its byte, e.g. "a%2Eb" becomes "a.b". A '%' without two hex digits after it is
// copied as it is.
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && ascii::is_hex_digit(input[i + 1]) &&
        ascii::is_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(ascii::hex_value(input[i + 1]) * 16 + ascii::hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

// Always gives at least one part, and empty parts are kept: "a..b." gives "a", "", "b", "".
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// The value of one part of an IPv4 address in decimal, octal ("0" prefix) or
// hexadecimal ("0x"); values beyond 32 bits saturate, which is enough to refuse them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  // A lone "0" stays decimal. "010" reads as octal 8. "0x" with nothing after leaves an empty loop
  // and reads as 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    unsigned digit = 0;
    if (radix == 16 && ascii::is_hex_digit(c)) {
      digit = static_cast<unsigned>(ascii::hex_value(c));
    } else if (ascii::is_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    // The cap keeps value * radix from overflowing and stays above every limit that parse_ipv4
    // checks, so an oversized part is refused.
    value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
  }
  return value;
}

// One trailing dot is dropped unless it is the whole name. "foo.0x10." ends in a number, and so
// does "a.123". "a.b1" does not.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return ascii::is_digit(c); })) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<Ipv4Address, std::string_view> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  // Only one trailing empty part is dropped. A lone "" stays and fails as a number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(kInvalidIpv4);
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) return std::unexpected(kInvalidIpv4);
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected(kInvalidIpv4);
  }
  // The last number must fit the bytes left: with 1 part the limit is 2^32, with 4 parts it is
  // 256. Every earlier part must be at most 255.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected(kInvalidIpv4);
  std::uint64_t value = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) value += numbers[i] << (8 * (3 - i));
  return Ipv4Address{static_cast<std::uint32_t>(value)};
}

// A label starting "xn--" in either case must go through libidn2 so that its Punycode is checked,
// even when the name is pure ASCII.
bool has_punycode_label(std::string_view domain) {
  for (auto label : split_dots(domain)) {
    if (label.size() >= 4 && ascii::to_lower(label[0]) == 'x' && ascii::to_lower(label[1]) == 'n' &&
        label[2] == '-' && label[3] == '-')
      return true;
  }
  return false;
}

// An ASCII name without such labels is only lower-cased. Others go through libidn2 with NFC on
// input and nontransitional UTS #46 processing.
[[nodiscard]] std::expected<std::string, std::string_view> domain_to_ascii(std::string_view domain) {
  const bool ascii = std::all_of(domain.begin(), domain.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && !has_punycode_label(domain)) {
    return ascii::to_lower(domain);
  }
  // libidn2 wants a terminated string; a NUL inside is refused later anyway.
  if (domain.find('\0') != std::string_view::npos) return std::unexpected(kInvalidDomainCharacter);
  const std::string terminated(domain);
  char* output = nullptr;
  const int rc = idn2_to_ascii_8z(terminated.c_str(), &output, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  // Takes ownership before the result is checked, so output from a failed call is freed too.
  const std::unique_ptr<char, decltype(&idn2_free)> owned(output, &idn2_free);
  if (rc != IDN2_OK || output == nullptr) return std::unexpected(kInvalidDomainName);
  return ascii::to_lower(output);
}

// An opaque host keeps its text. Only forbidden characters fail, and bytes outside printable ASCII
// become "%XX" escapes.
[[nodiscard]] std::expected<Host, std::string_view> parse_opaque_host(std::string_view input) {
  std::string out;
  for (char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_forbidden_host_code_point(c)) return std::unexpected(kInvalidDomainCharacter);
    if (c < 0x20 || c > 0x7E) {
      ascii::append_percent_escape(out, c);
    } else {
      out += ch;
    }
  }
  return Domain{std::move(out)};
}

bool in_net(std::uint32_t a, std::uint32_t net, int bits) {
  return (a >> (32 - bits)) == (net >> (32 - bits));
}

// How an address in a special range is judged: refused as it is, or by the
// IPv4 address it carries, which is where a packet to it ends up.
enum class Judged { Refused, ByIpv4, ByInvertedIpv4 };

// Addresses of both families as 128 bits, an IPv4 address in the top 32.
struct Bits {
  // `high` holds the first four IPv6 pieces, or an IPv4 address in its upper 32 bits. `low` holds
  // the last four pieces.
  std::uint64_t high = 0, low = 0;
  friend bool operator==(const Bits&, const Bits&) = default;
};

constexpr Bits operator&(Bits a, Bits b) { return {a.high & b.high, a.low & b.low}; }

// n == 0 is handled apart because shifting a 64-bit value by 64 is undefined. n above 64 is
// clamped.
constexpr std::uint64_t top_bits(unsigned n) { return n == 0 ? 0 : ~std::uint64_t{0} << (64 - std::min(n, 64u)); }

// For length 96: `high` is all ones and `low` has its top 32 bits set. For length 7, only the top
// 7 bits of `high` are set.
constexpr Bits mask_of(unsigned length) { return {top_bits(length), top_bits(length > 64 ? length - 64 : 0)}; }

struct SpecialRange {
  bool ipv6;
  Bits prefix;
  unsigned length;
  Judged judged = Judged::Refused;
  // The default 6 reads pieces 6 and 7. 6to4 sets 1, reading pieces 1 and 2.
  std::size_t ipv4_piece = 6;  // the first of the two pieces that hold a carried IPv4 address
};

constexpr SpecialRange v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, unsigned length) {
  // Puts a.b.c.d into the top 32 bits, where is_refused_ipv4 also places addresses, so one mask
  // works for both families.
  const std::uint64_t value = (std::uint64_t{a} << 24) | (b << 16) | (c << 8) | d;
  return {false, {value << 32, 0}, length};
}

constexpr Bits bits_of(const std::array<std::uint16_t, 8>& p) {
  Bits out;
  for (int i = 0; i < 4; ++i) out.high = (out.high << 16) | p[i];
  for (int i = 4; i < 8; ++i) out.low = (out.low << 16) | p[i];
  return out;
}

constexpr SpecialRange v6(std::array<std::uint16_t, 8> pieces, unsigned length, Judged judged = Judged::Refused,
                          std::size_t ipv4_piece = 6) {
  return {true, bits_of(pieces), length, judged, ipv4_piece};
}

// The ranges that the special-purpose address registries do not call
// globally reachable, and the IPv6 forms that only wrap an IPv4 address.
// The first range that holds an address decides.
constexpr SpecialRange kSpecialRanges[] = {
    v4(0, 0, 0, 0, 8),                                // this network
    v4(10, 0, 0, 0, 8),                               // private
    v4(100, 64, 0, 0, 10),                            // shared by carrier NATs; a metadata service sits here
    v4(127, 0, 0, 0, 8),                              // loopback
    v4(169, 254, 0, 0, 16),                           // link-local, where most metadata services sit
    v4(172, 16, 0, 0, 12),                            // private
    v4(192, 0, 0, 0, 24),                             // protocol assignments
    v4(192, 0, 2, 0, 24),                             // documentation
    v4(192, 88, 99, 0, 24),                           // 6to4 relays
    v4(192, 168, 0, 0, 16),                           // private
    v4(198, 18, 0, 0, 15),                            // benchmarking
    v4(198, 51, 100, 0, 24),                          // documentation
    v4(203, 0, 113, 0, 24),                           // documentation
    v4(224, 0, 0, 0, 4),                              // multicast
    v4(240, 0, 0, 0, 4),                              // reserved
    v4(255, 255, 255, 255, 32),                       // broadcast
    v6({}, 128),                                      // unspecified
    v6({0, 0, 0, 0, 0, 0, 0, 1}, 128),                // loopback
    v6({}, 96, Judged::ByIpv4),                       // IPv4-compatible
    v6({0, 0, 0, 0, 0, 0xFFFF}, 96, Judged::ByIpv4),  // IPv4-mapped
    v6({0x64, 0xFF9B}, 96, Judged::ByIpv4),           // NAT64
    v6({0x64, 0xFF9B, 1}, 48, Judged::ByIpv4),        // local NAT64, read with the well-known layout
    v6({0x100}, 64),                                  // discard
    v6({0x2001, 0xDB8}, 32),                          // documentation
    v6({0x2001}, 32, Judged::ByInvertedIpv4),         // Teredo: the client's address, inverted, at the end
    v6({0x2002}, 16, Judged::ByIpv4, 1),              // 6to4
    v6({0xFC00}, 7),                                  // unique local
    v6({0xFEC0}, 10),                                 // site-local
    v6({0xFE80}, 10),                                 // link-local
    v6({0xFF00}, 8),                                  // multicast
};
// Checked when compiling: bits past the length would never survive the mask, so the range could
// never match.
static_assert(std::all_of(std::begin(kSpecialRanges), std::end(kSpecialRanges),
                          [](const SpecialRange& r) { return (r.prefix & mask_of(r.length)) == r.prefix; }),
              "a prefix has bits set past its length and would hold no address");

// Order matters because the first match wins. ::1 meets the loopback entry before ::/96, which
// would otherwise judge it by its carried address 0.0.0.1.
const SpecialRange* special_range_of(bool ipv6, Bits address) {
  for (const auto& range : kSpecialRanges) {
    if (range.ipv6 == ipv6 && (address & mask_of(range.length)) == range.prefix) return &range;
  }
  return nullptr;
}

bool is_refused_ipv4(std::uint32_t a) {
  return special_range_of(false, {std::uint64_t{a} << 32, 0}) != nullptr;
}

bool is_refused_ipv6(const Ipv6Address& a) {
  const SpecialRange* range = special_range_of(true, bits_of(a.pieces));
  if (range == nullptr) return false;
  const std::uint32_t carried =
      (std::uint32_t{a.pieces[range->ipv4_piece]} << 16) | a.pieces[range->ipv4_piece + 1];
  switch (range->judged) {
    case Judged::Refused:
      return true;
    case Judged::ByIpv4:
      return is_refused_ipv4(carried);
    case Judged::ByInvertedIpv4:
      return is_refused_ipv4(~carried);
  }
  // Reached only if `judged` holds none of the enumerators. Refusing is the result then.
  return true;
}

// The IPv4 part of ::ffff:a.b.c.d.
std::optional<std::uint32_t> mapped_ipv4(const Ipv6Address& a) {
  for (int i = 0; i < 5; ++i) {
    if (a.pieces[i] != 0) return std::nullopt;
  }
  if (a.pieces[5] != 0xFFFF) return std::nullopt;
  return (std::uint32_t{a.pieces[6]} << 16) | a.pieces[7];
}

}  // namespace

// Reads up to eight hex pieces, one "::" and an optional dotted IPv4 tail, with no brackets. On
// failure the error is always kInvalidIpv6.
std::expected<Ipv6Address, std::string_view> parse_ipv6(std::string_view input) {
  Ipv6Address address;
  auto& p = address.pieces;
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  const auto fail = std::unexpected(kInvalidIpv6);
  const auto at = [&](std::size_t k) -> int {
    return k < input.size() ? static_cast<unsigned char>(input[k]) : -1;
  };
  // A leading ':' must be "::". compress marks the piece index where the zeros will go.
  if (at(i) == ':') {
    if (at(i + 1) != ':') return fail;
    i += 2;
    compress = ++piece;
  }
  while (at(i) != -1) {
    if (piece == 8) return fail;
    // A second "::" fails. The pieces read after the compression are later moved to the end.
    if (at(i) == ':') {
      if (compress) return fail;
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits make a piece. A fifth digit is left unread and then fails as an
    // unexpected character.
    while (length < 4 && at(i) != -1 && ascii::is_hex_digit(static_cast<char>(at(i)))) {
      value = value * 16 + static_cast<unsigned>(ascii::hex_value(static_cast<char>(at(i))));
      ++i;
      ++length;
    }
    // A '.' means the digits just read start an IPv4 tail. The reader steps back over them to read
    // them again as decimal.
    if (at(i) == '.') {
      if (length == 0) return fail;
      i -= length;
      // The tail takes two pieces, so it cannot start after piece 6.
      if (piece > 6) return fail;
      int numbers_seen = 0;
      while (at(i) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(i) == '.' && numbers_seen < 4) {
            ++i;
          } else {
            return fail;
          }
        }
        if (at(i) == -1 || !ascii::is_digit(static_cast<char>(at(i)))) return fail;
        while (at(i) != -1 && ascii::is_digit(static_cast<char>(at(i)))) {
          const int number = at(i) - '0';
          // A number that starts with 0 cannot have more digits: "01" fails. Each number is at
          // most 255.
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return fail;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return fail;
          ++i;
        }
        // Two decimal numbers fill one piece, e.g. 192 and 168 make 0xC0A8.
        p[piece] = static_cast<std::uint16_t>(p[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail;
      break;
    }
    if (at(i) == ':') {
      ++i;
      // A ':' at the very end, as in "1:", fails.
      if (at(i) == -1) return fail;
    } else if (at(i) != -1) {
      return fail;
    }
    p[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // For "1::2": p[0]=1, compress=2, p[2]=2, piece=3. One swap moves p[2] into p[7], giving
  // 1:0:0:0:0:0:0:2.
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(p[piece], p[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail;
  }
  return address;
}

// Brackets mean IPv6. `opaque` hosts skip domain handling. Any other input is read as a domain or
// an IPv4 address.
[[nodiscard]] std::expected<Host, std::string_view> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(kInvalidIpv6);
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return std::unexpected(v6.error());
    return *v6;
  }
  if (opaque) return parse_opaque_host(input);
  // Escapes are decoded first, so "%2E" counts as a dot. Bytes that are not UTF-8 become U+FFFD
  // before conversion.
  const std::string domain = unicode::decode_lossy(percent_decode(input));
  // A forbidden ASCII character is reported as such even when the rest of
  // the name would need the international conversion.
  for (char c : domain) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
      return std::unexpected(kInvalidDomainCharacter);
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::unexpected(ascii.error());
  if (ascii->empty()) return std::unexpected(kEmptyHost);
  // Checked again on the converted name, since the conversion may produce characters the input did
  // not show.
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
      return std::unexpected(kInvalidDomainCharacter);
  }
  // When the last label is a number, the whole name must be a valid IPv4 address: "example.1"
  // fails instead of becoming a domain.
  if (ends_in_a_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return std::unexpected(v4.error());
    return *v4;
  }
  return Domain{std::move(*ascii)};
}

std::string to_string(const Ipv4Address& address) {
  const auto v = address.value;
  return std::to_string(v >> 24) + '.' + std::to_string((v >> 16) & 0xFF) + '.' +
         std::to_string((v >> 8) & 0xFF) + '.' + std::to_string(v & 0xFF);
}

// Writes pieces in lower-case hex without leading zeros, e.g. 1:0:0:0:0:0:0:2 as "1::2" and all
// zeros but the last as "::1".
std::string to_string(const Ipv6Address& address) {
  const auto& p = address.pieces;
  // The first longest run of two or more zero pieces is written "::".
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (p[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && p[j] == 0) ++j;
    // A single zero is never compressed, and on equal lengths the first run stays.
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && p[i] == 0) continue;
    ignore_zero = false;
    if (i == best_start) {
      // The piece before the run already wrote its ':', so a run in the middle adds one more. A
      // run at the start writes both colons.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(p[i]));
    out += buffer;
    if (i != 7) out += ':';
  }
  return out;
}

std::string to_string(const IpAddress& address) {
  return std::visit([](const auto& a) { return to_string(a); }, address);
}

// IPv6 hosts get their brackets back. Domains come out as stored.
std::string serialize_host(const Host& host) {
  if (const auto* d = std::get_if<Domain>(&host)) return d->text;
  if (const auto* v4 = std::get_if<Ipv4Address>(&host)) return to_string(*v4);
  return '[' + to_string(std::get<Ipv6Address>(host)) + ']';
}

// True for any address the special-range table refuses, directly or through its carried IPv4
// address.
bool is_private_address(const IpAddress& address) noexcept {
  if (const auto* v4 = std::get_if<Ipv4Address>(&address)) return is_refused_ipv4(v4->value);
  return is_refused_ipv6(std::get<Ipv6Address>(address));
}

bool is_loopback_address(const IpAddress& address) noexcept {
  if (const auto* v4 = std::get_if<Ipv4Address>(&address)) return in_net(v4->value, 0x7F000000u, 8);
  const auto& v6 = std::get<Ipv6Address>(address);
  // ::ffff:127.x.x.x counts as loopback, like ::1.
  if (const auto mapped = mapped_ipv4(v6)) return in_net(*mapped, 0x7F000000u, 8);
  return v6 == Ipv6Address{{0, 0, 0, 0, 0, 0, 0, 1}};
}

// Judges host text without resolving it: fixed local names, IPv6 literals without brackets, and
// dotted IPv4 text. Any other name gives false.
bool is_private_host(std::string_view host) {
  // A final dot only says the name is complete: "localhost." is localhost.
  std::string_view name = host;
  if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
  // The two metadata names that cloud instances answer on (Google's short
  // and long forms); the other providers' services sit at special addresses.
  if (name == "localhost" || name == "metadata.goog" || name == "metadata.google.internal") return true;
  // The colon test and parse_ipv6 use the host as given, trailing dot included.
  if (host.find(':') != std::string_view::npos) {
    const auto v6 = parse_ipv6(host);
    return v6 && is_private_address(*v6);
  }
  if (host.empty() || !std::all_of(host.begin(), host.end(),
                                   [](char c) { return ascii::is_digit(c) || c == '.'; }))
    return false;
  const auto v4 = parse_ipv4(host);
  return v4 && is_private_address(*v4);
}

// "localhost", any name under ".localhost", and both with one final dot.
bool is_localhost_name(std::string_view name) noexcept {
  if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
  return name == "localhost" || name.ends_with(".localhost");
}

// `address` must point at storage as large as its family's structure, since that many bytes are
// copied. Pieces are read from network byte order.
[[nodiscard]] std::expected<IpAddress, std::string_view> address_of(const sockaddr* address) {
  if (address == nullptr) return std::unexpected("no address");
  if (address->sa_family == AF_INET) {
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    return Ipv4Address{ntohl(in.sin_addr.s_addr)};
  }
  if (address->sa_family == AF_INET6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    Ipv6Address out;
    for (int i = 0; i < 8; ++i)
      out.pieces[i] = static_cast<std::uint16_t>((in6.sin6_addr.s6_addr[2 * i] << 8) |
                                                  in6.sin6_addr.s6_addr[2 * i + 1]);
    return out;
  }
  return std::unexpected("not an internet address");
}

}  // namespace vormell::net
