// Text-route reading of one data-sheet file: time per read and the memory
// the read adds on top of the text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/schema/root.hpp"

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
  return 0;
}
