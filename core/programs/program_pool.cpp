#include "core/programs/program_pool.hpp"

#include <sched.h>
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

namespace vormell::programs {

namespace {

using Clock = std::chrono::steady_clock;

// The numbers of the CPUs this process may run on; none when the mask
// cannot be read (over 1024 CPUs).
std::vector<std::size_t> allowed_cpu_numbers() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<std::size_t> numbers;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return numbers;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) numbers.push_back(cpu);
  return numbers;
}

}  // namespace

std::size_t allowed_cpus() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  // A mask larger than cpu_set_t (over 1024 CPUs) or none to be read.
  return std::max(1u, std::thread::hardware_concurrency());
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
  const void* call;
  State state = State::Waiting;
  bool resumed = false;  // paused before: it runs a slice from each resume before it can be paused again
  int pidfd = -1;
  int slot = kNoSlot;  // the machine slot (or the process's own seat) held while running
  Clock::time_point since{};  // seated or last resumed, by the pool's clock
  Clock::time_point paused_at{};
  Clock::duration paused_total{};
  Clock::duration ran{};  // run up to its last pause
  Clock::time_point watched{};  // while paused: its thread's last look, in real time
};

struct ProgramPool::Impl {
  struct Call {
    const void* key;
    std::deque<Job*> waiting;   // in the order asked
    std::vector<Job*> paused;   // oldest first
    std::vector<Job*> running;  // in the order started
    bool waits() const { return !waiting.empty() || !paused.empty(); }
    bool idle() const { return !waits() && running.empty(); }
  };
  using CallIt = std::list<Call>::iterator;

  std::mutex mutex;
  std::condition_variable seated;
  std::size_t seats;
  std::size_t free;
  // The calls that have jobs. Those that wait are in the order they have
  // waited since, the longest first: a call goes to the back when it begins
  // to wait (a job asked, a program paused) and when it is served.
  std::list<Call> turns;
  MachineSlotSet slots;
  Now now;
  Clock::time_point looked{};   // the last look at the slot files, in real time
  std::size_t looks = 0;        // the looks at the slot files so far
  Clock::time_point settled{};  // the last settling of the slots, in real time

  Impl(std::size_t count, Now clock) : seats(count), free(count), now(clock) {}
  Impl(std::size_t count, const MachineSlots& machine, Now clock)
      : seats(count), free(count), slots(machine), now(clock) {}

  CallIt find_call(const void* key) {
    return std::find_if(turns.begin(), turns.end(), [key](const Call& c) { return c.key == key; });
  }

