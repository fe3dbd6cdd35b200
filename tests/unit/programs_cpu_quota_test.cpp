#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/programs/cpu_quota.hpp"
#include "core/programs/program_pool.hpp"
#include "extractor_test_support.hpp"

namespace vormell::programs {
namespace {

namespace fs = std::filesystem;
using extractor::testing::answer_of_forked;
using extractor::testing::ScratchDir;

// Writes `text` to an existing file (a cgroup's, a process's); false when it
// could not be written, or the file was not there to open.
bool write_to(const fs::path& file, const std::string& text) {
  if (!fs::exists(file)) return false;
  std::ofstream out(file);
  out << text;
  out.flush();
  return out.good();
}

// The mountinfo lines of the layouts below.
constexpr const char* kHybridMounts =
    "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 32 0:32 / /sys/fs/cgroup/cpuset rw,relatime shared:10 - cgroup cgroup rw,cpuset\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime shared:11 - cgroup2 cgroup2 rw\n";
constexpr const char* kV2Mounts =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

// The process's quota, read from a fake /proc/self (its `cgroup` and
// `mountinfo`) and a fake cgroup tree: a table of layouts, each in a folder
// of its own.
TEST(CpuQuota, ReadFromTheProcesssCgroupAndItsAncestors) {
  struct Case {
    const char* name;
    const char* cgroup;  // /proc/self/cgroup; null: none
    const char* mounts;
    std::vector<std::pair<std::string, std::string>> files;  // under the root
    std::size_t cpus;  // 0: no quota
  };
  const Case cases[] = {
      {"v1 on a hybrid host, a quarter CPU: one",
       "4:cpu,cpuacct:/job\n3:cpuset:/\n0::/job\n",
       kHybridMounts,
       {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "25000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1, -1: none",
       "4:cpu,cpuacct:/job\n0::/job\n",
       kHybridMounts,
       {{"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v2, two and a half CPUs: three", "0::/app\n", kV2Mounts, {{"sys/fs/cgroup/app/cpu.max", "250000 100000\n"}}, 3},
      {"v2, a quarter CPU: one", "0::/app\n", kV2Mounts, {{"sys/fs/cgroup/app/cpu.max", "25000 100000\n"}}, 1},
      {"v2, max: none", "0::/app\n", kV2Mounts, {{"sys/fs/cgroup/app/cpu.max", "max 100000\n"}}, 0},
      {"nested, the parent's quota smaller",
       "0::/a/b\n",
       kV2Mounts,
       {{"sys/fs/cgroup/a/cpu.max", "150000 100000\n"}, {"sys/fs/cgroup/a/b/cpu.max", "400000 100000\n"}},
       2},
      {"nested, the middle one's quota alone",
       "0::/a/b/c\n",
       kV2Mounts,
       {{"sys/fs/cgroup/a/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/a/b/cpu.max", "100000 50000\n"},
        {"sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n"}},
       2},
      // Inside a container the mount's root is the container's own cgroup:
      // the mount point's folder is that cgroup, and its quota counts, not
      // that of a folder of the cgroup's full path below it.
      {"v2 in a container, the mount rooted at its cgroup",
       "0::/kubepods/pod1/c1\n",
       "500 400 0:26 /kubepods/pod1/c1 /sys/fs/cgroup ro,nosuid - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu.max", "200000 100000\n"}, {"sys/fs/cgroup/kubepods/pod1/c1/cpu.max", "25000 100000\n"}},
       2},
      {"v1 in a container, the mount rooted at its cgroup",
       "4:cpu,cpuacct:/docker/abc\n",
       "600 500 0:30 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro - cgroup cgroup rw,cpu,cpuacct\n",
       {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "200000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "25000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
       2},
      {"a cgroup outside the mount's root: none",
       "0::/elsewhere\n",
       "500 400 0:26 /mine /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu.max", "25000 100000\n"}},
       0},
      {"a cgroup named above its namespace's root: none",
       "0::/../other\n",
       kV2Mounts,
       {{"sys/fs/cgroup/cpu.max", "25000 100000\n"}},
       0},
      {"the cpuset hierarchy is not the cpu controller's",
       "3:cpuset:/job\n",
       "35 32 0:32 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n",
       {{"sys/fs/cgroup/cpuset/job/cpu.cfs_quota_us", "25000\n"},
        {"sys/fs/cgroup/cpuset/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"a mount point with a space in its name",
       "0::/app\n",
       "30 23 0:26 / /sys/fs/my\\040cgroups rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/my cgroups/app/cpu.max", "25000 100000\n"}},
       1},
      {"a quota larger than any machine",
       "0::/app\n",
       kV2Mounts,
       {{"sys/fs/cgroup/app/cpu.max", "18446744073709551615 1\n"}},
       std::numeric_limits<std::size_t>::max()},
      // Whatever cannot be read is no quota.
      {"no /proc/self/cgroup", nullptr, kV2Mounts, {{"sys/fs/cgroup/cpu.max", "25000 100000\n"}}, 0},
      {"garbage for mountinfo",
       "0::/\n",
       "garbage\n\n- - - -\n   \n",
       {{"sys/fs/cgroup/cpu.max", "25000 100000\n"}},
       0},
      {"garbage for /proc/self/cgroup", "::::\nnothing\n", kV2Mounts, {{"sys/fs/cgroup/cpu.max", "25000 100000\n"}}, 0},
      {"no cpu.max", "0::/app\n", kV2Mounts, {}, 0},
      {"garbage for cpu.max", "0::/app\n", kV2Mounts, {{"sys/fs/cgroup/app/cpu.max", "a quarter\n"}}, 0},
      {"a number too large to read",
       "0::/app\n",
       kV2Mounts,
       {{"sys/fs/cgroup/app/cpu.max", "99999999999999999999999 100000\n"}},
       0},
      {"a period of 0", "0::/app\n", kV2Mounts, {{"sys/fs/cgroup/app/cpu.max", "25000 0\n"}}, 0},
      {"a negative v1 quota",
       "4:cpu,cpuacct:/job\n",
       kHybridMounts,
       {{"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-25000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"a v1 quota without its period",
       "4:cpu,cpuacct:/job\n",
       kHybridMounts,
       {{"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "25000\n"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    const fs::path proc = dir / "proc", root = dir / "root";
    fs::create_directories(proc);
    if (c.cgroup != nullptr) std::ofstream(proc / "cgroup") << c.cgroup;
    std::ofstream(proc / "mountinfo") << c.mounts;
    for (const auto& [name, text] : c.files) {
      fs::create_directories((root / name).parent_path());
      std::ofstream(root / name) << text;
    }
    EXPECT_EQ(read_cpu_quota(proc, root), c.cpus);
  }
}

// The CPUs the process may run on, by number.
std::vector<std::size_t> affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<std::size_t> numbers;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return numbers;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) numbers.push_back(cpu);
  return numbers;
}

// Cgroups of the test's own, one inside the other, with the CPU quotas
// given (outermost first; 0: none), made below the process's own cgroup in
// the cpu controller's hierarchy (v1, or v2 where its cgroup hands the
// controller down): the process's own quota counts for them too. None where
// none can be made (not root, a read-only cgroup tree, a v2 cgroup of
// processes, which keeps the controller). Removed at the end.
class QuotaCgroups {
 public:
  explicit QuotaCgroups(const std::vector<std::uint64_t>& quotas) {
    const std::string name =
        "vormell-test-quota-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
    const struct {
      const char* mount;
      bool v2;
    } hierarchies[] = {{"/sys/fs/cgroup/cpu", false}, {"/sys/fs/cgroup/cpu,cpuacct", false}, {"/sys/fs/cgroup", true}};
    for (const auto& h : hierarchies) {
      struct statfs st {};
      // A cgroup file system, not the tmpfs a hybrid host mounts its
      // hierarchies in: nothing is made there.
      if (::statfs(h.mount, &st) != 0 || st.f_type != (h.v2 ? CGROUP2_SUPER_MAGIC : CGROUP_SUPER_MAGIC)) continue;
      // Inside a container the mount's folder is the process's cgroup, the
      // path /proc/self/cgroup names not below it.
      fs::path at = h.mount;
      if (fs::is_directory(at / own_cgroup(h.v2))) at /= own_cgroup(h.v2);
      if (make(at, name, quotas, h.v2)) return;
    }
  }
  ~QuotaCgroups() { remove(); }
  QuotaCgroups(const QuotaCgroups&) = delete;
  QuotaCgroups& operator=(const QuotaCgroups&) = delete;

  bool made() const { return !made_.empty(); }
  // Moves the calling process into the innermost.
  bool join() const { return made() && write_to(made_.back() / "cgroup.procs", std::to_string(::getpid())); }

 private:
  // The process's cgroup in the hierarchy of the cpu controller (v1) or of
  // v2, relative to the hierarchy's root.
  static fs::path own_cgroup(bool v2) {
    std::istringstream lines(extractor::testing::read_file("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
      const auto first = line.find(':'), second = line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
      if (v2 ? controllers == ",," : controllers.find(",cpu,") != std::string::npos)
        return fs::path(line.substr(second + 1)).relative_path();
    }
    return {};
  }

  bool make(fs::path at, const std::string& name, const std::vector<std::uint64_t>& quotas, bool v2) {
    for (std::size_t i = 0; i < quotas.size(); ++i) {
      at /= name;
      if (::mkdir(at.c_str(), 0755) != 0) break;
      made_.push_back(at);
      const std::string quota = std::to_string(quotas[i]);
      const bool set = quotas[i] == 0 || (v2 ? write_to(at / "cpu.max", quota + " 100000")
                                             : write_to(at / "cpu.cfs_period_us", "100000") &&
                                                   write_to(at / "cpu.cfs_quota_us", quota));
      if (!set) break;
      if (i + 1 == quotas.size()) return true;
      // In cgroup v2 the cpu controller is handed down to the next.
      if (v2 && !write_to(at / "cgroup.subtree_control", "+cpu")) break;
    }
    remove();
    return false;
  }

  // Innermost first; a cgroup whose last process has just been reaped may
  // refuse for a moment (a guard of a few seconds, not what decides).
  void remove() {
    for (auto at = made_.rbegin(); at != made_.rend(); ++at)
      for (int i = 0; i < 500 && ::rmdir(at->c_str()) != 0 && errno == EBUSY; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    made_.clear();
  }

  std::vector<fs::path> made_;
};

// Under a real quota a process's seats are its CPUs no more than its
// quota allows, rounded up, and take the slots of its first CPUs: a child
// moved into a cgroup of a quarter CPU has one seat, the slot of its first
// CPU; under two and a half CPUs, three; under a parent's quarter CPU, one.
// It reads its own quota, not the one its parent read before the fork.
//
// Where no cgroup can be made (not root, or a container's read-only cgroup
// tree), the quota the process runs under, often none, is checked as read
// through the seam from /proc/self and /, and the parsing by the table of
// layouts above.
TEST(CpuQuota, SeatsFollowTheQuotaOfTheProcesssCgroup) {
  const std::vector<std::size_t> cpus = affinity();
  ASSERT_FALSE(cpus.empty());
  const std::size_t read = read_cpu_quota("/proc/self", "/");
  const std::size_t own = read != 0 ? std::min(cpus.size(), read) : cpus.size();
  EXPECT_EQ(allowed_cpus(), own);
  EXPECT_EQ(program_pool().seats(), own);

  const struct {
    const char* name;
    std::vector<std::uint64_t> quotas;  // of 100 000 µs, outermost first; 0: none
    std::size_t seats;
  } cases[] = {
      {"a quarter CPU", {25000}, 1},
      {"two and a half CPUs", {250000}, std::min<std::size_t>(3, own)},
      {"inside a parent's quarter CPU", {25000, 0}, 1},
  };
  std::size_t made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QuotaCgroups cgroups(c.quotas);
    if (!cgroups.made()) continue;
    ++made;
    const ScratchDir dir;
    const std::string answer = answer_of_forked([&]() -> std::string {
      if (!cgroups.join()) return "not moved into its cgroup";
      use_slot_folder(dir / "seats");
      std::string said = "CPUs " + std::to_string(allowed_cpus()) + ", seats " +
                         std::to_string(program_pool().seats()) + ", slots";
      std::vector<std::string> slots;
      for (const auto& entry : fs::directory_iterator(dir / "seats"))
        if (entry.path().filename().string().starts_with("slot-")) slots.push_back(entry.path().filename().string());
      std::sort(slots.begin(), slots.end());
      for (const auto& slot : slots) said += " " + slot;
      return said;
    });
    std::vector<std::string> first;
    for (std::size_t i = 0; i < c.seats; ++i) first.push_back("slot-" + std::to_string(cpus[i]));
    std::sort(first.begin(), first.end());
    std::string expected = "CPUs " + std::to_string(c.seats) + ", seats " + std::to_string(c.seats) + ", slots";
    for (const auto& slot : first) expected += " " + slot;
    EXPECT_EQ(answer, expected);
  }
  if (made < std::size(cases)) RecordProperty("cpu_quota_cgroups", "not made here: checked through the seam");
}

}  // namespace
}  // namespace vormell::programs
