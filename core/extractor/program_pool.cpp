#include "core/extractor/program_pool.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/error.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/log.hpp"

namespace vormell::extractor {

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
// The machine's slots.

namespace {

// Every open slot descriptor of the process, so that a forked child can
// close its copies: a lock belongs to the open file description, and a
// child that kept a copy would keep its parent's slots locked after the
// parent's death. Closing a copy unlocks nothing; only the last close does.
// The registry is changed under the fork gate, so that no fork finds its
// lock held or the list half changed.
std::mutex slot_registry_lock;
std::vector<std::vector<int>*> slot_registry;

void close_inherited_slots() {
  for (std::vector<int>* fds : slot_registry)
    for (int& fd : *fds) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  slot_registry.clear();
}

[[maybe_unused]] const int slot_fork_handler = ::pthread_atfork(nullptr, nullptr, close_inherited_slots);

// Whether what `fd` opened is ours alone: owned by us and closed to others.
bool private_to_us(int fd, mode_t kind, std::string& why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = system_error_text(errno);
    return false;
  }
  if ((st.st_mode & S_IFMT) != kind) why = "of another kind";
  else if (st.st_uid != ::geteuid()) why = "owned by another user";
  else if ((st.st_mode & 077) != 0) why = "open to others";
  return why.empty();
}

// A folder of slots made or found safely: the folder and each slot file are
// refused when they are links, another's, or open to others, since whoever
// could replace or lock them could stall or oversubscribe our programs.
// The files are empty and stay: they are the names the processes meet at,
// and nothing is ever written to them.
bool open_slot_files(const std::filesystem::path& folder, const std::vector<std::size_t>& numbers,
                     std::vector<int>& fds, std::string& why) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = system_error_text(errno);
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    why = errno == ELOOP || errno == ENOTDIR ? "not a folder (a link?)" : system_error_text(errno);
    return false;
  }
  bool safe = private_to_us(dir, S_IFDIR, why);
  for (std::size_t i = 0; safe && i < numbers.size(); ++i) {
    const std::string name = "slot-" + std::to_string(numbers[i]);
    // Non-blocking, so that a FIFO put in a slot's place is refused rather
    // than waited on.
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
      why = name + ": " + (errno == ELOOP ? std::string("a link") : system_error_text(errno));
      safe = false;
      break;
    }
    fds.push_back(fd);
    if (!private_to_us(fd, S_IFREG, why)) {
      why = name + ": " + why;
      safe = false;
    }
  }
  ::close(dir);
  if (!safe) {
    for (int fd : fds) ::close(fd);
    fds.clear();
  }
  return safe;
}

// The slots a pool may hold: none to be had (the pool counts in its process
// alone), or one descriptor per slot file.
class MachineSlotSet {
 public:
  MachineSlotSet() = default;

  explicit MachineSlotSet(const ProgramPool::MachineSlots& slots) {
    std::vector<int> fds;
    std::string why;
    if (!open_slot_files(slots.folder, slots.numbers, fds, why)) {
      log::debug(log::kExtractorTarget, "program seats counted in this process alone",
                 {{"folder", slots.folder.string()}, {"why", why}});
      return;
    }
    const fork_gate::Hold hold;
    const std::lock_guard registry(slot_registry_lock);
    fds_ = std::move(fds);
    held_.assign(fds_.size(), false);
    slot_registry.push_back(&fds_);
  }

  MachineSlotSet(const MachineSlotSet&) = delete;
  MachineSlotSet& operator=(const MachineSlotSet&) = delete;

  ~MachineSlotSet() {
    const fork_gate::Hold hold;
    const std::lock_guard registry(slot_registry_lock);
    std::erase(slot_registry, &fds_);
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i] < 0) continue;
      if (held_[i]) ::flock(fds_[i], LOCK_UN);
      ::close(fds_[i]);
    }
  }

  bool shared() const { return !fds_.empty(); }

  // A slot for a program about to run: one given back and not yet settled,
  // else one locked now; -1 is a run that needs none (no slots, or a lock
  // the system cannot take: never waiting for ever on that), absent when
  // every slot is held by another process.
  std::optional<int> take() {
    if (!spare_.empty()) {
      const int slot = spare_.back();
      spare_.pop_back();
      return slot;
    }
    if (!shared()) return -1;
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (held_[i] || fds_[i] < 0) continue;
      if (::flock(fds_[i], LOCK_EX | LOCK_NB) == 0) {
        held_[i] = true;
        return static_cast<int>(i);
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        log::debug(log::kExtractorTarget, "a program runs without a machine slot",
                   {{"why", system_error_text(errno)}});
        return -1;
      }
    }
    return std::nullopt;
  }

  // A slot whose program has ended: kept for a job of ours served next, or
  // unlocked at `settle()`.
  void give_back(int slot) {
    if (slot >= 0) spare_.push_back(slot);
  }

  // Unlocks the slots given back that no job of ours took: another process
  // may be waiting for them.
  void settle() {
    for (int slot : spare_) {
      const auto i = static_cast<std::size_t>(slot);
      ::flock(fds_[i], LOCK_UN);
      held_[i] = false;
    }
    spare_.clear();
  }

 private:
  std::vector<int> fds_;
  std::vector<bool> held_;
  std::vector<int> spare_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The pool.

