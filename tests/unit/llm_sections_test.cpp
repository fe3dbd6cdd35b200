#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "core/base/log.hpp"
#include "core/base/unicode.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/llm/repair.hpp"
#include "core/llm/sections.hpp"
#include "core/schema/record.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/unit/llm_test_support.hpp"
#include "tests/support/shown.hpp"

namespace vormell::llm {
namespace {

namespace fs = std::filesystem;
using vormell::testing::ScratchDir;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sheet as compact JSON and the skipped keys, or the error.
std::string outcome(const Result<ParsedSections>& r) {
  if (!r) return r.error().message();
  std::string out = vormell::testing::shown(r->sheet);
  for (const auto& s : r->skipped) out += " skipped:" + s;
  return out;
}

TEST(ParseLlmSections, EachRepairChainRescuesItsKindOfAnswer) {
  ScratchDir dir;
  const std::string dump = dir.file("raw.json");
  const struct {
    std::string answer;
    std::string outcome;
  } cases[] = {
      {"```json\n{\"Datasheet\":{\"IssueDate\":\"2024-01-02\"}}\n```", R"({"Datasheet":{"IssueDate":"2024-01-02"}})"},
      // Attempt 2: trailing commas, also two in a row; an answer cut off three objects deep.
      {R"({"Datasheet":{"RevisionDate":["a","b",],"IssueDate":"d",},})",
       R"({"Datasheet":{"IssueDate":"d","RevisionDate":["a","b"]}})"},
      {R"({"Datasheet":{"RevisionDate":["a",,]}})", R"({"Datasheet":{"RevisionDate":["a"]}})"},
      {R"({"Identification":{"TradeProductIdentity":{"TradeNameJP":"cut off)",
       R"({"Identification":{"TradeProductIdentity":{"TradeNameJP":"cut off"}}})"},
      // Attempt 3: a quoted word inside a text.
      {R"({"Datasheet":{"IssueDate":"the "new" date"}})", R"({"Datasheet":{"IssueDate":"the \"new\" date"}})"},
      // Attempt 4: an array closed twice.
      {R"({"Datasheet":{"RevisionDate":["1", "2"]]}})", R"({"Datasheet":{"RevisionDate":["1","2"]}})"},
      // Attempt 5: two records without a comma between them.
      {R"({"Datasheet":[{"IssueDate":"x"} {"IssueDate":"y"}]})", R"({"Datasheet":{"IssueDate":"x"}})"},
      // Beyond repair.
      {R"({"Datasheet":{"IssueDate":"x"}}})", "LLM response parse error: Invalid JSON: trailing characters"},
      {R"({"Datasheet":{"IssueDate":"x" "VersionNo":["1"]}})", "LLM response parse error: Invalid JSON: expected"},
      {R"([{"Datasheet":{}}])", "LLM response parse error: LLM output is not a JSON object"},
      {R"("text")", "LLM response parse error: LLM output is not a JSON object"},
  };
  for (const auto& c : cases) {
    const std::string got = outcome(parse_llm_sections(c.answer, dump));
    EXPECT_TRUE(got.starts_with(c.outcome)) << c.answer << "\n  gave " << got;
  }
}

// What an answer should read as: the first of the text and its repaired
// forms that parses, or the failure of the last form.
std::string first_form_that_parses(const std::string& answer, const std::string& dump) {
  const std::string t = strip_code_fences(answer);
  const std::string forms[] = {
      t, repair_json(t), repair_json(escape_inner_quotes(t)),
      repair_json(escape_inner_quotes(drop_unmatched_brackets(t))),
      repair_json(escape_inner_quotes(drop_unmatched_brackets(insert_missing_commas(t))))};
  for (const std::string& form : forms)
    if (json::parse(form)) return outcome(parse_llm_sections(form, dump));
  return "LLM response parse error: Invalid JSON: " + json::parse(forms[4]).error().text();
}

