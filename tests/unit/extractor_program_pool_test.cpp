#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/base/cancel.hpp"
#include "core/extractor/process.hpp"
#include "core/extractor/program_pool.hpp"
#include "extractor_test_support.hpp"

extern char** environ;

namespace vormell::extractor {
namespace {

using testing::ScopedEnv;
using testing::ScratchDir;

// The pool has a seat for each CPU the process may use: a process allowed
// one CPU runs one program at a time, whatever the machine has.
TEST(ProgramPool, SizedByTheCpusTheProcessMayUse) {
  EXPECT_EQ(program_pool().seats(), allowed_cpus());
  cpu_set_t mine;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  int first = 0;
  while (!CPU_ISSET(first, &mine)) ++first;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    ::_exit(allowed_cpus() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(allowed_cpus(), static_cast<std::size_t>(CPU_COUNT(&mine)));
}

// A stand-in program for the pool's tests: a sleeping child and the pidfd
// the pool pauses it through.
struct Sleeper {
  pid_t pid = -1;
  int pidfd = -1;
  Sleeper() {
    char sleep[] = "sleep", seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
    if (pid > 0) pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  }
  ~Sleeper() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (pidfd >= 0) ::close(pidfd);
  }
  // The state letter of /proc/PID/stat: 'T' when stopped.
  char state() const {
    const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
  }
};

// Waits (a few seconds at most) until `ready` holds.
template <class Ready>
bool eventually(Ready ready) {
  for (int i = 0; i < 500 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ready();
}

// Calls are served in turn: a seat that comes free goes to the call that has
// waited least often, not to the jobs that one call queued first.
TEST(ProgramPool, ASecondCallsFirstJobGoesBeforeTheFirstCallsQueue) {
  ProgramPool pool(2);
  const int call_a = 0, call_b = 0;
  // Call A holds both seats with children that cannot be paused (no pidfd)...
  auto a1 = pool.take(&call_a);
  auto a2 = pool.take(&call_a);
  ASSERT_TRUE(a1 && a2);
  // ... and queues four more jobs.
  std::mutex lock;
  std::vector<std::string> asked, order;
  std::vector<std::thread> waiting;
  const auto ask = [&](const int* call, std::string name) {
    {
      const std::lock_guard guard(lock);
      asked.push_back(name);
    }
    auto seat = pool.take(call);
    {
      const std::lock_guard guard(lock);
      order.push_back(name);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  // One at a time, each given time to queue before the next (a loaded
  // machine may start threads late), so that their order is the order asked.
  for (int i = 0; i < 4; ++i) {
    waiting.emplace_back(ask, &call_a, std::string("a") + std::to_string(i));
    ASSERT_TRUE(eventually([&] {
      const std::lock_guard guard(lock);
      return asked.size() == static_cast<std::size_t>(i + 1);
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  waiting.emplace_back(ask, &call_b, "b");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  { const auto freed = std::move(a1); }
  for (auto& t : waiting) t.join();
  a2.reset();
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order.front(), "b");  // the first seat freed went to the new call
  // A call's own jobs keep the order they were asked in.
  EXPECT_EQ(std::vector<std::string>(order.begin() + 1, order.end()),
            std::vector<std::string>(asked.begin(), asked.begin() + 4));
}

// A call that finds every seat taken by another call's long programs gets
// one at once: the latest of them is paused until a seat is free again, and
// its time in the pause is not counted against it.
TEST(ProgramPool, ACallWithNothingRunningPausesAnotherCallsLatestProgram) {
  ProgramPool pool(2);
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a1 = pool.take(&call_a);
  a1->running(first.pidfd);
  auto a2 = pool.take(&call_a);
  a2->running(second.pidfd);

  auto b = pool.take(&call_b);  // neither seat is free: this must not wait
  ASSERT_TRUE(b.has_value());
  EXPECT_TRUE(eventually([&] { return second.state() == 'T'; }));
  EXPECT_NE(first.state(), 'T');
  EXPECT_GT(a2->paused(), std::chrono::steady_clock::duration::zero());
  EXPECT_EQ(a1->paused(), std::chrono::steady_clock::duration::zero());

  // A third call finds A with one program running: nothing more is paused,
  // and it waits for its turn.
  std::optional<ProgramPool::Seat> c;
  std::atomic<bool> c_seated{false};
  std::thread third([&] {
    c = pool.take(&call_c);
    c_seated = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(c_seated);
  EXPECT_NE(first.state(), 'T');

  // B's seat goes back to A's paused program first (A is next in turn after
  // the new call C only once C has had its seat)...
  b.reset();
  third.join();
  ASSERT_TRUE(c.has_value());  // C was waiting and new to the pool: served first
  EXPECT_EQ(second.state(), 'T');
  c.reset();
  EXPECT_TRUE(eventually([&] { return second.state() != 'T'; }));  // ... and then A's paused one resumes
  const auto paused = a2->paused();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(a2->paused(), paused);  // running again: its pause has ended
  a2->ended();
  a1->ended();
}

// A process forked while every seat is taken, by programs the pool may
// pause, starts with an empty pool of its own: its program runs at once, and
// it never stops or resumes ours.
TEST(ProgramPool, AForkedProcessStartsWithAnEmptyPoolOfItsOwn) {
  ProgramPool& ours = program_pool();
  const int call = 0;
  std::vector<std::unique_ptr<Sleeper>> programs;
  std::vector<ProgramPool::Seat> seats;
  for (std::size_t i = 0; i < ours.seats(); ++i) {
    programs.push_back(std::make_unique<Sleeper>());
    ASSERT_GE(programs.back()->pidfd, 0);
    auto seat = ours.take(&call);
    ASSERT_TRUE(seat.has_value());
    seat->running(programs.back()->pidfd);
    seats.push_back(std::move(*seat));
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto run = run_program("true", {});
    ::_exit(&program_pool() != &ours && run && run->success() ? 0 : 1);
  }
  int status = 0;
  bool reaped = false;
  const bool ended = eventually([&] { return reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child); });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "the child waited for a seat of ours";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const auto& program : programs) {
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, program->pid, &info, WSTOPPED | WCONTINUED | WNOHANG), 0);
    EXPECT_EQ(info.si_pid, 0) << "the child stopped or resumed a program of ours";
  }
  for (auto& seat : seats) seat.ended();
}

// A call cancelled while it waits for a seat gives up at once and leaves the
// pool as it was.
TEST(ProgramPool, ACancelledCallStopsWaiting) {
  ProgramPool pool(1);
  const int call_a = 0, call_b = 0;
  auto a = pool.take(&call_a);
  Cancellation cancellation;
  std::optional<ProgramPool::Seat> b;
  std::thread waiter([&] {
    const CancellationScope scope(&cancellation);
    b = pool.take(&call_b);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto cancelled_at = std::chrono::steady_clock::now();
  cancellation.cancel();
  waiter.join();
  EXPECT_FALSE(b.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::milliseconds(500));
  a.reset();
  EXPECT_TRUE(pool.take(&call_b).has_value());
}

}  // namespace
}  // namespace vormell::extractor
