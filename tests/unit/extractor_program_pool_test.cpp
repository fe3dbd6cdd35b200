#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/extractor/process.hpp"
#include "core/extractor/program_pool.hpp"
#include "extractor_test_support.hpp"

extern char** environ;

namespace vormell::extractor {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchDir;
using Jobs = ProgramPool::Jobs;

// The pool has a seat for each CPU the process may use: a process allowed
// one CPU runs one program at a time, whatever the machine has.
TEST(ProgramPool, SizedByTheCpusTheProcessMayUse) {
  EXPECT_EQ(program_pool().seats(), allowed_cpus());
  cpu_set_t mine;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  int first = 0;
  while (!CPU_ISSET(first, &mine)) ++first;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    ::_exit(allowed_cpus() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(allowed_cpus(), static_cast<std::size_t>(CPU_COUNT(&mine)));
}

// A stand-in program for the pool's tests: a sleeping child and the pidfd
// the pool pauses it through.
struct Sleeper {
  pid_t pid = -1;
  int pidfd = -1;
  Sleeper() {
    char sleep[] = "sleep", seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
    if (pid > 0) pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  }
  ~Sleeper() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (pidfd >= 0) ::close(pidfd);
  }
  // The state letter of /proc/PID/stat: 'T' when stopped.
  char state() const {
    const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
  }
};

// Waits (a few seconds at most) until `ready` holds: only a guard against a
// fault that would otherwise hang the test, never what decides it.
template <class Ready>
bool eventually(Ready ready) {
  for (int i = 0; i < 1000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ready();
}

// A take() on a thread of its own, cancelled when the test is done with it
// so that a seat that never comes cannot hang the test.
class Asking {
 public:
  Asking(ProgramPool& pool, const void* call)
      : thread_([this, &pool, call] {
          const CancellationScope scope(&cancellation_);
          auto seat = pool.take(call);
          const std::lock_guard lock(mutex_);
          seat_ = std::move(seat);
          done_ = true;
        }) {}
  ~Asking() { cancel(); }
  Asking(const Asking&) = delete;
  Asking& operator=(const Asking&) = delete;

  // Whether the seat came (within the guard's few seconds).
  bool seated() {
    eventually([&] { return done(); });
    const std::lock_guard lock(mutex_);
    return seat_.has_value();
  }
  void cancel() {
    cancellation_.cancel();
    if (thread_.joinable()) thread_.join();
  }
  void leave() {
    const std::lock_guard lock(mutex_);
    seat_.reset();
  }

 private:
  bool done() {
    const std::lock_guard lock(mutex_);
    return done_;
  }
  Cancellation cancellation_;
  std::mutex mutex_;
  std::optional<ProgramPool::Seat> seat_;
  bool done_ = false;
  std::thread thread_;
};

// Calls are served in turn: a seat that comes free goes to the call that has
// waited least often, not to the jobs that one call queued first.
TEST(ProgramPool, ASecondCallsFirstJobGoesBeforeTheFirstCallsQueue) {
  ProgramPool pool(2);
  const int call_a = 0, call_b = 0;
  // Call A holds both seats with children that cannot be paused (no pidfd)...
  auto a1 = pool.take(&call_a);
  auto a2 = pool.take(&call_a);
  ASSERT_TRUE(a1 && a2);
  // ... and queues four more jobs. Each job is seated only once the one
  // before it has gone (one seat goes round), so the order they note is the
  // order they were seated in.
  std::mutex lock;
  std::vector<std::string> order;
  std::vector<std::thread> waiting;
  const auto ask = [&](const int* call, std::string name) {
    auto seat = pool.take(call);
    const std::lock_guard guard(lock);
    order.push_back(name);
  };
  // Each asks once the one before it is queued, so their order is the order asked.
  const char* const names[] = {"a0", "a1", "a2", "a3"};
  for (std::size_t i = 0; i < 4; ++i) {
    waiting.emplace_back(ask, &call_a, names[i]);
    ASSERT_TRUE(eventually([&] { return pool.jobs(&call_a).waiting == i + 1; }));
  }
  waiting.emplace_back(ask, &call_b, "b");
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_b).waiting == 1; }));
  { const auto freed = std::move(a1); }
  for (auto& t : waiting) t.join();
  a2.reset();
  // The first seat freed went to the new call; a call's own jobs keep the
  // order they were asked in.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a0", "a1", "a2", "a3"}));
}

