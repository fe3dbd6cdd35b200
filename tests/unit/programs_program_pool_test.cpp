#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/programs/group_signal.hpp"
#include "core/programs/process.hpp"
#include "core/programs/program_pool.hpp"
#include "extractor_test_support.hpp"

extern char** environ;

namespace vormell::programs {
namespace {

namespace fs = std::filesystem;
using extractor::testing::ScopedEnv;
using extractor::testing::ScratchDir;
using Jobs = ProgramPool::Jobs;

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

// The state letter of /proc/PID/stat: 'T' when stopped.
char process_state(pid_t pid) {
  const std::string stat = extractor::testing::read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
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
  char state() const { return process_state(pid); }
};

// Waits (a few seconds at most) until `ready` holds: only a guard against a
// fault that would otherwise hang the test, never what decides it.
template <class Ready>
bool eventually(Ready ready) {
  for (int i = 0; i < 1000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ready();
}

// A take() on a thread of its own, cancelled when the test is done with it
// so that a seat that never comes cannot hang the test.
class Asking {
 public:
  Asking(ProgramPool& pool, ProgramPool::CallId call)
      : thread_([this, &pool, call] {
          const CancellationScope scope(&cancellation_);
          auto seat = pool.take(call);
          const std::lock_guard lock(mutex_);
          seat_ = std::move(seat);
          done_ = true;
        }) {}
  ~Asking() { cancel(); }
  Asking(const Asking&) = delete;
  Asking& operator=(const Asking&) = delete;

  // Whether the seat came (within the guard's few seconds).
  bool seated() {
    eventually([&] { return done(); });
    const std::lock_guard lock(mutex_);
    return seat_.has_value();
  }
  void cancel() {
    cancellation_.cancel();
    if (thread_.joinable()) thread_.join();
  }
  void leave() {
    const std::lock_guard lock(mutex_);
    seat_.reset();
  }

 private:
  bool done() {
    const std::lock_guard lock(mutex_);
    return done_;
  }
  Cancellation cancellation_;
  std::mutex mutex_;
  std::optional<ProgramPool::Seat> seat_;
  bool done_ = false;
  std::thread thread_;
};

// The pool's clock in the tests of slices and patience: it stands still
// until the test moves it on, so a program has run a slice, or a slot has
// stayed free past the patience, only when the test says so (the pool's
// looks go on in real time). It starts far from the clock's zero, which the
// pool reads as "never".
std::atomic<std::chrono::steady_clock::rep> test_clock{
    std::chrono::steady_clock::duration(std::chrono::hours(1)).count()};
std::chrono::steady_clock::time_point test_now() {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(test_clock.load()));
}
void move_clock(std::chrono::steady_clock::duration by) { test_clock += by.count(); }

// A long program of a call, run as process.cpp runs one: a thread of its own
// takes the seat (cancelled when the test is done with it), puts the child
// in it and, until the test lets it go, asks for its paused time at each
// watch of it, which is how a paused program looks for its seat again.
class Watched {
 public:
  Watched(ProgramPool& pool, ProgramPool::CallId call)
      : thread_([this, &pool, call] {
          const CancellationScope scope(&cancellation_);
          auto seat = pool.take(call);
          if (!seat) return;
          seat->running(program_.pidfd);
          std::unique_lock lock(mutex_);
          while (!done_) {
            lock.unlock();
            (void)seat->serve_and_time_paused();
            lock.lock();
            woken_.wait_for(lock, std::chrono::milliseconds(2));
          }
          seat->ended();
        }) {}
  ~Watched() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    woken_.notify_all();
    cancellation_.cancel();
    thread_.join();
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;
  const Sleeper& program() const { return program_; }

 private:
  Sleeper program_;
  Cancellation cancellation_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  std::thread thread_;
};

// Calls are served in the order they have waited: a seat that comes free
// goes to the call that waits longest, and a call served goes behind every
// call that waits, so a call that queued many jobs is served one job in its
// turn, and a call's own jobs keep the order they were asked in.
TEST(ProgramPool, CallsAreServedInTheOrderTheyHaveWaited) {
  ProgramPool pool(2);
  const int call_a = 0, call_b = 0;
  // Call A holds both seats with children that cannot be paused (no pidfd)...
  auto a1 = pool.take(&call_a);
  auto a2 = pool.take(&call_a);
  ASSERT_TRUE(a1 && a2);
  // ... and queues four more jobs. Each job is seated only once the one
  // before it has gone (one seat goes round), so the order they note is the
  // order they were seated in.
  std::mutex lock;
  std::vector<std::string> order;
  std::vector<std::thread> waiting;
  const auto ask = [&](const int* call, std::string name) {
    auto seat = pool.take(call);
    const std::lock_guard guard(lock);
    order.push_back(name);
  };
  // Each asks once the one before it is queued, so their order is the order asked.
  const char* const names[] = {"a0", "a1", "a2", "a3"};
  for (std::size_t i = 0; i < 4; ++i) {
    waiting.emplace_back(ask, &call_a, names[i]);
    ASSERT_TRUE(eventually([&] { return pool.jobs(&call_a).waiting == i + 1; }));
  }
  waiting.emplace_back(ask, &call_b, "b");
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_b).waiting == 1; }));
  { const auto freed = std::move(a1); }
  for (auto& t : waiting) t.join();
  a2.reset();
  // A waited first and is served first; then B, which waited since before
  // A's next turn.
  EXPECT_EQ(order, (std::vector<std::string>{"a0", "b", "a1", "a2", "a3"}));
}

// A call that asks again as soon as it is served goes behind the calls that
// wait, however often it comes back: none of them waits for more than one
// program of each call ahead of it.
TEST(ProgramPool, ACallThatAsksAgainGoesBehindTheCallsThatWait) {
  ProgramPool pool(1);
  const int call_a = 0, call_b = 0, call_c = 0, holder = 0;
  auto held = pool.take(&holder);
  ASSERT_TRUE(held.has_value());
  Asking a(pool, &call_a);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_a).waiting == 1; }));
  Asking b(pool, &call_b);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_b).waiting == 1; }));
  held.reset();
  ASSERT_TRUE(a.seated());
  EXPECT_EQ(pool.jobs(&call_b), Jobs{.waiting = 1});
  // A asks again while it holds the seat, then lets it go: B goes first.
  Asking a_again(pool, &call_a);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_a).waiting == 1; }));
  Asking c(pool, &call_c);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_c).waiting == 1; }));
  a.leave();
  ASSERT_TRUE(b.seated());
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.waiting = 1});
  EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
  // A call that is new and one that came back are served in the order they waited.
  b.leave();
  ASSERT_TRUE(a_again.seated());
  EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
  a_again.leave();
  EXPECT_TRUE(c.seated());
}

