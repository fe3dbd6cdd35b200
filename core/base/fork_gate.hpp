// The fork gate: a process may be forked at any moment (multiprocessing,
// os.fork) while our threads read documents, and the forked process has only
// the forking thread. A lock that another thread held at the fork stays held
// there for good: poppler's global parameters, iconv's module table, the
// pipes of a program being started. So each section that takes such a lock
// holds the gate, and a fork waits at the gate until the sections of the
// moment are done.
//
// A hold is as short as one library call (one page, one converter opened),
// so a fork waits for about one page. A fork waiting at the gate keeps new
// holds back until it is through, so threads reading page after page cannot
// keep it waiting. Hence the rules for a hold:
// - never wait while holding it for anything that may take long or that may
//   need the gate: a seat of the program pool, a child, a transfer, the
//   interpreter lock, another thread's work (its holds would wait behind the
//   fork, and the fork behind ours);
// - a hold on a thread that holds the gate already takes nothing more (the
//   outer hold covers it), so nesting is safe, if pointless.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace vormell::fork_gate {

// Holds the gate from its construction to its end. Cheap when no fork waits:
// one uncontended shared lock.
class Hold {
 public:
  Hold() noexcept;
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

// Whether the current thread holds the gate.
bool holding() noexcept;

// `call()` under a hold.
template <class Call>
decltype(auto) held(Call&& call) {
  const Hold hold;
  return std::forward<Call>(call)();
}

// A process-wide object made at its first use, under the gate, and kept
// until the process ends (never destroyed: a thread left to end on its own
// may use it to the last). For an object whose making takes a library's
// lock (`curl_global_init`, `newlocale`): a function-local static would not
// do, since its guard is taken before anything inside it runs. A thread
// making the static while a fork waits would hold the guard and wait for
// the gate, the fork would go through, and the child's first use would
// wait for that guard for good. Here the gate is held before the maker's
// lock is taken, so a fork waits until the object is made or its making
// failed, and the child finds one or the other.
//
// Declared `static` in the function that uses it: its constructor is
// constant and its end trivial, so the declaration itself has no guard.
// Once made, `get` costs one acquire load. `make()` returns the object; it
// must not wait for another thread (that thread's holds would wait behind
// the fork, and the fork behind this one). When it throws, nothing is made
// and the next `get` tries again.
template <class T>
class Once {
 public:
  constexpr Once() noexcept = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  template <class Make>
  const T& get(Make&& make) {
    if (const T* made = made_.load(std::memory_order_acquire)) [[likely]]
      return *made;
    const Hold hold;
    const std::lock_guard lock(making_);  // only ever taken under the gate
    if (const T* made = made_.load(std::memory_order_relaxed)) return *made;
    const T* made = new T(std::forward<Make>(make)());
    made_.store(made, std::memory_order_release);
    return *made;
  }

 private:
  std::atomic<const T*> made_{nullptr};
  std::mutex making_;
};

static_assert(std::is_trivially_destructible_v<Once<int>>, "a static Once needs no guard");

}  // namespace vormell::fork_gate
