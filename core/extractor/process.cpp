#include "core/extractor/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vormell::extractor {

namespace {

// Closes the descriptors it holds on every way out.
struct Fds {
  int fd[2] = {-1, -1};
  ~Fds() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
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

}  // namespace

std::string describe_exit(const ExitStatus& status) {
  if (!status.signaled) return "exit status: " + std::to_string(status.code);
  std::string text = "signal: " + std::to_string(status.code);
  if (const char* name = ::sigabbrev_np(status.code)) text += std::string(" (SIG") + name + ")";
  return text;
}

std::expected<ProgramRun, std::string> run_program(const std::string& program,
                                                   const std::vector<std::string>& args,
                                                   ChildStreams streams,
                                                   const std::vector<EnvDefault>& env_defaults) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnActions spawn;
  Fds pipe_fds;
  const bool capture = streams == ChildStreams::CaptureOutput;
  if (capture) {
    // Close-on-exec, so children started by other threads meanwhile do not
    // inherit the write end and keep the pipe open.
    if (::pipe2(pipe_fds.fd, O_CLOEXEC) != 0) return std::unexpected(system_error_text(errno));
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, pipe_fds.fd[1], 1);
    posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);
  }

  // The child's environment: ours as it is, then each default we lack.
  std::vector<std::string> added;
  std::vector<char*> envp;
  for (const auto& d : env_defaults)
    if (::getenv(d.name.c_str()) == nullptr) added.push_back(d.name + '=' + d.value);
  if (!added.empty()) {
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    for (auto& a : added) envp.push_back(a.data());
    envp.push_back(nullptr);
  }

  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(),
                                     envp.empty() ? environ : envp.data());
  if (started != 0) return std::unexpected(system_error_text(started));

  ProgramRun run;
  if (capture) {
    pipe_fds.close(1);
    char buffer[65536];
    try {
      for (;;) {
        const ssize_t n = ::read(pipe_fds.fd[0], buffer, sizeof buffer);
        if (n > 0) {
          run.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
    } catch (...) {
      pipe_fds.close(0);  // the child then ends on a broken pipe
      wait_for(pid);
      throw;
    }
  }
  run.status = wait_for(pid);
  return run;
}

std::string path_argument(std::string_view path) {
  if (path.starts_with('-')) return "./" + std::string(path);
  return std::string(path);
}

}  // namespace vormell::extractor