// A call that finds every seat taken by another call's long programs gets
// one at once: the earliest of them (the producer of what a later one may
// read) is paused until a seat is free again, and its time in the pause is
// not counted against it. A later program is never paused in its stead.
TEST(ProgramPool, ACallWithNothingRunningPausesAnotherCallsEarliestProgram) {
  ProgramPool pool(2, test_now);
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a1 = pool.take(&call_a);
  a1->running(first.pidfd);
  auto a2 = pool.take(&call_a);
  a2->running(second.pidfd);

  auto b = pool.take(&call_b);  // neither seat is free: this must not wait
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(pool.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));
  EXPECT_TRUE(eventually([&] { return first.state() == 'T'; }));
  EXPECT_NE(second.state(), 'T');
  move_clock(std::chrono::milliseconds(5));  // less than a slice
  EXPECT_EQ(a1->serve_and_time_paused(), std::chrono::milliseconds(5));
  EXPECT_EQ(a2->serve_and_time_paused(), std::chrono::steady_clock::duration::zero());

  // A third call finds A with one program running and no program that has
  // run a slice: nothing more is paused, and it waits.
  Asking c(pool, &call_c);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_c).waiting == 1; }));
  EXPECT_EQ(pool.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));

  // A's paused program goes first: B's seat goes to it at once. A then runs
  // two, but its earliest was just resumed: C waits a slice for it, rather
  // than pausing A's later one.
  b.reset();
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.running = 2});
  EXPECT_TRUE(eventually([&] { return first.state() != 'T'; }));
  EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
  move_clock(std::chrono::milliseconds(5));
  EXPECT_EQ(a1->serve_and_time_paused(), std::chrono::milliseconds(5));  // running again: its pause no longer grows
  EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
  move_clock(ProgramPool::kSlice);
  ASSERT_TRUE(c.seated());
  EXPECT_EQ(pool.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));
  EXPECT_TRUE(eventually([&] { return first.state() == 'T' && second.state() != 'T'; }));
  c.leave();
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.running = 2});
  EXPECT_TRUE(eventually([&] { return first.state() != 'T'; }));
  a1->ended();
  a2->ended();
}

// A call with nothing running that finds every seat taken by a long program
// of another call, that call's only one, pauses it once it has run a slice
// and starts at once. The paused program is the first to get the seat
// again, before a call that waited meanwhile, and runs a slice before it can
// be paused again, however long it ran before.
TEST(ProgramPool, AShortCallBesideALongProgramOfAnotherCallStartsAtOnce) {
  ProgramPool pool(1, test_now);
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper long_one;
  ASSERT_GE(long_one.pidfd, 0);
  auto a = pool.take(&call_a);
  a->running(long_one.pidfd);
  move_clock(ProgramPool::kSlice);

  auto b = pool.take(&call_b);  // the short call: it must not wait for A's program to end
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});
  EXPECT_TRUE(eventually([&] { return long_one.state() == 'T'; }));

  // C asks while B's program has run no slice yet: it waits...
  Asking c(pool, &call_c);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_c).waiting == 1; }));
  // ... and when B ends, A's program is seated again, not C.
  b.reset();
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.running = 1});
  EXPECT_TRUE(eventually([&] { return long_one.state() != 'T'; }));
  // Resumed, it runs a slice before C may pause it, though C's thread keeps
  // looking meanwhile.
  EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
  move_clock(ProgramPool::kSlice - std::chrono::milliseconds(1));
  EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
  move_clock(std::chrono::milliseconds(1));
  ASSERT_TRUE(c.seated());
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});
  c.leave();
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.running = 1});
  a->ended();
}

// A program killed while paused (its call cancelled) leaves the paused at
// once, before its starter has reaped it and given its seat back: the seat
// that comes free next goes to a call that waits, not to the program that
// is gone.
TEST(ProgramPool, AProgramKilledWhilePausedLeavesThePausedAtOnce) {
  ProgramPool pool(1, test_now);
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper long_one;
  ASSERT_GE(long_one.pidfd, 0);
  auto a = pool.take(&call_a);
  a->running(long_one.pidfd);
  move_clock(ProgramPool::kSlice);
  auto b = pool.take(&call_b);
  ASSERT_TRUE(b.has_value());
  ASSERT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});
  Asking c(pool, &call_c);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_c).waiting == 1; }));

  ::kill(long_one.pid, SIGKILL);
  a->ended();
  EXPECT_EQ(pool.jobs(&call_a), Jobs{});
  b.reset();
  EXPECT_TRUE(c.seated());
  EXPECT_EQ(pool.jobs(&call_a), Jobs{});
  c.leave();
}

// A paused program keeps its memory: it is kept on a pause place, as many
// as the seats plus the process's own place. Beside that many paused
// programs a call that would start one more waits for a seat in its turn,
// while the calls whose programs are paused go on trading places.
TEST(ProgramPool, NoMoreProgramsArePausedThanTheSeatsAndTheOwnPlace) {
  ProgramPool pool(1, test_now);
  const int call_a = 0, call_b = 0, call_c = 0, call_d = 0;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a = pool.take(&call_a);
  a->running(first.pidfd);
  move_clock(10 * ProgramPool::kSlice);  // a long program
  auto b = pool.take(&call_b);  // pauses A's program, on the seat's pause place
  ASSERT_TRUE(b.has_value());
  b->running(second.pidfd);
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});

  // C comes before B has run a slice, and waits. Once B has had as much as
  // A, A's program, ahead in the turns, takes its place back; once it has
  // run a slice again, C pauses it too, on the own place.
  Asking c(pool, &call_c);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_c).waiting == 1; }));
  move_clock(ProgramPool::kCredit + ProgramPool::kSlice);
  (void)a->serve_and_time_paused();
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.running = 1});
  EXPECT_EQ(pool.jobs(&call_b), Jobs{.paused = 1});
  EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
  move_clock(ProgramPool::kSlice);
  ASSERT_TRUE(c.seated());
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});
  EXPECT_EQ(pool.jobs(&call_b), Jobs{.paused = 1});

  // D, with no place to keep one more paused, waits in its turn, however
  // long C's program runs.
  Asking d(pool, &call_d);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_d).waiting == 1; }));
  for (int slice = 0; slice < 3; ++slice) {
    move_clock(ProgramPool::kSlice);
    (void)a->serve_and_time_paused();
    EXPECT_EQ(pool.jobs(&call_d), Jobs{.waiting = 1});
    EXPECT_EQ(pool.jobs(&call_a).paused + pool.jobs(&call_b).paused + pool.jobs(&call_c).paused, 2u);
  }
  c.leave();  // ends whatever C runs or keeps paused
  a->ended();
  b->ended();
  a.reset();
  b.reset();
  EXPECT_TRUE(d.seated());
}

// The own place is for a short call beside long programs: short programs
// (their calls have had less than kCredit) are never paused onto it, and
// the pool keeps no more paused than its seats among them.
TEST(ProgramPool, ShortProgramsAreNotPausedOntoTheOwnPlace) {
  ProgramPool pool(1, test_now);
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a = pool.take(&call_a);
  a->running(first.pidfd);
  move_clock(ProgramPool::kSlice);
  auto b = pool.take(&call_b);
  ASSERT_TRUE(b.has_value());
  b->running(second.pidfd);
  Asking c(pool, &call_c);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_c).waiting == 1; }));
  for (int slice = 0; slice < 2; ++slice) {
    move_clock(ProgramPool::kSlice);
    (void)a->serve_and_time_paused();
    EXPECT_EQ(pool.jobs(&call_c), Jobs{.waiting = 1});
    EXPECT_EQ(pool.jobs(&call_a).paused + pool.jobs(&call_b).paused, 1u);
  }
  b->ended();
  b.reset();
  a->ended();
  a.reset();
  EXPECT_TRUE(c.seated());
}

