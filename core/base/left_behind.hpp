// Work that a library does in one piece and that a cancelled call may leave
// to end by itself on its own thread (a suffix sort, a PDF page): what the
// process's pieces of one kind share, so that at most one is ever left.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vormell {

// The pieces of one kind running in the process, held in a `PerProcess`
// record: never destroyed, since a piece left behind may end after the
// statics are gone.
struct LeftBehindWork {
  std::mutex mutex;
  std::condition_variable changed;  // a piece ended, or the tests' hold went
  std::size_t running = 0;
  bool one_left_behind = false;
  std::size_t holds = 0;

  // For a piece about to start: waits while a test holds the work.
  void wait_while_held() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return holds == 0; });
  }
  std::size_t running_now() {
    const std::lock_guard lock(mutex);
    return running;
  }
};

// For the tests: while one lasts, every piece of `work`, once it is counted,
// waits before it starts, as it would inside a step that cannot be stopped,
// so that a call can be cancelled while its piece runs however fast the
// machine is.
class LeftBehindHold {
 public:
  explicit LeftBehindHold(LeftBehindWork& work) : work_(&work) {
    const std::lock_guard lock(work_->mutex);
    ++work_->holds;
  }
  ~LeftBehindHold() { release(); }
  LeftBehindHold(const LeftBehindHold&) = delete;
  LeftBehindHold& operator=(const LeftBehindHold&) = delete;

  // Lets the pieces held go; once only.
  void release() {
    if (work_ == nullptr) return;
    {
      const std::lock_guard lock(work_->mutex);
      --work_->holds;
    }
    work_->changed.notify_all();
    work_ = nullptr;
  }

 private:
  LeftBehindWork* work_;
};

}  // namespace vormell
