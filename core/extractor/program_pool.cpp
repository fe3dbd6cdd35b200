#include "core/extractor/program_pool.hpp"

#include <dirent.h>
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
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/error.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/log.hpp"
#include "core/base/per_process.hpp"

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

// Every open slot and ticket descriptor of the process, so that a forked
// child can close its copies: a lock belongs to the open file description,
// and a child that kept a copy would keep its parent's slots locked (or its
// parent's place in the line) after the parent's death. Closing a copy
// unlocks nothing; only the last close does. Descriptors are opened and the
// registry changed under the fork gate, so that no fork finds its lock held,
// the list half changed, or a descriptor open and not yet in it.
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
// The slot files are empty and stay: they are the names the processes meet
// at, and nothing is ever written to them. `dir` is the folder, kept open
// for the tickets. Called under the fork gate.
bool open_slot_files(const std::filesystem::path& folder, const std::vector<std::size_t>& numbers, int& dir,
                     std::vector<int>& fds, std::string& why) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = system_error_text(errno);
    return false;
  }
  dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
  if (!safe) {
    for (int fd : fds) ::close(fd);
    fds.clear();
    ::close(dir);
    dir = -1;
  }
  return safe;
}

constexpr int kNoSlot = -1;   // a program that needs no slot of the machine
constexpr int kOwnSeat = -2;  // the process's own seat, beside the machine's slots

constexpr std::string_view kTicketPrefix = "wait-";

// The slots a pool may hold: none to be had (the pool counts in its process
// alone), or one descriptor per slot file.
//
// Beside the slots, the line of the processes that wait for one: a process
// that wants a slot and may not take one holds a ticket, a file
// `wait-<time>-<pid>` of the folder locked by it alone, named by the
// system-wide monotonic clock so that names sort in the order of arrival. A
// ticket that nobody holds locked is a dead waiter's and is removed by
// whoever finds it. A slot that comes free goes to the oldest live ticket:
// the others leave it alone, and a pool that ends a program while a ticket
// older than its own waits unlocks the slot instead of keeping it for its
// own queue. A process served goes to the back of the line (a new ticket).
// A waiter that leaves a free slot untaken for the slots' `patience` (a
// stopped process, or a hostile one holding a ticket it never uses) loses
// its turn to the others.
class MachineSlotSet {
 public:
  MachineSlotSet() = default;

  explicit MachineSlotSet(const ProgramPool::MachineSlots& slots) : patience_(slots.patience) {
    std::string why;
    const fork_gate::Hold hold;
    if (!open_slot_files(slots.folder, slots.numbers, dir_, fds_, why)) {
      log::debug(log::kExtractorTarget, "program seats counted in this process alone",
                 {{"folder", slots.folder.string()}, {"why", why}});
      return;
    }
    const std::lock_guard registry(slot_registry_lock);
    held_.assign(fds_.size(), false);
    free_since_.assign(fds_.size(), Clock::time_point{});
    slot_registry.push_back(&fds_);
    slot_registry.push_back(&ticket_);
  }

  MachineSlotSet(const MachineSlotSet&) = delete;
  MachineSlotSet& operator=(const MachineSlotSet&) = delete;

