#include "core/programs/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/log.hpp"
#include "core/base/sanitizer.hpp"
#include "core/programs/group_signal.hpp"

#ifdef VORMELL_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

extern char** environ;

// Defined by the C++ test program alone, which makes the first looks at the
// status of a child that another reaped find none yet, as the system's may
// for a moment; in the module it is absent, and null. True: the look numbered
// `look` (from 0) answers ESRCH.
extern "C" [[gnu::weak]] bool vormell_test_no_status_yet(int look);

namespace vormell::programs {

namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptor it holds on every way out.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Pipe {
  Fd read, write;
  // Close-on-exec, so children started by other threads meanwhile do not
  // inherit the write end and keep the pipe open.
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.fd = fds[0];
    write.fd = fds[1];
    return true;
  }
};

ExitStatus decoded(int raw) {
  if (WIFSIGNALED(raw)) return {true, WTERMSIG(raw)};
  return {false, WIFEXITED(raw) ? WEXITSTATUS(raw) : 0};
}

// What a pidfd tells of its process: the first version of the kernel's
// struct pidfd_info. Since Linux 6.15 it holds the wait status of a process
// that has been reaped, whoever reaped it.
struct PidfdInfo {
  std::uint64_t mask;
  std::uint64_t cgroupid;
  std::uint32_t pid, tgid, ppid, ruid, rgid, euid, egid, suid, sgid, fsuid, fsgid;
  std::int32_t exit_code;
};
static_assert(sizeof(PidfdInfo) == 64);
constexpr std::uint64_t kPidfdInfoExit = 1u << 3;
constexpr unsigned long kPidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);

// Whether the system keeps the status of a child in its pidfd once the
// child is released (Linux 6.15 on). Asked once, at the first look that
// finds none (below).
bool system_keeps_exit_status();

// The status of a child that another reaped: the system, for a caller that
// ignores SIGCHLD, or a caller's own wait for any child. The reaper takes the
// child a moment before the system records its status: meanwhile a look
// finds the process not yet released (no status given), or released and its
// status not yet there (ESRCH), and looks again. A system that keeps no
// status answers ESRCH for good once the process is released (6.13, 6.14) or
// knows no such request at all (ENOTTY, EINVAL before 6.13).
ExitStatus status_of_reaped(int pidfd) {
  for (int look = 0; look < 1000; ++look) {
    PidfdInfo info{};
    info.mask = kPidfdInfoExit;
    int looked = -1;
    if (vormell_test_no_status_yet != nullptr && vormell_test_no_status_yet(look)) errno = ESRCH;
    else looked = ::ioctl(pidfd, kPidfdGetInfo, &info);
    if (looked == 0 && (info.mask & kPidfdInfoExit) != 0) return decoded(info.exit_code);
    if (looked != 0 && (errno != ESRCH || !system_keeps_exit_status())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A system before 6.15 keeps no status for a child another has reaped (nor
  // has one that keeps them given it within the bound): as Python's
  // subprocess, take it as a normal end, and let the program's output (or
  // its absence) tell what it did.
  log::debug(log::kExtractorTarget, "a program's status was taken by another waiter", {});
  return {false, 0};
}

// The one wait for a child, through its pidfd: until it has ended when
// `block`, else at once, and then absent while it runs. `keep` leaves an
// ended child unreaped: its number stays its group's, for a last signal.
std::optional<ExitStatus> reap(int pidfd, bool block, bool keep = false) {
  siginfo_t info;
  for (;;) {
    info.si_pid = 0;
    if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info,
                 WEXITED | (block ? 0 : WNOHANG) | (keep ? WNOWAIT : 0)) == 0)
      break;
    if (errno == ECHILD) return status_of_reaped(pidfd);
    if (errno != EINTR) return ExitStatus{false, -1};
  }
  if (info.si_pid == 0) return std::nullopt;
  if (info.si_code == CLD_EXITED) return ExitStatus{false, info.si_status};
  return ExitStatus{true, info.si_status};
}

ExitStatus wait_for(int pidfd) { return *reap(pidfd, true); }

// Reaps a child whose status was seen (`reap` with `keep`); one the system
// reaped already needs nothing.
void reap_seen(int pidfd) {
  siginfo_t info;
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) != 0 && errno == EINTR) {
  }
}

// The program and whatever it started in its group (a wrapper's child, a
// process it left behind with its pipes): nothing of it outlives its call.
// Before it is reaped (`signal_group`).
void kill_child(int pidfd, pid_t pid) { signal_group(pidfd, pid, SIGKILL); }

// What a captured pipe holds before the program must wait for its reader.
constexpr int kPipeRoom = 1 << 20;
// What one look reads from a stream at most.
constexpr int kReadSize = 1 << 16;

