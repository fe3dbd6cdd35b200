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

}  // namespace
}  // namespace vormell::extractor
