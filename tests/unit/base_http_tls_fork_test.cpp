// A fork while other threads of the process talk HTTPS: whatever moment of
// their transfers the fork catches, the child's own HTTPS request ends. A
// transfer's steps take locks of OpenSSL's (its stores of algorithms and
// decoders while a connection reads the authorities it trusts and sets up
// its keys, its random generator during the handshake), and a fork while
// another thread held one would leave it taken in the child for good: the
// child would wait at its first connection.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <openssl/crypto.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/http.hpp"
#include "tests/support/tls_server.hpp"
#include "tests/support/trusted_file.hpp"
#include "tests/unit/extractor_test_support.hpp"
#include "tests/support/waiting.hpp"

// The file of authorities this program's transfers trust in place of the
// system's: while a test has one, its own (its loopback TLS server's).
extern "C" const char* vormell_test_authorities_file() { return vormell::test::trusted_file_path.load(); }

// While set, each of OpenSSL's write locks taken outside the fork gate is
// held a little longer, so that a fork while one is taken there finds it
// taken nearly always, not once in a few thousand. OpenSSL takes them
// through this program's definition.
std::atomic<bool> g_lingering_write_locks{false};

extern "C" int CRYPTO_THREAD_write_lock(CRYPTO_RWLOCK* lock) {
  using Lock = int (*)(CRYPTO_RWLOCK*);
  static const Lock take = reinterpret_cast<Lock>(::dlsym(RTLD_NEXT, "CRYPTO_THREAD_write_lock"));
  const int taken = take(lock);
  if (g_lingering_write_locks.load(std::memory_order_relaxed) && !vormell::fork_gate::holding()) {
    const timespec linger{0, 2'000'000};
    ::nanosleep(&linger, nullptr);
  }
  return taken;
}

namespace vormell::http {
namespace {

using namespace std::chrono_literals;

// Trusts `server`'s certificate for the scope, after forty others, and no
// other: a client looks at the file of authorities for each connection it
// makes, and its store finds issuers among all of them (a system's bundle
// holds some 140); much of the locking of a connection's start is there.
class Trusting {
 public:
  explicit Trusting(const test::TlsServer& server) : file_(test::other_authorities(40) + server.certificate()) {}

 private:
  test::TrustedFile file_;
};

// The child's own HTTPS request, with a client of its own as a new call
// would make: exit status 0 when it got the server's answer.
[[noreturn]] void send_as_the_child(const Request& request) {
  const Client own({30s, 10s}, "child's client");
  const auto got = own.send(request);
  if (!got) std::fprintf(stderr, "the child's request failed: %s\n", got.error().message.c_str());
  ::_exit(got && got->body == "ok" ? 0 : 2);
}

// Waits for every child, `bound` at most for all of them together (the
// bound only keeps a hung child from hanging the test; a child that ends
// takes a fraction of a second), kills those still there, and counts how
// they ended: by themselves with 0, by themselves otherwise, or not at all.
struct Ends {
  int succeeded = 0, failed = 0, hung = 0;
};
Ends wait_for_children(const std::vector<pid_t>& children, std::chrono::seconds bound = 60s) {
  Ends ends;
  std::vector<pid_t> left = children;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::erase_if(left, [&](pid_t child) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) != child) return false;
      ++(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ends.succeeded : ends.failed);
      return true;
    });
    std::this_thread::sleep_for(1ms);
  }
  for (const pid_t child : left) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ++ends.hung;
  }
  return ends;
}

// How the forked children ended, and whether the parent's own threads sent
// throughout: "60 forked: 60 sent, 0 failed, 0 hung; ...".
std::string forks_told(const std::vector<pid_t>& children, bool threads_all_sent) {
  const Ends ends = wait_for_children(children, 30s);
  return std::to_string(children.size()) + " forked: " + std::to_string(ends.succeeded) + " sent, " +
         std::to_string(ends.failed) + " failed, " + std::to_string(ends.hung) + " hung; " +
         (threads_all_sent ? "the threads' transfers all ended" : "a thread's transfer failed");
}

// Threads send one HTTPS request after another, each on a connection of its
// own (the server closes it), while this one forks at random moments. More
// threads than most machines have cores, so that some are always inside a
// step, some of them stopped there by the scheduler. (Sent one at a time,
// 60 forks left 2 to 10 children hung; 47 of 480 over eight runs.) In a
// process of its own, as the next.
TEST(HttpClientTls, AForkDuringOtherThreadsHttpsTransfersLeavesTheChildAbleToSendOverHttps) {
  const std::string answer = extractor::testing::answer_of_forked([]() -> std::string {
    const test::TlsServer server;
    const Trusting trusting(server);
    const Client client({60s, 30s}, "test client");
    Request request;
    request.url = server.url();
    {
      const auto got = client.send(request);
      if (!got || got->body != "ok") return "the first request failed: " + (got ? got->body : got.error().message);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0}, failed{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 32; ++i) {
      senders.emplace_back([&] {
        while (!stop) {
          const auto got = client.send(request);
          if (got && got->body == "ok") {
            ++sent;
          } else if (++failed == 1) {
            std::fprintf(stderr, "a transfer failed: %s\n", got ? "not the server's body" : got.error().message.c_str());
          }
        }
      });
    }
    constexpr int kForks = 60;
    std::mt19937 random(std::random_device{}());
    std::vector<pid_t> children;
    for (int i = 0; i < kForks; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
      const pid_t child = ::fork();
      if (child == 0) send_as_the_child(request);
      if (child > 0) children.push_back(child);
    }
    stop = true;
    for (auto& sender : senders) sender.join();
    return forks_told(children, sent > 0 && failed == 0);
  });
  EXPECT_EQ(answer, "60 forked: 60 sent, 0 failed, 0 hung; the threads' transfers all ended");
}