enum class Keep : std::uint8_t { All, Tail, Nothing };

enum class Drained : std::uint8_t { More, End, Failed };

// Reads what is there into `out`, all of it, its tail (standard error) or
// nothing. Failed leaves the reason in errno.
Drained drain(int fd, std::string& out, Keep keep) {
  char buffer[kReadSize];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN ? Drained::More : Drained::Failed;
  if (n == 0) return Drained::End;
  if (keep == Keep::Nothing) return Drained::More;
  out.append(buffer, static_cast<std::size_t>(n));
  if (keep == Keep::Tail && out.size() > 2 * kErrorTailBytes) out.erase(0, out.size() - kErrorTailBytes);
  return Drained::More;
}

// The text of the small file `path` under the directory `dir`, in `buffer`
// and NUL-terminated: absent when it cannot be read.
template <std::size_t N>
std::optional<std::string_view> read_small(int dir, const std::string& path, char (&buffer)[N]) {
  const int fd = ::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  ssize_t n;
  do {
    n = ::read(fd, buffer, N - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  buffer[n] = '\0';
  return std::string_view(buffer, static_cast<std::size_t>(n));
}

// The parent and the process group of process `pid` by its stat in /proc.
struct ProcStat {
  pid_t parent, group;
};
std::optional<ProcStat> proc_stat(int proc, const std::string& pid) {
  char buffer[1024];
  const auto stat = read_small(proc, pid + "/stat", buffer);
  if (!stat) return std::nullopt;
  // The command's name, in parentheses, may hold anything: the fields after
  // its last ')' are the state, the parent and the group.
  const std::size_t close = stat->rfind(')');
  ProcStat found{};
  char state = 0;
  if (close == std::string_view::npos ||
      std::sscanf(buffer + close + 1, " %c %d %d", &state, &found.parent, &found.group) != 3)
    return std::nullopt;
  return found;
}

struct CloseDirectory {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Directory = std::unique_ptr<DIR, CloseDirectory>;

// The directory `path` under `dir`, to list; null when it cannot be opened.
Directory open_directory(int dir, const std::string& path) {
  const int fd = ::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listed = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (listed == nullptr && fd >= 0) ::close(fd);
  return Directory(listed);
}

bool is_number(const char* name) { return *name != '\0' && std::strspn(name, "0123456789") == std::strlen(name); }

// How long the program leading process group `group` has waited for a CPU
// since it started: the longest run-queue wait (the second field of
// /proc/<pid>/task/<tid>/schedstat, in ns; the time spent throttled by a
// CFS quota counts there too) of any thread of any process of its group.
// The group, rather than the program and the children that /proc lists for
// it: it is what the pool pauses and what ends with the program, so it
// holds a wrapper's child doing the work, also one whose parent ended; and
// the kernel lists children only where it was built to (CONFIG_PROC_CHILDREN,
// which many a kernel lacks).
// The largest wait, not their sum: threads and processes that wait at the
// same time lose that time once. A process of the group gone already takes
// its wait with it: what is told is then less, never more, than the group
// waited, and the program is stopped sooner, never later, than by its own
// time. Absent where the system tells none: no schedstat (a kernel built
// without it), or a /proc in which the leader is not our child (one of
// another PID namespace, whose numbers name other processes).
//
// It reads the stat of every process of the machine, so it is asked only
// once a program has had its limit in time less its pauses, and again no
// sooner than its own time could reach the limit: a few times for a program
// past its limit, never for one that ends within it.
std::optional<Clock::duration> group_cpu_wait(pid_t group) {
  Fd proc;
  proc.fd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc.fd < 0) return std::nullopt;
  const auto leader = proc_stat(proc.fd, std::to_string(group));
  if (!leader || leader->parent != ::getpid() || leader->group != group) return std::nullopt;
  const Directory processes = open_directory(proc.fd, ".");
  if (!processes) return std::nullopt;
  std::optional<std::uint64_t> longest;
  bool ran_at_all = false;
  while (const dirent* process = ::readdir(processes.get())) {
    if (!is_number(process->d_name)) continue;
    const std::string pid = process->d_name;
    const auto stat = proc_stat(proc.fd, pid);
    if (!stat || stat->group != group) continue;
    const Directory threads = open_directory(proc.fd, pid + "/task");
    if (!threads) continue;
    while (const dirent* thread = ::readdir(threads.get())) {
      if (!is_number(thread->d_name)) continue;
      char buffer[128];
      unsigned long long ran = 0, waited = 0;
      const auto schedstat = read_small(proc.fd, pid + "/task/" + thread->d_name + "/schedstat", buffer);
      if (schedstat && std::sscanf(buffer, "%llu %llu", &ran, &waited) == 2) {
        longest = std::max<std::uint64_t>(longest.value_or(0), waited);
        ran_at_all = ran_at_all || ran > 0;
      }
    }
  }
  // A group that has run for its limit has run some time: a kernel that
  // tells none ("0 0 0", keeping no such figures) tells no wait either.
  if (!longest || !ran_at_all) return std::nullopt;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(*longest));
}

}  // namespace