struct ProgramPool::Job {
  enum class State : std::uint8_t { Waiting, Running, Paused };
  const void* call;
  State state = State::Waiting;
  int pidfd = -1;
  int slot = -1;  // the machine slot held while running, when there is one
  Clock::time_point paused_at{};
  Clock::duration paused_total{};
};

struct ProgramPool::Impl {
  struct Call {
    const void* key;
    std::deque<Job*> waiting;   // in the order asked
    std::vector<Job*> paused;   // oldest first
    std::vector<Job*> running;  // in the order started
    bool idle() const { return waiting.empty() && paused.empty() && running.empty(); }
  };

  std::mutex mutex;
  std::condition_variable seated;
  std::size_t free;
  std::list<Call> turns;  // the calls that have jobs; the front one is served next
  MachineSlotSet slots;
  Clock::time_point looked{};

  explicit Impl(std::size_t seats) : free(seats) {}
  Impl(std::size_t seats, const MachineSlots& machine) : free(seats), slots(machine) {}

  std::list<Call>::iterator find_call(const void* key) {
    return std::find_if(turns.begin(), turns.end(), [key](const Call& c) { return c.key == key; });
  }

  std::list<Call>::iterator call_of(const void* key) {
    if (const auto it = find_call(key); it != turns.end()) return it;
    // A call new to the pool is served first at the next free seat.
    return turns.insert(turns.begin(), Call{key, {}, {}, {}});
  }

  void served(std::list<Call>::iterator call) { turns.splice(turns.end(), turns, call); }

  static void signal(const Job& job, int sig) { ::syscall(SYS_pidfd_send_signal, job.pidfd, sig, nullptr, 0); }

  static void resume(Job& job) {
    if (job.pidfd >= 0) signal(job, SIGCONT);
    job.paused_total += Clock::now() - job.paused_at;
    job.state = Job::State::Running;
  }

  // Free seats to the calls in turn, a paused program of a call before its
  // new ones, as long as the machine has slots for them; the slots given
  // back that none of them took are unlocked.
  void serve() {
    bool granted = false;
    while (free > 0) {
      auto call = std::find_if(turns.begin(), turns.end(),
                               [](const Call& c) { return !c.paused.empty() || !c.waiting.empty(); });
      if (call == turns.end()) break;
      const std::optional<int> slot = slots.take();
      if (!slot) break;
      Job* job;
      if (!call->paused.empty()) {
        job = call->paused.front();
        call->paused.erase(call->paused.begin());
        resume(*job);
      } else {
        job = call->waiting.front();
        call->waiting.pop_front();
        job->state = Job::State::Running;
      }
      job->slot = *slot;
      call->running.push_back(job);
      --free;
      served(call);
      granted = true;
    }
    slots.settle();
    if (granted) seated.notify_all();
  }

  // A job that waits while its pool has a seat free may be waiting for a
  // slot that another process holds: the waiting jobs look again, together
  // no more often than every kSlotLook.
  void look_again() {
    if (!slots.shared()) return;
    const auto now = Clock::now();
    if (now - looked < kSlotLook) return;
    looked = now;
    serve();
  }

