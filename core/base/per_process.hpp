// A record of one process's own work (the programs it runs, the sorts and
// readings it left behind) that a process forked from it must not share.
#pragma once

#include <atomic>
#include <memory>

namespace vormell {

// Made at its first use in a process and never destroyed: a thread left to
// end on its own may use it to the last. A forked process has none of the
// threads, programs or sorts the record speaks of, so it forgets the record
// (`forget`, from the owner's atfork child handler) and its first use there
// makes one of its own. The parent's is left, never freed: its mutex may be
// held by a thread that is not in the child.
//
// Declared at namespace scope: its constructor is constant, so it is there
// before any code of the process runs.
template <class T>
class PerProcess {
 public:
  constexpr PerProcess() noexcept = default;
  PerProcess(const PerProcess&) = delete;
  PerProcess& operator=(const PerProcess&) = delete;

  // The record, made by `make()` (a `std::unique_ptr<T>`) when this process
  // has none yet. Two first uses at once: one record wins, the other is
  // dropped unused.
  template <class Make>
  T& get(Make&& make) {
    T* record = record_.load(std::memory_order_acquire);
    if (record != nullptr) return *record;
    std::unique_ptr<T> made = std::forward<Make>(make)();
    if (record_.compare_exchange_strong(record, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *record;
  }
  T& get() {
    return get([] { return std::make_unique<T>(); });
  }

  void forget() noexcept { record_.store(nullptr, std::memory_order_relaxed); }

 private:
  std::atomic<T*> record_{nullptr};
};

}  // namespace vormell