std::string describe_exit(const ExitStatus& status) {
  if (!status.signaled) return "exit status: " + std::to_string(status.code);
  std::string text = "signal: " + std::to_string(status.code);
  if (const char* name = ::sigabbrev_np(status.code)) text += std::string(" (SIG") + name + ")";
  return text;
}

std::string start_failure_text(std::string_view program, const StartFailure& failure) {
  std::string text(program);
  switch (failure.reason) {
    case StartFailure::Reason::NotFound:
      return text + " not found (" + failure.why + ")";
    case StartFailure::Reason::NotStarted:
      return text + " could not be started (" + failure.why + ")";
    case StartFailure::Reason::Cancelled:
      break;
  }
  return text + " was not started: the call was cancelled";
}

ConvertError start_error(std::string_view program, const StartFailure& failure, std::string_view install_advice) {
  if (failure.reason == StartFailure::Reason::Cancelled) return ConvertError::cancelled();
  std::string text = start_failure_text(program, failure);
  if (failure.reason == StartFailure::Reason::NotFound && !install_advice.empty())
    text += ". " + std::string(install_advice);
  return ConvertError::extraction(std::move(text));
}

std::string failure_text(std::string_view program, const ProgramRun& run,
                         std::chrono::milliseconds time_limit) {
  const auto seconds = [](std::chrono::milliseconds time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time).count()) + " s";
  };
  std::string text(program);
  switch (run.stopped) {
    case Stopped::TimedOut:
      text += " was stopped after its time limit of " + seconds(time_limit);
      switch (run.ran_out) {
        case RanOut::OwnTime:
          text += " of its own time";
          break;
        case RanOut::AllTime:
          text += " (" + seconds(kLimitsInAll * time_limit) + " in all: the machine gave it too little CPU time)";
          break;
        case RanOut::WallTime:
          text += " of wall time";
          break;
      }
      break;
    case Stopped::Cancelled:
      text += " was stopped: the call was cancelled";
      break;
    case Stopped::Unreadable:
      text += " was stopped: its output could not be read (" + system_error_text(run.read_error) + ")";
      break;
    case Stopped::No:
      text += " exited with " + describe_exit(run.status);
      break;
  }
  return text;
}

struct StartedProgram::State {
  std::string program;
  ChildOptions options;
  ProgramPool::Seat seat;
  Pipe out, err;
  Fd pidfd;  // readable the moment the child ends
  pid_t pid = 0;  // the number of the group it leads
  bool finished = false;
  Clock::time_point began = Clock::now();
  // What the watch has seen so far.
  ProgramRun run;
  bool out_open = true, err_open = true;
  std::optional<ExitStatus> ended;
  // Looks past the time limit at an ended program's streams: enough to read
  // both pipes' room, one read of each at a look.
  static constexpr int kLooksPastLimit = 2 * (kPipeRoom / kReadSize + 2);
  int looks_past_limit = 0;
  // The time less its pauses at which the program's own time is looked at
  // next: its limit, then when at the earliest its own time could reach it.
  Clock::duration next_look = options.time_limit;
  // Set once the program has had its limit, and which time ran out.
  std::optional<RanOut> ran_out;

  State(std::string p, ChildOptions o, ProgramPool::Seat s)
      : program(std::move(p)), options(std::move(o)), seat(std::move(s)) {
    if (options.running != nullptr) options.running->store(true);
  }
  // The pool must not signal through the descriptor once it is closed, nor
  // by the group's number once the child is reaped.
  ~State() {
    seat.ended();
    if (options.running != nullptr) options.running->store(false);
  }

  // One look at the program, its output and its end, waiting up to
  // kCancelPoll for any of them: reads what is there into `run`, and sets
  // `run.stopped` when the program must be stopped (its limit, the call's
  // cancellation, a stream that cannot be read). False once there is
  // nothing left to watch or it is to be stopped.
  bool watch();
  // Whether the program has had its time limit, `spent` being its time
  // since its start less its pauses; sets `ran_out` when it has.
  bool out_of_time(Clock::duration spent);
};

StartedProgram::StartedProgram(std::unique_ptr<State> state) : state_(std::move(state)) {}
StartedProgram::StartedProgram(StartedProgram&&) noexcept = default;

