// The answer read straight from its text gives what its parsed tree gives,
// on loose answers and on those answers cut and spliced at random. (The
// repairs, skips and dumps of the section reader: llm_sections_test.cpp.)
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/unicode.hpp"
#include "core/json/write.hpp"
#include "core/llm/repair.hpp"
#include "core/llm/sections.hpp"
#include "core/schema/record.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/shown.hpp"

namespace vormell::llm {
namespace {

using vormell::testing::ScratchDir;

// The sheet as compact JSON and the skipped keys, or the error.
std::string outcome(const Result<ParsedSections>& r) {
  if (!r) return r.error().message();
  std::string out = testing::shown(r->sheet);
  for (const auto& s : r->skipped) out += " skipped:" + s;
  return out;
}

// An answer read straight from its text must give what its tree gives;
// where the text alone cannot tell, the tree decides.
void expect_text_reads_as_tree(const std::string& answer, const std::string& dump, bool text_reads) {
  const std::string tree = outcome(read_answer_tree(answer, dump));
  const auto text = read_answer_text(answer);
  EXPECT_EQ(text.has_value(), text_reads) << answer << "\n  tree gave " << tree;
  if (text) {
    EXPECT_TRUE(text->skipped.empty()) << answer;
    EXPECT_EQ(outcome(*text), tree) << answer;
  }
  EXPECT_EQ(outcome(parse_llm_sections(answer, dump)), tree) << answer;
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct LooseCase {
  std::string answer;
  bool text_reads;
  std::string outcome;
};

const std::vector<LooseCase>& loose_cases() {
  const std::string cas = R"({"Composition":{"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":)";
  const std::string base = R"({"PhysicalChemicalProperties":{"BasePhysicalChemicalProperties":)";
  static const std::vector<LooseCase> cases = {
      // Lines under each joined key: a plain text, a text of joined lines, a
      // list of texts; empty lines left out.
      {R"({"StabilityReactivity":{"ReactivityDescription":["r1","r2"],"StabilityDescription":["s"],)"
       R"("ConditionsToAvoid":["熱","","火花"],"MaterialsToAvoid":["酸","塩基"]}})",
       true,
       R"({"StabilityReactivity":{"ConditionsToAvoid":"熱\n火花","MaterialsToAvoid":"酸\n塩基",)"
       R"("ReactivityDescription":"r1\nr2","StabilityDescription":"s"}})"},
      {R"({"StabilityReactivity":{"MaterialsToAvoid":"酸","ConditionsToAvoid":""}})", true,
       R"({"StabilityReactivity":{"ConditionsToAvoid":"","MaterialsToAvoid":"酸"}})"},
      {R"({"StabilityReactivity":{"HazardousDecompositionProducts":{"Substance":["CO","","CO2"]}}})", true,
       R"({"StabilityReactivity":{"HazardousDecompositionProducts":{"Substance":"CO\nCO2"}}})"},
      {cas + R"({"FullText":["64-17-5","","7732-18-5"]}}}}})", true,
       cas + R"({"FullText":["64-17-5\n7732-18-5"]}}}}})"},
      {cas + R"({"FullText":["",""]}}}}})", true, cas + "{}}}}}"},
      {R"({"DisposalConsiderations":{"FullText":["a","","b"]}})", true,
       R"({"DisposalConsiderations":{"FullText":"a\nb"}})"},
      // Only empty lines join to an empty text; no line at all stays a list;
      // a list with other values than texts stays as it is.
      {R"({"StabilityReactivity":{"ConditionsToAvoid":["",""]}})", false,
       R"({"StabilityReactivity":{"ConditionsToAvoid":""}})"},
      {R"({"StabilityReactivity":{"ConditionsToAvoid":[]}})", false, "{} skipped:StabilityReactivity"},
      {R"({"StabilityReactivity":{"ConditionsToAvoid":["a",1]}})", false, "{} skipped:StabilityReactivity"},
      {R"({"DisposalConsiderations":{"FullText":["a",{}]}})", false, "{} skipped:DisposalConsiderations"},
      // AdditionalInfo keeps its lists, at every depth and in each item of a
      // list; what is inside its members does not.
      {cas + R"({"FullText":["x","y"],"AdditionalInfo":{"FullText":["a","b"]}}}}}})", true,
       cas + R"({"AdditionalInfo":{"FullText":["a","b"]},"FullText":["x\ny"]}}}}})"},
      {R"({"Composition":{"AdditionalInfo":{"FullText":["c","d"]},"SubstanceIdentifiers":{"AdditionalInfo":)"
       R"({"FullText":["e","f"]}}}})",
       true,
       R"({"Composition":{"AdditionalInfo":{"FullText":["c","d"]},"SubstanceIdentifiers":{"AdditionalInfo":)"
       R"({"FullText":["e","f"]}}}})"},
      {R"({"Composition":{"SubstanceIdentifiers":{"SubstanceIdentity":{"OtherNo":[{"IdentityName":"EC",)"
       R"("FullText":["x","y"],"AdditionalInfo":{"FullText":["p","q"]}},{"FullText":"z"}]}}}})",
       true,
       R"({"Composition":{"SubstanceIdentifiers":{"SubstanceIdentity":{"OtherNo":[{"AdditionalInfo":)"
       R"({"FullText":["p","q"]},"FullText":"x\ny","IdentityName":"EC"},{"FullText":"z"}]}}}})"},
      // A record given as an array: its items are no members by key, and
      // an object among them is read as any object outside AdditionalInfo.
      {cas + R"([["a","b"],{"FullText":["c","d"]}]}}}})", true,
       cas + R"({"AdditionalInfo":{"FullText":["c\nd"]},"FullText":["a","b"]}}}}})"},
      {R"({"Datasheet":{"AdditionalInfo":["n",["a","b"]]}})", true,
       R"({"Datasheet":{"AdditionalInfo":{"FullText":["a","b"],"ItemName":"n"}}})"},
      // Colour, odour and state given as objects, with a text and without.
      {base + R"({"Colour":{"AdditionalInfo":{"FullText":["無色"]}},"Odour":{"FullText":"甘い"},)"
              R"("PhysicalState":{"FullText":[" ","液体",2,"固体"]}}}})",
       true,
       base + R"({"Colour":"無色","Odour":"甘い","PhysicalState":"液体\n固体"}}})"},
      {base + R"({"Colour":{"FullText":"  ","AdditionalInfo":{"FullText":["白"]}}}}})", true,
       base + R"({"Colour":"白"}}})"},
      {base + R"({"Colour":{"Unit":"x"}}}})", false, "{} skipped:PhysicalChemicalProperties"},
      {base + R"({"Odour":{"FullText":[" "]}}}})", false, "{} skipped:PhysicalChemicalProperties"},
      {base + R"({"Colour":["白"]}}})", false, "{} skipped:PhysicalChemicalProperties"},
      // Members read from a tree of their own are rewritten as in the whole
      // answer's tree: the object among the flammability texts is written
      // out with its lines joined, and an AdditionalInfo in it keeps them.
      {R"({"PhysicalChemicalProperties":{"Flammability":[{"FullText":["c","d"]},)"
       R"({"AdditionalInfo":{"FullText":["a","b"]}},"e"]}})",
       true, R"({"PhysicalChemicalProperties":{"Flammability":["{\"FullText\":\"c\\nd\"}","a / b","e"]}})"},
      {R"({"HandlingAndStorage":{"Storage":{"ConditionsForSafeStorage":{"ConditionsToAvoid":["a","b"]}}}})", true,
       R"({"HandlingAndStorage":{"Storage":{"ConditionsForSafeStorage":{"ConditionsToAvoid":"a\nb"}}}})"},
      {R"({"HandlingAndStorage":{"Storage":{"ConditionsForSafeStorage":"keep cool"}}})", true,
       R"({"HandlingAndStorage":{"Storage":{"ConditionsForSafeStorage":{)"},
      // The shapes of whole sections.
      {R"({"ToxicologicalInformation":{"AdditionalToxicologicalInformation":"x"}})", true,
       R"({"ToxicologicalInformation":[{"AdditionalToxicologicalInformation":"x"}]})"},
      {R"({"EcologicalInformation":[{"AdditionalEcotoxInformation":"y"},{}]})", true,
       R"({"EcologicalInformation":[{"AdditionalEcotoxInformation":"y"},{}]})"},
      {R"({"Composition":[{"CompositionType":"単一物質"},{"CompositionType":"混合物"},[1,{"x":null}]]})", true,
       R"({"Composition":{"CompositionType":"単一物質"}})"},
      {R"({"Datasheet":["2024-01-01",null,null,null,"1.0",null]})", true,
       R"({"Datasheet":{"IssueDate":"2024-01-01","SDS-SchemaVersionNo":"1.0"}})"},
      {R"({"Datasheet":[]})", false, "{} skipped:Datasheet"},
      {R"({"Datasheet":null})", false, "{} skipped:Datasheet"},
      {R"({"ToxicologicalInformation":null})", false, "{} skipped:ToxicologicalInformation"},
      {R"({"Datasheet":{"IssueDate":"x"},"Composition":7})", false,
       R"({"Datasheet":{"IssueDate":"x"}} skipped:Composition)"},
      // Unknown keys are dropped, but must parse as the tree reader parses:
      // too deep a value or a number out of range fails the whole answer.
      {R"({"Datasheet":{"IssueDate":"d","Note":{"x":[1,2,{"y":null}]}},"Extra":[true,-0.5e3]})", true,
       R"({"Datasheet":{"IssueDate":"d"}})"},
      {R"({"Datasheet":{"Note":)" + nested(125) + "}}", true, R"({"Datasheet":{}})"},
      {R"({"Datasheet":{"Note":)" + nested(126) + "}}", false, "LLM response parse error: Invalid JSON: recursion"},
      {R"({"Extra":)" + nested(127) + "}", false, "LLM response parse error: Invalid JSON: recursion"},
      {R"({"Datasheet":{"Note":1e999}})", false, "LLM response parse error: Invalid JSON: number out of range"},
      {R"({"Composition":[{"CompositionType":"a"},1e999]})", false,
       "LLM response parse error: Invalid JSON: number out of range"},
      // Repeated keys: the tree keeps the last.
      {R"({"Datasheet":{"IssueDate":"a"},"Datasheet":{"IssueDate":"b"}})", false,
       R"({"Datasheet":{"IssueDate":"b"}})"},
      {R"({"Datasheet":{"IssueDate":"a","IssueDate":"b"}})", false, R"({"Datasheet":{"IssueDate":"b"}})"},
      {R"({"Datasheet":{"X":1,"X":[2],"IssueDate":"a"},"Y":0,"Y":1})", true, R"({"Datasheet":{"IssueDate":"a"}})"},
      // Repaired forms are read straight too.
      {R"({"StabilityReactivity":{"ConditionsToAvoid":["a","b",],},})", true,
       R"({"StabilityReactivity":{"ConditionsToAvoid":"a\nb"}})"},
      {R"({"StabilityReactivity":{"ConditionsToAvoid":["a","b)", true,
       R"({"StabilityReactivity":{"ConditionsToAvoid":"a\nb"}})"},
      {R"({"Datasheet":[{"IssueDate":"x"} {"IssueDate":"y"}]})", true, R"({"Datasheet":{"IssueDate":"x"}})"},
      {R"({"Datasheet":{"IssueDate":"x"}}})", false, "LLM response parse error: Invalid JSON: trailing characters"},
      {R"([{"Datasheet":{}}])", false, "LLM response parse error: LLM output is not a JSON object"},
  };
  return cases;
}

