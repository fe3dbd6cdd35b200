#include <gtest/gtest.h>

#include <chrono>

#include "core/llm/client.hpp"
#include "core/json/text.hpp"
#include "core/llm/protocol.hpp"
#include "tests/support/http_server.hpp"
#include "tests/unit/llm_test_support.hpp"

namespace vormell::llm {
namespace {

using test::FakeLlmService;
using test::LlmReply;
using test::LlmRequest;
using test::anthropic_body;
using test::openai_body;
using testing::Waits;
using testing::client_for;

std::string outcome(const Result<std::string>& r) { return r ? "text: " + *r : r.error().message(); }

LlmReply dropped_reply() {
  LlmReply r;
  r.drop = true;
  return r;
}

FakeLlmService answering(LlmReply reply) {
  return FakeLlmService([reply](const LlmRequest&, std::size_t) { return reply; });
}

// Names of the request's headers in the order sent, of those named here.
std::vector<std::string> order_of(const LlmRequest& r, std::vector<std::string> names) {
  std::vector<std::string> out;
  for (const auto& [n, v] : r.headers)
    if (std::ranges::find(names, n) != names.end()) out.push_back(n);
  return out;
}

TEST(LlmServiceTable, SevenExactNamesPickTheirEndpointAndNoOtherNameIsAService) {
  // The shipped addresses, "local" among them: checked on the URL the client
  // builds, so nothing here needs port 11434 to be free.
  const struct {
    const char* backend;
    LlmBackend kind;
    const char* endpoint;
    const char* path;
  } cases[] = {
      {"anthropic", LlmBackend::Anthropic, "https://api.anthropic.com/v1/messages", "/v1/messages"},
      {"groq", LlmBackend::OpenAiCompatible, "https://api.groq.com/openai/v1/chat/completions",
       "/openai/v1/chat/completions"},
      {"local", LlmBackend::OpenAiCompatible, "http://127.0.0.1:11434/v1/chat/completions", "/v1/chat/completions"},
      {"gemini", LlmBackend::OpenAiCompatible,
       "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions", "/v1beta/openai/chat/completions"},
      {"openai", LlmBackend::OpenAiCompatible, "https://api.openai.com/v1/chat/completions", "/v1/chat/completions"},
      {"cohere", LlmBackend::OpenAiCompatible, "https://api.cohere.com/v2/chat", "/v2/chat"},
      {"mistral", LlmBackend::OpenAiCompatible, "https://api.mistral.ai/v1/chat/completions", "/v1/chat/completions"},
  };
  for (const auto& c : cases) {
    const Service* service = find_service(c.backend);
    ASSERT_NE(service, nullptr) << c.backend;
    const LlmClient shipped = build_llm_client(*service, "", "m", 0);
    EXPECT_EQ(shipped.backend, c.kind) << c.backend;
    EXPECT_EQ(shipped.endpoint, c.endpoint);
    // A test build's loopback address takes the place of the host alone.
    const LlmClient tested = build_llm_client(*service, "", "m", 0, "http://127.0.0.2:4321");
    EXPECT_EQ(tested.endpoint, std::string("http://127.0.0.2:4321") + c.path);
    EXPECT_EQ(tested.backend, c.kind) << c.backend;
  }
  for (const char* name : {"", "OpenAI", "Local", " groq", "local ", "mistra", "ollama", "anthropic\n"})
    EXPECT_EQ(find_service(name), nullptr) << '"' << name << '"';
  EXPECT_EQ(service_names(), "'anthropic', 'groq', 'local', 'gemini', 'openai', 'cohere', 'mistral'");

  const LlmClient client = build_llm_client(*find_service("openai"), "k", "claude-haiku-4-5-20251001", 4294967295u);
  EXPECT_EQ(client.http_client.settings().total_timeout, std::chrono::seconds(120));
  EXPECT_EQ(client.http_client.settings().connect_timeout, std::chrono::seconds(10));
  EXPECT_EQ(client.max_tokens, 4294967295u);
}

TEST(LlmProtocol, AnthropicRequestHasItsHeadersAndCompactSortedBody) {
  const struct {
    std::uint32_t max_tokens;
    const char* beta;
  } cases[] = {
      {8192, "extended-cache-ttl-2025-04-11"},
      {8193, "extended-cache-ttl-2025-04-11,output-128k-2025-02-19"},
      {0, "extended-cache-ttl-2025-04-11"},
      {4294967295u, "extended-cache-ttl-2025-04-11,output-128k-2025-02-19"},
  };
  for (const auto& c : cases) {
    auto fake = answering({200, anthropic_body("{}")});
    const LlmClient client = client_for(fake, "anthropic", nullptr, "sk-ant-1", c.max_tokens);
    ASSERT_EQ(outcome(call_llm(client, "sys \"quoted\"\n", "user\tmsg é")), "text: {}");
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    const LlmRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/messages");
    EXPECT_EQ(*r.header("x-api-key"), "sk-ant-1");
    EXPECT_EQ(*r.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(*r.header("anthropic-beta"), c.beta);
    EXPECT_EQ(*r.header("content-type"), "application/json");
    EXPECT_EQ(r.header("expect"), nullptr);
    EXPECT_EQ(order_of(r, {"x-api-key", "anthropic-version", "anthropic-beta", "content-type"}),
              (std::vector<std::string>{"x-api-key", "anthropic-version", "anthropic-beta", "content-type"}));
    EXPECT_EQ(r.body, "{\"max_tokens\":" + std::to_string(c.max_tokens) +
                          ",\"messages\":[{\"content\":\"user\\tmsg é\",\"role\":\"user\"}],\"model\":\"model-x\","
                          "\"system\":[{\"cache_control\":{\"type\":\"ephemeral\"},\"text\":\"sys \\\"quoted\\\"\\n\","
                          "\"type\":\"text\"}],\"temperature\":0}");
  }
}

TEST(LlmProtocol, OpenAiCompatibleRequestIsTheSameForEveryService) {
  for (const char* backend : {"groq", "local", "gemini", "openai", "cohere", "mistral"}) {
    auto fake = answering({200, openai_body("{}")});
    const LlmClient client = client_for(fake, backend, nullptr, "sk-1", 300);
    ASSERT_EQ(outcome(call_llm(client, "S", "U")), "text: {}");
    const LlmRequest r = fake.requests().at(0);
    EXPECT_EQ(r.path, testing::service(backend).path);
    EXPECT_EQ(*r.header("authorization"), "Bearer sk-1") << backend;
    EXPECT_EQ(*r.header("content-type"), "application/json");
    EXPECT_EQ(order_of(r, {"authorization", "content-type"}),
              (std::vector<std::string>{"authorization", "content-type"}));
    EXPECT_EQ(r.body,
              "{\"max_tokens\":300,\"messages\":[{\"content\":\"S\",\"role\":\"system\"},"
              "{\"content\":\"U\",\"role\":\"user\"}],\"model\":\"model-x\",\"temperature\":0}");
  }
}

TEST(LlmProtocol, AnEmptyKeyIsSentEmpty) {
  auto anthropic = answering({200, anthropic_body("a")});
  ASSERT_TRUE(call_llm(client_for(anthropic, "anthropic", nullptr, ""), "s", "u"));
  // requests() gives a copy: keep it while a header points into it.
  const auto anthropic_requests = anthropic.requests();
  const std::string* key = anthropic_requests.at(0).header("x-api-key");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(*key, "");
  auto openai = answering({200, openai_body("a")});
  ASSERT_TRUE(call_llm(client_for(openai, "openai", nullptr, ""), "s", "u"));
  const auto openai_requests = openai.requests();
  const std::string* auth = openai_requests.at(0).header("authorization");
  ASSERT_NE(auth, nullptr);
  EXPECT_EQ(*auth, "Bearer ");
}

TEST(LlmProtocol, AKeyWithALineBreakIsNeverSentAndNeverShown) {
  for (const char* backend : {"anthropic", "openai"}) {
    auto fake = answering({200, anthropic_body("a")});
    log::ScopedLogCapture capture;
    const auto r = call_llm(client_for(fake, backend, nullptr, "secret\r\nX-Injected: 1"), "s", "u");
    ASSERT_FALSE(r);
    EXPECT_TRUE(outcome(r).starts_with("HTTP error: ")) << outcome(r);
    EXPECT_EQ(outcome(r).find("secret"), std::string::npos);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_FALSE(testing::mentions(capture.events(), "secret"));
  }
}

// Answers with these statuses, then a good answer; what the call gives, how
// many requests it made and what it waited.
TEST(LlmProtocol, OverloadIsRepeatedThreeTimesWithGrowingWaits) {
  const struct {
    std::vector<int> statuses;
    const char* outcome;
    std::vector<long> waits;
    std::vector<std::string> warnings;
  } cases[] = {
      {{429, 429, 429, 429}, "LLM API error: 429 - refused 3", {2, 4, 8},
       {"HTTP 429 (attempt 1/3), retrying in 2s", "HTTP 429 (attempt 2/3), retrying in 4s",
        "HTTP 429 (attempt 3/3), retrying in 8s"}},
      {{529, 200}, "text: ok", {2}, {"HTTP 529 (attempt 1/3), retrying in 2s"}},
      {{429, 529, 200}, "text: ok", {2, 4},
       {"HTTP 429 (attempt 1/3), retrying in 2s", "HTTP 529 (attempt 2/3), retrying in 4s"}},
      {{529, 529, 529, 200}, "text: ok", {2, 4, 8},
       {"HTTP 529 (attempt 1/3), retrying in 2s", "HTTP 529 (attempt 2/3), retrying in 4s",
        "HTTP 529 (attempt 3/3), retrying in 8s"}},
      {{500}, "LLM API error: 500 - refused 0", {}, {}},
      {{503}, "LLM API error: 503 - refused 0", {}, {}},
      {{401}, "LLM API error: 401 - refused 0", {}, {}},
      {{429, 500}, "LLM API error: 500 - refused 1", {2}, {"HTTP 429 (attempt 1/3), retrying in 2s"}},
  };
  for (const auto& c : cases) {
    for (const char* backend : {"anthropic", "mistral"}) {
      const auto statuses = c.statuses;
      const bool anthropic = std::string_view(backend) == "anthropic";
      FakeLlmService fake([statuses, anthropic](const LlmRequest&, std::size_t i) {
        const int status = statuses.at(i);
        if (status == 200) return LlmReply{200, anthropic ? anthropic_body("ok") : openai_body("ok")};
        return LlmReply{status, "refused " + std::to_string(i)};
      });
      auto waits = std::make_shared<Waits>();
      log::ScopedLogCapture capture;
      EXPECT_EQ(outcome(call_llm(client_for(fake, backend, waits), "s", "u")), c.outcome);
      EXPECT_EQ(fake.requests().size(), c.statuses.size());
      EXPECT_EQ(waits->taken(), c.waits);
      EXPECT_EQ(testing::messages(capture.events(), log::Level::Warn), c.warnings);
    }
  }
}

// An answer whose body breaks off after its head: the status still decides
// between a repeat, a refusal and a failed transfer.
TEST(LlmProtocol, ABodyThatBreaksOffIsJudgedByItsStatus) {
  const struct {
    std::vector<int> statuses;  // each answer's body is cut when its status is negative
    const char* outcome_start;
    std::vector<long> waits;
  } cases[] = {
      {{-429, 200}, "text: ok", {2}},
      {{-529, 429, -429, 200}, "text: ok", {2, 4, 8}},
      {{-529, -529, -529, -529}, "LLM API error: 529 - <body read error: ", {2, 4, 8}},
      {{429, 429, 429, -429}, "LLM API error: 429 - <body read error: ", {2, 4, 8}},
      {{-500}, "LLM API error: 500 - <body read error: ", {}},
      {{-429, -401}, "LLM API error: 401 - <body read error: ", {2}},
      {{-200}, "HTTP error: ", {}},
  };
  for (const auto& c : cases) {
    const auto statuses = c.statuses;
    FakeLlmService fake([statuses](const LlmRequest&, std::size_t i) {
      const int status = statuses.at(i);
      LlmReply reply{status < 0 ? -status : status, status == 200 ? openai_body("ok") : "refused"};
      reply.cut_body = status < 0;
      return reply;
    });
    auto waits = std::make_shared<Waits>();
    const std::string got = outcome(call_llm(client_for(fake, "openai", waits), "s", "u"));
    EXPECT_TRUE(got.starts_with(c.outcome_start)) << got;
    if (std::string_view(c.outcome_start).ends_with("<body read error: ")) {
      EXPECT_TRUE(got.ends_with(">")) << got;
    }
    EXPECT_EQ(fake.requests().size(), c.statuses.size());
    EXPECT_EQ(waits->taken(), c.waits);
  }
}

TEST(LlmProtocol, TheRealScheduleWaitsTwoSecondsBeforeTheFirstRepeat) {
  FakeLlmService fake([](const LlmRequest&, std::size_t i) {
    return i == 0 ? LlmReply{529, "busy"} : LlmReply{200, anthropic_body("late")};
  });
  LlmClient client = client_for(fake, "anthropic");
  client.wait = build_llm_client(testing::service("anthropic"), "", "", 0).wait;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(call_llm(client, "s", "u")), "text: late");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_GE(requests[1].received - requests[0].answered, std::chrono::milliseconds(1990));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(LlmProtocol, TransportFailuresAreHttpErrorsWithoutRepeats) {
  // Nothing listens on this port once the fake has gone.
  std::string dead;
  {
    auto fake = answering({200, ""});
    dead = fake.base_url();
  }
  LlmClient client = build_llm_client(testing::service("anthropic"), "sk-hidden", "m", 1, dead);
  log::ScopedLogCapture capture;
  const auto refused = call_llm(client, "s", "u");
  EXPECT_TRUE(outcome(refused).starts_with("HTTP error: ")) << outcome(refused);
  EXPECT_EQ(outcome(refused).find("sk-hidden"), std::string::npos);

  // A dropped connection on the repeat ends the call too.
  FakeLlmService fake([](const LlmRequest&, std::size_t i) {
    return i == 0 ? LlmReply{429, "slow down"} : dropped_reply();
  });
  auto waits = std::make_shared<Waits>();
  const auto dropped = call_llm(client_for(fake, "openai", waits), "s", "u");
  EXPECT_TRUE(outcome(dropped).starts_with("HTTP error: ")) << outcome(dropped);
  EXPECT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(waits->taken(), std::vector<long>{2});
  EXPECT_FALSE(testing::mentions(capture.events(), "sk-hidden"));
}

TEST(LlmProtocol, ErrorBodiesAreCutWithBadBytesReplaced) {
  const std::string body = std::string(1999, 'x') + "\xff" + "end";
  auto fake = answering({400, body});
  EXPECT_EQ(outcome(call_llm(client_for(fake, "anthropic"), "s", "u")),
            "LLM API error: 400 - " + std::string(1999, 'x') + "\xEF\xBF\xBD" + "… (3 bytes left out)");
}

// Services that answer as no sound one does, each held to its bound: the
// size cap, the quoted text's cut, the client's time-out.
TEST(LlmProtocol, HostileServicesAreBoundedAndSaySo) {
  constexpr std::uint64_t MiB = 1 << 20;
  std::string beside = "{\"junk\":[";
  for (std::uint64_t i = 0; i < 25 * MiB; ++i) beside += "0,";
  beside += "0]," + openai_body("{}").substr(1);
  const auto head = [](const std::string& status, const std::string& framing) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" + framing;
  };
  const auto length = [](std::uint64_t n) { return "Content-Length: " + std::to_string(n) + "\r\n"; };
  const struct {
    const char* what;
    test::Reply reply;
    std::string outcome;
    std::size_t requests = 1;
  } cases[] = {
      {"endless chunked 200",
       {head("200 OK", "Transfer-Encoding: chunked\r\n"), "FFFFFFFFFF\r\n", 1024 * MiB},
       "LLM API error: response body exceeds 64 MiB"},
      {"200 that runs on until the connection closes", {head("200 OK", "Connection: close\r\n"), "", 200 * MiB},
       "LLM API error: response body exceeds 64 MiB"},
      {"200 that announces 500 MB", {head("200 OK", length(500'000'000)), "", 500'000'000},
       "LLM API error: response body exceeds 64 MiB"},
      {"200 one byte past the cap", {head("200 OK", length(64 * MiB + 1)), "", 64 * MiB + 1},
       "LLM API error: response body exceeds 64 MiB"},
      {"200 of just the cap is read", {head("200 OK", length(64 * MiB)), "", 64 * MiB},
       "HTTP error: error decoding response body: expected value at line 1 column 1"},
      {"500 of 500 MB", {head("500 Internal Server Error", length(500'000'000)), "", 500'000'000},
       "LLM API error: 500 - <body read error: response body exceeds 64 MiB>"},
      {"500 of 5 MB, cut", {head("500 Internal Server Error", length(5 * MiB)), "", 5 * MiB},
       "LLM API error: 500 - " + std::string(2000, 'a') + "… (" + std::to_string(5 * MiB - 2000) +
           " bytes left out)"},
      {"429 endless, repeated and then refused",
       {head("429 Too Many Requests", "Transfer-Encoding: chunked\r\n"), "FFFFFFFFFF\r\n", 1024 * MiB},
       "LLM API error: 429 - <body read error: response body exceeds 64 MiB>", 4},
      {"a sound answer beside a 50 MB array", {head("200 OK", length(beside.size())), beside}, "text: {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Reply reply = c.reply;
    test::HttpServer server([&](const std::string&) { return reply; }, std::chrono::seconds(60), 10);
    LlmClient client = build_llm_client(testing::service("openai"), "sk-test-0123456789", "m", 1);
    client.endpoint = server.url("/v1/chat/completions");
    client.wait = [](std::chrono::seconds) { return true; };
    EXPECT_EQ(outcome(call_llm(client, "s", "u")), c.outcome);
    EXPECT_EQ(server.connections(), static_cast<int>(c.requests));
  }
}

TEST(LlmProtocol, AStalledServiceEndsAtTheClientsTimeOut) {
  for (const bool after_head : {false, true}) {
    test::Reply reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n", "{\"cho"};
    reply.stall_before_head = !after_head;
    reply.stall_after_head = after_head;
    test::HttpServer server([&](const std::string&) { return reply; }, std::chrono::seconds(20), 2);
    LlmClient client = build_llm_client(testing::service("openai"), "sk-test-0123456789", "m", 1);
    client.endpoint = server.url("/v1/chat/completions");
    client.http_client = http::Client({std::chrono::seconds(1), std::chrono::seconds(1)}, "test client");
    const auto start = std::chrono::steady_clock::now();
    const std::string got = outcome(call_llm(client, "s", "u"));
    EXPECT_TRUE(got.starts_with("HTTP error: ")) << got;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

// The key with a character of each kind that one of its spellings escapes,
// and those spellings: as it is, JSON-escaped, percent-encoded.
const std::string kEchoedKey = "sk-echo/ab+c\"d\\\xC3\xA9=0123";
const std::string kSpellings[] = {kEchoedKey, R"(sk-echo\/ab+c\"d\\\u00e9=0123)",
                                  "sk-echo%2Fab%2Bc%22d%5C%C3%A9%3D0123"};

bool shows_key(std::string_view text) {
  for (const auto& s : kSpellings)
    if (text.find(s) != std::string_view::npos) return true;
  return text.find("sk-echo") != std::string_view::npos;
}

TEST(LlmProtocol, AKeyEchoedInAnySpellingIsNotPassedOn) {
  std::string echo = "key ";
  for (const auto& s : kSpellings) echo += s + "; ";
  std::string json_echo;  // the echo as a JSON string, each spelling as it is within
  json::append_quoted(json_echo, echo);
  const struct {
    const char* backend;
    int status;
    std::string body;
    std::string outcome;
  } cases[] = {
      {"openai", 401, "{\"error\":\"" + echo + "\"}",
       R"(LLM API error: 401 - {"error":"key [redacted]; [redacted]; [redacted]; "})"},
      {"openai", 200, openai_body(echo), "text: key [redacted]; [redacted]; [redacted];"},
      {"anthropic", 200, anthropic_body(echo), "text: key [redacted]; [redacted]; [redacted]; "},
      {"anthropic", 200, anthropic_body("x", echo), "text: x"},
      {"openai", 200, "{\"choices\":" + json_echo + "}", "LLM response parse error: missing choices[0].message.content"},
      {"openai", 200, "not json " + echo, "HTTP error: error decoding response body: "},
  };
  for (const auto& c : cases) {
    auto fake = answering({c.status, c.body});
    log::ScopedLogCapture capture;
    const std::string got = outcome(call_llm(client_for(fake, c.backend, nullptr, kEchoedKey), "s", "u"));
    if (c.outcome.ends_with(": ")) EXPECT_TRUE(got.starts_with(c.outcome)) << got;
    else EXPECT_EQ(got, c.outcome) << c.body;
    EXPECT_FALSE(shows_key(got)) << got;
    for (const auto& e : capture.events()) {
      EXPECT_FALSE(shows_key(e.message)) << e.message;
      for (const auto& f : e.fields) EXPECT_FALSE(shows_key(f.value)) << f.value;
    }
  }
  // A short key is left to chance rather than cut out of every word.
  auto short_key = answering({401, "key abc refused"});
  EXPECT_EQ(outcome(call_llm(client_for(short_key, "openai", nullptr, "abc"), "s", "u")),
            "LLM API error: 401 - key abc refused");
}

TEST(LlmProtocol, AnswersAreReadFromTheirOneTextMember) {
  const struct {
    const char* backend;
    std::string body;
    std::string outcome;
  } cases[] = {
      {"anthropic", anthropic_body("```json\n{}\n```"), "text: ```json\n{}\n```"},
      {"anthropic", R"({"content":[]})", "LLM response parse error: missing content[0].text"},
      {"anthropic", R"({"stop_reason":"end_turn"})", "LLM response parse error: missing content[0].text"},
      {"anthropic", R"({"content":[{"type":"tool_use","id":"x"},{"type":"text","text":"later"}]})",
       "LLM response parse error: missing content[0].text"},
      {"anthropic", R"({"content":[{"text":7}]})", "LLM response parse error: missing content[0].text"},
      {"anthropic", R"([{"content":[{"text":"x"}]}])", "LLM response parse error: missing content[0].text"},
      {"anthropic", R"("text")", "LLM response parse error: missing content[0].text"},
      {"openai", openai_body("```json\n{\"a\":1}\n```"), "text: {\"a\":1}"},
      {"openai", openai_body("  plain  "), "text: plain"},
      {"openai", R"({"choices":[{"message":{"content":null}}]})",
       "LLM response parse error: missing choices[0].message.content"},
      {"openai", R"({"choices":[]})", "LLM response parse error: missing choices[0].message.content"},
      {"openai", R"([1])", "LLM response parse error: missing choices[0].message.content"},
      {"openai", "not json", "HTTP error: "},
      {"anthropic", "{\"content\":", "HTTP error: "},
  };
  for (const auto& c : cases) {
    auto fake = answering({200, c.body});
    const std::string got = outcome(call_llm(client_for(fake, c.backend), "s", "u"));
    if (c.outcome == "HTTP error: ") {
      EXPECT_TRUE(got.starts_with(c.outcome)) << c.body << " -> " << got;
    } else {
      EXPECT_EQ(got, c.outcome) << c.body;
    }
  }
}

TEST(LlmProtocol, AnthropicAnswersAreLoggedAndACutOffAnswerIsStillUsed) {
  const struct {
    std::string body;
    const char* stop_reason;
    const char* out_tokens;
    bool truncated;
  } cases[] = {
      {anthropic_body("t", "end_turn", 42), "end_turn", "42", false},
      {anthropic_body("t", "max_tokens", 16384), "max_tokens", "16384", true},
      {R"({"content":[{"text":"t"}]})", "<none>", "0", false},
      {R"({"content":[{"text":"t"}],"stop_reason":5,"usage":{"output_tokens":-3}})", "<none>", "0", false},
      {R"({"content":[{"text":"t"}],"usage":{"output_tokens":1.5}})", "<none>", "0", false},
  };
  for (const auto& c : cases) {
    auto fake = answering({200, c.body});
    log::ScopedLogCapture capture;
    EXPECT_EQ(outcome(call_llm(client_for(fake, "anthropic"), "s", "u")), "text: t");
    const auto events = capture.events();
    ASSERT_FALSE(events.empty());
    const log::Event& debug = events[0];
    EXPECT_EQ(debug.level, log::Level::Debug);
    EXPECT_EQ(debug.target, "vormell_core::converter::llm");
    EXPECT_EQ(debug.message, "Anthropic response");
    EXPECT_EQ(*debug.field("stop_reason"), c.stop_reason);
    EXPECT_EQ(*debug.field("out_tokens"), c.out_tokens);
    EXPECT_EQ(*debug.field("max_tokens"), "16384");
    const auto warnings = testing::messages(events, log::Level::Warn);
    ASSERT_EQ(warnings.size(), c.truncated ? 1u : 0u);
    if (c.truncated) {
      EXPECT_TRUE(warnings[0].starts_with("Anthropic API stop_reason=max_tokens — response truncated (used 16384 "
                                          "of 16384 max_tokens)."))
          << warnings[0];
    }
  }
}

}  // namespace
}  // namespace vormell::llm