// The own place is lent to a call that comes, for its first program, and
// it is free again once that program ends: the seat goes to the program
// paused longest, and the one paused on the own place moves onto the pause
// place it leaves. A call's next program (a scan's next page) then waits
// in its turn beside the two long programs; the next call of the same
// thread, whose cancellation lies at the same address, is a call that comes.
TEST(ProgramPool, TheOwnPlaceIsLentToACallThatComesForAsLongAsItsProgramRuns) {
  ProgramPool pool(1, test_now);
  const int call_a = 0, call_b = 0;
  std::optional<Cancellation> thread_call(std::in_place);
  const Cancellation* const at = &*thread_call;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a = pool.take(&call_a);
  a->running(first.pidfd);
  move_clock(10 * ProgramPool::kSlice);
  auto b = pool.take(&call_b);  // A paused on the seat's pause place
  ASSERT_TRUE(b.has_value());
  b->running(second.pidfd);
  const auto paused = [&] { return pool.jobs(&call_a).paused + pool.jobs(&call_b).paused; };
  // A slice at a time while A and B take turns, until the thread's call is
  // seated: the long program it is seated in place of, or null.
  const auto seated_beside = [&](int slices) -> const int* {
    for (int slice = 0; slice < slices; ++slice) {
      const int* running = pool.jobs(&call_a).running == 1 ? &call_a : &call_b;
      move_clock(ProgramPool::kSlice);
      (void)a->serve_and_time_paused();
      if (pool.jobs(at).running == 1) return running;
    }
    return nullptr;
  };

  // The call that comes runs once the long program running has run a
  // slice, that one paused on the own place; once it ends, the other, paused
  // longer, runs.
  {
    Asking call(pool, at);
    ASSERT_TRUE(eventually([&] { return pool.jobs(at).waiting == 1; }));
    const int* lent = seated_beside(8);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(paused(), 2u);
    ASSERT_TRUE(call.seated());
    call.leave();
    EXPECT_EQ(pool.jobs(lent), Jobs{.paused = 1});
    EXPECT_EQ(pool.jobs(lent == &call_a ? &call_b : &call_a), Jobs{.running = 1});
  }

  // Its next program, with no pause place free for it, waits in turn while
  // A and B take theirs.
  {
    Asking next_page(pool, at);
    ASSERT_TRUE(eventually([&] { return pool.jobs(at).waiting == 1; }));
    EXPECT_EQ(seated_beside(8), nullptr);
    EXPECT_EQ(paused(), 1u);
  }

  // The thread's next call comes.
  thread_call.reset();
  thread_call.emplace();
  ASSERT_EQ(&*thread_call, at);
  Asking next_call(pool, at);
  ASSERT_TRUE(eventually([&] { return pool.jobs(at).waiting == 1; }));
  EXPECT_NE(seated_beside(8), nullptr);
  EXPECT_EQ(paused(), 2u);
  EXPECT_TRUE(next_call.seated());
  next_call.leave();
  a->ended();
  b->ended();
}

// Long programs of two calls on one seat take turns of a slice each, the
// paused one's own thread taking the seat back at its watches: neither
// waits for the other's end, however long that is.
TEST(ProgramPool, LongProgramsOfTwoCallsTakeTurnsSoNoneWaitsWithoutBound) {
  ProgramPool pool(1, test_now);
  const int call_a = 0, call_b = 0;
  Watched a(pool, &call_a);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_a).running == 1; }));
  Watched b(pool, &call_b);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_b).waiting == 1; }));
  const Watched* turn[] = {&b, &a};
  const int* call_of[] = {&call_b, &call_a};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const int now = round % 2, other = 1 - now;
    move_clock(ProgramPool::kSlice);
    ASSERT_TRUE(eventually([&] { return pool.jobs(call_of[now]) == Jobs{.running = 1}; }));
    EXPECT_EQ(pool.jobs(call_of[other]), Jobs{.paused = 1});
    EXPECT_TRUE(eventually([&] { return turn[other]->program().state() == 'T'; }));
    EXPECT_NE(turn[now]->program().state(), 'T');
  }
}

// The call that has had less goes first: a call that comes starts at most
// kCredit behind the calls present, so a short call beside a long program
// runs that much before the long one takes its seat back (not after each
// slice of its own), and from then on the two take turns of a slice.
TEST(ProgramPool, AShortCallRunsItsCreditBeforeALongProgramTakesItsSeatBack) {
  static_assert(ProgramPool::kCredit > ProgramPool::kSlice);
  ProgramPool pool(1, test_now);
  const int call_a = 0, call_b = 0;
  Sleeper long_one, short_one;
  ASSERT_TRUE(long_one.pidfd >= 0 && short_one.pidfd >= 0);
  auto a = pool.take(&call_a);
  a->running(long_one.pidfd);
  move_clock(10 * ProgramPool::kSlice);
  auto b = pool.take(&call_b);  // pauses A's program, which has run ten slices
  ASSERT_TRUE(b.has_value());
  b->running(short_one.pidfd);
  ASSERT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});

  // A's watch looks (as a paused program's thread does) after each step of
  // the clock; B's program keeps its seat until it has run its credit.
  const auto a_looks = [&] { (void)a->serve_and_time_paused(); };
  for (const auto step : {ProgramPool::kSlice, ProgramPool::kCredit - ProgramPool::kSlice - std::chrono::milliseconds(1)}) {
    move_clock(step);
    a_looks();
    EXPECT_EQ(pool.jobs(&call_b), Jobs{.running = 1});
    EXPECT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});
  }
  move_clock(std::chrono::milliseconds(1));
  a_looks();
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.running = 1});
  EXPECT_EQ(pool.jobs(&call_b), Jobs{.paused = 1});
  // From here on they take turns of a slice.
  move_clock(ProgramPool::kSlice);
  (void)b->serve_and_time_paused();
  EXPECT_EQ(pool.jobs(&call_b), Jobs{.running = 1});
  EXPECT_EQ(pool.jobs(&call_a), Jobs{.paused = 1});
  b->ended();
  a->ended();
}