// Long answers are first tried on their start: each fault, before that
// start ends, across its end or after it, alone or with a later one, must
// still give what the whole answer gives.
TEST(ParseLlmSections, ALongAnswerReadsAsItsFirstFormThatParses) {
  ScratchDir dir;
  const std::string dump = dir.file("raw.json");
  std::string dates;
  for (int i = 0; i < 10000; ++i) dates += std::string(i ? ", " : "") + "\"2024-01-" + std::to_string(i % 28 + 1) + "\"";
  const std::string faults[][2] = {
      {R"({"Datasheet":{"VersionNo":["1",],)", R"("RevisionDate":[)" + dates + "]}}"},
      {R"({"Datasheet":{"VersionNo":["a "b" c"],)", R"("RevisionDate":[)" + dates + "]}}"},
      {R"({"Datasheet":{"VersionNo":["1"]],)", R"("RevisionDate":[)" + dates + "]}}"},
      {R"({"Datasheet":[{"VersionNo":["1"]} {"IssueDate":"y"}, {)", R"("RevisionDate":[)" + dates + "]}]}"},
      {R"({"Datasheet":{"RevisionDate":[)", dates + R"(],"VersionNo":["1"]]}})"},
      {R"({"Datasheet":{"RevisionDate":[)", dates + R"(],"VersionNo":["a "b" c"]}})"},
      {R"({"Datasheet":[{"VersionNo":["1",],)", R"("RevisionDate":[)" + dates + R"(]} {"IssueDate":"y"}]})"},
      {R"({"Datasheet":{"VersionNo":["1"]]]],)", R"("RevisionDate":[)" + dates + R"(]]}})"},
      {R"({"Datasheet":{"IssueDate":"x" "VersionNo":["1"],)", R"("RevisionDate":[)" + dates + "]}}"},
      {R"({"Datasheet":{"RevisionDate":[)", dates.substr(0, dates.size() - 7)},
      {R"({"Datasheet":{"VersionNo":["1"]}},)", R"("RevisionDate":[)" + dates + "]}}"},
      // Only the comma removal reads this one: a quote after an escaped
      // backslash and before a colon counts as inside its text.
      {R"({"Datasheet":{"VersionNo":["1",],"x\\":"y",)", R"("RevisionDate":[)" + dates + "]}}"},
  };
  // Blanks put the first fault before, across and after the end of the start tried first.
  std::vector<std::size_t> pads = {0, 32700, 32760, 32770, 32790, 40000};
  for (std::size_t pad = 32730; pad < 32746; ++pad) pads.push_back(pad);
  for (const std::size_t pad : pads) {
    for (const auto& [head, tail] : faults) {
      const std::size_t at = head.find(',') == std::string::npos ? head.size() : head.find(',');
      const std::string answer = head.substr(0, at) + std::string(pad, ' ') + head.substr(at) + tail;
      const std::string got = outcome(parse_llm_sections(answer, dump));
      const std::string want = first_form_that_parses(answer, dump);
      EXPECT_TRUE(got.starts_with(want)) << "pad " << pad << ", " << head << "\n  gave " << got.substr(0, 300)
                                         << "\n  want " << want.substr(0, 300);
    }
  }
}