StartedProgram::~StartedProgram() {
  if (!state_ || state_->finished) return;
  state_->seat.ended();
  kill_child(state_->pidfd.fd, state_->pid);
  if (state_->ended) reap_seen(state_->pidfd.fd);
  else wait_for(state_->pidfd.fd);
}

namespace {

// The paths that execvp would try for `program`, in its order: the name
// itself when it holds a '/', else the name in each directory of PATH (an
// empty one is the current directory), or of the system's default path when
// PATH is not set.
std::vector<std::string> candidate_paths(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return {program};
  std::string dirs;
  if (const char* path = ::getenv("PATH")) {
    dirs = path;
  } else {
    dirs.resize(::confstr(_CS_PATH, nullptr, 0));
    if (!dirs.empty()) ::confstr(_CS_PATH, dirs.data(), dirs.size());
    dirs.resize(std::strlen(dirs.c_str()));
  }
  std::vector<std::string> paths;
  for (std::size_t begin = 0;;) {
    const std::size_t colon = std::min(dirs.find(':', begin), dirs.size());
    std::string path = dirs.substr(begin, colon - begin);
    if (!path.empty()) path += '/';
    path += program;
    if (path.size() < PATH_MAX) paths.push_back(std::move(path));
    if (colon == dirs.size()) break;
    begin = colon + 1;
  }
  return paths;
}

// The kernel's signal set, one bit for each of the signals 1 to 64, as its
// system calls take it: the C library's sigset_t is larger, and its
// functions leave out the signals it keeps for itself.
using KernelSigset = std::uint64_t;
constexpr int kSignals = 64;

// The C library's own signals: thread cancellation (SIGCANCEL) and the
// broadcast of a change of ids to every thread (SIGSETXID).
constexpr int kSigCancel = 32;
constexpr int kSigSetxid = 33;

// The kernel's struct for rt_sigaction, as x86-64 and arm64 lay it out. Of
// what the kernel gives, only the handler is read, and what we give has
// nothing but the handler set: on a system whose struct has no restorer
// field, the kernel still finds the handler first and zero flags and mask.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  KernelSigset mask;
};

void set_signal_mask(int how, const KernelSigset* set, KernelSigset* old) {
  ::syscall(SYS_rt_sigprocmask, how, set, old, sizeof(KernelSigset));
}

// What the child of `spawn` needs, all made before it starts: it shares our
// memory and allocates nothing.
struct ChildStart {
  const char* const* paths;  // null-terminated
  char* const* argv;
  char* const* envp;
  // Its standard input, output and error, then its document (-1: none).
  int descriptors[kDocumentDescriptor + 1];
  pid_t parent;              // our pid, taken before the start
  const KernelSigset* mask;  // the starting thread's own, restored before exec
  int error = 0;             // set by the child when it could not exec
  bool document_unopened = false;  // set with `error` when the document did not open
};

[[noreturn]] void child_failed(ChildStart& start, int error) {
  start.error = error;
  ::_exit(127);
}

// Between the start and exec the child runs on our memory with every signal
// blocked. Dispositions are read and set by the system call itself: the C
// library's sigaction may take a lock in memory shared with us, held by a
// thread of ours that the child does not have.
void reset_signals() {
  for (int sig = 1; sig <= kSignals; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    KernelSigaction action{};
    if (sig == kSigCancel || sig == kSigSetxid) {
      // Ignored, as the C library's spawn leaves them: a handler of its own
      // must not run on our memory, and a program of that library installs
      // its own when it needs one.
      action.handler = SIG_IGN;
    } else if (sig != SIGPIPE && sig != SIGXFSZ) {
      // A handler of ours would run here on our memory, and exec would reset
      // it anyway: the default. One we ignore stays ignored, as across exec.
      if (::syscall(SYS_rt_sigaction, sig, nullptr, &action, sizeof(KernelSigset)) != 0) continue;
      if (action.handler == SIG_DFL || action.handler == SIG_IGN) continue;
      action = {};
    }
    // SIGPIPE and SIGXFSZ get the default even when ignored (an interpreter
    // ignores them for itself): a program that writes to a closed pipe or
    // past its size limit ends, as it expects to.
    ::syscall(SYS_rt_sigaction, sig, &action, nullptr, sizeof(KernelSigset));
  }
}

