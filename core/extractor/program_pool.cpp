#include "core/extractor/program_pool.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/cancel.hpp"

namespace vormell::extractor {

namespace {

using Clock = std::chrono::steady_clock;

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

struct ProgramPool::Job {
  enum class State : std::uint8_t { Waiting, Running, Paused };
  const void* call;
  State state = State::Waiting;
  int pidfd = -1;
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

  explicit Impl(std::size_t seats) : free(seats) {}

  std::list<Call>::iterator call_of(const void* key) {
    for (auto it = turns.begin(); it != turns.end(); ++it)
      if (it->key == key) return it;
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
  // new ones.
  void serve() {
    bool granted = false;
    while (free > 0) {
      auto call = std::find_if(turns.begin(), turns.end(),
                               [](const Call& c) { return !c.paused.empty() || !c.waiting.empty(); });
      if (call == turns.end()) break;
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
      call->running.push_back(job);
      --free;
      served(call);
      granted = true;
    }
    if (granted) seated.notify_all();
  }

  // A call with nothing running that finds no free seat takes one from the
  // call with the most programs running, by pausing the latest of them.
  bool seat_by_pausing(std::list<Call>::iterator asking, Job* job) {
    if (free > 0 || !asking->running.empty() || !asking->paused.empty()) return false;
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
    if (drop(call->running)) ++free;
    else if (!drop(call->paused)) drop(call->waiting);
    if (call->idle()) turns.erase(call);
    delete job;
    serve();
  }
};

ProgramPool::ProgramPool(std::size_t seats)
    : seats_(std::max<std::size_t>(1, seats)), impl_(std::make_unique<Impl>(seats_)) {}

ProgramPool::~ProgramPool() = default;

std::optional<ProgramPool::Seat> ProgramPool::take(const void* call) {
  if (cancelled()) return std::nullopt;  // a cancelled call starts nothing more
  std::unique_lock lock(impl_->mutex);
  const auto asking = impl_->call_of(call);
  Job* job = new Job{call};
  asking->waiting.push_back(job);
  impl_->serve();
  if (job->state == Job::State::Waiting) impl_->seat_by_pausing(asking, job);
  const WaitEnd end = wait_unless_cancelled(impl_->seated, lock, Clock::time_point::max(),
                                            [&] { return job->state != Job::State::Waiting; });
  if (end != WaitEnd::Done) {
    impl_->release(job);
    return std::nullopt;
  }
  return Seat(this, job);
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

}  // namespace

ProgramPool& program_pool() {
  ProgramPool* pool = process_pool.load(std::memory_order_acquire);
  if (pool != nullptr) return *pool;
  auto made = std::make_unique<ProgramPool>(allowed_cpus());
  // Two first uses at once: one pool wins, the other is dropped unused.
  if (process_pool.compare_exchange_strong(pool, made.get(), std::memory_order_acq_rel)) return *made.release();
  return *pool;
}

}  // namespace vormell::extractor
