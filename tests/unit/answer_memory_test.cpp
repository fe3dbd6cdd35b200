/*
 * Checks that a json::BuildBudget caps the memory one JSON parse may take, and that
 * llm::parse_llm_sections refuses answers needing more than the limit it is given, with one fixed
 * message. A budget holds json::parse only while it lives. One set up inside another takes its
 * place until it ends. Once all have ended, parse has no cap.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/size.hpp"
#include "core/json/budget.hpp"
#include "core/json/cursor.hpp"
#include "core/llm/sections.hpp"
#include "tests/support/scratch_dir.hpp"

namespace vormell {
namespace {

// `head`, `n` times `item` with commas between, and `tail`.
std::string repeated(std::string_view head, std::string_view item, std::size_t n, std::string_view tail) {
  // For n = 3, head "[", item "0" and tail "]" give "[0,0,0]"; for n = 0 only head and tail
  // remain.
  std::string out(head);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    out += item;
  }
  out += tail;
  return out;
}

TEST(BuildBudget, RefusesATreePastItAndHoldsOnlyWhileItLasts) {
  // This is a 40,001-byte array: 20,000 digits, 19,999 commas and two brackets. As the asserts
  // below show, its tree needs more than 1 MiB but fits in 4 MiB.
  const std::string zeros = repeated("[", "0", 20'000, "]");
  {
    json::BuildBudget budget(kMiB);
    const auto tree = json::parse(zeros);
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().code, json::JsonErrorCode::OverBudget);
    EXPECT_EQ(tree.error().message, "reading needs more than 1 MiB of memory");
    // spent() reports that this budget refused a parse; the inner one below, whose parse fits,
    // stays unspent.
    EXPECT_TRUE(budget.spent());
    {
      // One set up inside another stands in for it, and spends only itself.
      json::BuildBudget inner(4 * kMiB);
      EXPECT_TRUE(json::parse(zeros));
      EXPECT_FALSE(inner.spent());
    }
    // With the inner budget ended, the outer 1 MiB one is in force again and refuses the same
    // text.
    EXPECT_FALSE(json::parse(zeros));
  }
  // With every budget ended, current() is null and the same parse succeeds without a cap.
  EXPECT_EQ(json::BuildBudget::current(), nullptr);
  EXPECT_TRUE(json::parse(zeros));
}

TEST(ParseLlmSections, AnAnswerThatNeedsMoreThanItsMemoryIsRefused) {
  testing::ScratchDir dir;
  const std::string dump = dir.file("raw.json");
  const std::string entries = R"({"Composition":{"CompositionAndConcentration":[)";
  // The same key twice sends an answer through its tree.
  const std::string twice = R"({"Composition":{},"Composition":{"CompositionAndConcentration":[)";
  const std::string boxes = R"({"SubstanceIdentifiers":{},"Concentration":{},"gazetteNo":{},"AdditionalInfo":{}})";
  const std::string refused = "LLM response parse error: the answer needs more than 1 MiB of memory to read";
  const struct {
    std::string what;
    std::string answer;
    bool fits;
  } cases[] = {
      {"records from the text", repeated(entries, "{}", 1'500, "]}}"), true},
      {"more records from the text", repeated(entries, "{}", 2'500, "]}}"), false},
      {"records holding boxes", repeated(entries, boxes, 1'500, "]}}"), false},
      {"records from the tree", repeated(twice, "{}", 1'500, "]}}"), true},
      {"more records from the tree", repeated(twice, "{}", 2'500, "]}}"), false},
      {"records holding boxes from the tree", repeated(twice, boxes, 1'200, "]}}"), false},
      {"values of the tree", repeated(entries, "0", 30'000, "]}}"), false},
      {"texts of a list", repeated(R"({"Datasheet":{"RevisionDate":[)", R"("")", 10'000, "]}}"), true},
      {"more texts of a list", repeated(R"({"Datasheet":{"RevisionDate":[)", R"("")", 30'000, "]}}"), false},
  };
  for (const auto& c : cases) {
    // Each answer is read under a 1 MiB limit; the `fits` flag says whether that read must
    // succeed.
    const auto small = llm::parse_llm_sections(c.answer, dump, kMiB);
    if (c.fits) {
      EXPECT_TRUE(small) << c.what << ": " << small.error().message();
    } else {
      ASSERT_FALSE(small) << c.what;
      EXPECT_EQ(small.error().message(), refused) << c.what;
      // Nothing is wrong with the text: it is not kept for a look.
      EXPECT_FALSE(std::filesystem::exists(dump)) << c.what;
      // Read again without the limit argument, the same answer succeeds, so the refusal came from
      // the limit alone.
      EXPECT_TRUE(llm::parse_llm_sections(c.answer, dump)) << c.what;
    }
  }
}

}  // namespace
}  // namespace vormell
