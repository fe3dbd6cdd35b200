#include "core/base/fork_gate.hpp"

#include <pthread.h>

namespace vormell::fork_gate {
namespace {

// Writer-preferring: the fork is the writer, and once it waits, new readers
// wait behind it. glibc's default prefers readers, which lets a few threads
// reading pages in turn keep a fork waiting as long as they read. The price
// of the preference, a thread's second read lock waiting behind the fork
// that waits for its first, is kept away by taking the lock once a thread.
// A static initialiser, so the gate is open before any constructor runs.
pthread_rwlock_t gate = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;

// This thread's holds; only the outermost takes the lock.
thread_local unsigned holds = 0;

void close_for_fork() { ::pthread_rwlock_wrlock(&gate); }
void open_in_parent() { ::pthread_rwlock_unlock(&gate); }

// Made anew in the child rather than unlocked: the lock knows its writer by
// thread id, and the child's one thread has another.
void open_in_child() {
  const pthread_rwlock_t open = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
  gate = open;
}

// Independent of every other fork handler of the process (the program
// pool's forgets the pool in the child): they run in whatever order, since
// none waits for what another does.
[[maybe_unused]] const int fork_handlers = ::pthread_atfork(close_for_fork, open_in_parent, open_in_child);

}  // namespace

Hold::Hold() noexcept {
  if (holds++ == 0) ::pthread_rwlock_rdlock(&gate);
}

Hold::~Hold() {
  if (--holds == 0) ::pthread_rwlock_unlock(&gate);
}

bool holding() noexcept { return holds > 0; }

}  // namespace vormell::fork_gate
