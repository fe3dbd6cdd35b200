/*
 * Pins down the per-country checks of check_country_rules on parsed safety data sheets by
 * comparing whole warning lists with fixed message texts. The rules helper parses JSON with
 * schema::read_sds and passes the sheet and a target country to those checks. When no emergency
 * contact is found, Korea and Taiwan each give one contact warning. Japan and Unset give nothing.
 * China gives its contact warning before a warning about a missing catalogue reference in
 * RegulatoryInformation. A last test calls section_mentions_any directly to fix how keywords are
 * matched against one section.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/root.hpp"
#include "core/validator/country.hpp"

namespace vormell::validator {
namespace {

// These texts are compared byte for byte with the validator's output, so any change of wording
// there must be repeated here.
constexpr const char* kChinaContact =
    "WARN: [China] Section 1: 24-hour emergency contact (紧急电话) is mandatory under GB/T 16483 but was not found.";
constexpr const char* kChinaCatalogue =
    "WARN: [China] Section 15: GB/T 16483 requires reference to 危险化学品目录 / GB 13690 in "
    "RegulatoryInformation, but none found.";
constexpr const char* kTaiwanContact =
    "WARN: [Taiwan] Section 1: emergency contact information is required by CNS 15030 but was not found.";
constexpr const char* kKoreaContact =
    "WARN: [Korea] Section 1: emergency contact (e.g. 1588-9119) is required by K-GHS but was not found.";

Warnings rules(const char* json, TargetCountry country) {
  auto sheet = schema::read_sds(json);
  // A sheet that fails to parse is recorded as a failure and yields an empty list, so the test
  // fails even in cases that expect no warnings.
  if (!sheet) {
    ADD_FAILURE() << sheet.error().text();
    return {};
  }
  return check_country_rules(*sheet, country);
}

TEST(CountryRules, EmergencyContact) {
  struct Case {
    const char* name;
    const char* sheet;
    bool found;
  };
  // The cases show that only a Phone under an EmergencyContact entry counts, whether it belongs to
  // the supplier or to the domestic manufacturer; an empty Phone does not count, a blank one does,
  // and the supplier's own Phone is ignored.
  const Case cases[] = {
      {"no identification", "{}", false},
      {"a contact with a name and an empty phone",
       R"({"Identification": {"SupplierInformation": {"EmergencyContact": [{"Name": "desk", "Phone": ""}]}}})", false},
      {"the supplier's own phone is no emergency contact",
       R"({"Identification": {"SupplierInformation": {"Phone": "03-0000-0000", "EmergencyContact": []}}})", false},
      {"a supplier emergency phone",
       R"({"Identification": {"SupplierInformation": {"EmergencyContact": [{"Name": "a"}, {"Phone": "119"}]}}})", true},
      {"a phone of blanks counts",
       R"({"Identification": {"SupplierInformation": {"EmergencyContact": [{"Phone": " "}]}}})", true},
      {"only under the domestic manufacturer",
       R"({"Identification": {"DomesticManufacturerInformation": {"EmergencyContact": [{"Phone": "1588-9119"}]}}})",
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rules(c.sheet, TargetCountry::Korea),
              c.found ? std::vector<std::string>{} : std::vector<std::string>{kKoreaContact})
        << c.name;
    EXPECT_EQ(rules(c.sheet, TargetCountry::Taiwan),
              c.found ? std::vector<std::string>{} : std::vector<std::string>{kTaiwanContact})
        << c.name;
    // Neither target has a contact rule, so every sheet, found or not, gives an empty list.
    for (const TargetCountry none : {TargetCountry::Japan, TargetCountry::Unset})
      EXPECT_EQ(rules(c.sheet, none), std::vector<std::string>{}) << c.name;
    const auto china = rules(c.sheet, TargetCountry::China);
    // ASSERT rather than EXPECT ends the test here, so china[0] and china.back() below are never
    // read from an empty vector.
    ASSERT_FALSE(china.empty()) << c.name;  // no regulatory section in any of them
    // With the contact found, the only warning is the catalogue one, so this comparison is true
    // exactly when the contact is missing.
    EXPECT_EQ(china[0] == kChinaContact, !c.found) << c.name;
    EXPECT_EQ(china.back(), kChinaCatalogue) << c.name;
  }
}

TEST(CountryRules, ChinaGivesBothWarningsInOrder) {
  EXPECT_EQ(rules("{}", TargetCountry::China), (std::vector<std::string>{kChinaContact, kChinaCatalogue}));
  // An empty RegulatoryInformation object leaves Taiwan with just its contact warning.
  EXPECT_EQ(rules(R"({"RegulatoryInformation": {}})", TargetCountry::Taiwan), std::vector<std::string>{kTaiwanContact});
}

TEST(CountryRules, ChinaCatalogueReference) {
  struct Case {
    const char* regulatory;
    bool found;
  };
  // The first three cases show a reference found in a legislation name or in additional full text.
  // The last three show that matching is case-sensitive, that a line break (the JSON escape)
  // between the two parts defeats it, and that an empty section gives the warning.
  const Case cases[] = {
      {R"({"OtherLegislation": {"Legislation": [{"LegislationName": "GB 30000 applies"}]}})", true},
      {R"({"OtherLegislation": {"Legislation": [{"LegislationName": "列入危险化学品目录"}]}})", true},
      {R"({"AdditionalInfo": {"FullText": "GB13690-2009"}})", true},
      {R"({"OtherLegislation": {"Legislation": [{"LegislationName": "GB\n13690"}]}})", false},  // split by an escape
      {R"({"OtherLegislation": {"Legislation": [{"LegislationName": "gb 13690"}]}})", false},
      {R"({})", false},
  };
  for (const auto& c : cases) {
    // Every sheet carries a supplier emergency phone, so the contact warning is absent and only
    // the catalogue warning is under test.
    const std::string sheet =
        R"({"Identification": {"SupplierInformation": {"EmergencyContact": [{"Phone": "119"}]}}, "RegulatoryInformation": )" +
        std::string(c.regulatory) + "}";
    EXPECT_EQ(rules(sheet.c_str(), TargetCountry::China),
              c.found ? std::vector<std::string>{} : std::vector<std::string>{kChinaCatalogue})
        << c.regulatory;
  }
}

TEST(SectionMentionsAny, SearchesTheSectionsWholeText) {
  const auto mentions = [](const char* json, std::initializer_list<std::string_view> keywords) {
    const auto sheet = schema::read_sds(json);
    EXPECT_TRUE(sheet) << json;
    // A failed parse makes the lambda return false after the EXPECT_TRUE failure. The span is
    // built from the initializer list's pointer and size, whose backing array lives until the call
    // has finished.
    return sheet && section_mentions_any(sheet->RegulatoryInformation, std::span(keywords.begin(), keywords.size()));
  };
  // An absent section mentions nothing, not even its own member name or an empty keyword.
  EXPECT_FALSE(mentions("{}", {"RegulatoryInformation", ""}));
  const char* sheet =
      R"({"RegulatoryInformation": {"OtherLegislation": {"Legislation": [{"LegislationName": "a KOSHA b"}]}}})";
  EXPECT_TRUE(mentions(sheet, {"missing", "KOSHA"}));
  // Matching is case-sensitive, and an empty keyword list never matches.
  EXPECT_FALSE(mentions(sheet, {"kosha", "K-REACH"}));
  EXPECT_FALSE(mentions(sheet, {}));
  // Member names are part of the text that is searched.
  EXPECT_TRUE(mentions(sheet, {"OtherLegislation"}));
}

}  // namespace
}  // namespace vormell::validator
