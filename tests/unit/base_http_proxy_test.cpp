// Which requests the HTTP client sends through the proxy the environment
// names: every one but those to a loopback address, which go straight to
// this machine's server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/base/http.hpp"
#include "tests/support/http_server.hpp"
#include "tests/unit/extractor_test_support.hpp"

namespace vormell::http {
namespace {

using extractor::testing::ScopedEnv;

TEST(HttpProxy, LoopbackIsReachedDirectlyAndEveryOtherHostThroughTheProxy) {
  const Client client({std::chrono::seconds(5), std::chrono::seconds(5)}, "test client");
  for (const char* variable : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
    SCOPED_TRACE(variable);
    test::HttpServer proxy([](const std::string&) { return test::html_reply("refused", "403 Forbidden"); });
    test::HttpServer server([](const std::string&) { return test::Reply{"HTTP/1.1 204 No Content\r\n", ""}; });
    const ScopedEnv named(variable, proxy.url(""));

    Request local;
    local.url = server.url("/v1/chat/completions");
    const auto direct = client.send(local);
    ASSERT_TRUE(direct) << direct.error().message;
    EXPECT_EQ(direct->status, 204);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(proxy.requests().empty());

    // The proxy is asked for the name, which nothing resolves here. Were the
    // proxy passed over, the name is pinned to the loopback server, which
    // would then be asked instead: the request never leaves the machine.
    const std::string host = "sds.example:" + std::to_string(server.port());
    Request remote;
    remote.url = "http://" + host + "/v1/chat/completions";
    remote.pinned_addresses = {host + ":127.0.0.1"};
    const auto carried = client.send(remote);
    ASSERT_TRUE(carried) << carried.error().message;
    EXPECT_EQ(carried->status, 403);
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_TRUE(proxy.requests()[0].starts_with("GET http://" + host + "/v1/chat/completions HTTP/1.1\r\n"))
        << proxy.requests()[0];
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

}  // namespace
}  // namespace vormell::http