// A long program paused for another call and resumed goes on where it was:
// its reader gets its whole output, and its time limit is not spent.
TEST(ProgramPool, AProgramPausedAndResumedKeepsItsWholeOutput) {
  ProgramPool& pool = program_pool();
  const ScratchDir dir;
  const fs::path stop = dir / "stop", pid_file = dir / "pid";
  // Every seat but one taken by a call whose seats hold nothing to pause.
  const int holder = 0, call_b = 0;
  std::vector<ProgramPool::Seat> held;
  for (std::size_t i = 0; i + 1 < pool.seats(); ++i) {
    auto seat = pool.take(&holder);
    ASSERT_TRUE(seat.has_value());
    held.push_back(std::move(*seat));
  }
  // A writer of numbered lines, a few thousand a second, until told to stop.
  const std::string script = "echo $$ > '" + pid_file.string() + "'; i=0; while [ ! -e '" + stop.string() +
                             "' ]; do echo $i; i=$((i+1)); [ $((i % 50)) -eq 0 ] && sleep 0.01; done; echo end";
  Cancellation writer_call;
  std::optional<ProgramRun> run;
  std::thread writer([&] {
    const CancellationScope scope(&writer_call);
    auto started = start_program("sh", {"-c", script}, {.capture_output = true, .time_limit = std::chrono::minutes(2)});
    if (started) run = started->finish();
  });
  ASSERT_TRUE(eventually([&] { return fs::exists(pid_file) && extractor::testing::read_file(pid_file).ends_with('\n'); }));
  const pid_t writing = std::stoi(extractor::testing::read_file(pid_file));
  {
    Asking b(pool, &call_b);  // seated once the writer has run a slice
    ASSERT_TRUE(b.seated());
    EXPECT_EQ(pool.jobs(&writer_call), Jobs{.paused = 1});
    EXPECT_TRUE(eventually([&] { return process_state(writing) == 'T'; }));
    b.leave();
  }
  EXPECT_EQ(pool.jobs(&writer_call), Jobs{.running = 1});
  EXPECT_TRUE(eventually([&] { return process_state(writing) != 'T'; }));
  ::close(::open(stop.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  writer.join();
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->success()) << describe_exit(run->status);
  std::istringstream lines(run->output);
  std::string line;
  long expected = 0;
  while (std::getline(lines, line) && line != "end") {
    ASSERT_EQ(line, std::to_string(expected)) << "line " << expected;
    ++expected;
  }
  EXPECT_EQ(line, "end");
  EXPECT_GT(expected, 0);
}

// A pause stops the whole program: its process group, so a wrapper that
// does not exec (a script that sets up the environment and runs the real
// program as its child) has its child stopped and continued with it.
void pause_stops_a_wrappers_child();

// Through the pidfd, and by the group's number as kernels before 6.9 do.
// The child ends with its call too.
TEST(ProgramPool, APauseStopsAWrappersChildToo) {
  for (const bool by_number : {false, true}) {
    SCOPED_TRACE(by_number ? "by the group's number" : "through the pidfd");
    std::optional<GroupsByNumberForTests> old_kernel;
    if (by_number) old_kernel.emplace();
    pause_stops_a_wrappers_child();
  }
}

// Whether `pid` is stopped, or waits in 'D' for a child of its that was
// stopped between its vfork and its exec (a shell's way of starting a
// command): the group stopped as a whole.
bool stopped(pid_t pid) {
  const char state = process_state(pid);
  if (state == 'T') return true;
  if (state != 'D') return false;
  std::istringstream children(extractor::testing::read_file("/proc/" + std::to_string(pid) + "/task/" +
                                                            std::to_string(pid) + "/children"));
  for (pid_t child; children >> child;)
    if (process_state(child) == 'T') return true;
  return false;
}

void pause_stops_a_wrappers_child() {
  ProgramPool& pool = program_pool();
  const ScratchDir dir;
  const fs::path child_file = dir / "child";
  const int holder = 0, call_b = 0;
  std::vector<ProgramPool::Seat> held;
  for (std::size_t i = 0; i + 1 < pool.seats(); ++i) {
    auto seat = pool.take(&holder);
    ASSERT_TRUE(seat.has_value());
    held.push_back(std::move(*seat));
  }
  // The child notes its pid and runs a bounded while; `; true` keeps the
  // wrapper from exec-ing it.
  const fs::path script = dir / "child.sh";
  {
    std::ofstream out(script);
    out << "echo $$ > '" << child_file.string() << "'\ni=0\nwhile [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n";
  }
  Cancellation wrapper_call;
  std::thread wrapper([&] {
    const CancellationScope scope(&wrapper_call);
    auto started = start_program("sh", {"-c", "sh '" + script.string() + "'; true"}, {});
    if (started) (void)started->finish();
  });
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(child_file) && extractor::testing::read_file(child_file).ends_with('\n'); }));
  const pid_t child = std::stoi(extractor::testing::read_file(child_file));
  {
    Asking b(pool, &call_b);
    ASSERT_TRUE(b.seated());
    EXPECT_EQ(pool.jobs(&wrapper_call), Jobs{.paused = 1});
    EXPECT_TRUE(eventually([&] { return stopped(child); }));
    b.leave();
  }
  EXPECT_TRUE(eventually([&] { return process_state(child) != 'T'; }));
  wrapper_call.cancel();
  wrapper.join();
  EXPECT_TRUE(eventually([&] {
    const char state = process_state(child);
    return state == '?' || state == 'Z';
  }));
  ::kill(child, SIGKILL);  // should it not have ended
}

// --- whole runs, in counted steps of the pool's clock --------------------------

