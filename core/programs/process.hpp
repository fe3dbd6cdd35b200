// Child processes: external programs found on the search path, started with
// an argument vector (never through a shell) and always waited for.
//
// Every child of the process takes a seat of one pool, shared by all calls,
// with as many seats as the process may use CPUs, so that concurrent
// conversions share the machine instead of multiplying its processes. A
// child reads no input but what a caller hands it, its standard error is
// kept (the last few kilobytes) and never reaches the caller's, and it is
// killed when it outlives its time limit, when the call it works for is
// cancelled or when its output can no longer be read.
//
// No child outlives this process: whatever ends the process, SIGKILL
// included, the system kills every child it started, paused ones too. It
// does so when the *thread* that started a child ends, not the process: a
// child is waited for on the thread that started it (`run_program` does
// both; a `StartedProgram` is finished or dropped on its starter's thread,
// never handed to another), so that thread always outlives it.
//
// A process forked from this one, at any moment, starts with an empty pool
// of its own: its children run at once, whatever this process's programs
// hold, and it never signals them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/programs/program_pool.hpp"

namespace vormell::programs {

// How a child ended: a normal exit with its status, or the signal that ended it.
struct ExitStatus {
  bool signaled = false;
  int code = 0;  // exit status, or the signal number when `signaled`

  bool success() const noexcept { return !signaled && code == 0; }
};

// "exit status: 1", or "signal: 11 (SIGSEGV)".
std::string describe_exit(const ExitStatus& status);

// Why a child that started did not end by itself.
enum class Stopped {
  No,
  TimedOut,   // it outlived its time limit and was killed (`ProgramRun::ran_out` says which time)
  Cancelled,  // the call was cancelled and the child killed
  // Its output could no longer be read or waited on (`read_error` says why)
  // and it was killed: left running, it would block on a full pipe or run
  // past its time limit with no one looking.
  Unreadable,
};

// Which time ran out for a program stopped at its limit. A limit counts the
// program's own time: the time since its start less the time the pool kept
// it paused and the time it waited for a CPU, so that a machine far past its
// CPUs, or a container's CPU quota, does not stop a program that was merely
// starved. It never counts more: a program that sleeps, blocks or spins past
// its limit is stopped at it.
enum class RanOut {
  OwnTime,  // its own time: the limit
  // `kLimitsInAll` times its limit in time less its pauses, its own time
  // still short of the limit: the machine gave it too little CPU time, and
  // the call waits no longer for it.
  AllTime,
  // Its time less its pauses, the system telling no wait for a CPU (no
  // schedstat in /proc, or a /proc that does not show the program).
  WallTime,
};

// How many of its limits a program has in all, in time less its pauses,
// however little of it the machine let it run.
inline constexpr int kLimitsInAll = 4;

struct ProgramRun {
  ExitStatus status;
  Stopped stopped = Stopped::No;
  RanOut ran_out = RanOut::OwnTime;  // which time, when Stopped::TimedOut
  int read_error = 0;      // the errno, when Stopped::Unreadable
  std::string output;      // standard output, when captured
  std::string error_tail;  // the last kErrorTailBytes of standard error

