#include "core/programs/program_pool.hpp"

#include <sched.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/per_process.hpp"
#include "core/base/sanitizer.hpp"
#include "core/programs/cpu_quota.hpp"
#include "core/programs/group_signal.hpp"

namespace vormell::programs {

namespace {

using Clock = std::chrono::steady_clock;

// The numbers of the CPUs that this process's seats are: the first of those
// it may run on, as many as its CPU quota allows (processes on the same CPUs
// under the same quota take the same slots); none when the mask cannot be
// read (over 1024 CPUs).
std::vector<std::size_t> allowed_cpu_numbers() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<std::size_t> numbers;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return numbers;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) numbers.push_back(cpu);
  numbers.resize(within_cpu_quota(numbers.size()));
  return numbers;
}

}  // namespace

std::size_t allowed_cpus() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return within_cpu_quota(static_cast<std::size_t>(count));
  }
  // A mask larger than cpu_set_t (over 1024 CPUs) or none to be read.
  return within_cpu_quota(std::max(1u, std::thread::hardware_concurrency()));
}

// ---------------------------------------------------------------------------
// The pool.

namespace {

// The pool's invariants are checked after each change in debug builds,
// sanitizer builds and the test build (VORMELL_POOL_CHECKS).
#if !defined(NDEBUG) || defined(VORMELL_UNDER_ASAN) || defined(VORMELL_POOL_CHECKS)
constexpr bool kCheckInvariants = true;
#else
constexpr bool kCheckInvariants = false;
#endif

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "program pool: invariant broken: %s\n", invariant);
  std::abort();
}

}  // namespace

struct ProgramPool::Job {
  enum class State : std::uint8_t { Waiting, Running, Paused };
  CallId call;
  State state = State::Waiting;
  bool resumed = false;  // paused before: it runs a slice from each resume before it can be paused again
  int pidfd = -1;
  pid_t pid = 0;  // for a pause by process group where the pidfd cannot signal one
  std::uint64_t order = 0;  // when first seated: a call's earliest program has the lowest
  int slot = kNoSlot;  // the machine slot (or the process's own seat) held while running
  int pause_place = kNoSlot;  // while paused: a pause slot, the own place, or kNoSlot (counted in the process)
  Clock::time_point since{};  // seated or last resumed, by the pool's clock
  Clock::time_point paused_at{};
  Clock::duration paused_total{};
  Clock::time_point watched{};  // while paused: its thread's last look, in real time
};

struct ProgramPool::Impl {
  struct Call {
    CallId key;
    std::deque<Job*> waiting;   // in the order asked
    std::vector<Job*> paused;   // paused longest first
    std::vector<Job*> running;  // in the order seated (or resumed)
    Clock::duration ran{};      // run by its programs, ended and paused ones included, up to their last pause or end
    Clock::duration placed{};   // what it was placed at when it came (or came back)
    bool comes = true;          // no program of it seated yet, here or before it went idle: a call that comes
    bool waits() const { return !waiting.empty() || !paused.empty(); }
    bool idle() const { return !waits() && running.empty(); }
    // Run by all its programs up to `t`: the share that decides who is
    // paused and who takes a seat back, as a scheduler's group shares do.
    Clock::duration run_by(Clock::time_point t) const {
      Clock::duration total = ran;
      for (const Job* j : running) total += t - j->since;
      return total;
    }
    // Its earliest program running: the one it may be paused by. A call's
    // later programs may read what its earlier ones write (tesseract the
    // images of pdftoppm), so the producer is paused, never its reader: a
    // reader paused while its producer waits for it to read on would hold
    // its call until a seat came free.
    Job* earliest() const {
      const auto it = std::min_element(running.begin(), running.end(),
                                       [](const Job* a, const Job* b) { return a->order < b->order; });
      return it == running.end() ? nullptr : *it;
    }
  };
  using CallIt = std::list<Call>::iterator;

  // A pause stops the program's whole group: a wrapper that does not exec
  // would otherwise keep its child running while "paused". The program's
  // starter lets go of it (`Seat::ended`) before it reaps it, so a pidfd held
  // here is a leader not reaped, whose number is still its group's.
  static void signal_program(const Job& job, int sig) { signal_group(job.pidfd, job.pid, sig); }

  // A call gone idle, remembered for a moment: its next program (the next
  // page of a scan) counts on from what it has had.
  struct Gone {
    CallId key;
    Clock::duration ran;
    Clock::time_point at;
  };