// Runs in the child, on a stack of its own, between the start and exec.
int start_child(void* arg) {
  ChildStart& start = *static_cast<ChildStart*>(arg);
  reset_signals();
  // The program dies with the thread that started it, and so with our
  // process, however that ends. Should we be gone already, it does not start.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != start.parent) ::_exit(127);
  // A process group of its own. The pool pauses programs with SIGSTOP, and
  // the system sends SIGHUP to every member of a group with a stopped one
  // once the group is orphaned (the shell that ran the caller in the
  // background exits): in our group a paused program would die of it while
  // a caller that handles SIGHUP lives on. A terminal's Ctrl-C does not
  // reach it either: the call stops its programs itself.
  ::setpgid(0, 0);
  // A source among the numbers it is placed on that is not already its own
  // (a host that runs with its standard streams closed, another thread
  // closing one meanwhile) goes above them first, so that no move onto a
  // number closes a later source.
  const int count = start.descriptors[kDocumentDescriptor] >= 0 ? kDocumentDescriptor + 1 : kDocumentDescriptor;
  int sources[kDocumentDescriptor + 1];
  for (int target = 0; target < count; ++target) {
    sources[target] = start.descriptors[target];
    if (sources[target] < count && sources[target] != target)
      sources[target] = ::fcntl(sources[target], F_DUPFD, count);
    if (sources[target] < 0) child_failed(start, errno);
  }
  for (int target = 0; target < count; ++target) {
    const int source = sources[target];
    const int placed = source == target ? ::fcntl(target, F_SETFD, 0) : ::dup2(source, target);
    if (placed < 0) child_failed(start, errno);
  }
  // Nothing else of the host process goes with it: a descriptor the host
  // left inheritable (a pipe to one of its own children, a log file) would
  // stay open for as long as the program runs.
  ::closefrom(count);
  // The program opens its document by this name: tried here, where a
  // failure can still be told as such, rather than left to the program,
  // whose exit status would say only that something failed.
  if (count > kDocumentDescriptor) {
    const int probe = ::open(kDocumentPath, O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
      start.document_unopened = true;
      child_failed(start, errno);
    }
    ::close(probe);
  }
  set_signal_mask(SIG_SETMASK, start.mask, nullptr);
  // As execvp: a path denied anywhere is the error when none runs; a missing
  // one leads to the next; any other error ends the search. A file that is
  // no program the system runs (a script without "#!") is not given to a
  // shell: that error is the answer.
  bool denied = false;
  int error = ENOENT;
  for (const char* const* path = start.paths; *path != nullptr; ++path) {
    ::execve(*path, start.argv, start.envp);
    error = errno;
    if (error == EACCES) denied = true;
    else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT)
      child_failed(start, error);
  }
  child_failed(start, denied ? EACCES : error);
}

constexpr std::size_t kChildStack = 64 * 1024;

// Starts `child(arg)` in a new process, as the C library's spawn does: on our
// memory and a stack of its own, our thread stopped until it has called exec
// or ended. It starts with every signal blocked, since no handler of ours may
// run in it on our memory; the starting thread's own mask is in `mask`
// meanwhile. Its pidfd comes from the start itself, before any reaper can
// take the child: should the system reap it (a caller that ignores SIGCHLD)
// or a caller's wait for any child take it, the pidfd still names it. Its
// pid and its pidfd in `pidfd`, or -1 with errno set by the call that failed,
// named in `failed`.
pid_t clone_child(int (*child)(void*), void* arg, int exit_signal, KernelSigset& mask, int& pidfd,
                  const char*& failed) {
  void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    failed = "mmap";
    return -1;
  }
  const KernelSigset all = ~KernelSigset{0};
  set_signal_mask(SIG_SETMASK, &all, &mask);
  const pid_t pid = ::clone(child, static_cast<char*>(stack) + kChildStack,
                            CLONE_VM | CLONE_VFORK | CLONE_PIDFD | exit_signal, arg, &pidfd);
  const int error = errno;
  set_signal_mask(SIG_SETMASK, &mask, nullptr);
#ifdef VORMELL_UNDER_ASAN
  // The child's frames marked their redzones in the sanitizer's shadow and
  // never returned to clear them: memory mapped here next would seem poisoned.
  __asan_unpoison_memory_region(stack, kChildStack);
#endif
  ::munmap(stack, kChildStack);
  if (pid < 0) failed = "clone";
  errno = error;
  return pid;
}

// Why `spawn` started nothing: the errno, and the call of ours that failed
// (null when it is the child that failed: its descriptors, its document or
// exec).
struct SpawnFailure {
  int error;
  const char* call;
};

// Starts the child as the C library's spawn does, but with the parent-death
// signal set, which no spawn attribute sets: the child's pidfd and pid, or
// why it did not start. Its exit signal is SIGCHLD: exec would make it that
// whatever the start chose.
struct Spawned {
  int pidfd;
  pid_t pid;
};
std::expected<Spawned, SpawnFailure> spawn(ChildStart& start) {
  KernelSigset mine = 0;
  start.mask = &mine;
  start.parent = ::getpid();
  int pidfd = -1;
  const char* call = nullptr;
  const pid_t pid = clone_child(start_child, &start, SIGCHLD, mine, pidfd, call);
  if (pid < 0) return std::unexpected(SpawnFailure{errno, call});
  if (start.error != 0) {
    wait_for(pidfd);
    ::close(pidfd);
    return std::unexpected(SpawnFailure{start.error, nullptr});
  }
  return Spawned{pidfd, pid};
}