  ~MachineSlotSet() {
    if (!shared()) {
      if (dir_ >= 0) ::close(dir_);  // a folder of no slots
      return;
    }
    drop_ticket();
    const fork_gate::Hold hold;
    const std::lock_guard registry(slot_registry_lock);
    std::erase(slot_registry, &fds_);
    std::erase(slot_registry, &ticket_);
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i] < 0) continue;
      if (held_[i]) ::flock(fds_[i], LOCK_UN);
      ::close(fds_[i]);
    }
    if (dir_ >= 0) ::close(dir_);
  }

  bool shared() const { return !fds_.empty(); }
  std::size_t held() const { return static_cast<std::size_t>(std::count(held_.begin(), held_.end(), true)); }

  // A place for a program about to run: a slot given back and not yet
  // settled, else one locked now, else, when the pool has nothing running
  // (`alone`), the process's own seat; kNoSlot is a run that needs none (no
  // slots, or a lock the system cannot take: never waiting for ever on
  // that), absent when the program must wait for a slot.
  std::optional<int> take(bool alone) {
    if (!spare_.empty()) {
      const int slot = spare_.back();
      spare_.pop_back();
      return slot;
    }
    if (!shared()) return kNoSlot;
    std::optional<bool> ahead;  // looked at only once a slot is seen free
    const auto now = Clock::now();
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (held_[i] || fds_[i] < 0) continue;
      if (::flock(fds_[i], LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
          log::debug(log::kExtractorTarget, "a program runs without a machine slot",
                     {{"why", system_error_text(errno)}});
          return kNoSlot;
        }
        free_since_[i] = {};
        continue;
      }
      if (!ahead) ahead = others_ahead();
      if (free_since_[i] == Clock::time_point{}) free_since_[i] = now;
      if (!*ahead || now - free_since_[i] >= patience_) {
        held_[i] = true;
        free_since_[i] = {};
        drop_ticket();  // served: a further wait is at the back of the line
        return static_cast<int>(i);
      }
      ::flock(fds_[i], LOCK_UN);  // the turn of a process ahead in the line
    }
    if (alone) return kOwnSeat;
    return std::nullopt;
  }

  // A slot whose program has ended: kept for a job of ours served next when
  // the pool has one waiting (`queue`) and no other process is ahead in the
  // line, else unlocked at once.
  void give_back(int slot, bool queue) {
    if (slot < 0) return;
    if (queue && !others_ahead()) {
      spare_.push_back(slot);
      return;
    }
    unlock(slot);
  }

  // After the pool has seated what it could: unlocks the slots given back
  // that no job of ours took, and holds a place in the line while a job of
  // ours waits for a slot (`waits`).
  void settle(bool waits) {
    for (int slot : spare_) unlock(slot);
    spare_.clear();
    if (!shared()) return;
    if (waits) take_ticket();
    else drop_ticket();
  }

 private:
  void unlock(int slot) {
    const auto i = static_cast<std::size_t>(slot);
    ::flock(fds_[i], LOCK_UN);
    held_[i] = false;
  }

  // Whether a live ticket of another process is ahead of ours in the line
  // (any live ticket when we hold none). Dead waiters' tickets are removed
  // on the way.
  bool others_ahead() {
    const int listing = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return false;
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
      ::close(listing);
      return false;
    }
    bool ahead = false;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (!name.starts_with(kTicketPrefix) || name == ticket_name_) continue;
      if (!ticket_name_.empty() && name > ticket_name_) continue;
      if (live_ticket(entry->d_name)) {
        ahead = true;
        break;
      }
    }
    ::closedir(folder);
    return ahead;
  }

  // Whether the ticket `name` is held by a live waiter; one that is not is
  // removed. Locked only for a moment, under the fork gate: a fork that kept
  // a copy of that lock would keep a dead waiter's ticket looking alive.
  bool live_ticket(const char* name) {
    const fork_gate::Hold hold;
    const int fd = ::openat(dir_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool live = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    // Names are never used twice, so the name removed is the dead one's.
    if (!live) ::unlinkat(dir_, name, 0);
    ::close(fd);
    return live;
  }

  // A place at the back of the line, unless we hold one.
  void take_ticket() {
    if (!ticket_name_.empty()) return;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
      char name[64];
      std::snprintf(name, sizeof name, "%.*s%020lld-%ld", static_cast<int>(kTicketPrefix.size()),
                    kTicketPrefix.data(), static_cast<long long>(since.count()), static_cast<long>(::getpid()));
      const fork_gate::Hold hold;
      const int fd = ::openat(dir_, name, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return;  // no place in the line: we wait all the same, only not in turn
      }
      // Between the making and the lock, another process may have found the
      // ticket unlocked and removed it: then it is not in the line, and
      // another is made.
      struct stat st {};
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        continue;
      }
      const std::lock_guard registry(slot_registry_lock);
      ticket_.push_back(fd);
      ticket_name_ = name;
      return;
    }
  }

  void drop_ticket() {
    if (ticket_name_.empty()) return;
    ::unlinkat(dir_, ticket_name_.c_str(), 0);
    const fork_gate::Hold hold;
    const std::lock_guard registry(slot_registry_lock);
    for (int fd : ticket_)
      if (fd >= 0) ::close(fd);
    ticket_.clear();
    ticket_name_.clear();
  }

  Clock::duration patience_{};
  int dir_ = -1;
  std::vector<int> fds_;
  std::vector<bool> held_;
  std::vector<Clock::time_point> free_since_;  // when each slot was first seen free and left to others
  std::vector<int> spare_;
  std::vector<int> ticket_;  // our ticket's descriptor, when we hold one
  std::string ticket_name_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The pool.

