/*
 * Tests the correction pass over a parsed data sheet. collect_invalid_codes lists bad hazard
 * codes, precautionary codes and CAS numbers. run_correction_pass repairs CAS check digits
 * locally, then asks a model once about the remaining H and P codes and applies its JSON answer.
 * FakeModel stands in for the model: it records the prompts it was given and returns one scripted
 * answer, so each test can check the exact request, the notes, the rewritten sheet and any log.
 * The last test sends the same pass through a real client to loopback services of both protocols.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/log.hpp"
#include "core/corrector/correction.hpp"
#include "core/schema/root.hpp"
#include "tests/support/llm_fake.hpp"
#include "tests/unit/llm_test_support.hpp"

namespace vormell::corrector {
namespace {

// Parses a sheet for a test. A parse failure is recorded against the test and an empty sheet is
// returned, so the test goes on and fails on its own expectations.
schema::SdsRoot sheet_of(const std::string& json) {
  auto sheet = schema::read_sds(json);
  if (!sheet) ADD_FAILURE() << sheet.error().text() << " in " << json;
  return sheet ? std::move(*sheet) : schema::SdsRoot{};
}

// The model, scripted: what it was asked, and its one answer.
struct FakeModel {
  // Defaults to an empty list, the answer under which every code stays as it is.
  Result<std::string> answer = std::string("[]");
  int calls = 0;
  std::string system, user;

  // The returned function captures `this`, so the FakeModel must outlive the pass that calls it.
  // Every call overwrites system and user, so they hold the last request.
  AskModel ask() {
    return [this](std::string_view s, std::string_view u) -> Result<std::string> {
      ++calls;
      system = s;
      user = u;
      return answer;
    };
  }
};

// Builds sheet JSON from the given hazard statement list and precautionary object; the
// precautionary part defaults to an empty object.
std::string labelled(const std::string& statements, const std::string& precautionary = "{}") {
  return R"({"HazardIdentification": {"HazardLabelling": {"HazardStatement": )" + statements +
         R"(, "PrecautionaryStatements": )" + precautionary + "}}}";
}

// Renders each hazard statement as code/text, with "-" for a missing part. It dereferences the
// optionals, so it may only be given sheets that have a hazard statement list.
std::vector<std::string> hazard_codes(const schema::SdsRoot& sheet) {
  std::vector<std::string> out;
  for (const auto& s : *sheet.HazardIdentification->HazardLabelling->HazardStatement)
    out.push_back(std::string(s.HazardStatementCode.value_or("-")) + "/" + std::string(s.FullText.value_or("-")));
  return out;
}

// The expected order is hazard codes, then precautionary codes, then CAS numbers. Prevention comes
// before Disposal although the JSON gives Disposal first. A statement without a code is skipped,
// and lower-case "h225" and "p210" are not reported. "64-17-5 " with its trailing blank is not
// reported either; only "50-00-1" fails its check digit.
TEST(Corrector, CollectsHazardThenPrecautionaryThenCas) {
  const auto sheet = sheet_of(R"({"HazardIdentification": {"HazardLabelling": {
      "HazardStatement": [{"FullText": "no code"}, {"HazardStatementCode": "h225"}, {"HazardStatementCode": "H999", "FullText": "x"}],
      "PrecautionaryStatements": {"Disposal": [{"PrecautionaryStatementCode": "P504"}],
                                  "Prevention": [{"PrecautionaryStatementCode": "p210"}, {"PrecautionaryStatementCode": "P301+"}]}}},
      "Composition": {"CompositionAndConcentration": [{}, {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno":
          {"FullText": ["64-17-5", "50-00-1", "64-17-5 "]}}}}]}})");
  const std::vector<InvalidCode> expected = {
      {InvalidCode::Kind::Hazard, "H999", "x", 2},
      {InvalidCode::Kind::Precautionary, "P301+", std::nullopt, 1, PrecautionaryCategory::Prevention},
      {InvalidCode::Kind::Precautionary, "P504", std::nullopt, 0, PrecautionaryCategory::Disposal},
      {InvalidCode::Kind::CasCheckDigit, "50-00-1", std::nullopt, 1, {}, 0},
  };
  EXPECT_EQ(collect_invalid_codes(sheet), expected);
  // A sheet without sections gives an empty list rather than failing.
  EXPECT_EQ(collect_invalid_codes(schema::SdsRoot{}), std::vector<InvalidCode>{});
}

TEST(Corrector, NoDefectNoRequest) {
  auto sheet = sheet_of(labelled(R"([{"HazardStatementCode": "H225"}])"));
  FakeModel model;
  // The list is collected before the pass changes the sheet; the pass takes it as input.
  const auto codes = collect_invalid_codes(sheet);
  const auto outcome = run_correction_pass(sheet, "text", codes, model.ask());
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(codes.empty());
  EXPECT_TRUE(outcome->notes.empty());
  EXPECT_EQ(model.calls, 0);
}

// CAS check digits are recomputed without the model. For 50-00-1, the digits from the right (0, 0,
// 0, 5) weighted 1 to 4 sum to 20, whose last digit 0 gives 50-00-0. For 7732-18-4, the sum
// 8+2+6+12+35+42=105 gives 7732-18-5.
TEST(Corrector, CasRepairsNeedNoRequest) {
  auto sheet = sheet_of(R"({"Composition": {"CompositionAndConcentration": [
      {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["50-00-1", "7732-18-4", "50-00-1"]}}}},
      {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["7732-18-4", "50-00-1"]}}}}]}})");
  FakeModel model;
  const auto outcome = run_correction_pass(sheet, "text", collect_invalid_codes(sheet), model.ask());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(model.calls, 0);
  // A number standing twice is replaced twice by its first item; the second finds nothing.
  EXPECT_EQ(outcome->notes, (std::vector<std::string>{"CAS corrected: '50-00-1' → '50-00-0' (composition[0])",
                                                     "CAS corrected: '50-00-1' → '50-00-0' (composition[0])",
                                                     "CAS corrected: '7732-18-4' → '7732-18-5' (composition[0])",
                                                     "CAS corrected: '7732-18-4' → '7732-18-5' (composition[1])",
                                                     "CAS corrected: '50-00-1' → '50-00-0' (composition[1])"}));
  // One written number per note, in the same order.
  EXPECT_EQ(outcome->written_cas,
            (std::vector<std::string>{"50-00-0", "50-00-0", "7732-18-5", "7732-18-5", "50-00-0"}));
  const auto& entries = *sheet.Composition->CompositionAndConcentration;
  EXPECT_EQ(*entries[0].SubstanceIdentifiers->SubstanceIdentity->CASno->FullText,
            (schema::TextList{"50-00-0", "7732-18-5", "50-00-0"}));
  EXPECT_EQ(*entries[1].SubstanceIdentifiers->SubstanceIdentity->CASno->FullText,
            (schema::TextList{"7732-18-5", "50-00-0"}));
  // Only the last character changes: "64-17-9" with digit 5 gives "64-17-5".
  EXPECT_EQ(replace_check_digit("64-17-9", 5), "64-17-5");
}

TEST(Corrector, RequestText) {
  auto sheet = sheet_of(labelled(R"([{"HazardStatementCode": "h999", "FullText": "引火性\n\"液体\""}])",
                                 R"({"Storage": [{"PrecautionaryStatementCode": "P999"}]})"));
  FakeModel model;
  ASSERT_TRUE(
      run_correction_pass(sheet, "1. 製品\n2. 危険有害性の要約 H225\n3. 組成", collect_invalid_codes(sheet), model.ask()));
  ASSERT_EQ(model.calls, 1);
  // The system prompt is fixed text that does not depend on the sheet.
  EXPECT_EQ(model.system,
            "You are a GHS hazard/precautionary code validator. Respond ONLY with a valid JSON array — no markdown, "
            "no prose, no code fences.");
  // size() counts bytes, so the em dash counts as three and the check pins the exact encoding.
  EXPECT_EQ(model.system.size(), 130u);
  // The excerpt starts at the "2." heading and stops before "3.". Each invalid code goes into a
  // compact JSON array with its keys in alphabetical order. The code is kept as written ("h999"),
  // non-ASCII text is left unescaped, and newline and quote are escaped. A missing text becomes
  // "", and a precautionary code's type names its category.
  EXPECT_EQ(model.user,
            "Source document excerpt (Section 2, ≤500 chars):\n"
            "<excerpt>\n"
            "2. 危険有害性の要約 H225\n"  // the excerpt ends where the next heading begins
            "\n"
            "</excerpt>\n"
            "\n"
            "The following GHS codes were extracted but are not in the official GHS code list:\n"
            R"([{"full_text":"引火性\n\"液体\"","invalid":"h999","type":"H-code"},)"
            R"j({"full_text":"","invalid":"P999","type":"P-code (Storage)"}])j"
            "\n\n"
            "For each invalid code, reply with exactly one JSON object:\n"
            R"({"original": "<invalid>", "corrected": "<valid GHS code>", "reason": "<brief>"})"
            "\n"
            R"(If no valid GHS code can be determined from the document, use null for "corrected".)"
            "\n"
            "Reply ONLY with the JSON array.");
}

// A heading found mid-text starts the excerpt and the next heading ends it, in English or
// Japanese. Without a heading the text is taken from its start. The result is never longer than
// 500 bytes.
TEST(Corrector, Excerpt) {
  struct Case {
    std::string source;
    std::string excerpt;
  };
  const std::string korean(300, 'k');
  // 499 ASCII bytes plus two 3-byte characters make 505 bytes. A cut at 500 would fall inside the
  // first character, so the excerpt stops at 499.
  const std::string hangul = std::string(499, 'a') + "위험";  // the cut falls inside a character
  const Case cases[] = {
      {"intro Section 2 Hazard Identification\nH225\nSection 3 Composition", "Section 2 Hazard Identification\nH225\n"},
      {"第2項 危険\n第3項", "第2項 危険\n"},
      {"2. 3. too close to count Composition", "2. 3. too close to count "},  // "3." lies within 10 bytes
      {korean, korean},
      {hangul, std::string(499, 'a')},
      {"Section 2 " + std::string(2000, 'x'), ("Section 2 " + std::string(2000, 'x')).substr(0, 500)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(section2_excerpt(c.source), c.excerpt) << c.source.substr(0, 40);
}

// One scripted answer and what it must leave behind: the notes in order and every hazard statement
// afterwards.
struct ApplyCase {
  const char* name;
  std::string sheet;
  std::string answer;
  std::vector<std::string> notes;
  std::vector<std::string> hazards_after;  // code/full text of each hazard statement
};

TEST(Corrector, AppliesTheAnswer) {
  // Matching is by exact text, so "H999" in the answer does not match "h999" in the sheet. An
  // answer may be fenced or wrapped in prose, and an entry may be a three-element array
  // ["original", corrected, reason]. A correction is upper-cased when written, so "h225" becomes
  // "H225".
  const ApplyCase cases[] = {
      {"case differs: no match, kept", labelled(R"([{"HazardStatementCode": "h999"}])"),
       R"([{"original": "H999", "corrected": "H225"}])",
       {"H-code 'h999': not in LLM correction response; kept as-is."}, {"h999/-"}},
      {"fenced answer with prose after it",
       labelled(R"([{"HazardStatementCode": "H999", "FullText": "a"}])"),
       "```json\r\n[{\"original\": \"H999\", \"corrected\": \"h225\", \"reason\": \"typo\"}]\r\n```\nHope this helps",
       {"H-code corrected: 'H999' → 'H225' at HazardStatement[0]"}, {"H225/a"}},
      {"prose around the array", labelled(R"([{"HazardStatementCode": "H999"}])"),
       "Here you go: [[\"H999\", null, \"none\"]] done.",
       {"H-code 'H999' deleted from HazardStatement[0] (LLM: no valid replacement found)"}, {}},
      {"an empty answer keeps everything",
       labelled(R"([{"HazardStatementCode": "H999"}])", R"({"Response": [{"PrecautionaryStatementCode": "P999"}]})"),
       "[]",
       {"H-code 'H999': not in LLM correction response; kept as-is.",
        "P-code 'P999': not in LLM correction response; kept as-is."},
       {"H999/-"}},
      {"a code without replacement goes; its statement goes only without text",
       labelled(R"([{"HazardStatementCode": "H998", "FullText": "a"}, {"HazardStatementCode": "H225", "FullText": "b"},
                   {"HazardStatementCode": "H999"}, {"HazardStatementCode": "H997", "FullText": " \u3000"},
                   {"HazardStatementCode": "H996", "FullText": "e"}])"),
       R"([{"original": "H998", "corrected": null}, {"original": "H999"}, {"original": "H997", "corrected": null},
           {"original": "H996", "corrected": null}])",
       {"H-code 'H998' deleted from HazardStatement[0] (LLM: no valid replacement found)",
        "H-code 'H999' deleted from HazardStatement[2] (LLM: no valid replacement found)",
        "H-code 'H997' deleted from HazardStatement[3] (LLM: no valid replacement found)",
        "H-code 'H996' deleted from HazardStatement[4] (LLM: no valid replacement found)"},
       {"-/a", "H225/b", "-/e"}},
      {"the same code twice shares one entry; a later entry wins",
       labelled(R"([{"HazardStatementCode": "H999"}, {"HazardStatementCode": "H999"}])"),
       R"([{"original": "H999", "corrected": "H300"}, {"original": "H999", "corrected": "H301"}])",
       {"H-code corrected: 'H999' → 'H301' at HazardStatement[0]",
        "H-code corrected: 'H999' → 'H301' at HazardStatement[1]"},
       {"H301/-", "H301/-"}},
      {"a suggestion that is also invalid", labelled(R"([{"HazardStatementCode": "H999"}])"),
       R"([{"original": "H999", "corrected": "H300+H310"}])",
       {"H-code 'H999': LLM suggested 'H300+H310' which is also invalid; kept original."}, {"H999/-"}},
  };
  // Every case asks the model exactly once, since each sheet holds at least one invalid code.
  for (const auto& c : cases) {
    auto sheet = sheet_of(c.sheet);
    FakeModel model;
    // A Result built from text counts as a successful call, so these cases test the handling of
    // the answer alone.
    model.answer = c.answer;
    const auto outcome = run_correction_pass(sheet, "source", collect_invalid_codes(sheet), model.ask());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(model.calls, 1) << c.name;
    EXPECT_EQ(outcome->notes, c.notes) << c.name;
    EXPECT_EQ(hazard_codes(sheet), c.hazards_after) << c.name;
  }
}

// p999 in Prevention and P999 in Disposal are distinct codes to the matcher, so each gets its own
// answer. Of the Prevention codes, p999 is corrected and upper-cased, and P998 keeps its statement
// because it has text "c". P997 has no text, so its statement goes and Prevention shrinks from
// four entries to three. The notes still give the old indexes 2 and 3.
TEST(Corrector, TwoCodesInOnePrecautionaryList) {
  auto sheet = sheet_of(labelled(R"([{"HazardStatementCode": "H999"}])",
                                 R"({"Prevention": [{"PrecautionaryStatementCode": "p999", "FullText": "a"},
      {"PrecautionaryStatementCode": "P210"}, {"PrecautionaryStatementCode": "P998", "FullText": "c"},
      {"PrecautionaryStatementCode": "P997"}],
      "Disposal": [{"PrecautionaryStatementCode": "P999"}]})"));
  FakeModel model;
  model.answer = std::string(R"([{"original": "p999", "corrected": "p280"}, {"original": "P998", "corrected": null},
                                 {"original": "P997", "corrected": null}, {"original": "H999", "corrected": null},
                                 {"original": "P999", "corrected": "P999"}])");
  const auto outcome = run_correction_pass(sheet, "source", collect_invalid_codes(sheet), model.ask());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->notes,
            (std::vector<std::string>{
                "H-code 'H999' deleted from HazardStatement[0] (LLM: no valid replacement found)",
                "P-code corrected: 'p999' → 'P280' at PrecautionaryStatements.Prevention[0]",
                "P-code 'P998' deleted from PrecautionaryStatements.Prevention[2] (LLM: no valid replacement found)",
                "P-code 'P997' deleted from PrecautionaryStatements.Prevention[3] (LLM: no valid replacement found)",
                "P-code 'P999': LLM suggested 'P999' which is also invalid; kept original."}));
  // The only hazard statement had no text, so deleting H999 leaves an empty list.
  EXPECT_EQ(hazard_codes(sheet), std::vector<std::string>{});
  const auto& ps = *sheet.HazardIdentification->HazardLabelling->PrecautionaryStatements;
  ASSERT_EQ(ps.Prevention->size(), 3u);
  EXPECT_EQ((*ps.Prevention)[0].PrecautionaryStatementCode, "P280");
  EXPECT_EQ((*ps.Prevention)[0].FullText, "a");
  EXPECT_EQ((*ps.Prevention)[1].PrecautionaryStatementCode, "P210");
  EXPECT_EQ((*ps.Prevention)[2].PrecautionaryStatementCode, std::nullopt);  // the text stays without its code
  EXPECT_EQ((*ps.Prevention)[2].FullText, "c");
  // P999 was answered with itself, which is still invalid, so the original stays.
  EXPECT_EQ((*ps.Disposal)[0].PrecautionaryStatementCode, "P999");
}

// Whatever goes wrong with the answer or the call, the CAS repair made before the request stands
// and the H code stays untouched. The pass still succeeds, adding one note and logging one
// warning.
TEST(Corrector, FailuresLeaveCodesAndOneNote) {
  const std::string fixed_before = "CAS corrected: '50-00-1' → '50-00-0' (composition[0])";
  struct Case {
    Result<std::string> answer;
    std::string error;
  };
  // The answer is cut from its first '[' to its last ']'. With neither bracket, or with ']' first
  // as in "] then [", it fails before parsing. "[] and [x]" is cut to the whole text, which parses
  // "[]" and then finds trailing characters at column 4.
  const Case cases[] = {
      {std::string("no brackets"), "no '[' in LLM response"},
      {std::string("[ unfinished"), "no ']' in LLM response"},
      {std::string("] then ["), "malformed JSON array in LLM response"},
      {std::string(R"([{"corrected": "H225"}])"),
       R"(parse correction JSON: missing field `original` at line 1 column 22 — raw: [{"corrected": "H225"}])"},
      {std::string(R"([{"original": "H999", "original": "H998"}])"),
       R"(parse correction JSON: duplicate field `original` at line 1 column 32 — raw: [{"original": "H999", "original": "H998"}])"},
      {std::string(R"([["H999", null]])"),
       R"(parse correction JSON: invalid length 2, expected struct CorrectionEntry with 3 elements at line 1 column 15 — raw: [["H999", null]])"},
      {std::string(R"([5])"), "parse correction JSON: invalid type: integer `5`, expected struct CorrectionEntry at line 1 column 2 — raw: [5]"},
      {std::string(R"([{"original": 5}])"),
       "parse correction JSON: invalid type: integer `5`, expected a string at line 1 column 15 — raw: [{\"original\": 5}]"},
      {std::string("[] and [x]"), "parse correction JSON: trailing characters at line 1 column 4 — raw: [] and [x]"},
      {fail(ConvertError::llm_api(500, "{\"error\": \"overloaded\"}")), ""},
  };
  for (const auto& c : cases) {
    auto sheet = sheet_of(R"({"HazardIdentification": {"HazardLabelling": {"HazardStatement": [{"HazardStatementCode": "H999"}]}},
        "Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["50-00-1"]}}}}]}})");
    FakeModel model;
    model.answer = c.answer;
    // Captures log events only while it lives, so the count below covers this pass alone.
    log::ScopedLogCapture capture;
    const auto outcome = run_correction_pass(sheet, "source", collect_invalid_codes(sheet), model.ask());
    ASSERT_TRUE(outcome);
    // For the failed call the table leaves the text empty, and the note must carry the call's own
    // error message instead.
    const std::string e = c.answer ? c.error : c.answer.error().message();
    EXPECT_EQ(outcome->notes, (std::vector<std::string>{
                                 fixed_before, "Correction pass: LLM call failed (" + e + "); H/P-code corrections skipped."}))
        << e;
    EXPECT_EQ(outcome->written_cas, std::vector<std::string>{"50-00-0"});
    EXPECT_EQ(hazard_codes(sheet), std::vector<std::string>{"H999/-"});
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u) << e;
    EXPECT_EQ(events[0].level, log::Level::Warn);
    EXPECT_EQ(events[0].target, "vormell_core::converter::corrector");
    EXPECT_EQ(events[0].message, "correction pass: LLM call failed — " + e);
  }
}

// The same pass through the client against a loopback service of each protocol.
TEST(Corrector, ThroughTheClient) {
  for (const char* backend : {"anthropic", "openai"}) {
    const bool anthropic = std::string_view(backend) == "anthropic";
    const std::string answer = R"([{"original": "H999", "corrected": "H225", "reason": "typo"}])";
    test::FakeLlmService fake([&](const test::LlmRequest&, std::size_t) {
      return test::LlmReply{200, anthropic ? test::anthropic_body(answer) : test::openai_body(answer)};
    });
    auto sheet = sheet_of(labelled(R"([{"HazardStatementCode": "H999", "FullText": "flammable"}])"));
    const auto outcome = run_correction_pass(sheet, "Section 2 flammable", collect_invalid_codes(sheet),
                                             llm::testing::client_for(fake, backend));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->notes, std::vector<std::string>{"H-code corrected: 'H999' → 'H225' at HazardStatement[0]"})
        << backend;
    EXPECT_EQ(hazard_codes(sheet), std::vector<std::string>{"H225/flammable"}) << backend;
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u) << backend;
    EXPECT_NE(requests[0].body.find("not in the official GHS code list"), std::string::npos) << backend;
  }

  // A 400 from the service becomes the pass's single note, carrying the service's body text, and
  // the code stays.
  test::FakeLlmService failing([](const test::LlmRequest&, std::size_t) {
    return test::LlmReply{400, R"({"error": "bad request"})"};
  });
  auto sheet = sheet_of(labelled(R"([{"HazardStatementCode": "H999"}])"));
  const auto outcome = run_correction_pass(sheet, "text", collect_invalid_codes(sheet),
                                           llm::testing::client_for(failing, "anthropic"));
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->notes.size(), 1u);
  EXPECT_TRUE(outcome->notes[0].starts_with("Correction pass: LLM call failed (")) << outcome->notes[0];
  EXPECT_NE(outcome->notes[0].find("bad request"), std::string::npos) << outcome->notes[0];
  EXPECT_EQ(hazard_codes(sheet), std::vector<std::string>{"H999/-"});
}

}  // namespace
}  // namespace vormell::corrector
