#include "core/programs/cpu_quota.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vormell::programs {

namespace {

namespace fs = std::filesystem;

// More than any file read here holds (a host's mountinfo of thousands of
// mounts is a few hundred kB): a larger one is not read.
constexpr std::size_t kMostRead = std::size_t{16} << 20;

// The whole text of a file, or none. Opened non-blocking: a FIFO where a
// file of the kernel's was expected reads as empty rather than waiting.
std::optional<std::string> read_text(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text(std::in_place);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || text->size() + static_cast<std::size_t>(n) > kMostRead) {
      text.reset();
      break;
    }
    text->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The pieces of `text` between separators `separator`, empty ones skipped.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
  std::vector<std::string_view> found;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(separator), text.size());
    if (end > 0) found.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return found;
}

// The words of a line of a cgroup file (spaces, tabs, its newline between).
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\n", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
    found.push_back(text.substr(at, end - at));
    at = end;
  }
  return found;
}

bool has_word(std::string_view list, std::string_view word) {
  const auto all = pieces(list, ',');
  return std::find(all.begin(), all.end(), word) != all.end();
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data(), end, value);
  if (text.empty() || read.ec != std::errc{} || read.ptr != end) return std::nullopt;
  return value;
}

// The CPUs that `quota` of every `period` of time make, rounded up, at least
// one; 0 (none) for a period of 0.
std::size_t cpus_of(std::uint64_t quota, std::uint64_t period) {
  if (period == 0) return 0;
  const std::uint64_t cpus = std::max<std::uint64_t>(quota / period + (quota % period != 0 ? 1 : 0), 1);
  return static_cast<std::size_t>(std::min<std::uint64_t>(cpus, std::numeric_limits<std::size_t>::max()));
}

// The quota of one cgroup, its folder `at`: cgroup v2's `cpu.max`, "<quota>
// <period>" or "max <period>"; v1's `cpu.cfs_quota_us` (-1 for none) and
// `cpu.cfs_period_us`. 0: none, or none to be read.
std::size_t quota_of(const fs::path& at, bool v2) {
  if (v2) {
    const auto text = read_text(at / "cpu.max");
    if (!text) return 0;
    const auto both = words(*text);
    if (both.size() != 2 || both[0] == "max") return 0;
    const auto quota = number(both[0]), period = number(both[1]);
    return quota && period ? cpus_of(*quota, *period) : 0;
  }
  const auto quota_text = read_text(at / "cpu.cfs_quota_us");
  const auto period_text = quota_text ? read_text(at / "cpu.cfs_period_us") : std::nullopt;
  if (!period_text) return 0;
  const auto quota_words = words(*quota_text), period_words = words(*period_text);
  if (quota_words.size() != 1 || period_words.size() != 1) return 0;
  const auto quota = number(quota_words[0]), period = number(period_words[0]);  // -1 is no number here
  return quota && period ? cpus_of(*quota, *period) : 0;
}

// The smaller of two quotas, 0 being none.
std::size_t smaller(std::size_t a, std::size_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// A field of mountinfo with its escapes (\040 for a space, \011, \012, \134)
// undone.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      text += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

// The components of the cgroup `path` below a mount's `root` (none for the
// root itself); nothing when it is not below it, or names a way out of it
// (a process outside a cgroup namespace sees "/.." there).
std::optional<std::vector<std::string_view>> below(std::string_view path, std::string_view root) {
  const auto from_path = pieces(path, '/'), from_root = pieces(root, '/');
  const auto odd = [](std::string_view piece) { return piece == "." || piece == ".."; };
  if (path.empty() || path[0] != '/' || std::any_of(from_path.begin(), from_path.end(), odd) ||
      std::any_of(from_root.begin(), from_root.end(), odd) || from_root.size() > from_path.size() ||
      !std::equal(from_root.begin(), from_root.end(), from_path.begin()))
    return std::nullopt;
  return std::vector<std::string_view>(from_path.begin() + static_cast<std::ptrdiff_t>(from_root.size()),
                                       from_path.end());
}

// The smallest quota of the cgroup `path` of one hierarchy and its
// ancestors, as far up as a mount of it shows them: the mount's own folder is
// the cgroup its root field names (inside a container, the container's own).
std::size_t hierarchy_quota(std::string_view path, bool v2, std::string_view mountinfo, const fs::path& root) {
  for (const std::string_view line : pieces(mountinfo, '\n')) {
    // ID, parent ID, device, root, mount point, options, optional fields,
    // "-", type, source, the file system's own options.
    const auto fields = pieces(line, ' ');
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 3 >= fields.size()) continue;
    const std::string_view type = fields[separator + 1], options = fields[separator + 3];
    if (v2 ? type != "cgroup2" : (type != "cgroup" || !has_word(options, "cpu"))) continue;
    const std::string mount_root = unescaped(fields[3]), mount_point = unescaped(fields[4]);
    const auto inside = below(path, mount_root);
    if (!inside) continue;
    fs::path at = root / fs::path(mount_point).relative_path();
    std::size_t quota = quota_of(at, v2);
    for (const std::string_view piece : *inside) quota = smaller(quota, quota_of(at /= piece, v2));
    return quota;
  }
  return 0;
}

// The value of `process_quota` before the process has read its own.
constexpr std::size_t kUnread = std::numeric_limits<std::size_t>::max();

// The process's quota once read. A forked child reads its own: it may be
// moved into another cgroup before its first use.
std::atomic<std::size_t> process_quota{kUnread};

[[maybe_unused]] const int quota_fork_handler =
    ::pthread_atfork(nullptr, nullptr, [] { process_quota.store(kUnread, std::memory_order_relaxed); });

}  // namespace

std::size_t read_cpu_quota(const fs::path& proc, const fs::path& root) noexcept {
  try {
    const auto cgroups = read_text(proc / "cgroup");
    const auto mounts = cgroups ? read_text(proc / "mountinfo") : std::nullopt;
    if (!mounts) return 0;
    std::size_t quota = 0;
    // A line a hierarchy: "<ID>:<controllers>:<path>", where cgroup v2's is
    // "0::<path>" and v1's holds the controller among its own (cpu,cpuacct).
    // A hybrid host has both, with the cpu controller on one of them only.
    for (const std::string_view line : pieces(*cgroups, '\n')) {
      const std::size_t first = line.find(':');
      const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
      if (second == std::string_view::npos) continue;
      const std::string_view id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
      const bool v2 = id == "0" && controllers.empty();
      if (v2 || has_word(controllers, "cpu"))
        quota = smaller(quota, hierarchy_quota(line.substr(second + 1), v2, *mounts, root));
    }
    return quota;
  } catch (...) {
    return 0;  // out of memory: no quota
  }
}

std::size_t cpu_quota() noexcept {
  std::size_t quota = process_quota.load(std::memory_order_relaxed);
  if (quota != kUnread) return quota;
  try {
    quota = std::min(read_cpu_quota("/proc/self", "/"), kUnread - 1);
  } catch (...) {
    quota = 0;
  }
  process_quota.store(quota, std::memory_order_relaxed);
  return quota;
}

std::size_t within_cpu_quota(std::size_t cpus) noexcept {
  const std::size_t quota = cpu_quota();
  return quota != 0 ? std::min(cpus, quota) : cpus;
}

}  // namespace vormell::programs
