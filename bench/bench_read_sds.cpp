// Text-route reading of one data-sheet file: time per read and the memory
// the read adds on top of the text; then the three parts of validate_json's
// time on the same text (its read, the validator, freeing the sheet).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "core/base/arena.hpp"
#include "core/schema/root.hpp"
#include "core/validator/validator.hpp"

namespace {

// The peak resident size of this process image. Not getrusage's maxrss:
// that one is kept across exec, so a child started by a large parent (the
// Python benchmark) would report the parent's peak.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SHEET.json\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
  std::string text(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  const long before = peak_kib();
  double best = 1e9;
  for (int round = 0; round < 7; ++round) {
    auto start = std::chrono::steady_clock::now();
    auto sheet = vormell::schema::read_sds(text);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!sheet) {
      std::fprintf(stderr, "not read: %s\n", sheet.error().text().c_str());
      return 1;
    }
    best = std::min(best, ms);
  }
  const long added = peak_kib() - before;
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::printf("read_sds %.2f ms  %.1f MB/s\n", best, mb / (best / 1e3));
  std::printf("peak memory added by a read: %.2f MB (%.2fx the text)\n", added / 1024.0,
              added * 1024.0 / static_cast<double>(text.size()));

  // As validate_json reads: UTF-8 known to be valid, records in an arena.
  using Clock = std::chrono::steady_clock;
  auto ms_between = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  double read = 1e9, check = 1e9, freeing = 1e9;
  for (int round = 0; round < 7; ++round) {
    std::optional<vormell::Arena> arena(std::in_place);
    const auto t0 = Clock::now();
    std::optional sheet(vormell::schema::read_sds(text, vormell::json::Utf8::Valid, &*arena));
    const auto t1 = Clock::now();
    if (!*sheet) {
      std::fprintf(stderr, "not read: %s\n", sheet->error().text().c_str());
      return 1;
    }
    const auto findings = vormell::validator::validate_datasheet(**sheet);
    const auto t2 = Clock::now();
    // The sheet's destructors, then the arena's blocks.
    sheet.reset();
    arena.reset();
    const auto t3 = Clock::now();
    read = std::min(read, ms_between(t0, t1));
    check = std::min(check, ms_between(t1, t2));
    freeing = std::min(freeing, ms_between(t2, t3));
  }
  std::printf("validate_json's parts: read %.2f ms, validator %.2f ms, freeing the sheet %.2f ms\n", read, check,
              freeing);
  return 0;
}
