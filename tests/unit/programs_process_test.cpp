#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>
#include <vector>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/base/cancel.hpp"
#include "core/base/temp.hpp"
#include "core/extractor/ocr.hpp"
#include "core/extractor/pdf.hpp"
#include "core/programs/process.hpp"
#include "extractor_test_support.hpp"
#include "tests/support/scoped_disposition.hpp"
#include "tests/support/waiting.hpp"

extern char** environ;

// How many looks at the status of a child that another reaped find none yet
// (ESRCH), as the system's may for a moment after the reap; none outside the
// test that sets it. `g_looks_refused` counts them.
std::atomic<int> g_looks_without_status{0}, g_looks_refused{0};

extern "C" bool vormell_test_no_status_yet(int look) {
  if (look >= g_looks_without_status.load()) return false;
  ++g_looks_refused;
  return true;
}

namespace vormell::programs {
namespace {

using extractor::testing::answer_of_forked;
using extractor::testing::ScopedEnv;
using extractor::testing::ScratchDir;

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
    EXPECT_EQ(run ? run->output : run.error().why, c.seen) << c.program << " on " << path;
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
    ASSERT_TRUE(run.has_value()) << run.error().why;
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
  ASSERT_TRUE(run.has_value()) << run.error().why;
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
  ASSERT_TRUE(run.has_value()) << run.error().why;
  EXPECT_EQ(run->status.code, 3);
  EXPECT_EQ(run->error_tail.size(), kErrorTailBytes);
  EXPECT_TRUE(run->error_tail.ends_with("xxxxLAST\n"));
  EXPECT_EQ(extractor::testing::read_file(ours), "");
}

TEST(RunProgram, AChildPastItsTimeLimitOrOfACancelledCallIsKilled) {
  const auto started = std::chrono::steady_clock::now();
  auto slow = run_program("sleep", {"30"}, {.time_limit = std::chrono::seconds(1)});
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(slow->stopped, Stopped::TimedOut);
  EXPECT_FALSE(slow->success());
  EXPECT_EQ(failure_text("sleep", *slow, std::chrono::seconds(1)),
            "sleep was stopped after its time limit of 1 s of its own time");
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
  EXPECT_EQ(refused.error().reason, StartFailure::Reason::Cancelled);
  EXPECT_TRUE(start_error("true", refused.error(), "Install it").is_cancelled());
}

// A stand-in that spins until it has had `ticks` hundredths of a second of
// CPU time, as /proc tells its own, and then says so.
std::string spinner(int ticks) {
  return "while read -r _ _ _ _ _ _ _ _ _ _ _ _ _ user system _ < /proc/$$/stat && [ $((user + system)) -lt " +
         std::to_string(ticks) + " ]; do :; done; echo spun";
}

// Pins the calling process, single-threaded (`answer_of_forked`), to one CPU
// of those it may use, and starts `count` busy loops there beside it, which
// end with it: the pids of the loops.
std::vector<pid_t> busy_loops_on_one_cpu(int count) {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) return {};
  std::vector<pid_t> loops;
  const pid_t parent = ::getpid();
  for (int i = 0; i < count; ++i) {
    const pid_t loop = ::fork();
    if (loop == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(0);
      for (;;) asm volatile("");
    }
    if (loop > 0) loops.push_back(loop);
  }
  return loops;
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  return static_cast<bool>(out << text << std::flush);
}