  std::mutex mutex;
  std::condition_variable seated;
  std::size_t seats;
  std::size_t free;
  // The calls that have jobs. Those that wait are in the order they have
  // waited since, the longest first: a call goes to the back when it begins
  // to wait (a job asked, a program paused) and when it is served.
  std::list<Call> turns;
  std::deque<Gone> gone;
  std::uint64_t seated_so_far = 0;
  MachineSlotSet slots;
  Now now;
  Clock::time_point looked{};   // the last look at the slot files, in real time
  std::size_t looks = 0;        // the looks at the slot files so far
  Clock::time_point settled{};  // the last settling of the slots, in real time

  Impl(std::size_t count, Now clock) : seats(count), free(count), now(clock) {}
  Impl(std::size_t count, const MachineSlots& machine, Now clock)
      : seats(count), free(count), slots(machine), now(clock) {}

  CallIt find_call(CallId key) {
    return std::find_if(turns.begin(), turns.end(), [key](const Call& c) { return c.key == key; });
  }

  // A call comes no further behind the calls present than kCredit, as a
  // scheduler places a task that wakes: a short call runs that much before
  // a long one may take its seat back, and a stream of new calls does not
  // keep a long program paused. A call that comes back, gone idle a moment
  // ago (the next page of a scan), counts on from what it had, its debt
  // included: a call's programs count together. A thread's next call, its
  // cancellation at the same address, starts from what the one before it
  // had, but at least a slice behind the call present that has had least:
  // a thread's calls back to back do not add up to a debt that holds the
  // next one, nor pause each other after every slice.
  CallIt call_of(CallId key, Clock::time_point t) {
    if (const auto it = find_call(key); it != turns.end()) return it;
    std::erase_if(gone, [t](const Gone& g) { return t - g.at > kRemembered; });
    Clock::duration ran{};
    bool comes = true;
    if (const auto it = std::find_if(gone.begin(), gone.end(), [key](const Gone& g) { return g.key.key == key.key; });
        it != gone.end()) {
      ran = it->ran;
      comes = it->key != key;
      gone.erase(it);
    }
    if (!turns.empty()) {
      Clock::duration least = Clock::duration::max();
      for (const Call& c : turns) least = std::min(least, c.run_by(t));
      ran = std::max(comes ? std::clamp(ran, least - kCredit, least - kSlice) : std::max(ran, least - kCredit),
                     Clock::duration::zero());
    }
    return turns.insert(turns.end(), Call{key, {}, {}, {}, ran, ran, comes});
  }

  void forget_if_idle(CallIt call, Clock::time_point t) {
    if (!call->idle()) return;
    gone.push_back({call->key, call->ran, t});
    if (gone.size() > 64) gone.pop_front();
    turns.erase(call);
  }

  void to_back(CallIt call) { turns.splice(turns.end(), turns, call); }

  // A job of `call` that waits: a call that had none waiting goes behind
  // every call that does.
  void enqueue(CallIt call, Job* job) {
    if (!call->waits()) to_back(call);
    call->waiting.push_back(job);
  }

  bool any_waiting() const {
    return std::any_of(turns.begin(), turns.end(), [](const Call& c) { return c.waits(); });
  }

  // Whether a thread of the pool looks for a seat at `real`: a job's, in
  // `take`, or a paused program's, at its watches.
  bool watched(Clock::time_point real) const {
    for (const Call& c : turns) {
      if (!c.waiting.empty()) return true;
      for (const Job* j : c.paused)
        if (j->watched != Clock::time_point{} && real - j->watched < kWatched) return true;
    }
    return false;
  }

  // The place a paused program of `victim` is kept on, beside the running
  // ones, for a program of `asker`: a pause slot of the machine (counted in
  // the process, as many as the seats, when there are none to be had), else
  // the process's own place, that one program beyond the slots which is
  // either on the own seat or paused. The own place is lent to a call that
  // comes, for its first program, beside a long program (its call has had
  // kCredit since it came), and the program paused there is the first to
  // take a seat back: it is for a short call beside long programs, not a
  // turn more in a crowd of long calls (a scan's next page waits in turn),
  // nor one more short call paused among short ones. None: nothing more
  // may be paused now.
  std::optional<int> take_pause_place(const Call& asker, const Call& victim, Clock::time_point t) {
    if (slots.shared()) {
      if (const auto slot = slots.take_pause_slot()) return *slot;
    } else if (paused_on(kNoSlot) < seats) {
      return kNoSlot;
    }
    if (asker.comes && !own_place_taken() && victim.run_by(t) - victim.placed >= kCredit) return kOwnSeat;
    return std::nullopt;
  }

