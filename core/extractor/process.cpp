#include "core/extractor/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <semaphore>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"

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

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

ExitStatus wait_for(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return {false, -1};  // not ours to wait for: nothing to report
  }
  if (WIFSIGNALED(raw)) return {true, WTERMSIG(raw)};
  return {false, WIFEXITED(raw) ? WEXITSTATUS(raw) : 0};
}

// The process-wide count of children that may run at once.
std::counting_semaphore<>& child_slots() {
  static std::counting_semaphore<> slots(static_cast<std::ptrdiff_t>(child_limit()));
  return slots;
}

// One slot of the limit for one child, waited for as long as the call is not
// cancelled.
class ChildSlot {
 public:
  ChildSlot() {
    while (!cancelled()) {
      if (child_slots().try_acquire_for(kCancelPoll)) {
        held_ = true;
        return;
      }
    }
  }
  ~ChildSlot() {
    if (held_) child_slots().release();
  }
  ChildSlot(const ChildSlot&) = delete;
  ChildSlot& operator=(const ChildSlot&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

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

std::size_t child_limit() noexcept { return std::max(1u, std::thread::hardware_concurrency()); }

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

[[nodiscard]] std::expected<ProgramRun, std::string> run_program(const std::string& program,
                                                   const std::vector<std::string>& args,
                                                   const ChildOptions& options) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child's three streams are pipes of ours, never a path such as
  // /dev/null: what is at that path is whatever was last put there (a root
  // process renaming a file over it makes it a file that every child would
  // read as input and write into). Standard input is a pipe already closed
  // at our end, so a read ends at once; standard output not captured is
  // read and dropped.
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) return std::unexpected(system_error_text(errno));
  in.write.close();
  SpawnActions spawn;
  posix_spawn_file_actions_adddup2(&spawn.actions, in.read.fd, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write.fd, 1);
  posix_spawn_file_actions_adddup2(&spawn.actions, err.write.fd, 2);
  // Nothing else of the host process goes with it: a descriptor the host
  // left inheritable (a pipe to one of its own children, a log file) would
  // stay open for as long as the program runs.
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);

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

  const ChildSlot slot;
  if (!slot.held()) return std::unexpected(std::string("cancelled"));
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(),
                                     envp.empty() ? environ : envp.data());
  if (started != 0) return std::unexpected(system_error_text(started));
  in.read.close();
  out.write.close();
  err.write.close();

  ProgramRun run;
  const bool limited = options.time_limit.count() > 0;
  const auto deadline = Clock::now() + options.time_limit;
  bool out_open = true, err_open = true;
  const Keep keep_output = options.capture_output ? Keep::All : Keep::Nothing;
  try {
    while (out_open || err_open) {
      if (cancelled()) run.stopped = Stopped::Cancelled;
      else if (limited && Clock::now() >= deadline) run.stopped = Stopped::TimedOut;
      if (run.stopped != Stopped::No) {
        ::kill(pid, SIGKILL);
        break;
      }
      pollfd fds[2];
      nfds_t n = 0;
      if (out_open) fds[n++] = {out.read.fd, POLLIN, 0};
      if (err_open) fds[n++] = {err.read.fd, POLLIN, 0};
      if (::poll(fds, n, static_cast<int>(kCancelPoll.count())) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (nfds_t i = 0; i < n; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (fds[i].fd == out.read.fd) out_open = drain(out.read.fd, run.output, keep_output);
        else err_open = drain(err.read.fd, run.error_tail, Keep::Tail);
      }
    }
  } catch (...) {
    ::kill(pid, SIGKILL);
    wait_for(pid);
    throw;
  }
  // A child that closed its streams may still be running: wait for its end
  // under the same limits.
  while (run.stopped == Stopped::No) {
    int raw = 0;
    const pid_t ended = ::waitpid(pid, &raw, WNOHANG);
    if (ended == pid) {
      run.status = WIFSIGNALED(raw) ? ExitStatus{true, WTERMSIG(raw)}
                                    : ExitStatus{false, WIFEXITED(raw) ? WEXITSTATUS(raw) : 0};
      break;
    }
    if (ended < 0 && errno != EINTR) {
      run.status = {false, -1};
      break;
    }
    if (cancelled()) run.stopped = Stopped::Cancelled;
    else if (limited && Clock::now() >= deadline) run.stopped = Stopped::TimedOut;
    if (run.stopped != Stopped::No) ::kill(pid, SIGKILL);
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (run.stopped != Stopped::No) run.status = wait_for(pid);
  if (run.error_tail.size() > kErrorTailBytes) run.error_tail.erase(0, run.error_tail.size() - kErrorTailBytes);
  if (!run.success() && !run.error_tail.empty())
    log::debug(log::kExtractorTarget, program + " failed", {{"stderr", run.error_tail}});
  return run;
}

std::string path_argument(std::string_view path) {
  if (path.starts_with('-')) return "./" + std::string(path);
  return std::string(path);
}

}  // namespace vormell::extractor
