// The conversion report and its compliance gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/converter/output.hpp"
#include "core/converter/report.hpp"
#include "core/json/value.hpp"
#include "core/json/write.hpp"
#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"
#include "validator_test_support.hpp"

namespace vormell::converter {
namespace {

using validator::test::complete_sheet;
using validator::test::patched_sheet;

// A sheet that fails to read records a test failure with its reason but still returns an empty
// `SdsRoot`, so the calling case goes on.
schema::SdsRoot sheet_of(const std::string& json) {
  auto sheet = schema::read_sds(json);
  EXPECT_TRUE(sheet) << json << ": " << sheet.error().text();
  return sheet ? std::move(*sheet) : schema::SdsRoot{};
}

// The sixteen numbered sections in their order, 1 to 16. `Datasheet` is left out. The expected
// populated and empty lists are compared as vectors, so they must keep this order.
const std::vector<std::string> kSections = {
    "Identification",        "HazardIdentification",     "Composition",
    "FirstAidMeasures",      "FireFightingMeasures",     "AccidentalReleaseMeasures",
    "HandlingAndStorage",    "ExposureControlPersonalProtection", "PhysicalChemicalProperties",
    "StabilityReactivity",   "ToxicologicalInformation", "EcologicalInformation",
    "DisposalConsiderations", "TransportInformation",    "RegulatoryInformation",
    "OtherInformation"};

// `names` is taken by value and filtered in place, so order is kept. Names in `gone` that are not
// in `names` are ignored.
std::vector<std::string> without(std::vector<std::string> names, const std::vector<std::string>& gone) {
  std::erase_if(names, [&](const std::string& n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); });
  return names;
}

// A section counts as populated when its record exists, even an empty `{}`, or when its list has
// at least one entry, even `[{}]`. A null or missing member or an empty list makes the section
// empty. The header alone fills no section, so all sixteen are empty.
TEST(BuildReport, SortsTheSixteenSectionsIntoPopulatedAndEmpty) {
  const struct {
    const char* what;
    std::string sheet;
    std::vector<std::string> empty;
  } cases[] = {
      {"every section", complete_sheet(), {}},
      {"only the header", R"({"Datasheet": {"IssueDate": "2024-01-15"}})", kSections},
      {"empty records count", R"({"FirstAidMeasures": {}, "OtherInformation": {}})",
       without(kSections, {"FirstAidMeasures", "OtherInformation"})},
      {"empty lists do not",
       patched_sheet(R"({"ToxicologicalInformation": [], "EcologicalInformation": []})"),
       {"ToxicologicalInformation", "EcologicalInformation"}},
      {"a list of one entry does", R"({"ToxicologicalInformation": [{}]})",
       without(kSections, {"ToxicologicalInformation"})},
      {"sections 3 and 16 gone", patched_sheet(R"({"Composition": null, "OtherInformation": null})"),
       {"Composition", "OtherInformation"}},
  };
  for (const auto& c : cases) {
    // The language, the flag and the warnings do not affect the split; only the sheet does.
    const ConversionReport report = build_report(sheet_of(c.sheet), SourceLanguage::English, true, {});
    EXPECT_EQ(report.empty_sections, c.empty) << c.what;
    std::vector<std::string> populated = without(kSections, c.empty);
    EXPECT_EQ(report.populated_sections, populated) << c.what;
  }
}

// Each language gives its code and a single standardisation note. The detected flag is copied as
// given, the warnings are kept in order, and no compliance diff is set.
TEST(BuildReport, LanguageCodeAndStandardisationNote) {
  const struct {
    SourceLanguage language;
    const char* code;
    const char* note;
  } cases[] = {
      {SourceLanguage::Japanese, "ja",
       "Section headings follow JIS Z 7253:2019. Section 1 uses '化学品及び会社情報' (JIS Z 7253:2019); older source "
       "documents that use '製品及び会社情報' are normalised automatically."},
      {SourceLanguage::English, "en", "Section headings follow GHS Rev.10 / ISO 11014."},
      {SourceLanguage::SimplifiedChinese, "zh-CN", "Section headings follow GB/T 16483-2012."},
      {SourceLanguage::TraditionalChinese, "zh-TW", "Section headings follow CNS 15030."},
  };
  for (const auto& c : cases) {
    for (bool detected : {true, false}) {
      const ConversionReport report = build_report(schema::SdsRoot{}, c.language, detected, {"first", "second"});
      EXPECT_EQ(report.source_language, c.code);
      EXPECT_EQ(report.language_auto_detected, detected);
      EXPECT_EQ(report.standardization_notes, std::vector<std::string>{c.note}) << c.code;
      EXPECT_EQ(report.warnings, (std::vector<std::string>{"first", "second"}));
      EXPECT_FALSE(report.compliance_diff);
    }
  }
}

// `report_to_json` writes the members in this fixed order. Empty lists are written as `[]` on one
// line, not left out. `compliance_diff` is written only once it is set, after `warnings`.
TEST(ReportToJson, MembersInDeclaredOrderAndEmptyListsKept) {
  ConversionReport report = build_report(sheet_of(complete_sheet()), SourceLanguage::TraditionalChinese, false, {});
  // Replacing the populated list keeps the expected text short; `empty_sections` is `[]` because
  // the complete sheet fills every section.
  report.populated_sections = {"Identification"};
  EXPECT_EQ(report_to_json(report)->str(),
            "{\n"
            "  \"source_language\": \"zh-TW\",\n"
            "  \"language_auto_detected\": false,\n"
            "  \"populated_sections\": [\n"
            "    \"Identification\"\n"
            "  ],\n"
            "  \"empty_sections\": [],\n"
            "  \"standardization_notes\": [\n"
            "    \"Section headings follow CNS 15030.\"\n"
            "  ],\n"
            "  \"warnings\": []\n"
            "}");
  // Quotes and line feeds in warnings are escaped, as in any other JSON string.
  report.warnings = {"[HIGH][R1] \"quoted\"\nline", "second"};
  // The values are given in the order country, standard, gap count, gaps, and each gap as section,
  // field, severity, requirement, recommendation. The written members follow the same order.
  report.compliance_diff = ComplianceDiff{"Japan", "JIS Z 7253 / MHLW", 1, {{15, "f", "Advisory", "req", "rec"}}};
  EXPECT_EQ(report_to_json(report)->str(),
            "{\n"
            "  \"source_language\": \"zh-TW\",\n"
            "  \"language_auto_detected\": false,\n"
            "  \"populated_sections\": [\n"
            "    \"Identification\"\n"
            "  ],\n"
            "  \"empty_sections\": [],\n"
            "  \"standardization_notes\": [\n"
            "    \"Section headings follow CNS 15030.\"\n"
            "  ],\n"
            "  \"warnings\": [\n"
            "    \"[HIGH][R1] \\\"quoted\\\"\\nline\",\n"
            "    \"second\"\n"
            "  ],\n"
            "  \"compliance_diff\": {\n"
            "    \"target_country\": \"Japan\",\n"
            "    \"standard\": \"JIS Z 7253 / MHLW\",\n"
            "    \"gap_count\": 1,\n"
            "    \"gaps\": [\n"
            "      {\n"
            "        \"section\": 15,\n"
            "        \"field\": \"f\",\n"
            "        \"severity\": \"Advisory\",\n"
            "        \"requirement\": \"req\",\n"
            "        \"recommendation\": \"rec\"\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
}

// The texts' array as the tree printer would print it, at each depth the
// routes use.
TEST(ReportToJson, TextsArrayIsTheTreePrintersLayout) {
  // The lists are an empty one, a single text, and texts with quotes, a line feed, an empty
  // string, multi-byte text and a control byte.
  const std::vector<Warnings> lists = {{}, {"one"}, {"a \"quoted\"\nline", "", "日本語 — \x01"}};
  for (const Warnings& list : lists) {
    json::Array tree;
    for (const std::string_view text : list) tree.emplace_back(std::string(text));
    const json::Value value(std::move(tree));
    // For each depth the streamed array must equal the tree printer's output at the same depth,
    // both for its own indentation and for where the closing bracket goes.
    for (const std::size_t depth : {0u, 1u, 3u}) {
      PiecedText text;
      // `append_texts_json` reports whether it wrote the whole list.
      ASSERT_TRUE(append_texts_json(text, list, depth));
      std::string printed;
      json::write_pretty(value, printed, depth);
      EXPECT_EQ(text.str(), printed) << list.size() << " texts at depth " << depth;
    }
  }
}

// The complete sheet meets Japan's one check, so the diff has no gaps. The text searched for shows
// `gap_count` 0 and `"gaps": []` at the diff's depth, then the closing braces.
TEST(ReportToJson, AnEmptyGapListIsWritten) {
  ConversionReport report = build_report(schema::SdsRoot{}, SourceLanguage::Japanese, true, {});
  report.compliance_diff = build_compliance_diff(sheet_of(complete_sheet()), TargetCountry::Japan);
  const std::string text = report_to_json(report)->str();
  EXPECT_NE(text.find("\"gap_count\": 0,\n    \"gaps\": []\n  }\n}"), std::string::npos) << text;
}

// A report whose warnings a cancellation stops short is the cancellation
// error, never the report's first part.
TEST(ReportToJson, ACancelledCallGivesTheCancellationError) {
  Warnings warnings;
  // Two strides of warnings give the writer a cancellation check inside the list.
  for (std::size_t i = 0; i < 2 * kCancelStride; ++i) warnings.push_back("[W][R] warning " + std::to_string(i));
  const ConversionReport report = build_report(schema::SdsRoot{}, SourceLanguage::English, true, warnings);
  // The report writes in full without cancellation, so the failure below comes from the cancelled
  // call alone.
  ASSERT_TRUE(report_to_json(report));
  Cancellation call;
  call.cancel();
  const CancellationScope scope(&call);
  auto text = report_to_json(report);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind, ErrorKind::Cancelled);
  PiecedText list;
  // The texts' writer returns false when cancelled, rather than a list cut short.
  EXPECT_FALSE(append_texts_json(list, warnings, 0));
}

// What a data sheet that meets none of a country's checks is told, text for text.
TEST(BuildComplianceDiff, EveryGapOfEachCountry) {
  using Gap = ComplianceGap;
  const struct {
    TargetCountry country;
    const char* name;
    const char* standard;
    std::vector<Gap> gaps;
  } cases[] = {
      {TargetCountry::Japan, "Japan", "JIS Z 7253 / MHLW",
       {{15, "RegulatoryInformation", "Advisory",
         "JIS Z 7253 §15 should reference applicable Japanese laws (労働安全衛生法, PRTR法, 毒物劇物取締法, etc.).",
         "Populate RegulatoryInformation.ISHA or RegulatoryInformation.PRTRLaw with the substance's Japanese "
         "regulatory status."}}},
      {TargetCountry::China, "China", "GB/T 16483-2008 / GB/T 17519-2013",
       {{1, "Identification.SupplierInformation.EmergencyContact", "Critical",
         "GB/T 16483 §5.1 mandates a 24-hour emergency telephone number (紧急电话 / 24小时应急电话) on every SDS.",
         "Add an EmergencyContact entry with Phone set to the 24-hour emergency line and WorkingHours set to "
         "'24小时'."},
        {8, "ExposureControlPersonalProtection", "Major",
         "GB/T 17519 §8 requires Chinese occupational exposure limits (职业接触限值) referencing GBZ 2 where values "
         "exist.",
         "Add OEL values from GBZ 2 (Chinese OSHA standard) into "
         "ExposureControlPersonalProtection.OccupationalExposureLimits."},
        {11, "ToxicologicalInformation[].AcuteToxicity", "Major",
         "GB/T 16483 requires acute toxicity data (LD50/LC50) for all relevant exposure routes, including GHS "
         "Category 5 (oral LD50 2000–5000 mg/kg) where applicable.",
         "Extract and populate AcuteToxicity.ExposureRoute entries for oral, dermal, and inhalation routes with "
         "LD50/LC50 values."},
        {15, "RegulatoryInformation.OtherLegislation", "Critical",
         "GB/T 16483 §15 requires explicit reference to the Hazardous Chemicals Catalogue (危险化学品目录) and GB "
         "13690 classification.",
         "Add entries in RegulatoryInformation.OtherLegislation referencing 危险化学品目录 and GB 13690/GB 30000 "
         "series."}}},
      {TargetCountry::Taiwan, "Taiwan", "CNS 15030",
       {{1, "Identification.SupplierInformation.EmergencyContact", "Major",
         "CNS 15030 requires emergency contact information including reference to the National Fire Agency "
         "hotline.",
         "Add EmergencyContact referencing 行政院環境保護署 (EPA) or 消防署 毒化災防救諮詢中心 (0800-073-001)."},
        {15, "RegulatoryInformation.OtherLegislation", "Advisory",
         "CNS 15030 §15 should reference applicable Taiwanese law, including 毒性及關注化學物質管理法 for listed "
         "substances.",
         "Add OtherLegislation entry for 毒性及關注化學物質管理法 if the substance is on the Taiwan EPA's toxic "
         "chemicals list."}}},
      {TargetCountry::Korea, "Korea", "K-GHS Rev.6 (산업안전보건법)",
       {{1, "Identification.SupplierInformation.EmergencyContact", "Critical",
         "K-GHS (산업안전보건법 별표 18) requires an emergency contact phone number (국가 응급 대응: 1588-9119 or "
         "equivalent).",
         "Add EmergencyContact with Phone set to the Korean emergency response line (1588-9119) or supplier "
         "emergency number."},
        {15, "RegulatoryInformation.OtherLegislation", "Major",
         "K-GHS requires applicable Korean laws (산업안전보건법, 화학물질관리법 / K-REACH) to be listed in Section "
         "15.",
         "Add OtherLegislation entries referencing K-REACH registration status and 산업안전보건법 "
         "classification."}}},
  };
  for (const auto& c : cases) {
    const ComplianceDiff diff = build_compliance_diff(schema::SdsRoot{}, c.country);
    EXPECT_EQ(diff.target_country, c.name);
    EXPECT_EQ(diff.standard, c.standard) << c.name;
    EXPECT_EQ(diff.gap_count, c.gaps.size()) << c.name;
    ASSERT_EQ(diff.gaps.size(), c.gaps.size()) << c.name;
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
      // The gap fields are checked one by one, so a failure names the field and the gap's index.
      const Gap &got = diff.gaps[i], &want = c.gaps[i];
      EXPECT_EQ(got.section, want.section) << c.name << " " << i;
      EXPECT_EQ(got.field, want.field) << c.name << " " << i;
      EXPECT_EQ(got.severity, want.severity) << c.name << " " << i;
      EXPECT_EQ(got.requirement, want.requirement) << c.name << " " << i;
      EXPECT_EQ(got.recommendation, want.recommendation) << c.name << " " << i;
    }
  }
}

