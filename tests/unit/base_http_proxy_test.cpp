// Which requests the HTTP client sends through the proxy the environment
// names, in this program, where every transfer is held to loopback: none.
// A loopback address goes straight to this machine's server, as it does in
// every build; any other host is refused before the proxy, or a resolver,
// is asked, since a proxy on loopback would carry it on. (That the release
// build sends other hosts through the proxy is shown by the Python tests,
// in a network namespace of their own.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/base/http.hpp"
#include "tests/support/http_server.hpp"
#include "tests/unit/extractor_test_support.hpp"

namespace vormell::http {
namespace {

using extractor::testing::ScopedEnv;

constexpr std::string_view kHeld = "a test build connects to loopback addresses only";

TEST(HttpProxy, AHeldTransferReachesThisMachineDirectlyAndNothingElseAtAll) {
  const Client client({std::chrono::seconds(5), std::chrono::seconds(5)}, "test client");
  for (const char* variable : {"http_proxy", "https_proxy", "all_proxy", "ALL_PROXY"}) {
    SCOPED_TRACE(variable);
    test::HttpServer proxy([](const std::string&) { return test::html_reply("refused", "403 Forbidden"); });
    test::HttpServer server([](const std::string&) { return test::Reply{"HTTP/1.1 204 No Content\r\n", ""}; });
    const ScopedEnv named(variable, proxy.url(""));
    const std::string port = std::to_string(server.port());

    // This machine, however the URL writes it; a name pinned to loopback is
    // taken as the pin says (so the web fetch's checked addresses are).
    const struct {
      std::string url;
      std::vector<std::string> pins;
    } here[] = {
        {"http://127.0.0.1:" + port + "/v1/chat/completions", {}},
        {"http://127.1:" + port + "/", {}},
        {"http://0x7f000001:" + port + "/", {}},
        {"http://localhost:" + port + "/", {}},
        {"http://LocalHost:" + port + "/", {}},
        {"http://models.localhost:" + port + "/", {}},
        {"http://localhost.:" + port + "/", {}},
        {"http://pages.example:" + port + "/", {"pages.example:" + port + ":127.0.0.1"}},
    };
    for (const auto& c : here) {
      SCOPED_TRACE(c.url);
      Request request;
      request.url = c.url;
      request.pinned_addresses = c.pins;
      const auto got = client.send(request);
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got->status, 204);
    }
    EXPECT_EQ(server.requests().size(), std::size(here));

    // Everything else, whatever it looks like; the pins below are for other
    // names or ports, so they let nothing through. Were a host passed to the
    // resolver, only names reserved for documentation would be asked.
    const std::string outside[] = {
        "https://api.openai.com/v1/chat/completions",
        "http://sds.example:" + port + "/",
        "http://192.0.2.1/",
        "http://3221225985/",
        "http://[2001:db8::1]/",
        "http://[::ffff:192.0.2.1]/",
        "http://[::]:" + port + "/",
        "http://0.0.0.0:" + port + "/",
        "http://b\xC3\xBC" "cher.example/",
        "http://localhost.example/",
        "http://127.0.0.1.example/",
        "http://pages.example:1/",
        "ftp://files.example/",
        "not a url",
    };
    for (const auto& url : outside) {
      SCOPED_TRACE(url);
      Request request;
      request.url = url;
      request.pinned_addresses = {"pages.example:" + port + ":127.0.0.1", "sds.example:1:127.0.0.1"};
      const auto got = client.send(request);
      ASSERT_FALSE(got) << got->status;
      EXPECT_EQ(got.error().kind, Failure::Kind::Transport);
      EXPECT_EQ(got.error().message, kHeld);
    }
    EXPECT_TRUE(proxy.requests().empty()) << proxy.requests()[0];
    EXPECT_EQ(server.requests().size(), std::size(here));
  }
}

}  // namespace
}  // namespace vormell::http
