#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/base/fork_gate.hpp"

namespace vormell::fork_gate {
namespace {

using namespace std::chrono_literals;

// Whether thread `tid` of this process sleeps on a futex, as a thread waiting
// for a lock does.
bool waits_on_a_lock(pid_t tid) {
  std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return syscall >> number && number == SYS_futex;
}

// Polls until `ready`; false when it never is, within a bound that only
// keeps a fault from hanging the test.
bool wait_until(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

pid_t this_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// A thread holds the gate; this thread forks. The fork waits for the hold,
// the holder may hold again meanwhile, a thread that comes to the gate while
// the fork waits waits behind it, and the child finds the gate open.
TEST(ForkGate, AForkWaitsForTheHoldsOfTheMomentAndTheChildTakesTheGate) {
  std::atomic<pid_t> forker{0}, newcomer{0};
  std::atomic<bool> held{false}, forked{false}, released{false}, newcomer_through{false};
  bool fork_waited = false, holds_again = false, newcomer_waited = false;

  std::thread newcomer_thread;
  std::thread holder([&] {
    const Hold hold;
    held = true;
    fork_waited = wait_until([&] { return forked || (forker != 0 && waits_on_a_lock(forker)); }) && !forked;
    {
      const Hold again;  // one thread's second hold never waits behind the fork
      holds_again = true;
    }
    newcomer_thread = std::thread([&] {
      newcomer = this_thread_id();
      const Hold hold;
      newcomer_through = true;
    });
    newcomer_waited =
        wait_until([&] { return newcomer_through || (newcomer != 0 && waits_on_a_lock(newcomer)); }) &&
        !newcomer_through;
    released = true;
  });

  ASSERT_TRUE(wait_until([&] { return held.load(); }));
  forker = this_thread_id();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);  // a hang ends as a failure
    { const Hold hold; }
    { const Hold hold; }
    ::_exit(0);
  }
  forked = true;
  const bool fork_after_release = released;
  holder.join();
  newcomer_thread.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_TRUE(fork_waited);
  EXPECT_TRUE(holds_again);
  EXPECT_TRUE(newcomer_waited);
  EXPECT_TRUE(fork_after_release);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// A making that fails makes nothing: the next use tries again, and the
// object it then makes is the one every later use gets.
TEST(ForkGate, AFailedMakingIsTriedAgainAndAMadeObjectIsKept) {
  static Once<std::string> text;
  int makings = 0;
  const auto making = [&](const char* result) {
    return [&makings, result] {
      ++makings;
      if (result == nullptr) throw std::runtime_error("no");
      return std::string(result);
    };
  };
  EXPECT_THROW(text.get(making(nullptr)), std::runtime_error);
  const std::string& made = text.get(making("made"));
  const std::string& again = text.get(making("again"));
  EXPECT_EQ(made, "made");
  EXPECT_EQ(&again, &made);
  EXPECT_EQ(makings, 2);
}

}  // namespace
}  // namespace vormell::fork_gate