  // A pause place left by a program resumed or gone: the program paused on
  // the own place moves onto it, still paused, so that the own place is
  // free again as soon as a pause slot is (it was lent for a short call's
  // program); else a pause slot goes back to the machine.
  void give_back_pause_place(int place) {
    if (place == kOwnSeat) return;
    if (Job* own = paused_on_own_place()) own->pause_place = place;
    else if (place >= 0) slots.give_back_pause_slot(place);
  }

  std::size_t paused_on(int place) const {
    std::size_t n = 0;
    for (const Call& c : turns)
      for (const Job* j : c.paused) n += j->pause_place == place;
    return n;
  }

  Job* paused_on_own_place() const {
    for (const Call& c : turns)
      for (Job* j : c.paused)
        if (j->pause_place == kOwnSeat) return j;
    return nullptr;
  }

  bool own_place_taken() const { return on_own_seat() != nullptr || paused_on_own_place() != nullptr; }

  // Resumes `job`, paused, of `call` (SIGCONT to its group), its pause place
  // left to the caller.
  static void resume(Call& call, Job* job, Clock::time_point t) {
    std::erase(call.paused, job);
    signal_program(*job, SIGCONT);
    job->paused_total += t - job->paused_at;
    job->resumed = true;
  }

  // Seats on `slot` the next job of `call`: its program paused longest first
  // (resumed), whose pause place is handed to `pause_place_to` when given
  // (a victim paused in its stead), else given back.
  void seat_next(CallIt call, int slot, Clock::time_point t, Job* pause_place_to = nullptr) {
    Job* job;
    if (!call->paused.empty()) {
      job = call->paused.front();
      resume(*call, job, t);
      if (pause_place_to != nullptr) pause_place_to->pause_place = job->pause_place;
      else give_back_pause_place(job->pause_place);
      job->pause_place = kNoSlot;
    } else {
      job = call->waiting.front();
      call->waiting.pop_front();
      job->order = ++seated_so_far;
      call->comes = false;
    }
    job->state = Job::State::Running;
    job->slot = slot;
    job->since = t;
    call->running.push_back(job);
    to_back(call);
  }

  // Who gets the next seat that comes free: the program paused longest
  // first, then the calls in turn.
  CallIt next_to_seat() {
    CallIt longest = turns.end();
    for (auto c = turns.begin(); c != turns.end(); ++c)
      if (!c->paused.empty() && (longest == turns.end() || c->paused.front()->paused_at < longest->paused.front()->paused_at))
        longest = c;
    if (longest != turns.end()) return longest;
    return std::find_if(turns.begin(), turns.end(), [](const Call& c) { return !c.waiting.empty(); });
  }

  struct Victim {
    CallIt call;
    Job* job;
  };

  // When the earliest program of `call` may be paused for a call that has
  // had `own` (Clock::time_point::max(): never): once it has run a slice
  // since its start or resume, and once its call has had as much as that
  // one.
  static Clock::time_point pausable_from(const Call& call, Clock::duration own, Clock::time_point t) {
    const Job* e = call.earliest();
    if (e == nullptr || e->pidfd < 0) return Clock::time_point::max();
    const Clock::duration behind = own - call.run_by(t);
    const Clock::time_point fair =
        behind > Clock::duration::zero() ? t + behind / static_cast<Clock::rep>(call.running.size()) : t;
    return std::max(e->since + kSlice, fair);
  }

  // The program to pause for a call with nothing running that has had
  // `own`: of the call with the most programs running, two or more, its
  // earliest, unless resumed less than a slice ago (then none of that
  // call's); else the earliest of the call that has had most, of those that
  // may be paused for that call. Only a program of a pidfd can be paused.
  std::optional<Victim> victim(Clock::time_point t, Clock::duration own) {
    std::optional<Victim> found;
    std::size_t most = 1;
    for (auto c = turns.begin(); c != turns.end(); ++c) {
      if (c->running.size() <= most) continue;
      Job* e = c->earliest();
      if (e->pidfd < 0 || (e->resumed && t - e->since < kSlice)) continue;
      found = Victim{c, e};
      most = c->running.size();
    }
    if (found) return found;
    Clock::duration had{};
    for (auto c = turns.begin(); c != turns.end(); ++c) {
      if (c->running.empty() || t < pausable_from(*c, own, t)) continue;
      if (!found || c->run_by(t) > had) {
        found = Victim{c, c->earliest()};
        had = c->run_by(t);
      }
    }
    return found;
  }

