// The seats that external programs run in, shared by every call of the
// process, and their slots, shared by every process of the machine: how many
// run at once and which call's program goes next.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vormell::extractor {

// The CPUs this process may run on (its affinity), at least one.
std::size_t allowed_cpus() noexcept;

// The seats that children run in. Calls are served in turn: a seat that
// comes free goes to the call that has waited longest, and a call served
// goes behind every call that waits, so a call's job waits for at most one
// program of each call ahead of it; a call's own programs go in the order
// asked. A call that has nothing running and finds every seat taken does
// not wait for a long program of another call to end: the call with the
// most programs running (two or more) has its latest one paused (SIGSTOP)
// until a seat is free again, and that paused program is the next of its
// call to get one. A paused program uses no CPU, so no more than `seats()`
// programs ever run at once.
//
// A pool with machine slots also holds a slot for each program it runs, an
// exclusive lock on one of the files `slot-<number>` of a folder, shared by
// every pool of every process that names the same folder and slot numbers;
// a slot of a process that dies is unlocked by the kernel. A pool with
// nothing running may always start one program without a slot, on its own
// seat, when no slot is to be had, so no other process, however busy, stuck or hostile, can hold its
// calls for good; the machine then runs at most its slots plus one program
// per process. While the pool has jobs waiting, its program on the own seat
// moves onto the first slot it may take, before a job of its queue: a busy
// process runs on slots alone. A job that finds no slot free waits in the folder's line of
// processes and looks again every `kSlotLook`. Slots are handed on in turn:
// a slot that comes free is left to the process that has waited longest,
// and a pool that ends a program while a process ahead of it waits unlocks
// that slot rather than keep it for its own queue. A paused program holds no
// slot: its slot goes to the job seated in its place, and it takes one
// again to resume.
class ProgramPool {
  struct Job;

 public:
  // Where the machine's slots are, and which of them this pool may take.
  struct MachineSlots {
    std::filesystem::path folder;
    std::vector<std::size_t> numbers;
    // How long a slot left free for a process ahead in the line stays its
    // own: a waiter that takes none in that time (stopped, or holding a
    // place it never uses) loses its turn to the others.
    std::chrono::milliseconds patience{500};
  };

  // How often a job waiting for a slot held by another process looks again.
  static constexpr std::chrono::milliseconds kSlotLook{20};

  // Seats counted in this process alone.
  explicit ProgramPool(std::size_t seats);
  // A seat for each slot number, each also that slot of the machine. A
  // folder that is not safely ours (a link, another's, open to others) or
  // cannot be made is not used: the seats are then counted in this process
  // alone, and a debug event says why.
  explicit ProgramPool(MachineSlots slots);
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

  // The jobs of `call` in the pool now, by state: what the pool has decided,
  // for a test to wait on rather than on time passing.
  struct Jobs {
    std::size_t waiting = 0, running = 0, paused = 0;
    bool operator==(const Jobs&) const = default;
  };
  Jobs jobs(const void* call) const;
  // The machine's slots the pool holds now, for the same use.
  std::size_t slots_held() const;

 private:
  struct Impl;
  std::size_t seats_;
  std::unique_ptr<Impl> impl_;
};

// The process's pool, made at its first use in this process (a forked child
// makes its own at its first use there): a seat for each CPU the process may
// use, each also the slot of that CPU's number in the user's folder of
// slots, /tmp/vormell-seats-<uid> (or the folder `use_slot_folder` named):
// processes with the same CPUs share the
// same slots, and processes on other CPUs do not take theirs.
ProgramPool& program_pool();

// The user's own folder of slots, /tmp/vormell-seats-<uid>.
std::filesystem::path machine_slot_folder();

// Names another folder of slots for the process's pool, made after this
// (the first use, or the first in a forked child): for tests, whose
// programs must not wait for the machine's other processes or hold theirs.
void use_slot_folder(std::filesystem::path folder);

}  // namespace vormell::extractor
