// The LLM client of one conversion: which service it talks to and what every
// request of that conversion carries (key, model, output-token cap, and an
// HTTP client of its own).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/http.hpp"

namespace vormell::llm {

enum class LlmBackend { Anthropic, OpenAiCompatible };

// The pause before a repeated request; false when the call was cancelled
// meanwhile. Requests run on their own threads, so a pause is a sleep that
// watches the call's cancellation; tests put a recorder in its place.
using RetryWait = std::function<bool(std::chrono::seconds)>;

struct LlmClient {
  LlmBackend backend = LlmBackend::Anthropic;
  std::string api_key;
  std::string model;
  std::uint32_t max_tokens = 0;
  // The complete URL the requests go to, from the service table. Tests point
  // it at a loopback server, for either kind.
  std::string endpoint;
  http::Client http_client;
  RetryWait wait;
};

// The endpoint of a backend name, exactly as the table has it; every name
// outside the table (case and blanks count) is the Anthropic messages API.
LlmBackend backend_of(std::string_view backend);
std::string endpoint_of(std::string_view backend);

// Throws vormell::Fatal when the HTTP client cannot be built.
LlmClient build_llm_client(std::string_view backend, std::string api_key, std::string model,
                           std::uint32_t max_tokens);

}  // namespace vormell::llm
