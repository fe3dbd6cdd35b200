// A process short of descriptors: a request that could not make one says
// so, instead of blaming the server ("Couldn't connect to server" while it
// listens). Each case runs in a process of its own, whose limit it lowers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/base/http.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/tls_server.hpp"
#include "tests/unit/extractor_test_support.hpp"

namespace vormell::http {
namespace {

using namespace std::chrono_literals;
using extractor::testing::answer_of_forked;

// Leaves this process `spare` descriptors to make, whatever it has open.
bool leave_spare_descriptors(int spare) {
  const rlimit few{64, 64};
  if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
  std::vector<int> opened;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) opened.push_back(fd);
  if (errno != EMFILE || static_cast<int>(opened.size()) < spare) return false;
  for (int i = 0; i < spare; ++i) ::close(opened[opened.size() - 1 - i]);
  return true;
}

TEST(HttpDescriptors, ARequestThatCouldNotMakeADescriptorSaysTooManyOpenFiles) {
  const test::HttpServer plain([](const std::string&) { return test::html_reply("ok"); });
  // Its certificate is trusted by no one here: the client reads the system's
  // authorities from their file once, before its first connection, and the
  // handshake fails when it has them.
  const test::TlsServer tls;
  const struct {
    const char* what;
    std::string url;
    int spare;
    std::string answer;  // its start; "ok" for the server's answer
    bool named;          // ends "(Too many open files)"
  } cases[] = {
      {"no socket", plain.url(), 0, "Failed to connect to 127.0.0.1 port " + std::to_string(plain.port()), true},
      {"a socket", plain.url(), 1, "ok", false},
      {"a socket, the authorities read before it", tls.url(), 1, "SSL certificate problem: self-signed certificate",
       false},
      {"both, and the server unknown", tls.url(), 3, "SSL certificate problem: self-signed certificate", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = answer_of_forked([&]() -> std::string {
      const Client client({20s, 10s}, "test client");
      Request request;
      request.url = c.url;
      if (!leave_spare_descriptors(c.spare)) return "no limit";
      const auto got = client.send(request);
      return got ? got->body : got.error().message;
    });
    EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
    EXPECT_EQ(answer.ends_with(" (Too many open files)"), c.named) << answer;
  }
}

}  // namespace
}  // namespace vormell::http