  // Pauses a victim (SIGSTOP to its group): its call waits from now on,
  // behind the calls that waited before; its slot (or own seat) is handed
  // back for the job seated in its place.
  int pause(Victim v, Clock::time_point t) {
    Job* job = v.job;
    signal_program(*job, SIGSTOP);
    job->state = Job::State::Paused;
    job->paused_at = t;
    v.call->ran += t - job->since;
    job->watched = {};
    std::erase(v.call->running, job);
    if (!v.call->waits()) to_back(v.call);
    v.call->paused.push_back(job);
    return std::exchange(job->slot, kNoSlot);
  }

  // Each call with nothing running that still waits, in turn, gets the seat
  // of a victim while there is one and a place to keep it paused: a call
  // whose own program is paused trades places with the victim (which takes
  // its pause place); a call that would start a program needs a pause
  // place of its own, and beside as many paused programs as there are
  // places waits for a seat in its turn.
  bool pause_for_calls_with_nothing_running(Clock::time_point t) {
    bool granted = false;
    for (const auto& [call, own] : asking(t)) {
      const std::optional<Victim> v = victim(t, own);
      if (!v) continue;
      if (!call->paused.empty()) {
        const int slot = pause(*v, t);
        seat_next(call, slot, t, v->job);
      } else {
        const std::optional<int> place = take_pause_place(*call, *v->call, t);
        if (!place) continue;
        const int slot = pause(*v, t);
        v->job->pause_place = *place;
        seat_next(call, slot, t);
      }
      granted = true;
    }
    return granted;
  }

  // The calls with nothing running that may pause a program for one of
  // theirs, in turn, each with what it has had.
  std::vector<std::pair<CallIt, Clock::duration>> asking(Clock::time_point t) {
    std::vector<std::pair<CallIt, Clock::duration>> calls;
    for (auto c = turns.begin(); c != turns.end(); ++c)
      if (c->running.empty() && c->waits()) calls.emplace_back(c, c->run_by(t));
    return calls;
  }

  // How long a waiting thread may sleep before it looks again: until the
  // next look at the slots, or sooner when a program becomes one that a
  // call with nothing running may pause.
  Clock::duration next_look() {
    Clock::duration wait = kSlotLook;
    const auto t = now();
    for (const auto& [call, own] : asking(t))
      for (const Call& c : turns)
        if (const auto from = pausable_from(c, own, t); from != Clock::time_point::max())
          wait = std::min<Clock::duration>(wait, from - t);
    return std::max<Clock::duration>(wait, std::chrono::milliseconds(1));
  }

  // Free seats to paused programs and then to the calls in turn, as long as
  // the machine has slots for them (the slot files tried only when `look`),
  // then seats taken from victims for the calls with nothing running; the
  // slots given back that none of them took are unlocked, and the pool
  // holds a place in the line while it wants a slot and a thread of it
  // looks.
  void serve(Clock::time_point t, bool look = true) {
    // A program on the process's own seat moves onto the first slot the
    // process may take in turn, before a job of its queue is seated: the
    // own seat is for a start from nothing, and a busy process runs on
    // slots, no program more on the machine than their number.
    if (look && slots.shared()) ++looks;
    if (Job* own = on_own_seat(); look && own != nullptr && any_waiting())
      if (const std::optional<int> slot = slots.take(false, t); slot && *slot >= 0) own->slot = *slot;
    bool granted = false;
    bool short_of_slots = false;
    while (free > 0) {
      CallIt call = next_to_seat();
      if (call == turns.end()) break;
      const std::optional<int> slot = slots.take(free == seats, t, look);
      if (!slot) {
        short_of_slots = true;
        break;
      }
      // The own seat is the own place: a program paused there is the one
      // that runs on it.
      if (Job* own = *slot == kOwnSeat ? paused_on_own_place() : nullptr) {
        call = find_call(own->call);
        const auto at = std::find(call->paused.begin(), call->paused.end(), own);
        std::rotate(call->paused.begin(), at, at + 1);
      }
      seat_next(call, *slot, t);
      --free;
      granted = true;
    }
    if (pause_for_calls_with_nothing_running(t)) granted = true;
    settled = Clock::now();
    slots.unlock_spares_and_hold_place(short_of_slots && any_waiting() && watched(settled));
    if (granted) seated.notify_all();
  }

