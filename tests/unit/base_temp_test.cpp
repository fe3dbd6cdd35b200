#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/base/temp.hpp"
#include "tests/support/scratch_dir.hpp"

namespace vormell {
namespace {

namespace fs = std::filesystem;

// Sets the temporary-directory variables for one test and puts them back.
class TempVariables {
 public:
  TempVariables() {
    for (int i = 0; i < 4; ++i) {
      const char* value = std::getenv(kNames[i]);
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
      ::unsetenv(kNames[i]);
    }
  }
  ~TempVariables() {
    for (int i = 0; i < 4; ++i) {
      if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kNames[i]);
    }
  }
  void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[4] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};
  std::optional<std::string> saved_[4];
};

TEST(TempFiles, ASetButEmptyVariableCountsAsUnset) {
  testing::ScratchDir scratch;
  const fs::path other = scratch.path() / "other";
  fs::create_directory(other);
  const struct {
    std::optional<std::string> tmpdir, tmp;
    fs::path dir;
  } cases[] = {
      {std::nullopt, std::nullopt, "/tmp"},
      {"", std::nullopt, "/tmp"},
      {"", "", "/tmp"},
      {"", other.string(), other},
      {scratch.path().string(), other.string(), scratch.path()},
  };
  for (const auto& c : cases) {
    TempVariables variables;
    if (c.tmpdir) variables.set("TMPDIR", *c.tmpdir);
    if (c.tmp) variables.set("TMP", *c.tmp);
    auto file = make_temp_file(".txt");
    ASSERT_TRUE(file) << file.error().why;
    EXPECT_EQ(file->path().parent_path(), c.dir);
    auto dir = make_temp_dir();
    ASSERT_TRUE(dir) << dir.error().why;
    EXPECT_EQ(dir->path().parent_path(), c.dir);
  }
}

// The directory that failed is named, whichever of the makers asked for it.
TEST(TempFiles, ADirectoryThatIsNotThereIsNamedWithTheSystemsText) {
  testing::ScratchDir scratch;
  const std::string absent = (scratch.path() / "absent").string();
  const std::string file = scratch.file("file");
  std::ofstream(file) << "x";
  const struct {
    std::string tmpdir;
    std::string why;
  } cases[] = {
      {absent, "No such file or directory"},
      {file, "Not a directory"},
  };
  for (const auto& c : cases) {
    TempVariables variables;
    variables.set("TMPDIR", c.tmpdir);
    const auto written = write_temp_file("%PDF");
    ASSERT_FALSE(written) << c.tmpdir;
    EXPECT_EQ(written.error().message(),
              "Extraction failed: tempfile create: " + c.why + " at path \"" + c.tmpdir + "\"");
    const auto made = make_temp_file();
    ASSERT_FALSE(made) << c.tmpdir;
    EXPECT_EQ(made.error().why, c.why);
    EXPECT_EQ(made.error().path, c.tmpdir);
    const auto dir = make_temp_dir();
    ASSERT_FALSE(dir) << c.tmpdir;
    EXPECT_EQ(dir.error().path, c.tmpdir);
  }
}

// The bytes handed to programs lie in a file that no folder names, so a
// process killed while they are read leaves nothing behind; its descriptor
// reaches it, here and in a program, until the handle goes.
TEST(TempFiles, AWrittenFileHasNoNameInTheTemporaryDirectory) {
  testing::ScratchDir scratch;
  TempVariables variables;
  variables.set("TMPDIR", scratch.path().string());
  std::string path;
  {
    const auto written = write_temp_file("%PDF-1.4 bytes");
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_TRUE(written->path().empty());
    path = "/proc/self/fd/" + std::to_string(written->fd());
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 bytes");
  }
  std::error_code ec;
  EXPECT_FALSE(fs::exists(path, ec));
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// A maker that finds no descriptor left says so in the text its caller gets,
// whichever kind of file it makes. Each case runs in a process of its own,
// which the limit it lowers would cripple.
TEST(TempFiles, WithNoDescriptorLeftTheTextSaysSo) {
  GTEST_FLAG_SET(death_test_style, "fast");
  testing::ScratchDir scratch;
  TempVariables variables;
  variables.set("TMPDIR", scratch.path().string());
  const struct {
    const char* what;
    std::function<std::string()> failure;  // "made" when it was made
    std::string text;
  } cases[] = {
      {"a file with no name", [] { const auto f = write_temp_file("%PDF"); return f ? "made" : f.error().message(); },
       "Extraction failed: tempfile create: Too many open files at path \"" + scratch.path().string() + "\""},
      {"a named file", [] { const auto f = make_temp_file(".txt"); return f ? "made" : f.error().why; },
       "Too many open files"},
      {"a memory file", [] { const auto f = make_memory_file("page"); return f ? "made" : f.error(); },
       "Too many open files"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          rlimit few{};
          few.rlim_cur = few.rlim_max = 16;
          if (::setrlimit(RLIMIT_NOFILE, &few) != 0) std::_Exit(2);
          while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
          }
          if (errno != EMFILE) std::_Exit(2);
          const std::string text = c.failure();
          std::fputs(text.c_str(), stderr);
          std::_Exit(text == c.text ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what << ": " << c.text;
  }
}

}  // namespace
}  // namespace vormell