// A stand-in program of a call in a whole run: a thread of its own takes
// the seat and puts a sleeping child in it; the test then drives the pool
// through the seat at each step and counts what the program has run.
class StandIn {
 public:
  StandIn(ProgramPool& pool, const void* call)
      : call_(call), thread_([this, &pool] {
          const CancellationScope scope(&cancellation_);
          auto seat = pool.take(call_);
          if (seat) seat->running(program_.pidfd);
          const std::lock_guard lock(mutex_);
          seat_ = std::move(seat);
          done_ = true;
        }) {}
  ~StandIn() { end(); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  const void* call() const { return call_; }
  bool done() {
    const std::lock_guard lock(mutex_);
    return done_;
  }
  bool seated() {
    const std::lock_guard lock(mutex_);
    return seat_.has_value();
  }
  // Serves the pool at the clock's time now and counts what the program
  // ran since the last step, `step` long: the step less its pauses.
  void step(std::chrono::steady_clock::duration step) {
    const std::lock_guard lock(mutex_);
    if (!seat_) return;
    const auto paused = seat_->serve_and_time_paused();
    if (counting_) ran += step - (paused - paused_);
    paused_ = paused;
    counting_ = true;
  }
  void end() {
    cancellation_.cancel();
    if (thread_.joinable()) thread_.join();
    const std::lock_guard lock(mutex_);
    if (seat_) seat_->ended();
    seat_.reset();
  }

  std::chrono::steady_clock::duration ran{};

 private:
  Sleeper program_;
  const void* call_;
  Cancellation cancellation_;
  std::mutex mutex_;
  std::optional<ProgramPool::Seat> seat_;
  bool done_ = false;
  bool counting_ = false;
  std::chrono::steady_clock::duration paused_{};
  std::thread thread_;
};

// Moves the pool's clock on by a step and serves it through each program,
// then waits until each program's thread has its seat or still waits for
// it (the pool, not the guard's time, decides).
void step_all(ProgramPool& pool, const std::vector<StandIn*>& runs, std::chrono::steady_clock::duration step) {
  move_clock(step);
  for (StandIn* r : runs) r->step(step);
  ASSERT_TRUE(eventually([&] {
    return std::all_of(runs.begin(), runs.end(), [&](StandIn* r) { return r->done() || pool.jobs(r->call()).waiting > 0; });
  }));
}

constexpr auto kStep = std::chrono::milliseconds(10);

// A scan whose reader reads its producer's images as they come (pdftoppm
// and tesseract): the producer makes `images` images, `produce` of run each,
// and waits for its reader once two are unread while the reader's program
// is alive (seated, running or paused); a reader program reads one image,
// `read` of run, and ends; another starts for the next. Optionally beside
// another call's long program, started once the scan holds both seats.
// Returns the scan's time by the pool's clock.
std::chrono::steady_clock::duration scan_time(bool beside_long, int images, std::chrono::milliseconds produce,
                                              std::chrono::milliseconds read) {
  ProgramPool pool(2, test_now);
  const int scan = 0, other = 0;
  auto producer = std::make_unique<StandIn>(pool, &scan);
  EXPECT_TRUE(eventually([&] { return producer->seated(); }));
  std::unique_ptr<StandIn> reader, long_one;
  int produced = 0, taken = 0, read_done = 0;
  std::chrono::steady_clock::duration producing{}, elapsed{};
  for (int i = 0; i < 20000 && read_done < images; ++i) {
    if (!reader && taken < produced) {
      reader = std::make_unique<StandIn>(pool, &scan);
      ++taken;
    }
    if (beside_long && !long_one && reader && reader->seated()) long_one = std::make_unique<StandIn>(pool, &other);
    std::vector<StandIn*> runs;
    for (StandIn* r : {producer.get(), reader.get(), long_one.get()})
      if (r != nullptr) runs.push_back(r);
    const auto before = producer ? producer->ran : std::chrono::steady_clock::duration{};
    step_all(pool, runs, kStep);
    elapsed += kStep;
    if (producer) {
      const bool waits_for_reader = produced - taken >= 2 && reader && reader->seated();
      if (!waits_for_reader) producing += producer->ran - before;
      while (producing >= produce && produced < images) {
        producing -= produce;
        ++produced;
      }
      if (produced == images) producer.reset();
    }
    if (reader && reader->ran >= read) {
      reader.reset();
      ++read_done;
    }
  }
  EXPECT_EQ(read_done, images);
  return elapsed;
}

// A call's reader is never paused against itself: beside another call's
// long program on 2 seats, the scan's producer is paused (the earliest), its
// reader reads on, and the scan ends within twice its time alone, rather
// than waiting with its reader paused while its producer waits for it.
TEST(ProgramPool, AScanBesideAnotherCallsLongProgramEndsWithinTwiceItsTimeAlone) {
  const auto alone = scan_time(false, 6, std::chrono::milliseconds(60), std::chrono::milliseconds(90));
  const auto beside = scan_time(true, 6, std::chrono::milliseconds(60), std::chrono::milliseconds(90));
  EXPECT_LE(beside, 2 * alone) << "alone " << alone.count() / 1000000 << " ms, beside "
                               << beside.count() / 1000000 << " ms";
}

// Fair by call: a long program beside streams of other calls' programs (a
// scan's pages, each a program that starts at nothing) gets its share, a
// call's pages counted together: on one seat it ends within 1.5 times its
// time alone times the calls. So also when its call comes after two
// streams and runs a short program first (a listing), its long one then no
// call's first and with no pause place free to start: it is not passed over
// by the pages paused after it began to wait.
TEST(ProgramPool, ALongProgramBesideStreamsOfOtherCallsPagesGetsItsShare) {
  struct Case {
    const char* name;
    int streams;
    bool after_a_short_one;
  };
  const auto page = 10 * ProgramPool::kSlice;
  const auto first = ProgramPool::kSlice;
  const auto longest = 40 * ProgramPool::kSlice;
  for (const Case& c : {Case{"beside a stream", 1, false}, Case{"after a short one, beside two streams", 2, true}}) {
    SCOPED_TRACE(c.name);
    ProgramPool pool(1, test_now);
    const int long_call = 0;
    const int stream_calls[2] = {0, 0};
    std::vector<std::unique_ptr<StandIn>> streams;
    for (int s = 0; s < c.streams; ++s) streams.push_back(std::make_unique<StandIn>(pool, &stream_calls[s]));
    for (int i = 0; i < 10; ++i) {  // the streams under way
      std::vector<StandIn*> runs;
      for (const auto& r : streams) runs.push_back(r.get());
      step_all(pool, runs, kStep);
    }
    const auto alone = (c.after_a_short_one ? first : std::chrono::steady_clock::duration{}) + longest;
    auto long_one = std::make_unique<StandIn>(pool, &long_call);
    bool short_one = c.after_a_short_one;
    std::chrono::steady_clock::duration elapsed{}, ran{};
    int pages_read = 0;
    for (int i = 0; i < 20000 && ran + long_one->ran < alone; ++i) {
      std::vector<StandIn*> runs{long_one.get()};
      for (const auto& r : streams) runs.push_back(r.get());
      step_all(pool, runs, kStep);
      elapsed += kStep;
      if (short_one && long_one->ran >= first) {
        ran = long_one->ran;
        long_one = std::make_unique<StandIn>(pool, &long_call);  // its long one, when the short one has ended
        short_one = false;
      }
      for (int s = 0; s < c.streams; ++s)
        if (streams[s]->ran >= page) {
          streams[s] = std::make_unique<StandIn>(pool, &stream_calls[s]);
          ++pages_read;
        }
    }
    EXPECT_GE(ran + long_one->ran, alone);
    EXPECT_LE(elapsed, 1.5 * (c.streams + 1) * alone)
        << "elapsed " << elapsed.count() / 1000000 << " ms, " << pages_read << " pages";
    EXPECT_GT(pages_read, 0);
  }
}

// A call cancelled while it waits, for a seat of its own pool or for a slot
// another process holds, gives up at once and leaves the pool as it was.
TEST(ProgramPool, ACancelledCallStopsWaiting) {
  const ScratchDir dir;
  const ProgramPool::MachineSlots two_slots{dir / "seats", {0, 1}};
  struct Case {
    const char* waits_for;
    bool slot_held_elsewhere;
  } cases[] = {{"a seat of its pool", false}, {"a slot another process holds", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waits_for);
    ProgramPool pool(two_slots), elsewhere(two_slots);
    ProgramPool& holder = c.slot_held_elsewhere ? elsewhere : pool;
    const int call_a = 0, call_b = 0, call_c = 0;
    auto a1 = holder.take(&call_a), a2 = holder.take(&call_a);
    ASSERT_TRUE(a1 && a2);
    // With every slot held elsewhere, the pool runs one on its own seat and
    // waits for a slot for the next.
    std::optional<ProgramPool::Seat> own;
    if (c.slot_held_elsewhere) own = pool.take(&call_c);
    Asking b(pool, &call_b);
    ASSERT_TRUE(eventually([&] { return pool.jobs(&call_b).waiting == 1; }));
    const auto cancelled_at = std::chrono::steady_clock::now();
    b.cancel();
    EXPECT_FALSE(b.seated());
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::milliseconds(500));
    EXPECT_EQ(pool.jobs(&call_b), Jobs{});
    a1.reset();
    a2.reset();
    EXPECT_TRUE(pool.take(&call_b).has_value());
  }
}

// --- the machine's slots, shared by the pools of every process ---------------

// How many of the slots `numbers` of `folder` are locked by anyone (any pool,
// this process's or another's: each lock is its own open file).
std::size_t locked_slots(const fs::path& folder, std::initializer_list<int> numbers) {
  std::size_t locked = 0;
  for (int n : numbers) {
    const int fd = ::open((folder / ("slot-" + std::to_string(n))).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ++locked;
    ::close(fd);
  }
  return locked;
}

// Slots that another process holds for good: the locks a test takes on the
// slot files, as a hostile or stuck process of the same user would.
class HeldElsewhere {
 public:
  HeldElsewhere(const fs::path& folder, std::initializer_list<int> numbers) {
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    for (int n : numbers) {
      const int fd = ::open((folder / ("slot-" + std::to_string(n))).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) fds_.push_back(fd);
      else if (fd >= 0) ::close(fd);
    }
  }
  ~HeldElsewhere() { let_go(); }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;
  std::size_t held() const { return fds_.size(); }
  void let_go() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
  }

 private:
  std::vector<int> fds_;
};

// A pool with nothing running starts a program at once, on its own seat,
// whoever holds the machine's slots; every further program needs a slot,
// and the program on the own seat moves onto the first slot the pool may
// take, before its queue is served. So two pools of the same slots (as two
// processes have) run at most the slots and one program each, and no more
// than the slots once the pools are busy.
TEST(MachineSlots, APoolsFirstProgramNeedsNoSlotAndEveryFurtherOneDoes) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  ProgramPool ours({folder, {0, 1}}), theirs({folder, {0, 1}});
  const int call = 0;
  auto a = ours.take(&call), b = ours.take(&call);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);

  auto c = theirs.take(&call);  // every slot held, but theirs runs nothing: its own seat
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);
  Asking d(theirs, &call);
  ASSERT_TRUE(eventually([&] { return theirs.jobs(&call).waiting == 1; }));
  EXPECT_EQ(theirs.jobs(&call), (Jobs{.waiting = 1, .running = 1}));  // a seat of its pool free, but no slot

  // The slot ours leaves goes to theirs' program on its own seat; the next to its queue.
  a.reset();
  ASSERT_TRUE(eventually([&] { return theirs.slots_held() == 1; }));
  EXPECT_EQ(theirs.jobs(&call), (Jobs{.waiting = 1, .running = 1}));
  b.reset();
  ASSERT_TRUE(d.seated());
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);

  // Now theirs holds both slots, and ours, with nothing running, starts at once.
  auto e = ours.take(&call);
  EXPECT_TRUE(e.has_value());
  EXPECT_EQ(theirs.jobs(&call), (Jobs{.running = 2}));
}

