#include "core/extractor/process.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/log.hpp"
#include "core/base/sanitizer.hpp"

#ifdef VORMELL_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

extern char** environ;

namespace vormell::extractor {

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

ExitStatus wait_for(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return {false, -1};  // not ours to wait for: nothing to report
  }
  if (WIFSIGNALED(raw)) return {true, WTERMSIG(raw)};
  return {false, WIFEXITED(raw) ? WEXITSTATUS(raw) : 0};
}

// What a captured pipe holds before the program must wait for its reader.
constexpr int kPipeRoom = 1 << 20;

enum class Keep : std::uint8_t { All, Tail, Nothing };

// Reads what is there into `out`, all of it, its tail (standard error) or
// nothing; false once the pipe is at its end.
bool drain(int fd, std::string& out, Keep keep) {
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  if (keep == Keep::Nothing) return true;
  out.append(buffer, static_cast<std::size_t>(n));
  if (keep == Keep::Tail && out.size() > 2 * kErrorTailBytes) out.erase(0, out.size() - kErrorTailBytes);
  return true;
}

}  // namespace

std::string describe_exit(const ExitStatus& status) {
  if (!status.signaled) return "exit status: " + std::to_string(status.code);
  std::string text = "signal: " + std::to_string(status.code);
  if (const char* name = ::sigabbrev_np(status.code)) text += std::string(" (SIG") + name + ")";
  return text;
}

std::string failure_text(std::string_view program, const ProgramRun& run,
                         std::chrono::milliseconds time_limit) {
  std::string text(program);
  switch (run.stopped) {
    case Stopped::TimedOut:
      text += " was stopped after its time limit of " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time_limit).count()) + " s";
      break;
    case Stopped::Cancelled:
      text += " was stopped: the call was cancelled";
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
  pid_t pid;
  Pipe out, err;
  Fd exited_fd;
  bool finished = false;
  Clock::time_point began = Clock::now();

  State(std::string p, ChildOptions o, ProgramPool::Seat s, pid_t id)
      : program(std::move(p)), options(std::move(o)), seat(std::move(s)), pid(id) {}
  // The pool must not signal through the descriptor once it is closed.
  ~State() { seat.ended(); }
};

StartedProgram::StartedProgram(std::unique_ptr<State> state) : state_(std::move(state)) {}
StartedProgram::StartedProgram(StartedProgram&&) noexcept = default;