  CallIt call_of(const void* key) {
    if (const auto it = find_call(key); it != turns.end()) return it;
    return turns.insert(turns.end(), Call{key, {}, {}, {}});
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

  static void signal(const Job& job, int sig) { ::syscall(SYS_pidfd_send_signal, job.pidfd, sig, nullptr, 0); }

  // Seats the next job of `call` on `slot`: its paused program first (SIGCONT).
  void seat_next(CallIt call, int slot, Clock::time_point t) {
    Job* job;
    if (!call->paused.empty()) {
      job = call->paused.front();
      call->paused.erase(call->paused.begin());
      if (job->pidfd >= 0) signal(*job, SIGCONT);
      job->paused_total += t - job->paused_at;
      job->resumed = true;
    } else {
      job = call->waiting.front();
      call->waiting.pop_front();
    }
    job->state = Job::State::Running;
    job->slot = slot;
    job->since = t;
    call->running.push_back(job);
    to_back(call);
  }

  // Who gets the next seat that comes free: a paused program first, then
  // the calls in turn.
  CallIt next_to_seat() {
    for (auto c = turns.begin(); c != turns.end(); ++c)
      if (!c->paused.empty()) return c;
    return std::find_if(turns.begin(), turns.end(), [](const Call& c) { return !c.waiting.empty(); });
  }

  struct Victim {
    CallIt call;
    Job* job;
  };

  // When `job` may be paused for a call whose own program has run `own`
  // (none for a call that would start one): once it has run a slice since
  // its start or resume, and as long in all as that call's program.
  static Clock::time_point pausable_from(const Job& job, Clock::duration own) {
    return job.since + std::max<Clock::duration>(kSlice, own - job.ran);
  }

  // The program to pause for a call with nothing running whose own program
  // has run `own`: the latest of the call with the most programs running,
  // two or more, unless resumed less than a slice ago; else the one that has
  // run longest since its start or resume, of those that may be paused for
  // that call. Only a program of a pidfd can be paused.
  std::optional<Victim> victim(Clock::time_point t, Clock::duration own) {
    const auto ran_a_slice = [t](const Job* j) { return t - j->since >= kSlice; };
    std::optional<Victim> found;
    std::size_t most = 1;
    for (auto c = turns.begin(); c != turns.end(); ++c) {
      if (c->running.size() <= most) continue;
      const auto latest = std::find_if(c->running.rbegin(), c->running.rend(), [&](const Job* j) {
        return j->pidfd >= 0 && (!j->resumed || ran_a_slice(j));
      });
      if (latest == c->running.rend()) continue;
      found = Victim{c, *latest};
      most = c->running.size();
    }
    if (found) return found;
    for (auto c = turns.begin(); c != turns.end(); ++c)
      for (Job* j : c->running)
        if (j->pidfd >= 0 && t >= pausable_from(*j, own) && (!found || j->since < found->job->since))
          found = Victim{c, j};
    return found;
  }

  // Pauses a victim: its call waits from now on, behind the calls that
  // waited before; its slot (or own seat) is handed back for the job seated
  // in its place.
  int pause(Victim v, Clock::time_point t) {
    Job* job = v.job;
    signal(*job, SIGSTOP);
    job->state = Job::State::Paused;
    job->paused_at = t;
    job->ran += t - job->since;
    job->watched = {};
    std::erase(v.call->running, job);
    if (!v.call->waits()) to_back(v.call);
    v.call->paused.push_back(job);
    return std::exchange(job->slot, kNoSlot);
  }

  // Each call with nothing running that still waits, in turn, gets the seat
  // of a victim while there is one. A paused program keeps its memory, so
  // at most as many are paused as there are seats: a call whose own program
  // is paused trades places with a victim, but a call that would start a
  // program beside that many paused ones waits for a seat in its turn (the
  // programs alive stay within twice the seats).
  bool preempt(Clock::time_point t) {
    bool granted = false;
    std::size_t paused = paused_programs();
    for (const auto& [call, own] : asking(paused)) {
      const bool starts = !own;
      if (starts && paused >= seats) continue;  // a program started before took the last place
      const std::optional<Victim> v = victim(t, own.value_or(Clock::duration{}));
      if (!v) continue;
      seat_next(call, pause(*v, t), t);
      if (starts) ++paused;
      granted = true;
    }
    return granted;
  }

  std::size_t paused_programs() const {
    std::size_t paused = 0;
    for (const Call& c : turns) paused += c.paused.size();
    return paused;
  }

  // The calls with nothing running that may pause a program for one of
  // theirs, in turn, each with how long its own paused program has run
  // (none for a call that would start one; only while fewer than `seats`
  // programs are paused).
  std::vector<std::pair<CallIt, std::optional<Clock::duration>>> asking(std::size_t paused) {
    std::vector<std::pair<CallIt, std::optional<Clock::duration>>> calls;
    for (auto c = turns.begin(); c != turns.end(); ++c) {
      if (!c->running.empty() || !c->waits()) continue;
      if (!c->paused.empty())
        calls.emplace_back(c, c->paused.front()->ran);
      else if (paused < seats)
        calls.emplace_back(c, std::nullopt);
    }
    return calls;
  }

  // How long a waiting thread may sleep before it looks again: until the
  // next look at the slots, or sooner when a program becomes one that a
  // call with nothing running may pause.
  Clock::duration next_look() {
    Clock::duration wait = kSlotLook;
    const auto calls = asking(paused_programs());
    if (calls.empty()) return wait;
    const auto t = now();
    for (const auto& [call, own] : calls)
      for (const Call& c : turns)
        for (const Job* j : c.running)
          if (j->pidfd >= 0)
            wait = std::min<Clock::duration>(wait, pausable_from(*j, own.value_or(Clock::duration{})) - t);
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
      const CallIt call = next_to_seat();
      if (call == turns.end()) break;
      const std::optional<int> slot = slots.take(free == seats, t, look);
      if (!slot) {
        short_of_slots = true;
        break;
      }
      seat_next(call, *slot, t);
      --free;
      granted = true;
    }
    if (preempt(t)) granted = true;
    settled = Clock::now();
    slots.settle(short_of_slots && any_waiting() && watched(settled));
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

  // A seat's thread asking how long its program has been paused.
  void tick(Job* job) {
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
      slots.give_back(job->slot, any_waiting(), t);
    } else if (!drop(call->paused)) {
      drop(call->waiting);
    }
    if (call->idle()) turns.erase(call);
    delete job;
    serve(t);
  }

  void check() const {
    if constexpr (!kCheckInvariants) return;
    std::size_t running = 0, on_slots = 0, own = 0;
    for (const Call& c : turns) {
      running += c.running.size();
      for (const Job* j : c.running) {
        if (j->slot >= 0) ++on_slots;
        if (j->slot == kOwnSeat) ++own;
      }
    }
    if (free + running != seats) broken("the seats free plus those running are the seats");
    if (slots.held() != on_slots + slots.spares())
      broken("the slots held are the running programs on slots plus the spares");
    if (own > 1) broken("at most one program is on the own seat");
    if (slots.has_ticket() && !watched(settled)) broken("a ticket is held only while a thread of the pool looks");
  }
};

ProgramPool::ProgramPool(std::size_t seats, Now now)
    : seats_(std::max<std::size_t>(1, seats)), impl_(std::make_unique<Impl>(seats_, now)) {}

ProgramPool::ProgramPool(MachineSlots slots, Now now)
    : seats_(std::max<std::size_t>(1, slots.numbers.size())), impl_(std::make_unique<Impl>(seats_, slots, now)) {}

ProgramPool::~ProgramPool() = default;

std::optional<ProgramPool::Seat> ProgramPool::take(const void* call) {
  if (cancelled()) return std::nullopt;  // a cancelled call starts nothing more
  std::unique_lock lock(impl_->mutex);
  Job* job = new Job{call};
  impl_->enqueue(impl_->call_of(call), job);
  impl_->serve(impl_->now());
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

ProgramPool::Jobs ProgramPool::jobs(const void* call) const {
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

void ProgramPool::Seat::running(int pidfd) {
  if (job_ == nullptr) return;
  const std::lock_guard lock(pool_->impl_->mutex);
  job_->pidfd = pidfd;
}

void ProgramPool::Seat::ended() {
  if (job_ == nullptr) return;
  const std::lock_guard lock(pool_->impl_->mutex);
  job_->pidfd = -1;
}

std::chrono::steady_clock::duration ProgramPool::Seat::paused() const {
  if (job_ == nullptr) return {};
  const std::lock_guard lock(pool_->impl_->mutex);
  Impl& pool = *pool_->impl_;
  pool.tick(job_);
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
