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
#include "extractor_test_support.hpp"

extern char** environ;

namespace vormell::extractor {
namespace {

using testing::ScopedEnv;
using testing::ScratchDir;

TEST(DescribeExit, ExitStatusOrSignal) {
  const struct {
    ExitStatus status;
    const char* text;
  } cases[] = {
      {{false, 0}, "exit status: 0"},
      {{false, 3}, "exit status: 3"},
      {{true, 9}, "signal: 9 (SIGKILL)"},
      {{true, 11}, "signal: 11 (SIGSEGV)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_exit(c.status), c.text);
}

TEST(PathArgument, NeverLooksLikeAnOption) {
  const struct {
    const char* path;
    const char* argument;
  } cases[] = {
      {"-scan.pdf", "./-scan.pdf"},
      {"-", "./-"},
      {"--help", "./--help"},
      {"dir/-scan.pdf", "dir/-scan.pdf"},
      {"/tmp/-a.pdf", "/tmp/-a.pdf"},
      {"a.pdf", "a.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_argument(c.path), c.argument);
}

TEST(RunProgram, ReportsHowTheChildEnded) {
  const ScratchDir bin;
  bin.write_program("ends", "echo out; echo noise >&2; exit 7");
  bin.write_program("killed", "kill -9 $$");
  bin.write_program("args", "printf '[%s]' \"$@\"");
  const ScopedEnv path("PATH", bin.path().string());

  auto ended = run_program("ends", {}, {.capture_output = true});
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->status.code, 7);
  EXPECT_FALSE(ended->status.signaled);
  EXPECT_EQ(ended->output, "out\n");  // standard error is not mixed in

  auto killed = run_program("killed", {}, {.capture_output = true});
  ASSERT_TRUE(killed.has_value());
  EXPECT_EQ(describe_exit(killed->status), "signal: 9 (SIGKILL)");

  // Arguments arrive as given, with no shell in between to split or expand them.
  auto args = run_program("args", {"a b", "$HOME", "*", ""}, {.capture_output = true});
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(args->output, "[a b][$HOME][*][]");

  auto missing = run_program("no-such-program", {}, {.capture_output = true});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// The program is looked for as execvp looks for it: the first directory of
// PATH where it may run, passing over one where it is not executable, which
// is then the error should no other have it; a name with a '/' is itself.
TEST(RunProgram, FindsTheProgramAsTheSearchPathSays) {
  const ScratchDir dir;
  for (const char* sub : {"denied", "runs"}) std::filesystem::create_directory(dir / sub);
  dir.write_program("runs/tool", "echo runs");
  for (const char* denied : {"denied/tool", "denied/only"}) {
    dir.write(denied, "#!/bin/sh\necho denied\n");
    std::filesystem::permissions(dir / denied, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  const struct {
    std::vector<const char*> path;  // PATH, its directories in order
    bool unset;
    std::string program;
    const char* seen;  // the output, or the error
  } cases[] = {
      {{"denied", "runs"}, false, "tool", "runs\n"},
      {{"denied"}, false, "only", "Permission denied"},
      {{"denied", "runs"}, false, "only", "Permission denied"},  // not found later: the denial stays the error
      {{"runs"}, false, "no-such-program", "No such file or directory"},
      {{"denied"}, false, dir.file("runs/tool"), "runs\n"},
      {{}, false, "sh", "No such file or directory"},  // an empty PATH names the current directory only
      {{}, true, "sh", "found\n"},                    // no PATH: the system's default one
  };
  for (const auto& c : cases) {
    std::string path;
    for (const char* sub : c.path) {
      if (!path.empty()) path += ':';
      path += dir.file(sub);
    }
    const ScopedEnv scoped("PATH", path);
    if (c.unset) ::unsetenv("PATH");
    auto run = run_program(c.program, {"-c", "echo found"}, {.capture_output = true});
    EXPECT_EQ(run ? run->output : run.error(), c.seen) << c.program << " on " << path;
  }
}

TEST(RunProgram, EnvironmentDefaultsYieldToTheCallersOwnValues) {
  const ScopedEnv marker("VORMELL_TEST_MARK", "kept");
  const struct {
    const char* callers;  // nullptr: the caller sets none
    const char* seen;
  } cases[] = {
      {nullptr, "1|kept\n"},
      {"4", "4|kept\n"},
  };
  for (const auto& c : cases) {
    std::optional<ScopedEnv> callers;
    if (c.callers) callers.emplace("VORMELL_TEST_LIMIT", c.callers);
    auto run = run_program("sh", {"-c", "echo \"$VORMELL_TEST_LIMIT|$VORMELL_TEST_MARK\""},
                           {.capture_output = true, .env_defaults = {{"VORMELL_TEST_LIMIT", "1"}}});
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_EQ(run->output, c.seen) << (c.callers ? c.callers : "unset");
  }
  // Our own environment is left as it was.
  EXPECT_EQ(::getenv("VORMELL_TEST_LIMIT"), nullptr);
}

TEST(RunProgram, CapturesOutputLargerThanAPipeAndGivesTheChildNoInput) {
  // More than a pipe holds is read while the child writes it, kept or dropped.
  for (const bool capture : {true, false}) {
    auto big = run_program("head", {"-c", "3000000", "/dev/zero"}, {.capture_output = capture});
    ASSERT_TRUE(big.has_value());
    EXPECT_TRUE(big->status.success()) << capture;
    EXPECT_EQ(big->output.size(), capture ? 3000000u : 0u);
  }

  // cat with no file reads standard input: it must end at once, not wait,
  // and find nothing there, whatever another process left at /dev/null.
  auto reader = run_program("cat", {}, {.capture_output = true});
  ASSERT_TRUE(reader.has_value());
  EXPECT_TRUE(reader->status.success());
  EXPECT_EQ(reader->output, "");
}

// A descriptor of ours that is not close-on-exec stays ours: the child has
// its three streams and nothing else.
TEST(RunProgram, TheChildGetsNoOtherDescriptorOfOurs) {
  const ScratchDir dir;
  const int inheritable = ::open(dir.file("ours").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(inheritable, 3);
  const std::string fd = std::to_string(inheritable);
  auto run = run_program("sh", {"-c", "test -e /proc/$$/fd/" + fd + " && echo open; test -e /proc/$$/fd/2 && echo 2"},
                         {.capture_output = true});
  ::close(inheritable);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->output, "2\n");
}

// The children's standard error is kept for the log, never passed to ours.
TEST(RunProgram, StandardErrorIsKeptNotPassedOn) {
  const ScratchDir dir;
  const std::string ours = dir.file("fd2");
  const int saved = ::dup(2);
  const int file = ::open(ours.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  ::close(file);
  auto run = run_program("sh", {"-c", "head -c 10000 /dev/zero | tr '\\0' x >&2; echo LAST >&2; exit 3"});
  ::dup2(saved, 2);
  ::close(saved);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->status.code, 3);
  EXPECT_EQ(run->error_tail.size(), kErrorTailBytes);
  EXPECT_TRUE(run->error_tail.ends_with("xxxxLAST\n"));
  EXPECT_EQ(testing::read_file(ours), "");
}

TEST(RunProgram, AChildPastItsTimeLimitOrOfACancelledCallIsKilled) {
  const auto started = std::chrono::steady_clock::now();
  auto slow = run_program("sleep", {"30"}, {.time_limit = std::chrono::seconds(1)});
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(slow->stopped, Stopped::TimedOut);
  EXPECT_FALSE(slow->success());
  EXPECT_EQ(failure_text("sleep", *slow, std::chrono::seconds(1)), "sleep was stopped after its time limit of 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  Cancellation call;
  const CancellationScope scope(&call);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    call.cancel();
  });
  auto cancelled = run_program("sleep", {"30"});
  canceller.join();
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->stopped, Stopped::Cancelled);
  EXPECT_EQ(failure_text("sleep", *cancelled, {}), "sleep was stopped: the call was cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

  // A cancelled call starts no more children.
  auto refused = run_program("true", {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "cancelled");
}

// A process forked while another thread starts programs has no copy of a
// pipe end of theirs open for writing: the reader would not see the end of
// the program's output until that process exits.
TEST(RunProgram, AProcessForkedWhileProgramsStartHasNoEndOfTheirPipes) {
  constexpr int kLookedAt = 1024;
  // What the test process had open already is not the starts' (the test may
  // have inherited a pipe).
  std::vector<bool> ours_before(kLookedAt);
  for (int fd = 0; fd < kLookedAt; ++fd) ours_before[fd] = ::fcntl(fd, F_GETFD) >= 0;
  std::atomic<bool> done{false};
  std::thread starter([&] {
    while (!done) ASSERT_TRUE(run_program("true", {}).has_value());
  });
  int copied = 0;
  for (int i = 0; i < 200; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd = 3; fd < kLookedAt; ++fd) {
        struct stat st;
        const int flags = ::fcntl(fd, F_GETFL);
        if (!ours_before[fd] && flags >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
            (flags & O_ACCMODE) == O_WRONLY)
          ::_exit(1);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++copied;
  }
  done = true;
  starter.join();
  EXPECT_EQ(copied, 0);
}

// However many threads of a call run children at once, no more than the
// pool's seats run at the same time.
TEST(RunProgram, ChildrenShareThePoolsSeats) {
  const ScratchDir dir;
  const std::string running = dir.file("running");
  ::mkdir(running.c_str(), 0700);
  const std::string seen = dir.file("seen");
  // Each child notes how many are running with it, itself included.
  const std::string body = "touch " + running + "/$$; ls " + running + " | wc -l >> " + seen +
                           "; sleep 0.2; rm " + running + "/$$";
  const std::size_t seats = program_pool().seats();
  std::vector<std::thread> calls;
  for (std::size_t i = 0; i < 3 * seats; ++i)
    calls.emplace_back([&] { ASSERT_TRUE(run_program("sh", {"-c", body}).has_value()); });
  for (auto& t : calls) t.join();
  std::istringstream counts(testing::read_file(seen));
  std::size_t most = 0, lines = 0;
  for (std::size_t n; counts >> n; ++lines) most = std::max(most, n);
  EXPECT_EQ(lines, 3 * seats);
  EXPECT_LE(most, seats);
  if (seats > 1) {
    EXPECT_GT(most, 1u);
  }
}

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
