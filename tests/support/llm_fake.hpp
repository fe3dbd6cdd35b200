// Loopback fakes of the LLM services for the C++ tests: a server that speaks
// the Anthropic messages API or an OpenAI-compatible chat-completions API,
// answers each request from the test's script, and records what it was sent
// and when. Requests are served at once, each on its own thread, so requests
// that the code under test overlaps really overlap.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/json/text.hpp"
#include "core/json/value.hpp"
#include "core/json/write.hpp"
#include "tests/support/http_server.hpp"

namespace vormell::test {

struct LlmRequest {
  std::size_t index = 0;  // in the order the requests arrived
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in order sent
  std::string body;
  std::chrono::steady_clock::time_point received;
  std::chrono::steady_clock::time_point answered;

  // The value of the first header of that (lower-case) name, or nullptr.
  const std::string* header(std::string_view name) const {
    for (const auto& [n, v] : headers)
      if (n == name) return &v;
    return nullptr;
  }
};

struct LlmReply {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};  // before the answer is sent
  bool drop = false;                   // close the connection without an answer
  bool cut_body = false;               // announce the whole body, send half of it, close
};

// A well-formed answer of each protocol carrying `text`.
inline std::string anthropic_body(std::string_view text, std::string_view stop_reason = "end_turn",
                                  std::uint64_t output_tokens = 42) {
  std::string out = "{\"content\":[{\"type\":\"text\",\"text\":";
  json::append_quoted(out, text);
  out += "}],\"stop_reason\":";
  json::append_quoted(out, stop_reason);
  out += ",\"usage\":{\"input_tokens\":7,\"output_tokens\":" + std::to_string(output_tokens) + "}}";
  return out;
}

inline std::string openai_body(std::string_view content) {
  std::string out = "{\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":";
  json::append_quoted(out, content);
  out += "},\"finish_reason\":\"stop\"}]}";
  return out;
}

class FakeLlmService {
 public:
  // Called once per request, with the request and its 0-based number.
  using Script = std::function<LlmReply(const LlmRequest&, std::size_t index)>;

  explicit FakeLlmService(Script script)
      : script_(std::move(script)),
        server_([this](const std::string& raw) { return answer(raw); }, std::chrono::seconds(60), 200, true) {}

  // An endpoint URL on this server.
  std::string url(const std::string& path) const { return server_.url(path); }
  // The server's address without a path, as a client takes it in place of a
  // service's own ("http://127.0.0.1:{port}").
  std::string base_url() const { return server_.url(""); }

  // In the order they arrived.
  std::vector<LlmRequest> requests() const {
    std::lock_guard lock(mutex_);
    std::vector<LlmRequest> out = requests_;
    std::ranges::sort(out, {}, &LlmRequest::index);
    return out;
  }

 private:
  static LlmRequest parse(const std::string& raw) {
    LlmRequest r;
    const std::size_t head_end = raw.find("\r\n\r\n");
    const std::string head = raw.substr(0, head_end);
    r.body = head_end == std::string::npos ? "" : raw.substr(head_end + 4);
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const std::size_t sp1 = first.find(' ');
    const std::size_t sp2 = first.find(' ', sp1 + 1);
    r.method = first.substr(0, sp1);
    r.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    while (line_end != std::string::npos) {
      const std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      if (!value.empty() && value.front() == ' ') value.erase(0, 1);
      r.headers.emplace_back(std::move(name), std::move(value));
    }
    return r;
  }

  Reply answer(const std::string& raw) {
    LlmRequest request = parse(raw);
    request.received = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex_);
      request.index = next_++;
    }
    const LlmReply reply = script_(request, request.index);
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    request.answered = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(request));
    }
    Reply out;
    if (reply.drop) {
      out.close_before_head = true;
      return out;
    }
    out.head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nContent-Type: application/json\r\n" +
               "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out.body = reply.cut_body ? reply.body.substr(0, reply.body.size() / 2) : reply.body;
    return out;
  }

  Script script_;
  mutable std::mutex mutex_;
  std::vector<LlmRequest> requests_;  // in the order they were answered
  std::size_t next_ = 0;
  HttpServer server_;  // last: it stops before what its thread uses goes
};

}  // namespace vormell::test