// A cgroup of the test's own with a CPU quota of a quarter of a CPU (25 ms
// in each 100 ms), under the CPU controller of cgroup v1, or of cgroup v2
// where its root hands the controller down; removed at its end. None where
// no such controller is mounted or the test may not make one (not root).
class QuarterOfACpu {
 public:
  QuarterOfACpu() {
    std::istringstream mounts(extractor::testing::read_file("/proc/self/mountinfo"));
    for (std::string line; dir_.empty() && std::getline(mounts, line);) {
      const auto dash = line.find(" - ");
      if (dash == std::string::npos) continue;
      std::istringstream before(line.substr(0, dash)), after(line.substr(dash + 3));
      std::string id, parent, device, root, point, type, source, options;
      if (!(before >> id >> parent >> device >> root >> point) || !(after >> type >> source >> options)) continue;
      const std::string name = point + "/vormell-test-" + std::to_string(::getpid());
      bool quota = false;
      if (type == "cgroup" && ("," + options + ",").find(",cpu,") != std::string::npos) {
        quota = ::mkdir(name.c_str(), 0700) == 0 && write_text(name + "/cpu.cfs_period_us", "100000") &&
                write_text(name + "/cpu.cfs_quota_us", "25000");
      } else if (type == "cgroup2" &&
                 (" " + extractor::testing::read_file(point + "/cgroup.subtree_control")).find(" cpu") !=
                     std::string::npos) {
        quota = ::mkdir(name.c_str(), 0700) == 0 && write_text(name + "/cpu.max", "25000 100000");
      } else {
        continue;
      }
      if (quota) dir_ = name;
      else ::rmdir(name.c_str());
    }
  }
  ~QuarterOfACpu() {
    // Once its last process has been reaped.
    if (!dir_.empty()) vormell::testing::wait_until([&] { return ::rmdir(dir_.c_str()) == 0 || errno != EBUSY; });
  }
  QuarterOfACpu(const QuarterOfACpu&) = delete;
  QuarterOfACpu& operator=(const QuarterOfACpu&) = delete;

  bool made() const { return !dir_.empty(); }
  // Moves the calling process, and so the programs it starts, into it.
  bool join() const { return write_text(dir_ + "/cgroup.procs", std::to_string(::getpid())); }

 private:
  std::string dir_;
};

// Hides /proc from the calling process, single-threaded: a mount namespace of
// its own, with an empty file system over /proc. Root makes it; a user
// namespace of its own lets anyone else.
bool without_proc() {
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// A limit counts the program's own time: a program starved of CPU time by
// busy loops on its one CPU, or by a CPU quota, ends past its limit in wall
// time, a wrapper's child doing the work too; one that sleeps past its
// limit is stopped at it; one that never gets as much of a CPU as its limit
// in all is stopped at the bound in all (four times its limit), its share of
// a sixteenth of the CPU far below the quarter it would need. Where the
// system tells no wait for a CPU (no /proc here), wall time counts. Each
// case runs in a process of its own, which it pins, moves into a cgroup or
// strips of its /proc.
//
// The spinners that end need 0.09 s of CPU time beside 15 busy loops (1.44
// s in a sixteenth of the CPU, past the limit of 1 s), or 0.3 s in a
// quarter of a CPU (1.2 s): within the bound in all of 4 s still with 28
// other processes running on that CPU, or with others taking two thirds
// of the CPU that the quota's spinner runs on.
TEST(RunProgram, ALimitCountsTheProgramsOwnTime) {
  constexpr auto kLimit = std::chrono::seconds(1);
  constexpr int kBusyLoops = 15;
  const std::string stopped = "sh was stopped after its time limit of 1 s";
  const QuarterOfACpu quarter;
  const struct {
    const char* what;
    std::string command;
    int busy_loops;  // beside it on its one CPU; 0: none, on the process's CPUs
    bool quota;      // in `quarter`
    bool proc;       // false: run where /proc is hidden
    std::string answer;
  } cases[] = {
      {"spins beside busy loops", spinner(9), kBusyLoops, false, true, "spun\n|ended"},
      {"a wrapper's child spins beside busy loops", "sh -c '" + spinner(9) + "'; true", kBusyLoops, false, true,
       "spun\n|ended"},
      // Where no cgroup can be made, busy loops starve it instead.
      {"spins under a quota of a quarter of a CPU", quarter.made() ? spinner(30) : spinner(9),
       quarter.made() ? 0 : kBusyLoops, quarter.made(), true, "spun\n|ended"},
      {"sleeps past its limit", "exec sleep 30", 0, false, true, "|" + stopped + " of its own time"},
      {"spins past its limit beside busy loops", spinner(3000), kBusyLoops, false, true,
       "|" + stopped + " (4 s in all: the machine gave it too little CPU time)"},
      {"sleeps past its limit, no /proc", "exec sleep 30", 0, false, false, "|" + stopped + " of wall time"},
  };
  for (const auto& c : cases) {
    const std::string answer = answer_of_forked([&]() -> std::string {
      if (c.quota && !quarter.join()) return "not in the cgroup";
      if (!c.proc && !without_proc()) return "/proc not hidden";
      const std::vector<pid_t> loops = busy_loops_on_one_cpu(c.busy_loops);
      if (loops.size() != static_cast<std::size_t>(c.busy_loops)) return "no busy loops";
      const auto run = run_program("sh", {"-c", c.command}, {.capture_output = true, .time_limit = kLimit});
      for (const pid_t loop : loops) {
        ::kill(loop, SIGKILL);
        ::waitpid(loop, nullptr, 0);
      }
      if (!run) return "not started: " + run.error().why;
      return run->output + "|" + (run->success() ? "ended" : failure_text("sh", *run, kLimit));
    });
    EXPECT_EQ(answer, c.answer) << c.what;
  }
}

// A program with no time limit serves the pool at each watch as any other
// does: paused for another call's program, it takes its seat back at its
// turn, though no other thread serves the pool meanwhile.
TEST(RunProgram, AProgramWithNoTimeLimitTakesItsSeatBackAtItsTurn) {
  using Jobs = ProgramPool::Jobs;
  using vormell::testing::wait_until;
  ProgramPool& pool = program_pool();
  // Every seat but one held by a call whose seats hold nothing to pause.
  const int holder = 0;
  std::vector<ProgramPool::Seat> held;
  for (std::size_t i = 0; i + 1 < pool.seats(); ++i) {
    auto seat = pool.take(&holder);
    ASSERT_TRUE(seat.has_value());
    held.push_back(std::move(*seat));
  }
  Cancellation unlimited_call, other_call;
  std::optional<ProgramRun> run;
  std::thread unlimited([&] {
    const CancellationScope scope(&unlimited_call);
    if (auto ran = run_program("sleep", {"30"})) run = std::move(*ran);
  });
  EXPECT_TRUE(wait_until([&] { return pool.jobs(&unlimited_call) == Jobs{.running = 1}; }));
  {
    const CancellationScope scope(&other_call);
    // Seated once the unlimited program has run a slice, which it pauses;
    // never watched, so it never serves the pool.
    auto other = start_program("sleep", {"30"});
    ASSERT_TRUE(other.has_value()) << other.error().why;
    EXPECT_EQ(pool.jobs(&unlimited_call), Jobs{.paused = 1});
    EXPECT_TRUE(wait_until([&] { return pool.jobs(&unlimited_call) == Jobs{.running = 1}; }));
    EXPECT_EQ(pool.jobs(&other_call), Jobs{.paused = 1});
  }
  unlimited_call.cancel();
  unlimited.join();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->stopped, Stopped::Cancelled);
}

