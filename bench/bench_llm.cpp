// The LLM step's timing. `bench_llm groups`: both section groups against a
// loopback service that answers each after one second; the step should last
// little more than the slower answer. `bench_llm parse FILE`: repairing and
// reading one answer, best of 7.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/llm/extract.hpp"
#include "core/llm/sections.hpp"
#include "tests/support/llm_fake.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int groups() {
  constexpr auto kDelay = std::chrono::milliseconds(1000);
  vormell::test::FakeLlmService fake([&](const vormell::test::LlmRequest&, std::size_t) {
    return vormell::test::LlmReply{200, vormell::test::openai_body(R"({"Datasheet":{"IssueDate":"2024-04-01"}})"),
                                   kDelay};
  });
  auto client = vormell::llm::build_llm_client(*vormell::llm::find_service("local"), "", "bench", 16384,
                                               fake.base_url());
  const std::string text(80000, 'x');
  double worst = 0, best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    auto r = vormell::llm::extract_with_llm(client, text, vormell::SourceLanguage::Auto,
                                            vormell::TargetCountry::Unset);
    const double s = seconds_since(start);
    if (!r) {
      std::fprintf(stderr, "failed: %s\n", r.error().message().c_str());
      return 1;
    }
    worst = std::max(worst, s);
    best = std::min(best, s);
  }
  std::printf("groups: each answered after 1.000 s; step best %.3f s, worst %.3f s (%.2fx / %.2fx the delay)\n",
              best, worst, best, worst);
  return 0;
}

int parse(const char* path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::string text(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  double best = 1e9;
  std::size_t skipped = 0;
  const std::string dump = (std::filesystem::temp_directory_path() / "bench_llm_raw_error.json").string();
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    // The dump of an answer that does not parse replaces the file at its path
    // by a rename, so it must name a file of the bench's own, never a device.
    auto r = vormell::llm::parse_llm_sections(text, dump);
    const double s = seconds_since(start);
    if (!r) {
      std::fprintf(stderr, "failed: %s\n", r.error().message().substr(0, 200).c_str());
      return 1;
    }
    skipped = r->skipped.size();
    best = std::min(best, s);
  }
  std::printf("parse_llm_sections %.2f ms (%zu sections skipped)\n", best * 1e3, skipped);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "groups") return groups();
  if (argc == 3 && std::string_view(argv[1]) == "parse") return parse(argv[2]);
  std::fprintf(stderr, "usage: %s groups | parse ANSWER.json\n", argv[0]);
  return 2;
}
