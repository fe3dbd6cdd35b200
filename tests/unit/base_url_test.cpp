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

TEST(PrivateHost, RefusesThisMachinePrivateNetworksAndMetadataServices) {
  const struct {
    const char* host;
    bool refused;
  } cases[] = {
      {"127.0.0.1", true},         {"127.255.0.9", true},       {"10.1.2.3", true},
      {"192.168.0.10", true},      {"172.16.0.1", true},        {"172.31.255.255", true},
      {"169.254.169.254", true},   {"0.0.0.0", true},           {"255.255.255.255", true},
      {"localhost", true},         {"metadata.goog", true},     {"metadata.google.internal", true},
      {"::1", true},               {"::", true},                {"fe80::1", true},
      {"febf::1", true},           {"fd00::5", true},           {"fc00::1", true},
      {"::ffff:a00:1", true},      {"::ffff:c0a8:1", true},     {"::ffff:7f00:1", true},
      // The mapped unspecified address reaches this machine as 0.0.0.0 does.
      {"::ffff:0:0", true},        {"::ffff:ffff:ffff", true},
      {"172.32.0.1", false},       {"172.15.255.255", false},   {"100.64.0.1", false},
      {"192.169.0.1", false},      {"169.255.0.1", false},      {"11.0.0.1", false},
      {"8.8.8.8", false},          {"2001:db8::1", false},      {"fec0::1", false},
      {"::ffff:808:808", false},   {"::2", false},              {"localhost.", false},
      {"LOCALHOST", false},        {"example.com", false},      {"metadata", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_private_host(c.host), c.refused) << c.host;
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