// A call that finds every seat taken by another call's long programs gets
// one at once: the latest of them is paused until a seat is free again, and
// its time in the pause is not counted against it.
TEST(ProgramPool, ACallWithNothingRunningPausesAnotherCallsLatestProgram) {
  ProgramPool pool(2);
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a1 = pool.take(&call_a);
  a1->running(first.pidfd);
  auto a2 = pool.take(&call_a);
  a2->running(second.pidfd);

  auto b = pool.take(&call_b);  // neither seat is free: this must not wait
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(pool.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));
  EXPECT_TRUE(eventually([&] { return second.state() == 'T'; }));
  EXPECT_NE(first.state(), 'T');
  EXPECT_GT(a2->paused(), std::chrono::steady_clock::duration::zero());
  EXPECT_EQ(a1->paused(), std::chrono::steady_clock::duration::zero());

  // A third call finds A with one program running: nothing more is paused,
  // and it waits for its turn.
  Asking c(pool, &call_c);
  ASSERT_TRUE(eventually([&] { return pool.jobs(&call_c).waiting == 1; }));
  EXPECT_EQ(pool.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));

  // B's seat goes to C, new to the pool and waiting; A's paused program is
  // the next to get one...
  b.reset();
  ASSERT_TRUE(c.seated());
  EXPECT_EQ(pool.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));
  EXPECT_EQ(second.state(), 'T');
  // ... and it resumes as soon as C's seat is free.
  c.leave();
  EXPECT_EQ(pool.jobs(&call_a), (Jobs{.running = 2}));
  EXPECT_TRUE(eventually([&] { return second.state() != 'T'; }));
  const auto paused = a2->paused();
  EXPECT_EQ(a2->paused(), paused);  // running again: its pause has ended, and no longer grows
  a2->ended();
  a1->ended();
}

// A call cancelled while it waits, for a seat of its own pool or for a slot
// another process holds, gives up at once and leaves the pool as it was.
TEST(ProgramPool, ACancelledCallStopsWaiting) {
  const ScratchDir dir;
  const ProgramPool::MachineSlots one_slot{dir / "seats", {0}};
  struct Case {
    const char* waits_for;
    bool slot_held_elsewhere;
  } cases[] = {{"a seat of its pool", false}, {"a slot another process holds", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waits_for);
    ProgramPool pool(one_slot), elsewhere(one_slot);
    ProgramPool& holder = c.slot_held_elsewhere ? elsewhere : pool;
    const int call_a = 0, call_b = 0;
    auto a = holder.take(&call_a);
    ASSERT_TRUE(a.has_value());
    Asking b(pool, &call_b);
    ASSERT_TRUE(eventually([&] { return pool.jobs(&call_b).waiting == 1; }));
    const auto cancelled_at = std::chrono::steady_clock::now();
    b.cancel();
    EXPECT_FALSE(b.seated());
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::milliseconds(500));
    EXPECT_EQ(pool.jobs(&call_b), Jobs{});
    a.reset();
    EXPECT_TRUE(pool.take(&call_b).has_value());
  }
}

// --- the machine's slots, shared by the pools of every process ---------------

// How many of the slots `numbers` of `folder` are locked by anyone (any pool,
// this process's or another's: each lock is its own open file).
std::size_t locked_slots(const fs::path& folder, std::initializer_list<int> numbers) {
  std::size_t locked = 0;
  for (int n : numbers) {
    const int fd = ::open((folder / ("slot-" + std::to_string(n))).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ++locked;
    ::close(fd);
  }
  return locked;
}

// Two pools of the same slots (as two processes have) hold no more than
// those slots together, and a slot one of them leaves goes to the other's
// waiting job.
TEST(MachineSlots, PoolsOfTheSameSlotsHoldNoMoreThanTheSlotsTogether) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  ProgramPool ours({folder, {0, 1}}), theirs({folder, {0, 1}});
  const int call = 0;
  auto a = ours.take(&call), b = ours.take(&call);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);

  Asking c(theirs, &call);
  ASSERT_TRUE(eventually([&] { return theirs.jobs(&call).waiting == 1; }));
  EXPECT_EQ(theirs.jobs(&call), Jobs{.waiting = 1});  // a seat of its pool free, but no slot
  a.reset();
  ASSERT_TRUE(c.seated());

  // Now each holds one: ours waits for a second.
  Asking d(ours, &call);
  ASSERT_TRUE(eventually([&] { return ours.jobs(&call).waiting == 1; }));
  EXPECT_EQ(ours.jobs(&call), (Jobs{.waiting = 1, .running = 1}));
  c.leave();
  ASSERT_TRUE(d.seated());
  EXPECT_EQ(theirs.jobs(&call), Jobs{});
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);
}

