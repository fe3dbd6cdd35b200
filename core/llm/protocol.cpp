#include "core/llm/protocol.hpp"

#include <utility>
#include <vector>

#include "core/base/log.hpp"
#include "core/base/unicode.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/llm/repair.hpp"

namespace vormell::llm {
namespace {

constexpr std::uint32_t kMaxRetries = 3;

json::Value message(std::string_view role, std::string_view content) {
  json::Object m;
  m.set("content", json::Value(std::string(content)));
  m.set("role", json::Value(std::string(role)));
  return json::Value(std::move(m));
}

std::string request_body(const LlmClient& client, std::string_view system, std::string_view user) {
  json::Object body;
  body.set("max_tokens", json::Value(static_cast<std::uint64_t>(client.max_tokens)));
  body.set("model", json::Value(client.model));
  body.set("temperature", json::Value(0));
  if (client.backend == LlmBackend::Anthropic) {
    body.set("messages", json::Value(json::Array{message("user", user)}));
    json::Object cache;
    cache.set("type", json::Value("ephemeral"));
    json::Object block;
    block.set("cache_control", json::Value(std::move(cache)));
    block.set("text", json::Value(std::string(system)));
    block.set("type", json::Value("text"));
    body.set("system", json::Value(json::Array{json::Value(std::move(block))}));
  } else {
    body.set("messages", json::Value(json::Array{message("system", system), message("user", user)}));
  }
  return json::to_compact(json::Value(std::move(body)));
}

std::vector<http::Header> request_headers(const LlmClient& client) {
  if (client.backend == LlmBackend::Anthropic) {
    return {
        {"x-api-key", client.api_key},
        {"anthropic-version", "2023-06-01"},
        {"anthropic-beta", client.max_tokens <= 8192
                               ? "extended-cache-ttl-2025-04-11"
                               : "extended-cache-ttl-2025-04-11,output-128k-2025-02-19"},
        {"content-type", "application/json"},
    };
  }
  return {{"Authorization", "Bearer " + client.api_key}, {"content-type", "application/json"}};
}

// A line break in a header value would end the header there and start
// another one of the caller's making; such a request is never sent. The
// message names no value: the key must not reach an error text.
bool header_values_sendable(const std::vector<http::Header>& headers) {
  for (const auto& h : headers) {
    for (const char c : h.value) {
      if (c == '\r' || c == '\n' || c == '\0') return false;
    }
  }
  return true;
}

// Services echo a wrong key in their refusals; the key goes no further than
// the request. A key shorter than this is too likely to be ordinary text.
constexpr std::size_t kRedactedKeySize = 8;

std::string without_key(std::string text, std::string_view key) {
  if (key.size() < kRedactedKeySize) return text;
  for (std::size_t at = 0; (at = text.find(key, at)) != std::string::npos;) {
    text.replace(at, key.size(), "[redacted]");
    at += 10;
  }
  return text;
}

// Member `key` of an object, or nullptr for anything else.
const json::Value* member(const json::Value* v, std::string_view key) {
  if (v == nullptr || !v->is_object()) return nullptr;
  return v->as_object().find(key);
}

const json::Value* element0(const json::Value* v) {
  if (v == nullptr || !v->is_array() || v->as_array().empty()) return nullptr;
  return &v->as_array().front();
}

Result<std::string> anthropic_answer(const LlmClient& client, const json::Value& answer) {
  const json::Value* reason = member(&answer, "stop_reason");
  const std::string stop_reason = reason && reason->is_string() ? reason->as_string() : "<none>";
  std::uint64_t out_tokens = 0;
  if (const json::Value* used = member(member(&answer, "usage"), "output_tokens")) {
    if (used->kind() == json::Kind::Unsigned) out_tokens = used->as_unsigned();
    if (used->kind() == json::Kind::Signed && used->as_signed() >= 0)
      out_tokens = static_cast<std::uint64_t>(used->as_signed());
  }
  log::debug(log::kLlmTarget, "Anthropic response",
             {{"stop_reason", stop_reason},
              {"out_tokens", std::to_string(out_tokens)},
              {"max_tokens", std::to_string(client.max_tokens)}});
  if (stop_reason == "max_tokens") {
    log::warn(log::kLlmTarget, "Anthropic API stop_reason=max_tokens — response truncated (used " +
                              std::to_string(out_tokens) + " of " + std::to_string(client.max_tokens) +
                              " max_tokens). Pass a higher max_tokens or a shorter document.");
  }
  const json::Value* text = member(element0(member(&answer, "content")), "text");
  if (text == nullptr || !text->is_string()) return fail(ConvertError::llm_parse("missing content[0].text"));
  return text->as_string();
}

Result<std::string> openai_answer(const json::Value& answer) {
  const json::Value* content = member(member(element0(member(&answer, "choices")), "message"), "content");
  if (content == nullptr || !content->is_string())
    return fail(ConvertError::llm_parse("missing choices[0].message.content"));
  return strip_code_fences(content->as_string());
}

}  // namespace

Result<std::string> call_llm(const LlmClient& client, std::string_view system_prompt,
                             std::string_view user_message) {
  http::Request request;
  request.method = "POST";
  request.url = client.endpoint;
  request.headers = request_headers(client);
  if (!header_values_sendable(request.headers))
    return fail(ConvertError::http("header value refused: it holds a line break or NUL"));
  request.body = request_body(client, system_prompt, user_message);

  std::uint32_t retries = 0;
  while (true) {
    auto response = client.http_client.send(request);
    // A refusal whose body broke off is still a refusal: the status decides,
    // and only the body text tells of the break.
    const bool refusal_cut = !response && response.error().in_body &&
                             (response.error().status < 200 || response.error().status > 299);
    if (!response && !refusal_cut)
      return fail(ConvertError::http(without_key(response.error().message, client.api_key)));
    const long status = response ? response->status : response.error().status;
    if ((status == 429 || status == 529) && retries < kMaxRetries) {
      ++retries;
      const std::chrono::seconds wait(1LL << retries);
      log::warn(log::kLlmTarget, "HTTP " + std::to_string(status) + " (attempt " + std::to_string(retries) + "/" +
                                std::to_string(kMaxRetries) + "), retrying in " +
                                std::to_string(wait.count()) + "s");
      if (!client.wait(wait)) return fail(ConvertError::http("request cancelled"));
      continue;
    }
    if (status < 200 || status > 299) {
      const std::string body = response ? unicode::decode_lossy(response->body)
                                        : "<body read error: " + response.error().message + ">";
      return fail(ConvertError::llm_api(static_cast<std::uint16_t>(status), without_key(body, client.api_key)));
    }
    auto answer = json::parse(response->body);
    if (!answer) return fail(ConvertError::http("error decoding response body: " + answer.error().text()));
    if (client.backend == LlmBackend::Anthropic) return anthropic_answer(client, *answer);
    return openai_answer(*answer);
  }
}

}  // namespace vormell::llm
