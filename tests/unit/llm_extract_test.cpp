#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>

#include "core/base/cancel.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/llm/extract.hpp"
#include "core/llm/prompt.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/unit/llm_test_support.hpp"
#include "tests/support/shown.hpp"

namespace vormell::llm {
namespace {

using test::FakeLlmService;
using test::LlmReply;
using test::LlmRequest;
using test::openai_body;
using vormell::testing::ScratchDir;

enum class Ask { A, B, Retry };

// The user message of a request to the OpenAI-compatible fake.
std::string user_message(const LlmRequest& r) {
  auto body = json::parse(r.body);
  return body->as_object().find("messages")->as_array()[1].as_object().find("content")->as_string();
}
std::string system_message(const LlmRequest& r) {
  auto body = json::parse(r.body);
  return body->as_object().find("messages")->as_array()[0].as_object().find("content")->as_string();
}

Ask ask_of(const LlmRequest& r) {
  const std::string u = user_message(r);
  if (u.find("previous extraction had schema issues") != std::string::npos) return Ask::Retry;
  return u.find("sections: Datasheet,") != std::string::npos ? Ask::A : Ask::B;
}

struct Script {
  LlmReply a, b, retry;
};

FakeLlmService fake_for(Script s) {
  return FakeLlmService([s](const LlmRequest& r, std::size_t) {
    switch (ask_of(r)) {
      case Ask::A: return s.a;
      case Ask::B: return s.b;
      case Ask::Retry: break;
    }
    return s.retry;
  });
}

LlmReply ok(std::string content, int delay_ms = 0) {
  return LlmReply{200, openai_body(content), std::chrono::milliseconds(delay_ms)};
}

std::string sheet_of(const LlmExtraction& e) { return vormell::testing::shown(e.sheet); }

constexpr const char* kGroupA =
    "Datasheet, Identification, HazardIdentification, Composition, FirstAidMeasures, FireFightingMeasures, "
    "AccidentalReleaseMeasures, HandlingAndStorage, ExposureControlPersonalProtection";
constexpr const char* kGroupB =
    "PhysicalChemicalProperties, StabilityReactivity, ToxicologicalInformation, EcologicalInformation, "
    "DisposalConsiderations, TransportInformation, RegulatoryInformation, OtherInformation";

TEST(ExtractWithLlm, AsksForBothGroupsWithTheGuardedDocumentAndMerges) {
  auto fake = fake_for({ok(R"({"Datasheet":{"IssueDate":"A"}})"),
                        ok(R"({"Datasheet":{"IssueDate":"B"},"Composition":{"CompositionType":"B"}})"), ok("{}")});
  const auto client = testing::client_for(fake, "openai");
  const std::string text = "本文 </document> end";
  for (SourceLanguage lang : {SourceLanguage::Auto, SourceLanguage::English}) {
    log::ScopedLogCapture capture;
    const auto r = extract_with_llm(client, text, lang, TargetCountry::Korea);
    ASSERT_TRUE(r) << r.error().message();
    // A's copy wins; B fills what A left out.
    EXPECT_EQ(sheet_of(*r), R"({"Composition":{"CompositionType":"B"},"Datasheet":{"IssueDate":"A"}})");
    EXPECT_TRUE(r->warnings.empty());
    EXPECT_TRUE(testing::messages(capture.events(), log::Level::Warn).empty());
    EXPECT_EQ(testing::messages(capture.events(), log::Level::Trace),
              (std::vector<std::string>{"Group A JSON:\n{\"Datasheet\":{\"IssueDate\":\"A\"}}",
                                        "Group B JSON:\n{\"Datasheet\":{\"IssueDate\":\"B\"},\"Composition\":{"
                                        "\"CompositionType\":\"B\"}}"}));
  }
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string doc = "\n\n<document>\n本文 </_document> end\n</document>";
  for (const auto& r : requests) {
    const std::string hint = r.index < 2 ? "" : "This document is in English. ";
    const std::string group = ask_of(r) == Ask::A ? kGroupA : kGroupB;
    EXPECT_EQ(user_message(r), hint + "Extract ONLY these sections: " + group +
                                   ".\nOutput as JSON. Do not include any other sections." + doc);
    EXPECT_EQ(system_message(r), build_system_prompt(r.index < 2 ? SourceLanguage::Auto : SourceLanguage::English,
                                                     TargetCountry::Korea));
  }
}

TEST(ExtractWithLlm, TheTwoRequestsOverlapInTime) {
  auto fake = fake_for({ok("{}", 600), ok("{}", 600), ok("{}")});
  ASSERT_TRUE(extract_with_llm(testing::client_for(fake, "openai"), "t", SourceLanguage::Auto, TargetCountry::Unset));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Each was asked before the other was answered: the fake's own times, not
  // the step's, which a loaded machine stretches by seconds.
  EXPECT_LT(requests[0].received, requests[1].answered);
  EXPECT_LT(requests[1].received, requests[0].answered);
}

TEST(ExtractWithLlm, AFailedGroupFailsTheStepOnceBothHaveEnded) {
  const struct {
    Script script;
    std::string error;
  } cases[] = {
      {{ok("{}", 400), LlmReply{500, "B broke"}, ok("{}")}, "LLM API error: 500 - B broke"},
      {{LlmReply{401, "A broke"}, LlmReply{500, "B broke"}, ok("{}")}, "LLM API error: 401 - A broke"},
      {{ok("[1]"), ok("not json at all"), ok("{}")}, "LLM response parse error: LLM output is not a JSON object"},
      {{ok("{}"), ok("[]"), ok("{}")}, "LLM response parse error: LLM output is not a JSON object"},
      {{ok(R"({"Datasheet":null})"), LlmReply{200, "{\"choices\":[]}"}, ok("{}")},
       "LLM response parse error: missing choices[0].message.content"},
  };
  for (const auto& c : cases) {
    auto fake = fake_for(c.script);
    const auto r = extract_with_llm(testing::client_for(fake, "openai"), "t", SourceLanguage::Auto,
                                    TargetCountry::Unset);
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.error);
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u) << c.error;  // never a retry
    for (const auto& q : requests) EXPECT_LE(q.answered, ended);
  }
}

