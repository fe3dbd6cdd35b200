#include "core/programs/group_signal.hpp"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace vormell::programs {

namespace {

#ifndef PIDFD_SIGNAL_PROCESS_GROUP
constexpr unsigned kSignalProcessGroup = 1u << 2;  // Linux 6.9
#else
constexpr unsigned kSignalProcessGroup = PIDFD_SIGNAL_PROCESS_GROUP;
#endif

// Whether a pidfd signals its process's group: 1 yes, 0 no, -1 not asked
// yet. An atomic, as a fork may come at any moment.
std::atomic<int> pidfd_signals_group{-1};
std::atomic<bool> by_number_for_tests{false};

bool group_by_pidfd(int pidfd) {
  if (by_number_for_tests.load(std::memory_order_relaxed)) return false;
  int known = pidfd_signals_group.load(std::memory_order_relaxed);
  if (known < 0) {
    // Signal 0 only asks: EINVAL is a kernel that knows no such flag.
    const long asked = ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, kSignalProcessGroup);
    known = asked == 0 || errno != EINVAL ? 1 : 0;
    pidfd_signals_group.store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

// Whether the system reaps our children at their end, for a caller that
// ignores SIGCHLD or set SA_NOCLDWAIT: a leader may then be released, and
// its number given to another process, at any moment after it ends.
bool system_reaps_children() {
  struct sigaction action{};
  if (::sigaction(SIGCHLD, nullptr, &action) != 0) return true;
  return action.sa_handler == SIG_IGN || (action.sa_flags & SA_NOCLDWAIT) != 0;
}

// Whether the leader of `pidfd` is still ours to reap, running or ended:
// its number is then still its group's, and no other process can have it.
bool leader_unreaped(int pidfd) {
  siginfo_t info;
  int waited;
  do {
    waited = ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (waited != 0 && errno == EINTR);
  return waited == 0;
}

}  // namespace

void signal_group(int pidfd, pid_t pid, int sig) noexcept {
  if (pidfd < 0) return;
  if (group_by_pidfd(pidfd)) {
    if (::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, kSignalProcessGroup) == 0) return;
    // The leader is released (its group's number may be another's by now,
    // so nothing is sent by it), or leads no group: to the leader alone.
    if (errno == ESRCH) {
      ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
      return;
    }
  }
  // By number only while the leader waits for our reap, which comes after
  // the last signal: where the system reaps at the end, a leader seen
  // running may be gone, and its number another's, the moment after.
  if (pid > 0 && !system_reaps_children() && leader_unreaped(pidfd) && ::killpg(pid, sig) == 0) return;
  ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
}

GroupsByNumberForTests::GroupsByNumberForTests() { by_number_for_tests = true; }
GroupsByNumberForTests::~GroupsByNumberForTests() { by_number_for_tests = false; }

}  // namespace vormell::programs