// A paused program holds no slot: its slot goes to the job seated in its
// place, and it takes one again to resume; neither leaves a slot to another
// process in between.
TEST(MachineSlots, APausedProgramsSlotGoesToTheJobSeatedInItsPlace) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  ProgramPool ours({folder, {0, 1}}), theirs({folder, {0, 1}});
  const int call_a = 0, call_b = 0, call_c = 0;
  Sleeper first, second;
  ASSERT_TRUE(first.pidfd >= 0 && second.pidfd >= 0);
  auto a1 = ours.take(&call_a);
  a1->running(first.pidfd);
  auto a2 = ours.take(&call_a);
  a2->running(second.pidfd);
  Asking elsewhere(theirs, &call_c);
  ASSERT_TRUE(eventually([&] { return theirs.jobs(&call_c).waiting == 1; }));

  auto b = ours.take(&call_b);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(ours.jobs(&call_a), (Jobs{.running = 1, .paused = 1}));
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);
  b.reset();  // its slot goes back to A's paused program...
  EXPECT_EQ(ours.jobs(&call_a), (Jobs{.running = 2}));
  EXPECT_EQ(theirs.jobs(&call_c), Jobs{.waiting = 1});
  a2->ended();
  a2.reset();  // ... and one that ends with nothing of ours waiting goes to the other process
  EXPECT_TRUE(elsewhere.seated());
  a1->ended();
}