// Run in a process of its own: its threads leave the C library's memory
// arenas behind, which would crowd the address space of later tests'
// capped children.
TEST(HttpClientTls, AForkWhileThreadsThatTalkedHttpsEndLeavesTheChildAbleToSendOverHttps) {
  const std::string answer = extractor::testing::answer_of_forked([]() -> std::string {
    const test::TlsServer server;
    const Trusting trusting(server);
    Request request;
    request.url = server.url();
    struct Lingering {
      Lingering() { g_lingering_write_locks = true; }
      ~Lingering() { g_lingering_write_locks = false; }
    } const lingering;

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0}, failed{0};
    const auto send_once = [&] {
      const Client own({60s, 30s}, "call's client");
      const auto got = own.send(request);
      if (got && got->body == "ok") {
        ++sent;
      } else if (++failed == 1) {
        std::fprintf(stderr, "a transfer failed: %s\n", got ? "not the server's body" : got.error().message.c_str());
      }
    };
    // As a conversion does: two threads of its own at a time, which end.
    std::vector<std::thread> callers;
    for (int i = 0; i < 32; ++i) {
      callers.emplace_back([&] {
        while (!stop) {
          CallThread a(send_once), b(send_once);
          if (!a.started()) send_once();
          if (!b.started()) send_once();
        }
      });
    }
    const auto child_sends = [&] {
      int status = 2;
      CallThread own([&] {
        const Client client({30s, 10s}, "child's client");
        const auto got = client.send(request);
        status = got && got->body == "ok" ? 0 : 2;
      });
      own.join();
      ::_exit(status);
    };
    constexpr int kForks = 40;
    std::mutex forked;
    std::vector<pid_t> children;
    const auto fork_at_random_moments = [&] {
      std::mt19937 random(std::random_device{}());
      for (int i = 0; i < kForks; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        const pid_t child = ::fork();
        if (child == 0) child_sends();
        const std::lock_guard lock(forked);
        if (child > 0) children.push_back(child);
      }
    };
    std::thread other_forker(fork_at_random_moments);
    fork_at_random_moments();
    other_forker.join();
    stop = true;
    for (auto& caller : callers) caller.join();
    return forks_told(children, sent > 0 && failed == 0);
  });
  EXPECT_EQ(answer, "80 forked: 80 sent, 0 failed, 0 hung; the threads' transfers all ended");
}

using vormell::testing::wait_until;
using vormell::testing::waits_on_a_lock;

// The same, made certain: another thread's transfer is held inside one of
// its steps (the check of the address it connects to runs inside the
// library's), and this one forks meanwhile. The fork waits until the step is
// over; the child never finds one under way.
TEST(HttpClientTls, AForkWaitsUntilAnotherThreadsTransferIsOutOfItsStep) {
  const test::TlsServer server;
  const Trusting trusting(server);
  const Client client({60s, 30s}, "test client");
  std::atomic<bool> in_step{false}, let_step_end{false};
  Request held;
  held.url = server.url();
  held.allow_address = [&](const sockaddr*) {
    in_step = true;
    while (!let_step_end) std::this_thread::sleep_for(1ms);
    in_step = false;
    return true;
  };
  std::thread sender([&] {
    const auto got = client.send(held);
    EXPECT_TRUE(got && got->body == "ok") << (got ? got->body : got.error().message);
  });
  ASSERT_TRUE(wait_until([&] { return in_step.load(); }));
  const pid_t forker = static_cast<pid_t>(::syscall(SYS_gettid));
  std::atomic<bool> forked{false};
  std::thread releaser([&] {
    wait_until([&] { return forked || waits_on_a_lock(forker); });
    let_step_end = true;
  });
  Request request;
  request.url = server.url();
  const pid_t child = ::fork();
  if (child == 0) {
    if (in_step) ::_exit(3);
    send_as_the_child(request);
  }
  forked = true;
  releaser.join();
  sender.join();
  ASSERT_GT(child, 0);
  const Ends ends = wait_for_children({child});
  EXPECT_EQ(ends.succeeded, 1) << "the fork went through inside the other thread's step";
}

}  // namespace
}  // namespace vormell::http
