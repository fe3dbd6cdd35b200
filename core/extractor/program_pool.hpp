// The seats that external programs run in, shared by every call of the
// process: how many run at once and which call's program goes next.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace vormell::extractor {

// The CPUs this process may run on (its affinity), at least one.
std::size_t allowed_cpus() noexcept;

// The seats that children run in. Calls are served in turn: a seat that
// comes free goes to the next call that waits, and a call's own programs go
// in the order asked. A call that has nothing running and finds every seat
// taken does not wait for a long program of another call to end: the call
// with the most programs running (two or more) has its latest one paused
// (SIGSTOP) until a seat is free again, and that paused program is the next
// of its call to get one. A paused program uses no CPU, so no more than
// `seats()` programs ever run at once.
class ProgramPool {
  struct Job;

 public:
  explicit ProgramPool(std::size_t seats);
  ProgramPool(const ProgramPool&) = delete;
  ProgramPool& operator=(const ProgramPool&) = delete;
  ~ProgramPool();

  std::size_t seats() const noexcept { return seats_; }

  // One program's seat, from before it starts until after it has ended.
  class Seat {
   public:
    Seat(Seat&& other) noexcept;
    Seat& operator=(Seat&& other) noexcept;
    ~Seat();
    // The child now in the seat, by a pidfd (-1: none to be had, and then it
    // is never paused); the pool may pause and resume it from now on.
    void running(int pidfd);
    // The child has ended or is about to be reaped: it is never signalled again.
    void ended();
    // How long the child has been paused so far, the current pause included:
    // its time limit does not count that time.
    std::chrono::steady_clock::duration paused() const;

   private:
    friend class ProgramPool;
    Seat(ProgramPool* pool, Job* job) : pool_(pool), job_(job) {}
    void give_back() noexcept;
    ProgramPool* pool_;
    Job* job_;
  };

  // Waits for a seat for `call` (the calls' identity; null for work of no
  // call); absent when the current thread's call is cancelled first.
  [[nodiscard]] std::optional<Seat> take(const void* call);

 private:
  struct Impl;
  std::size_t seats_;
  std::unique_ptr<Impl> impl_;
};

// The process's pool, sized by `allowed_cpus()` at its first use in this
// process (a forked child makes its own at its first use there).
ProgramPool& program_pool();

}  // namespace vormell::extractor
