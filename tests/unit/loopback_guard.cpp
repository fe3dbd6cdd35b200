// Every test of this program connects to loopback addresses only: a test
// that names an outside address, to show that it is refused, proves the
// refusal without reaching it, even where the code under test has regressed.
#include <gtest/gtest.h>

#include <chrono>

#include "core/base/http.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/private_network.hpp"

namespace vormell::http {
namespace {

[[maybe_unused]] const bool kLoopbackOnly = (refuse_connections_outside_loopback(), true);

TEST(LoopbackGuard, NoTransferOfATestReachesAnAddressOutsideLoopback) {
  const Client client({std::chrono::seconds(5), std::chrono::seconds(5)}, "test client");
  for (const char* url : {"http://192.0.2.1/", "http://[2001:db8::1]/", "http://8.8.8.8:53/"}) {
    SCOPED_TRACE(url);
    Request request;
    request.url = url;
    const auto got = client.send(request);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, "a test build connects to loopback addresses only");
  }
  // Loopback itself is reached as ever.
  test::HttpServer server([](const std::string&) { return test::Reply{"HTTP/1.1 204 No Content\r\n", ""}; },
                          std::chrono::seconds(5), 1);
  Request request;
  request.url = server.url("/");
  const auto got = client.send(request);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->status, 204);
}

// This machine's names reach loopback without a name server being asked:
// a held transfer's look-up of "a.localhost" would leave the machine.
TEST(LoopbackGuard, ThisMachinesNamesAreLoopbackWithoutALookUp) {
  const std::string failure = test::without_a_look_up([] {
    test::HttpServer server([](const std::string&) { return test::Reply{"HTTP/1.1 204 No Content\r\n", ""}; },
                            std::chrono::seconds(60));
    const Client client({std::chrono::seconds(30), std::chrono::seconds(30)}, "test client");
    const std::string port = std::to_string(server.port());
    std::string failure;
    for (const std::string host : {"localhost", "foo.localhost", "a.b.localhost", "Foo.LocalHost", "localhost.",
                                   "foo.localhost."}) {
      Request request;
      request.url = "http://" + host + ":" + port + "/";
      const auto got = client.send(request);
      if (!got || got->status != 204) failure += "\n" + host + ": " + (got ? "status" : got.error().message);
    }
    return failure;
  });
  EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace vormell::http
