/*
 * Checks the structural validator and its helpers: the lists of known H and P codes, CAS number
 * checking, full Unicode case mapping, and the word checks for dates and placeholder names. It
 * then checks validate_datasheet rule by rule. Every rule case starts from the complete sheet of
 * the test support, which gives no finding, and replaces some of its top-level members through
 * patched_sheet. So each expected list holds only the findings its patch causes, in the order the
 * validator gives them. converter::validate_json is checked for turning the same findings into
 * JSON objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/converter/routes.hpp"
#include "core/schema/root.hpp"
#include "core/validator/case_mapping.hpp"
#include "core/validator/codes.hpp"
#include "core/validator/validator.hpp"
#include "tests/unit/validator_test_support.hpp"

namespace vormell::validator {
namespace {

using Kind = CasCheck::Kind;

// The code lists as published, written out as ranges independently of the table.
bool published_hazard(int n) {
  // Each pair is an inclusive lower and upper bound; a single code such as 290 is written as a
  // pair with equal bounds.
  const int ranges[][2] = {{200, 208}, {220, 232}, {240, 242}, {250, 252}, {260, 261}, {270, 272}, {280, 284},
                           {290, 290}, {300, 305}, {310, 320}, {330, 336}, {340, 341}, {350, 351}, {360, 362},
                           {370, 373}, {400, 402}, {410, 413}, {420, 420}};
  for (const auto& r : ranges) {
    if (n >= r[0] && n <= r[1]) return true;
  }
  return false;
}

bool published_precautionary(int n) {
  const int ranges[][2] = {{101, 103}, {201, 202}, {210, 212}, {220, 223}, {230, 235}, {240, 244}, {250, 251},
                           {260, 264}, {270, 273}, {280, 285}, {301, 318}, {320, 322}, {330, 338}, {340, 342},
                           {350, 353}, {360, 364}, {370, 378}, {380, 381}, {390, 391}, {401, 407}, {410, 413},
                           {420, 420}, {422, 422}, {501, 503}};
  for (const auto& r : ranges) {
    if (n >= r[0] && n <= r[1]) return true;
  }
  return false;
}

TEST(ValidatorCodes, EveryNumberIsKnownExactlyWhenPublished) {
  int hazards = 0, precautionary = 0;
  // Every three-digit number from 000 to 999 is tried with both letters. A code is known only
  // under its own letter, and only when it falls in the ranges.
  for (int n = 0; n < 1000; ++n) {
    // Eight bytes hold the three digits that %03d gives for 0 to 999, plus the terminator.
    char code[8];
    std::snprintf(code, sizeof code, "%03d", n);
    hazards += is_known_hazard_code(std::string("H") + code);
    precautionary += is_known_precautionary_code(std::string("P") + code);
    EXPECT_EQ(is_known_hazard_code(std::string("H") + code), published_hazard(n)) << "H" << code;
    EXPECT_EQ(is_known_precautionary_code(std::string("P") + code), published_precautionary(n)) << "P" << code;
    EXPECT_FALSE(is_known_hazard_code(std::string("P") + code));
    EXPECT_FALSE(is_known_precautionary_code(std::string("H") + code));
  }
  // 82 and 111 are the sizes of the ranges above added up, for example 9 codes in 200–208 and 13
  // in 220–232 for the hazards, so these counts also catch a range mistyped in this file.
  EXPECT_EQ(hazards, 82);
  EXPECT_EQ(precautionary, 111);
}

TEST(ValidatorCodes, NearMisses) {
  struct Case {
    const char* code;
    bool hazard;
    bool precautionary;
  };
  // H codes must match exactly: no lower case, no surrounding blanks, no combinations, no extra or
  // missing digits. P codes may be joined with '+', with ordinary or ideographic blanks around the
  // parts, as long as every part is a known code and none is empty. Lower case, '/' and a
  // full-width letter are refused.
  const Case cases[] = {
      {"H225", true, false},
      {"h225", false, false},
      {" H225", false, false},
      {"H225 ", false, false},
      {"H300+H310", false, false},
      {"H209", false, false},
      {"H433", false, false},
      {"H2250", false, false},
      {"H22", false, false},
      {"", false, false},
      {"P210", false, true},
      {"p210", false, false},
      {"P301+P310", false, true},
      {"P301 + P310", false, true},
      {"\u3000P301\u3000+\u3000P310\u3000", false, true},
      {"P303+P361+P353", false, true},
      {"P301++P310", false, false},
      {"P301+", false, false},
      {"+P310", false, false},
      {"P301+P999", false, false},
      {"P319", false, false},
      {"P421", false, false},
      {"P504", false, false},
      {"P301/P310", false, false},
      {"\uFF30210", false, false},  // full-width P
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_known_hazard_code(c.code), c.hazard) << c.code;
    EXPECT_EQ(is_known_precautionary_code(c.code), c.precautionary) << c.code;
  }
}

TEST(ValidatorCodes, CasNumbers) {
  struct Case {
    const char* cas;
    CasCheck check;
  };
  // The format is 2 to 7 digits, then 2 digits, then one check digit, joined by ASCII hyphens with
  // nothing around them. The check digit is the sum of the other digits, each multiplied by its
  // position counted from the right, modulo 10. For 64-17-5 that is 7×1 + 1×2 + 4×3 + 6×4 = 45,
  // giving 5. A mismatch carries the computed digit: 7733-18-5 gives 8 + 2 + 9 + 12 + 35 + 42 =
  // 108, so 8.
  const Case cases[] = {
      {"64-17-5", {Kind::Valid}},
      {"7732-18-5", {Kind::Valid}},
      {"107-07-3", {Kind::Valid}},
      {"50-00-0", {Kind::Valid}},
      {"7440-44-0", {Kind::Valid}},
      {"107-13-1", {Kind::Valid}},
      {"1234567-89-5", {Kind::Valid}},
      {"00-00-0", {Kind::Valid}},
      // one-digit typos: a wrong check digit, or a changed digit before it
      {"64-17-6", {Kind::CheckDigitMismatch, 5}},
      {"64-18-5", {Kind::CheckDigitMismatch, 6}},
      {"7732-18-4", {Kind::CheckDigitMismatch, 5}},
      {"7733-18-5", {Kind::CheckDigitMismatch, 8}},
      {"107-07-4", {Kind::CheckDigitMismatch, 3}},
      {"170-07-3", {Kind::CheckDigitMismatch, 0}},
      {"50-00-1", {Kind::CheckDigitMismatch, 0}},
      {"50-01-0", {Kind::CheckDigitMismatch, 1}},
      {"10-00-2", {Kind::CheckDigitMismatch, 4}},
      // malformed
      {" 64-17-5", {Kind::BadFormat}},
      {"64-17-5 ", {Kind::BadFormat}},
      {"1-23-4", {Kind::BadFormat}},
      {"12345678-90-1", {Kind::BadFormat}},
      {"64-17", {Kind::BadFormat}},
      {"64-17-5-", {Kind::BadFormat}},
      {"-64-17-5", {Kind::BadFormat}},
      {"64--17-5", {Kind::BadFormat}},
      {"64-1-75", {Kind::BadFormat}},
      {"64-17-55", {Kind::BadFormat}},
      {"64\u201317\u20135", {Kind::BadFormat}},
      {"\uFF16\uFF14-\uFF11\uFF17-\uFF15", {Kind::BadFormat}},
      {"6a-17-5", {Kind::BadFormat}},
      {"", {Kind::BadFormat}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_cas(c.cas), c.check) << c.cas;
    // is_valid_cas is true exactly for the Valid kind, so a wrong check digit also counts as
    // invalid.
    EXPECT_EQ(is_valid_cas(c.cas), c.check.kind == Kind::Valid) << c.cas;
  }
}

TEST(ValidatorCaseMapping, FullUnicodeMapping) {
  // These are full mappings in which one character can become several: ß becomes SS, the fi
  // ligature becomes FI, and İ becomes i with a combining dot, while characters without case stay
  // as they are.
  EXPECT_EQ(to_upper("h225 p301+p310"), "H225 P301+P310");
  EXPECT_EQ(to_upper("straße éà ﬁ"), "STRASSE ÉÀ FI");
  EXPECT_EQ(to_upper("危険"), "危険");
  EXPECT_EQ(to_lower("N/A PRODUCT ÉÀ"), "n/a product éà");
  EXPECT_EQ(to_lower("\u0130"), "i\u0307");
  EXPECT_EQ(to_lower("ＮＡ"), "ｎａ");
}

TEST(ValidatorWords, Dates) {
  // Surrounding blanks are ignored and a bare year counts. A dotted era abbreviation, six or nine
  // digits, five digits, the year 3000 and the empty string are refused.
  for (const char* date : {"2024-01-15", "15/01/2024", "20240115", "令和6年1月15日", " 1999 ", "2024年"})
    EXPECT_TRUE(looks_like_date(date)) << date;
  for (const char* date : {"R6.1.15", "240115", "3000-01-01", "", "令和元年", "12345", "020240115"})
    EXPECT_FALSE(looks_like_date(date)) << date;
}

TEST(ValidatorWords, Placeholders) {
  // The comparison ignores case and surrounding blanks, ideographic ones included, and an empty or
  // blank name is a placeholder. A placeholder word inside a longer name, as in Product X, is not,
  // and neither is the dotted n.a.
  for (const char* name : {" N/A ", "Product", "製品名", "", "\u3000", "UNKNOWN", "Chemical Substance", "na"})
    EXPECT_TRUE(is_placeholder_name(name)) << name;
  for (const char* name : {"Product X", "エタノール", "n.a.", "substances"})
    EXPECT_FALSE(is_placeholder_name(name)) << name;
}

// ---------------------------------------------------------------------------
// The rules, each case a small data sheet made from a complete one.

const char* const kSectionsMissing[] = {
    "Section 1 (Identification): section not extracted — check source document.",
    "Section 2 (HazardIdentification): section not extracted — check source document.",
    "Section 3 (Composition): section not extracted — check source document.",
    "Section 4 (FirstAidMeasures): section not extracted — check source document.",
    "Section 5 (FireFightingMeasures): section not extracted — check source document.",
    "Section 6 (AccidentalReleaseMeasures): section not extracted — check source document.",
    "Section 7 (HandlingAndStorage): section not extracted — check source document.",
    "Section 8 (ExposureControlPersonalProtection): section not extracted — check source document.",
    "Section 9 (PhysicalChemicalProperties): section not extracted — check source document.",
    "Section 10 (StabilityReactivity): section not extracted — check source document.",
    "Section 11 (ToxicologicalInformation): section not extracted — check source document.",
    "Section 12 (EcologicalInformation): section not extracted — check source document.",
    "Section 13 (DisposalConsiderations): section not extracted — check source document.",
    "Section 14 (TransportInformation): section not extracted — check source document.",
    "Section 15 (RegulatoryInformation): section not extracted — check source document.",
    "Section 16 (OtherInformation): section not extracted — check source document.",
};

// An empty object gives exactly the 16 section findings in section order and nothing else, so no
// other rule fires on an absent section.
TEST(Validator, EmptySheetLacksEverySection) {
  auto sheet = schema::read_sds("{}");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(validate_datasheet(*sheet), std::vector<std::string>(std::begin(kSectionsMissing), std::end(kSectionsMissing)));
}

// This complete sheet is the baseline every rule case patches, so it must give no finding at all.
TEST(Validator, CompleteSheetHasNoFinding) {
  auto sheet = schema::read_sds(test::complete_sheet());
  ASSERT_TRUE(sheet) << sheet.error().text();
  EXPECT_EQ(validate_datasheet(*sheet), std::vector<std::string>{});
}

TEST(Validator, ValidateJsonGivesTheFindings) {
  EXPECT_EQ(converter::validate_json(test::complete_sheet())->str(), "[]");
  // Replacing HazardIdentification as a whole drops its Classification, and the empty SignalWord
  // counts as missing; the pictogram is present, so there is no pictogram finding. A finding with
  // a bracketed level and rule becomes those two members. The date finding, which has no such
  // prefix, gets level WARN under rule STRUCTURAL.
  const std::string sheet =
      test::patched_sheet(R"({"Datasheet": {"IssueDate": "x"}, "HazardIdentification": {"HazardLabelling":
          {"SignalWord": "", "HazardPictogram": ["GHS02"], "HazardStatement": [{"HazardStatementCode": "H225"}]}}})");
  EXPECT_EQ(converter::validate_json(sheet)->str(),
            "[\n"
            "  {\n"
            "    \"level\": \"WARN\",\n"
            "    \"message\": \"Datasheet.IssueDate 'x' does not look like a valid date.\",\n"
            "    \"rule\": \"STRUCTURAL\"\n"
            "  },\n"
            "  {\n"
            "    \"level\": \"HIGH\",\n"
            "    \"message\": \"Section 2: HazardStatement present but SignalWord is missing — GHS labelling incomplete.\",\n"
            "    \"rule\": \"S2-GHS-INCOMPLETE\"\n"
            "  },\n"
            "  {\n"
            "    \"level\": \"HIGH\",\n"
            "    \"message\": \"Section 2: HazardStatement present but Classification is missing — MHLW format requires both.\",\n"
            "    \"rule\": \"S2-GHS-INCOMPLETE\"\n"
            "  }\n"
            "]");
}

// Two FlashPoint entries below give this same text, which carries no index, so the two expected
// findings are identical.
constexpr const char* kValueWithoutUnit =
    "[MED][S9-VALUE-WITHOUT-UNIT] Section 9: numeric physical property value present without a Unit — add unit "
    "(e.g. \"°C\", \"kPa\", \"g/cm³\").";

// name labels the case in failure output; findings is the whole expected output of
// validate_datasheet, in order.
struct RuleCase {
  const char* name;
  const char* patch;  // top-level members replacing the complete sheet's; null removes one
  std::vector<std::string> findings;
};

// A labelling with statements, pictogram, signal word and classification,
// so that only the lists under test give findings.
#define LABELLED(statements, precautionary)                                                        \
  R"({"HazardIdentification": {"Classification": {"HealthEffect": {"SkinSensitisation": "1"}},)" \
  R"( "HazardLabelling": {"HazardPictogram": ["GHS02"], "SignalWord": "危険", "HazardStatement": )" \
  statements R"(, "PrecautionaryStatements": )" precautionary "}}}"

// extra is pasted straight after ids inside the entry object, so a non-empty one has to begin with
// a comma; every case here passes an empty string.
#define ONE_SUBSTANCE(ids, extra) \
  R"({"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": )" ids extra "}]}}"

// Lower-case codes are accepted and counted together with their upper-case form, while a blank
// before a code makes it unknown. Unknown codes are reported before duplicates, and a code seen n
// times gives n − 1 duplicate findings. The P lists are visited as Prevention, Response, Storage,
// Disposal whatever their order in the JSON. The spaced p301 + p310 is neither reported nor
// counted with P301+P310.
const RuleCase kRuleCases[] = {
    {"each absent section alone",
     R"({"Identification": null, "Composition": null, "FirstAidMeasures": null, "OtherInformation": null})",
     {kSectionsMissing[0], kSectionsMissing[2], kSectionsMissing[3], kSectionsMissing[15]}},
    {"identification without names or supplier", R"({"Identification": {"TradeProductIdentity": {}}})",
     {"Section 1 (Identification): no product name (TradeNameJP/TradeNameEN).",
      "Section 1 (Identification): SupplierInformation is missing."}},
    {"an English name is enough",
     R"({"Identification": {"TradeProductIdentity": {"TradeNameEN": "Ethanol 99"}, "SupplierInformation": {}}})",
     {}},
    {"hazard section empty", R"({"HazardIdentification": {}})",
     {"Section 2 (HazardIdentification): neither Classification nor HazardLabelling extracted."}},
    {"classification without content and no labelling",
     R"({"HazardIdentification": {"Classification": {"HealthEffect": {"SkinSensitisation": "Not classified"}}}})",
     {}},
    {"the default labelling gives nothing",
     R"({"HazardIdentification": {"HazardLabelling": {"SignalWord": "N/A", "HazardStatement": []}}})", {}},
    {"hazard codes: case, blanks, combined, repeated",
     LABELLED(R"([{"HazardStatementCode": "h225"}, {"HazardStatementCode": "H225"},
                 {"HazardStatementCode": " H225"}, {"HazardStatementCode": "H300+H310"},
                 {"FullText": "no code"}, {"HazardStatementCode": "H999"}, {"HazardStatementCode": "h225"}])",
              "{}"),
     {"Section 2 (HazardStatement): unknown H-code ' H225'",
      "Section 2 (HazardStatement): unknown H-code 'H300+H310'",
      "Section 2 (HazardStatement): unknown H-code 'H999'",
      "[MED][S2-DUPLICATE-HCODE] Section 2: H-code 'H225' appears more than once.",
      "[MED][S2-DUPLICATE-HCODE] Section 2: H-code 'H225' appears more than once."}},
    {"precautionary codes over the four lists in order",
     LABELLED(R"([{"HazardStatementCode": "H225"}])",
              R"({"Disposal": [{"PrecautionaryStatementCode": "P319"}, {"PrecautionaryStatementCode": "p210"}],
                  "Storage": [{"PrecautionaryStatementCode": "P301+P310"}],
                  "Response": [{"PrecautionaryStatementCode": "P301+P310"}, {"PrecautionaryStatementCode": "P301++P310"}],
                  "Prevention": [{"PrecautionaryStatementCode": "p301 + p310"}, {"PrecautionaryStatementCode": "P301+"},
                                 {"PrecautionaryStatementCode": "P210"}]})"),
     {"Section 2 (PrecautionaryStatement): unknown P-code 'P301+'",
      "Section 2 (PrecautionaryStatement): unknown P-code 'P301++P310'",
      "Section 2 (PrecautionaryStatement): unknown P-code 'P319'",
      "[MED][S2-DUPLICATE-PCODE] Section 2: P-code 'P301+P310' appears more than once.",
      "[MED][S2-DUPLICATE-PCODE] Section 2: P-code 'P210' appears more than once."}},
    {"statements without pictogram, signal word or classification",
     R"({"HazardIdentification": {"HazardLabelling": {"HazardPictogram": [], "SignalWord": "\u3000",
         "HazardStatement": [{"HazardStatementCode": "H225"}]}}})",
     {"[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but HazardPictogram is empty — GHS labelling "
      "incomplete.",
      "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but SignalWord is missing — GHS labelling "
      "incomplete.",
      "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but Classification is missing — MHLW format "
      "requires both."}},
    {"classification with content but no statements",
     R"({"HazardIdentification": {"Classification": {"HealthEffect": {"SkinSensitisation": "Skin sensitisation: Category 1"}},
         "HazardLabelling": {"HazardStatement": []}}})",
     {"Section 2 (HazardIdentification): Classification is present but HazardStatement is absent — verify "
      "labelling completeness."}},
    {"no-data words are no content, national holds na",
     R"j({"HazardIdentification": {"Classification": {"PhysicochemicalEffect": {"Explosives": "Not classified",
         "FlammableGases": "区分外", "AdditionalInfo": {"FullText": ["該当なし", "  "]}},
         "HealthEffect": {"SpecificTargetOrganSE": [{"Category": "Category 1 (see national list)"}]}},
         "HazardLabelling": {}}})j",
     {}},
    {"content deep in a list of organs",
     R"({"HazardIdentification": {"Classification": {"HealthEffect": {"SpecificTargetOrganRE": [{"Category": "N/A",
         "TargetOrgan": ["データなし", "liver"]}]}}}})",
     {"Section 2 (HazardIdentification): Classification is present but HazardStatement is absent — verify "
      "labelling completeness."}},
    {"composition without entries", R"({"Composition": {"CompositionAndConcentration": []}})",
     {"Section 3 (Composition): CompositionAndConcentration is empty."}},
    {"composition without a list", R"({"Composition": {}})",
     {"Section 3 (Composition): CompositionAndConcentration is empty."}},
    {"CAS numbers: wrong check digit, trailing blank, bad groups",
     ONE_SUBSTANCE(R"({"SubstanceNames": {"IupacName": "water"},
                      "SubstanceIdentity": {"CASno": {"FullText": ["7732-18-4", "7732-18-4 ", "64-17-5", "1-23-4"]}}})",
                   ""),
     {"Section 3 (Composition[0]): CAS check digit mismatch '7732-18-4' (expected check digit 5, source has 4)",
      "Section 3 (Composition[0]): invalid CAS format '7732-18-4 ' (expected \\d{2,7}-\\d{2}-\\d)",
      "Section 3 (Composition[0]): invalid CAS format '1-23-4' (expected \\d{2,7}-\\d{2}-\\d)"}},
    {"dates", R"({"Datasheet": {"IssueDate": "R6.1.15", "RevisionDate": ["2024-01-15", "240115", "", "令和6年1月15日"]}})",
     {"Datasheet.IssueDate 'R6.1.15' does not look like a valid date.",
      "Datasheet.RevisionDate '240115' does not look like a valid date.",
      "Datasheet.RevisionDate '' does not look like a valid date."}},
    {"placeholder trade names",
     R"({"Identification": {"TradeProductIdentity": {"TradeNameJP": " N/A ", "TradeNameEN": "Product"},
         "SupplierInformation": {}}})",
     {"Section 1 (Identification.TradeNameJP): value ' N/A ' looks like a placeholder.",
      "Section 1 (Identification.TradeNameEN): value 'Product' looks like a placeholder."}},
    {"placeholder: empty and 製品名, but Product X is a name",
     R"({"Identification": {"TradeProductIdentity": {"TradeNameJP": "", "TradeNameEN": "Product X"},
         "SupplierInformation": {}}})",
     {"Section 1 (Identification.TradeNameJP): value '' looks like a placeholder."}},
    {"concentrations outside 0-100 by percent units only",
     R"({"Composition": {"CompositionAndConcentration": [
         {"Concentration": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 150}, "Unit": "%"}}},
         {"Concentration": {"NumericRangeWithUnitAndQualifier": {"UpperValue": {"Value": 100.25},
             "LowerValue": {"Value": -0.5}, "ExactValue": {"Value": 1e21}, "Unit": "wt%"}}},
         {"Concentration": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 150}, "Unit": "mg/kg"}}},
         {"Concentration": {"NumericRangeWithUnitAndQualifier": {"UpperValue": {"Value": 100},
             "LowerValue": {"Value": 0}, "Unit": "%"}}}]}})",
     {"Section 3 (Composition[0]): concentration 150% is outside the valid range 0-100.",
      "Section 3 (Composition[1]): concentration 1000000000000000000000% is outside the valid range 0-100.",
      "Section 3 (Composition[1]): concentration -0.5% is outside the valid range 0-100.",
      "Section 3 (Composition[1]): concentration 100.25% is outside the valid range 0-100."}},
    {"a name without a CAS number", ONE_SUBSTANCE(R"({"SubstanceNames": {"GenericName": "エタノール"}})", ""),
     {"[HIGH][S3-NAME-WITHOUT-CAS] Section 3 (Composition[0]): substance name present but CAS number is missing."}},
    {"a CAS number without a name, blank other names do not count",
     ONE_SUBSTANCE(R"({"CommonName": {"OtherName": [" "]}, "SubstanceNames": {"IupacName": "\u3000"},
                      "SubstanceIdentity": {"CASno": {"FullText": [" ", "64-17-5"]}}})",
                   ""),
     {"Section 3 (Composition[0]): invalid CAS format ' ' (expected \\d{2,7}-\\d{2}-\\d)",
      "[HIGH][S3-CAS-WITHOUT-NAME] Section 3 (Composition[0]): CAS number present but substance name is missing."}},
    {"an inventory name alone is no name",
     ONE_SUBSTANCE(R"({"SubstanceNames": {"CasInventoryName": "Ethanol"}})", ""), {}},
    {"an other name is a name", ONE_SUBSTANCE(R"({"CommonName": {"OtherName": ["", "alcohol"]}})", ""),
     {"[HIGH][S3-NAME-WITHOUT-CAS] Section 3 (Composition[0]): substance name present but CAS number is missing."}},
    {"stability without either description", R"({"StabilityReactivity": {"ConditionsToAvoid": "heat"}})",
     {"Section 10 (StabilityReactivity): neither StabilityDescription nor ReactivityDescription extracted."}},
    {"a reactivity description is enough", R"({"StabilityReactivity": {"ReactivityDescription": "none"}})", {}},
    {"values without units, a note excuses one",
     R"({"PhysicalChemicalProperties": {"FlashPoint": [
         {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 13}, "Unit": " "}, "AdditionalInfo": {"ItemName": "x"}},
         {"NumericRangeWithUnitAndQualifier": {"LowerValue": {"Value": 3}}},
         {"NumericRangeWithUnitAndQualifier": {"UpperValue": {"Value": 3}, "AdditionalInfo": {"ItemName": "approx."}}},
         {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 13}, "Unit": "°C"}},
         {"NumericRangeWithUnitAndQualifier": {"Unit": ""}}]}})",
     {kValueWithoutUnit, kValueWithoutUnit}},
};

// SignalWord N/A with no statements gives nothing, and a blank signal word counts as missing.
// No-data words such as Not classified and N/A, and empty or blank entries, give a classification
// no content, while a real value does even deep in a list of organs.
TEST(Validator, RulesGiveTheirTextsInOrder) {
  // A wrong check digit is reported with both digits, and a trailing blank makes a CAS number
  // badly formed. A blank CAS value is reported but does not count as a number being present.
  // Blank names and an inventory name alone are not names, while one non-empty other name is.
  // Concentrations are checked only under percent units, with 0 and 100 allowed, in the order
  // exact, lower, upper; 1e21 is printed in full.
  for (const RuleCase& c : kRuleCases) {
    // The patch replaces whole top-level members of the complete sheet. ASSERT stops the whole
    // test at the first patch that fails to parse.
    auto sheet = schema::read_sds(test::patched_sheet(c.patch));
    ASSERT_TRUE(sheet) << c.name << ": " << sheet.error().text();
    // A blank Unit counts as missing, and of the two notes only approx. excuses a value, so the
    // first two entries are reported; an entry with no value needs no unit. Dates are checked in
    // IssueDate and in every RevisionDate entry, the empty one included.
    EXPECT_EQ(validate_datasheet(*sheet), c.findings) << c.name;
  }
}

TEST(Validator, LaterSectionRules) {
  struct Case {
    const char* name;
    const char* patch;
    std::vector<std::string> findings;
  };
  // An empty list for toxicology or ecology gives its own finding. A blank UnNo is skipped. A
  // present one is reported once for each of ProperShippingName and PackingGroup that is missing
  // or blank, the ideographic blank included. The domestic entry gives nothing.
  const Case cases[] = {
      {"toxicology given as an empty list", R"({"ToxicologicalInformation": []})",
       {"Section 11 (ToxicologicalInformation): array is present but empty."}},
      {"ecology given as an empty list", R"({"EcologicalInformation": []})", {"Section 12 (EcologicalInformation): array is present but empty."}},
      {"UN numbers without shipping name or packing group",
       R"({"TransportInformation": {"InternationalRegulations": [
           {"RegulationName": [{"UnNo": "UN1170"}, {"UnNo": " ", "ProperShippingName": "x"}]},
           {"RegulationName": [{"UnNo": "1993", "ProperShippingName": "Flammable liquid, n.o.s.", "PackingGroup": "\u3000"},
                               {"UnNo": "1230", "ProperShippingName": "Methanol", "PackingGroup": "II"}]}],
           "DomesticRegulations": [{"LegislationName": "消防法"}]}})",
       {"[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. 'UN1170' present but ProperShippingName is missing.",
        "[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. 'UN1170' present but PackingGroup is missing.",
        "[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. '1993' present but PackingGroup is missing."}},
  };
  for (const Case& c : cases) {
    auto sheet = schema::read_sds(test::patched_sheet(c.patch));
    ASSERT_TRUE(sheet) << c.name << ": " << sheet.error().text();
    EXPECT_EQ(validate_datasheet(*sheet), c.findings) << c.name;
  }
}

}  // namespace
}  // namespace vormell::validator
