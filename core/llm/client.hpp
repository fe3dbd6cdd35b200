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

// One row of the service table: the name a caller gives, the protocol, and
// where the requests go. The address is split from the path so that a test
// build can put a loopback server in the place of the host alone.
struct Service {
  std::string_view name;
  LlmBackend kind;
  std::string_view base;  // scheme, host and, for "local", port
  std::string_view path;
};

// The service named exactly `name`, or nullptr: case and blanks count, so
// "OpenAI" and "local " name none. A name outside the table is refused, never
// taken for another service, since the document would go elsewhere.
const Service* find_service(std::string_view name);

// The table's names in its order, each in single quotes, joined by ", ": for
// the message that refuses a name.
std::string service_names();

// The pause before a repeated request; false when the call was cancelled
// meanwhile. Requests run on their own threads, so a pause is a sleep that
// watches the call's cancellation; tests put a recorder in its place.
using RetryWait = std::function<bool(std::chrono::seconds)>;

struct LlmClient {
  LlmBackend backend = LlmBackend::Anthropic;
  std::string api_key;
  std::string model;
  std::uint32_t max_tokens = 0;
  // The complete URL the requests go to: the service's address and path.
  std::string endpoint;
  http::Client http_client;
  RetryWait wait;
};

// The client of `service`. A non-empty `base` ("http://127.0.0.1:{port}")
// takes the place of the service's own address, its path kept: the tests'
// fakes listen there. Throws vormell::Fatal when the HTTP client cannot be
// built.
LlmClient build_llm_client(const Service& service, std::string api_key, std::string model,
                           std::uint32_t max_tokens, std::string_view base = {});

}  // namespace vormell::llm