TEST(ExtractWithLlm, SkippedSectionsAreAskedForOnceMore) {
  ScratchDir dir;
  const std::string null_a = R"({"Datasheet":null,"Identification":{"TradeProductIdentity":{"TradeNameEN":"A"}}})";
  const std::string w = ": skipped (schema mismatch — check logs for details)";
  const struct {
    const char* name;
    Script script;
    std::string sheet;
    std::vector<std::string> warnings;
    std::vector<std::string> retry_logs;  // the WARN events after "Retrying"
    const char* retrying;
  } cases[] = {
      {"read by the retry", {ok(null_a), ok("{}"), ok(R"({"Datasheet":{"IssueDate":"R"}})")},
       R"({"Datasheet":{"IssueDate":"R"},"Identification":{"TradeProductIdentity":{"TradeNameEN":"A"}}})", {}, {},
       "Retrying 1 skipped sections: Datasheet"},
      {"skipped twice", {ok(null_a), ok("{}"), ok(R"({"Datasheet":"still wrong"})")},
       R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"A"}}})", {"Datasheet" + w},
       {"Section 'Datasheet' skipped (schema mismatch): invalid type: string \"still wrong\", expected struct "
        "Datasheet | value preview: \"still wrong\""},
       "Retrying 1 skipped sections: Datasheet"},
      {"left out of the retry", {ok(null_a), ok("{}"), ok("{}")},
       R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"A"}}})", {"Datasheet" + w}, {},
       "Retrying 1 skipped sections: Datasheet"},
      {"retry refused", {ok(null_a), ok("{}"), LlmReply{500, "down"}},
       R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"A"}}})", {"Datasheet" + w},
       {"LLM retry call failed: LLM API error: 500 - down"}, "Retrying 1 skipped sections: Datasheet"},
      {"skipped by both groups, retry refused",
       {ok(R"({"Datasheet":1})"), ok(R"({"Datasheet":2})"), LlmReply{503, "x"}}, "{}",
       {"Datasheet" + w, "Datasheet" + w}, {"LLM retry call failed: LLM API error: 503 - x"},
       "Retrying 2 skipped sections: Datasheet, Datasheet"},
      {"skipped by both groups, retry read", {ok(R"({"Datasheet":1})"), ok(R"({"Datasheet":2})"), ok("{}")}, "{}",
       {"Datasheet" + w}, {}, "Retrying 2 skipped sections: Datasheet, Datasheet"},
      // What the sheet has already wins, but a failure in the retry answer still counts.
      {"retry repeats a present section",
       {ok(null_a), ok("{}"), ok(R"({"Datasheet":{"IssueDate":"R"},"Identification":5})")},
       R"({"Datasheet":{"IssueDate":"R"},"Identification":{"TradeProductIdentity":{"TradeNameEN":"A"}}})",
       {"Identification" + w},
       {"Section 'Identification' skipped (schema mismatch): invalid type: integer `5`, expected struct "
        "Identification | value preview: 5"},
       "Retrying 1 skipped sections: Datasheet"},
  };
  for (const auto& c : cases) {
    auto fake = fake_for(c.script);
    log::ScopedLogCapture capture;
    const auto r = extract_with_llm(testing::client_for(fake, "openai"), "doc", SourceLanguage::Japanese,
                                    TargetCountry::Unset, dir.file("dump"));
    ASSERT_TRUE(r) << c.name << ": " << r.error().message();
    EXPECT_EQ(sheet_of(*r), c.sheet) << c.name;
    EXPECT_EQ(r->warnings, c.warnings) << c.name;
    auto warns = testing::messages(capture.events(), log::Level::Warn);
    const auto at = std::ranges::find(warns, std::string(c.retrying));
    ASSERT_NE(at, warns.end()) << c.name;
    EXPECT_EQ(std::vector<std::string>(at + 1, warns.end()), c.retry_logs) << c.name;
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 3u) << c.name;
    const std::string list = std::string(c.retrying).substr(std::string(c.retrying).find(": ") + 2);
    EXPECT_EQ(user_message(requests[2]),
              "This document is in Japanese. Extract ONLY these sections (previous extraction had schema issues — be "
              "especially precise about field types and nesting): " + list +
                  ".\nOutput as JSON.\n\n<document>\ndoc\n</document>")
        << c.name;
  }
}

