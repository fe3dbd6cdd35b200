// Waiting on a state rather than on time passing, for tests of threads and
// forks.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace vormell::testing {

// Polls until `ready`; false when it never is, within a bound that only
// keeps a fault from hanging the test.
inline bool wait_until(const std::function<bool()>& ready,
                       std::chrono::seconds bound = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Whether thread `tid` of this process sleeps on a futex, as a thread waiting
// for a lock does.
inline bool waits_on_a_lock(pid_t tid) {
  std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return syscall >> number && number == SYS_futex;
}

}  // namespace vormell::testing