  bool success() const noexcept { return stopped == Stopped::No && status.success(); }
};

inline constexpr std::size_t kErrorTailBytes = 4096;

// A variable the child gets when our environment does not set it already:
// what the caller chose for the process is kept.
struct EnvDefault {
  std::string name;
  std::string value;
};

struct ChildOptions {
  bool capture_output = false;  // otherwise standard output is read and dropped
  std::chrono::milliseconds time_limit{0};  // of its own time (`RanOut`); 0: none
  std::vector<EnvDefault> env_defaults = {};
  // A descriptor of the caller's that the child reads as its standard input,
  // from its offset as it stands; -1: a pipe already closed, so a read ends
  // at once. The caller keeps it open until the start has returned.
  int input = -1;
  // A descriptor of the caller's that the child writes its standard output
  // to, in place of our pipe (`capture_output` then captures nothing); -1:
  // our pipe.
  int output = -1;
  // A file of the caller's that the child gets as its descriptor
  // kDocumentDescriptor and opens anew by its name kDocumentPath: its own
  // open file, with an offset of its own, whatever the caller's process may
  // see in /proc. The start fails, saying so, when the child cannot open
  // it there. -1: none. The caller keeps it open until the start has
  // returned.
  int document = -1;
  // Set while the program runs, from its start until it is finished or
  // dropped: a thread that feeds the caller of a program can tell one that
  // runs from one that still waits for its seat. Null: none.
  std::atomic<bool>* running = nullptr;
};

// Where a child finds `ChildOptions::document`: its own descriptor, opened
// by the child's own entry in /proc. The entry of the process that started
// it is no way in: the system refuses it to a child of a process that
// changed its user or is not dumpable, and in a PID namespace whose /proc
// is another's, that pid names some other process.
inline constexpr int kDocumentDescriptor = 3;
inline constexpr const char* kDocumentPath = "/proc/self/fd/3";

// Why a program did not start. Callers decide by the reason, never by a text.
// "... could not be started (this system gives no process descriptors: Linux
// 5.4 or later is needed)" on a kernel without pidfds, which every wait and
// signal goes through; a refused call of the start names itself and its
// error ("waitid: Operation not permitted", "clone: Operation not
// permitted": a sandbox's filter); "... could not be started (it cannot
// open its document as /proc/self/fd/3: No such file or directory; /proc
// must be mounted and show this process)" for a child that cannot reach
// `ChildOptions::document` (without the advice when what it lacked was a
// descriptor: "Too many open files in system").
struct StartFailure {
  enum class Reason {
    NotFound,    // on no path of the search path (ENOENT): installing it helps
    NotStarted,  // there, or not to be looked for, but the system refused the start
    Cancelled,   // the call was cancelled before the program started
  };
  Reason reason;
  std::string why;  // the system's text for the cause, "Too many open files"
};

// Why `program` cannot start, as far as the search path tells before a
// start: on no path of it (NotFound, as a start would say), or there but no
// file that we may execute (NotStarted, "Permission denied"). None when a
// file on the path may be executed: its start may still fail, and says so
// then. For a caller about to do work that only that program can use (OCR's
// renders, before its first tesseract).
std::optional<StartFailure> unstartable(const std::string& program);

// "pdftoppm not found (No such file or directory)", "pdftoppm could not be
// started (Too many open files)" or "pdftoppm was not started: the call was
// cancelled".
std::string start_failure_text(std::string_view program, const StartFailure& failure);

// The error of the call for a program that did not start: the cancellation,
// or the extraction error of `start_failure_text`, followed by ". " and
// `install_advice` only when the program was not found.
ConvertError start_error(std::string_view program, const StartFailure& failure, std::string_view install_advice);

// Runs `program` (looked up on PATH) with `args` as its arguments, waiting for
// it to end, for its time limit to pass or for the call to be cancelled. The
// child gets our environment plus `env_defaults`; ours is never changed, since
// other threads read it. Fails only when the program did not start.
//
// Whatever the caller does with SIGCHLD (ignores it, so that the system reaps
// its children, or reaps any child in a handler), how the child ended
// reaches us: it is waited for through a pidfd made with it, which tells its
// status even once another has reaped it (on Linux 6.15 and later; before,
// such a child counts as a normal end, "exit status: 0").
[[nodiscard]] std::expected<ProgramRun, StartFailure> run_program(const std::string& program,
                                                                  const std::vector<std::string>& args,
                                                                  const ChildOptions& options = {});

// A program that `start_program` started and that is not waited for yet:
// the starter can do other work meanwhile, and the program's output waits in
// a pipe (up to a megabyte). Finished, or destroyed, on the thread that
// started it: the program is killed when that thread ends.
class StartedProgram {
 public:
  StartedProgram(StartedProgram&&) noexcept;
  StartedProgram& operator=(StartedProgram&&) = delete;
  // A program never finished is killed and waited for.
  ~StartedProgram();

  // Reads its output and waits for its end, its time limit or the
  // cancellation of the current thread's call, as `run_program` does. Once.
  // What `read_output` took already is not in its output.
  [[nodiscard]] ProgramRun finish();

  // Appends to `into` what the program has written to its captured output
  // since the last read, waiting until there is some, its output ends, or it
  // must be stopped (its time limit, the call's cancellation): while it
  // waits, the program is watched as `finish` watches it. True while more
  // may come; false once its output has ended or it is to be stopped, and
  // then `finish` tells how it ended (and kills it when it must be stopped).
  // Only for a program started with `capture_output`.
  [[nodiscard]] bool read_output(std::string& into);

 private:
  struct State;
  friend std::expected<StartedProgram, StartFailure> start_program(const std::string&,
                                                                   const std::vector<std::string>&,
                                                                   const ChildOptions&);
  explicit StartedProgram(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The first half of `run_program`: waits for a seat and starts the program.
[[nodiscard]] std::expected<StartedProgram, StartFailure> start_program(const std::string& program,
                                                                      const std::vector<std::string>& args,
                                                                      const ChildOptions& options = {});

// "pdftoppm exited with exit status: 1", "pdftoppm was stopped after its time
// limit of 60 s" followed by the time that ran out (" of its own time", " (240
// s in all: the machine gave it too little CPU time)" or " of wall time"),
// "pdftoppm was stopped: the call was cancelled" or "pdftoppm was stopped:
// its output could not be read (Invalid argument)", for a run that did not
// succeed. The child's standard error goes to a debug event instead, where
// it cannot change a message that callers match.
std::string failure_text(std::string_view program, const ProgramRun& run,
                         std::chrono::milliseconds time_limit);

// A file path as a program argument that no program reads as an option: a
// path beginning with "-" gets a "./" in front, which names the same file.
std::string path_argument(std::string_view path);

}  // namespace vormell::programs
