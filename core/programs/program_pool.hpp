// The seats that external programs run in, shared by every call of the
// process, and their slots, shared by every process of the machine: how many
// run at once and which call's program goes next.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/programs/machine_slots.hpp"

namespace vormell::programs {

// The CPUs this process may run on (its affinity), and no more than its CPU
// quota allows (cpu_quota.hpp: a container's CPU limit of a quarter CPU
// makes one), at least one: what the process's seats and threads are sized by.
std::size_t allowed_cpus() noexcept;

// The seats that children run in, as many as the process's CPUs. Calls are
// served in turn: a seat that comes free goes to the program paused longest
// first, then to the call that has waited longest, and a call served goes
// behind every call that waits; a call's own programs go in the order asked.
//
// A call that has nothing running and finds every seat taken (or every slot
// of the machine) does not wait for a long program of another call to end,
// as an operating system's scheduler would not: it pauses (SIGSTOP to the
// program's process group) a program of another call and runs in its seat.
// The pool only ever pauses a call's earliest program running, the producer
// of what its later ones may read (pdftoppm's images for tesseract), so a
// call's reader is never paused while its own producer waits for it. The
// program paused is that of the call with the most programs running, two or
// more (that call still runs the others); else that of the call that has
// had most, once it has run a slice (`kSlice`) since its start or resume and
// its call has had at least as much as the asking one.
//
// What a call has had is the run time of all its programs, ended and paused
// ones included (a scan's pages together), as a scheduler's group shares
// count: a call that comes starts no further behind the calls present than
// `kCredit`; a call gone idle for less than `kRemembered` (between two
// pages) counts on from what it had, its debt included; and a thread's next
// call (`CallId`: its cancellation may lie at the same address) starts
// from what the one before it had, but at least a slice behind the call
// present that has had least. So a short call runs `kCredit` before a
// long one may take its seat back, long programs of several calls take turns
// of a slice each, and a long program beside a stream of another call's
// programs gets its share. A program runs at least a slice after each resume
// before it can be paused again; its time limit does not count its pauses
// (`Seat::serve_and_time_paused`). No more than `seats()` programs ever run
// at once.
//
// A paused program keeps its memory, so it is kept on a place of its own: a
// pause slot of the machine (machine_slots.hpp; as many as the seats,
// counted in the process, without machine slots), else the process's own
// place, the one program a process may have beyond the machine's slots
// (running on its own seat, or paused there). The own place is lent only to
// a call that comes, for its first program, beside a long program (one
// whose call has had `kCredit`), and the program paused there moves onto
// the first pause place that a program resumed or gone leaves: a short
// call beside long programs runs at once, the own place is free again by
// the time its program ends, a call's next program (a scan's next page)
// waits in turn, and a crowd of scans keeps no program more alive. So the programs alive on
// the machine, running and paused, are at most twice its slots plus one a
// process, and a call that would start a program when no place is free for
// it waits for a seat in its turn.
//
// A pool with machine slots also holds a slot for each program it runs (see
// machine_slots.hpp for the line of the processes and its turns). A pool with
// nothing running may always start one program without a slot, on its own
// seat, when no slot is to be had, so no other process, however busy, stuck
// or hostile, can hold its calls for good. While the pool has jobs or paused
// programs waiting, its program on the own seat moves onto the first slot it
// may take, before a job of its queue: a busy process runs on slots alone,
// and about one more program on its own place. A paused program holds no
// slot: its slot goes to the job seated in its place, and it takes one again
// to resume, looked for by its own thread at each watch of the program.
//
// Debug builds, sanitizer builds and the test build check the pool's
// invariants after each change and abort, naming the one broken: the seats
// free plus those running are the seats; the slots held are the running
// programs on slots plus the spares; at most one program is on the own
// place; the programs paused are at most the seats plus the own place; the
// pause slots held are the programs paused on them; a ticket is held only
// while a thread of the pool looks for a slot.
class ProgramPool {
  struct Job;

 public:
  // Where the machine's slots are, and which of them this pool may take.
  using MachineSlots = programs::MachineSlots;
  // The clock of slices, pauses and patience: the steady clock, or a test's
  // own that it moves on by hand. How often the pool looks is real time.
  using Now = std::chrono::steady_clock::time_point (*)();

