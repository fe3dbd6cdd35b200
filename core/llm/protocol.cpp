#include "core/llm/protocol.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "core/base/log.hpp"
#include "core/base/redact.hpp"
#include "core/base/size.hpp"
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

// An answer past this is refused unread: no sound answer comes near it, and
// a service that sends more would fill the memory.
constexpr std::uint64_t kMaxBody = 64 * kMiB;

// What a call may pass on of a service's text: without the key, and cut.
std::string quoted(std::string text, const LlmClient& client) {
  return quote_service_text(redact(std::move(text), client.api_key));
}

// What the call uses of an answer with a status from 200 to 299. The body
// is read member by member and everything else is skipped unbuilt: a body
// may hold anything beside the answer, as large as the cap lets it.
struct Answer {
  std::optional<std::string> text;  // content[0].text, or choices[0].message.content
  std::optional<std::string> stop_reason;
  std::uint64_t out_tokens = 0;
};

using json::Cursor;
using Step = std::optional<json::JsonError>;

// The members of the object at the cursor, each handed to `read` with its
// key, which must read the value or skip it. Any other value is skipped: it
// has no members.
template <class Read>
Step each_member(Cursor& in, Read&& read) {
  const auto c = in.peek_past_blanks();
  if (!c || *c != '{') return in.skip_value();
  if (auto e = in.enter()) return e;
  for (bool first = true;;) {
    auto more = in.next_entry(first);
    if (!more) return more.error();
    if (!*more) break;
    auto key = in.key();
    if (!key) return key.error();
    // The key's view lasts only until the next string is read.
    const std::string name(*key);
    if (auto e = in.colon()) return e;
    if (auto e = read(std::string_view(name))) return e;
  }
  in.leave();
  return in.end_object();
}

// Element 0 of the array at the cursor, handed to `read`; the others, and
// any value that is not an array, are skipped.
template <class Read>
Step first_element(Cursor& in, Read&& read) {
  const auto c = in.peek_past_blanks();
  if (!c || *c != '[') return in.skip_value();
  if (auto e = in.enter()) return e;
  for (bool first = true;;) {
    const bool at_first = first;
    auto more = in.next_element(first);
    if (!more) return more.error();
    if (!*more) break;
    if (auto e = at_first ? read() : in.skip_value()) return e;
  }
  in.leave();
  return in.end_array();
}

// The member named `key` read by `read`, the others skipped. A repeated key
// is read again, so that the last one counts, as in a tree.
template <class Read>
Step only_member(Cursor& in, std::string_view key, Read&& read) {
  return each_member(in, [&](std::string_view name) { return name == key ? read() : in.skip_value(); });
}

// A text value into `out`; another kind leaves it absent.
Step text_value(Cursor& in, std::optional<std::string>& out) {
  out.reset();
  const auto c = in.peek_past_blanks();
  if (!c || *c != '"') return in.skip_value();
  auto text = in.string();
  if (!text) return text.error();
  out.emplace(*text);
  return std::nullopt;
}

// A count of 0 or more into `out`; any other value gives 0.
Step count_value(Cursor& in, std::uint64_t& out) {
  out = 0;
  const auto c = in.peek_past_blanks();
  if (!c || !(*c == '-' || (*c >= '0' && *c <= '9'))) return in.skip_value();
  auto n = in.number();
  if (!n) return n.error();
  if (n->form == json::Number::Form::Unsigned) out = n->u;
  if (n->form == json::Number::Form::Signed && n->i >= 0) out = static_cast<std::uint64_t>(n->i);
  return std::nullopt;
}

