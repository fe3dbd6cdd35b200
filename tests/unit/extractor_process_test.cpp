#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/extractor/process.hpp"
#include "extractor_test_support.hpp"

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
  auto big = run_program("head", {"-c", "3000000", "/dev/zero"}, {.capture_output = true});
  ASSERT_TRUE(big.has_value());
  EXPECT_TRUE(big->status.success());
  EXPECT_EQ(big->output.size(), 3000000u);

  // cat with no file reads standard input: it must end at once, not wait.
  auto reader = run_program("cat", {}, {.capture_output = true});
  ASSERT_TRUE(reader.has_value());
  EXPECT_TRUE(reader->status.success());
  EXPECT_EQ(reader->output, "");
}

}  // namespace
}  // namespace vormell::extractor