TEST(ParseLlmSections, ASectionThatDoesNotFitIsSkippedAndTheOthersStay) {
  const struct {
    std::string answer;
    std::string outcome;
    std::vector<std::string> warnings;
  } cases[] = {
      {R"({"Datasheet":null,"Identification":{"TradeProductIdentity":{"TradeNameEN":"E"}}})",
       R"({"Identification":{"TradeProductIdentity":{"TradeNameEN":"E"}}} skipped:Datasheet)",
       {"Section 'Datasheet' skipped (schema mismatch): invalid type: null, expected struct Datasheet | value "
        "preview: null"}},
      {R"({"Datasheet":"2024","Composition":7})", R"({} skipped:Datasheet skipped:Composition)",
       {"Section 'Datasheet' skipped (schema mismatch): invalid type: string \"2024\", expected struct Datasheet | "
        "value preview: \"2024\"",
        "Section 'Composition' skipped (schema mismatch): invalid type: integer `7`, expected struct Composition | "
        "value preview: 7"}},
      // A record given as a list: the first object counts; an empty list or a list of
      // texts is the positional form.
      {R"({"Composition":[{"CompositionType":"単一物質"},{"CompositionType":"混合物"}]})",
       R"({"Composition":{"CompositionType":"単一物質"}})", {}},
      {R"({"Datasheet":["2024-01-01",null,null,null,"1.0",null]})",
       R"({"Datasheet":{"IssueDate":"2024-01-01","SDS-SchemaVersionNo":"1.0"}})", {}},
      {R"({"Datasheet":[]})", "{} skipped:Datasheet",
       {"Section 'Datasheet' skipped (schema mismatch): invalid length 0, expected struct Datasheet with 6 elements "
        "| value preview: []"}},
      // Keys are exact; what is not a member of the data sheet is dropped.
      {R"({"datasheet":{"IssueDate":"x"},"Extra":1})", "{}", {}},
  };
  for (const auto& c : cases) {
    log::ScopedLogCapture capture;
    EXPECT_EQ(outcome(parse_llm_sections(c.answer)), c.outcome) << c.answer;
    EXPECT_EQ(testing::messages(capture.events(), log::Level::Warn), c.warnings) << c.answer;
    for (const auto& e : capture.events()) EXPECT_EQ(e.target, "vormell_core::converter::llm");
  }
}

