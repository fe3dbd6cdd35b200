#include "core/llm/client.hpp"

#include <array>
#include <utility>

#include "core/base/cancel.hpp"

namespace vormell::llm {
namespace {

// The caller chose the service, so a local server on loopback is meant to be
// reached (unlike a web page's address); the HTTP layer reaches it directly,
// whatever proxy the environment names, as it does any loopback base.
constexpr std::array<Service, 7> kServices{{
    {"anthropic", LlmBackend::Anthropic, "https://api.anthropic.com", "/v1/messages"},
    {"groq", LlmBackend::OpenAiCompatible, "https://api.groq.com", "/openai/v1/chat/completions"},
    {"local", LlmBackend::OpenAiCompatible, "http://127.0.0.1:11434", "/v1/chat/completions"},
    {"gemini", LlmBackend::OpenAiCompatible, "https://generativelanguage.googleapis.com",
     "/v1beta/openai/chat/completions"},
    {"openai", LlmBackend::OpenAiCompatible, "https://api.openai.com", "/v1/chat/completions"},
    {"cohere", LlmBackend::OpenAiCompatible, "https://api.cohere.com", "/v2/chat"},
    {"mistral", LlmBackend::OpenAiCompatible, "https://api.mistral.ai", "/v1/chat/completions"},
}};

}  // namespace

const Service* find_service(std::string_view name) {
  for (const auto& s : kServices)
    if (s.name == name) return &s;
  return nullptr;
}

std::string service_names() {
  std::string out;
  for (const auto& s : kServices) {
    if (!out.empty()) out += ", ";
    out.append("'").append(s.name).append("'");
  }
  return out;
}

LlmClient build_llm_client(const Service& service, std::string api_key, std::string model,
                           std::uint32_t max_tokens, std::string_view base) {
  http::ClientSettings settings;
  settings.total_timeout = std::chrono::seconds(120);
  settings.connect_timeout = std::chrono::seconds(10);
  return LlmClient{
      service.kind,
      std::move(api_key),
      std::move(model),
      max_tokens,
      std::string(base.empty() ? service.base : base) + std::string(service.path),
      http::Client(settings, "LLM HTTP client"),
      [](std::chrono::seconds s) { return sleep_unless_cancelled(s); },
  };
}

}  // namespace vormell::llm
