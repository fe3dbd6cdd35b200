#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sched.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/programs/group_signal.hpp"
#include "core/programs/process.hpp"
#include "tests/support/scoped_disposition.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/waiting.hpp"

namespace vormell::programs {
namespace {

using vormell::testing::ScopedDisposition;
using vormell::testing::ScratchDir;
using vormell::testing::wait_until;

// Another process, with the number `pid` and leading a process group of
// that number: what a released program's number may be given to. Its
// pidfd tells whether it lives. Absent when the number could not be had
// (taken meanwhile, or a process without the right to choose it).
class Stranger {
 public:
  static std::optional<Stranger> with_number(pid_t pid, int& error) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return std::nullopt;
    int pidfd = -1;
    pid_t tid = pid;
    clone_args args{};
    args.flags = CLONE_PIDFD;
    args.pidfd = reinterpret_cast<std::uint64_t>(&pidfd);
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uint64_t>(&tid);
    args.set_tid_size = 1;
    const long made = ::syscall(SYS_clone3, &args, sizeof args);
    if (made == 0) {
      // The child: system calls alone, as after a fork of a process with threads.
      ::setpgid(0, 0);
      const char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      for (;;) ::pause();
    }
    error = errno;
    ::close(ready[1]);
    char byte = 0;
    const bool led = made > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (made < 0) return std::nullopt;
    Stranger s(pidfd);
    if (!led) return std::nullopt;
    return s;
  }
  Stranger(Stranger&& other) noexcept : pidfd_(std::exchange(other.pidfd_, -1)) {}
  Stranger& operator=(Stranger&& other) noexcept {
    std::swap(pidfd_, other.pidfd_);
    return *this;
  }
  ~Stranger() {
    if (pidfd_ < 0) return;
    ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
    pollfd end{pidfd_, POLLIN, 0};
    ::poll(&end, 1, 10000);
    ::close(pidfd_);
  }
  bool lives() const {
    pollfd end{pidfd_, POLLIN, 0};
    return ::poll(&end, 1, 0) == 0;
  }

 private:
  explicit Stranger(int pidfd) : pidfd_(pidfd) {}
  int pidfd_;
};

// A caller that ignores SIGCHLD has the system reap a program the moment it
// ends, and its number may then go to another process before the call's
// last signal to the program's group. That process's group lives: nothing
// is sent by a number that is no longer the program's, whether the kernel
// signals a group through the pidfd or the group is signalled by its
// number (kernels before 6.9).
TEST(GroupSignal, NoSignalGoesToANumberTheSystemMayHaveGivenAway) {
  const ScratchDir bin;
  bin.write_program("tells-its-number", "echo $$");
  const std::string program = bin.file("tells-its-number");
  for (const bool by_number : {false, true}) {
    SCOPED_TRACE(by_number ? "groups by number" : "groups through the pidfd");
    std::optional<GroupsByNumberForTests> numbers;
    if (by_number) numbers.emplace();
    const ScopedDisposition ignored(SIGCHLD, SIG_IGN);
    std::optional<Stranger> stranger;
    for (int attempt = 0; attempt < 20 && !stranger; ++attempt) {
      auto started = start_program(program, {}, {.capture_output = true});
      ASSERT_TRUE(started.has_value()) << started.error().why;
      std::string said;
      while (said.find('\n') == std::string::npos && started->read_output(said)) {
      }
      const pid_t pid = std::stoi(said);
      // Released by the system: no process has its number now...
      ASSERT_TRUE(wait_until([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }));
      // ... until another takes it, leading a group of that number.
      int error = 0;
      stranger = Stranger::with_number(pid, error);
      if (!stranger) {
        // Taken meanwhile by a process of the machine: another attempt. A
        // process that may not choose a number cannot make this test.
        ASSERT_EQ(error, EEXIST) << "clone3 with a chosen pid: " << std::strerror(error)
                                 << " (the test needs the right to choose a pid: root)";
        (void)started->finish();
        continue;
      }
      const ProgramRun run = started->finish();
      EXPECT_TRUE(run.success()) << describe_exit(run.status);
    }
    ASSERT_TRUE(stranger.has_value());
    EXPECT_TRUE(stranger->lives());
  }
}

}  // namespace
}  // namespace vormell::programs
