// The records of data-sheet sections 4 to 7 (first aid, fire fighting,
// accidental release, handling and storage) on both reading routes and
// through the writer, in tables of cases run on both routes.
#include <gtest/gtest.h>

#include <string>

#include "core/converter/output.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/accidental_release_measures.hpp"
#include "core/schema/fire_fighting_measures.hpp"
#include "core/schema/first_aid_measures.hpp"
#include "core/schema/handling_and_storage.hpp"
#include "core/schema/root.hpp"
#include "tests/support/record_cases.hpp"
#include "tests/support/shown.hpp"

namespace vormell::schema {
namespace {

using vormell::testing::Case;
using vormell::testing::check;
using vormell::testing::routes;

// Covers the record for health professionals and its two symptom lists. As an array, Info takes
// four members in the order free text, acute symptoms, delayed symptoms, AdditionalInfo, while
// Acute and Delayed take five each. The symptom lists keep empty lists and empty lines, while a
// free text drops empty lines.
TEST(SectionRecordsFirstAid, InformationToHealthProfessionals) {
  using Info = FirstAidMeasuresInformationToHealthProfessionals;
  using Acute = FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects;
  using Delayed = FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects;
  // Each row holds routes<T>, the input, and the expected shown result or error text. Where two
  // expectations follow, the first is what the text route gives and the second what the
  // parsed-value route gives, so a row with one expectation must come out the same both ways.
  // Shown results print their keys sorted, which is why FirstAidEye leads the acute row although
  // inhalation is first in the array. Errors in arrays sit at the spot the reader stopped:
  // "[null,null,null]" fails at column 16, its closing bracket, where the fourth member was due.
  const Case cases[] = {
      {routes<Info>, "{}", "{}"},
      {routes<Acute>, "{}", "{}"},
      {routes<Info>, "[null,null,null,null]", "{}"},
      {routes<Delayed>, "[null,null,null,null,null]", "{}"},
      // The tolerant text comes first: an empty array lacks the member after
      // it, any other short array the member at its length.
      {routes<Info>, "[]",
       "invalid length 1, expected struct FirstAidMeasuresInformationToHealthProfessionals with 4 "
       "elements at line 1 column 2"},
      {routes<Info>, "[null,null,null]",
       "invalid length 3, expected struct FirstAidMeasuresInformationToHealthProfessionals with 4 "
       "elements at line 1 column 16"},
      {routes<Info>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22",
       "invalid length 5, expected fewer elements in array"},
      {routes<Info>, "[null,null,null,null,]",
       "trailing comma at line 1 column 22",
       "not JSON: trailing comma at line 1 column 22"},
      {routes<Acute>, "[]",
       "invalid length 0, expected struct "
       "FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects with 5 elements at "
       "line 1 column 2"},
      {routes<Delayed>, "[]",
       "invalid length 0, expected struct "
       "FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects with 5 elements "
       "at line 1 column 2"},
      // Routes in the order inhalation, eye, skin, ingestion.
      {routes<Acute>, R"([["i"],["e"],["s"],["g"],null])",
       R"({"FirstAidEye":["e"],"FirstAidIngestion":["g"],"FirstAidInhalation":["i"],"FirstAidSkin":["s"]})"},
      {routes<Delayed>, R"({"FirstAidEye":"x"})",
       R"(invalid type: string "x", expected a sequence at line 1 column 18)"},
      {routes<Acute>, R"({"FirstAidEye":{"FullText":"x"}})",
       "invalid type: map, expected a sequence at line 1 column 15"},
      {routes<Acute>, R"({"FirstAidEye":[],"FirstAidSkin":["",""]})",
       R"({"FirstAidEye":[],"FirstAidSkin":["",""]})"},
      {routes<Delayed>, R"({"FirstAidIngestion":["a",null]})",
       "invalid type: null, expected a string at line 1 column 30"},
      {routes<Info>, R"({"FullText":["a","","b"]})", R"({"FullText":"a\nb"})"},
      {routes<Info>, R"({"FullText":""})", "{}"},
      {routes<Info>, R"({"FullText":["",""]})", "{}"},
      {routes<Info>, R"({"FullText":null,"FullText":"x"})",
       "duplicate field `FullText` at line 1 column 27",
       R"({"FullText":"x"})"},
      {routes<Info>, R"({"Fulltext":"x"})", "{}"},
      {routes<Info>, R"({"DelayedSymptomsAndEffects":"x"})",
       R"(invalid type: string "x", expected struct FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects at line 1 column 32)"},
      // The text reports the first bad member in the text, the parsed
      // object the one whose key sorts first.
      {routes<Info>, R"({"FullText":5,"AcuteSymptomsAndEffects":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column "
       "13",
       "invalid type: integer `5`, expected struct "
       "FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects"},
      {routes<Info>, R"(["a",[["i"],[],[],[],null],{"FirstAidSkin":["s"]},{"ItemName":"n"}])",
       R"({"AcuteSymptomsAndEffects":{"FirstAidEye":[],"FirstAidIngestion":[],"FirstAidInhalation":["i"],"FirstAidSkin":[]},"AdditionalInfo":{"ItemName":"n"},"DelayedSymptomsAndEffects":{"FirstAidSkin":["s"]},"FullText":"a"})"},
  };
  // In the rows above, a free text given as an array is joined with newlines after its empty
  // strings are dropped, so ["a","","b"] gives "a\nb". Both "" and ["",""] leave the member out. A
  // repeated key fails the text route at the second key, while the parsed value keeps the later
  // "x". A wrongly cased key such as "Fulltext" is ignored.
  check(cases);
}

// FirstAidMeasures reads as five members. Its exposure route also reads as five, in the order
// inhalation, skin, eye, ingestion, AdditionalInfo. Each route entry is itself a two-member
// record: free text, then AdditionalInfo.
TEST(SectionRecordsFirstAid, SectionAndExposureRoutes) {
  using Route = FirstAidMeasuresExposureRoute;
  using Skin = FirstAidMeasuresExposureRouteFirstAidSkin;
  // A short array fails at its closing bracket, giving the count it held. "[null,null,null,null]"
  // is 21 characters long, so the error sits at column 21 with length 4 against 5. Six nulls give
  // the text route a trailing-characters error at column 27, where the sixth element starts, and
  // give the parsed value a length error with no position. An AdditionalInfo given as an array
  // takes ItemName first, so ["n"] becomes {"ItemName":"n"}. A free text of blanks, "   ", is kept
  // as given; only an empty one is dropped.
  const Case cases[] = {
      {routes<FirstAidMeasures>, "{}", "{}"},
      {routes<Route>, "{}", "{}"},
      {routes<Skin>, "{}", "{}"},
      {routes<FirstAidMeasures>, "[]",
       "invalid length 0, expected struct FirstAidMeasures with 5 elements at line 1 column 2"},
      {routes<FirstAidMeasures>, "[null,null,null,null]",
       "invalid length 4, expected struct FirstAidMeasures with 5 elements at line 1 column 21"},
      {routes<FirstAidMeasures>, "[null,null,null,null,null]", "{}"},
      {routes<FirstAidMeasures>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<FirstAidMeasures>, R"({"ExposureRoute":null,"ExposureRoute":{}})",
       "duplicate field `ExposureRoute` at line 1 column 37",
       R"({"ExposureRoute":{}})"},
      {routes<FirstAidMeasures>, R"({"ExposureRoute":"x"})",
       R"(invalid type: string "x", expected struct FirstAidMeasuresExposureRoute at line 1 column 20)"},
      {routes<FirstAidMeasures>, R"({"MedicalAttentionAndSpecialTreatmentNeeded":5})",
       "invalid type: integer `5`, expected struct "
       "FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded at line 1 column 46"},
      {routes<FirstAidMeasures>, R"({"DescriptionOfFirstAidMeasures":{"FullText":5}})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column "
       "46"},
      {routes<FirstAidMeasures>, R"({"InformationToHealthProfessionals":{"AcuteSymptomsAndEffects":[]}})",
       "invalid length 0, expected struct "
       "FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects with 5 elements at "
       "line 1 column 65"},
      // Skin before eye here, unlike the lists of symptoms.
      {routes<Route>, R"([null,{"FullText":"s"},null,null,null])",
       R"({"FirstAidSkin":{"FullText":"s"}})"},
      {routes<Route>, R"([["i",null],["s",null],["e",null],["g",null],["n"]])",
       R"({"AdditionalInfo":{"ItemName":"n"},"FirstAidEye":{"FullText":"e"},"FirstAidIngestion":{"FullText":"g"},"FirstAidInhalation":{"FullText":"i"},"FirstAidSkin":{"FullText":"s"}})"},
      {routes<Route>, "[null,null,null,null]",
       "invalid length 4, expected struct FirstAidMeasuresExposureRoute with 5 elements at line 1 "
       "column 21"},
      {routes<Route>, R"({"FirstAidEye":["x"]})",
       "invalid length 1, expected struct FirstAidMeasuresExposureRouteFirstAidEye with 2 elements at "
       "line 1 column 20"},
      {routes<Skin>, R"(["",null])", "{}"},
      {routes<Skin>, R"([["a","","b"],null])", R"({"FullText":"a\nb"})"},
      {routes<Skin>, R"({"FullText":null,"FullText":"x"})",
       "duplicate field `FullText` at line 1 column 27",
       R"({"FullText":"x"})"},
      {routes<Skin>, R"({"FullTexT":"x"})", "{}"},
      {routes<Skin>, R"({"FullText":"   "})", R"({"FullText":"   "})"},
      {routes<Skin>, R"({"FullText":5,"AdditionalInfo":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column "
       "13",
       "invalid type: integer `5`, expected struct AdditionalInfo"},
  };
  // In the last row the text route blames FullText, the first member in the text. The parsed value
  // blames AdditionalInfo, because that key sorts before FullText.
  check(cases);
}

// Every record made of a free text and its note fails on an empty array at
// the note, under its own name.
TEST(SectionRecordsFirstAid, FreeTextRecordsNameThemselves) {
  // For "[]" these records report length 1 rather than 0, at column 2. A one-element array ["a"]
  // also reports length 1, at column 5, its closing bracket; both expect two members. Three nulls
  // fail the text route at column 12, where the third element starts. A bare string fails at
  // column 3, its closing quote, the same place string errors sit elsewhere in these tables.
  const Case cases[] = {
      {routes<FirstAidMeasuresExposureRouteFirstAidInhalation>, "[]",
       "invalid length 1, expected struct FirstAidMeasuresExposureRouteFirstAidInhalation with 2 "
       "elements at line 1 column 2"},
      {routes<FirstAidMeasuresExposureRouteFirstAidSkin>, R"(["a"])",
       "invalid length 1, expected struct FirstAidMeasuresExposureRouteFirstAidSkin with 2 elements at "
       "line 1 column 5"},
      {routes<FirstAidMeasuresExposureRouteFirstAidEye>, "[]",
       "invalid length 1, expected struct FirstAidMeasuresExposureRouteFirstAidEye with 2 elements at "
       "line 1 column 2"},
      {routes<FirstAidMeasuresExposureRouteFirstAidIngestion>, "[]",
       "invalid length 1, expected struct FirstAidMeasuresExposureRouteFirstAidIngestion with 2 "
       "elements at line 1 column 2"},
      {routes<FirstAidMeasuresDescriptionOfFirstAidMeasures>, "[]",
       "invalid length 1, expected struct FirstAidMeasuresDescriptionOfFirstAidMeasures with 2 "
       "elements at line 1 column 2"},
      {routes<FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded>, "[]",
       "invalid length 1, expected struct FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded "
       "with 2 elements at line 1 column 2"},
      {routes<FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded>, "[null,null,null]",
       "trailing characters at line 1 column 12",
       "invalid length 3, expected fewer elements in array"},
      {routes<FireFightingMeasuresMediaToBeUsed>, "[]",
       "invalid length 1, expected struct FireFightingMeasuresMediaToBeUsed with 2 elements at line 1 "
       "column 2"},
      {routes<FireFightingMeasuresMediaNotBeUsed>, R"(["a"])",
       "invalid length 1, expected struct FireFightingMeasuresMediaNotBeUsed with 2 elements at line 1 "
       "column 5"},
      {routes<AccidentalReleaseMeasuresEnvironmentalPrecautions>, "[]",
       "invalid length 1, expected struct AccidentalReleaseMeasuresEnvironmentalPrecautions with 2 "
       "elements at line 1 column 2"},
      {routes<AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures>, "[]",
       "invalid length 1, expected struct AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures "
       "with 2 elements at line 1 column 2"},
      {routes<AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures>, R"("x")",
       R"(invalid type: string "x", expected struct AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures at line 1 column 3)"},
  };
  check(cases);
}

// FireFightingMeasures reads as six members. Hazards reads as free text, HazardCombustionProd,
// AdditionalInfo. Procedures reads as free text, then the initial, large-scale and surrounding
// methods, then AdditionalInfo. Equipment reads as three members.
TEST(SectionRecordsFireFighting, SectionAndParts) {
  using Media = FireFightingMeasuresMediaToBeUsed;
  using NotMedia = FireFightingMeasuresMediaNotBeUsed;
  using Hazards = FireFightingMeasuresFireAndExplosionHazards;
  using Procedures = FireFightingMeasuresFireFightingProcedures;
  using Equipment = FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters;
  // Keys must match exactly, case included. "mediaToBeUsed" and "MediaTobeUsed" are ignored along
  // with their bad values, and the null under the right key leaves nothing, so that row shows {}.
  // In Procedures the free text ["a",""] drops the empty line and gives "a". With
  // SurroundingFireProcedures 1 ahead of LargeScaleFireFightingMethod 2, the text route blames 1,
  // which it meets first. The parsed value blames 2, whose key sorts first.
  const Case cases[] = {
      {routes<FireFightingMeasures>, "{}", "{}"},
      {routes<Hazards>, "{}", "{}"},
      {routes<Procedures>, "{}", "{}"},
      {routes<Equipment>, "{}", "{}"},
      {routes<FireFightingMeasures>, "[]",
       "invalid length 0, expected struct FireFightingMeasures with 6 elements at line 1 column 2"},
      {routes<FireFightingMeasures>, "[null,null,null,null,null]",
       "invalid length 5, expected struct FireFightingMeasures with 6 elements at line 1 column 26"},
      {routes<FireFightingMeasures>, "[null,null,null,null,null,null]", "{}"},
      {routes<FireFightingMeasures>, R"({"mediaToBeUsed":5,"MediaTobeUsed":5,"MediaToBeUsed":null})",
       "{}"},
      {routes<FireFightingMeasures>, R"({"MediaToBeUsed":"x"})",
       R"(invalid type: string "x", expected struct FireFightingMeasuresMediaToBeUsed at line 1 column 20)"},
      {routes<FireFightingMeasures>, R"({"MediaToBeUsed":5,"AdditionalInfo":5})",
       "invalid type: integer `5`, expected struct FireFightingMeasuresMediaToBeUsed at line 1 column "
       "18",
       "invalid type: integer `5`, expected struct AdditionalInfo"},
      {routes<Media>, "[null,null]", "{}"},
      {routes<NotMedia>, R"(["a",null,"b"])",
       "trailing characters at line 1 column 11",
       "invalid length 3, expected fewer elements in array"},
      {routes<NotMedia>, R"(["a",null,])",
       "trailing comma at line 1 column 11",
       "not JSON: trailing comma at line 1 column 11"},
      {routes<Hazards>, R"(["a","b",null])", R"({"FullText":"a","HazardCombustionProd":"b"})"},
      {routes<Hazards>, "[]",
       "invalid length 1, expected struct FireFightingMeasuresFireAndExplosionHazards with 3 elements "
       "at line 1 column 2"},
      {routes<Hazards>, R"(["a","b"])",
       "invalid length 2, expected struct FireFightingMeasuresFireAndExplosionHazards with 3 elements "
       "at line 1 column 9"},
      // An empty string leaves the free text out but is a present text
      // elsewhere.
      {routes<Hazards>, R"({"FullText":"","HazardCombustionProd":""})",
       R"({"HazardCombustionProd":""})"},
      {routes<Hazards>, R"({"HazardCombustionProd":null,"HazardCombustionProd":"CO"})",
       "duplicate field `HazardCombustionProd` at line 1 column 51",
       R"({"HazardCombustionProd":"CO"})"},
      {routes<Procedures>, R"(["a","b"])",
       "invalid length 2, expected struct FireFightingMeasuresFireFightingProcedures with 5 elements "
       "at line 1 column 9"},
      {routes<Procedures>, R"([["a",""],"i","l","s",{}])",
       R"({"AdditionalInfo":{},"FullText":"a","InitialFireFightingMethod":"i","LargeScaleFireFightingMethod":"l","SurroundingFireProcedures":"s"})"},
      {routes<Procedures>, R"({"InitialFireFightingMethod":5})",
       "invalid type: integer `5`, expected a string at line 1 column 30"},
      {routes<Procedures>, R"({"SurroundingFireProcedures":1,"LargeScaleFireFightingMethod":2})",
       "invalid type: integer `1`, expected a string at line 1 column 30",
       "invalid type: integer `2`, expected a string"},
      {routes<Equipment>, "[]",
       "invalid length 1, expected struct FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters "
       "with 3 elements at line 1 column 2"},
      {routes<Equipment>, R"({"FullText":["a","b"],"SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters":"m"})",
       R"({"FullText":"a\nb","SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters":"m"})"},
  };
  // The trailing-comma rows fail on both routes at the closing bracket after the comma, column 11
  // for ["a",null,]. The parsed-value route reports it as "not JSON".
  check(cases);
}

// AccidentalReleaseMeasures reads as five members. Human reads as free text, GeneralMeasures, the
// non-emergency record, the responders record, then AdditionalInfo. Each of those two records
// takes PersonalProtectionEquipment, then EmergencyProcedures. Containment reads as six members:
// free text, Containment, CleaningUp, ForSmallQuantity, ForLargeQuantity, AdditionalInfo.
TEST(SectionRecordsAccidentalRelease, SectionAndParts) {
  using Human = AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress;
  using NonEmergency = AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel;
  using Responders = AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders;
  using Environment = AccidentalReleaseMeasuresEnvironmentalPrecautions;
  using Containment = AccidentalReleaseMeasuresContainmentAndCleaningUp;
  // Only the free text drops an empty string; GeneralMeasures, the responder texts and the
  // quantity texts keep "" as present. The responders row with 1 and 2 has a single expectation:
  // EmergencyProcedures is first both in the text and by sorted key, so both routes blame 1.
  // Responders has no AdditionalInfo member, so {"AdditionalInfo":5} is ignored and shows {}. In
  // {"FullText":["a",1]} the error lands at column 18, on the bad element itself rather than at
  // the end of the array.
  const Case cases[] = {
      {routes<AccidentalReleaseMeasures>, "{}", "{}"},
      {routes<Human>, "{}", "{}"},
      {routes<NonEmergency>, "{}", "{}"},
      {routes<Containment>, "{}", "{}"},
      {routes<AccidentalReleaseMeasures>, "[]",
       "invalid length 0, expected struct AccidentalReleaseMeasures with 5 elements at line 1 column 2"},
      {routes<AccidentalReleaseMeasures>, "[null,null,null,null]",
       "invalid length 4, expected struct AccidentalReleaseMeasures with 5 elements at line 1 column 21"},
      {routes<AccidentalReleaseMeasures>, "[null,null,null,null,null]", "{}"},
      {routes<AccidentalReleaseMeasures>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      // The key ends in a doubled s; with one s it names no member.
      {routes<AccidentalReleaseMeasures>, R"({"HumanExposureAndEmergencyMeasures":{"FullText":5}})",
       "{}"},
      {routes<AccidentalReleaseMeasures>, R"({"HumanExposureAndEmergencyMeasuress":{"FullText":"f"}})",
       R"({"HumanExposureAndEmergencyMeasuress":{"FullText":"f"}})"},
      {routes<AccidentalReleaseMeasures>, R"({"HumanExposureAndEmergencyMeasuress":"x"})",
       R"(invalid type: string "x", expected struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress at line 1 column 41)"},
      {routes<AccidentalReleaseMeasures>, R"({"SecondaryDisasterPreventionMeasures":5,"AdditionalInfo":5})",
       "invalid type: integer `5`, expected struct "
       "AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures at line 1 column 40",
       "invalid type: integer `5`, expected struct AdditionalInfo"},
      {routes<Human>, "[]",
       "invalid length 1, expected struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress "
       "with 5 elements at line 1 column 2"},
      {routes<Human>, R"({"ForEmergencyResponders":null,"ForEmergencyResponders":{}})",
       "duplicate field `ForEmergencyResponders` at line 1 column 55",
       R"({"ForEmergencyResponders":{}})"},
      {routes<Human>, R"({"ForNonEmergencyPersonnel":["a"]})",
       "invalid length 1, expected struct "
       "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel with 2 "
       "elements at line 1 column 33"},
      {routes<Human>, R"({"FullText":"","GeneralMeasures":""})", R"({"GeneralMeasures":""})"},
      {routes<Human>, R"(["f","g",["p","e"],[null,"r"],null])",
       R"({"ForEmergencyResponders":{"EmergencyProcedures":"r"},"ForNonEmergencyPersonnel":{"EmergencyProcedures":"e","PersonalProtectionEquipment":"p"},"FullText":"f","GeneralMeasures":"g"})"},
      {routes<NonEmergency>, "[]",
       "invalid length 0, expected struct "
       "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel with 2 "
       "elements at line 1 column 2"},
      {routes<Responders>, R"(["a"])",
       "invalid length 1, expected struct "
       "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders with 2 "
       "elements at line 1 column 5"},
      {routes<Responders>, "[null,null]", "{}"},
      {routes<Responders>, R"(["",""])",
       R"({"EmergencyProcedures":"","PersonalProtectionEquipment":""})"},
      {routes<Responders>, R"({"AdditionalInfo":5})", "{}"},
      {routes<Responders>, R"({"EmergencyProcedures":1,"PersonalProtectionEquipment":2})",
       "invalid type: integer `1`, expected a string at line 1 column 24"},
      {routes<Environment>, R"(["",null])", "{}"},
      {routes<Containment>, "[]",
       "invalid length 1, expected struct AccidentalReleaseMeasuresContainmentAndCleaningUp with 6 "
       "elements at line 1 column 2"},
      {routes<Containment>, R"(["a",null,null,null,null,null])", R"({"FullText":"a"})"},
      {routes<Containment>, R"(["a","c","u","s","l",{"ItemName":"n"}])",
       R"({"AdditionalInfo":{"ItemName":"n"},"CleaningUp":"u","Containment":"c","ForLargeQuantity":"l","ForSmallQuantity":"s","FullText":"a"})"},
      {routes<Containment>, R"({"FullText":["a","","b"]})", R"({"FullText":"a\nb"})"},
      {routes<Containment>, R"({"FullText":["a",1]})",
       "invalid type: integer `1`, expected a string at line 1 column 18"},
      {routes<Containment>, R"({"FullText":1})",
       "invalid type: integer `1`, expected a string, an array of strings, or null at line 1 column "
       "13"},
      {routes<Containment>, R"({"Containment":5})",
       "invalid type: integer `5`, expected a string at line 1 column 16"},
      {routes<Containment>, R"({"ForSmallQuantity":"","ForLargeQuantity":""})",
       R"({"ForLargeQuantity":"","ForSmallQuantity":""})"},
  };
  // Like Info, Human and Containment report length 1 for "[]". NonEmergency, by contrast, reports
  // length 0.
  check(cases);
}

// HandlingAndStorage reads as two members. SafeHandling reads as seven, led by the
// technical-measures record and ending with AdditionalInfo. That record takes protective measures,
// fire prevention, general hygiene, ventilation, then AdditionalInfo.
TEST(SectionRecordsHandlingAndStorage, SectionAndHandling) {
  using Handling = HandlingAndStorageSafeHandling;
  using Technical = HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions;
  // Six nulls against seven fail at column 31, the closing bracket. The lowercase keys "storage"
  // and "safeHandling" are ignored. The AvoidContact row needs only one expectation: the empty
  // AvoidContact is accepted, and HygienicMeasures is the only bad member on either route, failing
  // at column 39 after its value 5.
  const Case cases[] = {
      {routes<HandlingAndStorage>, "{}", "{}"},
      {routes<Handling>, "{}", "{}"},
      {routes<Technical>, "{}", "{}"},
      {routes<HandlingAndStorage>, "[]",
       "invalid length 0, expected struct HandlingAndStorage with 2 elements at line 1 column 2"},
      {routes<HandlingAndStorage>, "[null,null]", "{}"},
      {routes<HandlingAndStorage>, R"({"storage":{},"safeHandling":{}})", "{}"},
      {routes<HandlingAndStorage>, R"({"Storage":null,"Storage":{}})",
       "duplicate field `Storage` at line 1 column 25",
       R"({"Storage":{}})"},
      {routes<HandlingAndStorage>, R"({"SafeHandling":"x"})",
       R"(invalid type: string "x", expected struct HandlingAndStorageSafeHandling at line 1 column 19)"},
      {routes<Handling>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct HandlingAndStorageSafeHandling with 7 elements at line 1 "
       "column 31"},
      // Here the key names a record; in the storage conditions a text.
      {routes<Handling>, R"({"TechnicalMeasuresAndStorageConditions":"x"})",
       R"(invalid type: string "x", expected struct HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions at line 1 column 44)"},
      {routes<Handling>, R"([["p","f","g","v",null],"h","a","y","x","r",{"ItemName":"n"}])",
       R"({"AdditionalInfo":{"ItemName":"n"},"AdditionalProcessingHazards":"x","AvoidContact":"a","FoodHygieneRegulations":"r","HandlingPrecautions":"h","HygienicMeasures":"y","TechnicalMeasuresAndStorageConditions":{"GeneralOccupationalHygiene":"g","MeasuresToPreventFire":"f","ProtectiveMeasures":"p","VentilationCondition":"v"}})"},
      {routes<Handling>, R"({"AvoidContact":"","HygienicMeasures":5})",
       "invalid type: integer `5`, expected a string at line 1 column 39"},
      {routes<Technical>, "[null,null,null,null]",
       "invalid length 4, expected struct "
       "HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions with 5 elements at line 1 "
       "column 21"},
      {routes<Technical>, R"({"VentilationCondition":null,"VentilationCondition":"v"})",
       "duplicate field `VentilationCondition` at line 1 column 51",
       R"({"VentilationCondition":"v"})"},
  };
  // The duplicate VentilationCondition fails the text route at column 51, and the parsed value
  // keeps the later "v". Here the duplicate check still applies, unlike inside the storage
  // conditions below.
  check(cases);
}

// The storage conditions are read from their whole value on both routes: a
// sentence, an object by sorted key with no duplicate check, or an array
// whose surplus elements are a length error.
TEST(SectionRecordsHandlingAndStorage, StorageConditions) {
  using Storage = HandlingAndStorageStorage;
  // Storage reads as four members: the conditions, PackagingContainer, SpecificEndUses,
  // AdditionalInfo. As an array, the conditions take technical measures, ConditionsToAvoid,
  // Conditions, StoragePrecautions. Conditions in turn takes MaximumStoragePeriod,
  // StorageTemperature, AdditionalInfo. A sentence becomes the technical-measures text, so "S"
  // shows as {"TechnicalMeasuresAndStorageConditions":"S"}. An empty string "" leaves the member
  // out, while "  " is kept.
  const Case cases[] = {
      {routes<Storage>, "{}", "{}"},
      {routes<Storage>, "[]",
       "invalid length 1, expected struct HandlingAndStorageStorage with 4 elements at line 1 column 2"},
      {routes<Storage>, "[null]",
       "invalid length 1, expected struct HandlingAndStorageStorage with 4 elements at line 1 column 6"},
      {routes<Storage>, "[null,null,null,null]", "{}"},
      {routes<Storage>, R"(["S","P","E",null])",
       R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"S"},"PackagingContainer":"P","SpecificEndUses":"E"})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":null})", "{}"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":""})", "{}"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":"  "})",
       R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"  "}})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{}})", R"({"ConditionsForSafeStorage":{}})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":true})",
       "invalid type: boolean `true`, expected struct HandlingAndStorageStorageConditionsForSafeStorage "
       "at line 1 column 33"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":5})",
       "invalid type: integer `5`, expected struct HandlingAndStorageStorageConditionsForSafeStorage "
       "at line 1 column 30"},
      // Read whole, the member fails after its value; the array's comma and
      // the blank after it are taken before the failure is placed.
      {routes<Storage>, R"([true, "P", "E", null])",
       "invalid type: boolean `true`, expected struct HandlingAndStorageStorageConditionsForSafeStorage "
       "at line 1 column 7"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":[]})",
       "invalid length 0, expected struct HandlingAndStorageStorageConditionsForSafeStorage with 4 "
       "elements at line 1 column 31"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":["a"]})",
       "invalid length 1, expected struct HandlingAndStorageStorageConditionsForSafeStorage with 4 "
       "elements at line 1 column 34"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":[null,null,null,null,null]})",
       "invalid length 5, expected fewer elements in array at line 1 column 55"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":["a","b","c","d"]})",
       R"(invalid type: string "c", expected struct HandlingAndStorageStorageConditionsForSafeStorageConditions at line 1 column 46)"},
      {routes<Storage>, R"([["a","b",null,"c"],null,null,null])",
       R"({"ConditionsForSafeStorage":{"ConditionsToAvoid":"b","StoragePrecautions":"c","TechnicalMeasuresAndStorageConditions":"a"}})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"ConditionsToAvoid":"a","ConditionsToAvoid":"b"}})",
       R"({"ConditionsForSafeStorage":{"ConditionsToAvoid":"b"}})"},
      {routes<Storage>, R"({"PackagingContainer":"a","PackagingContainer":"b"})",
       "duplicate field `PackagingContainer` at line 1 column 46",
       R"({"PackagingContainer":"b"})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"StoragePrecautions":1,"ConditionsToAvoid":2}})",
       "invalid type: integer `2`, expected a string at line 1 column 75"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"t"}})",
       R"({"ConditionsForSafeStorage":{"TechnicalMeasuresAndStorageConditions":"t"}})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"Conditions":"x"}})",
       R"(invalid type: string "x", expected struct HandlingAndStorageStorageConditionsForSafeStorageConditions at line 1 column 47)"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"Conditions":["p","t",null]}})",
       R"({"ConditionsForSafeStorage":{"Conditions":{"MaximumStoragePeriod":"p","StorageTemperature":"t"}}})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"Conditions":["p","t"]}})",
       "invalid length 2, expected struct HandlingAndStorageStorageConditionsForSafeStorageConditions "
       "with 3 elements at line 1 column 53"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"Conditions":{"StorageTemperature":"5 C","AdditionalInfo":["n",["a"]]}}})",
       R"({"ConditionsForSafeStorage":{"Conditions":{"AdditionalInfo":{"FullText":["a"],"ItemName":"n"},"StorageTemperature":"5 C"}}})"},
      {routes<Storage>, R"({"ConditionsForSafeStorage":{"conditionsToAvoid":"a"},"specificEndUses":"u"})",
       R"({"ConditionsForSafeStorage":{}})"},
  };
  // In these rows a failure of the conditions is placed just past their value. After the
  // 28-character prefix {"ConditionsForSafeStorage":, the value true ends at column 32, so its
  // error is at 33; five nulls fill columns 29 to 54, so their error is at 55. With
  // StoragePrecautions 1 and ConditionsToAvoid 2, both routes blame 2, because ConditionsToAvoid
  // sorts first. A repeated ConditionsToAvoid keeps the later "b" with no error, whereas a
  // repeated PackagingContainer one level up is still a duplicate on the text route.
  check(cases);
}