TEST(ReadAnswerText, LooseAnswersReadAsTheirTreeDoes) {
  ScratchDir dir;
  const std::string dump = dir.file("raw.json");
  for (const auto& c : loose_cases()) {
    expect_text_reads_as_tree(c.answer, dump, c.text_reads);
    EXPECT_TRUE(outcome(read_answer_tree(c.answer, dump)).starts_with(c.outcome)) << c.answer;
  }
}

// The answers above cut, spliced and given loose shapes and faults at
// random places: wherever the text gives a sheet, the tree gives the same.
TEST(ReadAnswerText, MutatedAnswersReadAsTheirTreeDoes) {
  ScratchDir dir;
  const std::string dump = dir.file("raw.json");
  static const std::string_view pieces[] = {
      "[", "]", "{", "}", ",", ":", "\"", " ", "null", "1e999", "-0.5", "\"\"", "[\"a\",\"\"]", "[]", "{}",
      "{\"FullText\":[\"x\",\"y\"]}", "\"AdditionalInfo\":", "\"FullText\":", "\"Colour\":", "\"ConditionsToAvoid\":",
      "{\"AdditionalInfo\":{\"FullText\":[\"z\"]}}", "\"x\" y", "\\", "\\u00e9", "```json\n", "\"Datasheet\":"};
  std::mt19937 random(20240401);
  const auto below = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const auto& seeds = loose_cases();
  for (int round = 0; round < 4000; ++round) {
    std::string answer = seeds[below(seeds.size())].answer;
    for (std::size_t edits = 1 + below(3); edits > 0; --edits) {
      const std::size_t at = below(answer.size() + 1);
      switch (below(4)) {
        case 0: answer.insert(at, pieces[below(std::size(pieces))]); break;
        case 1: answer.erase(at, 1 + below(8)); break;
        case 2: answer.insert(at, answer.substr(below(answer.size() + 1), below(40))); break;
        default: answer.resize(at); break;
      }
    }
    if (!unicode::is_valid_utf8(answer)) continue;
    const std::string stripped = strip_code_fences(answer);
    const std::string tree = outcome(read_answer_tree(stripped, dump));
    if (const auto text = read_answer_text(stripped)) {
      ASSERT_TRUE(text->skipped.empty()) << answer;
      ASSERT_EQ(outcome(*text), tree) << answer;
    }
    ASSERT_EQ(outcome(parse_llm_sections(answer, dump)), tree) << answer;
  }
}

}  // namespace
}  // namespace vormell::llm