// The child of the probe below: it ends at once.
int end_at_once(void*) { return 0; }

bool system_keeps_exit_status() {
  // Kept in an atomic rather than a static with a guard, as the answer of
  // `pidfds_refused`: a process forked while another thread asks must not
  // find a guard held.
  static constinit std::atomic<int> known{0};  // 1: yes, -1: no
  if (const int answer = known.load(std::memory_order_relaxed); answer != 0) return answer > 0;
  // A child of our own that ends at once and that we reap ourselves: once
  // our wait has returned, its pidfd tells its status wherever the system
  // keeps one. It has no exit signal, so that the caller's SIGCHLD handler
  // does not run for it, and neither the system (for a caller that ignores
  // SIGCHLD) nor a caller's wait for any child takes it.
  KernelSigset mask = 0;
  int pidfd = -1;
  const char* call = nullptr;
  if (clone_child(end_at_once, nullptr, 0, mask, pidfd, call) < 0) return true;
  Fd probe;
  probe.fd = pidfd;
  siginfo_t info;
  int waited;
  do {
    waited = ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | __WALL);
  } while (waited != 0 && errno == EINTR);
  // A probe that tells nothing (no child made, or one taken by a caller that
  // waits for every kind of child) is not kept: the looks go on within
  // their bound.
  if (waited != 0) return true;
  PidfdInfo status{};
  status.mask = kPidfdInfoExit;
  const bool keeps = ::ioctl(pidfd, kPidfdGetInfo, &status) == 0 && (status.mask & kPidfdInfoExit) != 0;
  known.store(keeps ? 1 : -1, std::memory_order_relaxed);
  return keeps;
}

// Whether the system gives the process descriptors that every wait and
// signal of a child goes through: CLONE_PIDFD (Linux 5.2) and waitid's
// P_PIDFD (5.4). Asked once, as the C library asks it: a wait on a number
// that is no descriptor fails with EBADF where P_PIDFD is known. 0 where it
// is; else the errno of that wait: EINVAL from a kernel that lacks it,
// anything else (EPERM) from a sandbox that refuses the call. Without them
// a program would run to its time limit unwaited and stay a zombie. Kept in
// an atomic rather than a static with a guard: a process forked while
// another thread asks must not find a guard held, and two threads asking at
// once both get the same answer.
int pidfds_refused() {
  static constinit std::atomic<int> known{0};  // -1: given; else the errno
  int answer = known.load(std::memory_order_relaxed);
  if (answer == 0) {
    siginfo_t info;
    // A wait said to succeed on no descriptor is no wait on a pidfd either.
    const bool waited = ::waitid(P_PIDFD, static_cast<id_t>(INT_MAX), &info, WEXITED | WNOHANG) == 0;
    answer = waited ? EINVAL : errno == EBADF ? -1 : errno;
    known.store(answer, std::memory_order_relaxed);
  }
  return answer > 0 ? answer : 0;
}

// What a refused wait on a pidfd says: the kernel's minimum only where the
// kernel lacks it, otherwise the call and its error.
std::string pidfds_refused_text(int error) {
  if (error == EINVAL || error == ENOSYS)
    return "this system gives no process descriptors: Linux 5.4 or later is needed";
  return call_error_text("waitid", error);
}

// Why a start failed. A call of ours names itself. A document that the child
// could not open says why, and that /proc is needed, unless what it lacked
// was a descriptor. ENOENT names a program on no path of the search path,
// unless a path is there and it is what the file names as its interpreter
// that is missing.
StartFailure start_failure(const SpawnFailure& failure, const ChildStart& start,
                           const std::vector<std::string>& paths) {
  const int error = failure.error;
  if (failure.call != nullptr) return {StartFailure::Reason::NotStarted, call_error_text(failure.call, error)};
  if (start.document_unopened) {
    std::string why = std::string("it cannot open its document as ") + kDocumentPath + ": " + system_error_text(error);
    if (!out_of_descriptors(error)) why += "; /proc must be mounted and show this process";
    return {StartFailure::Reason::NotStarted, std::move(why)};
  }
  const auto present = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; };
  const bool missing = error == ENOENT && std::none_of(paths.begin(), paths.end(), present);
  return {missing ? StartFailure::Reason::NotFound : StartFailure::Reason::NotStarted, system_error_text(error)};
}

}  // namespace