// The four sections as members of the data sheet, read from a whole text.
TEST(SectionRecordsRoot, SectionsFourToSeven) {
  // Root rows carry one expectation each, because only the whole-text reader is run here.
  struct RootCase {
    const char* json;
    // Either the shown data sheet or the exact error text.
    const char* expected;
  };
  const RootCase cases[] = {
      {R"({"FirstAidMeasures":null,"FireFightingMeasures":null,"AccidentalReleaseMeasures":null,"HandlingAndStorage":null})",
       "{}"},
      {R"({"FirstAidMeasures":{},"HandlingAndStorage":[null,null]})",
       R"({"FirstAidMeasures":{},"HandlingAndStorage":{}})"},
      {"[null,null,null,null,{},[null,null,null,null,null,null],{},{},null,null,null,null,null,null,null,null,null]",
       R"({"AccidentalReleaseMeasures":{},"FireFightingMeasures":{},"FirstAidMeasures":{},"HandlingAndStorage":{}})"},
      {"{\n  \"FireFightingMeasures\": {\n    \"MediaToBeUsed\": \"water\"\n  }\n}",
       R"(invalid type: string "water", expected struct FireFightingMeasuresMediaToBeUsed at line 3 column 28)"},
      {"{\n  \"HandlingAndStorage\": {\"Storage\": {\"ConditionsForSafeStorage\": 5}}\n}",
       "invalid type: integer `5`, expected struct HandlingAndStorageStorageConditionsForSafeStorage at "
       "line 2 column 67"},
      {R"({"AccidentalReleaseMeasures":{},"AccidentalReleaseMeasures":{}})",
       "duplicate field `AccidentalReleaseMeasures` at line 1 column 59"},
  };
  for (const auto& c : cases) {
    // read_sds reads the whole text into a data sheet or an error.
    auto sds = read_sds(c.json);
    // A successful read is compared through testing::shown and a failed one through its error
    // text, so one expected string covers both outcomes. The input is streamed after the
    // comparison so a failure names its row.
    EXPECT_EQ(sds ? testing::shown(*sds) : sds.error().text(), c.expected) << c.json;
  }
}