  // A look by a thread of the pool: the slot files are tried no more often
  // than every kSlotLook, whoever looks.
  void look() {
    const auto real = Clock::now();
    const bool at_slots = !slots.shared() || real - looked >= kSlotLook;
    if (at_slots) looked = real;
    serve(now(), at_slots);
  }

  // A seat's thread at a watch of its program.
  void watch(Job* job) {
    if (job->state == Job::State::Paused) job->watched = Clock::now();
    if (any_waiting()) look();
  }

  Job* on_own_seat() const {
    for (const Call& c : turns)
      for (Job* j : c.running)
        if (j->slot == kOwnSeat) return j;
    return nullptr;
  }

  void release(Job* job) {
    const auto call = find_call(job->call);
    const auto t = now();
    const auto drop = [job](auto& list) {
      const auto it = std::find(list.begin(), list.end(), job);
      if (it == list.end()) return false;
      list.erase(it);
      return true;
    };
    if (drop(call->running)) {
      ++free;
      call->ran += t - job->since;
      slots.give_back(job->slot, any_waiting(), t);
    } else if (drop(call->paused)) {
      signal_program(*job, SIGCONT);  // its group goes on to its end (its leader not reaped yet)
      give_back_pause_place(job->pause_place);
    } else {
      drop(call->waiting);
    }
    forget_if_idle(call, t);
    delete job;
    serve(t);
  }

  void check() const {
    if constexpr (!kCheckInvariants) return;
    std::size_t running = 0, on_slots = 0, own = 0, paused = 0, on_pause_slots = 0;
    for (const Call& c : turns) {
      running += c.running.size();
      paused += c.paused.size();
      for (const Job* j : c.running) {
        if (j->slot >= 0) ++on_slots;
        if (j->slot == kOwnSeat) ++own;
      }
      for (const Job* j : c.paused) {
        if (j->pause_place >= 0) ++on_pause_slots;
        if (j->pause_place == kOwnSeat) ++own;
      }
    }
    if (free + running != seats) broken("the seats free plus those running are the seats");
    if (slots.held() != on_slots + slots.spares())
      broken("the slots held are the running programs on slots plus the spares");
    if (own > 1) broken("at most one program is on the own place (the own seat, or paused there)");
    if (paused > seats + 1) broken("the programs paused are at most the seats plus the own place");
    if (slots.pauses_held() != on_pause_slots) broken("the pause slots held are the programs paused on them");
    if (slots.has_ticket() && !watched(settled)) broken("a ticket is held only while a thread of the pool looks");
  }
};

ProgramPool::ProgramPool(std::size_t seats, Now now)
    : seats_(std::max<std::size_t>(1, seats)), impl_(std::make_unique<Impl>(seats_, now)) {}

ProgramPool::ProgramPool(MachineSlots slots, Now now)
    : seats_(std::max<std::size_t>(1, slots.numbers.size())), impl_(std::make_unique<Impl>(seats_, slots, now)) {}

ProgramPool::~ProgramPool() = default;

std::optional<ProgramPool::Seat> ProgramPool::take(CallId call) {
  if (cancelled()) return std::nullopt;  // a cancelled call starts nothing more
  std::unique_lock lock(impl_->mutex);
  Job* job = new Job{call};
  const auto t = impl_->now();
  impl_->enqueue(impl_->call_of(call, t), job);
  impl_->serve(t);
  impl_->check();
  const auto seated = [&] { return job->state != Job::State::Waiting; };
  WaitEnd end;
  while ((end = wait_unless_cancelled(impl_->seated, lock, Clock::now() + impl_->next_look(), seated)) ==
         WaitEnd::TimedOut) {
    impl_->look();
    impl_->check();
  }
  if (end != WaitEnd::Done) {
    impl_->release(job);
    impl_->check();
    return std::nullopt;
  }
  return Seat(this, job);
}

