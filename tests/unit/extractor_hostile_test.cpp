// Hostile documents: each is generated here, small on disk, and read in a
// child process under an address-space cap and a time limit, so that a
// crash, a runaway allocation or a hang fails its case instead of the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/extractor/extract.hpp"
#include "tests/support/scratch_dir.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define VORMELL_NO_ADDRESS_CAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORMELL_NO_ADDRESS_CAP 1
#endif
#endif

namespace vormell::extractor {
namespace {

using vormell::testing::ScratchDir;

constexpr rlim_t kAddressCap = rlim_t{3} << 30;
constexpr int kSeconds = 30;

// ---- Running a case in a child ----

struct Outcome {
  bool ok = false;
  std::string text;  // the text, or the error message, or what went wrong with the child
};

Outcome run_in_child(const std::string& path, std::uint64_t max_chars = 80000) {
  int fds[2];
  if (::pipe(fds) != 0) return {false, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid < 0) return {false, "fork failed"};
  if (pid == 0) {
    ::close(fds[0]);
#ifndef VORMELL_NO_ADDRESS_CAP
    const rlimit cap{kAddressCap, kAddressCap};
    ::setrlimit(RLIMIT_AS, &cap);
#endif
    const auto text = extract_file_text(path, max_chars);
    const std::string report = (text ? "T" : "E") + (text ? *text : text.error().message());
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) ::_exit(2);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  bool timed_out = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (timed_out) return {false, "no result within " + std::to_string(kSeconds) + " s"};
  if (WIFSIGNALED(status)) return {false, "the reader died of signal " + std::to_string(WTERMSIG(status))};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) return {false, "the reader gave no result"};
  return {report[0] == 'T', report.substr(1)};
}

TEST(ExtractorHostile, OnlyRegularFilesAreRead) {
  const auto fifo = [](const std::string& name) {
    return [name](const ScratchDir& d) {
      const std::string path = d.file(name);
      EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
      return path;
    };
  };
  const auto refusal = [](const ScratchDir& d, const std::string& name) {
    return "Extraction failed: not a regular file: " + d.file(name);
  };
  const struct {
    const char* name;
    std::function<std::string(const ScratchDir&)> make;
  } cases[] = {
      {"fifo.txt", fifo("fifo.txt")},
      {"fifo.html", fifo("fifo.html")},
      {"fifo.pdf", fifo("fifo.pdf")},
      {"fifo.xls", fifo("fifo.xls")},
      {"fifo.docx", fifo("fifo.docx")},
      {"zero.xls",
       [](const ScratchDir& d) {
         std::filesystem::create_symlink("/dev/zero", d / "zero.xls");
         return d.file("zero.xls");
       }},
      {"folder.pdf",
       [](const ScratchDir& d) {
         std::filesystem::create_directory(d / "folder.pdf");
         return d.file("folder.pdf");
       }},
      {"socket.txt",
       [](const ScratchDir& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = d.file("socket.txt");
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(s);
         return path;
       }},
  };
  for (const auto& c : cases) {
    const ScratchDir dir;
    const Outcome outcome = run_in_child(c.make(dir));
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.text, refusal(dir, c.name)) << c.name;
  }
}

}  // namespace
}  // namespace vormell::extractor