// A process that holds every slot file and never lets go stops no call of
// another: its first program runs on its own seat, one after the other, and
// it runs more once the slots are let go.
TEST(MachineSlots, AProcessHoldingEverySlotForGoodStopsNoCallOfAnother) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  HeldElsewhere hostile(folder, {0, 1});
  ASSERT_EQ(hostile.held(), 2u);
  ProgramPool ours({folder, {0, 1}});
  const int call_a = 0, call_b = 0;
  for (int round = 0; round < 3; ++round) {
    auto a = ours.take(&call_a);
    ASSERT_TRUE(a.has_value());
  }
  auto a = ours.take(&call_a);
  ASSERT_TRUE(a.has_value());
  Asking b(ours, &call_b);
  ASSERT_TRUE(eventually([&] { return ours.jobs(&call_b).waiting == 1; }));
  EXPECT_EQ(ours.jobs(&call_b), Jobs{.waiting = 1});
  hostile.let_go();
  EXPECT_TRUE(b.seated());
}

// Slots are handed on in turn between processes: a pool that ends a program
// while another process waits for a slot lets that slot go, though a job of
// its own waits too; the job then waits behind the other process, and the
// other, once served, behind it.
TEST(MachineSlots, APoolEndingAProgramWhileAnotherProcessWaitsLetsTheSlotGo) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  // Patience beyond any test's time: the turns alone decide.
  const ProgramPool::MachineSlots slots{folder, {0, 1}, std::chrono::hours(1)};
  ProgramPool ours(slots), theirs(slots);
  const int call_a = 0, call_b = 0, call_c = 0;
  auto a1 = ours.take(&call_a), a2 = ours.take(&call_a);
  ASSERT_TRUE(a1 && a2);
  Asking queued(ours, &call_b);  // ours has a queue of its own
  ASSERT_TRUE(eventually([&] { return ours.jobs(&call_b).waiting == 1; }));
  auto c1 = theirs.take(&call_c);  // its own seat
  ASSERT_TRUE(c1.has_value());
  Asking c2(theirs, &call_c);
  ASSERT_TRUE(eventually([&] { return theirs.jobs(&call_c).waiting == 1; }));

  a1.reset();  // theirs waited first: the slot is theirs
  ASSERT_TRUE(eventually([&] { return theirs.slots_held() == 1; }));
  EXPECT_EQ(ours.jobs(&call_b), Jobs{.waiting = 1});
  EXPECT_EQ(theirs.jobs(&call_c), (Jobs{.waiting = 1, .running = 1}));
  // Theirs was served, so ours is ahead now: the slot theirs leaves is
  // ours, and theirs, with nothing running then, starts its next program on
  // its own seat.
  c1.reset();
  ASSERT_TRUE(queued.seated());
  EXPECT_TRUE(c2.seated());
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);
}

// Whether the process `pid` holds a place in the line of `folder`: a ticket
// of its name ("wait-<time>-<pid>") that it keeps locked.
bool holds_a_ticket(const fs::path& folder, pid_t pid) {
  const std::string number = std::to_string(pid);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("wait-") || !name.ends_with(number) || name[name.size() - number.size() - 1] != '-')
      continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    if (locked) return true;
  }
  return false;
}

// A waiter ahead in the line that leaves a free slot untaken, a process
// stopped (Ctrl-Z, a debugger, a frozen cgroup) or one that holds a ticket
// locked and never looks, costs a pool one patience, not one at each slot
// that comes free: the first slot waits for it, and from then on the pool
// passes it over until it goes. The slots come free one at a time from
// another pool; the pool's clock moves only for the first.
TEST(MachineSlots, AWaiterThatTakesNoFreeSlotCostsOnePatienceNotOneAtEachHandOff) {
  struct Case {
    const char* ahead;
    bool stopped_process;
  } cases[] = {{"a ticket held locked", false}, {"a stopped process waiting for a slot", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    const ScratchDir dir;
    const fs::path folder = dir / "seats";
    const std::chrono::milliseconds patience(100);
    ProgramPool theirs({folder, {0, 1, 2}, std::chrono::hours(1)});
    const int call_t = 0;
    std::vector<ProgramPool::Seat> held;
    for (int i = 0; i < 3; ++i) held.push_back(*theirs.take(&call_t));
    ASSERT_EQ(theirs.slots_held(), 3u);

    // The waiter ahead, in the line before ours.
    int ticket = -1;
    pid_t stopped = -1;
    if (c.stopped_process) {
      stopped = ::fork();
      ASSERT_GE(stopped, 0);
      if (stopped == 0) {
        ProgramPool pool({folder, {0, 1, 2}});
        const int call = 0;
        auto own = pool.take(&call);  // its own seat; the next waits for a slot
        auto next = pool.take(&call);
        ::_exit(0);
      }
      ASSERT_TRUE(eventually([&] { return holds_a_ticket(folder, stopped); }));
      ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(stopped, &status, WUNTRACED), stopped);
      ASSERT_TRUE(WIFSTOPPED(status));
    } else {
      ticket = ::open((folder / "wait-00000000000000000001-1").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(ticket, 0);
      ASSERT_EQ(::flock(ticket, LOCK_EX | LOCK_NB), 0);
    }

    ProgramPool ours({folder, {0, 1, 2}, patience}, test_now);
    const int call_a = 0, call_b = 0;
    auto a = ours.take(&call_a);  // its own seat
    ASSERT_TRUE(a.has_value());
    Asking b1(ours, &call_b), b2(ours, &call_b);  // two more, each waiting for a slot
    ASSERT_TRUE(eventually([&] { return ours.jobs(&call_b).waiting == 2 && holds_a_ticket(folder, ::getpid()); }));

    // The first slot that comes free is left to the waiter ahead for the
    // patience (ours has looked at it and left it)...
    held.pop_back();
    const std::size_t looked = ours.looks();
    ASSERT_TRUE(eventually([&] { return ours.looks() >= looked + 2; }));
    EXPECT_EQ(ours.slots_held(), 0u);
    // ... and then taken (by A's program, off the own seat); the next ones
    // are taken as they come, with no patience more.
    move_clock(patience);
    ASSERT_TRUE(eventually([&] { return ours.slots_held() == 1; }));
    held.pop_back();
    ASSERT_TRUE(eventually([&] { return ours.slots_held() == 2; }));
    held.pop_back();
    ASSERT_TRUE(eventually([&] { return ours.slots_held() == 3; }));
    EXPECT_EQ(ours.jobs(&call_b), Jobs{.running = 2});

    if (stopped > 0) {
      ::kill(stopped, SIGKILL);
      ::waitpid(stopped, nullptr, 0);
    }
    if (ticket >= 0) ::close(ticket);
  }
}

// A paused program whose pool has a seat free but no slot takes the first
// slots another pool frees, looked for by its own thread at its watches,
// though no program of its pool ends and no job of it waits. The pool holds
// a place in the line for it only while that thread looks.
TEST(MachineSlots, APausedProgramResumesOnASlotAnotherPoolFrees) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  const ProgramPool::MachineSlots slots{folder, {0, 1}, std::chrono::hours(1)};
  ProgramPool theirs(slots), ours(slots, test_now);
  const int call_t = 0, call_a = 0, call_b = 0;
  auto t1 = theirs.take(&call_t), t2 = theirs.take(&call_t);
  ASSERT_TRUE(t1 && t2);
  Sleeper program;
  ASSERT_GE(program.pidfd, 0);
  auto a = ours.take(&call_a);  // on its own seat
  ASSERT_TRUE(a.has_value());
  a->running(program.pidfd);
  move_clock(ProgramPool::kSlice);
  // B pauses A's program once that has run a slice, and runs on the own seat.
  auto b = ours.take(&call_b);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(ours.jobs(&call_a), Jobs{.paused = 1});
  EXPECT_TRUE(eventually([&] { return program.state() == 'T'; }));
  // No thread of ours looks for a slot yet: no place in the line.
  EXPECT_FALSE(holds_a_ticket(folder, ::getpid()));
  // This thread, A's, watches its program (as process.cpp does at each poll).
  const auto watching = [&](auto until) {
    return eventually([&] {
      (void)a->serve_and_time_paused();
      return until();
    });
  };
  EXPECT_TRUE(watching([&] { return holds_a_ticket(folder, ::getpid()); }));
  // Theirs frees its slots: B moves off the own seat onto the first, and A's
  // program resumes on the second.
  t1.reset();
  ASSERT_TRUE(watching([&] { return ours.slots_held() == 1; }));
  EXPECT_EQ(ours.jobs(&call_a), Jobs{.paused = 1});
  t2.reset();
  ASSERT_TRUE(watching([&] { return ours.jobs(&call_a) == Jobs{.running = 1}; }));
  EXPECT_EQ(ours.slots_held(), 2u);
  EXPECT_TRUE(eventually([&] { return program.state() != 'T'; }));
  a->ended();
}