struct ProgramPool::Job {
  enum class State : std::uint8_t { Waiting, Running, Paused };
  const void* call;
  State state = State::Waiting;
  int pidfd = -1;
  int slot = kNoSlot;  // the machine slot (or the process's own seat) held while running
  Clock::time_point paused_at{};
  Clock::duration paused_total{};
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

  std::mutex mutex;
  std::condition_variable seated;
  std::size_t seats;
  std::size_t free;
  // The calls that have jobs. Those that wait are in the order they have
  // waited since, the longest first: a call goes to the back when it begins
  // to wait and when it is served.
  std::list<Call> turns;
  MachineSlotSet slots;
  Clock::time_point looked{};

  explicit Impl(std::size_t count) : seats(count), free(count) {}
  Impl(std::size_t count, const MachineSlots& machine) : seats(count), free(count), slots(machine) {}

  std::list<Call>::iterator find_call(const void* key) {
    return std::find_if(turns.begin(), turns.end(), [key](const Call& c) { return c.key == key; });
  }

  std::list<Call>::iterator call_of(const void* key) {
    if (const auto it = find_call(key); it != turns.end()) return it;
    return turns.insert(turns.end(), Call{key, {}, {}, {}});
  }

  void to_back(std::list<Call>::iterator call) { turns.splice(turns.end(), turns, call); }

  // A job of `call` that waits: a call that had none waiting goes behind
  // every call that does.
  void enqueue(std::list<Call>::iterator call, Job* job) {
    if (!call->waits()) to_back(call);
    call->waiting.push_back(job);
  }

  bool any_waiting() const {
    return std::any_of(turns.begin(), turns.end(), [](const Call& c) { return c.waits(); });
  }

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
    // A program on the process's own seat moves onto the first slot the
    // process may take in turn, before a job of its queue is seated: the
    // own seat is for a start from nothing, and a busy process runs on
    // slots, no program more on the machine than their number.
    if (Job* own = on_own_seat(); own != nullptr && any_waiting())
      if (const std::optional<int> slot = slots.take(false); slot && *slot >= 0) own->slot = *slot;
    bool granted = false;
    bool short_of_slots = false;
    while (free > 0) {
      auto call = std::find_if(turns.begin(), turns.end(), [](const Call& c) { return c.waits(); });
      if (call == turns.end()) break;
      const std::optional<int> slot = slots.take(free == seats);
      if (!slot) {
        short_of_slots = true;
        break;
      }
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
      to_back(call);
      granted = true;
    }
    slots.settle(short_of_slots);
    if (granted) seated.notify_all();
  }

  Job* on_own_seat() const {
    for (const Call& c : turns)
      for (Job* j : c.running)
        if (j->slot == kOwnSeat) return j;
    return nullptr;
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
    // The paused program waits from now on, behind the calls that waited before.
    if (!victim->waits()) to_back(find_call(victim->key));
    victim->paused.push_back(paused);

    asking->waiting.erase(std::find(asking->waiting.begin(), asking->waiting.end(), job));
    job->state = Job::State::Running;
    job->slot = std::exchange(paused->slot, kNoSlot);
    asking->running.push_back(job);
    to_back(asking);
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
      slots.give_back(job->slot, any_waiting());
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
  impl_->enqueue(asking, job);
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

std::size_t ProgramPool::slots_held() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->slots.held();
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

}  // namespace vormell::extractor