std::optional<StartFailure> unstartable(const std::string& program) {
  // As execvp tries them: a path that may not be executed (a file without
  // the right, a folder) is passed over for the next, and once all are
  // tried, one that was there makes the failure EACCES, else ENOENT.
  bool present = false;
  for (const std::string& path : candidate_paths(program)) {
    struct stat file;
    if (::stat(path.c_str(), &file) != 0) continue;
    present = true;
    if (S_ISREG(file.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) return std::nullopt;
  }
  if (present) return StartFailure{StartFailure::Reason::NotStarted, system_error_text(EACCES)};
  return StartFailure{StartFailure::Reason::NotFound, system_error_text(ENOENT)};
}

[[nodiscard]] std::expected<StartedProgram, StartFailure> start_program(const std::string& program,
                                                                      const std::vector<std::string>& args,
                                                                      const ChildOptions& options) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> paths = candidate_paths(program);
  std::vector<const char*> path_list;
  for (const auto& p : paths) path_list.push_back(p.c_str());
  path_list.push_back(nullptr);

  // The child's environment: ours as it is, then each default we lack.
  std::vector<std::string> added;
  std::vector<char*> envp;
  for (const auto& d : options.env_defaults)
    if (::getenv(d.name.c_str()) == nullptr) added.push_back(d.name + '=' + d.value);
  if (!added.empty()) {
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    for (auto& a : added) envp.push_back(a.data());
    envp.push_back(nullptr);
  }

  if (const int refused = pidfds_refused(); refused != 0)
    return std::unexpected(StartFailure{StartFailure::Reason::NotStarted, pidfds_refused_text(refused)});
  // The seat first: no pipe of ours is open while the call waits for it.
  auto seat = program_pool().take(current_cancellation());
  if (!seat) return std::unexpected(StartFailure{StartFailure::Reason::Cancelled, "the call was cancelled"});

  Fd out_read, err_read, pidfd;
  pid_t pid = 0;
  {
    // A process forked between the making of the pipes and the closing of
    // our write ends would keep a copy of a write end, and the program's
    // reader would not see the end of its output until that process exits.
    const fork_gate::Hold spawning;
    // The child's three streams are pipes of ours, never a path such as
    // /dev/null: what is at that path is whatever was last put there (a root
    // process renaming a file over it makes it a file that every child would
    // read as input and write into). Standard input is a pipe already closed
    // at our end, so a read ends at once; standard output not captured is
    // read and dropped. Declared after the lock, so that on every way out the
    // child's ends are closed before it is released.
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open())
      return std::unexpected(StartFailure{StartFailure::Reason::NotStarted, system_error_text(errno)});
    in.write.close();
    // Room for a whole text of usual size: the program does not stop for a
    // reader that is busy with something else.
    if (options.capture_output) ::fcntl(out.write.fd, F_SETPIPE_SZ, kPipeRoom);
    ChildStart start{.paths = path_list.data(),
                     .argv = argv.data(),
                     .envp = envp.empty() ? environ : envp.data(),
                     .descriptors = {options.input >= 0 ? options.input : in.read.fd,
                                     options.output >= 0 ? options.output : out.write.fd, err.write.fd,
                                     options.document},
                     .parent = 0,
                     .mask = nullptr};
    const auto started = spawn(start);
    if (!started) return std::unexpected(start_failure(started.error(), start, paths));
    pidfd.fd = started->pidfd;
    pid = started->pid;
    std::swap(out_read.fd, out.read.fd);
    std::swap(err_read.fd, err.read.fd);
  }
  std::unique_ptr<StartedProgram::State> state;
  try {
    state = std::make_unique<StartedProgram::State>(program, options, std::move(*seat));
  } catch (...) {
    kill_child(pidfd.fd, pid);
    wait_for(pidfd.fd);
    throw;
  }
  std::swap(state->out.read.fd, out_read.fd);
  std::swap(state->err.read.fd, err_read.fd);
  std::swap(state->pidfd.fd, pidfd.fd);
  state->pid = pid;
  state->seat.running(state->pidfd.fd, pid);
  return StartedProgram(std::move(state));
}