  // How often a job waiting for a slot held by another process looks again.
  static constexpr std::chrono::milliseconds kSlotLook{20};
  // How long a program runs, from its start or its last resume, before a
  // call with nothing running may pause it: a short call waits about this
  // much beside a long program at most, and a long program runs at least
  // this much between pauses.
  static constexpr std::chrono::milliseconds kSlice{30};
  // How long after its thread last looked a paused program still counts as
  // looked after, for the pool's place in the line (its thread looks at each
  // watch of the program, every 50 ms at most while it is paused).
  static constexpr std::chrono::milliseconds kWatched{200};
  // How far behind the calls present a call that comes is placed: what a
  // short call runs before a long one may take its seat back.
  static constexpr std::chrono::milliseconds kCredit{100};
  // How long a call gone idle is remembered: its next program within this
  // (the next page of a scan) counts on from what the call had.
  static constexpr std::chrono::milliseconds kRemembered{1000};

  // A call as the pool knows it: its key (the address of its cancellation,
  // or a test's own) and the call's number, which tells the next call of
  // a thread, its cancellation at the same address, from the same call
  // come back.
  struct CallId {
    const void* key = nullptr;
    std::uint64_t number = 0;
    CallId(std::nullptr_t) noexcept {}  // NOLINT: work of no call
    CallId(const void* k) noexcept : key(k) {}  // NOLINT: a test's key
    CallId(const Cancellation* c) noexcept : key(c), number(c != nullptr ? c->number() : 0) {}  // NOLINT
    bool operator==(const CallId&) const = default;
  };

  // Seats counted in this process alone.
  explicit ProgramPool(std::size_t seats, Now now = std::chrono::steady_clock::now);
  // A seat for each slot number, each also that slot of the machine. A
  // folder that is not safely ours (a link, another's, open to others) or
  // cannot be made is not used: the seats are then counted in this process
  // alone, and a debug event says why.
  explicit ProgramPool(MachineSlots slots, Now now = std::chrono::steady_clock::now);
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
    // is never paused) and its pid (the number of the group it leads, for
    // kernels that cannot signal a group through the pidfd; 0: its leader
    // alone there); the pool may pause and resume it from now on, until
    // `ended`, which comes before the child is reaped.
    void running(int pidfd, pid_t pid = 0);
    // The child has ended or is about to be reaped: it is never signalled again.
    void ended();
    // The seat's thread serving the pool at each watch of its program: the
    // pool pauses, resumes and seats what is due (a paused program takes a
    // seat back through it when one is to be had: a slot another process
    // freed, a slice run out) and, while it asks, keeps its place (ticket)
    // in the machine's line for it. Returns how long the child has been
    // paused so far, the current pause included: its time limit does not
    // count that time.
    std::chrono::steady_clock::duration serve_and_time_paused();

   private:
    friend class ProgramPool;
    Seat(ProgramPool* pool, Job* job) : pool_(pool), job_(job) {}
    void give_back() noexcept;
    ProgramPool* pool_;
    Job* job_;
  };

  // Waits for a seat for `call` (null for work of no call); absent when
  // the current thread's call is cancelled first.
  [[nodiscard]] std::optional<Seat> take(CallId call);

  // The jobs of `call` in the pool now, by state: what the pool has decided,
  // for a test to wait on rather than on time passing.
  struct Jobs {
    std::size_t waiting = 0, running = 0, paused = 0;
    bool operator==(const Jobs&) const = default;
  };
  Jobs jobs(CallId call) const;
  // The machine's slots the pool holds now, for the same use.
  std::size_t slots_held() const;
  // How many times the pool has tried the machine's slot files so far: a
  // test waits for a look rather than for time to pass.
  std::size_t looks() const;

 private:
  struct Impl;
  std::size_t seats_;
  std::unique_ptr<Impl> impl_;
};

// The process's pool, made at its first use in this process (a forked child
// makes its own at its first use there): a seat for each CPU the process may
// use (`allowed_cpus`), each also the slot of that CPU's number in the user's
// folder of slots, /tmp/vormell-seats-<uid> (or the folder `use_slot_folder`
// named). A process whose CPU quota is less than its CPUs takes the slots of
// the first of them. So processes with the same CPUs share the same slots,
// and processes on other CPUs do not take theirs.
ProgramPool& program_pool();

// The user's own folder of slots, /tmp/vormell-seats-<uid>.
std::filesystem::path machine_slot_folder();

// Names another folder of slots for the process's pool, made after this
// (the first use, or the first in a forked child): for tests, whose
// programs must not wait for the machine's other processes or hold theirs.
void use_slot_folder(std::filesystem::path folder);

}  // namespace vormell::programs