// A paused program holds no slot: its slot goes to the job seated in its
// place, and it takes one again to resume, in its process's turn: a process
// that waited before it goes first.
TEST(MachineSlots, APausedProgramsSlotGoesToTheJobSeatedInItsPlace) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  const ProgramPool::MachineSlots slots{folder, {0, 1}, std::chrono::hours(1)};
  ProgramPool ours(slots), theirs(slots);
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a1 = ours.take(&call_a);
  a1->running(first.pidfd);
  auto a2 = ours.take(&call_a);
  a2->running(second.pidfd);
  auto own = theirs.take(&call_c);  // theirs runs one on its own seat, and waits for a slot for another
  ASSERT_TRUE(own.has_value());
  Asking elsewhere(theirs, &call_c);
  ASSERT_TRUE(eventually([&] { return theirs.jobs(&call_c).waiting == 1; }));

  auto b = ours.take(&call_b);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(ours.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);
  EXPECT_EQ(theirs.jobs(&call_c), (Jobs{.waiting = 1, .running = 1}));
  b.reset();  // theirs waited first: the slot goes there...
  ASSERT_TRUE(eventually([&] { return theirs.slots_held() == 1; }));
  EXPECT_EQ(ours.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));
  EXPECT_TRUE(eventually([&] { return first.state() == 'T'; }));
  // ... and A's paused program, ahead of theirs now, resumes at the next end
  // of a program of ours, on that program's slot.
  a2->ended();
  a2.reset();
  EXPECT_EQ(ours.jobs(&call_a), Jobs{.running = 1});
  EXPECT_TRUE(eventually([&] { return first.state() != 'T'; }));
  EXPECT_EQ(theirs.jobs(&call_c), (Jobs{.waiting = 1, .running = 1}));
  a1->ended();
}

// A paused program keeps its memory, so the machine keeps no more paused
// than its pause slots, one a slot, and one a process on its own place (the
// own seat, running or paused): at most twice the slots plus one a process
// alive. Beside that many, a call that would pause one more waits in turn.
TEST(MachineSlots, TheMachineKeepsNoMorePausedThanItsPauseSlotsAndOneAProcess) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  const ProgramPool::MachineSlots slots{folder, {0}, std::chrono::hours(1)};
  ProgramPool ours(slots, test_now), theirs(slots, test_now);
  const int call_a = 0, call_b = 0, call_c = 0, call_d = 0, call_e = 0;
  Sleeper first, second, third;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0 && third.pidfd >= 0);
  auto a = ours.take(&call_a);  // on the slot
  a->running(first.pidfd);
  auto c = theirs.take(&call_c);  // on theirs' own seat
  c->running(second.pidfd);
  move_clock(10 * ProgramPool::kSlice);  // long programs
  auto b = ours.take(&call_b);  // pauses A's program on the pause slot
  ASSERT_TRUE(b.has_value());
  b->running(third.pidfd);
  EXPECT_EQ(ours.jobs(&call_a), Jobs{.paused = 1});
  EXPECT_EQ(locked_slots(folder, {0}), 1u);
  // Theirs has the pause slot held by ours and its own place on its own
  // seat: D waits, though C's program has run its slice.
  Asking d(theirs, &call_d);
  ASSERT_TRUE(eventually([&] { return theirs.jobs(&call_d).waiting == 1; }));
  move_clock(ProgramPool::kSlice);
  (void)c->serve_and_time_paused();
  EXPECT_EQ(theirs.jobs(&call_d), Jobs{.waiting = 1});
  EXPECT_EQ(theirs.jobs(&call_c), Jobs{.running = 1});
  // Ours still has its own place. E comes; once B has had as much as A,
  // A's program, paused first, takes its seat back, and once it has run a
  // slice again, E pauses it there.
  Asking e(ours, &call_e);
  ASSERT_TRUE(eventually([&] { return ours.jobs(&call_e).waiting == 1; }));
  move_clock(ProgramPool::kCredit + ProgramPool::kSlice);
  ASSERT_TRUE(eventually([&] { return ours.jobs(&call_a) == Jobs{.running = 1}; }));
  EXPECT_EQ(ours.jobs(&call_e), Jobs{.waiting = 1});
  move_clock(ProgramPool::kSlice);
  ASSERT_TRUE(e.seated());
  EXPECT_EQ(ours.jobs(&call_b), Jobs{.paused = 1});
  EXPECT_EQ(ours.jobs(&call_a), Jobs{.paused = 1});
  EXPECT_EQ(theirs.jobs(&call_d), Jobs{.waiting = 1});
  e.leave();
  b->ended();
  a->ended();
  c->ended();
  b.reset();
  a.reset();
  c.reset();
  EXPECT_TRUE(d.seated());
}

