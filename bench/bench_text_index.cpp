// What the source check's index costs against the memmem it replaced, on
// document-like text, on one such text of half the length written twice and
// on one byte repeated (a repeat of half the text and one of all of it): the
// build, the memory it takes at its peak, one question with the index and
// one scan of the whole text, and so how many questions pay for the build.
// Then what cancelled builds leave behind: five in a row of one long text,
// each cancelled a tenth of a second after it starts, the process's threads
// and resident memory after each and once the threads are back to what they
// were.
// Usage: bench_text_index [bytes ...] [--cancelled bytes]
#include <dirent.h>
#include <malloc.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/validator/text_index.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string document(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i)
    text += "3." + std::to_string(i) + " Component " + std::to_string(i) + ": 2-methyl-" + std::to_string(i) +
            "-propyl acetate, CAS " + std::to_string(9000 + i) + "-" + std::to_string(i % 100) + "-" +
            std::to_string(i % 10) + ", " + std::to_string(i % 97) + " %\n  成分" + std::to_string(i) +
            "：酢酸プロピル（濃度 " + std::to_string(i % 13) + "％）\n";
  text.resize(size);
  return text;
}

// A line of /proc/self/status, in KiB.
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string_view(field).size()));
  }
  return 0;
}

// What a build adds to the process at its peak: the peak resident size is
// set back to the present one first (clear_refs), so that earlier, larger
// texts do not hide it. Large blocks are always mapped for this (main sets
// it), so that one freed is given back rather than kept resident for the
// next; a small text's figure is mostly the sort's fixed tables.
double peak_bytes_of_build(const std::string& text) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS:");
  { const vormell::validator::TextIndex index(text); }
  return 1024.0 * static_cast<double>(status_kib("VmHWM:") - before);
}

void measure(const char* kind, const std::string& text) {
  std::vector<std::string> parts;  // absent, as most names the check seeks are
  for (int i = 0; i < 2000; ++i) parts.push_back("2,4-dichloro-" + std::to_string(i) + "-hydroxyphenyl");

  const double peak = peak_bytes_of_build(text);
  double build = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    const vormell::validator::TextIndex index(text);
    build = std::min(build, seconds_since(start));
  }
  const vormell::validator::TextIndex index(text);
  std::size_t found = 0;
  auto start = Clock::now();
  for (int round = 0; round < 100; ++round)
    for (const auto& part : parts) found += index.contains(part);
  const double asked = seconds_since(start) / (100.0 * parts.size());
  const std::size_t scans = std::max<std::size_t>(1, 200'000'000 / std::max<std::size_t>(text.size(), 1));
  start = Clock::now();
  for (std::size_t i = 0; i < scans; ++i)
    found += memmem(text.data(), text.size(), parts[i % parts.size()].data(), parts[i % parts.size()].size()) != nullptr;
  const double scanned = seconds_since(start) / static_cast<double>(scans);
  std::printf("%-9s %10zu bytes: build %9.3f ms (%zu KB kept, %.0f KB at the peak: %.2f bytes per byte), "
              "question %7.3f us, memmem %9.3f us, build = %.0f scans%s\n",
              kind, text.size(), build * 1e3, 4 * text.size() / 1000, peak / 1000,
              peak / static_cast<double>(text.size()),
              asked * 1e6, scanned * 1e6, build / scanned, found ? " (found some?)" : "");
}

std::size_t thread_count() {
  std::size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

void leave_cancelled_builds(std::size_t size) {
  const std::string text = document(size);
  const std::size_t threads = thread_count();
  const long resident = status_kib("VmRSS:");
  std::printf("cancelled builds of %zu bytes: at the start %zu threads, %.0f MB resident\n", size, threads,
              resident / 1024.0);
  for (int round = 1; round <= 5; ++round) {
    vormell::Cancellation call;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      call.cancel();
    });
    const auto start = Clock::now();
    {
      const vormell::CancellationScope scope(&call);
      const vormell::validator::TextIndex index(text);
      std::printf("  build %d: %s in %7.1f ms;", round, index.indexed() ? "indexed" : "scans", seconds_since(start) * 1e3);
    }
    canceller.join();
    std::printf(" then %zu threads, %.0f MB resident\n", thread_count(), status_kib("VmRSS:") / 1024.0);
  }
  const auto start = Clock::now();
  while (thread_count() > threads && seconds_since(start) < 120)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::printf("  %.1f s later: %zu threads, %.0f MB resident\n", seconds_since(start), thread_count(),
              status_kib("VmRSS:") / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::vector<std::size_t> sizes;
  std::size_t cancelled = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--cancelled" && i + 1 < argc) {
      cancelled = std::strtoull(argv[++i], nullptr, 10);
    } else {
      sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
  }
  if (cancelled) return leave_cancelled_builds(cancelled), 0;
  if (sizes.empty()) sizes = {1000, 10'000, 75'000, 1'000'000, 10'000'000, 20'000'000};
  for (const std::size_t size : sizes) {
    measure("document", document(size));
    const std::string half = document(size / 2);
    measure("doubled", half + half);
    measure("one byte", std::string(size, 'a'));
  }
}