TEST(ParseLlmSections, LooseValuesAreRewrittenBeforeTheSectionsAreRead) {
  const struct {
    const char* answer;
    const char* outcome;
  } cases[] = {
      {R"({"PhysicalChemicalProperties":{"BasePhysicalChemicalProperties":{"Colour":{"AdditionalInfo":{"FullText":["無色"]}}}}})",
       R"({"PhysicalChemicalProperties":{"BasePhysicalChemicalProperties":{"Colour":"無色"}}})"},
      {R"({"PhysicalChemicalProperties":{"BasePhysicalChemicalProperties":{"Colour":{"Unit":"x"}}}})",
       "{} skipped:PhysicalChemicalProperties"},
      {R"({"StabilityReactivity":{"ConditionsToAvoid":["熱","火花"]}})",
       R"({"StabilityReactivity":{"ConditionsToAvoid":"熱\n火花"}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(parse_llm_sections(c.answer)), c.outcome) << c.answer;
}

TEST(ParseLlmSections, TheTwoListSectionsTakeOneObjectOrAList) {
  const struct {
    const char* answer;
    const char* outcome;
    std::vector<std::string> warnings;
  } cases[] = {
      {R"({"ToxicologicalInformation":{"AdditionalToxicologicalInformation":"x"}})",
       R"({"ToxicologicalInformation":[{"AdditionalToxicologicalInformation":"x"}]})", {}},
      {R"({"ToxicologicalInformation":[]})", R"({"ToxicologicalInformation":[]})", {}},
      {R"({"ToxicologicalInformation":null})", "{} skipped:ToxicologicalInformation",
       {"Section 'ToxicologicalInformation' skipped (schema mismatch): invalid type: null, expected a sequence | "
        "value preview: null"}},
      {R"({"ToxicologicalInformation":[{},null]})", "{} skipped:ToxicologicalInformation",
       {"Section 'ToxicologicalInformation' skipped (schema mismatch): invalid type: null, expected struct "
        "ToxicologicalInformation | value preview: [{},null]"}},
      {R"({"EcologicalInformation":{"AdditionalEcotoxInformation":"y"}})",
       R"({"EcologicalInformation":[{"AdditionalEcotoxInformation":"y"}]})", {}},
      {R"({"EcologicalInformation":"none"})", "{} skipped:EcologicalInformation",
       {"Section 'EcologicalInformation' skipped (schema mismatch): invalid type: string \"none\", expected a "
        "sequence | value preview: \"none\""}},
      // Line lists become one text outside AdditionalInfo.
      {R"({"DisposalConsiderations":{"FullText":["a","","b"],"AdditionalInfo":{"FullText":["c","d"]}}})",
       R"({"DisposalConsiderations":{"AdditionalInfo":{"FullText":["c","d"]},"FullText":"a\nb"}})", {}},
  };
  for (const auto& c : cases) {
    log::ScopedLogCapture capture;
    EXPECT_EQ(outcome(parse_llm_sections(c.answer)), c.outcome) << c.answer;
    EXPECT_EQ(testing::messages(capture.events(), log::Level::Warn), c.warnings) << c.answer;
  }
}

TEST(ParseLlmSections, TheValuePreviewIsCutAtTwoHundredCharacters) {
  const std::string long_text(300, 'x');
  log::ScopedLogCapture capture;
  ASSERT_TRUE(parse_llm_sections("{\"Datasheet\":[\"a\",\"" + long_text + "\",3]}"));
  const auto warnings = testing::messages(capture.events(), log::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  const std::string preview = "[\"a\",\"" + std::string(194, 'x');
  EXPECT_TRUE(warnings[0].ends_with(" | value preview: " + preview)) << warnings[0];
}

TEST(ParseLlmSections, AnUnparsableAnswerIsDumpedAndReported) {
  ScratchDir dir;
  const fs::path dump = dir / "sds_llm_raw_error.json";
  // A link planted at the dump's path is replaced, never written through.
  const std::string victim = dir.write("victim", "keep me");
  fs::create_symlink(victim, dump);
  const std::string answer = "{\"k\":\"" + std::string(200, 'x') + "日本\",\"n\":1 \"b\":2}";
  log::ScopedLogCapture capture;
  const auto r = parse_llm_sections("```json\n" + answer + "\n```", dump.string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "LLM response parse error: Invalid JSON: expected `,` or `}` at line 1 column 221\n"
                                 "Raw (first 500 chars): " + answer);
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(dump));
  EXPECT_EQ(read_file(dump), answer);
  struct stat st{};
  ASSERT_EQ(::stat(dump.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  // The column counts bytes; the excerpt starts 120 characters before the
  // quote of b (character 216) and holds up to 240.
  EXPECT_EQ(testing::messages(capture.events(), log::Level::Warn),
            (std::vector<std::string>{
                "JSON parse error near col 220: ..." + std::string(110, 'x') + "日本\",\"n\":1 \"b\":2}...",
                "Full raw JSON written to " + dump.string()}));
}

TEST(ParseLlmSections, TheExcerptFollowsTheLineAndTheRawTextIsFiveHundredCharacters) {
  ScratchDir dir;
  const std::string answer = "{\n\"a\":\"" + std::string(600, 'y') + "\",\n \"b\":1\n \"c\":2}";
  log::ScopedLogCapture capture;
  const auto r = parse_llm_sections(answer, dir.file("dump"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().ends_with("Raw (first 500 chars): " + answer.substr(0, 500)));
  const auto warnings = testing::messages(capture.events(), log::Level::Warn);
  ASSERT_EQ(warnings.size(), 2u);
  // Line 4, column 2: the quote before c.
  const std::size_t at = answer.find("\"c\"");
  EXPECT_EQ(warnings[0], "JSON parse error near col 1: ..." + answer.substr(at - 120, 240) + "...");
}

TEST(ParseLlmSections, AnEmptyAnswerLeavesAnEmptyDumpAndNoPlace) {
  ScratchDir dir;
  log::ScopedLogCapture capture;
  const auto r = parse_llm_sections(" \n", dir.file("dump"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("LLM response parse error: Invalid JSON: "));
  EXPECT_TRUE(r.error().message().ends_with("\nRaw (first 500 chars): "));
  EXPECT_EQ(read_file(dir / "dump"), "");
  EXPECT_EQ(testing::messages(capture.events(), log::Level::Warn),
            std::vector<std::string>{"Full raw JSON written to " + dir.file("dump")});
}

TEST(ParseLlmSections, ADumpThatCannotBeWrittenIsSaidSo) {
  ScratchDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {dir.file("missing/dump.json"), "No such file or directory"},
      // What is not a file stays: a device or a pipe is never replaced.
      {fifo, "not a regular file"},
      {dir.path().string(), "not a regular file"},
  };
  for (const auto& c : cases) {
    log::ScopedLogCapture capture;
    ASSERT_FALSE(parse_llm_sections("nope", c.path));
    EXPECT_EQ(testing::messages(capture.events(), log::Level::Warn),
              (std::vector<std::string>{"JSON parse error near col 1: ...nope...",
                                        "Raw JSON could not be written to " + c.path + ": " + c.why}));
  }
  struct stat st{};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Bytes that are no UTF-8 become replacement characters before anything is
// read, whichever way the answer is read and wherever the bytes stand: in a
// text, in the blanks after a fence, or as two halves of a character with a
// bracket between them that a repair drops.
TEST(ParseLlmSections, BytesThatAreNoUtf8AreReplacedBeforeTheAnswerIsRead) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string answer;
    std::string outcome;
  } cases[] = {
      {"{\"Datasheet\":{\"IssueDate\":\"a\xFF" "b\"}}", "{\"Datasheet\":{\"IssueDate\":\"a" + fffd + "b\"}}"},
      {"{\"Datasheet\":{\"IssueDate\":\"x\"}}\n\xC9", "LLM response parse error: Invalid JSON: trailing characters"},
      {"```json\n{\"Datasheet\":{\"IssueDate\":\"\xE3\x81\x82\"}}\n```",
       "{\"Datasheet\":{\"IssueDate\":\"\xE3\x81\x82\"}}"},
      {"{\"Datasheet\":{\"VersionNo\":[\"1\"]],\"IssueDate\":\"say \"hi\xE3]\x81\x82\" ok\"}}",
       "{\"Datasheet\":{\"IssueDate\":\"say \\\"hi" + fffd + fffd + fffd + "\\\" ok\",\"VersionNo\":[\"1\"]}}"},
      // The same with the halves whole: the repaired form reads as it is.
      {"{\"Datasheet\":{\"VersionNo\":[\"1\"]],\"IssueDate\":\"say \"hi\xE3\x81\x82\" ok\"}}",
       "{\"Datasheet\":{\"IssueDate\":\"say \\\"hi\xE3\x81\x82\\\" ok\",\"VersionNo\":[\"1\"]}}"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    EXPECT_TRUE(outcome(parse_llm_sections(c.answer, dir.file("dump"))).starts_with(c.outcome)) << c.answer;
  }
}

}  // namespace
}  // namespace vormell::llm

namespace vormell::llm {
namespace {

// A long answer of many small values, the kind whose tree would cost many
// times its size, is read straight from its text.
TEST(ReadAnswerText, AMillionCompositionEntriesAreReadWithoutATree) {
  std::string answer = R"({"Composition": {"CompositionAndConcentration": [)";
  const std::string entry = R"({"SMILES":")" + std::string(43, 'C') + R"("})";
  for (int i = 0; i < 1'000'000; ++i) answer += (i == 0 ? "" : ",") + entry;
  answer += "]}}";
  ASSERT_GT(answer.size(), 55'000'000u);
  const auto text = read_answer_text(answer);
  ASSERT_TRUE(text.has_value());
  ASSERT_TRUE(text->sheet.Composition && text->sheet.Composition->CompositionAndConcentration);
  EXPECT_EQ(text->sheet.Composition->CompositionAndConcentration->size(), 1'000'000u);
  EXPECT_TRUE(text->skipped.empty());
}

}  // namespace
}  // namespace vormell::llm
