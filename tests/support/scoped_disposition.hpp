// A signal's disposition set for a scope, as a caller of the module sets its
// own (SIGCHLD ignored, a handler that reaps), and put back at its end.
#pragma once

#include <csignal>

namespace vormell::testing {

class ScopedDisposition {
 public:
  ScopedDisposition(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, &old_);
  }
  ~ScopedDisposition() { ::sigaction(sig_, &old_, nullptr); }
  ScopedDisposition(const ScopedDisposition&) = delete;
  ScopedDisposition& operator=(const ScopedDisposition&) = delete;

 private:
  int sig_;
  struct sigaction old_ {};
};

}  // namespace vormell::testing
