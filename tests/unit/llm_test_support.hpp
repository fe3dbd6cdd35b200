// What the LLM tests share: a client pointed at a loopback fake, with its
// pauses before repeats recorded instead of slept.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/log.hpp"
#include "core/llm/client.hpp"
#include "tests/support/llm_fake.hpp"

namespace vormell::llm::testing {

struct Waits {
  std::mutex mutex;
  std::vector<long> seconds;
  std::vector<long> taken() {
    std::lock_guard lock(mutex);
    return seconds;
  }
};

// The table's row of a name the test knows to be there.
inline const Service& service(std::string_view name) {
  const Service* found = find_service(name);
  if (found == nullptr) throw std::invalid_argument("no LLM service named " + std::string(name));
  return *found;
}

// A client of `backend` whose requests go to `fake`, each on its service's own path.
inline LlmClient client_for(const test::FakeLlmService& fake, std::string_view backend,
                            std::shared_ptr<Waits> waits = nullptr, std::string key = "sk-test-0123456789",
                            std::uint32_t max_tokens = 16384) {
  LlmClient c = build_llm_client(service(backend), std::move(key), "model-x", max_tokens, fake.base_url());
  if (!waits) waits = std::make_shared<Waits>();
  c.wait = [waits](std::chrono::seconds s) {
    std::lock_guard lock(waits->mutex);
    waits->seconds.push_back(static_cast<long>(s.count()));
    return true;
  };
  return c;
}

inline std::vector<std::string> messages(const std::vector<log::Event>& events, log::Level level) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.level == level) out.push_back(e.message);
  return out;
}

// Whether `secret` shows anywhere in the events: messages and fields.
inline bool mentions(const std::vector<log::Event>& events, const std::string& secret) {
  for (const auto& e : events) {
    if (e.message.find(secret) != std::string::npos) return true;
    for (const auto& f : e.fields)
      if (f.value.find(secret) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vormell::llm::testing
