// A call's cancellation. The thread that watches the caller (the binding,
// which sees Ctrl-C) sets it; every wait of the call (a child process, an
// HTTP transfer, a pause before a retry) looks at it often and gives up.
//
// The call's work finds its cancellation through the thread it runs on: a
// `CancellationScope` names it for one thread, and a thread the call starts
// opens a scope of its own with `current_cancellation()` of its parent.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

namespace vormell {

class Cancellation {
 public:
  void cancel() noexcept { flag_.store(true, std::memory_order_relaxed); }
  bool cancelled() const noexcept { return flag_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> flag_{false};
};

// The cancellation of the call the current thread works for; null outside a scope.
const Cancellation* current_cancellation() noexcept;

// Whether the current thread's call was cancelled.
inline bool cancelled() noexcept {
  const Cancellation* c = current_cancellation();
  return c != nullptr && c->cancelled();
}

// Names `c` as the current thread's cancellation until the scope ends.
class CancellationScope {
 public:
  explicit CancellationScope(const Cancellation* c) noexcept;
  ~CancellationScope();
  CancellationScope(const CancellationScope&) = delete;
  CancellationScope& operator=(const CancellationScope&) = delete;

 private:
  const Cancellation* previous_;
};

// How often a wait looks at its cancellation.
inline constexpr std::chrono::milliseconds kCancelPoll{50};

// How many entries a walk over a data sheet takes between two looks at its
// cancellation: a few thousand take well under a millisecond.
inline constexpr std::size_t kCancelStride = 4096;

// For such a walk at entry `n`: whether the call was cancelled, looked at on
// every kCancelStride-th entry only.
inline bool cancelled_at(std::size_t n) noexcept { return n % kCancelStride == 0 && cancelled(); }

// Sleeps for `d` unless the current call is cancelled first; false when it was.
bool sleep_unless_cancelled(std::chrono::milliseconds d);

}  // namespace vormell