// A process killed while it holds slots gives them back by its death, even
// when a process it forked lives on: the forked one closes its copies of the
// slot files (which would keep them locked) without unlocking its parent's,
// and keeps no descriptor of the folder.
TEST(MachineSlots, AKilledHoldersSlotsComeBackThoughAProcessItForkedLivesOn) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  int ready[2], hold[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(hold[1]);
    ProgramPool pool({folder, {0, 1}});
    const int call = 0;
    auto a = pool.take(&call), b = pool.take(&call);
    if (!a || !b) ::_exit(1);
    if (::fork() == 0) {
      // Lives until the test closes its end of `hold`. It says whether it
      // kept a descriptor of the folder, a slot's or the folder's own.
      struct {
        pid_t self;
        int kept;
      } said{::getpid(), 0};
      for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && (target == folder || target.parent_path() == folder)) ++said.kept;
      }
      if (::write(ready[1], &said, sizeof said) != sizeof said) ::_exit(1);
      char byte;
      while (::read(hold[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  struct {
    pid_t self = -1;
    int kept = 0;
  } said;
  const bool told = ::read(ready[0], &said, sizeof said) == sizeof said;
  ::close(ready[0]);
  const pid_t forked = said.self;
  EXPECT_TRUE(told);
  EXPECT_EQ(said.kept, 0) << "descriptors of the seat folder kept by the fork";
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);  // the fork unlocked none of its parent's
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  const std::size_t locked = locked_slots(folder, {0, 1});
  ::close(hold[1]);
  if (forked > 0) ::kill(forked, SIGKILL);
  ASSERT_EQ(locked, 0u) << "slots kept by the holder's fork";
  ProgramPool ours({folder, {0, 1}});
  const int call = 0;
  auto a = ours.take(&call), b = ours.take(&call);
  EXPECT_TRUE(a && b);
}

// A folder of slots, or a slot file, that another could replace, lock or
// read is not used: the pool counts its seats alone, says why in a debug
// event, and writes nothing there or where a link points.
TEST(MachineSlots, AFolderNotSafelyOursIsNotUsed) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& folder, const fs::path& elsewhere);
  };
  const Case cases[] = {
      {"the folder a link to one of ours",
       [](const fs::path& folder, const fs::path& elsewhere) {
         ::mkdir(elsewhere.c_str(), 0700);
         fs::create_directory_symlink(elsewhere, folder);
       }},
      {"the folder open to others",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         ::chmod(folder.c_str(), 0777);
       }},
      {"the folder another user's",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         if (::chown(folder.c_str(), 65534, 65534) != 0) fs::remove(folder);  // not root: no such case
       }},
      {"a slot file a link",
       [](const fs::path& folder, const fs::path& elsewhere) {
         ::mkdir(folder.c_str(), 0700);
         fs::create_symlink(elsewhere, folder / "slot-1");
       }},
      {"a slot file open to others",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         ::close(::open((folder / "slot-1").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
         ::chmod((folder / "slot-1").c_str(), 0666);
       }},
      {"a slot file a FIFO",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         ::mkfifo((folder / "slot-1").c_str(), 0600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    const fs::path folder = dir / "seats", elsewhere = dir / "elsewhere";
    c.make(folder, elsewhere);
    if (!fs::exists(fs::symlink_status(folder))) continue;
    log::ScopedLogCapture capture;
    ProgramPool pool({folder, {0, 1}}), other({folder, {0, 1}});
    const int call = 0;
    // Counted alone: each pool seats both of its jobs, and none waits.
    auto a = pool.take(&call), b = pool.take(&call);
    Asking c1(other, &call), c2(other, &call);
    EXPECT_TRUE(a && b && c1.seated() && c2.seated());
    const auto events = capture.events();
    const bool said = std::any_of(events.begin(), events.end(), [&](const log::Event& e) {
      return e.level == log::Level::Debug && e.field("folder") != nullptr && *e.field("folder") == folder.string() &&
             e.field("why") != nullptr && !e.field("why")->empty();
    });
    EXPECT_TRUE(said);
    // Nothing made where a link points: the folder of ours stays empty, and
    // no file appears where a slot's link leads.
    EXPECT_TRUE(!fs::exists(elsewhere) || fs::is_empty(elsewhere));
  }
}

// A mount namespace of the calling process's own (forked for a test, one
// thread) with an empty /tmp of its own: what other processes left in the
// machine's /tmp is not seen there, and nothing made there is left in it.
// Made as root; else in a user namespace of its own, the user and group
// mapped to themselves. "" when made, else why not.
std::string own_tmp() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace of its own: ") + std::strerror(errno);
    const auto write = [](const char* file, const std::string& text) {
      std::ofstream out(file);
      out << text;
      out.flush();
      return out.good();
    };
    const std::string user = std::to_string(uid) + " " + std::to_string(uid) + " 1";
    const std::string group = std::to_string(gid) + " " + std::to_string(gid) + " 1";
    if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", user) ||
        !write("/proc/self/gid_map", group))
      return "no user of its own mapped";
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("no private mounts: ") + std::strerror(errno);
  if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
    return std::string("no /tmp of its own: ") + std::strerror(errno);
  return "";
}

// The process's pool takes the slots of its CPUs' numbers in a folder of the
// user's own in /tmp, whatever TMPDIR says (it is often a process's own):
// made owner-only, with an empty owner-only file per slot, left when the
// programs have ended (it is where the processes meet, not temporary data).
//
// The one test of the machine's own folder, in a /tmp of its own: a folder
// another process made there (one open to others, which is rightly not
// used) or slots it holds decide nothing, and the test leaves nothing in the
// machine's /tmp.
TEST(MachineSlots, TheProcessPoolsSlotsAreFilesOfTheUsersOwnFolderInTmp) {
  const fs::path folder = machine_slot_folder();
  EXPECT_EQ(folder, "/tmp/vormell-seats-" + std::to_string(::geteuid()));
  const std::string answer = extractor::testing::answer_of_forked([&]() -> std::string {
    if (const std::string why = own_tmp(); !why.empty()) return why;
    const ScratchDir tmp;
    use_slot_folder(folder);  // the machine's own, not this test program's
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const auto run = run_program("true", {});
    if (!run || !run->success()) return "the program did not run";
    if (!fs::is_empty(tmp.path())) return "the program's run left files in TMPDIR";
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return "no folder " + folder.string();
    if (!S_ISDIR(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != ::geteuid())
      return folder.string() + " not an owner-only folder of the user's";
    cpu_set_t mine;
    if (::sched_getaffinity(0, sizeof mine, &mine) != 0) return "no affinity";
    std::string wrong;
    std::size_t slots = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && slots < allowed_cpus(); ++cpu) {
      if (!CPU_ISSET(cpu, &mine)) continue;
      ++slots;
      const fs::path slot = folder / ("slot-" + std::to_string(cpu));
      if (::lstat(slot.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 || (st.st_mode & 077) != 0 ||
          st.st_uid != ::geteuid())
        wrong += " " + slot.filename().string();
    }
    return wrong.empty() ? "" : "not empty owner-only files of the user's:" + wrong;
  });
  EXPECT_EQ(answer, "");
}

// A process forked while every seat is taken, by programs the pool may
// pause, starts with an empty pool of its own: it never stops or resumes
// ours, its first program runs at once on its own seat, and a second, the
// machine's slots being ours, waits for one of ours to end and then runs.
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
  int asking[2];
  ASSERT_EQ(::pipe2(asking, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Its first program (of no call) at once; a second on a thread, and this
    // one tells the parent once that program's job waits, so the parent
    // frees a seat only then.
    const auto first = run_program("true", {});
    if (!first || !first->success()) ::_exit(3);
    const int own_call = 0;
    auto held = program_pool().take(&own_call);  // its own seat, held meanwhile
    if (!held) ::_exit(4);
    std::atomic<int> ran{-1};
    std::thread program([&] {
      const auto run = run_program("true", {});
      ran = run && run->success() ? 1 : 0;
    });
    const bool waits = eventually([&] { return program_pool().jobs(nullptr).waiting == 1 || ran != -1; });
    const char said = waits && ran == -1 ? 'w' : 'n';
    if (::write(asking[1], &said, 1) != 1) ::_exit(2);
    program.join();
    ::_exit(&program_pool() != &ours && said == 'w' && ran == 1 ? 0 : 1);
  }
  ::close(asking[1]);
  char said = 0;
  EXPECT_EQ(::read(asking[0], &said, 1), 1);
  ::close(asking[0]);
  EXPECT_EQ(said, 'w') << "the child's second program did not wait for a slot of ours";
  // Two of ours end: the child's program on its own seat moves onto the
  // first slot, and its second program runs on the other.
  for (int i = 0; i < 2 && !seats.empty(); ++i) {
    seats.back().ended();
    seats.pop_back();
  }
  int status = 0;
  bool reaped = false;
  const bool ended = eventually([&] { return reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child); });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "the child never had a slot";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  for (const auto& program : programs) {
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, program->pid, &info, WSTOPPED | WCONTINUED | WNOHANG), 0);
    EXPECT_EQ(info.si_pid, 0) << "the child stopped or resumed a program of ours";
  }
  for (auto& seat : seats) seat.ended();
}

}  // namespace
}  // namespace vormell::programs
