// The repairs made to the model's data sheet before anything checks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/converter/fixups.hpp"
#include "core/json/write.hpp"
#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"
#include "tests/support/shown.hpp"

namespace vormell::converter {
namespace {

schema::SdsRoot sheet_of(const std::string& json) {
  auto sheet = schema::read_sds(json);
  EXPECT_TRUE(sheet) << json << ": " << sheet.error().text();
  return sheet ? std::move(*sheet) : schema::SdsRoot{};
}

// A composition of one item whose CAS list is `list` (a JSON array).
std::string with_cas_list(const std::string& list) {
  return R"({"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {"SubstanceIdentity":
           {"CASno": {"FullText": )" +
         list + "}}}}]}}";
}

std::string compact(const schema::SdsRoot& sheet) { return testing::shown(sheet); }

TEST(SplitJoinedCasNumbers, OneNumberPerTextOnceAnyTextJoinsSeveral) {
  using Texts = schema::TextList;
  const struct {
    Texts list;
    Texts split;  // the list afterwards
  } cases[] = {
      {{"64-17-5, 7732-18-5"}, {"64-17-5", "7732-18-5"}},
      {{"64-17-5\n7732-18-5", " 67-56-1 "}, {"64-17-5", "7732-18-5", "67-56-1"}},
      {{"64-17-5\r\n7732-18-5\r67-56-1"}, {"64-17-5", "7732-18-5", "67-56-1"}},
      {{"64-17-5;7732-18-5"}, {"64-17-5", "7732-18-5"}},
      {{"64-17-5;;", ""}, {"64-17-5"}},
      {{"   ", "64-17-5;"}, {"64-17-5"}},
      {{","}, {}},
      {{"\xE3\x80\x80 64-17-5,\xC2\xA0" "7732-18-5\xE3\x80\x80"}, {"64-17-5", "7732-18-5"}},
      // No text holds a separator: the list stays as it is, blanks and all.
      {{" 64-17-5 "}, {" 64-17-5 "}},
      {{"64-17-5", ""}, {"64-17-5", ""}},
      {{"64-17-5/7732-18-5"}, {"64-17-5/7732-18-5"}},
      {{"64-17-5 7732-18-5"}, {"64-17-5 7732-18-5"}},
      {{"64-17-5、7732-18-5"}, {"64-17-5、7732-18-5"}},
      {{"64-17-5，7732-18-5"}, {"64-17-5，7732-18-5"}},
      {{"64-17-5\t7732-18-5"}, {"64-17-5\t7732-18-5"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    schema::SdsRoot sheet = sheet_of(with_cas_list(R"(["placeholder"])"));
    auto& cas = sheet.Composition->CompositionAndConcentration->at(0).SubstanceIdentifiers->SubstanceIdentity->CASno;
    *cas->FullText = c.list;
    split_joined_cas_numbers(sheet);
    ASSERT_TRUE(cas->FullText) << ::testing::PrintToString(c.list);  // an emptied list stays present
    EXPECT_EQ(*cas->FullText, c.split) << ::testing::PrintToString(c.list);
  }
}

TEST(SplitJoinedCasNumbers, ItemsWithoutAListAreSkippedAndTheOthersStillSplit) {
  schema::SdsRoot sheet = sheet_of(R"({"Composition": {"CompositionAndConcentration": [
      {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "water"}}},
      {"MolecularFormula": "C2H6O, H2O"},
      {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"AdditionalInfo": {"ItemName": "CAS, joined"}}}}},
      {"SubstanceIdentifiers": {"SubstanceIdentity": {"OtherNo": [{"IdentityName": "EC",
                                                                   "FullText": "200-578-6, 231-791-2"}]}}},
      {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-5; 7732-18-5"]}}}}]}})");
  const std::string before = compact(sheet);
  split_joined_cas_numbers(sheet);
  std::string expected = before;
  const std::string joined = R"(["64-17-5; 7732-18-5"])";
  expected.replace(expected.find(joined), joined.size(), R"(["64-17-5","7732-18-5"])");
  EXPECT_EQ(compact(sheet), expected);
}

TEST(SplitJoinedCasNumbers, SheetsWithoutCompositionItemsStayAsTheyAre) {
  for (const char* json : {"{}", R"({"Composition": {}})", R"({"Composition": {"CompositionAndConcentration": []}})"}) {
    schema::SdsRoot sheet = sheet_of(json);
    const std::string before = compact(sheet);
    split_joined_cas_numbers(sheet);
    EXPECT_EQ(compact(sheet), before) << json;
  }
}

TEST(SplitListPieces, TrimmedNonEmptyPiecesInOrder) {
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", {}},
      {",;\n\r", {}},
      {" \xE3\x80\x80 ", {}},
      {"a", {"a"}},
      {" a ", {"a"}},
      {",a,", {"a"}},
      {"a,,b", {"a", "b"}},
      {"a\rb\nc;d,e", {"a", "b", "c", "d", "e"}},
      {"\xC2\xA0" "a b\t,\tc d", {"a b", "c d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_list_pieces(c.text), c.pieces) << c.text;
}

TEST(DefaultHazardIdentification, OnlyASheetWithoutTheSectionGetsOne) {
  const struct {
    const char* sheet;
    const char* section;  // section 2 afterwards, as compact JSON
  } cases[] = {
      {"{}", R"({"HazardLabelling":{"HazardStatement":[],"SignalWord":"N/A"}})"},
      {R"({"Composition": {}})", R"({"HazardLabelling":{"HazardStatement":[],"SignalWord":"N/A"}})"},
      {R"({"HazardIdentification": {}})", "{}"},
      {R"({"HazardIdentification": {"HazardLabelling": {}}})", R"({"HazardLabelling":{}})"},
      {R"({"HazardIdentification": {"HazardLabelling": {"HazardPictogram": ["GHS02"]}}})",
       R"({"HazardLabelling":{"HazardPictogram":["GHS02"]}})"},
      {R"({"HazardIdentification": {"Classification": {}}})", R"({"Classification":{}})"},
  };
  for (const auto& c : cases) {
    schema::SdsRoot sheet = sheet_of(c.sheet);
    default_hazard_identification(sheet);
    ASSERT_TRUE(sheet.HazardIdentification) << c.sheet;
    EXPECT_EQ(testing::shown(*sheet.HazardIdentification), c.section) << c.sheet;
  }
}

}  // namespace
}  // namespace vormell::converter