bool StartedProgram::State::watch() {
  if (!(out_open || err_open || !ended) || run.stopped != Stopped::No) return false;
  if (cancelled()) {
    run.stopped = Stopped::Cancelled;
    return false;
  }
  // Every program serves the pool at each watch, one with no limit too: a
  // paused one takes its seat back through it. Time spent paused by the
  // pool is not the program's, nor time spent waiting for a CPU
  // (`out_of_time`). Past its limit, the program's end and its streams are
  // looked at once more, at once, before it counts as timed out: a caller
  // stopped past the limit (Ctrl-Z, a debugger, a frozen group) finds at its
  // resume a program that ran on and ended meanwhile, and its text is whole.
  // It is timed out when it has not ended, or when its streams hold nothing
  // more and are still open, or hold more than both pipes' room (a process
  // it left behind keeps them, or writes on).
  const Clock::duration paused = seat.serve_and_time_paused();
  const bool past_limit = options.time_limit.count() > 0 && out_of_time(Clock::now() - began - paused);
  // Every way out of the watch but the program's own end and its streams'
  // kills it: a program left running could block on a full pipe, or run on
  // past its time limit with no one looking.
  const auto unreadable = [&](int error) {
    run.stopped = Stopped::Unreadable;
    run.read_error = error;
  };
  pollfd fds[3];
  nfds_t n = 0;
  if (out_open) fds[n++] = {out.read.fd, POLLIN, 0};
  if (err_open) fds[n++] = {err.read.fd, POLLIN, 0};
  if (!ended) fds[n++] = {pidfd.fd, POLLIN, 0};
  if (::poll(fds, n, past_limit ? 0 : static_cast<int>(kCancelPoll.count())) < 0) {
    if (errno != EINTR) unreadable(errno);
    return run.stopped == Stopped::No;
  }
  const Keep keep_output = options.capture_output ? Keep::All : Keep::Nothing;
  bool seen = false;
  for (nfds_t i = 0; i < n && run.stopped == Stopped::No; ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    seen = true;
    if (fds[i].fd == pidfd.fd) {
      // Seen, not reaped: `finish` reaps it after the last signal.
      ended = reap(pidfd.fd, false, true);
      continue;
    }
    const bool is_out = fds[i].fd == out.read.fd;
    switch (drain(fds[i].fd, is_out ? run.output : run.error_tail, is_out ? keep_output : Keep::Tail)) {
      case Drained::More:
        break;
      case Drained::End:
        (is_out ? out_open : err_open) = false;
        break;
      case Drained::Failed:
        unreadable(errno);
        break;
    }
  }
  if (past_limit && run.stopped == Stopped::No && !(ended && seen && ++looks_past_limit <= kLooksPastLimit)) {
    run.stopped = Stopped::TimedOut;
    run.ran_out = *ran_out;
  }
  return run.stopped == Stopped::No;
}

bool StartedProgram::State::out_of_time(Clock::duration spent) {
  if (ran_out) return true;
  if (spent < next_look) return false;
  const Clock::duration limit = options.time_limit;
  const auto waited = group_cpu_wait(pid);
  if (!waited) {
    ran_out = RanOut::WallTime;
    return true;
  }
  const Clock::duration own = spent - std::min(*waited, spent);
  if (own >= limit) ran_out = RanOut::OwnTime;
  else if (spent >= kLimitsInAll * limit) ran_out = RanOut::AllTime;
  // Its own time grows no faster than its time less its pauses: it cannot
  // reach the limit before that has grown by what it lacks. No later than
  // the bound in all, so that a machine that never gives it a CPU stops it
  // there.
  else next_look = std::min(spent + (limit - own), kLimitsInAll * limit);
  return ran_out.has_value();
}

bool StartedProgram::read_output(std::string& into) {
  State& s = *state_;
  while (s.run.output.empty() && s.out_open && s.watch()) {
  }
  into.append(s.run.output);
  s.run.output.clear();
  return s.out_open && s.run.stopped == Stopped::No;
}

[[nodiscard]] ProgramRun StartedProgram::finish() {
  State& s = *state_;
  while (s.watch()) {
  }
  ProgramRun run = std::move(s.run);
  // Stopped, or ended of itself: what it started in its group ends with it.
  kill_child(s.pidfd.fd, s.pid);
  // Marked first: should what follows throw, the destructor has nothing left to reap.
  s.finished = true;
  s.seat.ended();
  if (s.ended) reap_seen(s.pidfd.fd);
  run.status = s.ended ? *s.ended : wait_for(s.pidfd.fd);
  if (run.error_tail.size() > kErrorTailBytes) run.error_tail.erase(0, run.error_tail.size() - kErrorTailBytes);
  if (!run.success() && !run.error_tail.empty())
    log::debug(log::kExtractorTarget, s.program + " failed", {{"stderr", run.error_tail}});
  return run;
}

[[nodiscard]] std::expected<ProgramRun, StartFailure> run_program(const std::string& program,
                                                                  const std::vector<std::string>& args,
                                                                  const ChildOptions& options) {
  auto started = start_program(program, args, options);
  if (!started) return std::unexpected(std::move(started.error()));
  return started->finish();
}

std::string path_argument(std::string_view path) {
  if (path.starts_with('-')) return "./" + std::string(path);
  return std::string(path);
}

}  // namespace vormell::programs