json::JsonResult<Answer> read_answer(std::string_view body, LlmBackend backend) {
  Answer answer;
  Cursor in(body);
  Step e;
  if (backend == LlmBackend::Anthropic) {
    e = each_member(in, [&](std::string_view name) -> Step {
      if (name == "stop_reason") return text_value(in, answer.stop_reason);
      if (name == "usage") {
        answer.out_tokens = 0;
        return only_member(in, "output_tokens", [&] { return count_value(in, answer.out_tokens); });
      }
      if (name == "content") {
        answer.text.reset();
        return first_element(in, [&] { return only_member(in, "text", [&] { return text_value(in, answer.text); }); });
      }
      return in.skip_value();
    });
  } else {
    e = only_member(in, "choices", [&] {
      answer.text.reset();
      return first_element(in, [&] {
        return only_member(in, "message", [&] {
          answer.text.reset();
          return only_member(in, "content", [&] { return text_value(in, answer.text); });
        });
      });
    });
  }
  if (!e) e = in.finish();
  if (e) return std::unexpected(std::move(*e));
  return answer;
}

Result<std::string> anthropic_answer(const LlmClient& client, Answer answer) {
  const std::string stop_reason = answer.stop_reason ? quoted(std::move(*answer.stop_reason), client) : "<none>";
  log::debug(log::kLlmTarget, "Anthropic response",
             {{"stop_reason", stop_reason},
              {"out_tokens", std::to_string(answer.out_tokens)},
              {"max_tokens", std::to_string(client.max_tokens)}});
  if (stop_reason == "max_tokens") {
    log::warn(log::kLlmTarget, "Anthropic API stop_reason=max_tokens — response truncated (used " +
                              std::to_string(answer.out_tokens) + " of " + std::to_string(client.max_tokens) +
                              " max_tokens). Pass a higher max_tokens or a shorter document.");
  }
  if (!answer.text) return fail(ConvertError::llm_parse("missing content[0].text"));
  // The key goes no further than the request, whatever the service echoes.
  return redact(std::move(*answer.text), client.api_key);
}

Result<std::string> openai_answer(const LlmClient& client, Answer answer) {
  if (!answer.text) return fail(ConvertError::llm_parse("missing choices[0].message.content"));
  return redact(strip_code_fences(*answer.text), client.api_key);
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
  request.max_body = kMaxBody;

  std::uint32_t retries = 0;
  while (true) {
    auto response = client.http_client.send(request);
    // A refusal whose body broke off (or ran past the cap) is still a
    // refusal: the status decides, and only the body text tells of the break.
    const bool in_body = !response && response.error().in_body;
    const long status = response ? response->status : in_body ? response.error().status : 0;
    const bool success = status >= 200 && status <= 299;
    if (!response && response.error().kind == http::Failure::Kind::Cancelled) return fail(ConvertError::cancelled());
    const bool too_large = !response && response.error().kind == http::Failure::Kind::TooLarge;
    if (too_large && success) return fail(ConvertError::llm_api(response.error().message));
    if (!response && !(in_body && !success))
      return fail(ConvertError::http(quoted(response.error().message, client)));
    if ((status == 429 || status == 529) && retries < kMaxRetries) {
      ++retries;
      const std::chrono::seconds wait(1LL << retries);
      log::warn(log::kLlmTarget, "HTTP " + std::to_string(status) + " (attempt " + std::to_string(retries) + "/" +
                                std::to_string(kMaxRetries) + "), retrying in " +
                                std::to_string(wait.count()) + "s");
      if (!client.wait(wait)) return fail(ConvertError::cancelled());
      continue;
    }
    if (!success) {
      const std::string why = response ? "" : response.error().message;
      std::string body = response ? unicode::decode_lossy(response->body) : "<body read error: " + why + ">";
      return fail(ConvertError::llm_api(static_cast<std::uint16_t>(status), quoted(std::move(body), client)));
    }
    auto answer = read_answer(response->body, client.backend);
    // Free the body before the answer goes on: it may be most of the cap.
    std::string().swap(response->body);
    if (!answer) return fail(ConvertError::http("error decoding response body: " + answer.error().text()));
    if (client.backend == LlmBackend::Anthropic) return anthropic_answer(client, std::move(*answer));
    return openai_answer(client, std::move(*answer));
  }
}

}  // namespace vormell::llm
