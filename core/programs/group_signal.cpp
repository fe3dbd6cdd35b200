#include "core/programs/group_signal.hpp"

#include <sys/syscall.h>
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

}  // namespace

void signal_group(int pidfd, pid_t pid, int sig) noexcept {
  if (pidfd < 0) return;
  if (group_by_pidfd(pidfd) && ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, kSignalProcessGroup) == 0)
    return;
  if (pid > 0 && ::killpg(pid, sig) == 0) return;
  ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
}

GroupsByNumberForTests::GroupsByNumberForTests() { by_number_for_tests = true; }
GroupsByNumberForTests::~GroupsByNumberForTests() { by_number_for_tests = false; }

}  // namespace vormell::programs
