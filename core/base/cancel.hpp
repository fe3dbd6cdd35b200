// A call's cancellation. The thread that watches the caller (the binding,
// which sees Ctrl-C) sets it; every wait of the call (a child process, an
// HTTP transfer, a pause before a retry) looks at it often and gives up.
//
// The call's work finds its cancellation through the thread it runs on: a
// `CancellationScope` names it for one thread. Every thread a call starts is
// a `CallThread`, which opens that scope itself, and every wait of a call
// that is not an HTTP transfer or a child is `sleep_unless_cancelled` or
// `wait_unless_cancelled`: so none of them can miss the call's end.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace vormell {

class Cancellation {
 public:
  Cancellation() noexcept;
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  void cancel() noexcept { flag_.store(true, std::memory_order_relaxed); }
  bool cancelled() const noexcept { return flag_.load(std::memory_order_relaxed); }
  // The call's number, never given to another call of the process: a
  // thread's calls back to back may have their cancellations at the same
  // address, and are still two calls.
  std::uint64_t number() const noexcept { return number_; }

 private:
  std::atomic<bool> flag_{false};
  const std::uint64_t number_;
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

enum class WaitEnd { Done, TimedOut, Cancelled };

// Waits on `cv` (with `lock` held) until `done()` holds, `deadline` passes or
// the current call is cancelled, whichever comes first; `done` is tested
// first, so work that finished is never reported as cancelled.
template <class Done>
WaitEnd wait_unless_cancelled(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                              std::chrono::steady_clock::time_point deadline, Done done) {
  for (;;) {
    if (done()) return WaitEnd::Done;
    if (cancelled()) return WaitEnd::Cancelled;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return WaitEnd::TimedOut;
    cv.wait_until(lock, std::min<std::chrono::steady_clock::time_point>(deadline, now + kCancelPoll));
  }
}

// A thread that works for a call: it runs inside a scope of the cancellation
// it is given, by default the one of the thread that starts it, so the call's
// cancellation reaches whatever it waits for. Joined when it goes. Its work
// and what the work holds end inside that scope, before the thread's own
// thread-local objects (the HTTP client's end of OpenSSL's state, http.cpp).
//
// When no thread can be had, `started()` is false and the work was not run:
// the starter runs it itself, one thing after the other.
class CallThread {
 public:
  CallThread() = default;

  template <class Work>
    requires(!std::is_same_v<Work, CallThread>)
  explicit CallThread(const Work& work) : CallThread(current_cancellation(), work) {}

  template <class Work>
  CallThread(const Cancellation* call, const Work& work) noexcept {
    try {
      thread_ = std::thread([call, work]() mutable {
        const CancellationScope scope(call);
        auto own = std::move(work);
        own();
      });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  CallThread(CallThread&& other) noexcept = default;
  CallThread& operator=(CallThread&& other) noexcept {
    join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;
  ~CallThread() { join(); }

  bool started() const noexcept { return thread_.joinable(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // Lets the thread end on its own. Only for a thread whose cancellation it
  // owns (shares in): the call that started it may be gone by then.
  void detach() {
    if (thread_.joinable()) thread_.detach();
  }

 private:
  std::thread thread_;
};

}  // namespace vormell