  // A call with nothing running that finds no seat to be had (none free in
  // the pool, or no slot free on the machine) takes one from the call with
  // the most programs running, by pausing the latest of them: the paused
  // program's slot goes to the job seated in its place.
  bool seat_by_pausing(std::list<Call>::iterator asking, Job* job) {
    if (!asking->running.empty() || !asking->paused.empty()) return false;
    Call* victim = nullptr;
    for (auto& c : turns)
      if (c.running.size() >= 2 && (victim == nullptr || c.running.size() > victim->running.size())) victim = &c;
    if (victim == nullptr) return false;
    const auto latest = std::find_if(victim->running.rbegin(), victim->running.rend(),
                                     [](const Job* j) { return j->pidfd >= 0; });
    if (latest == victim->running.rend()) return false;
    Job* paused = *latest;
    signal(*paused, SIGSTOP);
    paused->state = Job::State::Paused;
    paused->paused_at = Clock::now();
    victim->running.erase(std::next(latest).base());
    victim->paused.push_back(paused);

    asking->waiting.erase(std::find(asking->waiting.begin(), asking->waiting.end(), job));
    job->state = Job::State::Running;
    job->slot = std::exchange(paused->slot, -1);
    asking->running.push_back(job);
    served(asking);
    return true;
  }

  void release(Job* job) {
    const auto call = call_of(job->call);
    const auto drop = [job](auto& list) {
      const auto it = std::find(list.begin(), list.end(), job);
      if (it == list.end()) return false;
      list.erase(it);
      return true;
    };
    if (drop(call->running)) {
      ++free;
      slots.give_back(job->slot);
    } else if (!drop(call->paused)) {
      drop(call->waiting);
    }
    if (call->idle()) turns.erase(call);
    delete job;
    serve();
  }
};

ProgramPool::ProgramPool(std::size_t seats)
    : seats_(std::max<std::size_t>(1, seats)), impl_(std::make_unique<Impl>(seats_)) {}

ProgramPool::ProgramPool(MachineSlots slots)
    : seats_(std::max<std::size_t>(1, slots.numbers.size())), impl_(std::make_unique<Impl>(seats_, slots)) {}

ProgramPool::~ProgramPool() = default;

std::optional<ProgramPool::Seat> ProgramPool::take(const void* call) {
  if (cancelled()) return std::nullopt;  // a cancelled call starts nothing more
  std::unique_lock lock(impl_->mutex);
  const auto asking = impl_->call_of(call);
  Job* job = new Job{call};
  asking->waiting.push_back(job);
  impl_->serve();
  if (job->state == Job::State::Waiting) impl_->seat_by_pausing(asking, job);
  const auto seated = [&] { return job->state != Job::State::Waiting; };
  WaitEnd end;
  while ((end = wait_unless_cancelled(impl_->seated, lock, Clock::now() + kSlotLook, seated)) == WaitEnd::TimedOut)
    impl_->look_again();
  if (end != WaitEnd::Done) {
    impl_->release(job);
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
  const std::lock_guard lock(pool_->impl_->mutex);
  auto total = job_->paused_total;
  if (job_->state == Job::State::Paused) total += Clock::now() - job_->paused_at;
  return total;
}

namespace {

// The process's pool, made at its first use. Never torn down: children of
// other threads may still be running at exit.
std::atomic<ProgramPool*> process_pool{nullptr};

// The forked child starts with no pool: its first use makes one of its own.
// The parent's is forgotten, not freed: its mutex may be held by a thread
// that does not exist here, its seats are the parent's programs, and its
// pidfds would signal them.
void forget_pool_in_child() { process_pool.store(nullptr, std::memory_order_relaxed); }

[[maybe_unused]] const int pool_fork_handler = ::pthread_atfork(nullptr, nullptr, forget_pool_in_child);

// The user's own folder in /tmp, whatever TMPDIR says: the slots must be
// shared by every process of the user, and TMPDIR is often a process's own
// (a test's, a scheduler's job's, a sandbox's), which would split the count.
// /tmp is there on every system, and shared by all users: hence the user id
// in the name, and the checks on what is found there.
std::filesystem::path machine_slot_folder() { return "/tmp/vormell-seats-" + std::to_string(::geteuid()); }

ProgramPool::MachineSlots process_slots() {
  std::vector<std::size_t> numbers = allowed_cpu_numbers();
  if (numbers.empty())
    for (std::size_t i = 0; i < allowed_cpus(); ++i) numbers.push_back(i);
  return {machine_slot_folder(), std::move(numbers)};
}

}  // namespace

ProgramPool& program_pool() {
  ProgramPool* pool = process_pool.load(std::memory_order_acquire);
  if (pool != nullptr) return *pool;
  auto made = std::make_unique<ProgramPool>(process_slots());
  // Two first uses at once: one pool wins, the other is dropped unused.
  if (process_pool.compare_exchange_strong(pool, made.get(), std::memory_order_acq_rel)) return *made.release();
  return *pool;
}

}  // namespace vormell::extractor