// Every record of the four sections with every member present, read from
// text and from a parsed value, written, pruned and printed. The sheet is
// written in the shapes the writer gives, so the tree written from what was
// read is the tree of the sheet itself.
TEST(SectionRecordsRoot, SectionsFourToSevenRoundTrip) {
  // The sheet fills every member. It uses non-ASCII text, an escaped newline inside one free text,
  // an empty skin-symptom list, an empty eye-symptom line and an empty SpecificEndUses. Section
  // free texts are single strings, while the FullText of an AdditionalInfo is an array, matching
  // what the writer emits.
  const std::string sheet = R"({
  "FirstAidMeasures": {
    "ExposureRoute": {
      "FirstAidInhalation": {"FullText": "空気の新鮮な場所に移す", "AdditionalInfo": {"ItemName": "i", "FullText": ["a"]}},
      "FirstAidSkin": {"FullText": "水で洗う", "AdditionalInfo": {"ItemName": "s"}},
      "FirstAidEye": {"FullText": "数分間注意深く洗う", "AdditionalInfo": {"ItemName": "e"}},
      "FirstAidIngestion": {"FullText": "口をすすぐ\n吐かせない", "AdditionalInfo": {"ItemName": "g"}},
      "AdditionalInfo": {"ItemName": "r"}},
    "DescriptionOfFirstAidMeasures": {"FullText": "d", "AdditionalInfo": {"ItemName": "d"}},
    "InformationToHealthProfessionals": {"FullText": "h",
      "AcuteSymptomsAndEffects": {"FirstAidInhalation": ["咳"], "FirstAidEye": ["痛み", ""], "FirstAidSkin": [],
        "FirstAidIngestion": ["吐き気"], "AdditionalInfo": {"ItemName": "a"}},
      "DelayedSymptomsAndEffects": {"FirstAidInhalation": ["x"], "FirstAidEye": ["y"], "FirstAidSkin": ["z"],
        "FirstAidIngestion": ["w"], "AdditionalInfo": {"ItemName": "l"}},
      "AdditionalInfo": {"ItemName": "hp"}},
    "MedicalAttentionAndSpecialTreatmentNeeded": {"FullText": "m", "AdditionalInfo": {"ItemName": "m"}},
    "AdditionalInfo": {"ItemName": "fa"}
  },
  "FireFightingMeasures": {
    "MediaToBeUsed": {"FullText": "粉末", "AdditionalInfo": {"ItemName": "u"}},
    "MediaNotBeUsed": {"FullText": "棒状注水", "AdditionalInfo": {"ItemName": "n"}},
    "FireAndExplosionHazards": {"FullText": "f", "HazardCombustionProd": "CO", "AdditionalInfo": {"ItemName": "h"}},
    "FireFightingProcedures": {"FullText": "p", "InitialFireFightingMethod": "i", "LargeScaleFireFightingMethod": "l",
      "SurroundingFireProcedures": "s", "AdditionalInfo": {"ItemName": "p"}},
    "SpecialProtectiveEquipmentForFirefighters": {"FullText": "e",
      "SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters": "SCBA", "AdditionalInfo": {"ItemName": "e"}},
    "AdditionalInfo": {"ItemName": "ff"}
  },
  "AccidentalReleaseMeasures": {
    "HumanExposureAndEmergencyMeasuress": {"FullText": "h", "GeneralMeasures": "g",
      "ForNonEmergencyPersonnel": {"PersonalProtectionEquipment": "p1", "EmergencyProcedures": "e1"},
      "ForEmergencyResponders": {"PersonalProtectionEquipment": "p2", "EmergencyProcedures": "e2"},
      "AdditionalInfo": {"ItemName": "h"}},
    "EnvironmentalPrecautions": {"FullText": "v", "AdditionalInfo": {"ItemName": "v"}},
    "ContainmentAndCleaningUp": {"FullText": "c", "Containment": "c1", "CleaningUp": "c2", "ForSmallQuantity": "c3",
      "ForLargeQuantity": "c4", "AdditionalInfo": {"ItemName": "c"}},
    "SecondaryDisasterPreventionMeasures": {"FullText": "s", "AdditionalInfo": {"ItemName": "s"}},
    "AdditionalInfo": {"ItemName": "ar"}
  },
  "HandlingAndStorage": {
    "SafeHandling": {
      "TechnicalMeasuresAndStorageConditions": {"ProtectiveMeasures": "p", "MeasuresToPreventFire": "f",
        "GeneralOccupationalHygiene": "g", "VentilationCondition": "v", "AdditionalInfo": {"ItemName": "t"}},
      "HandlingPrecautions": "h", "AvoidContact": "a", "HygienicMeasures": "y", "AdditionalProcessingHazards": "x",
      "FoodHygieneRegulations": "r", "AdditionalInfo": {"ItemName": "sh"}},
    "Storage": {
      "ConditionsForSafeStorage": {"TechnicalMeasuresAndStorageConditions": "t", "ConditionsToAvoid": "c",
        "Conditions": {"MaximumStoragePeriod": "1年", "StorageTemperature": "5-25 °C", "AdditionalInfo": {"ItemName": "k"}},
        "StoragePrecautions": "s"},
      "PackagingContainer": "p", "SpecificEndUses": "", "AdditionalInfo": {"ItemName": "st"}}
  }
})";
  // Parses text into a json::Value. A parse failure is recorded by EXPECT_TRUE, and the lambda
  // then returns a default json::Value, so the later comparisons report the mismatch instead of
  // the test reading from a failed result.
  const auto tree_of = [](const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << value.error().text();
    return value ? std::move(*value) : json::Value();
  };
  // The reference tree: the sheet parsed and pretty-printed. Only the tree of the literal counts,
  // not its indentation or key order.
  const std::string printed = json::to_pretty(tree_of(sheet));

  auto from_text = read_sds(sheet);
  ASSERT_TRUE(from_text) << from_text.error().text();
  // Writing what the text route read must reproduce that tree exactly, including the empty list,
  // the empty line and the empty string. This shows the writer keeps every member it was given and
  // adds none.
  EXPECT_EQ(json::to_pretty(schema::write(*from_text)), printed);

  // The output step drops what is empty: the list of skin symptoms, the
  // empty line among the eye symptoms and the empty end uses.
  std::string trimmed = sheet;
  // Each piece is erased at its first occurrence. The piece with a comma, a blank and two quotes
  // first matches the empty eye-symptom line, since nothing earlier in the sheet has those four
  // characters in a row.
  for (const std::string cut : {R"(, "FirstAidSkin": [])", R"(, "")", R"(, "SpecificEndUses": "")"}) {
    // Stops the test if a piece is missing, rather than calling erase with npos as the position.
    ASSERT_NE(trimmed.find(cut), std::string::npos) << cut;
    trimmed.erase(trimmed.find(cut), cut.size());
  }
  // testing::printed gives the output step's text for what was read. It must equal the converter's
  // pretty form of the sheet with those three empty parts removed, so the output step prunes
  // exactly those.
  EXPECT_EQ(testing::printed(*from_text),
            converter::to_pretty_json(tree_of(trimmed)));

  // The parsed-value route reads each section on its own.
  auto tree = tree_of(sheet);
  // The four sections are moved out of this object below; tree is not used after that.
  auto& sections = tree.as_object();
  // A root with only the four sections set. The sheet has no other members, so its written tree
  // must again equal the reference.
  SdsRoot from_tree;
  // read<T> reads one section from its parsed value, at the same record level the table rows use.
  // All four results are checked together before any of them is dereferenced.
  auto first_aid = read<FirstAidMeasures>(std::move(*sections.find("FirstAidMeasures")));
  auto fire = read<FireFightingMeasures>(std::move(*sections.find("FireFightingMeasures")));
  auto release = read<AccidentalReleaseMeasures>(std::move(*sections.find("AccidentalReleaseMeasures")));
  auto storage = read<HandlingAndStorage>(std::move(*sections.find("HandlingAndStorage")));
  ASSERT_TRUE(first_aid && fire && release && storage);
  from_tree.FirstAidMeasures = std::move(*first_aid);
  from_tree.FireFightingMeasures = std::move(*fire);
  from_tree.AccidentalReleaseMeasures = std::move(*release);
  from_tree.HandlingAndStorage = std::move(*storage);
  // The parsed-value route must rebuild the same sheet as the text route, member for member.
  EXPECT_EQ(json::to_pretty(schema::write(from_tree)), printed);

  // What was printed reads back as the same data sheet.
  auto again = read_sds(printed);
  // Reading the printed text back and writing it again must give the same printed tree, so one
  // pass through read and write is stable.
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(json::to_pretty(schema::write(*again)), printed);
}

}  // namespace
}  // namespace vormell::schema
