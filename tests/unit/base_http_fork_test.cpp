// A client's kept connections belong to the process that opened them: a
// process forked from ours opens its own, so that the two never write on
// one socket. And a fork while another thread starts the library leaves the
// child able to start it too.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/http.hpp"
#include "tests/support/waiting.hpp"

// The library's start, held open while `g_hold_start` is set, until
// `g_let_start_end`; every other start of the program goes straight on.
std::atomic<bool> g_hold_start{false}, g_start_held{false}, g_let_start_end{false};

extern "C" void vormell_test_while_http_library_starts() {
  if (!g_hold_start) return;
  g_start_held = true;
  while (!g_let_start_end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

namespace vormell::http {
namespace {

using namespace std::chrono_literals;

// A server on loopback that keeps each connection open across requests and
// notes, for every request, the connection it came on.
class KeepAliveServer {
 public:
  KeepAliveServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~KeepAliveServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::vector<int> connections_of_requests() {
    const std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void serve() {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    std::vector<std::string> pending{""};
    while (!stop_) {
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        if (i == 0) {
          fds.push_back({::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC), POLLIN, 0});
          pending.emplace_back();
          continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          fds[i].events = 0;
          continue;
        }
        pending[i].append(buffer, static_cast<std::size_t>(n));
        while (pending[i].find("\r\n\r\n") != std::string::npos) {
          pending[i].erase(0, pending[i].find("\r\n\r\n") + 4);
          {
            const std::lock_guard lock(mutex_);
            seen_.push_back(static_cast<int>(i));
          }
          const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
          (void)!::write(fds[i].fd, reply.data(), reply.size());
        }
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) ::close(fds[i].fd);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int> seen_;
};

TEST(HttpClient, AForkedProcessOpensConnectionsOfItsOwn) {
  KeepAliveServer server;
  const Client client({std::chrono::seconds(5), std::chrono::seconds(5)}, "test client");
  Request request;
  request.url = server.url();
  ASSERT_TRUE(client.send(request));
  ASSERT_TRUE(client.send(request));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto got = client.send(request);
    ::_exit(got && got->body == "ok" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent's connection is still its own.
  ASSERT_TRUE(client.send(request));
  // The first two on one kept connection; the child's on another; the
  // parent's last on its first again.
  const std::vector<int> seen = server.connections_of_requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_NE(seen[2], seen[0]);
  EXPECT_EQ(seen[3], seen[0]);
}

using vormell::testing::wait_until;
using vormell::testing::waits_on_a_lock;

// Whether `child` ends by itself within a minute (a hang is killed).
bool ends_within_a_minute(pid_t child, int& status) {
  const bool ended = wait_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60s);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  return ended;
}

// Another thread starts the library, the process's first, and this one
// forks meanwhile: the fork waits until the start is done, and the child
// builds a client and sends with it. Were the start not under the fork gate,
// the child would find it taken for good and wait at its first client.
// Run in a process of its own, where nothing has started the library yet.
TEST(HttpClientDeathTest, AForkWhileAnotherThreadStartsTheLibraryLeavesTheChildAbleToStartIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto scenario = [] {
    g_hold_start = true;
    std::thread starter([] { const Client client({5s, 5s}, "first client"); });
    if (!wait_until([] { return g_start_held.load(); })) {
      std::fprintf(stderr, "the library had started before the test\n");
      std::_Exit(1);
    }
    const pid_t forker = static_cast<pid_t>(::syscall(SYS_gettid));
    std::atomic<bool> forked{false};
    std::thread releaser([&] {
      wait_until([&] { return forked || waits_on_a_lock(forker); });
      g_let_start_end = true;
    });
    KeepAliveServer server;
    const pid_t child = ::fork();
    if (child == 0) {
      const Client client({5s, 5s}, "child's client");
      Request request;
      request.url = server.url();
      const auto got = client.send(request);
      std::_Exit(got && got->body == "ok" ? 0 : 2);
    }
    forked = true;
    releaser.join();
    starter.join();
    int status = 0;
    if (child < 0 || !ends_within_a_minute(child, status)) {
      std::fprintf(stderr, "the child hung at its first client\n");
      std::_Exit(1);
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
  };
  EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vormell::http
