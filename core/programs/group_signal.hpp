// Signals to a whole program: every program leads a process group of its
// own (process.cpp), so that a pause, a resume or a kill reaches what a
// wrapper that does not exec started too.
#pragma once

#include <sys/types.h>

namespace vormell::programs {

// Sends `sig` to the process group that the program of `pidfd` (its pid
// `pid`) leads. Through the pidfd where the kernel can signal a group that
// way (Linux 6.9 on: no number to be reused), and nothing once the leader
// is released. Else by the group's number, only while the leader waits for
// our reap (its number is still its group's), so callers reap only after
// their last signal; where the system reaps our children itself (the
// caller ignores SIGCHLD), a leader may be released the moment it ends, so
// its number is never used, and the signal goes to the leader alone, as it
// does with no pid.
void signal_group(int pidfd, pid_t pid, int sig) noexcept;

// For the tests of kernels before 6.9: while one lives, groups are
// signalled by their number as there.
class GroupsByNumberForTests {
 public:
  GroupsByNumberForTests();
  ~GroupsByNumberForTests();
  GroupsByNumberForTests(const GroupsByNumberForTests&) = delete;
  GroupsByNumberForTests& operator=(const GroupsByNumberForTests&) = delete;
};

}  // namespace vormell::programs
