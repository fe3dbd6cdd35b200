// The records of data-sheet section 8 (exposure controls and personal
// protection) on both reading routes and through both writers, in tables of
// cases run on both routes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/converter/output.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/exposure_control.hpp"
#include "core/schema/root.hpp"
#include "tests/support/record_cases.hpp"
#include "tests/support/shown.hpp"

namespace vormell::schema {
namespace {

using vormell::testing::Case;
using vormell::testing::check;
using vormell::testing::routes;

using Limits = ExposureControlPersonalProtectionOccupationalExposureLimits;
using Limit = ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit;
using LimitValue = ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue;
using Limit8H = ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H;
using Peak =
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation;
using Other =
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation;
using Biological = ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue;
using Control = ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration;
using Environment = ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention;
using Equipment = ExposureControlPersonalProtectionPersonalProtectionEquipment;
using Hand = ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection;
using Glove = ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles;
using GloveTime =
    ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime;
using Skin = ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection;
using Clothing = ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing;
using ClothingArticle =
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles;
using ClothingTime =
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime;
using Respiratory = ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection;
using Respirator =
    ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment;
using Eye = ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection;
using Goggles = ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection;
using Special = ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded;

// Cases for the limit value record and the records beneath it. Each row names the record type
// through routes<…>, then gives the input text and what is expected back: either the record as
// written out or the error text. Some rows carry two expectations; the first has a line and column
// and the second does not, and these rows show where the routes part. On a duplicate key the
// second keeps the later value. On an extra array slot it reports the length instead of trailing
// characters. A trailing comma fails before any record is read.
TEST(SectionRecordsExposureControl, LimitValues) {
  // The array form is positional and fixed in length, so the limit value takes exactly four slots
  // (Limit8H, LimitShortTerm, PeakLimitation, OtherLimitation): three fail, five fail, and four
  // nulls give the same empty record as {}. A null member, such as PeakLimitation here, reads as
  // absent. Keys match exactly, so Limit8h is skipped as unknown instead of being read as Limit8H.
  // OtherLimitation is a list whose entries may not be null. A range in array form has five slots,
  // so [null,{"Value":0.5},null,"mg/m3",null] fills UpperValue and Unit, and the integer 20 comes
  // back as the float 20.0.
  const Case cases[] = {
      {routes<LimitValue>, "{}", "{}"},
      {routes<Limit8H>, "{}", "{}"},
      {routes<Other>, "{}", "{}"},
      {routes<LimitValue>, "[]",
       "invalid length 0, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue "
       "with 4 elements at line 1 column 2"},
      {routes<LimitValue>, "[null,null,null]",
       "invalid length 3, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue "
       "with 4 elements at line 1 column 16"},
      {routes<LimitValue>, "[null,null,null,null]", "{}"},
      {routes<LimitValue>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22",
       "invalid length 5, expected fewer elements in array"},
      {routes<LimitValue>, "[null,null,null,null,]",
       "trailing comma at line 1 column 22",
       "not JSON: trailing comma at line 1 column 22"},
      {routes<LimitValue>, R"({"OtherLimitation":[]})", R"({"OtherLimitation":[]})"},
      {routes<LimitValue>, R"({"OtherLimitation":{"ItemName":"STEL"}})",
       "invalid type: map, expected a sequence at line 1 column 19"},
      {routes<LimitValue>, R"({"OtherLimitation":[null]})",
       "invalid type: null, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation "
       "at line 1 column 24"},
      {routes<LimitValue>, R"({"Limit8H":null,"Limit8H":{}})",
       "duplicate field `Limit8H` at line 1 column 25",
       R"({"Limit8H":{}})"},
      {routes<LimitValue>, R"({"Limit8h":{"ItemName":5}})", "{}"},
      {routes<LimitValue>, R"({"Limit8H":[]})",
       "invalid length 0, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H "
       "with 3 elements at line 1 column 13"},
      {routes<LimitValue>, R"({"Limit8H":["TWA"]})",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H "
       "with 3 elements at line 1 column 18"},
      {routes<LimitValue>, R"({"PeakLimitation":5})",
       "invalid type: integer `5`, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation "
       "at line 1 column 19"},
      {routes<LimitValue>, R"({"LimitShortTerm":true})",
       "invalid type: boolean `true`, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm "
       "at line 1 column 22"},
      {routes<LimitValue>, R"({"PeakLimitation":null})", "{}"},
      {routes<Peak>, R"(["TWA",[],null])",
       R"({"ItemName":"TWA","NumericRangeWithUnitAndQualifier":[]})"},
      {routes<Peak>, R"({"ItemName":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 12"},
      {routes<Peak>, R"({"ItemName":""})", R"({"ItemName":""})"},
      {routes<Limit8H>, R"({"NumericRangeWithUnitAndQualifier":{"Unit":"ppm"}})",
       "invalid type: map, expected a sequence at line 1 column 36"},
      {routes<Limit8H>, R"({"NumericRangeWithUnitAndQualifier":[null]})",
       "invalid type: null, expected struct NumericRangeWithUnitAndQualifier at line 1 column 41"},
      {routes<Limit8H>, R"({"NumericRangeWithUnitAndQualifier":[{"ExactValue":{"Value":20},"Unit":"ppm"},[null,{"Value":0.5},null,"mg/m3",null]]})",
       R"({"NumericRangeWithUnitAndQualifier":[{"ExactValue":{"Value":20.0},"Unit":"ppm"},{"Unit":"mg/m3","UpperValue":{"Value":0.5}}]})"},
      {routes<Limit8H>, R"({"AdditionalInfo":null,"AdditionalInfo":{}})",
       "duplicate field `AdditionalInfo` at line 1 column 39",
       R"({"AdditionalInfo":{}})"},
  };
  // Present but empty values are kept: OtherLimitation [] and ItemName "" both come back, and the
  // peak's array row ["TWA",[],null] keeps its empty range list while its null third slot reads as
  // absent. A duplicated AdditionalInfo inside Limit8H fails on the text route and keeps the later
  // {} on the other.
  check(cases);
}

// Cases for the section's list entry of exposure limits and its parts: the limit, the biological
// limit value, the control concentration and the environmental prevention record. The full
// eleven-slot row traces the entry's slot order: SubstanceIdentifiers, DecompositionProduct,
// ControlConcentration ([[]] gives an empty range list), OccupationalExposureLimit,
// BiologicalLimitValue, EnvironmentalExposurePrevention, the four strings, then AdditionalInfo.
// The written result lists the same keys in byte order instead of slot order.
TEST(SectionRecordsExposureControl, ExposureLimits) {
  // DecompositionProduct takes only JSON true or false: the string "true" and the integer 1 both
  // fail, while false is kept. Keys outside the table are skipped however deep their value nests.
  // OccupationalExposureLimits is also skipped inside an entry, since only the section reads that
  // spelling. With two bad members, the text route reports the first one in the text. In every
  // such row of this file, the other route reports the one whose key sorts first in bytes, as
  // AdditionalInfo before SubstanceIdentifiers, or LimitValue before
  // LimitValueTypeWithCountryOrOrganisation.
  const Case cases[] = {
      {routes<Limits>, "{}", "{}"},
      {routes<Limit>, "{}", "{}"},
      {routes<Biological>, "{}", "{}"},
      {routes<Control>, "{}", "{}"},
      {routes<Environment>, "{}", "{}"},
      {routes<Limits>, "[]",
       "invalid length 0, expected struct ExposureControlPersonalProtectionOccupationalExposureLimits "
       "with 11 elements at line 1 column 2"},
      {routes<Limits>, "[null,null,null,null,null,null,null,null,null,null]",
       "invalid length 10, expected struct ExposureControlPersonalProtectionOccupationalExposureLimits "
       "with 11 elements at line 1 column 51"},
      {routes<Limits>, "[null,null,null,null,null,null,null,null,null,null,null]", "{}"},
      {routes<Limits>, R"([{"CBI":false},true,[[]],[["TWA",null,null]],[[null,"end of shift","urine","phenol",[],null]],[[],null],"g","i","m","a",{"ItemName":"n"}])",
       R"({"AdditionalInfo":{"ItemName":"n"},"AppropriateTechnicalManagement":"a","BiologicalLimitValue":[{"NumericRangeWithUnitAndQualifier":[],"Sample":"urine","SamplingTime":"end of shift","substance":"phenol"}],"ControlConcentration":{"NumericRangeWithUnitAndQualifier":[]},"DecompositionProduct":true,"EnvironmentalExposurePrevention":{"PNEC":[]},"ExposureGuidelines":"g","GuidelineValuesForIndoorAirConcentration":"i","OccupationalExposureLimit":[{"LimitValueTypeWithCountryOrOrganisation":"TWA"}],"RecommendedMonitoringProcedure":"m","SubstanceIdentifiers":{"CBI":false}})"},
      {routes<Limits>, R"({"DecompositionProduct":false})", R"({"DecompositionProduct":false})"},
      {routes<Limits>, R"({"DecompositionProduct":"true"})",
       R"(invalid type: string "true", expected a boolean at line 1 column 30)"},
      {routes<Limits>, R"({"DecompositionProduct":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 25"},
      {routes<Limits>, R"({"DecompositionProduct":null,"DecompositionProduct":true})",
       "duplicate field `DecompositionProduct` at line 1 column 51",
       R"({"DecompositionProduct":true})"},
      // The singular names the list of limits; the plural is the section's.
      {routes<Limits>, R"({"OccupationalExposureLimits":[{}]})", "{}"},
      {routes<Limits>, R"({"OccupationalExposureLimit":[]})", R"({"OccupationalExposureLimit":[]})"},
      {routes<Limits>, R"({"OccupationalExposureLimit":{}})",
       "invalid type: map, expected a sequence at line 1 column 29"},
      {routes<Limits>, R"({"OccupationalExposureLimit":[null]})",
       "invalid type: null, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit at line 1 "
       "column 34"},
      {routes<Limits>, R"({"ExposureGuidelines":""})", R"({"ExposureGuidelines":""})"},
      {routes<Limits>, R"({"SubstanceIdentifiers":5,"AdditionalInfo":5})",
       "invalid type: integer `5`, expected struct SubstanceIdentifiers at line 1 column 25",
       "invalid type: integer `5`, expected struct AdditionalInfo"},
      {routes<Limits>, R"({"ControlConcentration":"x"})",
       R"(invalid type: string "x", expected struct ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration at line 1 column 27)"},
      {routes<Limits>, R"({"X":[{"a":[1,{"b":null}]}],"ExposureGuidelines":"g"})",
       R"({"ExposureGuidelines":"g"})"},
      {routes<Limit>, R"(["x"])",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit with 3 "
       "elements at line 1 column 5"},
      {routes<Limit>, R"(["x",null,null,null])",
       "trailing characters at line 1 column 16",
       "invalid length 4, expected fewer elements in array"},
      {routes<Limit>, R"(["x",null,null,])",
       "trailing comma at line 1 column 16",
       "not JSON: trailing comma at line 1 column 16"},
      {routes<Limit>, R"({"LimitValue":{},"LimitValueTypeWithCountryOrOrganisation":"ACGIH"})",
       R"({"LimitValue":{},"LimitValueTypeWithCountryOrOrganisation":"ACGIH"})"},
      {routes<Limit>, R"({"LimitValueTypeWithCountryOrOrganisation":6,"LimitValue":5})",
       "invalid type: integer `6`, expected a string at line 1 column 44",
       "invalid type: integer `5`, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue"},
      {routes<Limit>, "[null,[null,null,null,null],null]", R"({"LimitValue":{}})"},
      {routes<Limit>, "[null,[null,null,null],null]",
       "invalid length 3, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue "
       "with 4 elements at line 1 column 22"},
      {routes<Biological>, R"({"Substance":"x","substance":"phenol"})", R"({"substance":"phenol"})"},
      {routes<Biological>, R"({"substance":1,"Sample":2})",
       "invalid type: integer `1`, expected a string at line 1 column 14",
       "invalid type: integer `2`, expected a string"},
      {routes<Biological>, "[null,null,null,null,null]",
       "invalid length 5, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue with 6 elements "
       "at line 1 column 26"},
      // The one member of the control concentration is a list, so its array
      // form is an array holding the list.
      {routes<Control>, R"({"NumericRangeWithUnitAndQualifier":[]})",
       R"({"NumericRangeWithUnitAndQualifier":[]})"},
      {routes<Control>, R"({"NumericRangeWithUnitAndQualifier":{}})",
       "invalid type: map, expected a sequence at line 1 column 36"},
      {routes<Control>, "[[]]", R"({"NumericRangeWithUnitAndQualifier":[]})"},
      {routes<Control>, "[null]", "{}"},
      {routes<Control>, "[]",
       "invalid length 0, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration with 1 element "
       "at line 1 column 2"},
      {routes<Control>, "[{}]",
       "invalid type: map, expected a sequence at line 1 column 1"},
      {routes<Control>, "[null,null]",
       "trailing characters at line 1 column 7",
       "invalid length 2, expected fewer elements in array"},
      {routes<Control>, R"({"numericRangeWithUnitAndQualifier":[{}]})", "{}"},
      {routes<Environment>, "[null]",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention with 2 "
       "elements at line 1 column 6"},
      {routes<Environment>, "[null,null]", "{}"},
      {routes<Environment>, "[{},null]",
       "invalid type: map, expected a sequence at line 1 column 1"},
      {routes<Environment>, R"({"PNEC":null,"PNEC":[]})",
       "duplicate field `PNEC` at line 1 column 19",
       R"({"PNEC":[]})"},
      {routes<Environment>, R"({"Pnec":[{}]})", "{}"},
  };
  // The biological limit value's array form has six slots, and the key it reads is the lowercase
  // substance, so Substance is dropped. The environmental record has two slots, the first a list,
  // so [{},null] fails where a sequence is wanted. Pnec and a lowercase
  // numericRangeWithUnitAndQualifier match nothing and are skipped without their values being
  // type-checked.
  check(cases);
}

// Cases for hand and skin protection and the glove and clothing articles under them. FullText
// reads a string or an array of strings. The array is joined with newlines after empty strings are
// dropped, so ["a","","b"] becomes "a\nb", and an empty result is left out, so {"FullText":""}
// reads as {}. Other strings keep their empty value, as Type "" does. UnsuitableMaterials is a
// list of strings, so a bare string or an integer entry fails.
TEST(SectionRecordsExposureControl, HandAndSkinProtection) {
  // The glove article's seven slots run Material, ThicknessOfGloveMaterial, GloveBreakthroughTime,
  // a fourth left null, Standard, Manufacturer and ProductInfomation; in the full row, 480 lands
  // in PermeationChart. ThicknessOfGloveMaterial holds one range, so a list there is read as the
  // range's five-slot array form and fails at length 1. The product note's key is read as
  // ProductInfomation, and ProductInformation is skipped as unknown. SuitableProtectiveClothing is
  // one record, so a list there fails; a record holding only a null list is written back as {}.
  const Case cases[] = {
      {routes<Hand>, "{}", "{}"},
      {routes<Glove>, "{}", "{}"},
      {routes<GloveTime>, "{}", "{}"},
      {routes<Clothing>, "{}", "{}"},
      {routes<ClothingTime>, "{}", "{}"},
      {routes<Hand>, "[]",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection with 5 elements at "
       "line 1 column 2"},
      {routes<Hand>, R"(["a"])",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection with 5 elements at "
       "line 1 column 5"},
      {routes<Hand>, "[null,null,null,null,null]", "{}"},
      {routes<Hand>, R"({"FullText":["a","","b"],"Type":""})", R"({"FullText":"a\nb","Type":""})"},
      {routes<Hand>, R"({"FullText":""})", "{}"},
      {routes<Hand>, R"({"UnsuitableMaterials":"PVC"})",
       R"(invalid type: string "PVC", expected a sequence at line 1 column 28)"},
      {routes<Hand>, R"({"UnsuitableMaterials":[]})", R"({"UnsuitableMaterials":[]})"},
      {routes<Hand>, R"({"UnsuitableMaterials":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 25"},
      {routes<Hand>, R"({"Type":5,"UnsuitableMaterials":"x"})",
       "invalid type: integer `5`, expected a string at line 1 column 9"},
      {routes<Hand>, R"({"RecommendedProtectiveGloveArticles":{"Material":"NBR"}})",
       "invalid type: map, expected a sequence at line 1 column 38"},
      {routes<Hand>, R"({"RecommendedProtectiveGloveArticles":[null]})",
       "invalid type: null, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles "
       "at line 1 column 43"},
      {routes<Glove>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles "
       "with 7 elements at line 1 column 31"},
      {routes<Glove>, "[null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 37",
       "invalid length 8, expected fewer elements in array"},
      {routes<Glove>, R"({"ProductInformation":"x","ProductInfomation":"y"})",
       R"({"ProductInfomation":"y"})"},
      {routes<Glove>, R"({"Material":"a","Material":"b"})",
       "duplicate field `Material` at line 1 column 26",
       R"({"Material":"b"})"},
      {routes<Glove>, R"({"GloveBreakthroughTime":5})",
       "invalid type: integer `5`, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime "
       "at line 1 column 26"},
      {routes<Glove>, R"({"Material":1,"GloveBreakthroughTime":5})",
       "invalid type: integer `1`, expected a string at line 1 column 13",
       "invalid type: integer `5`, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime"},
      {routes<Glove>, R"({"ThicknessOfGloveMaterial":5})",
       "invalid type: integer `5`, expected struct NumericRangeWithUnitAndQualifier at line 1 column 29"},
      // One range in its array form, not a list of ranges.
      {routes<Glove>, R"({"ThicknessOfGloveMaterial":[{"ExactValue":{"Value":1},"Unit":"mm"}]})",
       "invalid length 1, expected struct NumericRangeWithUnitAndQualifier with 5 elements at line 1 "
       "column 68"},
      {routes<Glove>, R"(["NBR",{"ExactValue":{"Value":0.4},"Unit":"mm"},[null,480],null,"EN 374","M","P"])",
       R"({"GloveBreakthroughTime":{"PermeationChart":480},"Manufacturer":"M","Material":"NBR","ProductInfomation":"P","Standard":"EN 374","ThicknessOfGloveMaterial":{"ExactValue":{"Value":0.4},"Unit":"mm"}})"},
      {routes<GloveTime>, "[null,null]", "{}"},
      {routes<GloveTime>, "[null]",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime "
       "with 2 elements at line 1 column 6"},
      {routes<GloveTime>, "[null,30,null]",
       "trailing characters at line 1 column 10",
       "invalid length 3, expected fewer elements in array"},
      // The one integer member of the data sheet.
      {routes<GloveTime>, R"({"PermeationChart":6})", R"({"PermeationChart":6})"},
      {routes<GloveTime>, R"({"PermeationChart":-9223372036854775808})",
       R"({"PermeationChart":-9223372036854775808})"},
      {routes<GloveTime>, R"({"PermeationChart":9223372036854775807})",
       R"({"PermeationChart":9223372036854775807})"},
      {routes<GloveTime>, R"({"PermeationChart":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 22"},
      {routes<GloveTime>, R"({"PermeationChart":30.0})",
       "invalid type: floating point `30.0`, expected i64 at line 1 column 23"},
      {routes<GloveTime>, R"({"PermeationChart":-0})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 21"},
      {routes<GloveTime>, R"({"PermeationChart":-9223372036854775809})",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 39"},
      {routes<GloveTime>, R"({"PermeationChart":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 38"},
      {routes<GloveTime>, R"({"PermeationChart":"6"})",
       R"(invalid type: string "6", expected i64 at line 1 column 22)"},
      {routes<GloveTime>, R"({"PermeationChart":true})",
       "invalid type: boolean `true`, expected i64 at line 1 column 23"},
      {routes<GloveTime>, R"({"PermeationChart":null,"PermeationChart":2})",
       "duplicate field `PermeationChart` at line 1 column 41",
       R"({"PermeationChart":2})"},
      {routes<GloveTime>, R"({"permeationChart":2,"Value":1,"Unit":"min"})", "{}"},
      {routes<GloveTime>, R"([[null,null,null,"min",null],-1])",
       R"({"NumericRangeWithUnitAndQualifier":{"Unit":"min"},"PermeationChart":-1})"},
      // The clothing article's records name themselves.
      {routes<ClothingTime>, "[null]",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime "
       "with 2 elements at line 1 column 6"},
      {routes<ClothingTime>, R"({"PermeationChart":2.5})",
       "invalid type: floating point `2.5`, expected i64 at line 1 column 22"},
      {routes<ClothingArticle>, "[]",
       "invalid length 0, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles "
       "with 7 elements at line 1 column 2"},
      {routes<ClothingArticle>, "[null,null,null,null,null,null,null]", "{}"},
      {routes<ClothingArticle>, R"({"GloveBreakthroughTime":5})",
       "invalid type: integer `5`, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime "
       "at line 1 column 26"},
      {routes<ClothingArticle>, R"({"ThicknessOfGloveMaterial":{"Unit":"mm"},"MaxWearDurationPermanentContact":{"Unit":"h"}})",
       R"({"MaxWearDurationPermanentContact":{"Unit":"h"},"ThicknessOfGloveMaterial":{"Unit":"mm"}})"},
      // The suitable clothing holds the list of articles, not an article.
      {routes<Clothing>, "[]",
       "invalid length 0, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing "
       "with 1 element at line 1 column 2"},
      {routes<Clothing>, "[null]", "{}"},
      {routes<Clothing>, "[[]]", R"({"RecommendedProtectiveClothingArticles":[]})"},
      {routes<Clothing>, R"([{"Material":"PE"}])",
       "invalid type: map, expected a sequence at line 1 column 1"},
      {routes<Clothing>, "[null,null]",
       "trailing characters at line 1 column 7",
       "invalid length 2, expected fewer elements in array"},
      {routes<Clothing>, R"({"RecommendedProtectiveClothingArticles":[{"Material":"PE"},[]]})",
       "invalid length 0, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles "
       "with 7 elements at line 1 column 62"},
      {routes<Skin>, "[]",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection with 5 elements at "
       "line 1 column 2"},
      {routes<Skin>, "[null,null,null,null,null]", "{}"},
      {routes<Skin>, R"([["a","b"],null,null,null,null])", R"({"FullText":"a\nb"})"},
      {routes<Skin>, R"({"UnSuitableProtectiveClothing":"x","UnsuitableProtectiveClothing":"y"})",
       R"({"UnsuitableProtectiveClothing":"y"})"},
      {routes<Skin>, R"({"SuitableProtectiveClothing":[{"Material":"PE"}]})",
       "invalid type: map, expected a sequence at line 1 column 31"},
      {routes<Skin>, R"({"SuitableProtectiveClothing":{"RecommendedProtectiveClothingArticles":null},"AdditionalSkinProtectionMeasures":""})",
       R"({"AdditionalSkinProtectionMeasures":"","SuitableProtectiveClothing":{}})"},
  };
  // PermeationChart reads only a 64-bit signed integer, and both ends of that range survive. 1.5,
  // 30.0 and -0 are floats and fail. -9223372036854775809 is reported as a float and
  // 9223372036854775808 as an integer out of range; strings and booleans fail by type. The
  // breakthrough time takes two slots, a single range in its own five-slot form and then the
  // integer, so [[null,null,null,"min",null],-1] gives Unit "min" and -1. The clothing article's
  // parts behave the same under their own names.
  check(cases);
}

// Cases for respiratory, eye and special protection and the respirator and eye-protection records
// beneath them. Respiratory and eye protection each take four slots, with FullText first. FullText
// may be a string, an array of strings or null: a bare integer fails with that wording, an integer
// inside the array fails as not a string, and an empty array reads as absent.
// SuitableRespiratoryProtectionEquipment is a list whose entries may not be null, and a map there
// fails where a sequence is wanted.
TEST(SectionRecordsExposureControl, RespiratoryEyeAndSpecialProtection) {
  // The respirator's seven slots fill MaskType, FilterApparatusType, Standard, Description,
  // Manufacturer, ProductInfomation and AdditionalInfo in turn, as the full row shows.
  // SuitableEyeProtection is a single record, so a list there is read as its five-slot array form,
  // and the map in its first slot fails where a string is wanted. Special treatment takes two
  // slots. Both thermalHazardsProtection and ThermalHazardProtection miss the key it reads, so
  // that row gives an empty record.
  const Case cases[] = {
      {routes<Respiratory>, "{}", "{}"},
      {routes<Respirator>, "{}", "{}"},
      {routes<Eye>, "{}", "{}"},
      {routes<Goggles>, "{}", "{}"},
      {routes<Special>, "{}", "{}"},
      {routes<Respiratory>, "[]",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection with 4 elements "
       "at line 1 column 2"},
      {routes<Respiratory>, R"(["a"])",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection with 4 elements "
       "at line 1 column 5"},
      {routes<Respiratory>, "[null,null,null,null]", "{}"},
      {routes<Respiratory>, R"({"FullText":["a","","b"],"TasksNeedingRespiratoryProtection":""})",
       R"({"FullText":"a\nb","TasksNeedingRespiratoryProtection":""})"},
      {routes<Respiratory>, R"({"FullText":[]})", "{}"},
      {routes<Respiratory>, R"({"FullText":3})",
       "invalid type: integer `3`, expected a string, an array of strings, or null at line 1 column 13"},
      {routes<Respiratory>, R"({"SuitableRespiratoryProtectionEquipment":{"MaskType":"full face"}})",
       "invalid type: map, expected a sequence at line 1 column 42"},
      {routes<Respiratory>, R"({"SuitableRespiratoryProtectionEquipment":[]})",
       R"({"SuitableRespiratoryProtectionEquipment":[]})"},
      {routes<Respiratory>, R"({"SuitableRespiratoryProtectionEquipment":[null]})",
       "invalid type: null, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment "
       "at line 1 column 47"},
      {routes<Respirator>, "[null,null,null,null,null,null,null]", "{}"},
      {routes<Respirator>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment "
       "with 7 elements at line 1 column 31"},
      {routes<Respirator>, R"(["m","f","s","d","w","p",{}])",
       R"({"AdditionalInfo":{},"Description":"d","FilterApparatusType":"f","Manufacturer":"w","MaskType":"m","ProductInfomation":"p","Standard":"s"})"},
      {routes<Respirator>, R"({"ProductInformation":"x"})", "{}"},
      {routes<Goggles>, "[]",
       "invalid length 0, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection "
       "with 5 elements at line 1 column 2"},
      {routes<Goggles>, "[{}]",
       "invalid type: map, expected a string at line 1 column 1"},
      {routes<Goggles>, R"({"ProductInformation":"x","Type":"goggles"})", R"({"Type":"goggles"})"},
      {routes<Special>, "[null,null]", "{}"},
      {routes<Special>, "[null,null,null]",
       "trailing characters at line 1 column 12",
       "invalid length 3, expected fewer elements in array"},
      {routes<Special>, "[null,null,]",
       "trailing comma at line 1 column 12",
       "not JSON: trailing comma at line 1 column 12"},
      {routes<Special>, R"(["a"])",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded with 2 "
       "elements at line 1 column 5"},
      {routes<Special>, R"({"AdditionalInfo":null,"AdditionalInfo":null})",
       "duplicate field `AdditionalInfo` at line 1 column 39",
       "{}"},
      {routes<Special>, R"({"thermalHazardsProtection":"x","ThermalHazardProtection":"y"})", "{}"},
      {routes<Eye>, "[]",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection with 4 elements at "
       "line 1 column 2"},
      {routes<Eye>, R"(["a"])",
       "invalid length 1, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection with 4 elements at "
       "line 1 column 5"},
      {routes<Eye>, R"(["a",null,null,null])", R"({"FullText":"a"})"},
      {routes<Eye>, R"({"FullText":2})",
       "invalid type: integer `2`, expected a string, an array of strings, or null at line 1 column 13"},
      {routes<Eye>, R"({"FullText":[2]})",
       "invalid type: integer `2`, expected a string at line 1 column 14"},
      // The eye entry's key has a capital S, the skin entry's a small one.
      {routes<Eye>, R"({"UnsuitableEyeProtection":"x","UnSuitableEyeProtection":""})",
       R"({"UnSuitableEyeProtection":""})"},
      {routes<Eye>, R"({"SuitableEyeProtection":"x"})",
       R"(invalid type: string "x", expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection at line 1 column 28)"},
      {routes<Eye>, R"({"SuitableEyeProtection":[{"Type":"goggles"}]})",
       "invalid type: map, expected a string at line 1 column 26"},
      {routes<Eye>, R"({"UnSuitableEyeProtection":1,"SuitableEyeProtection":"x"})",
       "invalid type: integer `1`, expected a string at line 1 column 28",
       R"(invalid type: string "x", expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection)"},
      {routes<Eye>, "[5,null,null,null]",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 2"},
      {routes<Eye>, "[null,5,null,null]",
       "invalid type: integer `5`, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection at "
       "line 1 column 7"},
      {routes<Eye>, R"({"FullText":null,"FullText":"x"})",
       "duplicate field `FullText` at line 1 column 27",
       R"({"FullText":"x"})"},
  };
  // Two nulls under one key still count as a duplicate on the text route, though the record read
  // would be empty either way. On the parsed-value route the later value wins, as FullText "x"
  // shows.
  check(cases);
}

// Cases for the whole section 8 record and its protection equipment. The section takes five slots
// and PersonalProtectionEquipment takes seven, so an empty array there is a length error, not an
// empty record. AppropriateEngineeringControls and SpecialInstructions are lists of strings, so a
// bare string or integer fails, and a null entry fails where a string is wanted.
// OccupationalExposureLimits is a list whose entries may be in array form, so an entry [] fails
// against eleven slots.
TEST(SectionRecordsExposureControl, SectionAndEquipment) {
  using Section = ExposureControlPersonalProtection;
  // The equipment's array row holds five empty lists, a null fifth slot and the string "" in the
  // sixth, and they come back in byte order, not slot order. Each of the four protection members
  // is a list, so a map fails where a sequence is wanted. Keys that match nothing are skipped
  // whatever their value: a spaced or lower-case spelling, or AdditionalInfo, which this record
  // does not read.
  const Case cases[] = {
      {routes<Section>, "{}", "{}"},
      {routes<Equipment>, "{}", "{}"},
      {routes<Section>, "[]",
       "invalid length 0, expected struct ExposureControlPersonalProtection with 5 elements at line 1 "
       "column 2"},
      {routes<Section>, "[null,null,null,null,null]", "{}"},
      {routes<Section>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<Section>, R"({"PersonalProtectionEquipment":null})", "{}"},
      {routes<Section>, R"({"PersonalProtectionEquipment":[]})",
       "invalid length 0, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipment "
       "with 7 elements at line 1 column 33"},
      {routes<Section>, R"({"AppropriateEngineeringControls":"local exhaust"})",
       R"(invalid type: string "local exhaust", expected a sequence at line 1 column 49)"},
      {routes<Section>, R"({"SpecialInstructions":[null]})",
       "invalid type: null, expected a string at line 1 column 28"},
      {routes<Section>, R"({"SpecialInstructions":1,"AppropriateEngineeringControls":2})",
       "invalid type: integer `1`, expected a sequence at line 1 column 24",
       "invalid type: integer `2`, expected a sequence"},
      {routes<Section>, R"({"OccupationalExposureLimits":{}})",
       "invalid type: map, expected a sequence at line 1 column 30"},
      {routes<Section>, R"({"OccupationalExposureLimits":[{},[]]})",
       "invalid length 0, expected struct ExposureControlPersonalProtectionOccupationalExposureLimits "
       "with 11 elements at line 1 column 36"},
      {routes<Section>, R"({"Personal Protection Equipment":{},"personalProtectionEquipment":5})",
       "{}"},
      {routes<Equipment>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct ExposureControlPersonalProtectionPersonalProtectionEquipment "
       "with 7 elements at line 1 column 31"},
      {routes<Equipment>, "[[],[],[],[],null,\"\",[]]",
       R"({"EyeProtection":[],"GeneralSafetyAndHealthMeasures":"","HandProtection":[],"RespiratoryProtection":[],"SafetySigns":[],"SkinProtection":[]})"},
      {routes<Equipment>, R"({"HandProtection":{}})",
       "invalid type: map, expected a sequence at line 1 column 18"},
      {routes<Equipment>, R"({"EyeProtection":{"FullText":"goggles"}})",
       "invalid type: map, expected a sequence at line 1 column 17"},
      {routes<Equipment>, R"({"SkinProtection":[null]})",
       "invalid type: null, expected struct "
       "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection at line 1 column 23"},
      {routes<Equipment>, R"({"SafetySigns":"no smoking"})",
       R"(invalid type: string "no smoking", expected a sequence at line 1 column 27)"},
      {routes<Equipment>, R"({"SpecialTreatmentNeeded":"x"})",
       R"(invalid type: string "x", expected struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded at line 1 column 29)"},
      // The equipment has no note of its own.
      {routes<Equipment>, R"({"AdditionalInfo":5,"GeneralSafetyAndHealthMeasures":"g"})",
       R"({"GeneralSafetyAndHealthMeasures":"g"})"},
      {routes<Equipment>, R"({"RespiratoryProtection":null,"RespiratoryProtection":[]})",
       "duplicate field `RespiratoryProtection` at line 1 column 53",
       R"({"RespiratoryProtection":[]})"},
  };
  // A null PersonalProtectionEquipment reads as absent, the same as leaving the key out. A
  // duplicated RespiratoryProtection fails on the text route and keeps the later, empty list on
  // the other route.
  check(cases);
}

// The compact text form: members in table order, no blanks, strings with
// only the quote, the backslash and the controls escaped, floats in their
// shortest form, the integer as digits, absent members left out and present
// empty ones written.
TEST(SectionRecordsExposureControl, CompactText) {
  // Every member starts absent, so the writer has nothing but the braces to emit.
  ExposureControlPersonalProtection section;
  // The lambda writes into a fresh string so the expectation sees the writer's output and nothing
  // else.
  EXPECT_EQ([&] {
    std::string out;
    write(section, out);
    return out;
  }(), "{}");

  // emplace creates the optional list empty and returns a reference to it, and emplace_back adds
  // one default entry to fill in; each nested record below is built the same way.
  auto& limits = section.OccupationalExposureLimits.emplace();
  auto& entry = limits.emplace_back();
  // false is a present value and is written; only an absent member is left out.
  entry.DecompositionProduct = false;
  // An empty string is present too, and is written as "".
  entry.ExposureGuidelines = "";
  // Assigned after ExposureGuidelines yet written before it, because the writer follows the
  // entry's table order, not the order of assignment.
  auto& limit = entry.OccupationalExposureLimit.emplace().emplace_back();
  limit.LimitValueTypeWithCountryOrOrganisation = "中国 PC-TWA";
  // Only Limit8H is set inside LimitValue, so the other three limit members stay absent and do not
  // appear.
  auto& twa = limit.LimitValue.emplace().Limit8H.emplace();
  twa.ItemName = "q\"b\\n\nt\tu\x1f" "d\x7f";
  // This first range gets an exact, an upper and a lower value and a unit; a second range is
  // appended below.
  auto& range = twa.NumericRangeWithUnitAndQualifier.emplace().emplace_back();
  // The integer 25 is stored as a double, so it is written 25.0, with the fraction marking a
  // float.
  range.ExactValue.emplace().Value = 25;
  // 1e16 is written 1e+16, with a signed exponent.
  range.UpperValue.emplace().Value = 1e16;
  // 0.00000015 is written 1.5e-7, yet 0.00001 further down stays in plain decimal, so the writer's
  // switch to exponent form lies between those two magnitudes.
  range.LowerValue.emplace().Value = 0.00000015;
  // The unit's superscript is written unescaped, like the other non-ASCII text.
  range.Unit = "mg/m³";
  // Infinity has no JSON number; the expected text shows null written in its place.
  twa.NumericRangeWithUnitAndQualifier->emplace_back().ExactValue.emplace().Value =
      std::numeric_limits<double>::infinity();
  // Emplaced but empty, so the list is present and written as [] instead of being left out.
  section.AppropriateEngineeringControls.emplace();
  auto& equipment = section.PersonalProtectionEquipment.emplace();
  auto& glove = equipment.HandProtection.emplace().emplace_back();
  // The newline inside FullText is written as the escape \n.
  glove.FullText = "a\nb";
  auto& article = glove.RecommendedProtectiveGloveArticles.emplace().emplace_back();
  // Assigned first but written last: the article's table order puts Material, the thickness and
  // the breakthrough time ahead of ProductInfomation.
  article.ProductInfomation = "p";
  // A negative integer is written as bare digits with no fraction, unlike the float members.
  article.GloveBreakthroughTime.emplace().PermeationChart = -3;
  article.Material = "NBR";
  // 0.00001 stays in plain decimal both here and in the tree form checked below.
  article.ThicknessOfGloveMaterial.emplace().ExactValue.emplace().Value = 0.00001;
  // The list keeps its empty second entry, and writes both entries as they are.
  equipment.SafetySigns = TextList{"禁煙", ""};
  // An emplaced AdditionalInfo with nothing set is written as {}.
  section.AdditionalInfo.emplace();

  // The leading x shows that write appends after what the string already holds instead of clearing
  // it.
  std::string out = "x";
  write(section, out);
  // The expected JSON has no spaces or line breaks between tokens. In the C++ literal, its quotes
  // and backslashes are doubled once more.
  EXPECT_EQ(out,
            "x{\"OccupationalExposureLimits\":[{\"DecompositionProduct\":false,"
            "\"OccupationalExposureLimit\":[{\"LimitValueTypeWithCountryOrOrganisation\":\"中国 PC-TWA\","
            "\"LimitValue\":{\"Limit8H\":{\"ItemName\":\"q\\\"b\\\\n\\nt\\tu\\u001fd\x7f\","
            "\"NumericRangeWithUnitAndQualifier\":[{\"ExactValue\":{\"Value\":25.0},"
            "\"UpperValue\":{\"Value\":1e+16},\"LowerValue\":{\"Value\":1.5e-7},\"Unit\":\"mg/m³\"},"
            "{\"ExactValue\":{\"Value\":null}}]}}}],\"ExposureGuidelines\":\"\"}],"
            "\"AppropriateEngineeringControls\":[],"
            "\"PersonalProtectionEquipment\":{\"HandProtection\":[{\"FullText\":\"a\\nb\","
            "\"RecommendedProtectiveGloveArticles\":[{\"Material\":\"NBR\","
            "\"ThicknessOfGloveMaterial\":{\"ExactValue\":{\"Value\":0.00001}},"
            "\"GloveBreakthroughTime\":{\"PermeationChart\":-3},\"ProductInfomation\":\"p\"}]}],"
            "\"SafetySigns\":[\"禁煙\",\"\"]},\"AdditionalInfo\":{}}");

  // The tree form of the same record lists its keys in byte order and
  // writes the integer as an integer.
  EXPECT_EQ(testing::shown(*section.PersonalProtectionEquipment),
            "{\"HandProtection\":[{\"FullText\":\"a\\nb\",\"RecommendedProtectiveGloveArticles\":[{"
            "\"GloveBreakthroughTime\":{\"PermeationChart\":-3},\"Material\":\"NBR\","
            "\"ProductInfomation\":\"p\",\"ThicknessOfGloveMaterial\":{\"ExactValue\":{\"Value\":0.00001}}}]}],"
            "\"SafetySigns\":[\"禁煙\",\"\"]}");
}

// Reads whole data sheets through read_sds and checks section 8 within them. Each row gives the
// text and the expected result: the sheet in tree form, or the error text.
TEST(SectionRecordsRoot, SectionEight) {
  // One expectation per row, since only the text route through read_sds is used here.
  struct RootCase {
    const char* json;
    const char* expected;
  };
  // The array row is the root in its own array form: seventeen slots, the ninth holding section 8
  // as five nulls, which gives a present but empty section. A null section reads as absent. The
  // multi-line row fails deep inside a range, where Value wants a float, at a position on its
  // fourth line. A duplicated section key fails on this route as well.
  const RootCase cases[] = {
      {R"({"ExposureControlPersonalProtection":null})", "{}"},
      {R"({"ExposureControlPersonalProtection":{"PersonalProtectionEquipment":{}}})",
       R"({"ExposureControlPersonalProtection":{"PersonalProtectionEquipment":{}}})"},
      {"[null,null,null,null,null,null,null,null,[null,null,null,null,null],null,null,null,null,null,null,null,null]",
       R"({"ExposureControlPersonalProtection":{}})"},
      {"{\n  \"ExposureControlPersonalProtection\": {\n    \"OccupationalExposureLimits\": [\n"
       "      {\"OccupationalExposureLimit\": [{\"LimitValue\": {\"Limit8H\": {\"NumericRangeWithUnitAndQualifier\": "
       "[{\"ExactValue\": {\"Value\": \"20\"}}]}}}]}\n    ]\n  }\n}",
       R"(invalid type: string "20", expected f64 at line 4 column 131)"},
      {R"({"ExposureControlPersonalProtection":{},"ExposureControlPersonalProtection":{}})",
       "duplicate field `ExposureControlPersonalProtection` at line 1 column 75"},
  };
  // Each row is checked on its own, and its input is streamed after any failure so the row can be
  // found.
  for (const auto& c : cases) {
    auto sds = read_sds(c.json);
    // On success the sheet's tree form is compared, on failure the error text, so a row that
    // expects a sheet fails if reading fails, and the other way round.
    EXPECT_EQ(sds ? testing::shown(*sds) : sds.error().text(), c.expected) << c.json;
  }
}

// Every record of section 8 with every member present, read from text and
// from a parsed value, written, pruned and printed. The sheet is written in
// the shapes the writer gives, so the tree written from what was read is the
// tree of the sheet itself.
TEST(SectionRecordsRoot, SectionEightRoundTrip) {
  // Besides every member, the sheet holds text the later steps depend on: two empty lists (the
  // peak's range list and SafetySigns) for the output step to drop, non-ASCII strings, a negative
  // PermeationChart, and the breakthrough time's range as a single object, not a list.
  const std::string sheet = R"({
  "ExposureControlPersonalProtection": {
    "OccupationalExposureLimits": [{
      "SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "toluene"}, "CBI": false},
      "DecompositionProduct": false,
      "ControlConcentration": {"NumericRangeWithUnitAndQualifier": [{"ExactValue": {"ValueSymbol": "=", "Value": 20.0}, "Unit": "ppm"}]},
      "OccupationalExposureLimit": [{
        "LimitValueTypeWithCountryOrOrganisation": "日本産業衛生学会",
        "LimitValue": {
          "Limit8H": {"ItemName": "TWA", "NumericRangeWithUnitAndQualifier": [{"ExactValue": {"Value": 50.0}, "Unit": "ppm"}],
            "AdditionalInfo": {"ItemName": "8h"}},
          "LimitShortTerm": {"ItemName": "STEL", "NumericRangeWithUnitAndQualifier": [{"UpperValue": {"Value": 1e-7}}],
            "AdditionalInfo": {"ItemName": "st"}},
          "PeakLimitation": {"ItemName": "C", "NumericRangeWithUnitAndQualifier": [], "AdditionalInfo": {"ItemName": "pk"}},
          "OtherLimitation": [{"ItemName": "skin", "NumericRangeWithUnitAndQualifier": [{"LowerValue": {"Value": 0.5}}],
            "AdditionalInfo": {"ItemName": "ot"}}]},
        "AdditionalInfo": {"ItemName": "oel"}}],
      "BiologicalLimitValue": [{"ItemName": "BEI", "SamplingTime": "end of shift", "Sample": "urine",
        "substance": "o-cresol", "NumericRangeWithUnitAndQualifier": [{"ExactValue": {"Value": 0.3}, "Unit": "mg/g"}],
        "AdditionalInfo": {"ItemName": "blv"}}],
      "EnvironmentalExposurePrevention": {"PNEC": [{"ExactValue": {"Value": 0.68}, "Unit": "mg/L"}],
        "AdditionalInfo": {"ItemName": "pnec"}},
      "ExposureGuidelines": "g", "GuidelineValuesForIndoorAirConcentration": "260 µg/m3",
      "RecommendedMonitoringProcedure": "m", "AppropriateTechnicalManagement": "a",
      "AdditionalInfo": {"ItemName": "lim", "FullText": ["x", "y"]}}],
    "AppropriateEngineeringControls": ["局所排気"],
    "PersonalProtectionEquipment": {
      "RespiratoryProtection": [{"FullText": "r", "TasksNeedingRespiratoryProtection": "t",
        "SuitableRespiratoryProtectionEquipment": [{"MaskType": "m", "FilterApparatusType": "f", "Standard": "s",
          "Description": "d", "Manufacturer": "w", "ProductInfomation": "p", "AdditionalInfo": {"ItemName": "sr"}}],
        "AdditionalInfo": {"ItemName": "rp"}}],
      "HandProtection": [{"FullText": "h", "Type": "t", "RecommendedProtectiveGloveArticles": [{"Material": "NBR",
          "ThicknessOfGloveMaterial": {"ExactValue": {"Value": 0.4}, "Unit": "mm"},
          "GloveBreakthroughTime": {"NumericRangeWithUnitAndQualifier": {"LowerValue": {"ValueSymbol": ">", "Value": 480.0}, "Unit": "min"},
            "PermeationChart": 6},
          "MaxWearDurationPermanentContact": {"ExactValue": {"Value": 8.0}, "Unit": "h"},
          "Standard": "EN 374", "Manufacturer": "M", "ProductInfomation": "P"}],
        "UnsuitableMaterials": ["PVC"], "AdditionalInfo": {"ItemName": "hp"}}],
      "EyeProtection": [{"FullText": "e", "SuitableEyeProtection": {"Type": "goggles", "Standard": "JIS T 8147",
          "Manufacturer": "M", "ProductInfomation": "P", "AdditionalInfo": {"ItemName": "se"}},
        "UnSuitableEyeProtection": "u", "AdditionalInfo": {"ItemName": "ep"}}],
      "SkinProtection": [{"FullText": "s", "SuitableProtectiveClothing": {"RecommendedProtectiveClothingArticles": [{
            "Material": "PE", "ThicknessOfGloveMaterial": {"Unit": "mm"},
            "GloveBreakthroughTime": {"NumericRangeWithUnitAndQualifier": {"Unit": "min"}, "PermeationChart": -1},
            "MaxWearDurationPermanentContact": {"Unit": "h"}, "Standard": "s", "Manufacturer": "m", "ProductInfomation": "p"}]},
        "UnsuitableProtectiveClothing": "u", "AdditionalSkinProtectionMeasures": "a", "AdditionalInfo": {"ItemName": "sp"}}],
      "SpecialTreatmentNeeded": {"ThermalHazardsProtection": "t", "AdditionalInfo": {"ItemName": "st"}},
      "GeneralSafetyAndHealthMeasures": "g",
      "SafetySigns": []},
    "SpecialInstructions": ["i"],
    "AdditionalInfo": {"ItemName": "ec"}
  }
})";
  // Parses text into a tree. On a parse failure it records the error text and returns an empty
  // Value, so the comparisons that follow fail rather than dereference an error.
  const auto tree_of = [](const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << value.error().text();
    return value ? std::move(*value) : json::Value();
  };
  // The reference is the sheet parsed and pretty-printed with no schema involved; printing both
  // sides the same way makes the comparisons ignore the sheet's own spacing.
  const std::string printed = json::to_pretty(tree_of(sheet));

  // First route: the text read straight into the records.
  auto from_text = read_sds(sheet);
  ASSERT_TRUE(from_text) << from_text.error().text();
  // schema::write builds a tree from the records. Matching printed shows that every member read
  // came back with the same value and kind in the sheet's shapes.
  EXPECT_EQ(json::to_pretty(schema::write(*from_text)), printed);

  // The output step drops the empty lists.
  std::string trimmed = sheet;
  // The cuts take the separating comma and spacing with them, so the trimmed sheet stays valid
  // JSON. Each is copied into a std::string so that find and size work on it.
  for (const std::string cut : {R"("NumericRangeWithUnitAndQualifier": [], )", R"(,
      "SafetySigns": [])"}) {
    // Each cut must match the sheet byte for byte, indentation included. Without this check, a
    // miss would hand npos to erase, which throws.
    ASSERT_NE(trimmed.find(cut), std::string::npos) << cut;
    trimmed.erase(trimmed.find(cut), cut.size());
  }
  // testing::printed runs the output step over what was read. The expected side is the trimmed
  // sheet passed through converter::to_pretty_json.
  EXPECT_EQ(testing::printed(*from_text),
            converter::to_pretty_json(tree_of(trimmed)));

  // The parsed-value route reads the section on its own.
  auto tree = tree_of(sheet);
  // Second route: the section's value is moved out of the parsed tree and read on its own through
  // read<T>, without the root record. The key is known to be present in the sheet.
  auto section = read<ExposureControlPersonalProtection>(
      std::move(*tree.as_object().find("ExposureControlPersonalProtection")));
  // Stops here on failure, since the next lines move the value out of section.
  ASSERT_TRUE(section) << section.error().text();
  SdsRoot from_tree;
  // The section read alone goes into an otherwise empty root, so writing the root should give the
  // same tree as the first route.
  from_tree.ExposureControlPersonalProtection = std::move(*section);
  EXPECT_EQ(json::to_pretty(schema::write(from_tree)), printed);

  // The compact text form reads back as the same section.
  std::string text;
  // Third route: the compact writer's text for the section read on the first route.
  write(*from_text->ExposureControlPersonalProtection, text);
  // Wrapped as the only key of a root object so read_sds can take it back in through the text
  // route.
  auto again = read_sds("{\"ExposureControlPersonalProtection\":" + text + "}");
  ASSERT_TRUE(again) << again.error().text();
  // Matching printed a third time shows that the compact form loses nothing the tree comparison
  // checks.
  EXPECT_EQ(json::to_pretty(schema::write(*again)), printed);
}

}  // namespace
}  // namespace vormell::schema
