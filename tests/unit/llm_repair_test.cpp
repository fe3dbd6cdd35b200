#include <gtest/gtest.h>

#include <string>

#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/llm/repair.hpp"

namespace vormell::llm {
namespace {

TEST(CodeFences, AreRemovedAroundTheAnswer) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
      {"  \n```json\r\n\r\n  {\"a\":1}\n```  \n", "{\"a\":1}"},
      {"```\n{}\n```", "{}"},
      {"```JSON\n{}\n```", "JSON\n{}"},
      {"```python\n{}```", "python\n{}"},
      {"```json\t{}", "{}"},  // a tab after the fence stays, and the last trim takes it
      {"```json\t{}\t\n", "{}"},
      {"{} ```", "{}"},
      {"\u3000{}\u00a0", "{}"},
      {"```", ""},
      {"``", "``"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_code_fences(c.in), c.out) << c.in;
}

TEST(RepairChains, EachMendsItsFault) {
  const struct {
    const char* in;
    std::string (*repair)(std::string_view);
    const char* out;
  } cases[] = {
      // Commas before a closer go, the white space after them stays.
      {"{\"a\":[1,2,],\"b\":3 , }", repair_json, "{\"a\":[1,2],\"b\":3  }"},
      {"{\"a\":[1,,]}", repair_json, "{\"a\":[1]}"},
      {"{\"a\":\"x,]\",}", repair_json, "{\"a\":\"x,]\"}"},
      {"{\"a\":\"\\\",}\"}", repair_json, "{\"a\":\"\\\",}\"}"},
      {"[1,\n", repair_json, "[1,\n]"},
      // Cut off inside a text three objects deep.
      {"{\"a\":{\"b\":{\"c\":\"cut", repair_json, "{\"a\":{\"b\":{\"c\":\"cut\"}}}"},
      {"{\"a\":[{\"b\":1", repair_json, "{\"a\":[{\"b\":1}]}"},
      {"]}", repair_json, "]}"},
      {"{\"a\":[1}", repair_json, "{\"a\":[1}}"},  // a closer pops whatever is open
      // Quotes inside a text.
      {"{\"a\": \"say \"hi\" now\"}", escape_inner_quotes, "{\"a\": \"say \\\"hi\\\" now\"}"},
      {"{\"a\": \"x\" , \"b\": \"y\"\t}", escape_inner_quotes, "{\"a\": \"x\" , \"b\": \"y\"\t}"},
      {"{\"k\" :1}", escape_inner_quotes, "{\"k\" :1}"},
      {"{\"a\":\"\\\\\":1}", escape_inner_quotes, "{\"a\":\"\\\\\\\":1}"},
      {"{\"a\":\"\\\\\"}", escape_inner_quotes, "{\"a\":\"\\\\\"}"},
      {"[\"a\"b\"]", escape_inner_quotes, "[\"a\\\"b\"]"},
      // Surplus closing brackets go; braces stay.
      {"{\"a\":[1, 2]]}", drop_unmatched_brackets, "{\"a\":[1, 2]}"},
      {"]{\"a\":\"]\"}", drop_unmatched_brackets, "{\"a\":\"]\"}"},
      {"{\"a\":{\"b\":1]}}", drop_unmatched_brackets, "{\"a\":{\"b\":1}}"},
      {"{\"a\":1}}", drop_unmatched_brackets, "{\"a\":1}}"},
      // A comma between records.
      {"[{\"a\":1}\n  {\"b\":2}]", insert_missing_commas, "[{\"a\":1},\n  {\"b\":2}]"},
      {"[[1] [2]]", insert_missing_commas, "[[1], [2]]"},
      {"[\"} {\"]", insert_missing_commas, "[\"} {\"]"},
      {"{\"a\":\"x\" \"b\":1}", insert_missing_commas, "{\"a\":\"x\" \"b\":1}"},
      // Both bracket repairs in one pass: a comma after a bracket that goes.
      {"[1]] [2]", insert_commas_and_drop_brackets, "[1], [2]"},
      {"{\"a\":[1]] {\"b\":2}}", insert_commas_and_drop_brackets, "{\"a\":[1], {\"b\":2}}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.repair(c.in), c.out) << c.in;
    // The one pass gives what the two give one after the other.
    EXPECT_EQ(insert_commas_and_drop_brackets(c.in), drop_unmatched_brackets(insert_missing_commas(c.in))) << c.in;
  }
}

// A bracket dropped after a byte past ASCII may leave the bytes on either
// side of it one character: the repair says so, and only then.
TEST(RepairChains, BracketsDroppedAfterBytesPastAsciiAreTold) {
  const struct {
    const char* in;
    bool told;
  } cases[] = {
      {"{\"a\":[1, 2]]}", false},
      {"[\"\xE3\x81\x82\"]]", false},
      {"{\"a\":\"say \"hi\xE3]\x81\x82\" ok\"}", true},
      {"{\"a\":\"\xE3]\"}", false},  // inside a text: kept
      {"[[1]]\xC3]", true},
  };
  for (const auto& c : cases) {
    bool dropped = false, both = false;
    EXPECT_EQ(drop_unmatched_brackets(c.in, dropped), drop_unmatched_brackets(c.in)) << c.in;
    EXPECT_EQ(insert_commas_and_drop_brackets(c.in, both), insert_commas_and_drop_brackets(c.in)) << c.in;
    EXPECT_EQ(dropped, c.told) << c.in;
    EXPECT_EQ(both, c.told) << c.in;
  }
}

TEST(RepairChains, CommaRemovalStopsAfterTenScans) {
  // Each scan takes one comma off the end of the run, so eleven are one too many.
  std::string eleven = "[1" + std::string(11, ',') + "]";
  EXPECT_EQ(repair_json(eleven), "[1,]");
  EXPECT_EQ(repair_json("[1" + std::string(10, ',') + "]"), "[1]");
}

json::Value parsed(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : json::Value();
}

TEST(NormalizeLooseValues, JoinsLineListsAndUnwrapsLooseTexts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"DisposalConsiderations":{"FullText":["a","","b"]}})", R"({"DisposalConsiderations":{"FullText":"a\nb"}})"},
      {R"({"FullText":["",""]})", R"({"FullText":""})"},
      {R"({"FullText":[]})", R"({"FullText":[]})"},
      {R"({"FullText":["a",1]})", R"({"FullText":["a",1]})"},
      {R"({"CASno":{"FullText":["64-17-5","7732-18-5"]}})", R"({"CASno":{"FullText":"64-17-5\n7732-18-5"}})"},
      {R"({"Substance":["CO","CO2"],"ConditionsToAvoid":["heat"],"MaterialsToAvoid":["acids"]})",
       R"({"ConditionsToAvoid":"heat","MaterialsToAvoid":"acids","Substance":"CO\nCO2"})"},
      {R"({"ReactivityDescription":["r"],"StabilityDescription":["s"],"Other":["o"]})",
       R"({"Other":["o"],"ReactivityDescription":"r","StabilityDescription":"s"})"},
      // AdditionalInfo keeps its lists, as object and as each object of a list.
      {R"({"AdditionalInfo":{"FullText":["a","b"]}})", R"({"AdditionalInfo":{"FullText":["a","b"]}})"},
      {R"({"AdditionalInfo":[{"FullText":["a"]}]})", R"({"AdditionalInfo":[{"FullText":["a"]}]})"},
      {R"({"AdditionalInfo":{"X":{"FullText":["a"]}}})", R"({"AdditionalInfo":{"X":{"FullText":"a"}}})"},
      // Colours, odours and states given as objects.
      {R"({"Colour":{"AdditionalInfo":{"FullText":["無色"]}}})", R"({"Colour":"無色"})"},
      {R"({"Odour":{"FullText":"甘い"}})", R"({"Odour":"甘い"})"},
      {R"({"PhysicalState":{"FullText":[" ","液体",2,"固体"]}})", R"({"PhysicalState":"液体\n固体"})"},
      {R"({"Colour":{"FullText":"  ","AdditionalInfo":{"FullText":["白"]}}})", R"({"Colour":"白"})"},
      {R"({"Colour":{"Unit":"x"}})", R"({"Colour":{"Unit":"x"}})"},
      {R"({"Colour":["白"]})", R"({"Colour":["白"]})"},
      {R"([{"FullText":["a","b"]},[{"Colour":{"FullText":"c"}}]])", R"([{"FullText":"a\nb"},[{"Colour":"c"}]])"},
  };
  for (const auto& c : cases) {
    json::Value v = parsed(c.in);
    normalize_loose_values(v);
    EXPECT_EQ(json::to_compact(v), c.out) << c.in;
  }
}

TEST(LooseValueText, TakesStringsListsAndFullTexts) {
  const struct {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {R"("x")", "x"},          {R"(" \u3000")", std::nullopt}, {R"(["a",1," ","b"])", "a\nb"},
      {R"([1,2])", std::nullopt}, {R"({"FullText":{"FullText":"deep"}})", "deep"},
      {R"({"AdditionalInfo":{"FullText":"ai"}})", "ai"}, {R"({"AdditionalInfo":"ai"})", std::nullopt},
      {"3", std::nullopt},     {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(loose_value_text(parsed(c.in)), c.out) << c.in;
}

}  // namespace
}  // namespace vormell::llm