// The caller is stopped (Ctrl-Z, a debugger, a frozen group) while its
// program runs on in a group of its own and ends; the caller resumes past
// the program's limit. The program ended, so its whole text counts, as when
// the caller was never stopped; one that has not ended when the caller
// resumes is timed out.
TEST(RunProgram, AProgramThatEndedWhileTheCallerWasStoppedPastItsLimitCountsAsEnded) {
  // Long enough for the caller to be stopped before it, on a loaded machine;
  // the caller that is never stopped has all the time it needs.
  constexpr auto kLimit = std::chrono::seconds(2);
  using vormell::testing::wait_until;
  const struct {
    const char* what;
    bool stopped;
    bool ends;  // while the caller is stopped
    std::string answer;
    std::chrono::milliseconds limit = kLimit;
  } cases[] = {
      {"never stopped", false, true, "page text\n|ended", std::chrono::seconds(60)},
      {"stopped past the limit", true, true, "page text\n|ended"},
      {"stopped past the limit, running on", true, false, "|timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDir dir;
    const std::string started = dir.file("started");
    int go[2], answer[2];
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(answer, O_CLOEXEC), 0);
    const pid_t caller = ::fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
      // The stand-in writes its pid, waits for a line and gives its text.
      const auto run = run_program("sh", {"-c", "echo $$ > " + started + "; read line; echo page text"},
                                   {.capture_output = true, .time_limit = c.limit, .input = go[0]});
      const std::string text = !run ? "not started"
                               : run->output + (run->stopped == Stopped::TimedOut ? "|timed out"
                                                : run->success()                   ? "|ended"
                                                                                   : "|failed");
      ::_exit(::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(go[0]);
    ::close(answer[1]);
    std::string pid;
    ASSERT_TRUE(wait_until([&] {
      pid = extractor::testing::read_file(started);
      return pid.ends_with('\n');
    }));
    pid.pop_back();
    if (c.stopped) {
      ASSERT_EQ(::kill(caller, SIGSTOP), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(caller, &status, WUNTRACED), caller);
      ASSERT_TRUE(WIFSTOPPED(status));
    }
    if (c.ends) {
      ASSERT_EQ(::write(go[1], "\n", 1), 1);
      // Ended: a zombie, which nobody reaps while the caller is stopped.
      if (c.stopped) {
        ASSERT_TRUE(wait_until([&] {
          const std::string stat = extractor::testing::read_file("/proc/" + pid + "/stat");
          const auto paren = stat.rfind(')');
          return paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] == 'Z';
        }));
      }
    }
    if (c.stopped) {
      std::this_thread::sleep_for(2 * kLimit);  // past the limit on any clock
      ASSERT_EQ(::kill(caller, SIGCONT), 0);
    }
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::close(answer[0]);
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    EXPECT_EQ(got, c.answer);
  }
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
  std::istringstream counts(extractor::testing::read_file(seen));
  std::size_t most = 0, lines = 0;
  for (std::size_t n; counts >> n; ++lines) most = std::max(most, n);
  EXPECT_EQ(lines, 3 * seats);
  EXPECT_LE(most, seats);
  if (seats > 1) {
    EXPECT_GT(most, 1u);
  }
}

