#include "core/llm/client.hpp"

#include <array>
#include <utility>

#include "core/base/cancel.hpp"

namespace vormell::llm {
namespace {

struct Service {
  std::string_view name;
  std::string_view endpoint;
};

// The caller chose the service, so a local server on loopback is meant to be
// reached (unlike a web page's address).
constexpr std::array<Service, 6> kServices{{
    {"groq", "https://api.groq.com/openai/v1/chat/completions"},
    {"local", "http://127.0.0.1:11434/v1/chat/completions"},
    {"gemini", "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions"},
    {"openai", "https://api.openai.com/v1/chat/completions"},
    {"cohere", "https://api.cohere.com/v2/chat"},
    {"mistral", "https://api.mistral.ai/v1/chat/completions"},
}};

constexpr std::string_view kAnthropicEndpoint = "https://api.anthropic.com/v1/messages";

const Service* find_service(std::string_view backend) {
  for (const auto& s : kServices)
    if (s.name == backend) return &s;
  return nullptr;
}

}  // namespace

LlmBackend backend_of(std::string_view backend) {
  return find_service(backend) ? LlmBackend::OpenAiCompatible : LlmBackend::Anthropic;
}

std::string endpoint_of(std::string_view backend) {
  const Service* s = find_service(backend);
  return std::string(s ? s->endpoint : kAnthropicEndpoint);
}

LlmClient build_llm_client(std::string_view backend, std::string api_key, std::string model,
                           std::uint32_t max_tokens) {
  http::ClientSettings settings;
  settings.total_timeout = std::chrono::seconds(120);
  settings.connect_timeout = std::chrono::seconds(10);
  return LlmClient{
      backend_of(backend),
      std::move(api_key),
      std::move(model),
      max_tokens,
      endpoint_of(backend),
      http::Client(settings, "LLM HTTP client"),
      [](std::chrono::seconds s) { return sleep_unless_cancelled(s); },
  };
}

}  // namespace vormell::llm