StartedProgram::~StartedProgram() {
  if (!state_ || state_->finished) return;
  state_->seat.ended();
  ::kill(state_->pid, SIGKILL);
  wait_for(state_->pid);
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

// What the child of `spawn` needs, all made before it starts: it shares our
// memory and allocates nothing.
struct ChildStart {
  const char* const* paths;  // null-terminated
  char* const* argv;
  char* const* envp;
  int streams[3];       // its standard input, output and error
  pid_t parent;         // our pid, taken before the start
  const sigset_t* mask;  // the starting thread's own, restored before exec
  int error = 0;        // set by the child when it could not exec
};

// The whole signal mask, SIGCANCEL and SIGSETXID included (which the C
// library's wrappers leave out), as the C library's own spawn sets it.
void set_signal_mask(int how, const sigset_t* set, sigset_t* old) {
  ::syscall(SYS_rt_sigprocmask, how, set, old, NSIG / 8);
}

[[noreturn]] void child_failed(ChildStart& start, int error) {
  start.error = error;
  ::_exit(127);
}

// Runs in the child, on a stack of its own, between the start and exec.
int start_child(void* arg) {
  ChildStart& start = *static_cast<ChildStart*>(arg);
  // Our handlers would run here on our memory: the child has the default
  // action for every signal we handle (those we ignore stay ignored, as
  // across exec).
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action;
    if (::sigaction(sig, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) continue;
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    ::sigaction(sig, &action, nullptr);
  }
  // The program dies with the thread that started it, and so with our
  // process, however that ends. Should we be gone already, it does not start.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != start.parent) ::_exit(127);
  // A source among 0 to 2 that is not its own stream (a host that runs with
  // its standard streams closed, another thread closing one meanwhile) goes
  // above them first, so that no move onto a stream closes a later source.
  int streams[3];
  for (int target = 0; target < 3; ++target) {
    streams[target] = start.streams[target];
    if (streams[target] < 3 && streams[target] != target) streams[target] = ::fcntl(streams[target], F_DUPFD, 3);
    if (streams[target] < 0) child_failed(start, errno);
  }
  for (int target = 0; target < 3; ++target) {
    const int source = streams[target];
    const int placed = source == target ? ::fcntl(target, F_SETFD, 0) : ::dup2(source, target);
    if (placed < 0) child_failed(start, errno);
  }
  // Nothing else of the host process goes with it: a descriptor the host
  // left inheritable (a pipe to one of its own children, a log file) would
  // stay open for as long as the program runs.
  ::closefrom(3);
  set_signal_mask(SIG_SETMASK, start.mask, nullptr);
  // As execvp: a path denied anywhere is the error when none runs; a missing
  // one leads to the next; any other error ends the search.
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

// Starts the child as the C library's spawn does (our memory, our thread
// stopped until it has called exec or ended), but with the parent-death
// signal set, which no spawn attribute sets: its pid, or the errno of what
// failed.
std::expected<pid_t, int> spawn(ChildStart& start) {
  void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return std::unexpected(errno);
  // No handler of ours may run in the child before it has reset them all.
  sigset_t all, mine;
  ::sigfillset(&all);
  ::sigemptyset(&mine);
  set_signal_mask(SIG_SETMASK, &all, &mine);
  start.mask = &mine;
  start.parent = ::getpid();
  const pid_t pid = ::clone(start_child, static_cast<char*>(stack) + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int clone_error = errno;
  set_signal_mask(SIG_SETMASK, &mine, nullptr);
#ifdef VORMELL_UNDER_ASAN
  // The child's frames marked their redzones in the sanitizer's shadow and
  // never returned to clear them: memory mapped here next would seem poisoned.
  __asan_unpoison_memory_region(stack, kChildStack);
#endif
  ::munmap(stack, kChildStack);
  if (pid < 0) return std::unexpected(clone_error);
  if (start.error != 0) {
    wait_for(pid);
    return std::unexpected(start.error);
  }
  return pid;
}

}  // namespace

[[nodiscard]] std::expected<StartedProgram, std::string> start_program(const std::string& program,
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

  // The seat first: no pipe of ours is open while the call waits for it.
  auto seat = program_pool().take(current_cancellation());
  if (!seat) return std::unexpected(std::string("cancelled"));

  Fd out_read, err_read;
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
    if (!in.open() || !out.open() || !err.open()) return std::unexpected(system_error_text(errno));
    in.write.close();
    // Room for a whole text of usual size: the program does not stop for a
    // reader that is busy with something else.
    if (options.capture_output) ::fcntl(out.write.fd, F_SETPIPE_SZ, kPipeRoom);
    ChildStart start{.paths = path_list.data(),
                     .argv = argv.data(),
                     .envp = envp.empty() ? environ : envp.data(),
                     .streams = {options.input >= 0 ? options.input : in.read.fd,
                                 options.output >= 0 ? options.output : out.write.fd, err.write.fd},
                     .parent = 0,
                     .mask = nullptr};
    const auto started = spawn(start);
    if (!started) return std::unexpected(system_error_text(started.error()));
    pid = *started;
    std::swap(out_read.fd, out.read.fd);
    std::swap(err_read.fd, err.read.fd);
  }
  std::unique_ptr<StartedProgram::State> state;
  try {
    state = std::make_unique<StartedProgram::State>(program, options, std::move(*seat), pid);
  } catch (...) {
    ::kill(pid, SIGKILL);
    wait_for(pid);
    throw;
  }
  std::swap(state->out.read.fd, out_read.fd);
  std::swap(state->err.read.fd, err_read.fd);
  // A descriptor that becomes readable the moment the child ends: its end is
  // seen at once, not at the next look. Without one (no descriptor to be
  // had), the end is looked for every millisecond once the streams close.
  state->exited_fd.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  state->seat.running(state->exited_fd.fd);
  return StartedProgram(std::move(state));
}

[[nodiscard]] ProgramRun StartedProgram::finish() {
  State& s = *state_;
  ProgramRun run;
  const bool limited = s.options.time_limit.count() > 0;
  // Time spent paused by the pool is not the program's.
  const auto over_time = [&] {
    return limited && Clock::now() - s.began - s.seat.paused() >= s.options.time_limit;
  };
  bool out_open = true, err_open = true, exited = false;
  const Keep keep_output = s.options.capture_output ? Keep::All : Keep::Nothing;
  while (out_open || err_open || !exited) {
    if (cancelled()) run.stopped = Stopped::Cancelled;
    else if (over_time()) run.stopped = Stopped::TimedOut;
    if (run.stopped != Stopped::No) {
      ::kill(s.pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (out_open) fds[n++] = {s.out.read.fd, POLLIN, 0};
    if (err_open) fds[n++] = {s.err.read.fd, POLLIN, 0};
    if (!exited && s.exited_fd.fd >= 0) fds[n++] = {s.exited_fd.fd, POLLIN, 0};
    const bool look_soon = !exited && s.exited_fd.fd < 0 && !out_open && !err_open;
    if (::poll(fds, n, look_soon ? 1 : static_cast<int>(kCancelPoll.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bool ending = look_soon;
    for (nfds_t i = 0; i < n; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      if (fds[i].fd == s.out.read.fd) out_open = drain(s.out.read.fd, run.output, keep_output);
      else if (fds[i].fd == s.err.read.fd) err_open = drain(s.err.read.fd, run.error_tail, Keep::Tail);
      else ending = true;
    }
    if (!ending) continue;
    int raw = 0;
    const pid_t reaped = ::waitpid(s.pid, &raw, WNOHANG);
    if (reaped == s.pid) {
      run.status = WIFSIGNALED(raw) ? ExitStatus{true, WTERMSIG(raw)}
                                    : ExitStatus{false, WIFEXITED(raw) ? WEXITSTATUS(raw) : 0};
      exited = true;
    } else if (reaped < 0 && errno != EINTR) {
      run.status = {false, -1};  // not ours to wait for: nothing to report
      exited = true;
    }
  }
  // Marked first: should what follows throw, the destructor has nothing left to reap.
  s.finished = true;
  s.seat.ended();
  if (!exited) run.status = wait_for(s.pid);
  if (run.error_tail.size() > kErrorTailBytes) run.error_tail.erase(0, run.error_tail.size() - kErrorTailBytes);
  if (!run.success() && !run.error_tail.empty())
    log::debug(log::kExtractorTarget, s.program + " failed", {{"stderr", run.error_tail}});
  return run;
}

[[nodiscard]] std::expected<ProgramRun, std::string> run_program(const std::string& program,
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

}  // namespace vormell::extractor
