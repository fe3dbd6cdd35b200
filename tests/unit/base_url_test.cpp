#include <gtest/gtest.h>

#include <string>

#include "core/base/host.hpp"
#include "core/base/url.hpp"

namespace vormell::net {
namespace {

std::string host_of(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed) return "error: " + std::string(parsed.error());
  if (!parsed->host) return "no host";
  return serialize_host(*parsed->host);
}

TEST(UrlHost, IsWrittenInItsOneNormalForm) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://LOCALHOST/", "localhost"},
      {"http://Example.COM:8080/x", "example.com"},
      {"http://127.1/", "127.0.0.1"},
      {"http://2130706433/", "127.0.0.1"},
      {"http://0x7f000001/", "127.0.0.1"},
      {"http://0x7f.0.0.1/", "127.0.0.1"},
      {"http://0177.0.0.1/", "127.0.0.1"},
      {"http://127.0.0.1./", "127.0.0.1"},
      {"http://10.1/", "10.0.0.1"},
      {"http://192.168.257/", "192.168.1.1"},
      {"http://0x/", "0.0.0.0"},
      {"http://%6c%6F%63alhost/", "localhost"},
      {"http://[::1]:8080/", "[::1]"},
      {"http://[0:0:0:0:0:0:0:1]/", "[::1]"},
      {"http://[::ffff:10.0.0.1]/", "[::ffff:a00:1]"},
      {"http://[FE80::1]/", "[fe80::1]"},
      {"http://[2001:db8:0:0:1:0:0:1]/", "[2001:db8::1:0:0:1]"},
      {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
      {"http://[::]/", "[::]"},
      {"http://localhost./", "localhost."},
      {"http://b\xC3\xBC" "cher.example/", "xn--bcher-kva.example"},
      {"http://B\xC3\x9C" "CHER.example/", "xn--bcher-kva.example"},
      {"http://fa\xC3\x9F.de/", "xn--fa-hia.de"},  // nontransitional: the sharp s stays
      {"http://\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x82jp/", "xn--wgv71a.jp"},  // ideographic full stop
      {"http://\xEF\xBC\xA1\xEF\xBC\xA2.example/", "ab.example"},  // full-width letters
      {"https://user:pw@host.example/", "host.example"},
      {"https:\\\\host.example\\p", "host.example"},
      {"http:host.example/", "host.example"},
      {"  http://host.example/  ", "host.example"},
      {"ht\ttp://ho\nst.example/", "host.example"},
      {"data:text/html,<p>x</p>", "no host"},
      {"mailto:someone@example.com", "no host"},
      {"file:///etc/passwd", ""},
      {"file://localhost/etc/passwd", ""},
      {"foo://Opaque.Host/", "Opaque.Host"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_of(c.url), c.host) << c.url;
}

TEST(UrlHost, BadUrlsGiveTheParserText) {
  const struct {
    const char* url;
    const char* error;
  } cases[] = {
      {"example.com/page", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"1http://x/", "relative URL without a base"},
      {"http://", "empty host"},
      {"http://:80/", "empty host"},
      {"http://user@/", "empty host"},
      {"http://a b/", "invalid domain character"},
      {"http://a%20b/", "invalid domain character"},
      {"http://a<b/", "invalid domain character"},
      {"http://x:99999/", "invalid port number"},
      {"http://x:8o/", "invalid port number"},
      {"http://1.2.3.4.5/", "invalid IPv4 address"},
      {"http://256.0.0.1/", "invalid IPv4 address"},
      {"http://1.2.3.09/", "invalid IPv4 address"},
      {"http://4294967296/", "invalid IPv4 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
      {"http://[::1::]/", "invalid IPv6 address"},
      {"http://[::ffff:1.2.3.04]/", "invalid IPv6 address"},
      {"http://[g::1]/", "invalid IPv6 address"},
      {"http://xn--a.example/", "invalid international domain name"},
      {"foo://a b/", "invalid domain character"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_of(c.url), std::string("error: ") + c.error) << c.url;
}

TEST(UrlText, IsTheNormalFormThatGoesOnTheWire) {
  const struct {
    const char* url;
    const char* wire;
  } cases[] = {
      {"HTTP://Example.com:80/a/./b/../c?q=1 2#frag", "http://example.com/a/c?q=1%202"},
      {"https://example.com:443", "https://example.com/"},
      {"https://example.com:0443/", "https://example.com/"},
      {"http://example.com:8080", "http://example.com:8080/"},
      {"http://example.com/a b/\xE6\x97\xA5", "http://example.com/a%20b/%E6%97%A5"},
      {"http://example.com/%2e%2E/x/.%2e/y", "http://example.com/y"},
      {"http://example.com/q?a='b'", "http://example.com/q?a=%27b%27"},
      {"http://u:p@w@example.com/", "http://u:p%40w@example.com/"},
      {"http://example.com\\a\\b", "http://example.com/a/b"},
      {"http://2130706433:8080/x", "http://127.0.0.1:8080/x"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_url(c.url);
    ASSERT_TRUE(parsed) << c.url << ": " << parsed.error();
    EXPECT_EQ(serialize_url(*parsed, false), c.wire) << c.url;
  }
  auto with_fragment = parse_url("http://example.com/#a b");
  ASSERT_TRUE(with_fragment);
  EXPECT_EQ(serialize_url(*with_fragment), "http://example.com/#a%20b");
}

// The host of `url` judged as a fetch judges it: in the parser's normal form,
// IPv6 without its brackets.
std::string judged(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || !parsed->host) return "no host";
  std::string host = serialize_host(*parsed->host);
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
  return is_private_host(host) ? "refused" : "passes";
}

// Each special range by its edges and its neighbours, in every notation the
// parser reads, and the IPv6 forms that carry an IPv4 address by the address
// they carry.
TEST(PrivateHost, RefusesEveryAddressThatIsNotGloballyReachable) {
  const struct {
    const char* url;
    const char* verdict;
  } cases[] = {
      // This network, and the notations that reach it.
      {"http://0.0.0.0/", "refused"},
      {"http://0.0.0.1/", "refused"},
      {"http://0/", "refused"},
      {"http://0x/", "refused"},
      {"http://0.255.255.255/", "refused"},
      {"http://1.0.0.0/", "passes"},
      // Private networks.
      {"http://10.0.0.0/", "refused"},
      {"http://10.255.255.255/", "refused"},
      {"http://9.255.255.255/", "passes"},
      {"http://11.0.0.0/", "passes"},
      {"http://172.16.0.0/", "refused"},
      {"http://172.31.255.255/", "refused"},
      {"http://172.15.255.255/", "passes"},
      {"http://172.32.0.0/", "passes"},
      {"http://192.168.0.0/", "refused"},
      {"http://192.168.257/", "refused"},
      {"http://192.167.255.255/", "passes"},
      {"http://192.169.0.0/", "passes"},
      // Shared address space, where a cloud metadata service answers.
      {"http://100.64.0.0/", "refused"},
      {"http://100.100.100.200/", "refused"},
      {"http://100.6579400/", "refused"},
      {"http://100.127.255.255/", "refused"},
      {"http://100.63.255.255/", "passes"},
      {"http://100.128.0.0/", "passes"},
      // Loopback in every notation.
      {"http://127.0.0.1/", "refused"},
      {"http://127.1/", "refused"},
      {"http://127.0.0.1./", "refused"},
      {"http://2130706433/", "refused"},
      {"http://0x7f000001/", "refused"},
      {"http://0X7F.0.0.0x1/", "refused"},
      {"http://0177.0.0.1/", "refused"},
      {"http://017700000001/", "refused"},
      {"http://%31%32%37.0.0.1/", "refused"},
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x91/",
       "refused"},  // full-width digits and stops
      {"http://127.255.255.255/", "refused"},
      {"http://126.255.255.255/", "passes"},
      {"http://128.0.0.0/", "passes"},
      // Link-local, where most metadata services answer.
      {"http://169.254.169.254/", "refused"},
      {"http://0xa9fea9fe/", "refused"},
      {"http://169.253.255.255/", "passes"},
      {"http://169.255.0.0/", "passes"},
      // Protocol assignments, documentation, relays, benchmarking.
      {"http://192.0.0.0/", "refused"},
      {"http://192.0.0.255/", "refused"},
      {"http://192.0.2.1/", "refused"},
      {"http://0xc0000201/", "refused"},
      {"http://3221225985/", "refused"},
      {"http://0300.0.02.01/", "refused"},
      {"http://192.0.513/", "refused"},
      {"http://192.0.1.0/", "passes"},
      {"http://192.0.3.0/", "passes"},
      {"http://192.88.99.1/", "refused"},
      {"http://192.88.98.255/", "passes"},
      {"http://192.88.100.0/", "passes"},
      {"http://198.18.0.0/", "refused"},
      {"http://198.19.255.255/", "refused"},
      {"http://198.17.255.255/", "passes"},
      {"http://198.20.0.0/", "passes"},
      {"http://198.51.100.7/", "refused"},
      {"http://198.51.101.0/", "passes"},
      {"http://203.0.113.7/", "refused"},
      {"http://203.0.112.255/", "passes"},
      // Multicast, reserved, broadcast.
      {"http://224.0.0.1/", "refused"},
      {"http://239.255.255.255/", "refused"},
      {"http://223.255.255.255/", "passes"},
      {"http://240.0.0.0/", "refused"},
      {"http://255.255.255.254/", "refused"},
      {"http://255.255.255.255/", "refused"},
      {"http://4294967295/", "refused"},
      {"http://8.8.8.8/", "passes"},
      // IPv6: unspecified, loopback, and the ranges refused as they are.
      {"http://[::]/", "refused"},
      {"http://[::1]/", "refused"},
      {"http://[0:0:0:0:0:0:0:1]/", "refused"},
      {"http://[100::1]/", "refused"},
      {"http://[100::ffff:ffff:ffff:ffff]/", "refused"},
      {"http://[100:0:0:1::]/", "passes"},
      {"http://[2001:db8::1]/", "refused"},
      {"http://[2001:db8:ffff::1]/", "refused"},
      {"http://[2001:db9::1]/", "passes"},
      {"http://[fc00::1]/", "refused"},
      {"http://[fdff:ffff::1]/", "refused"},
      {"http://[fbff::1]/", "passes"},
      {"http://[fe80::1]/", "refused"},
      {"http://[FEBF::1]/", "refused"},
      {"http://[fec0::1]/", "refused"},
      {"http://[feff::1]/", "refused"},
      {"http://[fe7f::1]/", "passes"},
      {"http://[ff02::1]/", "refused"},
      {"http://[ff00::]/", "refused"},
      {"http://[2606:4700::1111]/", "passes"},
      {"http://[2001:4860:4860::8888]/", "passes"},
      // IPv4-mapped, judged by the IPv4 address.
      {"http://[::ffff:127.0.0.1]/", "refused"},
      {"http://[::ffff:192.0.2.1]/", "refused"},
      {"http://[::ffff:c000:201]/", "refused"},
      {"http://[::ffff:100.100.100.200]/", "refused"},
      {"http://[::ffff:0:0]/", "refused"},
      {"http://[::ffff:8.8.8.8]/", "passes"},
      // IPv4-compatible.
      {"http://[::127.0.0.1]/", "refused"},
      {"http://[::c000:201]/", "refused"},
      {"http://[::2]/", "refused"},
      {"http://[::8.8.8.8]/", "passes"},
      // NAT64, the well-known prefix and the local one read the same way.
      {"http://[64:ff9b::7f00:1]/", "refused"},
      {"http://[64:ff9b::169.254.169.254]/", "refused"},
      {"http://[64:ff9b::192.0.2.1]/", "refused"},
      {"http://[64:ff9b::8.8.8.8]/", "passes"},
      {"http://[64:ff9b::1:a00:1]/", "passes"},  // outside the /96
      {"http://[64:ff9b:1::10.0.0.1]/", "refused"},
      {"http://[64:ff9b:1:ffff:ffff:ffff:7f00:1]/", "refused"},
      {"http://[64:ff9b:1::8.8.8.8]/", "passes"},
      {"http://[64:ff9b:2::a00:1]/", "passes"},
      // 6to4: the IPv4 address follows the prefix.
      {"http://[2002:7f00:1::]/", "refused"},
      {"http://[2002:c000:201::1]/", "refused"},
      {"http://[2002:a9fe:a9fe:1:2:3:4:5]/", "refused"},
      {"http://[2002:808:808::1]/", "passes"},
      // Teredo: the client's address, inverted, in the last 32 bits.
      {"http://[2001:0:4136:e378:8000:63bf:80ff:fffe]/", "refused"},  // 127.0.0.1
      {"http://[2001:0:4136:e378:8000:63bf:3fff:fdfe]/", "refused"},  // 192.0.2.1
      {"http://[2001::f5ff:fefe]/", "refused"},                      // 10.0.1.1
      {"http://[2001:0:4136:e378:8000:63bf:7f00:1]/", "passes"},     // 128.255.255.254
      {"http://[2001:0:4136:e378:8000:63bf:f7f7:f7f7]/", "passes"},  // 8.8.8.8
      // Names.
      {"http://localhost/", "refused"},
      {"http://LOCALHOST/", "refused"},
      {"http://localhost./", "refused"},
      {"http://%6c%6F%63alhost/", "refused"},
      {"http://metadata.goog/", "refused"},
      {"http://metadata.google.internal/", "refused"},
      {"http://Metadata.Google.Internal./", "refused"},
      {"http://localhost.example/", "passes"},
      {"http://metadata/", "passes"},
      {"http://example.com/", "passes"},
  };
  for (const auto& c : cases) EXPECT_EQ(judged(c.url), c.verdict) << c.url;
  // The host text as such: names compared exactly, no host refused.
  EXPECT_FALSE(is_private_host("LOCALHOST"));
  EXPECT_FALSE(is_private_host(""));
  EXPECT_FALSE(is_private_host("."));
}

TEST(PrivateHost, LoopbackIsTheOnlyRangeTestsMayOpen) {
  const struct {
    IpAddress address;
    bool loopback;
  } cases[] = {
      {Ipv4Address{0x7F000001u}, true},
      {Ipv4Address{0x7F0A0B0Cu}, true},
      {Ipv6Address{{0, 0, 0, 0, 0, 0, 0, 1}}, true},
      {Ipv6Address{{0, 0, 0, 0, 0, 0xFFFF, 0x7F00, 1}}, true},
      {Ipv4Address{0x0A000001u}, false},
      {Ipv4Address{0}, false},
      {Ipv6Address{{0, 0, 0, 0, 0, 0, 0, 0}}, false},
      {Ipv6Address{{0xFE80, 0, 0, 0, 0, 0, 0, 1}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_address(c.address), c.loopback) << to_string(c.address);
}

TEST(UrlPathSegment, OutsideTextStaysOneSegment) {
  const struct {
    const char* text;
    const char* segment;
  } cases[] = {
      {"64-17-5", "64-17-5"},
      {"a_b~C9", "a_b~C9"},
      {"../etc/passwd", "%2E%2E%2Fetc%2Fpasswd"},
      {"x?y=1#z", "x%3Fy%3D1%23z"},
      {"a b\\c%2F", "a%20b%5Cc%252F"},
      {"1\r\nHost: evil", "1%0D%0AHost%3A%20evil"},
      {"\xE6\x97\xA5", "%E6%97%A5"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string segment = encode_path_segment(c.text);
    EXPECT_EQ(segment, c.segment) << c.text;
    // A browser's parser reads the same path back.
    auto parsed = parse_url("http://example.com/r/" + segment + "/t");
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->path, "/r/" + segment + "/t") << c.text;
    EXPECT_FALSE(parsed->query || parsed->fragment) << c.text;
  }
}

}  // namespace
}  // namespace vormell::net
