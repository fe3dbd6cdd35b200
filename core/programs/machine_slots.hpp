// The machine's slots and the line of the processes that wait for one: how
// the program pools of every process of a user share the CPUs.
//
// A slot is one empty file `slot-<number>` of a folder (the user's own,
// /tmp/vormell-seats-<uid>, a slot per CPU number), held by an exclusive
// non-blocking `flock` on a descriptor of the pool's own. Beside each is a
// pause slot, `pause-<number>`, held the same way by a program the pool has
// paused: a paused program keeps its memory, so the machine keeps no more
// paused than it has slots (and one more a process, see program_pool.hpp). Pools that name the
// same folder and numbers share those slots; the kernel unlocks the slots of
// a process that dies, SIGKILL included. A folder or slot file that another
// could replace, lock or read (a link, another user's, open to others, not a
// folder or not a regular file) is not used: the pool then counts in its
// process alone.
//
// Who looks: a pool looks at the slots (tries their locks) whenever one of
// its threads comes by: a job that waits for a seat, every `kSlotLook` (the
// jobs together no more often than that); a program's thread at each watch
// of its program (`ProgramPool::Seat::serve_and_time_paused`), so a paused
// program whose job has no thread in the pool's wait still looks; and every
// end of a program. A pool with nothing running may always run one program without
// a slot, on its own seat: no other process, busy, stuck or hostile, can
// stop its calls.
//
// Who holds a ticket: a pool that wants a slot (it has a seat free and a job
// or a paused program that no slot could be had for) and has a thread that
// looks for it: a job waiting in the pool, or a paused program whose thread
// has looked within `ProgramPool::kWatched`. Its ticket is a file `wait-<monotonic
// ns>-<pid>` of the folder that it alone keeps locked (made, locked, then
// checked still linked, so that nobody takes it for a dead one in between);
// names sort in the order of arrival. A pool served (a slot taken) drops its
// ticket, and takes a new one at the back of the line if it still wants a
// slot. A ticket nobody holds locked is a dead waiter's and is removed by
// whoever finds it. A pool that no thread watches any longer drops its
// ticket at its next change.
//
// Whose turn it is: a slot seen free is left to a live ticket older than the
// pool's own (any live ticket when it holds none); a pool that ends a
// program while such a ticket waits unlocks the slot at once instead of
// keeping it for its own queue.
//
// When a turn is lost: a ticket ahead that leaves a slot free and untaken
// for the patience (`MachineSlots::patience`, counted from when both the
// slot was seen free and the ticket seen ahead) is passed over by the pool
// that saw it, from then on, until its name goes from the folder (its pool
// took a slot, dropped its place or died). So a waiter stopped with SIGSTOP
// (Ctrl-Z, a debugger, a frozen cgroup), or any process of the user that
// holds a ticket locked and never takes a slot, costs every other pool one
// patience, not one at each slot that comes free.
//
// What a forked child does: every descriptor of this file (the folder, the
// slots, the ticket) is opened, and put in the registry of the fork handler,
// under the fork gate; the child's handler closes its copies (closing, not
// unlocking: the locks are the parent's), so the parent's slots and place in
// the line come back when the parent dies, though the child lives on. The
// child's pool is made anew at its first use there.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vormell::programs {

// Where the machine's slots are, and which of them a pool may take.
struct MachineSlots {
  std::filesystem::path folder;
  std::vector<std::size_t> numbers;
  // How long a slot left free for a ticket ahead stays that ticket's: one
  // that takes none in that time is passed over until it goes.
  std::chrono::milliseconds patience{500};
};

// What a running program stands on: a slot's number, or one of these.
inline constexpr int kNoSlot = -1;   // nothing of the machine's (no slots to be had)
inline constexpr int kOwnSeat = -2;  // the process's own seat, beside the machine's slots

// The slots a pool may hold and its place in the line, for one pool (so used
// under that pool's lock). None to be had (`shared()` false): the pool
// counts in its process alone.
class MachineSlotSet {
 public:
  using Clock = std::chrono::steady_clock;

  MachineSlotSet() = default;
  // Opens the folder and its slot files; a folder not safely ours is not
  // used, and a debug event says why.
  explicit MachineSlotSet(const MachineSlots& slots);
  MachineSlotSet(const MachineSlotSet&) = delete;
  MachineSlotSet& operator=(const MachineSlotSet&) = delete;
  ~MachineSlotSet();

  bool shared() const { return !fds_.empty(); }
  // The slots locked now, spares included.
  std::size_t held() const;
  // The slots given back and kept for a job of the pool, not yet settled.
  std::size_t spares() const { return spare_.size(); }
  bool has_ticket() const { return !ticket_name_.empty(); }

  // A place for a program about to run: a spare slot, else one locked now
  // (unless `look` is false: then no slot file is tried), else, when the
  // pool has nothing running (`alone`), the own seat; kNoSlot is a run that
  // needs none (no slots, or a lock the system cannot take: never waiting
  // for ever on that); absent when the program must wait for a slot. `now`
  // is the pool's clock, for the patience.
  std::optional<int> take(bool alone, Clock::time_point now, bool look = true);

  // A slot whose program has ended (or kNoSlot, kOwnSeat: nothing to do):
  // kept as a spare for a job of the pool served next when it has one
  // waiting (`queue`) and no other pool is ahead in the line, else unlocked
  // at once.
  void give_back(int slot, bool queue, Clock::time_point now);

  // After the pool has seated what it could: unlocks the spares that no job
  // took, and takes a ticket (a place in the line) while the pool wants a
  // slot and a thread of it looks (`waits`), else drops its ticket.
  void unlock_spares_and_hold_place(bool waits);

  // A place for a program about to be paused: a pause slot locked now, or
  // absent when every pause slot of the numbers is held (by this pool or
  // another process). Never waited for.
  std::optional<int> take_pause_slot();
  // Unlocks the pause slot of a program resumed or ended.
  void give_back_pause_slot(int slot);
  // The pause slots locked now.
  std::size_t pauses_held() const;

 private:
  struct Ahead {
    std::string name;
    Clock::time_point seen;  // first seen ahead of ours
  };

  void unlock(int slot);
  // The live tickets of others ahead of ours (any live one when we hold
  // none) and not passed over; dead waiters' tickets are removed on the way,
  // and what this pool remembers of names gone is forgotten.
  std::vector<Ahead> others_ahead(Clock::time_point now);
  bool live_ticket(const char* name);
  void take_ticket();
  void drop_ticket();
  void close_inherited() noexcept;
  friend void close_inherited_slot_sets() noexcept;

  Clock::duration patience_{};
  int dir_ = -1;
  std::vector<int> fds_;
  std::vector<bool> held_;
  std::vector<int> pause_fds_;  // the pause slots, one per slot number
  std::vector<bool> pause_held_;
  std::vector<Clock::time_point> free_since_;  // when each slot was first seen free and left to others
  std::vector<int> spare_;
  int ticket_ = -1;  // our ticket's descriptor, when we hold one
  std::string ticket_name_;
  std::map<std::string, Clock::time_point> seen_ahead_;  // tickets seen ahead, by name
  std::set<std::string> passed_over_;                    // tickets that lost their turn, by name
};

}  // namespace vormell::programs