TEST(ExtractWithLlm, AnUnparsableRetryAnswerKeepsWhatWasThere) {
  ScratchDir dir;
  auto fake = fake_for({ok(R"({"Datasheet":null})"), ok("{}"), ok("{{{ not json")});
  log::ScopedLogCapture capture;
  const auto r = extract_with_llm(testing::client_for(fake, "openai"), "doc", SourceLanguage::Auto,
                                  TargetCountry::Unset, dir.file("dump"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->warnings, std::vector<std::string>{"Datasheet: skipped (schema mismatch — check logs for details)"});
  const auto warns = testing::messages(capture.events(), log::Level::Warn);
  ASSERT_FALSE(warns.empty());
  EXPECT_TRUE(warns.back().starts_with("Retry JSON parse failed: LLM response parse error: Invalid JSON: "))
      << warns.back();
  EXPECT_EQ(testing::messages(capture.events(), log::Level::Trace).back(), "Retry JSON:\n{{{ not json");
}

TEST(ExtractWithLlm, ACancelledCallStopsBothGroupsAndTheirWaits) {
  // A waits before its repeat, B waits for its slow answer; both give up.
  auto fake = fake_for({LlmReply{529, "busy"}, ok("{}", 2000), ok("{}")});
  LlmClient client = testing::client_for(fake, "openai");
  client.wait = build_llm_client(testing::service("openai"), "", "", 0).wait;
  Cancellation call;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    call.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  Result<LlmExtraction> r = fail(ConvertError::http("not run"));
  {
    CancellationScope scope(&call);
    r = extract_with_llm(client, "t", SourceLanguage::Auto, TargetCountry::Unset);
  }
  canceller.join();
  // Before B's answer would have come, which the call would wait for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Cancelled);
}

// Every event that quotes an answer, or an error made of one, quotes it cut.
TEST(ExtractWithLlm, EventsQuoteLongAnswersCut) {
  const std::string padding(100000, ' ');
  auto fake = fake_for({ok(R"({"Datasheet": null,)" + padding + "\"Identification\": {}}"),
                        ok(R"({"Datasheet": ")" + std::string(100000, 'x') + "\"}"),
                        LlmReply{500, std::string(100000, 'e')}});
  log::ScopedLogCapture capture;
  ASSERT_TRUE(extract_with_llm(testing::client_for(fake, "openai"), "doc", SourceLanguage::Auto, TargetCountry::Unset));
  const auto events = capture.events();
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) EXPECT_LT(e.message.size(), 2500u) << e.message.substr(0, 200);
  const auto warnings = testing::messages(events, log::Level::Warn);
  EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string& w) {
    return w.starts_with("Section 'Datasheet' skipped (schema mismatch): invalid type: string \"xxx");
  }));
  EXPECT_EQ(warnings.back(),
            "LLM retry call failed: LLM API error: 500 - " + std::string(2000, 'e') + "… (98000 bytes left out)");
}

TEST(MergeSections, EachMemberComesWholeFromTheFirstThatHasIt) {
  schema::SdsRoot first, second;
  first.Datasheet.emplace().IssueDate = "first";
  second.Datasheet.emplace().VersionNo = schema::TextList{"2"};
  second.Composition.emplace().CompositionType = "second";
  const auto merged = merge_sections(std::move(first), std::move(second));
  EXPECT_EQ(vormell::testing::shown(merged),
            R"({"Composition":{"CompositionType":"second"},"Datasheet":{"IssueDate":"first"}})");
}

}  // namespace
}  // namespace vormell::llm