using vormell::testing::ScopedDisposition;

void on_signal(int) {}

// A caller's SIGCHLD handler that reaps whatever child has ended.
void reap_any_child(int) {
  const int saved = errno;
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

// A caller that ignores SIGCHLD has the system reap its children as they
// end; one whose handler reaps any child that ended takes them itself.
// Either way, how ours ended still reaches us, also when the system's first
// looks at the status of a reaped child find none yet, as they may for a
// moment after the reap. SIGCHLD also comes from elsewhere meanwhile, so
// that the handler runs while ours end.
TEST(RunProgram, ReportsHowTheChildEndedWhateverTheCallerDoesWithSigchld) {
  const ScratchDir bin;
  bin.write_program("ends", "exit 3");
  bin.write_program("killed", "kill -9 $$");
  const ScopedEnv path("PATH", bin.path().string());
  const struct {
    const char* caller;
    void (*disposition)(int);
    int looks_without_status;
  } cases[] = {
      {"ignores SIGCHLD", SIG_IGN, 0},
      {"ignores SIGCHLD, no status at first", SIG_IGN, 3},
      {"reaps in a handler", reap_any_child, 0},
      {"reaps in a handler, no status at first", reap_any_child, 3},
  };
  for (const auto& c : cases) {
    const ScopedDisposition sigchld(SIGCHLD, c.disposition);
    g_looks_without_status = c.looks_without_status;
    g_looks_refused = 0;
    std::atomic<bool> done{false};
    std::thread sender([&] {
      while (!done) {
        ::kill(::getpid(), SIGCHLD);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    for (int i = 0; i < 20; ++i) {
      const auto ended = run_program("ends", {});
      const auto killed = run_program("killed", {});
      if (!ended || !killed) {
        ADD_FAILURE() << c.caller << ": not started";
        break;
      }
      EXPECT_EQ(describe_exit(ended->status), "exit status: 3") << c.caller;
      EXPECT_EQ(describe_exit(killed->status), "signal: 9 (SIGKILL)") << c.caller;
    }
    done = true;
    sender.join();
    g_looks_without_status = 0;
    // The system reaps every child of a caller that ignores SIGCHLD: each
    // status was read back from its pidfd. (A handler may or may not have
    // been first.)
    if (c.disposition == SIG_IGN && c.looks_without_status > 0) {
      EXPECT_EQ(g_looks_refused, 40 * c.looks_without_status) << c.caller;
    }
  }
}

// A start that fails says why, and "not found" only of a program that is on
// no path of the search path. Each runs in a process of its own, which the
// limits it lowers would cripple.
TEST(StartProgram, AFailedStartSaysWhatHappened) {
  const ScratchDir dir;
  const auto executable = [&](const char* name, const std::string& body) {
    dir.write(name, body);
    std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all);
  };
  executable("no-interpreter-line", "echo run by a shell\n");  // not run through one
  executable("lost-interpreter", "#!/no/such/interpreter\n");
  dir.write("not-executable", "#!/bin/sh\necho ran\n");
  const auto none = [] { return true; };
  const auto descriptors_exhausted = [] {
    const rlimit few{16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    return errno == EMFILE;
  };
  // RLIMIT_NPROC binds no root process: the start is made as nobody.
  const auto processes_exhausted = [] {
    const rlimit no_more{0, 0};
    return ::setrlimit(RLIMIT_NPROC, &no_more) == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 &&
           ::setuid(65534) == 0;
  };
  const struct {
    const char* what;
    std::string program;
    std::function<bool()> prepare;  // false: the case cannot be made here
    const char* text;
  } cases[] = {
      {"missing", "no-such-program", none, "no-such-program not found (No such file or directory)"},
      {"not executable", "not-executable", none, "not-executable could not be started (Permission denied)"},
      {"no #! line", "no-interpreter-line", none, "no-interpreter-line could not be started (Exec format error)"},
      {"interpreter missing", "lost-interpreter", none,
       "lost-interpreter could not be started (No such file or directory)"},
      {"descriptors exhausted", "/bin/true", descriptors_exhausted,
       "/bin/true could not be started (Too many open files)"},
      {"processes exhausted", "/bin/true", processes_exhausted,
       "/bin/true could not be started (clone: Resource temporarily unavailable)"},
  };
  const ScopedEnv path("PATH", dir.path().string());
  std::vector<std::string> not_made;
  for (const auto& c : cases) {
    const std::string answer = answer_of_forked([&]() -> std::string {
      if (!c.prepare()) return "not made";
      const auto run = run_program(c.program, {});
      if (run) return "started";
      const bool found = run.error().reason != StartFailure::Reason::NotFound;
      return start_failure_text(c.program, run.error()) + (found ? "" : " [NotFound]");
    });
    if (answer == "not made") {
      not_made.push_back(c.what);
      continue;
    }
    const bool not_found = std::string_view(c.text).find(" not found ") != std::string_view::npos;
    EXPECT_EQ(answer, std::string(c.text) + (not_found ? " [NotFound]" : "")) << c.what;
  }
  if (!not_made.empty()) GTEST_SKIP() << "not made here (needs root): " << not_made.front();
}

// A document given to a child is its own descriptor 3, which it opens anew
// by its own entry in /proc: from the start, whatever our offset, which it
// leaves alone; and it has no other descriptor of ours.
TEST(RunProgram, TheChildOpensItsDocumentAsItsOwnDescriptor) {
  const ScratchDir tmp;
  const ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  const auto document = write_temp_file("the document's bytes");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const off_t end = ::lseek(document->fd(), 0, SEEK_CUR);
  const struct {
    const char* name;
    int input;  // its standard input too, or a pipe already closed
  } cases[] = {{"document alone", -1}, {"also its standard input", document->fd()}};
  for (const auto& c : cases) {
    auto run = run_program("sh", {"-c", std::string("cat ") + kDocumentPath + "; ! test -e /proc/$$/fd/4 || echo 4"},
                           {.capture_output = true, .input = c.input, .document = document->fd()});
    ASSERT_TRUE(run.has_value()) << c.name << ": " << run.error().why;
    EXPECT_TRUE(run->success()) << c.name;
    EXPECT_EQ(run->output, "the document's bytes") << c.name;
    EXPECT_EQ(::lseek(document->fd(), 0, SEEK_CUR), end) << c.name;
  }
}

// A child that cannot open its document where it looks for it (no /proc, or
// a /proc of a PID namespace in which it is not) is not started, and says
// why, rather than failing later with nothing but an exit status.
TEST(StartProgram, AChildThatCannotOpenItsDocumentSaysWhy) {
  const ScratchDir tmp;
  const ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  const auto document = write_temp_file("%PDF-1.4");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  // A mount namespace of the forked process's own, so that its /proc is
  // changed for it alone.
  const auto own_mounts = [] {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  };
  const auto no_proc = [&] { return own_mounts() && ::umount2("/proc", MNT_DETACH) == 0; };
  // The /proc of a new PID namespace, mounted by its first process, which
  // then ends: this process is in none of it. A helper makes the namespace,
  // so that this process's own children are still made in its own.
  const auto another_namespaces_proc = [&] {
    if (!own_mounts()) return false;
    const pid_t helper = ::fork();
    if (helper < 0) return false;
    if (helper == 0) {
      if (::unshare(CLONE_NEWPID) != 0) ::_exit(1);
      const pid_t first = ::fork();
      if (first == 0) ::_exit(::mount("proc", "/proc", "proc", 0, nullptr) == 0 ? 0 : 1);
      int status = 0;
      ::_exit(first > 0 && ::waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    int status = 0;
    return ::waitpid(helper, &status, 0) == helper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const struct {
    const char* what;
    std::function<bool()> prepare;
  } cases[] = {{"no /proc", no_proc}, {"another PID namespace's /proc", another_namespaces_proc}};
  std::vector<std::string> not_made;
  for (const auto& c : cases) {
    const std::string answer = answer_of_forked([&]() -> std::string {
      if (!c.prepare()) return "not made";
      const auto run = run_program("cat", {kDocumentPath}, {.document = document->fd()});
      if (run) return "started";
      return start_failure_text("cat", run.error());
    });
    if (answer == "not made") {
      not_made.push_back(c.what);
      continue;
    }
    EXPECT_EQ(answer,
              "cat could not be started (it cannot open its document as /proc/self/fd/3: No such file or directory; "
              "/proc must be mounted and show this process)")
        << c.what;
  }
  if (!not_made.empty()) GTEST_SKIP() << "not made here (needs root): " << not_made.front();
}

// A system call that fails with `error` on this thread and the children it
// starts (not on the process's other threads), through a seccomp filter:
// every call, or those whose first argument is `value` (`Arg::Is`) or holds
// its bits (`Arg::Holds`).
struct Refusal {
  int call;
  enum class Arg { Any, Is, Holds } arg;
  std::uint32_t value;
  int error;
};

// False where no filter can be set.
bool refuse(const Refusal& refusal) {
  std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  const bool by_arg = refusal.arg != Refusal::Arg::Any;
  // Another call jumps over the tests that follow to the last statement.
  const unsigned char to_allow = by_arg ? 3 : 1;
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(refusal.call), 0, to_allow));
  if (by_arg) {
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    const std::uint16_t test = refusal.arg == Refusal::Arg::Is ? BPF_JEQ : BPF_JSET;
    filter.push_back(BPF_JUMP(BPF_JMP | test | BPF_K, refusal.value, 0, 1));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(refusal.error)));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A start that a system call refuses fails and names the call and its
// error; only a kernel without process descriptors (which every wait and
// signal goes through) is told that it lacks them. The system is asked
// once per process, so each case runs in a new one.
TEST(StartProgram, ARefusedCallSaysWhichAndWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto document = make_memory_file("document");
  ASSERT_TRUE(document.has_value()) << document.error();
  using Arg = Refusal::Arg;
  const struct {
    const char* what;
    Refusal refusal;
    bool with_document;
    const char* text;
  } cases[] = {
      {"a kernel before 5.4 (no P_PIDFD)", {SYS_waitid, Arg::Is, P_PIDFD, EINVAL}, false,
       "true could not be started (this system gives no process descriptors: Linux 5.4 or later is needed)"},
      {"a sandbox that refuses waitid", {SYS_waitid, Arg::Any, 0, EPERM}, false,
       "true could not be started (waitid: Operation not permitted)"},
      {"a sandbox that refuses CLONE_PIDFD", {SYS_clone, Arg::Holds, CLONE_PIDFD, EPERM}, false,
       "true could not be started (clone: Operation not permitted)"},
      // The system's table of open files full: the child's /proc is there, and
      // the text does not send the reader to it.
      {"no descriptor left for the document", {SYS_openat, Arg::Any, 0, ENFILE}, true,
       "true could not be started (it cannot open its document as /proc/self/fd/3: Too many open files in system)"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          // The pool's folder and the answer to the question above are made
          // first where the call refused is not the question's.
          if (c.with_document && !run_program("true", {})) std::_Exit(3);
          // Refused on a thread of its own: the process's end, which removes
          // its folder of seats, is not.
          std::string text = "no seccomp filter";
          std::thread([&] {
            if (!refuse(c.refusal)) return;
            const auto run = run_program("true", {}, {.document = c.with_document ? document->fd() : -1});
            text = run ? "started" : start_failure_text("true", run.error());
          }).join();
          std::fputs(text.c_str(), stderr);
          std::exit(text == c.text ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what << ": " << c.text;
  }
}

TEST(StartError, AdvisesAnInstallOnlyForAProgramNotFound) {
  using Reason = StartFailure::Reason;
  const struct {
    StartFailure failure;
    const char* detail;  // nullptr: the cancellation
  } cases[] = {
      {{Reason::NotFound, "No such file or directory"}, "tool not found (No such file or directory). Install tool"},
      {{Reason::NotStarted, "Too many open files"}, "tool could not be started (Too many open files)"},
      {{Reason::Cancelled, "the call was cancelled"}, nullptr},
  };
  for (const auto& c : cases) {
    const ConvertError error = start_error("tool", c.failure, "Install tool");
    if (c.detail == nullptr) {
      EXPECT_TRUE(error.is_cancelled());
      continue;
    }
    EXPECT_EQ(error.kind, ErrorKind::Extraction) << c.detail;
    EXPECT_EQ(error.detail, c.detail);
  }
}

// The callers' errors for a program that did not start: the install advice
// only for one not found, and a cancelled start the call's cancellation.
TEST(StartError, IsWhatTheCallersOfTheProgramsGive) {
  const ScratchDir dir;
  const std::string pdf = dir.write("sds.pdf", extractor::testing::pdf_with_lines({"ETHANOL"}));
  dir.write("tesseract", "#!/bin/sh\n");  // not executable
  const auto page = make_memory_file("page");
  ASSERT_TRUE(page.has_value()) << page.error();
  {
    const ScopedEnv path("PATH", dir.path().string());
    const auto denied = extractor::run_tesseract(*page, "eng");
    ASSERT_FALSE(denied.has_value());
    EXPECT_EQ(denied.error().detail, "tesseract could not be started (Permission denied)");
  }
  {
    const ScopedEnv path("PATH", dir.file("empty"));
    const auto missing = extractor::run_tesseract(*page, "eng");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().detail.starts_with("tesseract not found (No such file or directory). Install: "))
        << missing.error().detail;
  }
  Cancellation call;
  call.cancel();
  const CancellationScope scope(&call);
  const auto ocr = extractor::run_tesseract(*page, "eng");
  ASSERT_FALSE(ocr.has_value());
  EXPECT_TRUE(ocr.error().is_cancelled()) << ocr.error().detail;
  const auto text = extractor::chosen_pdf_text(pdf);
  ASSERT_FALSE(text.has_value());
  EXPECT_TRUE(text.error().is_cancelled()) << text.error().detail;
}

// Output read while the program runs comes as it is written (here the
// program writes its second part only once the first has been read), and
// `finish` then tells how it ended, without what was read already. A
// program stopped meanwhile (its time limit) ends the reading.
TEST(StartedProgram, ReadsOutputAsItComesThenTellsHowItEnded) {
  const ScratchDir dir;
  const std::string go_on = dir.file("go-on");
  auto started = start_program(
      "sh",
      {"-c", "printf first; n=0; while [ ! -e " + go_on + " ] && [ $n -lt 3000 ]; do n=$((n + 1)); sleep 0.01; done; "
             "printf second; exit 3"},
      {.capture_output = true});
  ASSERT_TRUE(started.has_value()) << started.error().why;
  std::string output;
  EXPECT_TRUE(started->read_output(output));
  EXPECT_EQ(output, "first");
  std::ofstream(go_on).put('x');
  while (started->read_output(output)) {
  }
  EXPECT_EQ(output, "firstsecond");
  const ProgramRun run = started->finish();
  EXPECT_EQ(describe_exit(run.status), "exit status: 3");
  EXPECT_EQ(run.output, "");

  auto limited = start_program("sh", {"-c", "printf x; exec sleep 30"},
                               {.capture_output = true, .time_limit = std::chrono::milliseconds(200)});
  ASSERT_TRUE(limited.has_value()) << limited.error().why;
  std::string seen;
  while (limited->read_output(seen)) {
  }
  EXPECT_EQ(seen, "x");
  EXPECT_EQ(limited->finish().stopped, Stopped::TimedOut);
}

// A program whose output can no longer be watched is killed, as one past its
// time limit is, whether it would have waited for its reader or run on:
// poll refuses more descriptors than the process may have open.
TEST(StartedProgram, AProgramWhoseOutputCannotBeReadIsKilled) {
  const struct {
    std::string program;
    std::vector<std::string> args;
    bool capture;
  } cases[] = {
      {"sleep", {"20"}, false},
      {"head", {"-c", "3000000", "/dev/zero"}, true},  // more than its pipe holds
  };
  for (const auto& c : cases) {
    const std::string answer = answer_of_forked([&]() -> std::string {
      auto started =
          start_program(c.program, c.args, {.capture_output = c.capture, .time_limit = std::chrono::seconds(1)});
      if (!started) return "not started";
      rlimit limit;
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = 1;
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "no limit";
      const ProgramRun run = started->finish();
      return failure_text(c.program, run, std::chrono::seconds(1)) + " | " + describe_exit(run.status);
    });
    EXPECT_EQ(answer,
              c.program + " was stopped: its output could not be read (Invalid argument) | signal: 9 (SIGKILL)");
  }
}

// The "Sig..." lines of /proc/self/status, as a child sees its own, by name.
std::map<std::string, std::uint64_t> signal_lines(const std::string& status) {
  std::map<std::string, std::uint64_t> lines;
  std::istringstream in(status);
  for (std::string name, mask; in >> name >> mask;)
    lines[name.substr(0, name.size() - 1)] = std::stoull(mask, nullptr, 16);
  return lines;
}

std::uint64_t bit(int sig) { return std::uint64_t{1} << (sig - 1); }

// The child's signals are those the C library's own spawn gives, but for
// SIGPIPE and SIGXFSZ, which an interpreter ignores for itself: the default
// again, as its own subprocesses get. Nothing blocked, handlers the default,
// what we ignore ignored still.
// A program leads a process group of its own: the SIGHUP that the system
// sends to an orphaned group holding a stopped (paused) program, and a
// terminal's signals to our group, never reach it.
TEST(RunProgram, AProgramLeadsAProcessGroupOfItsOwn) {
  const auto run = run_program("sh", {"-c", "read -r pid comm state ppid pgrp rest < /proc/self/stat; "
                                            "echo \"$pid $ppid $pgrp\""},
                               {.capture_output = true});
  ASSERT_TRUE(run && run->success());
  std::istringstream fields(run->output);
  long pid = 0, parent = 0, group = 0;
  ASSERT_TRUE(fields >> pid >> parent >> group) << run->output;
  EXPECT_EQ(parent, ::getpid());
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, ::getpgrp());
}

TEST(RunProgram, TheChildHasTheSignalsOfTheLibrarysOwnSpawn) {
  const ScopedDisposition pipe(SIGPIPE, SIG_IGN), xfsz(SIGXFSZ, SIG_IGN), usr1(SIGUSR1, SIG_IGN),
      usr2(SIGUSR2, on_signal);
  sigset_t nothing, before;
  ::sigemptyset(&nothing);
  ::pthread_sigmask(SIG_SETMASK, &nothing, &before);
  const std::vector<std::string> grep = {"grep", "^Sig[BIC]", "/proc/self/status"};
  const auto ours = run_program(grep[0], {grep[1], grep[2]}, {.capture_output = true});

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv;
  for (const auto& a : grep) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t spawned = 0;
  const int spawn_error = ::posix_spawnp(&spawned, "grep", &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string theirs;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) theirs.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (spawn_error == 0) ::waitpid(spawned, nullptr, 0);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_EQ(spawn_error, 0);
  ASSERT_TRUE(ours.has_value()) << ours.error().why;

  auto seen = signal_lines(ours->output);
  auto library = signal_lines(theirs);
  ASSERT_EQ(seen.size(), 3u) << ours->output;
  EXPECT_EQ(seen["SigBlk"], 0u);
  EXPECT_EQ(seen["SigCgt"], library["SigCgt"]);  // grep's own handlers
  const std::uint64_t reset = bit(SIGPIPE) | bit(SIGXFSZ);
  EXPECT_EQ(seen["SigIgn"], library["SigIgn"] & ~reset);
  EXPECT_NE(seen["SigIgn"] & bit(SIGUSR1), 0u);
  EXPECT_EQ((seen["SigIgn"] | seen["SigCgt"]) & (reset | bit(SIGUSR2)), 0u);
}

}  // namespace
}  // namespace vormell::programs
