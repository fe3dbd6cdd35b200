// Child processes: external programs found on the search path, started with
// an argument vector (never through a shell) and always waited for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"

namespace vormell::extractor {

// How a child ended: a normal exit with its status, or the signal that ended it.
struct ExitStatus {
  bool signaled = false;
  int code = 0;  // exit status, or the signal number when `signaled`

  bool success() const noexcept { return !signaled && code == 0; }
};

// "exit status: 1", or "signal: 11 (SIGSEGV)".
std::string describe_exit(const ExitStatus& status);

struct ProgramRun {
  ExitStatus status;
  std::string output;  // standard output, when captured
};

enum class ChildStreams {
  // Standard input and error are the null device; standard output is captured.
  CaptureOutput,
  // The child shares the host's standard streams.
  Inherit,
};

// A variable the child gets when our environment does not set it already:
// what the caller chose for the process is kept.
struct EnvDefault {
  std::string name;
  std::string value;
};

// Runs `program` (looked up on PATH) with `args` as its arguments, waiting for
// it to end. The child gets our environment plus `env_defaults`; ours is never
// changed, since other threads read it. Fails only when the program could not
// be started; the detail is the system's text for the cause ("No such file or
// directory").
std::expected<ProgramRun, std::string> run_program(const std::string& program,
                                                   const std::vector<std::string>& args,
                                                   ChildStreams streams,
                                                   const std::vector<EnvDefault>& env_defaults = {});

// A file path as a program argument that no program reads as an option: a
// path beginning with "-" gets a "./" in front, which names the same file.
std::string path_argument(std::string_view path);

}  // namespace vormell::extractor