// The sections of a diff's gaps in order, after checking that `gap_count` equals their number.
std::vector<std::uint32_t> gap_sections(const std::string& sheet, TargetCountry country) {
  const ComplianceDiff diff = build_compliance_diff(sheet_of(sheet), country);
  std::vector<std::uint32_t> sections;
  for (const auto& gap : diff.gaps) sections.push_back(gap.section);
  EXPECT_EQ(diff.gap_count, sections.size());
  return sections;
}

// Which checks a data sheet meets: the complete sheet with members replaced.
TEST(BuildComplianceDiff, WhatMeetsEachCheck) {
  constexpr auto jp = TargetCountry::Japan, cn = TargetCountry::China, tw = TargetCountry::Taiwan,
                 kr = TargetCountry::Korea;
  // These members meet China's section 8 and 11 checks, so a sheet built with them is left with
  // only the section 15 check.
  const std::string gbz_everywhere =
      R"("ExposureControlPersonalProtection": {"AdditionalInfo": {"FullText": ["OEL", "GBZ 2.1"]}},
         "ToxicologicalInformation": [{"AcuteToxicity": {"ExposureRoute": [{"ExposureRouteName": "oral"}]}}])";
  // `more` must start with a comma, as it follows the last member of `gbz_everywhere` inside one
  // object.
  const auto china = [&](const std::string& more) { return patched_sheet("{" + gbz_everywhere + more + "}"); };
  // The given text becomes the one `FullText` of `OtherLegislation`'s `AdditionalInfo`, and the
  // rest of the complete sheet stays.
  const auto regulatory = [](const std::string& text) {
    return patched_sheet(R"({"RegulatoryInformation": {"OtherLegislation": {"AdditionalInfo": {"FullText": [")" + text +
                         R"("]}}}})");
  };
  // `identification` replaces the whole `Identification` section, so only the contacts it names
  // remain.
  const auto contacts = [](const std::string& identification) {
    return patched_sheet(R"({"Identification": )" + identification + "}");
  };
  const struct {
    const char* what;
    std::string sheet;
    TargetCountry country;
    std::vector<std::uint32_t> sections;
  } cases[] = {
      {"Japan, empty regulatory section", complete_sheet(), jp, {}},
      {"Japan, no regulatory section", patched_sheet(R"({"RegulatoryInformation": null})"), jp, {15}},
      {"Japan has no emergency-contact check", patched_sheet(R"({"Identification": null})"), jp, {}},
      {"China, empty records", complete_sheet(), cn, {8, 11, 15}},
      {"China, nothing", "{}", cn, {1, 8, 11, 15}},
      {"China, GBZ in an AdditionalInfo and one route", china(""), cn, {15}},
      {"China, 职业接触限值",
       patched_sheet(R"({"ExposureControlPersonalProtection": {"SpecialInstructions": ["职业接触限值: 无"]}})"), cn,
       {11, 15}},
      {"China, 职业卫生",
       patched_sheet(R"({"ExposureControlPersonalProtection": {"AppropriateEngineeringControls": ["职业卫生"]}})"), cn,
       {11, 15}},
      {"China, lower-case gbz", patched_sheet(R"({"ExposureControlPersonalProtection": {"SpecialInstructions": ["gbz 2"]}})"),
       cn, {8, 11, 15}},
      {"China, a route in a second entry",
       patched_sheet(R"({"ToxicologicalInformation": [{}, {"AcuteToxicity": {"ExposureRoute": [{}]}}]})"), cn, {8, 15}},
      {"China, an empty route list",
       patched_sheet(R"({"ToxicologicalInformation": [{"AcuteToxicity": {"ExposureRoute": []}}]})"), cn, {8, 11, 15}},
      {"China, no toxicology entry", patched_sheet(R"({"ToxicologicalInformation": []})"), cn, {8, 11, 15}},
      {"China, 危险化学品", china(R"(, "RegulatoryInformation": {"ISHA": {"AdditionalInfo": {"FullText": ["危险化学品目录"]}}})"),
       cn, {}},
      {"China, GB 13690", china(R"(, "RegulatoryInformation": {"AdditionalInfo": {"ItemName": "GB 13690-2009"}})"), cn, {}},
      {"China, GB13690", china(R"(, "RegulatoryInformation": {"AdditionalInfo": {"ItemName": "GB13690"}})"), cn, {}},
      {"China, GB 30000", china(R"(, "RegulatoryInformation": {"AdditionalInfo": {"ItemName": "GB 30000.7"}})"), cn, {}},
      {"China, GB 3000 is no GB 30000", china(R"(, "RegulatoryInformation": {"AdditionalInfo": {"ItemName": "GB 3000"}})"),
       cn, {15}},
      {"China, Traditional 危險化學品", china(R"(, "RegulatoryInformation": {"AdditionalInfo": {"ItemName": "危險化學品"}})"),
       cn, {15}},
      {"supplier's phone empty, manufacturer's filled",
       contacts(R"({"SupplierInformation": {"EmergencyContact": [{"Phone": ""}]},
                   "DomesticManufacturerInformation": {"EmergencyContact": [{"Phone": "0120-000-000"}]}})"),
       tw, {15}},
      {"only the manufacturer's phone",
       contacts(R"({"DomesticManufacturerInformation": {"EmergencyContact": [{"Phone": "0120-000-000"}]}})"), kr, {15}},
      {"a phone of one space", contacts(R"({"SupplierInformation": {"EmergencyContact": [{"Phone": " "}]}})"), cn,
       {8, 11, 15}},
      {"a second contact with a phone",
       contacts(R"({"SupplierInformation": {"EmergencyContact": [{"Phone": ""}, {"Phone": "03-0000-0000"}]}})"), kr, {15}},
      {"a contact without a phone",
       contacts(R"({"SupplierInformation": {"EmergencyContact": [{"WorkingHours": "24h"}]}})"), kr, {1, 15}},
      {"no contact list", contacts(R"({"SupplierInformation": {"CompanyName": "Sample"}})"), tw, {1, 15}},
      {"an empty contact list", contacts(R"({"SupplierInformation": {"EmergencyContact": []}})"), tw, {1, 15}},
      {"Taiwan, 毒性化學物質", regulatory("毒性化學物質管理法"), tw, {}},
      {"Taiwan, 毒性及關注化學物質", regulatory("毒性及關注化學物質管理法"), tw, {}},
      {"Taiwan, 職業安全衛生", regulatory("職業安全衛生法"), tw, {}},
      {"Taiwan, only the Simplified 职业卫生", regulatory("职业卫生"), tw, {15}},
      {"Korea, K-REACH", regulatory("K-REACH registered"), kr, {}},
      {"Korea, k-reach in lower case", regulatory("k-reach registered"), kr, {15}},
      {"Korea, 화학물질관리법", regulatory("화학물질관리법"), kr, {}},
      {"Korea, 산업안전보건법", regulatory("산업안전보건법"), kr, {}},
      {"Korea, KOSHA", regulatory("KOSHA"), kr, {}},
      {"Korea, Kosha", regulatory("Kosha"), kr, {15}},
  };
  // `c.what` names the case that fails.
  for (const auto& c : cases) EXPECT_EQ(gap_sections(c.sheet, c.country), c.sections) << c.what;
}

}  // namespace
}  // namespace vormell::converter