// A process killed while it holds slots gives them back by its death, even
// when a process it forked lives on: the forked one closes its copies of the
// slot files (which would keep them locked) without unlocking its parent's.
TEST(MachineSlots, AKilledHoldersSlotsComeBackThoughAProcessItForkedLivesOn) {
  const ScratchDir dir;
  const fs::path folder = dir / "seats";
  int ready[2], hold[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(hold[1]);
    ProgramPool pool({folder, {0, 1}});
    const int call = 0;
    auto a = pool.take(&call), b = pool.take(&call);
    if (!a || !b) ::_exit(1);
    if (::fork() == 0) {
      // Lives until the test closes its end of `hold`.
      const pid_t self = ::getpid();
      if (::write(ready[1], &self, sizeof self) != sizeof self) ::_exit(1);
      char byte;
      while (::read(hold[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  pid_t forked = -1;
  const bool told = ::read(ready[0], &forked, sizeof forked) == sizeof forked;
  ::close(ready[0]);
  EXPECT_TRUE(told);
  EXPECT_EQ(locked_slots(folder, {0, 1}), 2u);  // the fork unlocked none of its parent's
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  const std::size_t locked = locked_slots(folder, {0, 1});
  ::close(hold[1]);
  if (forked > 0) ::kill(forked, SIGKILL);
  ASSERT_EQ(locked, 0u) << "slots kept by the holder's fork";
  ProgramPool ours({folder, {0, 1}});
  const int call = 0;
  auto a = ours.take(&call), b = ours.take(&call);
  EXPECT_TRUE(a && b);
}

// A folder of slots, or a slot file, that another could replace, lock or
// read is not used: the pool counts its seats alone, says why in a debug
// event, and writes nothing there or where a link points.
TEST(MachineSlots, AFolderNotSafelyOursIsNotUsed) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& folder, const fs::path& elsewhere);
  };
  const Case cases[] = {
      {"the folder a link to one of ours",
       [](const fs::path& folder, const fs::path& elsewhere) {
         ::mkdir(elsewhere.c_str(), 0700);
         fs::create_directory_symlink(elsewhere, folder);
       }},
      {"the folder open to others",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         ::chmod(folder.c_str(), 0777);
       }},
      {"the folder another user's",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         if (::chown(folder.c_str(), 65534, 65534) != 0) fs::remove(folder);  // not root: no such case
       }},
      {"a slot file a link",
       [](const fs::path& folder, const fs::path& elsewhere) {
         ::mkdir(folder.c_str(), 0700);
         fs::create_symlink(elsewhere, folder / "slot-1");
       }},
      {"a slot file open to others",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         ::close(::open((folder / "slot-1").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
         ::chmod((folder / "slot-1").c_str(), 0666);
       }},
      {"a slot file a FIFO",
       [](const fs::path& folder, const fs::path&) {
         ::mkdir(folder.c_str(), 0700);
         ::mkfifo((folder / "slot-1").c_str(), 0600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    const fs::path folder = dir / "seats", elsewhere = dir / "elsewhere";
    c.make(folder, elsewhere);
    if (!fs::exists(fs::symlink_status(folder))) continue;
    log::ScopedLogCapture capture;
    ProgramPool pool({folder, {0, 1}}), other({folder, {0, 1}});
    const int call = 0;
    // Counted alone: each pool seats both of its jobs, and none waits.
    auto a = pool.take(&call), b = pool.take(&call);
    Asking c1(other, &call), c2(other, &call);
    EXPECT_TRUE(a && b && c1.seated() && c2.seated());
    const auto events = capture.events();
    const bool said = std::any_of(events.begin(), events.end(), [&](const log::Event& e) {
      return e.level == log::Level::Debug && e.field("folder") != nullptr && *e.field("folder") == folder.string() &&
             e.field("why") != nullptr && !e.field("why")->empty();
    });
    EXPECT_TRUE(said);
    // Nothing made where a link points: the folder of ours stays empty, and
    // no file appears where a slot's link leads.
    EXPECT_TRUE(!fs::exists(elsewhere) || fs::is_empty(elsewhere));
  }
}

// The process's pool takes the slots of its CPUs' numbers in a folder of the
// user's own in /tmp, whatever TMPDIR says (it is often a process's own):
// made owner-only, with an empty owner-only file per slot, left when the
// programs have ended (it is where the processes meet, not temporary data).
TEST(MachineSlots, TheProcessPoolsSlotsAreFilesOfTheUsersOwnFolderInTmp) {
  const ScratchDir tmp;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const auto run = run_program("true", {});
    ::_exit(run && run->success() && fs::is_empty(tmp.path()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const fs::path folder = "/tmp/vormell-seats-" + std::to_string(::geteuid());
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  cpu_set_t mine;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &mine)) continue;
    const fs::path slot = folder / ("slot-" + std::to_string(cpu));
    ASSERT_EQ(::lstat(slot.c_str(), &st), 0) << slot;
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size == 0 && (st.st_mode & 077) == 0 && st.st_uid == ::geteuid())
        << slot;
  }
}

// A process forked while every seat is taken, by programs the pool may
// pause, starts with an empty pool of its own: it never stops or resumes
// ours, and, the machine's slots being ours, its program waits for one of
// ours to end and then runs.
TEST(ProgramPool, AForkedProcessStartsWithAnEmptyPoolOfItsOwn) {
  ProgramPool& ours = program_pool();
  const int call = 0;
  std::vector<std::unique_ptr<Sleeper>> programs;
  std::vector<ProgramPool::Seat> seats;
  for (std::size_t i = 0; i < ours.seats(); ++i) {
    programs.push_back(std::make_unique<Sleeper>());
    ASSERT_GE(programs.back()->pidfd, 0);
    auto seat = ours.take(&call);
    ASSERT_TRUE(seat.has_value());
    seat->running(programs.back()->pidfd);
    seats.push_back(std::move(*seat));
  }
  int asking[2];
  ASSERT_EQ(::pipe2(asking, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Its program (of no call) on a thread; this one tells the parent once
    // that program's job waits, so the parent frees a seat only then.
    std::atomic<int> ran{-1};
    std::thread program([&] {
      const auto run = run_program("true", {});
      ran = run && run->success() ? 1 : 0;
    });
    const bool waits = eventually([&] { return program_pool().jobs(nullptr).waiting == 1 || ran != -1; });
    const char said = waits && ran == -1 ? 'w' : 'n';
    if (::write(asking[1], &said, 1) != 1) ::_exit(2);
    program.join();
    ::_exit(&program_pool() != &ours && said == 'w' && ran == 1 ? 0 : 1);
  }
  ::close(asking[1]);
  char said = 0;
  EXPECT_EQ(::read(asking[0], &said, 1), 1);
  ::close(asking[0]);
  EXPECT_EQ(said, 'w') << "the child's program did not wait for a slot of ours";
  // One of ours ends: its slot goes to the child.
  seats.back().ended();
  seats.pop_back();
  int status = 0;
  bool reaped = false;
  const bool ended = eventually([&] { return reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child); });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "the child never had a slot";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const auto& program : programs) {
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, program->pid, &info, WSTOPPED | WCONTINUED | WNOHANG), 0);
    EXPECT_EQ(info.si_pid, 0) << "the child stopped or resumed a program of ours";
  }
  for (auto& seat : seats) seat.ended();
}

}  // namespace
}  // namespace vormell::extractor