ProgramPool::Jobs ProgramPool::jobs(CallId call) const {
  const std::lock_guard lock(impl_->mutex);
  const auto it = impl_->find_call(call);
  if (it == impl_->turns.end()) return {};
  return {it->waiting.size(), it->running.size(), it->paused.size()};
}

std::size_t ProgramPool::slots_held() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->slots.held();
}

std::size_t ProgramPool::looks() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->looks;
}

ProgramPool::Seat::Seat(Seat&& other) noexcept : pool_(other.pool_), job_(std::exchange(other.job_, nullptr)) {}

ProgramPool::Seat& ProgramPool::Seat::operator=(Seat&& other) noexcept {
  if (this != &other) {
    give_back();
    pool_ = other.pool_;
    job_ = std::exchange(other.job_, nullptr);
  }
  return *this;
}

ProgramPool::Seat::~Seat() { give_back(); }

void ProgramPool::Seat::give_back() noexcept {
  if (job_ == nullptr) return;
  const std::lock_guard lock(pool_->impl_->mutex);
  pool_->impl_->release(job_);
  pool_->impl_->check();
  job_ = nullptr;
}

void ProgramPool::Seat::running(int pidfd, pid_t pid) {
  if (job_ == nullptr) return;
  const std::lock_guard lock(pool_->impl_->mutex);
  job_->pidfd = pidfd;
  job_->pid = pid;
}

void ProgramPool::Seat::ended() {
  if (job_ == nullptr) return;
  const std::lock_guard lock(pool_->impl_->mutex);
  Impl& pool = *pool_->impl_;
  // Killed while paused: the rest of its group, stopped with it, is resumed
  // to go on to its end, and the program leaves the pool at once. Left among
  // the paused until its seat is given back, a serve meanwhile could resume
  // it (a seat for a program that is gone) or pause a live one in its stead.
  if (job_->state == Job::State::Paused) {
    pool.release(std::exchange(job_, nullptr));
    pool.check();
    return;
  }
  job_->pidfd = -1;
}

std::chrono::steady_clock::duration ProgramPool::Seat::serve_and_time_paused() {
  if (job_ == nullptr) return {};
  const std::lock_guard lock(pool_->impl_->mutex);
  Impl& pool = *pool_->impl_;
  pool.watch(job_);
  pool.check();
  auto total = job_->paused_total;
  if (job_->state == Job::State::Paused) total += pool.now() - job_->paused_at;
  return total;
}

namespace {

// The process's pool, made at its first use. Never torn down: children of
// other threads may still be running at exit. A forked child starts with no
// pool: the parent's seats are the parent's programs, and its pidfds would
// signal them.
PerProcess<ProgramPool> process_pool;

[[maybe_unused]] const int pool_fork_handler = ::pthread_atfork(nullptr, nullptr, [] { process_pool.forget(); });

// The folder that `use_slot_folder` named; null for the machine's own.
// Constant-initialised, so that a static initialiser of a test program may
// set it before this file's statics are made, and with no guard of a first
// use that a fork could leave held in the child.
std::atomic<const std::filesystem::path*> named_slot_folder{nullptr};

ProgramPool::MachineSlots process_slots() {
  std::vector<std::size_t> numbers = allowed_cpu_numbers();
  if (numbers.empty())
    for (std::size_t i = 0; i < allowed_cpus(); ++i) numbers.push_back(i);
  const std::filesystem::path* named = named_slot_folder.load(std::memory_order_acquire);
  return {named != nullptr ? *named : machine_slot_folder(), std::move(numbers)};
}

}  // namespace

// The user's own folder in /tmp, whatever TMPDIR says: the slots must be
// shared by every process of the user, and TMPDIR is often a process's own
// (a test's, a scheduler's job's, a sandbox's), which would split the count.
// /tmp is there on every system, and shared by all users: hence the user id
// in the name, and the checks on what is found there.
std::filesystem::path machine_slot_folder() { return "/tmp/vormell-seats-" + std::to_string(::geteuid()); }

// A folder named before is left, never freed: a pool being made in another
// thread may be reading it.
void use_slot_folder(std::filesystem::path folder) {
  named_slot_folder.store(new std::filesystem::path(std::move(folder)), std::memory_order_release);
}

ProgramPool& program_pool() {
  return process_pool.get([] { return std::make_unique<ProgramPool>(process_slots()); });
}

}  // namespace vormell::programs
