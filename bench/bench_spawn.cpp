// What one external program costs us to start and wait for: `run_program`
// of `true` (its own work is next to nothing), on one thread, in rounds, so
// that the median of the rounds shows the start itself and not a noisy
// neighbour; and the CPU time that we and the children spent on each run,
// which another process's load on the machine changes less than the wall
// time. Run two builds of it in one command to compare them.
// Usage: bench_spawn [runs per round] [rounds]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/programs/process.hpp"

namespace {

// The CPU time of this process and of its children that ended, in µs.
double cpu_us() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
      total += static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  if (runs <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: bench_spawn [runs per round] [rounds]\n");
    return 2;
  }
  // The first start pays for the pool and the page faults of a new process.
  if (!vormell::programs::run_program("true", {})) {
    std::fprintf(stderr, "true could not be started\n");
    return 1;
  }
  std::vector<double> per_run, cpu_per_run;
  for (int round = 0; round < rounds; ++round) {
    const double cpu_start = cpu_us();
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
      const auto run = vormell::programs::run_program("true", {});
      if (!run || !run->success()) {
        std::fprintf(stderr, "true failed\n");
        return 1;
      }
    }
    per_run.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs);
    cpu_per_run.push_back((cpu_us() - cpu_start) / runs);
  }
  std::sort(per_run.begin(), per_run.end());
  std::sort(cpu_per_run.begin(), cpu_per_run.end());
  std::printf("run_program(\"true\"): median %.1f us, best %.1f us, worst %.1f us; CPU median %.1f us"
              " (%d rounds of %d)\n",
              per_run[per_run.size() / 2], per_run.front(), per_run.back(), cpu_per_run[cpu_per_run.size() / 2], rounds,
              runs);
  return 0;
}
