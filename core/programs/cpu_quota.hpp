// The CPU quota of the process's cgroups: how many CPUs' worth of time a
// container's CPU limit (a pod's 250m, a `--cpus 0.25`) lets the process use,
// whatever CPUs it may run on. The pool seats no more programs than that
// (program_pool.hpp): eight programs sharing a quarter of a CPU each run
// out of their time, where one at a time would each have ended.
#pragma once

#include <cstddef>
#include <filesystem>

namespace vormell::programs {

// The CPUs' worth of time the process may use by the CPU quota of its cgroup
// and of each of its ancestors (the smallest counts): cgroup v2 `cpu.max`
// (its quota over its period, "max" for none), v1 `cpu.cfs_quota_us` over
// `cpu.cfs_period_us` (-1 for none); rounded up, at least one. 0 when no
// quota holds the process, or none can be read (a file missing, or garbage).
//
// Read at the first use in a process, and at the first use in a process
// forked from it (a child moved into a cgroup of its own reads its own):
// after that a load of an atomic, with no lock a fork could leave held.
std::size_t cpu_quota() noexcept;

// `cpus`, or no more than the CPU quota when there is one.
std::size_t within_cpu_quota(std::size_t cpus) noexcept;

// The quota as `cpu_quota` reads it, from elsewhere, for tests: `proc` holds
// the process's `cgroup` and `mountinfo` files (for the process itself,
// /proc/self), and the mount points these name are looked up under `root`
// (/). Never cached.
std::size_t read_cpu_quota(const std::filesystem::path& proc, const std::filesystem::path& root) noexcept;

}  // namespace vormell::programs
