// The LLM step's timing. `bench_llm groups`: both section groups against a
// loopback service that answers each after one second; the step should last
// little more than the slower answer. `bench_llm parse FILE`: repairing and
// reading one answer, best of 7. `bench_llm https`: requests to a loopback
// HTTPS server, on a kept connection and on a new one each; what a fork
// waits for beside two threads sending (as a conversion's two groups do)
// over new HTTPS connections (also while the file of authorities they trust
// is replaced again and again), and over plain HTTP; and the LLM step of a
// conversion against a loopback HTTPS service, with a client of its own
// each time, as a call builds one.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/http.hpp"
#include "core/llm/extract.hpp"
#include "core/llm/sections.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/llm_fake.hpp"
#include "tests/support/tls_server.hpp"
#include "tests/support/trusted_file.hpp"

// The file of authorities the benchmark's transfers trust in place of the
// system's, while it has one.
extern "C" const char* vormell_test_authorities_file() { return vormell::test::trusted_file_path.load(); }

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

double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Spread {
  double median, most;
};
Spread spread_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.back()};
}

// `count` requests one after another: the median wall and CPU time (this
// thread's: the client's own work, not the server's) of one.
bool time_requests(const vormell::http::Client& client, const std::string& url, int count, const char* what) {
  vormell::http::Request request;
  request.url = url;
  std::vector<double> wall, cpu;
  for (int i = 0; i <= count; ++i) {
    const auto start = Clock::now();
    const double cpu_start = thread_cpu_ms();
    const auto got = client.send(request);
    if (!got || got->body != "ok") {
      std::fprintf(stderr, "failed: %s\n", got ? "not the server's body" : got.error().message.c_str());
      return false;
    }
    if (i == 0) continue;  // the one that opens the kept connection
    wall.push_back(seconds_since(start) * 1e3);
    cpu.push_back(thread_cpu_ms() - cpu_start);
  }
  std::printf("https %-15s median %.3f ms (CPU %.3f ms) of %d\n", what, spread_of(wall).median,
              spread_of(cpu).median, count);
  return true;
}

// How long `count` forks take, at random moments, from the fork's call to its
// return in the parent; the children end at once.
Spread fork_waits(int count) {
  std::mt19937 random(std::random_device{}());
  std::vector<double> waits;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    waits.push_back(seconds_since(start) * 1e3);
    if (child > 0) ::waitpid(child, nullptr, 0);
  }
  return spread_of(waits);
}

// The client trusts the servers' certificates among 140 others, as many as
// a system's bundle holds, from a file: a new connection looks at the file,
// as at the system's.
int https() {
  const vormell::test::TlsServer kept("ok", true), fresh("ok", false);
  const std::string trusted = vormell::test::other_authorities(140) + kept.certificate() + fresh.certificate();
  std::optional<vormell::test::TrustedFile> trusting(std::in_place, trusted);
  const vormell::http::Client client({std::chrono::seconds(60), std::chrono::seconds(30)}, "bench client");
  if (!time_requests(client, kept.url(), 400, "kept connection") ||
      !time_requests(client, fresh.url(), 100, "new connection"))
    return 1;
  const Spread quiet = fork_waits(50);
  // Forks beside two threads sending to `url`, one request after another.
  // `fail`: every transfer is to fail (its handshake), and fails.
  const auto forks_beside = [&](const std::string& url, Spread& beside, bool fail = false) {
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i) {
      senders.emplace_back([&] {
        vormell::http::Request request;
        request.url = url;
        while (!stop) {
          const auto got = client.send(request);
          if (!got != fail && ++failed == 1)
            std::fprintf(stderr, "%s: %s\n", url.c_str(), got ? got->body.c_str() : got.error().message.c_str());
        }
      });
    }
    beside = fork_waits(100);
    stop = true;
    for (auto& sender : senders) sender.join();
    if (failed > 0) std::fprintf(stderr, "%d transfers beside the forks went otherwise\n", failed.load());
    return failed == 0;
  };
  const vormell::test::HttpServer plain([](const std::string&) { return vormell::test::html_reply("ok"); },
                                        std::chrono::seconds(600), 1 << 30);
  Spread over_https{}, over_http{}, system_trusted{}, file_changing{};
  if (!forks_beside(fresh.url(), over_https) || !forks_beside(plain.url(), over_http)) return 1;
  {
    // The file replaced again and again meanwhile (as long as ever, by a
    // newline more or less): a connection reads it anew nearly each time.
    std::atomic<bool> stop{false};
    std::thread changer([&] {
      for (int i = 0; !stop; ++i) trusting->replace(i % 2 == 0 ? trusted + "\n" : trusted);
    });
    const bool sent = forks_beside(fresh.url(), file_changing);
    stop = true;
    changer.join();
    if (!sent) return 1;
  }
  // Trusting the system's authorities, which the server's certificate is not
  // among: each connection's start is what it is with a real service, and
  // its handshake then fails.
  trusting.reset();
  if (!forks_beside(fresh.url(), system_trusted, true)) return 1;
  std::printf("fork alone median %.2f ms, at most %.2f ms; beside two threads sending over new HTTPS connections "
              "median %.2f ms, at most %.2f ms (while their file of authorities is replaced again and again: median "
              "%.2f ms, at most %.2f ms; trusting the system's authorities: median %.2f ms, at most %.2f ms); "
              "over plain HTTP median %.2f ms, at most %.2f ms\n",
              quiet.median, quiet.most, over_https.median, over_https.most, file_changing.median, file_changing.most,
              system_trusted.median, system_trusted.most, over_http.median, over_http.most);

  // The LLM step of a conversion: both groups, each on a new connection.
  const vormell::test::TlsServer service(
      vormell::test::openai_body(R"({"Datasheet":{"IssueDate":"2024-04-01"}})"), false);
  trusting.emplace(trusted + service.certificate());
  std::string base = service.url();
  base.pop_back();  // "https://127.0.0.1:{port}"
  const std::string text(20000, 'x');
  std::vector<double> steps;
  for (int round = 0; round <= 40; ++round) {
    const auto start = Clock::now();
    auto llm = vormell::llm::build_llm_client(*vormell::llm::find_service("local"), "", "bench", 16384, base);
    auto r = vormell::llm::extract_with_llm(llm, text, vormell::SourceLanguage::Auto, vormell::TargetCountry::Unset);
    if (!r) {
      std::fprintf(stderr, "conversion failed: %s\n", r.error().message().c_str());
      return 1;
    }
    if (round > 0) steps.push_back(seconds_since(start) * 1e3);
  }
  const Spread step = spread_of(steps);
  std::printf("LLM step over HTTPS, a client of its own each: median %.2f ms, at most %.2f ms of %zu\n", step.median,
              step.most, steps.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "groups") return groups();
  if (argc == 2 && std::string_view(argv[1]) == "https") return https();
  if (argc == 3 && std::string_view(argv[1]) == "parse") return parse(argv[2]);
  std::fprintf(stderr, "usage: %s groups | https | parse ANSWER.json\n", argv[0]);
  return 2;
}
