// Hosts of web addresses: parsing and serialising them as browsers do, and
// telling which ones name this machine, a private network or a metadata service.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

struct sockaddr;

namespace vormell::net {

struct Ipv4Address {
  std::uint32_t value = 0;
  friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

struct Ipv6Address {
  std::array<std::uint16_t, 8> pieces{};
  friend bool operator==(const Ipv6Address&, const Ipv6Address&) = default;
};

using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

// A parsed host. `Domain` holds an ASCII, lower-case domain (or, for URLs of
// other schemes, an opaque percent-encoded host).
struct Domain {
  std::string text;
  friend bool operator==(const Domain&, const Domain&) = default;
};
using Host = std::variant<Domain, Ipv4Address, Ipv6Address>;

// Fixed texts of the failures, as callers report them.
inline constexpr std::string_view kEmptyHost = "empty host";
inline constexpr std::string_view kInvalidDomainName = "invalid international domain name";
inline constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
inline constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
inline constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";

// The host of a URL, `opaque` for schemes other than the special ones.
// Percent-escapes are decoded, international names go to their ASCII form,
// names that end in a number are read as IPv4 in every notation (127.1,
// 0x7f000001, 2130706433, ...). The error is one of the texts above.
std::expected<Host, std::string_view> parse_host(std::string_view input, bool opaque = false);

// The address text as a URL writes it: dotted decimal; IPv6 compressed, in
// lower case, without brackets.
std::string to_string(const Ipv4Address& address);
std::string to_string(const Ipv6Address& address);
std::string to_string(const IpAddress& address);

// The host as a URL writes it (IPv6 between brackets).
std::string serialize_host(const Host& host);

// The text between a URL's brackets, or nothing when it is no IPv6 address.
std::expected<Ipv6Address, std::string_view> parse_ipv6(std::string_view input);

// True for addresses a web fetch must never reach: every range that the
// special-purpose address registries do not call globally reachable (this
// machine, private, shared, link-local, documentation, benchmarking,
// multicast and reserved networks), and the IPv6 forms that wrap an IPv4
// address (mapped, compatible, NAT64, 6to4, Teredo) when that address is refused.
bool is_private_address(const IpAddress& address) noexcept;

// True for the loopback networks alone (127.0.0.0/8, ::1 and its mapped form).
bool is_loopback_address(const IpAddress& address) noexcept;

// The host text of a parsed URL (IPv6 without brackets) names a place a web
// fetch must not go: a refused address, "localhost", or a cloud metadata
// service. Names are compared exactly, a final dot aside, and never resolved here.
bool is_private_host(std::string_view host);

// The name is this machine's: "localhost" or a name under it, which are
// loopback without asking any resolver. `name` is a URL's host text (lower
// case); a final dot changes nothing.
bool is_localhost_name(std::string_view name) noexcept;

// The address held by a socket address of family AF_INET or AF_INET6.
[[nodiscard]] std::expected<IpAddress, std::string_view> address_of(const sockaddr* address);

}  // namespace vormell::net
