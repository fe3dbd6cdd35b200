// The records of data-sheet sections 9 to 11 (physical and chemical
// properties, stability and reactivity, toxicology) on both reading routes
// and through the writer.
#include <gtest/gtest.h>

#include <string>

#include "core/converter/output.hpp"
#include "core/json/write.hpp"
#include "core/schema/physical_chemical_properties.hpp"
#include "core/schema/root.hpp"
#include "core/schema/stability_reactivity.hpp"
#include "core/schema/toxicological_information.hpp"
#include "tests/support/record_cases.hpp"
#include "tests/support/shown.hpp"

namespace vormell::schema {
namespace {

using testing::Case;
using testing::check;
using testing::routes;

using Reactions = StabilityReactivityHazardousReactions;
using Products = StabilityReactivityHazardousDecompositionProducts;

// Tests StabilityReactivity and its two nested records, HazardousReactions and
// HazardousDecompositionProducts, in object form and in positional array form. A member that takes
// a string, a list of strings or null may be missing at the end of an array, so the error names
// the next place instead. HazardousReactions starts with FullText, so "[]" reports length 1.
// HazardousDecompositionProducts starts with Substance and Condition, both of that kind, so "[]",
// "[null]" and "[null,null]" all report length 2.
TEST(SectionRecordsStability, FormsMembersAndLines) {
  // Each case gives a record's routes, an input, and then the expected printed record or error.
  // When a second result is given, the first comes from reading the text and the second from
  // reading a parsed value. The parsed value has no positions, has already kept only the last
  // value of a repeated key, and is visited in sorted key order. So
  // {"StabilityDescription":1,"ConditionsToAvoid":2} reports the 1 from text but the 2 from the
  // parsed value, because ConditionsToAvoid sorts first.
  const Case cases[] = {
      {routes<StabilityReactivity>, "{}", "{}"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null,null]", "{}"},
      // Every array shorter than the record fails; a missing tolerant member only moves the place named.
      {routes<StabilityReactivity>, "[]",
       "invalid length 0, expected struct StabilityReactivity with 7 elements at line 1 column 2"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct StabilityReactivity with 7 elements at line 1 column 31"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 37",
       "invalid length 8, expected fewer elements in array"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null,null,]",
       "trailing comma at line 1 column 37",
       "not JSON: trailing comma at line 1 column 37"},
      {routes<StabilityReactivity>, R"({"ReactivityDescription":"","StabilityDescription":"s","ConditionsToAvoid":"c","MaterialsToAvoid":"m"})",
       R"({"ConditionsToAvoid":"c","MaterialsToAvoid":"m","ReactivityDescription":"","StabilityDescription":"s"})"},
      // The four statements are plain texts.
      {routes<StabilityReactivity>, R"({"ReactivityDescription":["a","b"]})",
       "invalid type: sequence, expected a string at line 1 column 25"},
      {routes<StabilityReactivity>, R"({"reactivityDescription":"x","Reactivitydescription":[1]})",
       "{}"},
      {routes<StabilityReactivity>, R"({"ConditionsToAvoid":null,"ConditionsToAvoid":"heat"})",
       "duplicate field `ConditionsToAvoid` at line 1 column 45",
       R"({"ConditionsToAvoid":"heat"})"},
      {routes<StabilityReactivity>, R"({"MaterialsToAvoid":5,"AdditionalInfo":"x"})",
       "invalid type: integer `5`, expected a string at line 1 column 21",
       R"(invalid type: string "x", expected struct AdditionalInfo)"},
      {routes<StabilityReactivity>, R"({"StabilityDescription":1,"ConditionsToAvoid":2})",
       "invalid type: integer `1`, expected a string at line 1 column 25",
       "invalid type: integer `2`, expected a string"},
      // One record, so an array is its positional form: the object falls on FullText.
      {routes<StabilityReactivity>, R"({"HazardousReactions":[{}]})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 25"},
      {routes<StabilityReactivity>, R"({"HazardousReactions":"x"})",
       R"(invalid type: string "x", expected struct StabilityReactivityHazardousReactions at line 1 column 25)"},
      {routes<StabilityReactivity>, R"({"HazardousReactions":null,"HazardousDecompositionProducts":null})",
       "{}"},
      {routes<StabilityReactivity>, R"({"HazardousDecompositionProducts":"x"})",
       R"(invalid type: string "x", expected struct StabilityReactivityHazardousDecompositionProducts at line 1 column 37)"},
      {routes<StabilityReactivity>, R"({"HazardousReactions":{"Flammability":5}})",
       "invalid type: integer `5`, expected a string at line 1 column 39"},
      {routes<Reactions>, "[]",
       "invalid length 1, expected struct StabilityReactivityHazardousReactions with 6 elements at line 1 column 2"},
      {routes<Reactions>, "[null]",
       "invalid length 1, expected struct StabilityReactivityHazardousReactions with 6 elements at line 1 column 6"},
      {routes<Reactions>, "[null,null,null,null,null]",
       "invalid length 5, expected struct StabilityReactivityHazardousReactions with 6 elements at line 1 column 26"},
      {routes<Reactions>, "[null,null,null,null,null,null]", "{}"},
      {routes<Reactions>, R"({"FullText":["a","","b"]})", R"({"FullText":"a\nb"})"},
      {routes<Reactions>, R"({"FullText":"   ","Flammability":""})",
       R"({"Flammability":"","FullText":"   "})"},
      {routes<Reactions>, R"({"FullText":""})", "{}"},
      {routes<Reactions>, R"({"FullText":[]})", "{}"},
      {routes<Reactions>, R"({"FullText":["",""]})", "{}"},
      {routes<Reactions>, R"({"FullText":["a",1]})",
       "invalid type: integer `1`, expected a string at line 1 column 18"},
      {routes<Reactions>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 13"},
      {routes<Reactions>, R"({"Flammability":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 16"},
      {routes<Reactions>, R"({"OxidisingProperties":"x","OxidizingProperties":"y"})",
       R"({"OxidizingProperties":"y"})"},
      {routes<Products>, "[]",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements at line 1 column 2"},
      {routes<Products>, "[null]",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements at line 1 column 6"},
      {routes<Products>, "[null,null]",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements at line 1 column 11"},
      {routes<Products>, "[null,null,null]", "{}"},
      {routes<Products>, R"([["a","","b"],null,null])", R"({"Substance":"a\nb"})"},
      {routes<Products>, R"(["",[],{"ItemName":"i"}])", R"({"AdditionalInfo":{"ItemName":"i"}})"},
      {routes<Products>, R"({"Substance":"","Substance":"CO"})",
       "duplicate field `Substance` at line 1 column 27",
       R"({"Substance":"CO"})"},
      {routes<Products>, R"({"Substance":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<Products>, R"({"Condition":["fire",null]})",
       "invalid type: null, expected a string at line 1 column 25"},
      {routes<Products>, R"({"Condition":"x","Substance":true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 column 33"},
  };
  // The record's element count appears in every "with N elements" message, and each message's
  // column is counted from the exact input text. Adding, removing or reordering a member therefore
  // changes many positional cases above, not only those that name the member.
  check(cases);
}

using PhCondition = PhysicalChemicalPropertiesPhValueCondition;
using MeltingCondition = PhysicalChemicalPropertiesMeltingPointRelatedCondition;
using SolventCondition = PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition;
using FlashPoint = PhysicalChemicalPropertiesFlashPoint;
using PhValue = PhysicalChemicalPropertiesPhValue;
using Autoignition = PhysicalChemicalPropertiesAutoignitionTemperature;
using Decomposition = PhysicalChemicalPropertiesDecompositionTemperature;
using WaterSolubility = PhysicalChemicalPropertiesSolubilitiesWaterSolubility;
using OtherSolubility = PhysicalChemicalPropertiesSolubilitiesOtherSolubility;
using Solubilities = PhysicalChemicalPropertiesSolubilities;
using Densities = PhysicalChemicalPropertiesDensities;
using BoilingPoint = PhysicalChemicalPropertiesBoilingPointRelated;
using MeltingPoint = PhysicalChemicalPropertiesMeltingPointRelated;
using Viscosity = PhysicalChemicalPropertiesDynamicViscosity;
using Base = PhysicalChemicalPropertiesBasePhysicalChemicalProperties;
using OdourThreshold = PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold;
using ParticleSize = PhysicalChemicalPropertiesParticleSize;

TEST(SectionRecordsPhysical, Conditions) {
  // None of these conditions has a member that may be left off an array. "[25,null]" stops at its
  // closing bracket, column 9, with length 2. In [25,"K",null,null] the fourth element begins at
  // column 14, where the text route sees trailing characters. The parsed route reports the full
  // length 4 instead. A repeated key that names no member, as in {"X":1,"X":2}, is no error on
  // either route.
  const Case cases[] = {
      {routes<PhCondition>, "{}", "{}"},
      // Keys of no member, the other layout's first key included, are passed over.
      {routes<PhCondition>, R"({"temperature":1,"PressureValue":{"a":[1,{"b":[]}]}})", "{}"},
      {routes<PhCondition>, R"({"Temperature":25,"Unit":"°C"})",
       R"({"Temperature":25.0,"Unit":"°C"})"},
      {routes<PhCondition>, R"({"Temperature":1e2,"Unit":"","OtherCondition":"x"})",
       R"({"OtherCondition":"x","Temperature":100.0,"Unit":""})"},
      {routes<PhCondition>, R"({"Temp\u0065rature":-40})", R"({"Temperature":-40.0})"},
      // A number is never taken from a string of digits.
      {routes<PhCondition>, R"({"Temperature":"25"})",
       R"(invalid type: string "25", expected f64 at line 1 column 19)"},
      {routes<PhCondition>, R"({"Unit":5})",
       "invalid type: integer `5`, expected a string at line 1 column 9"},
      {routes<PhCondition>, R"({"OtherCondition":["x"]})",
       "invalid type: sequence, expected a string at line 1 column 18"},
      {routes<PhCondition>, R"({"Unit":null,"Unit":"K"})",
       "duplicate field `Unit` at line 1 column 19",
       R"({"Unit":"K"})"},
      {routes<PhCondition>, R"({"X":1,"X":2})", "{}"},
      // Several bad members: the parsed object sorts OtherCondition, then the number, then Unit.
      {routes<PhCondition>, R"({"Unit":5,"Temperature":true})",
       "invalid type: integer `5`, expected a string at line 1 column 9",
       "invalid type: boolean `true`, expected f64"},
      {routes<PhCondition>, R"({"Temperature":true,"OtherCondition":1})",
       "invalid type: boolean `true`, expected f64 at line 1 column 19",
       "invalid type: integer `1`, expected a string"},
      // No member is tolerant: every element must be there.
      {routes<PhCondition>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesPhValueCondition with 3 elements at line 1 column 2"},
      {routes<PhCondition>, "[25,null]",
       "invalid length 2, expected struct PhysicalChemicalPropertiesPhValueCondition with 3 elements at line 1 column 9"},
      {routes<PhCondition>, "[null,null,null]", "{}"},
      {routes<PhCondition>, R"([25,"K",null,null])",
       "trailing characters at line 1 column 14",
       "invalid length 4, expected fewer elements in array"},
      {routes<PhCondition>, R"("25")",
       R"(invalid type: string "25", expected struct PhysicalChemicalPropertiesPhValueCondition at line 1 column 4)"},
      {routes<MeltingCondition>, R"({"PressureValue":101.3,"Temperature":20})",
       R"({"PressureValue":101.3})"},
      {routes<MeltingCondition>, "[1]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesMeltingPointRelatedCondition with 3 elements at line 1 column 3"},
      {routes<MeltingCondition>, R"({"PressureValue":"x"})",
       R"(invalid type: string "x", expected f64 at line 1 column 20)"},
      {routes<SolventCondition>, "[20,null,null]", R"({"Temperature":20.0})"},
      {routes<SolventCondition>, "[20]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition with 3 elements at line 1 column 4"},
  };
  // A bare string is rejected as a whole record, and the text route places it at the closing
  // quote, column 4 of "25". A number in a string such as "25" is never converted for Temperature
  // or PressureValue, and the error names the expected f64.
  check(cases);
}

// Tests the measured-value records. Their condition stands third in the array, after two other
// members, as [null,null,"closed cup",null] shows. FlashPoint and DecompositionTemperature take
// the condition as text, which may be missing, so [null,null] reports length 3. PhValue takes a
// condition record, so the same input reports length 2. Method is a plain string and keeps "",
// while an empty condition text or list is left out.
TEST(SectionRecordsPhysical, MeasuredValues) {
  // The range key takes one record, so an array there is read positionally. In [{"Unit":"x"}] the
  // object fills the first member, where its unknown Unit key is passed over, and reading stops at
  // length 1 of 5. The duplicate-Method case fails on the text route as soon as the key repeats,
  // while the parsed route, left with only the 5, reports its type.
  const Case cases[] = {
      {routes<FlashPoint>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 2"},
      {routes<FlashPoint>, "[null]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 6"},
      // A text condition may be missing at the end, so the next member is the one named.
      {routes<FlashPoint>, "[null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 11"},
      {routes<FlashPoint>, "[null,null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 16"},
      {routes<FlashPoint>, "[null,null,null,null]", "{}"},
      {routes<FlashPoint>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22",
       "invalid length 5, expected fewer elements in array"},
      {routes<PhValue>, "[null,null]",
       "invalid length 2, expected struct PhysicalChemicalPropertiesPhValue with 4 elements at line 1 column 11"},
      {routes<PhValue>, "[null,null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesPhValue with 4 elements at line 1 column 16"},
      {routes<FlashPoint>, R"({"method":"x"})", "{}"},
      // The text condition joins lines; an empty text or list leaves it out, Method keeps "".
      {routes<FlashPoint>, R"({"Condition":["a","","b"]})", R"({"Condition":"a\nb"})"},
      {routes<FlashPoint>, R"({"Condition":[],"Method":""})", R"({"Method":""})"},
      {routes<FlashPoint>, R"({"Condition":"  "})", R"({"Condition":"  "})"},
      {routes<FlashPoint>, R"({"Condition":["a",7]})",
       "invalid type: integer `7`, expected a string at line 1 column 19"},
      {routes<FlashPoint>, R"({"Condition":7})",
       "invalid type: integer `7`, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<FlashPoint>, R"([null,null,"closed cup",null])", R"({"Condition":"closed cup"})"},
      // A condition record is never taken from a sentence.
      {routes<PhValue>, R"({"Condition":"25 °C"})",
       R"(invalid type: string "25 °C", expected struct PhysicalChemicalPropertiesPhValueCondition at line 1 column 21)"},
      {routes<PhValue>, R"({"Condition":[25,null,null]})", R"({"Condition":{"Temperature":25.0}})"},
      // A repeated key fails before its value is looked at.
      {routes<FlashPoint>, R"({"Method":null,"Method":5})",
       "duplicate field `Method` at line 1 column 23",
       "invalid type: integer `5`, expected a string"},
      // The range is one record: an array is its positional form, not a list.
      {routes<FlashPoint>, R"({"NumericRangeWithUnitAndQualifier":[null,null,null,null,null]})",
       R"({"NumericRangeWithUnitAndQualifier":{}})"},
      {routes<FlashPoint>, R"({"NumericRangeWithUnitAndQualifier":[{"Unit":"x"}]})",
       "invalid length 1, expected struct NumericRangeWithUnitAndQualifier with 5 elements at line 1 column 50"},
      {routes<FlashPoint>, R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":21},"Unit":"°C"}})",
       R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":21.0},"Unit":"°C"}})"},
      {routes<FlashPoint>, R"({"Method":1,"AdditionalInfo":2})",
       "invalid type: integer `1`, expected a string at line 1 column 11",
       "invalid type: integer `2`, expected struct AdditionalInfo"},
      {routes<Decomposition>, R"({"Method":5,"Condition":6})",
       "invalid type: integer `5`, expected a string at line 1 column 11",
       "invalid type: integer `6`, expected a string, an array of strings, or null"},
      {routes<Decomposition>, "[null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesDecompositionTemperature with 4 elements at line 1 column 11"},
      {routes<Autoignition>, "5",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesAutoignitionTemperature at line 1 column 1"},
  };
  // A bare integer is rejected as a whole record at column 1, where the value starts. With Method
  // and Condition both wrong, the text route reports Method, which is written first. The parsed
  // route reports Condition, which sorts first.
  check(cases);
}

// Tests the water and other-solvent solubility records and the Solubilities record that holds a
// list of each. OtherSolubility puts Solvent before the members the two share. Each solubility has
// its own condition record type, and that type is named when a string is given. Key matching is
// exact, so "Solvent " with a trailing space and "solvent" both name no member.
TEST(SectionRecordsPhysical, Solubilities) {
  // The other solvent's condition is a record and may not be missing. So ["s",null,"m",null], with
  // four of five elements, reports length 4 at its closing bracket, column 19. The last positional
  // case fills Solvent and a condition record [20,"°C",null], whose Temperature prints as 20.0.
  const Case cases[] = {
      // The other solvent comes first, so each member sits one place later.
      {routes<WaterSolubility>, R"([null,"m",null,null])", R"({"Method":"m"})"},
      {routes<OtherSolubility>, R"([null,"m",null,null])",
       R"(invalid type: string "m", expected struct NumericRangeWithUnitAndQualifier at line 1 column 9)"},
      {routes<OtherSolubility>, R"(["s",null,"m",null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubility with 5 elements at line 1 column 19"},
      {routes<OtherSolubility>, R"(["water",null,null,[20,"°C",null],null])",
       R"({"Condition":{"Temperature":20.0,"Unit":"°C"},"Solvent":"water"})"},
      {routes<WaterSolubility>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition at line 1 column 16)"},
      {routes<OtherSolubility>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition at line 1 column 16)"},
      {routes<OtherSolubility>, R"({"Solvent ":"x","solvent":"y"})", "{}"},
      {routes<Solubilities>, "{}", "{}"},
      {routes<Solubilities>, R"({"WaterSolubility":[],"OtherSolubility":null})",
       R"({"WaterSolubility":[]})"},
      {routes<Solubilities>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesSolubilities with 3 elements at line 1 column 2"},
      {routes<Solubilities>, "[null,null]",
       "invalid length 2, expected struct PhysicalChemicalPropertiesSolubilities with 3 elements at line 1 column 11"},
      {routes<Solubilities>, "[null,null,null]", "{}"},
      {routes<Solubilities>, R"({"WaterSolubility":{}})",
       "invalid type: map, expected a sequence at line 1 column 19"},
      {routes<Solubilities>, R"({"WaterSolubility":[null]})",
       "invalid type: null, expected struct PhysicalChemicalPropertiesSolubilitiesWaterSolubility at line 1 column 24"},
      {routes<Solubilities>, R"({"OtherSolubility":[{"Solvent":"ethanol","Method":"OECD 105"}]})",
       R"({"OtherSolubility":[{"Method":"OECD 105","Solvent":"ethanol"}]})"},
  };
  // An empty WaterSolubility list is kept and printed as [], but a null OtherSolubility is
  // dropped. A list member must be a JSON array, and a null inside it is rejected by the element's
  // own record type.
  check(cases);
}

// Tests the named-value records, which begin with ItemName. In Densities the condition at place 3
// is text and may be missing, so ["d",null,null] and ["d",null,null,null] both report length 4.
// BoilingPointRelated, MeltingPointRelated and DynamicViscosity take condition records, so three
// elements report length 3. Each kind has its own condition type: the viscosity condition keeps
// Temperature and passes over PressureValue, and the boiling-point condition reads
// [1013,"hPa",null] as a pressure.
TEST(SectionRecordsPhysical, NamedValues) {
  // Column numbers count the characters of the input. In ["d",null] the closing bracket is the
  // tenth character, and the error is placed there.
  const Case cases[] = {
      {routes<Densities>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 2"},
      {routes<Densities>, R"(["d"])",
       "invalid length 1, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 5"},
      {routes<Densities>, R"(["d",null])",
       "invalid length 2, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 10"},
      // Named values: a text condition at place 3 is skipped when missing, a record is not.
      {routes<Densities>, R"(["d",null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 15"},
      {routes<Densities>, R"(["d",null,null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 20"},
      {routes<Densities>, "[null,null,null,null,null]", "{}"},
      {routes<Densities>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<BoilingPoint>, R"(["b",null,null])",
       "invalid length 3, expected struct PhysicalChemicalPropertiesBoilingPointRelated with 5 elements at line 1 column 15"},
      {routes<BoilingPoint>, R"(["b",null,null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesBoilingPointRelated with 5 elements at line 1 column 20"},
      {routes<Densities>, R"({"ItemName":"","Condition":["a","","b"]})",
       R"({"Condition":"a\nb","ItemName":""})"},
      {routes<Densities>, R"({"Condition":true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 column 17"},
      {routes<Densities>, R"({"Condition":["a",null]})",
       "invalid type: null, expected a string at line 1 column 22"},
      {routes<BoilingPoint>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesBoilingPointRelatedCondition at line 1 column 16)"},
      {routes<BoilingPoint>, R"({"Condition":[1013,"hPa",null]})",
       R"({"Condition":{"PressureValue":1013.0,"Unit":"hPa"}})"},
      {routes<MeltingPoint>, R"({"Condition":5})",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesMeltingPointRelatedCondition at line 1 column 14"},
      {routes<MeltingPoint>, R"({"Condition":{},"ItemName":"融点"})",
       R"({"Condition":{},"ItemName":"融点"})"},
      {routes<Viscosity>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesDynamicViscosityCondition at line 1 column 16)"},
      {routes<Viscosity>, R"({"Condition":{"PressureValue":1,"Temperature":40}})",
       R"({"Condition":{"Temperature":40.0}})"},
      {routes<Viscosity>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesDynamicViscosity with 5 elements at line 1 column 2"},
      {routes<Viscosity>, R"(["v",null,null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDynamicViscosity with 5 elements at line 1 column 20"},
      {routes<MeltingPoint>, R"(["m",null,null])",
       "invalid length 3, expected struct PhysicalChemicalPropertiesMeltingPointRelated with 5 elements at line 1 column 15"},
      {routes<Densities>, R"({"ItemName":5})",
       "invalid type: integer `5`, expected a string at line 1 column 13"},
      {routes<Densities>, R"({"ItemName":null,"ItemName":"x"})",
       "duplicate field `ItemName` at line 1 column 27",
       R"({"ItemName":"x"})"},
      // A tolerant member left out by its first value still counts as given.
      {routes<Densities>, R"({"Condition":"","Condition":"x"})",
       "duplicate field `Condition` at line 1 column 27",
       R"({"Condition":"x"})"},
      {routes<Densities>, R"({"itemName":"x","ItemNAME":"y"})", "{}"},
      {routes<Densities>, R"({"Method":1,"ItemName":2})",
       "invalid type: integer `1`, expected a string at line 1 column 11",
       "invalid type: integer `2`, expected a string"},
      {routes<Densities>, R"({"NumericRangeWithUnitAndQualifier":[{},null,null,"g/cm3",null]})",
       R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{},"Unit":"g/cm3"}})"},
  };
  // Written positionally, the range puts an empty ExactValue record first and Unit fourth. The
  // empty ExactValue is still printed as {}. Only text members that read empty are left out when
  // read.
  check(cases);
}

// Tests the base properties record and the particle-size record. PhysicalState, Colour and Odour
// take only strings; an object or a list is rejected. OdourThreshold is a record of a range
// followed by AdditionalInfo, so [{},{}] fills both and prints them under their names. A
// non-integer number is reported as "floating point `0.5`", an integer as "integer".
TEST(SectionRecordsPhysical, BasePropertiesAndParticleSize) {
  // Colour "" is kept while the null members are dropped. Three strings in a five-member array
  // stop at the closing bracket, column 33, with length 3. In the last OdourThreshold case the
  // inner array of five nulls is itself read positionally as an empty range.
  const Case cases[] = {
      {routes<Base>, "{}", "{}"},
      {routes<Base>, "[null,null,null,null,null]", "{}"},
      {routes<Base>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties with 5 elements at line 1 column 2"},
      {routes<Base>, R"(["liquid","colourless","alcohol"])",
       "invalid length 3, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties with 5 elements at line 1 column 33"},
      {routes<Base>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<Base>, R"({"Colour":"","Odour":null,"OdourThreshold":null})", R"({"Colour":""})"},
      {routes<Base>, R"({"Odour":{"FullText":"x"}})",
       "invalid type: map, expected a string at line 1 column 9"},
      {routes<Base>, R"({"PhysicalState":["liquid"]})",
       "invalid type: sequence, expected a string at line 1 column 17"},
      {routes<Base>, R"({"OdourThreshold":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold at line 1 column 21)"},
      {routes<Base>, R"({"OdourThreshold":0.5})",
       "invalid type: floating point `0.5`, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold at line 1 column 21"},
      // Two objects in an array are the two members of one threshold.
      {routes<Base>, R"({"OdourThreshold":[{},{}]})",
       R"({"OdourThreshold":{"AdditionalInfo":{},"NumericRangeWithUnitAndQualifier":{}}})"},
      {routes<Base>, R"({"OdourThreshold":[null]})",
       "invalid length 1, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold with 2 elements at line 1 column 24"},
      {routes<Base>, R"({"Odour":null,"Odour":"x"})",
       "duplicate field `Odour` at line 1 column 21",
       R"({"Odour":"x"})"},
      // Keys sharing a beginning are told apart whole.
      {routes<Base>, R"({"Odour":"x","OdourThreshold":{}})",
       R"({"Odour":"x","OdourThreshold":{}})"},
      {routes<Base>, R"({"colour":"x","COLOUR":"y"})", "{}"},
      {routes<Base>, R"({"PhysicalState":1,"Colour":true})",
       "invalid type: integer `1`, expected a string at line 1 column 18",
       "invalid type: boolean `true`, expected a string"},
      {routes<OdourThreshold>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold with 2 elements at line 1 column 2"},
      {routes<OdourThreshold>, "[[null,null,null,null,null],null]",
       R"({"NumericRangeWithUnitAndQualifier":{}})"},
      // Its ItemName is a list of measured sizes, each with an ItemName text.
      {routes<ParticleSize>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesParticleSize with 2 elements at line 1 column 2"},
      {routes<ParticleSize>, "[null]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesParticleSize with 2 elements at line 1 column 6"},
      {routes<ParticleSize>, "[null,null]", "{}"},
      {routes<ParticleSize>, R"({"ItemName":{}})",
       "invalid type: map, expected a sequence at line 1 column 12"},
      {routes<ParticleSize>, R"({"ItemName":"d50"})",
       R"(invalid type: string "d50", expected a sequence at line 1 column 17)"},
      {routes<ParticleSize>, R"({"ItemName":[null]})",
       "invalid type: null, expected struct PhysicalChemicalPropertiesParticleSizeItemName at line 1 column 17"},
      {routes<ParticleSize>, R"({"ItemName":[]})", R"({"ItemName":[]})"},
      {routes<ParticleSize>, R"({"ItemName":[{"ItemName":"d50","Condition":["a","","b"],"Unit":"µm"}]})",
       R"({"ItemName":[{"Condition":"a\nb","ItemName":"d50"}]})"},
      {routes<ParticleSize>, R"({"ItemName":[["d50",null,null,null]]})",
       "invalid length 4, expected struct PhysicalChemicalPropertiesParticleSizeItemName with 5 elements at line 1 column 35"},
      {routes<ParticleSize>, R"({"ItemName":null,"ItemName":[]})",
       "duplicate field `ItemName` at line 1 column 27",
       R"({"ItemName":[]})"},
  };
  // ParticleSize's ItemName list must be an array of records. Each element drops keys that are not
  // its members, such as Unit, and joins its Condition list with a newline. An empty list is kept
  // and printed as [].
  check(cases);
}

// Tests the whole physical and chemical section, 21 members. Flammability, at place 3, is the only
// member that may be missing. So [] reports length 0, but three nulls report length 4 at column
// 16. Twenty-one nulls read as an empty section, and a twenty-second begins at column 107 as
// trailing characters. Flammability is read as a list of strings. A lone string becomes a one-item
// list, and items it cannot use are dropped rather than reported.
TEST(SectionRecordsPhysical, SectionAndFlammability) {
  // Flammability item rules: non-empty strings are kept, and numbers, booleans, nulls and nested
  // arrays are dropped. An object contributes its AdditionalInfo FullText, joined with " / "
  // including blank items, so ["x","","y"] gives "x /  / y". If that FullText holds no strings,
  // the object's ItemName is used instead. If it is "", nothing is added. An object offering
  // neither becomes compact JSON with sorted keys, as {"ItemName":""} shows.
  const Case cases[] = {
      {routes<PhysicalChemicalProperties>, "{}", "{}"},
      {routes<PhysicalChemicalProperties>, "[]",
       "invalid length 0, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 2"},
      // Flammability is the one member that may be missing: three elements fail at 4.
      {routes<PhysicalChemicalProperties>, "[null,null,null]",
       "invalid length 4, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 16"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null]",
       "invalid length 4, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 21"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null]",
       "invalid length 5, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 26"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 20, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 101"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "{}"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 107",
       "invalid length 22, expected fewer elements in array"},
      {routes<PhysicalChemicalProperties>, R"([null,null,null,"x",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       R"({"Flammability":["x"]})"},
      {routes<PhysicalChemicalProperties>, R"([null,null,null,["a",1],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       R"({"Flammability":["a"]})"},
      {routes<PhysicalChemicalProperties>, R"({"flashPoint":[null],"Colour":5})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":null,"Flammability":"x"})",
       "duplicate field `Flammability` at line 1 column 35",
       R"({"Flammability":["x"]})"},
      // Flammability takes strings and objects and never fails on a shape.
      {routes<PhysicalChemicalProperties>, R"({"Flammability":"Flammable liquid"})",
       R"({"Flammability":["Flammable liquid"]})"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":""})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":false})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":0})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":{"ItemName":"b"}})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[]})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":["",""]})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":["a","",1,null,{"ItemName":"b"},{"x":1,"a":"é"}]})",
       R"({"Flammability":["a","b","{\"a\":\"é\",\"x\":1}"]})"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[{"AdditionalInfo":{"FullText":["x","","y"]},"ItemName":"n"}]})",
       R"({"Flammability":["x /  / y"]})"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[{"AdditionalInfo":{"FullText":[1,2]},"ItemName":"n"}]})",
       R"({"Flammability":["n"]})"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[{"AdditionalInfo":{"FullText":""},"ItemName":"n"}]})",
       "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[{"AdditionalInfo":{"FullText":"t"}},{"ItemName":""},["c"],true]})",
       R"({"Flammability":["t","{\"ItemName\":\"\"}"]})"},
      // It is read whole first: syntax still counts, and a repeated key inside keeps its last value.
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[1,]})",
       "trailing comma at line 1 column 20",
       "not JSON: trailing comma at line 1 column 20"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[{"a":1,"a":2}]})",
       R"({"Flammability":["{\"a\":2}"]})"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":[],"Flammability":[]})",
       R"({"FlashPoint":[]})"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":{}})",
       "invalid type: map, expected a sequence at line 1 column 14"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":[null]})",
       "invalid type: null, expected struct PhysicalChemicalPropertiesFlashPoint at line 1 column 19"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":[{"Method":5}]})",
       "invalid type: integer `5`, expected a string at line 1 column 26"},
      {routes<PhysicalChemicalProperties>, R"({"Solubilities":{}})", R"({"Solubilities":{}})"},
      {routes<PhysicalChemicalProperties>, R"({"BasePhysicalChemicalProperties":5})",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties at line 1 column 35"},
      // Several bad members: the text reports the first written, the parsed object the first sorted.
      {routes<PhysicalChemicalProperties>, R"({"VapourPressure":1,"BulkDensity":true})",
       "invalid type: integer `1`, expected a sequence at line 1 column 19",
       "invalid type: boolean `true`, expected a sequence"},
      {routes<PhysicalChemicalProperties>, R"({"ParticleSize":[[],null]})",
       R"({"ParticleSize":{"ItemName":[]}})"},
      {routes<PhysicalChemicalProperties>, R"({"PhValue":[{"Condition":"x"}]})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesPhValueCondition at line 1 column 28)"},
      {routes<PhysicalChemicalProperties>, R"({"AdditionalInfo":{"ItemName":"i","FullText":"a"}})",
       R"({"AdditionalInfo":{"FullText":["a"],"ItemName":"i"}})"},
  };
  // An AdditionalInfo FullText given as one string is read as a one-item list and printed as
  // ["a"]. ParticleSize given as [[],null] keeps its empty ItemName list.
  check(cases);
}


using TestInfo = ToxicityTestInfo;
using Acute = ToxicologicalInformationAcuteToxicity;
using Route = ToxicologicalInformationAcuteToxicityExposureRoute;
using RouteResult = ToxicologicalInformationAcuteToxicityExposureRouteResult;
using Ate = ToxicologicalInformationAcuteToxicityExposureRouteResultAte;
using SkinResult = ToxicologicalInformationSkinSensitisationResult;
using CarcinogenicityResult = ToxicologicalInformationCarcinogenicityResult;
using GermResult = ToxicologicalInformationGermCellMutagenicityResult;
using AspirationResult = ToxicologicalInformationAspirationHazardResult;
using SkinCorrosion = ToxicologicalInformationSkinCorrosionIrritation;
using Respiratory = ToxicologicalInformationRespiratorySensitisation;
using GermCell = ToxicologicalInformationGermCellMutagenicity;
using Aspiration = ToxicologicalInformationAspirationHazard;
using Carcinogenicity = ToxicologicalInformationCarcinogenicity;
using Evaluation = ToxicologicalInformationCarcinogenicityEvaluationOrganization;
using Reproductive = ToxicologicalInformationReproductiveToxicity;
using SE = ToxicologicalInformationSpecificTargetOrganSE;
using RE = ToxicologicalInformationSpecificTargetOrganRE;
using SEResult = ToxicologicalInformationSpecificTargetOrganSEResult;
using REResult = ToxicologicalInformationSpecificTargetOrganREResult;
using SEData = ToxicologicalInformationSpecificTargetOrganSEResultSTOTData;
using REData = ToxicologicalInformationSpecificTargetOrganREResultSTOTData;
using Entry = ToxicologicalInformation;

// Tests the record of one toxicity test, 13 members. Keys match the schema's spelling exactly,
// including "TestGuidline" and "Dose/Concentration", and the escaped slash in
// "Dose\/Concentration" matches as well. The full positional case fixes the order: Method,
// TestGuidline, GLP, Species, Gender, TestDuration, ExposureTime, ExposureFrequency, the dose,
// Unit, Result, TestReference, AdditionalInfo. The dose is a double: -0.5 is kept and 1e3 prints
// as 1000.0.
TEST(SectionRecordsToxicology, TestRecord) {
  // Twelve nulls close at column 61 (1 + 48 + 11 + 1), and a fourteenth element starts at column
  // 67. The dose string "300" in the ninth place is reported at its closing quote, column 46.
  // Sorting is by character code, so "GLP" precedes "Gender" because L comes before e.
  const Case cases[] = {
      {routes<TestInfo>, "{}", "{}"},
      {routes<TestInfo>, "[null,null,null,null,null,null,null,null,null,null,null,null,null]", "{}"},
      {routes<TestInfo>, "[]",
       "invalid length 0, expected struct ToxicityTestInfo with 13 elements at line 1 column 2"},
      {routes<TestInfo>, "[null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 12, expected struct ToxicityTestInfo with 13 elements at line 1 column 61"},
      {routes<TestInfo>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 67",
       "invalid length 14, expected fewer elements in array"},
      // The keys are the schema's as spelt; near misses name no member.
      {routes<TestInfo>, R"({"TestGuideline":"x","method":"y","Dose":1,"Concentration":2,"FullText":"z"})",
       "{}"},
      {routes<TestInfo>, R"({"TestGuidline":"OECD 401","GLP":"yes","Dose\/Concentration":300})",
       R"({"Dose/Concentration":300.0,"GLP":"yes","TestGuidline":"OECD 401"})"},
      {routes<TestInfo>, R"({"Dose/Concentration":-0.5,"Unit":"mg/kg"})",
       R"({"Dose/Concentration":-0.5,"Unit":"mg/kg"})"},
      {routes<TestInfo>, R"({"Dose/Concentration":1e3,"Result":"","Method":null})",
       R"({"Dose/Concentration":1000.0,"Result":""})"},
      {routes<TestInfo>, R"({"Dose/Concentration":true})",
       "invalid type: boolean `true`, expected f64 at line 1 column 26"},
      {routes<TestInfo>, R"({"Dose/Concentration":"300"})",
       R"(invalid type: string "300", expected f64 at line 1 column 27)"},
      {routes<TestInfo>, R"({"Method":5})",
       "invalid type: integer `5`, expected a string at line 1 column 11"},
      {routes<TestInfo>, R"({"GLP":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 11"},
      {routes<TestInfo>, R"({"GLP":null,"GLP":"yes"})",
       "duplicate field `GLP` at line 1 column 17",
       R"({"GLP":"yes"})"},
      {routes<TestInfo>, R"({"Unit":"mg","Unit":null})",
       "duplicate field `Unit` at line 1 column 19",
       "{}"},
      // In the array form the dose is the ninth element.
      {routes<TestInfo>, R"([null,null,null,null,null,null,null,null,"300",null,null,null,null])",
       R"(invalid type: string "300", expected f64 at line 1 column 46)"},
      {routes<TestInfo>, R"(["m","g","GLP","rat","f","14 d","4 h","once",2000,"mg/kg","no deaths","ref",{"ItemName":"i"}])",
       R"({"AdditionalInfo":{"ItemName":"i"},"Dose/Concentration":2000.0,"ExposureFrequency":"once","ExposureTime":"4 h","GLP":"GLP","Gender":"f","Method":"m","Result":"no deaths","Species":"rat","TestDuration":"14 d","TestGuidline":"g","TestReference":"ref","Unit":"mg/kg"})"},
      // Several bad members: capitals sort before lower case, so GLP comes before Gender.
      {routes<TestInfo>, R"({"Unit":1,"Dose/Concentration":"x"})",
       "invalid type: integer `1`, expected a string at line 1 column 9",
       R"(invalid type: string "x", expected f64)"},
      {routes<TestInfo>, R"({"Gender":1,"GLP":2})",
       "invalid type: integer `1`, expected a string at line 1 column 11",
       "invalid type: integer `2`, expected a string"},
  };
  // With "Unit":"mg" followed by "Unit":null, the parsed value keeps only the null. So that route
  // reads an empty record, while the text route fails on the repeated key.
  check(cases);
}

// Tests AcuteToxicity, its exposure routes, each route's results, and the acute toxicity estimate.
// The estimate holds AteTypes and then one range. A route has five members, its name and Category
// first and its Result list fourth, so four elements report length 4. A null ExposureRoute is
// dropped but an empty list is kept. The test inside a result is keyed "toxicityTestInfo" in lower
// camel case, so "ToxicityTestInfo" is passed over even with a wrong value.
TEST(SectionRecordsToxicology, AcuteToxicity) {
  // HumanExperience is a plain list of strings, read as given: ["a",""] keeps its blank item. A
  // null item is rejected at its column. Any pruning of such blanks happens only at output, as the
  // round-trip test shows.
  const Case cases[] = {
      {routes<Acute>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationAcuteToxicity with 2 elements at line 1 column 2"},
      {routes<Acute>, "[null]",
       "invalid length 1, expected struct ToxicologicalInformationAcuteToxicity with 2 elements at line 1 column 6"},
      {routes<Acute>, "[null,null]", "{}"},
      {routes<Acute>, "[null,null,null]",
       "trailing characters at line 1 column 12",
       "invalid length 3, expected fewer elements in array"},
      {routes<Acute>, R"({"ExposureRoute":[]})", R"({"ExposureRoute":[]})"},
      {routes<Acute>, R"({"ExposureRoute":null})", "{}"},
      {routes<Acute>, R"({"ExposureRoute":{}})",
       "invalid type: map, expected a sequence at line 1 column 17"},
      {routes<Acute>, R"({"ExposureRoute":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationAcuteToxicityExposureRoute at line 1 column 22"},
      {routes<Route>, R"(["oral","4",null,[],null])",
       R"({"Category":"4","ExposureRouteName":"oral","Result":[]})"},
      {routes<Route>, R"(["oral","4",null,[]])",
       "invalid length 4, expected struct ToxicologicalInformationAcuteToxicityExposureRoute with 5 elements at line 1 column 20"},
      {routes<Route>, R"({"Category":4})",
       "invalid type: integer `4`, expected a string at line 1 column 13"},
      {routes<Route>, R"({"Result":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationAcuteToxicityExposureRouteResult at line 1 column 15"},
      {routes<Route>, R"({"Result":{}})",
       "invalid type: map, expected a sequence at line 1 column 10"},
      // The test is keyed toxicityTestInfo; the type's own name is no key.
      {routes<RouteResult>, R"({"ToxicityTestInfo":{"Method":5}})", "{}"},
      {routes<RouteResult>, "[null,null,null,null]", "{}"},
      {routes<RouteResult>, "[null,null,null]",
       "invalid length 3, expected struct ToxicologicalInformationAcuteToxicityExposureRouteResult with 4 elements at line 1 column 16"},
      {routes<RouteResult>, R"({"HumanExperience":["a",""]})", R"({"HumanExperience":["a",""]})"},
      {routes<RouteResult>, R"({"HumanExperience":[]})", R"({"HumanExperience":[]})"},
      {routes<RouteResult>, R"({"HumanExperience":"a"})",
       R"(invalid type: string "a", expected a sequence at line 1 column 22)"},
      {routes<RouteResult>, R"({"HumanExperience":["a",null]})",
       "invalid type: null, expected a string at line 1 column 28"},
      {routes<RouteResult>, R"({"toxicityTestInfo":[null,null,null,null,null,null,null,null,null,null,null,null]})",
       "invalid length 12, expected struct ToxicityTestInfo with 13 elements at line 1 column 81"},
      {routes<RouteResult>, R"({"Ate":null,"Ate":[]})",
       "duplicate field `Ate` at line 1 column 17",
       R"({"Ate":[]})"},
      {routes<RouteResult>, R"({"Ate":{"AteTypes":"LD50"}})",
       "invalid type: map, expected a sequence at line 1 column 7"},
      {routes<RouteResult>, R"({"toxicityTestInfo":5,"AdditionalInfo":6})",
       "invalid type: integer `5`, expected struct ToxicityTestInfo at line 1 column 21",
       "invalid type: integer `6`, expected struct AdditionalInfo"},
      {routes<Ate>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationAcuteToxicityExposureRouteResultAte with 2 elements at line 1 column 2"},
      {routes<Ate>, R"(["LD50"])",
       "invalid length 1, expected struct ToxicologicalInformationAcuteToxicityExposureRouteResultAte with 2 elements at line 1 column 8"},
      {routes<Ate>, R"({"NumericRangeWithUnitAndQualifier":5})",
       "invalid type: integer `5`, expected struct NumericRangeWithUnitAndQualifier at line 1 column 37"},
      // The estimate's value is one range: an array is its positional form.
      {routes<Ate>, R"({"NumericRangeWithUnitAndQualifier":[{"Unit":"mg/kg"}]})",
       "invalid length 1, expected struct NumericRangeWithUnitAndQualifier with 5 elements at line 1 column 54"},
      {routes<Ate>, R"({"AteTypes":null,"AteTypes":"LD50"})",
       "duplicate field `AteTypes` at line 1 column 27",
       R"({"AteTypes":"LD50"})"},
      {routes<Ate>, R"(["ATE",{"ExactValue":{"Value":500},"Unit":"mg/kg"}])",
       R"({"AteTypes":"ATE","NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":500.0},"Unit":"mg/kg"}})"},
  };
  // The positional estimate reads "ATE" as AteTypes and the object as its range, whose Value 500
  // prints as 500.0.
  check(cases);
}

// Tests the result records of several hazard classes, which differ in shape. The
// skin-sensitisation and carcinogenicity results have three members. The germ-cell result starts
// with Species and has no HumanExperience, so that key is passed over. The aspiration result has
// four members, HumanExperience first and then a DynamicViscosity number with its Unit, and no
// test, so toxicityTestInfo is passed over. Thirteen nulls under toxicityTestInfo read as an empty
// test.
TEST(SectionRecordsToxicology, Results) {
  // With toxicityTestInfo [] and HumanExperience "x", the text route reports the empty test array
  // written first. The parsed route reports HumanExperience, whose capital H sorts before the
  // lower-case t.
  const Case cases[] = {
      {routes<SkinResult>, "{}", "{}"},
      {routes<SkinResult>, "[null,null,null]", "{}"},
      {routes<SkinResult>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationSkinSensitisationResult with 3 elements at line 1 column 2"},
      {routes<SkinResult>, "[null,null,null,null]",
       "trailing characters at line 1 column 17",
       "invalid length 4, expected fewer elements in array"},
      {routes<CarcinogenicityResult>, "[null,null]",
       "invalid length 2, expected struct ToxicologicalInformationCarcinogenicityResult with 3 elements at line 1 column 11"},
      {routes<SkinResult>, R"({"HumanExperience":"rash"})",
       R"(invalid type: string "rash", expected a sequence at line 1 column 25)"},
      {routes<SkinResult>, R"({"HumanExperience":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 21"},
      {routes<SkinResult>, R"({"toxicityTestInfo":true})",
       "invalid type: boolean `true`, expected struct ToxicityTestInfo at line 1 column 24"},
      {routes<SkinResult>, R"({"toxicityTestInfo":[null,null,null,null,null,null,null,null,null,null,null,null,null]})",
       R"({"toxicityTestInfo":{}})"},
      {routes<SkinResult>, R"({"ToxicityTestInfo":5,"humanExperience":5})", "{}"},
      {routes<SkinResult>, R"({"toxicityTestInfo":null,"toxicityTestInfo":{}})",
       "duplicate field `toxicityTestInfo` at line 1 column 43",
       R"({"toxicityTestInfo":{}})"},
      {routes<SkinResult>, R"({"toxicityTestInfo":[],"HumanExperience":"x"})",
       "invalid length 0, expected struct ToxicityTestInfo with 13 elements at line 1 column 22",
       R"(invalid type: string "x", expected a sequence)"},
      // The germ cell result puts its species first and has no human experience.
      {routes<GermResult>, R"({"HumanExperience":[1]})", "{}"},
      {routes<GermResult>, "[{},null,null]",
       "invalid type: map, expected a string at line 1 column 1"},
      {routes<GermResult>, R"({"Species":"rat","toxicityTestInfo":{"Species":"mouse"}})",
       R"({"Species":"rat","toxicityTestInfo":{"Species":"mouse"}})"},
      {routes<GermResult>, R"({"Species":5})",
       "invalid type: integer `5`, expected a string at line 1 column 12"},
      // The aspiration result holds a viscosity instead of a test.
      {routes<AspirationResult>, "[[],null,null,null]", R"({"HumanExperience":[]})"},
      {routes<AspirationResult>, "[[],null,null]",
       "invalid length 3, expected struct ToxicologicalInformationAspirationHazardResult with 4 elements at line 1 column 14"},
      {routes<AspirationResult>, "[null,null]",
       "invalid length 2, expected struct ToxicologicalInformationAspirationHazardResult with 4 elements at line 1 column 11"},
      {routes<AspirationResult>, R"({"DynamicViscosity":20,"Unit":"mm2/s","toxicityTestInfo":5})",
       R"({"DynamicViscosity":20.0,"Unit":"mm2/s"})"},
      {routes<AspirationResult>, R"({"DynamicViscosity":"20"})",
       R"(invalid type: string "20", expected f64 at line 1 column 24)"},
      {routes<AspirationResult>, R"({"dynamicViscosity":"20","Humanexperience":1})", "{}"},
      {routes<AspirationResult>, R"({"Unit":1,"HumanExperience":2})",
       "invalid type: integer `1`, expected a string at line 1 column 9",
       "invalid type: integer `2`, expected a sequence"},
  };
  // DynamicViscosity given as the string "20" is rejected as not an f64. Keys in other letter
  // cases, "dynamicViscosity" and "Humanexperience", are passed over without looking at their
  // values.
  check(cases);
}

// Tests the hazard-class records, each holding a Category string first and a Result list of its
// own result type. The error for a null result names that type, so a class wired to the wrong
// result type shows up here. RespiratorySensitisation's result keeps toxicityTestInfo and drops
// DynamicViscosity, while AspirationHazard's does the reverse. Carcinogenicity adds a list of
// evaluating organisations.
TEST(SectionRecordsToxicology, HazardClasses) {
  // An organisation is written positionally as name, results, AdditionalInfo and then notes. A
  // string or a boolean in the third place is rejected as an AdditionalInfo record, and three
  // elements report length 3 because the notes may not be missing. ReproductiveToxicity has seven
  // members, and five nulls report length 5.
  const Case cases[] = {
      {routes<SkinCorrosion>, "{}", "{}"},
      {routes<SkinCorrosion>, R"({"category":1,"Categories":2})", "{}"},
      {routes<SkinCorrosion>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationSkinCorrosionIrritation with 4 elements at line 1 column 2"},
      {routes<SkinCorrosion>, "[null]",
       "invalid length 1, expected struct ToxicologicalInformationSkinCorrosionIrritation with 4 elements at line 1 column 6"},
      {routes<SkinCorrosion>, "[null,null,null,null]", "{}"},
      {routes<SkinCorrosion>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22",
       "invalid length 5, expected fewer elements in array"},
      {routes<SkinCorrosion>, "[1,null,null,null,null]",
       "invalid type: integer `1`, expected a string at line 1 column 2"},
      {routes<SkinCorrosion>, R"({"Result":[],"Category":""})", R"({"Category":"","Result":[]})"},
      {routes<SkinCorrosion>, R"({"Result":null})", "{}"},
      {routes<SkinCorrosion>, R"({"Result":{}})",
       "invalid type: map, expected a sequence at line 1 column 10"},
      {routes<SkinCorrosion>, R"({"Category":["1"]})",
       "invalid type: sequence, expected a string at line 1 column 12"},
      {routes<SkinCorrosion>, R"({"Category":1})",
       "invalid type: integer `1`, expected a string at line 1 column 13"},
      {routes<SkinCorrosion>, R"({"Category":null,"Category":"1"})",
       "duplicate field `Category` at line 1 column 27",
       R"({"Category":"1"})"},
      {routes<SkinCorrosion>, R"({"Result":5,"AdditionalInfo":6})",
       "invalid type: integer `5`, expected a sequence at line 1 column 11",
       "invalid type: integer `6`, expected struct AdditionalInfo"},
      // Each class reads its own result type, and names it.
      {routes<SkinCorrosion>, R"({"Result":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationSkinCorrosionIrritationResult at line 1 column 15"},
      {routes<GermCell>, R"({"Result":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationGermCellMutagenicityResult at line 1 column 15"},
      {routes<Aspiration>, R"({"Result":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationAspirationHazardResult at line 1 column 15"},
      {routes<Respiratory>, R"({"Result":[{"toxicityTestInfo":{},"DynamicViscosity":2}]})",
       R"({"Result":[{"toxicityTestInfo":{}}]})"},
      {routes<Aspiration>, R"({"Result":[{"toxicityTestInfo":{},"DynamicViscosity":2}]})",
       R"({"Result":[{"DynamicViscosity":2.0}]})"},
      {routes<GermCell>, "7",
       "invalid type: integer `7`, expected struct ToxicologicalInformationGermCellMutagenicity at line 1 column 1"},
      {routes<Aspiration>, R"(["x"])",
       "invalid length 1, expected struct ToxicologicalInformationAspirationHazard with 4 elements at line 1 column 5"},
      {routes<Carcinogenicity>, "{}", "{}"},
      {routes<Carcinogenicity>, "[null,null,null,null,null]", "{}"},
      {routes<Carcinogenicity>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationCarcinogenicity with 5 elements at line 1 column 2"},
      {routes<Carcinogenicity>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<Carcinogenicity>, R"({"EvaluationOrganization":{}})",
       "invalid type: map, expected a sequence at line 1 column 26"},
      {routes<Carcinogenicity>, R"({"EvaluationOrganization":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationCarcinogenicityEvaluationOrganization at line 1 column 31"},
      {routes<Carcinogenicity>, R"({"Result":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationCarcinogenicityResult at line 1 column 15"},
      {routes<Carcinogenicity>, R"({"Result":5,"Category":1})",
       "invalid type: integer `5`, expected a sequence at line 1 column 11",
       "invalid type: integer `1`, expected a string"},
      // An organisation's AdditionalInfo stands third, before its notes.
      {routes<Evaluation>, R"(["IARC","Group 1",null,"n"])",
       R"({"EvaluationResults":"Group 1","ExplanatoryNotes":"n","OrganizationName":"IARC"})"},
      {routes<Evaluation>, R"(["IARC","Group 1","n"])",
       R"(invalid type: string "n", expected struct AdditionalInfo at line 1 column 21)"},
      {routes<Evaluation>, R"(["IARC","Group 1",true,"n"])",
       "invalid type: boolean `true`, expected struct AdditionalInfo at line 1 column 22"},
      {routes<Evaluation>, R"(["IARC","Group 1",null])",
       "invalid length 3, expected struct ToxicologicalInformationCarcinogenicityEvaluationOrganization with 4 elements at line 1 column 23"},
      {routes<Evaluation>, R"({"organizationName":"x","EvaluationResult":"y"})", "{}"},
      {routes<Evaluation>, R"({"EvaluationResults":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 21"},
      {routes<Reproductive>, "[null,null,null,null,null]",
       "invalid length 5, expected struct ToxicologicalInformationReproductiveToxicity with 7 elements at line 1 column 26"},
      {routes<Reproductive>, "[null,null,null,null,null,null,null]", "{}"},
      {routes<Reproductive>, R"({"Rationale":"r","Lactation":"l","ReproductiveEffects":"e","DevelopmentalEffects":"d"})",
       R"({"DevelopmentalEffects":"d","Lactation":"l","Rationale":"r","ReproductiveEffects":"e"})"},
      {routes<Reproductive>, R"({"Lactation":null,"Lactation":"l"})",
       "duplicate field `Lactation` at line 1 column 29",
       R"({"Lactation":"l"})"},
      {routes<Reproductive>, R"({"Result":[{"HumanExperience":["x"]}]})",
       R"({"Result":[{"HumanExperience":["x"]}]})"},
  };
  // The four text members of ReproductiveToxicity keep their strings as given. Its Result list
  // accepts an element holding only HumanExperience.
  check(cases);
}

// Tests the single- and repeated-exposure target-organ records, their results and the data under
// each result. Both target-organ records put Category first, so an object there is rejected as a
// string. TargetOrgan is a list of strings and a bare string is rejected. A result's STOTData list
// comes second of three: [null,[],null] keeps an empty list. The data reads a dose, Unit,
// OrganAffected, a FullText that may be missing, and ResultEvaluation.
TEST(SectionRecordsToxicology, TargetOrgans) {
  // Because FullText at place 3 may be missing, [5,"mg/kg","liver"] reports length 4 rather than
  // 3, at its closing bracket, column 19. FullText drops "" and lists of blanks but keeps "  ",
  // and joins ["a","","b"] as "a\nb". A sixth element starts at column 23 as trailing characters.
  const Case cases[] = {
      {routes<SE>, "{}", "{}"},
      {routes<SE>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationSpecificTargetOrganSE with 5 elements at line 1 column 2"},
      {routes<SE>, R"(["1"])",
       "invalid length 1, expected struct ToxicologicalInformationSpecificTargetOrganSE with 5 elements at line 1 column 5"},
      {routes<SE>, "[{}]",
       "invalid type: map, expected a string at line 1 column 1"},
      {routes<SE>, R"(["1",["肝臓"],"r",[],null])",
       R"({"Category":"1","Rationale":"r","Result":[],"TargetOrgan":["肝臓"]})"},
      {routes<SE>, R"(["1",["肝臓"],"r",[]])",
       "invalid length 4, expected struct ToxicologicalInformationSpecificTargetOrganSE with 5 elements at line 1 column 23"},
      {routes<SE>, R"({"TargetOrgan":"肝臓"})",
       R"(invalid type: string "肝臓", expected a sequence at line 1 column 23)"},
      {routes<SE>, R"({"TargetOrgan":[]})", R"({"TargetOrgan":[]})"},
      {routes<SE>, R"({"TargetOrgan":[null]})",
       "invalid type: null, expected a string at line 1 column 20"},
      {routes<SE>, R"({"Result":{}})",
       "invalid type: map, expected a sequence at line 1 column 10"},
      {routes<SE>, R"({"Result":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationSpecificTargetOrganSEResult at line 1 column 15"},
      {routes<RE>, R"({"Result":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationSpecificTargetOrganREResult at line 1 column 15"},
      {routes<RE>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationSpecificTargetOrganRE with 5 elements at line 1 column 2"},
      {routes<SEResult>, "[null,[],null]", R"({"STOTData":[]})"},
      {routes<SEResult>, "[null,[]]",
       "invalid length 2, expected struct ToxicologicalInformationSpecificTargetOrganSEResult with 3 elements at line 1 column 9"},
      {routes<REResult>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationSpecificTargetOrganREResult with 3 elements at line 1 column 2"},
      {routes<SEResult>, R"({"STOTData":{}})",
       "invalid type: map, expected a sequence at line 1 column 12"},
      {routes<SEResult>, R"({"STOTData":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationSpecificTargetOrganSEResultSTOTData at line 1 column 17"},
      {routes<REResult>, R"({"STOTData":[null]})",
       "invalid type: null, expected struct ToxicologicalInformationSpecificTargetOrganREResultSTOTData at line 1 column 17"},
      // The data's FullText is tolerant: missing at the end it moves the failure to ResultEvaluation.
      {routes<SEData>, "[]",
       "invalid length 0, expected struct ToxicologicalInformationSpecificTargetOrganSEResultSTOTData with 5 elements at line 1 column 2"},
      {routes<SEData>, "[5]",
       "invalid length 1, expected struct ToxicologicalInformationSpecificTargetOrganSEResultSTOTData with 5 elements at line 1 column 3"},
      {routes<SEData>, R"([5,"mg/kg"])",
       "invalid length 2, expected struct ToxicologicalInformationSpecificTargetOrganSEResultSTOTData with 5 elements at line 1 column 11"},
      {routes<SEData>, R"([5,"mg/kg","liver"])",
       "invalid length 4, expected struct ToxicologicalInformationSpecificTargetOrganSEResultSTOTData with 5 elements at line 1 column 19"},
      {routes<SEData>, R"([5,"mg/kg","liver",null])",
       "invalid length 4, expected struct ToxicologicalInformationSpecificTargetOrganSEResultSTOTData with 5 elements at line 1 column 24"},
      {routes<REData>, R"([5,"mg/kg","liver"])",
       "invalid length 4, expected struct ToxicologicalInformationSpecificTargetOrganREResultSTOTData with 5 elements at line 1 column 19"},
      {routes<SEData>, R"([5,null,null,["a","","b"],null])",
       R"({"Dose/Concentration":5.0,"FullText":"a\nb"})"},
      {routes<SEData>, R"([5,null,null,null,"x",null])",
       "trailing characters at line 1 column 23",
       "invalid length 6, expected fewer elements in array"},
      {routes<SEData>, R"({"FullText":"","OrganAffected":""})", R"({"OrganAffected":""})"},
      {routes<SEData>, R"({"FullText":["",""]})", "{}"},
      {routes<SEData>, R"({"FullText":"  "})", R"({"FullText":"  "})"},
      {routes<SEData>, R"({"FullText":["a",1]})",
       "invalid type: integer `1`, expected a string at line 1 column 18"},
      {routes<SEData>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 13"},
      {routes<SEData>, R"({"FullText":{}})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<SEData>, R"({"FullText":"","FullText":"x"})",
       "duplicate field `FullText` at line 1 column 25",
       R"({"FullText":"x"})"},
      {routes<SEData>, R"({"Dose/Concentration":"5"})",
       R"(invalid type: string "5", expected f64 at line 1 column 25)"},
      {routes<SEData>, R"({"DoseConcentration":1,"Dose":2})", "{}"},
      {routes<SEData>, R"({"Unit":{},"Dose/Concentration":{}})",
       "invalid type: map, expected a string at line 1 column 8",
       "invalid type: map, expected f64"},
  };
  // The dose is an f64, so "5" and {} are rejected. With Unit and the dose both given objects, the
  // text route reports Unit, written first. The parsed route reports the dose, which sorts first.
  check(cases);
}

// Tests one toxicology entry, 14 members. Thirteen nulls close at column 66, and a fifteenth
// element starts at column 72. Each hazard class under the entry takes one record, so an array is
// read positionally: SpecificTargetOrganSE as [{}] is rejected because its first place, Category,
// wants a string. AdditionalToxicologicalInformation and CompositionType are plain strings that
// keep "".
TEST(SectionRecordsToxicology, Entry) {
  // A repeated AcuteToxicity fails on the text route even though the first value is null. The
  // parsed route keeps the last, empty record, which is printed as {}.
  const Case cases[] = {
      {routes<Entry>, "{}", "{}"},
      {routes<Entry>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "{}"},
      {routes<Entry>, "[]",
       "invalid length 0, expected struct ToxicologicalInformation with 14 elements at line 1 column 2"},
      {routes<Entry>, "[null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 13, expected struct ToxicologicalInformation with 14 elements at line 1 column 66"},
      {routes<Entry>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 72",
       "invalid length 15, expected fewer elements in array"},
      // The entry has no AdditionalInfo; keys in another letter case name no member.
      {routes<Entry>, R"({"compositionType":"x","Acutetoxicity":{"a":[1]},"SpecificTargetOrganSe":5,"AdditionalInfo":5})",
       "{}"},
      {routes<Entry>, R"({"AcuteToxicity":null,"AcuteToxicity":{}})",
       "duplicate field `AcuteToxicity` at line 1 column 37",
       R"({"AcuteToxicity":{}})"},
      {routes<Entry>, R"({"AdditionalToxicologicalInformation":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 38"},
      {routes<Entry>, R"({"AdditionalToxicologicalInformation":"","CompositionType":""})",
       R"({"AdditionalToxicologicalInformation":"","CompositionType":""})"},
      {routes<Entry>, R"({"CompositionType":5})",
       "invalid type: integer `5`, expected a string at line 1 column 20"},
      // Each hazard class is one record: an array is its positional form.
      {routes<Entry>, R"({"AcuteToxicity":[]})",
       "invalid length 0, expected struct ToxicologicalInformationAcuteToxicity with 2 elements at line 1 column 19"},
      {routes<Entry>, R"({"AcuteToxicity":5})",
       "invalid type: integer `5`, expected struct ToxicologicalInformationAcuteToxicity at line 1 column 18"},
      {routes<Entry>, R"({"SpecificTargetOrganSE":[{}]})",
       "invalid type: map, expected a string at line 1 column 26"},
      {routes<Entry>, R"({"SpecificTargetOrganSE":["1"]})",
       "invalid length 1, expected struct ToxicologicalInformationSpecificTargetOrganSE with 5 elements at line 1 column 30"},
      {routes<Entry>, R"({"SubstanceIdentifiers":"ethanol"})",
       R"(invalid type: string "ethanol", expected struct SubstanceIdentifiers at line 1 column 33)"},
      {routes<Entry>, R"({"CompositionType":1,"AcuteToxicity":2})",
       "invalid type: integer `1`, expected a string at line 1 column 20",
       "invalid type: integer `2`, expected struct ToxicologicalInformationAcuteToxicity"},
      {routes<Entry>, R"(["物質",{"SubstanceNames":{"IupacName":"ethanol"}},null,null,null,null,null,null,null,null,null,null,null,"x"])",
       R"({"AdditionalToxicologicalInformation":"x","CompositionType":"物質","SubstanceIdentifiers":{"SubstanceNames":{"IupacName":"ethanol"}}})"},
  };
  // In array form CompositionType comes first, SubstanceIdentifiers second and
  // AdditionalToxicologicalInformation fourteenth. The nested identifiers object is printed with
  // its members as given.
  check(cases);
}

// The sections as members of the data sheet, read from a whole text.
TEST(SectionRecordsRoot, PhysicalAndStabilityInTheDataSheet) {
  // These cases read the whole data sheet from text only, so each has a single expected result:
  // the printed sheet or the error text.
  struct RootCase {
    // Input text of a whole data sheet, possibly malformed or cut short.
    const char* json;
    // Printed form of the read sheet on success, otherwise the error text with its position.
    const char* expected;
  };
  // The data sheet in array form has 17 members, with PhysicalChemicalProperties tenth and
  // StabilityReactivity eleventh. Section records read from {} or from all-null arrays are kept
  // and printed as {}. A repeated section key fails even when both values are valid. Text cut off
  // inside a list reports the end of input at column 50.
  const RootCase cases[] = {
      {R"({"PhysicalChemicalProperties":null,"StabilityReactivity":null})", "{}"},
      {"[null,null,null,null,null,null,null,null,null,{},[null,null,null,null,null,null,null],null,null,"
       "null,null,null,null]",
       R"({"PhysicalChemicalProperties":{},"StabilityReactivity":{}})"},
      {R"({"StabilityReactivity":"x"})",
       R"(invalid type: string "x", expected struct StabilityReactivity at line 1 column 26)"},
      {R"({"PhysicalChemicalProperties":{"FlashPoint":[{"Condition":5}]}})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 59"},
      {R"({"StabilityReactivity":{},"StabilityReactivity":{}})",
       "duplicate field `StabilityReactivity` at line 1 column 47"},
      {R"({"PhysicalChemicalProperties":{"Flammability":[1,2)", "EOF while parsing a list at line 1 column 50"},
  };
  // Each case reads a whole sheet from its text, unlike the record tests, which also take a parsed
  // route.
  for (const auto& c : cases) {
    // The result converts to true on success and then holds the sheet; on failure it holds an
    // error that can be given as text.
    auto sds = read_sds(c.json);
    // Success and failure are compared in one expression, so an unexpected success shows the
    // printed sheet and an unexpected failure shows the error. The input is streamed after the
    // comparison to name the case.
    EXPECT_EQ(sds ? testing::shown(*sds) : sds.error().text(), c.expected) << c.json;
  }
}

// Every record of the two sections with every member present, read from
// text and from a parsed value, written, pruned and printed.
TEST(SectionRecordsRoot, PhysicalAndStabilityRoundTrip) {
  // Every record of sections 9 and 10 appears with every member present, mixing object and
  // positional forms. BoilingPointRelated, HazardousDecompositionProducts and several conditions
  // are given as arrays. Flammability mixes a string with an object carrying an ItemName. Text
  // lists with blank items, such as the explosion limit's Condition, test joining.
  // DecompositionTemperature holds an empty Method and an empty Condition to test what reading and
  // output each drop.
  const char* sheet = R"({
  "PhysicalChemicalProperties": {
    "BasePhysicalChemicalProperties": {"PhysicalState": "液体", "Colour": "無色", "Odour": "特異臭",
      "OdourThreshold": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 84}, "Unit": "ppm"},
        "AdditionalInfo": {"ItemName": "ot"}},
      "AdditionalInfo": {"ItemName": "b"}},
    "MeltingPointRelated": [{"ItemName": "融点", "NumericRangeWithUnitAndQualifier": {"ExactValue": {"ValueSymbol": "=", "Value": -114.1}, "Unit": "°C"},
      "Method": "m", "Condition": {"PressureValue": 101.3, "Unit": "kPa", "OtherCondition": "o"}, "AdditionalInfo": {"ItemName": "mp"}}],
    "BoilingPointRelated": [["沸点", {"ExactValue": {"Value": 78.3}, "Unit": "°C"}, "m", [1013, "hPa", null], null]],
    "Flammability": ["引火性の高い液体", {"ItemName": "区分2"}],
    "ExplosionLimit": [{"ItemName": "下限", "NumericRangeWithUnitAndQualifier": {"LowerValue": {"Value": 3.3}, "Unit": "vol%"},
      "Condition": ["空気中", "", "20 °C"]}],
    "FlashPoint": [{"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 13}, "Unit": "°C"}, "Method": "密閉式",
      "Condition": "closed cup", "AdditionalInfo": {"FullText": "fp"}}],
    "AutoignitionTemperature": [{"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 363}, "Unit": "°C"}}],
    "DecompositionTemperature": [{"Method": "", "Condition": ""}],
    "PhValue": [{"Method": "pH meter", "Condition": {"Temperature": 25, "Unit": "°C", "OtherCondition": "10 %"}}],
    "DynamicViscosity": [{"ItemName": "粘度", "NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 1.2}, "Unit": "mPa·s"},
      "Condition": {"Temperature": 20, "Unit": "°C"}}],
    "Solubilities": {
      "WaterSolubility": [{"NumericRangeWithUnitAndQualifier": {"AdditionalInfo": {"FullText": ["混和"]}},
        "Condition": {"Temperature": 20}}],
      "OtherSolubility": [{"Solvent": "ethanol", "Method": "m", "Condition": [20, "°C", "o"], "AdditionalInfo": {"ItemName": "os"}}],
      "AdditionalInfo": {"ItemName": "sol"}},
    "PartitionCoefficient": [{"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": -0.31}}, "Condition": {"OtherCondition": "n-octanol/water"}}],
    "VapourPressure": [{"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 5.9}, "Unit": "kPa"}, "Condition": {"Temperature": 20, "Unit": "°C"}}],
    "Densities": [{"ItemName": "密度", "NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 0.79}, "Unit": "g/cm3"}}],
    "RelativeVapourDensity": [{"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 1.59}}, "Condition": "空気 = 1"}],
    "ParticleSize": {"ItemName": [{"ItemName": "d50", "Method": "laser", "Condition": ["乾式"]}], "AdditionalInfo": {"ItemName": "ps"}},
    "Radioactivity": [{"Method": "-"}],
    "BulkDensity": [{"Condition": ["tapped"]}],
    "BurningPersistence": [{"Method": "UN L.2"}],
    "OtherPhysicalChemicalProperty": [{"ItemName": "pH", "Method": "", "Condition": "原液"}],
    "AdditionalInfo": {"ItemName": "pc", "FullText": ["x", "y"]}
  },
  "StabilityReactivity": {
    "ReactivityDescription": "通常の条件では安定",
    "StabilityDescription": "",
    "HazardousReactions": {"FullText": ["強酸化剤と", "激しく反応"], "Flammability": "f", "IgnitionCharacteristics": "i",
      "OxidizingProperties": "o", "SelfReactivityAndExplosiveness": "s", "AdditionalInfo": {"ItemName": "hr"}},
    "ConditionsToAvoid": "熱",
    "MaterialsToAvoid": "強酸化剤",
    "HazardousDecompositionProducts": [["一酸化炭素", "二酸化炭素"], "燃焼時", {"ItemName": "hd"}],
    "AdditionalInfo": {"FullText": "sr"}
  }
})";
  // Expected writer output, with keys sorted at every level, two-space indentation and numbers
  // printed with a fraction, such as 84.0. The explosion-limit condition is joined as "空気中\n20 °C"
  // without its blank item. The single AdditionalInfo FullText "fp" becomes a list. The empty
  // Condition of DecompositionTemperature is already gone after reading, while its empty Method
  // and the empty StabilityDescription are still written.
  const char* printed = R"({
  "PhysicalChemicalProperties": {
    "AdditionalInfo": {
      "FullText": [
        "x",
        "y"
      ],
      "ItemName": "pc"
    },
    "AutoignitionTemperature": [
      {
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 363.0
          },
          "Unit": "°C"
        }
      }
    ],
    "BasePhysicalChemicalProperties": {
      "AdditionalInfo": {
        "ItemName": "b"
      },
      "Colour": "無色",
      "Odour": "特異臭",
      "OdourThreshold": {
        "AdditionalInfo": {
          "ItemName": "ot"
        },
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 84.0
          },
          "Unit": "ppm"
        }
      },
      "PhysicalState": "液体"
    },
    "BoilingPointRelated": [
      {
        "Condition": {
          "PressureValue": 1013.0,
          "Unit": "hPa"
        },
        "ItemName": "沸点",
        "Method": "m",
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 78.3
          },
          "Unit": "°C"
        }
      }
    ],
    "BulkDensity": [
      {
        "Condition": "tapped"
      }
    ],
    "BurningPersistence": [
      {
        "Method": "UN L.2"
      }
    ],
    "DecompositionTemperature": [
      {
        "Method": ""
      }
    ],
    "Densities": [
      {
        "ItemName": "密度",
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 0.79
          },
          "Unit": "g/cm3"
        }
      }
    ],
    "DynamicViscosity": [
      {
        "Condition": {
          "Temperature": 20.0,
          "Unit": "°C"
        },
        "ItemName": "粘度",
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 1.2
          },
          "Unit": "mPa·s"
        }
      }
    ],
    "ExplosionLimit": [
      {
        "Condition": "空気中\n20 °C",
        "ItemName": "下限",
        "NumericRangeWithUnitAndQualifier": {
          "LowerValue": {
            "Value": 3.3
          },
          "Unit": "vol%"
        }
      }
    ],
    "Flammability": [
      "引火性の高い液体",
      "区分2"
    ],
    "FlashPoint": [
      {
        "AdditionalInfo": {
          "FullText": [
            "fp"
          ]
        },
        "Condition": "closed cup",
        "Method": "密閉式",
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 13.0
          },
          "Unit": "°C"
        }
      }
    ],
    "MeltingPointRelated": [
      {
        "AdditionalInfo": {
          "ItemName": "mp"
        },
        "Condition": {
          "OtherCondition": "o",
          "PressureValue": 101.3,
          "Unit": "kPa"
        },
        "ItemName": "融点",
        "Method": "m",
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": -114.1,
            "ValueSymbol": "="
          },
          "Unit": "°C"
        }
      }
    ],
    "OtherPhysicalChemicalProperty": [
      {
        "Condition": "原液",
        "ItemName": "pH",
        "Method": ""
      }
    ],
    "ParticleSize": {
      "AdditionalInfo": {
        "ItemName": "ps"
      },
      "ItemName": [
        {
          "Condition": "乾式",
          "ItemName": "d50",
          "Method": "laser"
        }
      ]
    },
    "PartitionCoefficient": [
      {
        "Condition": {
          "OtherCondition": "n-octanol/water"
        },
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": -0.31
          }
        }
      }
    ],
    "PhValue": [
      {
        "Condition": {
          "OtherCondition": "10 %",
          "Temperature": 25.0,
          "Unit": "°C"
        },
        "Method": "pH meter"
      }
    ],
    "Radioactivity": [
      {
        "Method": "-"
      }
    ],
    "RelativeVapourDensity": [
      {
        "Condition": "空気 = 1",
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 1.59
          }
        }
      }
    ],
    "Solubilities": {
      "AdditionalInfo": {
        "ItemName": "sol"
      },
      "OtherSolubility": [
        {
          "AdditionalInfo": {
            "ItemName": "os"
          },
          "Condition": {
            "OtherCondition": "o",
            "Temperature": 20.0,
            "Unit": "°C"
          },
          "Method": "m",
          "Solvent": "ethanol"
        }
      ],
      "WaterSolubility": [
        {
          "Condition": {
            "Temperature": 20.0
          },
          "NumericRangeWithUnitAndQualifier": {
            "AdditionalInfo": {
              "FullText": [
                "混和"
              ]
            }
          }
        }
      ]
    },
    "VapourPressure": [
      {
        "Condition": {
          "Temperature": 20.0,
          "Unit": "°C"
        },
        "NumericRangeWithUnitAndQualifier": {
          "ExactValue": {
            "Value": 5.9
          },
          "Unit": "kPa"
        }
      }
    ]
  },
  "StabilityReactivity": {
    "AdditionalInfo": {
      "FullText": [
        "sr"
      ]
    },
    "ConditionsToAvoid": "熱",
    "HazardousDecompositionProducts": {
      "AdditionalInfo": {
        "ItemName": "hd"
      },
      "Condition": "燃焼時",
      "Substance": "一酸化炭素\n二酸化炭素"
    },
    "HazardousReactions": {
      "AdditionalInfo": {
        "ItemName": "hr"
      },
      "Flammability": "f",
      "FullText": "強酸化剤と\n激しく反応",
      "IgnitionCharacteristics": "i",
      "OxidizingProperties": "o",
      "SelfReactivityAndExplosiveness": "s"
    },
    "MaterialsToAvoid": "強酸化剤",
    "ReactivityDescription": "通常の条件では安定",
    "StabilityDescription": ""
  }
})";
  // Reads the sheet through the text route.
  auto from_text = read_sds(sheet);
  // Stops here with the error text, since the comparisons below dereference the result.
  ASSERT_TRUE(from_text) << from_text.error().text();
  // Writing and pretty printing keep empty strings, so this compares against the unpruned text.
  EXPECT_EQ(json::to_pretty(schema::write(*from_text)), printed);

  // The output step drops what is empty: here a decomposition record whose
  // only member is an empty method, and two empty texts.
  std::string pruned = printed;
  // Each pattern includes exactly one separating comma, so the pruned text stays valid JSON. With
  // DecompositionTemperature's Method gone, its only record is empty, and the pattern removes the
  // whole key: the empty record and the then-empty list are both expected to vanish. The Method
  // pattern begins with a comma, so it matches the empty Method that follows ItemName in
  // OtherPhysicalChemicalProperty.
  for (const std::string empty : {"\n    \"DecompositionTemperature\": [\n      {\n        \"Method\": \"\"\n      }\n    ],",
                                  ",\n        \"Method\": \"\"", ",\n    \"StabilityDescription\": \"\""}) {
    // Asserting first keeps erase from receiving npos as a position, which would throw instead of
    // naming the pattern that was not found.
    ASSERT_NE(pruned.find(empty), std::string::npos) << empty;
    // Only the first occurrence is removed.
    pruned.erase(pruned.find(empty), empty.size());
  }
  // The printed output step applies the pruning that the writer alone does not, and must match the
  // edited text exactly.
  EXPECT_EQ(testing::printed(*from_text), pruned);

  // The parsed-value route reads each section on its own.
  auto tree = json::parse(sheet);
  // Parsing the same text must succeed, since the text route already read it.
  ASSERT_TRUE(tree);
  // A reference, so the section values below are moved out of the parsed tree itself; the tree is
  // not read again afterwards.
  auto& sections = tree->as_object();
  // Starts from a default sheet, so all other sections stay unset and are not written.
  SdsRoot from_tree;
  // Reads one section from its parsed value, taking the route without positions.
  auto physical = read<PhysicalChemicalProperties>(std::move(*sections.find("PhysicalChemicalProperties")));
  // Reads the second section from its parsed value the same way.
  auto stability = read<StabilityReactivity>(std::move(*sections.find("StabilityReactivity")));
  // Both sections must read, because the dereferences below assume success.
  ASSERT_TRUE(physical && stability);
  // Only this member and the next are filled in.
  from_tree.PhysicalChemicalProperties = std::move(*physical);
  // StabilityReactivity goes in next to PhysicalChemicalProperties.
  from_tree.StabilityReactivity = std::move(*stability);
  // The parsed-value route must give the same written output as the text route, including the
  // empty strings.
  EXPECT_EQ(json::to_pretty(schema::write(from_tree)), printed);

  // What was written reads back as the same data sheet.
  auto again = read_sds(printed);
  // Reading the written text checks that the writer's forms, such as joined conditions and lists
  // for a single FullText, are accepted by the reader.
  ASSERT_TRUE(again) << again.error().text();
  // Writing again must give the same text, so a read and a write together change nothing once the
  // data is in written form.
  EXPECT_EQ(json::to_pretty(schema::write(*again)), printed);
}


// Section 11 is a list of entries, one per substance.
TEST(SectionRecordsRoot, ToxicologyInTheDataSheet) {
  // Same case shape as the sections above: one expected result per input text.
  struct RootCase {
    // Whole-sheet input text for one case.
    const char* json;
    // Printed sheet or error text for that case.
    const char* expected;
  };
  // ToxicologicalInformation is a list: null drops it, [] is kept, and an object or a string is
  // rejected as not a sequence. An error inside the second entry is placed within that entry, at
  // column 52. A list may mix object and positional entries. In the 17-element array form of the
  // sheet it stands twelfth. A trailing comma in the list is a syntax error at column 33.
  const RootCase cases[] = {
      {R"({"ToxicologicalInformation":null})", "{}"},
      {R"({"ToxicologicalInformation":[]})", R"({"ToxicologicalInformation":[]})"},
      {R"({"ToxicologicalInformation":{}})", "invalid type: map, expected a sequence at line 1 column 28"},
      {R"({"ToxicologicalInformation":"x"})",
       R"(invalid type: string "x", expected a sequence at line 1 column 31)"},
      {R"({"ToxicologicalInformation":[null]})",
       "invalid type: null, expected struct ToxicologicalInformation at line 1 column 33"},
      {R"({"ToxicologicalInformation":[{},{"CompositionType":5}]})",
       "invalid type: integer `5`, expected a string at line 1 column 52"},
      {R"({"ToxicologicalInformation":[{"CompositionType":"a"},[null,null,null,null,null,null,null,null,null,null,null,null,null,"b"]]})",
       R"({"ToxicologicalInformation":[{"CompositionType":"a"},{"AdditionalToxicologicalInformation":"b"}]})"},
      {"[null,null,null,null,null,null,null,null,null,null,null,[{}],null,null,null,null,null]",
       R"({"ToxicologicalInformation":[{}]})"},
      {R"({"ToxicologicalInformation":[],"ToxicologicalInformation":null})",
       "duplicate field `ToxicologicalInformation` at line 1 column 57"},
      {R"({"ToxicologicalInformation":[{},]})", "trailing comma at line 1 column 33"},
  };
  // Each case is read from text only.
  for (const auto& c : cases) {
    // Succeeds or carries an error with its text.
    auto sds = read_sds(c.json);
    // Compares the printed sheet or the error text, naming the input on mismatch.
    EXPECT_EQ(sds ? testing::shown(*sds) : sds.error().text(), c.expected) << c.json;
  }
}

// Two substances, every record of the section with every member present,
// read from text and from a parsed value, written, pruned and printed.
TEST(SectionRecordsRoot, ToxicologyRoundTrip) {
  // Two entries, the first with every record of section 11 and every member present, the second
  // with only two strings, one of them empty. Positional forms appear for EyeDamageOrIrritation's
  // result, which reads its second element as HumanExperience, and for an evaluating organisation.
  // SpecificTargetOrganRE's STOT data is positional too. Blank items sit in HumanExperience, in a
  // FullText list and as an empty FullText, so that reading, writing and output pruning can be
  // told apart.
  const char* sheet = R"({
  "ToxicologicalInformation": [
    {
      "CompositionType": "単一製品",
      "SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "ethanol"}, "CBI": false},
      "AcuteToxicity": {
        "ExposureRoute": [{"ExposureRouteName": "経口", "Category": "区分外", "Rationale": "LD50 > 2000",
          "Result": [{"toxicityTestInfo": {"Method": "m", "TestGuidline": "OECD 401", "GLP": "yes", "Species": "rat",
              "Gender": "f", "TestDuration": "14 d", "ExposureTime": "4 h", "ExposureFrequency": "once",
              "Dose/Concentration": 7060, "Unit": "mg/kg", "Result": "LD50", "TestReference": "ref",
              "AdditionalInfo": {"ItemName": "t"}},
            "Ate": [{"AteTypes": "LD50", "NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 7060}, "Unit": "mg/kg"}}],
            "HumanExperience": ["なし", ""], "AdditionalInfo": {"ItemName": "r"}}],
          "AdditionalInfo": {"ItemName": "route"}}],
        "AdditionalInfo": {"ItemName": "acute"}},
      "SkinCorrosionIrritation": {"Category": "区分2", "Rationale": "r", "Result": [{"toxicityTestInfo": {"Species": "rabbit"}, "HumanExperience": []}],
        "AdditionalInfo": {"ItemName": "skin"}},
      "EyeDamageOrIrritation": {"Category": "2A", "Result": [[null, ["redness"], null]]},
      "RespiratorySensitisation": {"Category": "-", "Result": []},
      "SkinSensitisation": {"Rationale": "no data"},
      "GermCellMutagenicity": {"Result": [{"Species": "in vitro", "toxicityTestInfo": {"Method": "Ames"}, "AdditionalInfo": {"ItemName": "g"}}]},
      "Carcinogenicity": {"Category": "1A",
        "EvaluationOrganization": [["IARC", "Group 1", {"ItemName": "e"}, "alcoholic beverages"]],
        "Result": [{"HumanExperience": ["epidemiology"]}], "AdditionalInfo": {"ItemName": "c"}},
      "ReproductiveToxicity": {"Category": "1A", "Rationale": "r", "ReproductiveEffects": "re", "DevelopmentalEffects": "de",
        "Lactation": "la", "Result": [{"toxicityTestInfo": {"Dose/Concentration": 1.5}}], "AdditionalInfo": {"ItemName": "rt"}},
      "SpecificTargetOrganSE": {"Category": "3", "TargetOrgan": ["中枢神経系", "呼吸器"], "Rationale": "r",
        "Result": [{"toxicityTestInfo": {"Species": "human"}, "STOTData": [{"Dose/Concentration": 5, "Unit": "mg/L",
          "OrganAffected": "CNS", "FullText": ["麻酔作用", "", "眠気"], "ResultEvaluation": "positive"}],
          "AdditionalInfo": {"ItemName": "ser"}}],
        "AdditionalInfo": {"ItemName": "se"}},
      "SpecificTargetOrganRE": {"Category": "1", "TargetOrgan": ["肝臓"],
        "Result": [[null, [[200, "mg/kg/day", "liver", "", "adverse"]], null]]},
      "AspirationHazard": {"Category": "-", "Result": [{"HumanExperience": [], "DynamicViscosity": 1.2, "Unit": "mm2/s",
        "AdditionalInfo": {"ItemName": "a"}}], "AdditionalInfo": {"ItemName": "ah"}},
      "AdditionalToxicologicalInformation": "なし"
    },
    {"CompositionType": "", "AdditionalToxicologicalInformation": "second"}
  ]
})";
  // Expected writer output: keys sorted by character code, so toxicityTestInfo follows the
  // capitalised members, and the dose 7060 prints as 7060.0. HumanExperience still holds its blank
  // item, and empty lists and CompositionType "" are still written. The positional RE data has
  // lost its empty FullText during reading, while the SE data's FullText list is joined as
  // "麻酔作用\n眠気".
  const char* printed = R"({
  "ToxicologicalInformation": [
    {
      "AcuteToxicity": {
        "AdditionalInfo": {
          "ItemName": "acute"
        },
        "ExposureRoute": [
          {
            "AdditionalInfo": {
              "ItemName": "route"
            },
            "Category": "区分外",
            "ExposureRouteName": "経口",
            "Rationale": "LD50 > 2000",
            "Result": [
              {
                "AdditionalInfo": {
                  "ItemName": "r"
                },
                "Ate": [
                  {
                    "AteTypes": "LD50",
                    "NumericRangeWithUnitAndQualifier": {
                      "ExactValue": {
                        "Value": 7060.0
                      },
                      "Unit": "mg/kg"
                    }
                  }
                ],
                "HumanExperience": [
                  "なし",
                  ""
                ],
                "toxicityTestInfo": {
                  "AdditionalInfo": {
                    "ItemName": "t"
                  },
                  "Dose/Concentration": 7060.0,
                  "ExposureFrequency": "once",
                  "ExposureTime": "4 h",
                  "GLP": "yes",
                  "Gender": "f",
                  "Method": "m",
                  "Result": "LD50",
                  "Species": "rat",
                  "TestDuration": "14 d",
                  "TestGuidline": "OECD 401",
                  "TestReference": "ref",
                  "Unit": "mg/kg"
                }
              }
            ]
          }
        ]
      },
      "AdditionalToxicologicalInformation": "なし",
      "AspirationHazard": {
        "AdditionalInfo": {
          "ItemName": "ah"
        },
        "Category": "-",
        "Result": [
          {
            "AdditionalInfo": {
              "ItemName": "a"
            },
            "DynamicViscosity": 1.2,
            "HumanExperience": [],
            "Unit": "mm2/s"
          }
        ]
      },
      "Carcinogenicity": {
        "AdditionalInfo": {
          "ItemName": "c"
        },
        "Category": "1A",
        "EvaluationOrganization": [
          {
            "AdditionalInfo": {
              "ItemName": "e"
            },
            "EvaluationResults": "Group 1",
            "ExplanatoryNotes": "alcoholic beverages",
            "OrganizationName": "IARC"
          }
        ],
        "Result": [
          {
            "HumanExperience": [
              "epidemiology"
            ]
          }
        ]
      },
      "CompositionType": "単一製品",
      "EyeDamageOrIrritation": {
        "Category": "2A",
        "Result": [
          {
            "HumanExperience": [
              "redness"
            ]
          }
        ]
      },
      "GermCellMutagenicity": {
        "Result": [
          {
            "AdditionalInfo": {
              "ItemName": "g"
            },
            "Species": "in vitro",
            "toxicityTestInfo": {
              "Method": "Ames"
            }
          }
        ]
      },
      "ReproductiveToxicity": {
        "AdditionalInfo": {
          "ItemName": "rt"
        },
        "Category": "1A",
        "DevelopmentalEffects": "de",
        "Lactation": "la",
        "Rationale": "r",
        "ReproductiveEffects": "re",
        "Result": [
          {
            "toxicityTestInfo": {
              "Dose/Concentration": 1.5
            }
          }
        ]
      },
      "RespiratorySensitisation": {
        "Category": "-",
        "Result": []
      },
      "SkinCorrosionIrritation": {
        "AdditionalInfo": {
          "ItemName": "skin"
        },
        "Category": "区分2",
        "Rationale": "r",
        "Result": [
          {
            "HumanExperience": [],
            "toxicityTestInfo": {
              "Species": "rabbit"
            }
          }
        ]
      },
      "SkinSensitisation": {
        "Rationale": "no data"
      },
      "SpecificTargetOrganRE": {
        "Category": "1",
        "Result": [
          {
            "STOTData": [
              {
                "Dose/Concentration": 200.0,
                "OrganAffected": "liver",
                "ResultEvaluation": "adverse",
                "Unit": "mg/kg/day"
              }
            ]
          }
        ],
        "TargetOrgan": [
          "肝臓"
        ]
      },
      "SpecificTargetOrganSE": {
        "AdditionalInfo": {
          "ItemName": "se"
        },
        "Category": "3",
        "Rationale": "r",
        "Result": [
          {
            "AdditionalInfo": {
              "ItemName": "ser"
            },
            "STOTData": [
              {
                "Dose/Concentration": 5.0,
                "FullText": "麻酔作用\n眠気",
                "OrganAffected": "CNS",
                "ResultEvaluation": "positive",
                "Unit": "mg/L"
              }
            ],
            "toxicityTestInfo": {
              "Species": "human"
            }
          }
        ],
        "TargetOrgan": [
          "中枢神経系",
          "呼吸器"
        ]
      },
      "SubstanceIdentifiers": {
        "CBI": false,
        "SubstanceNames": {
          "IupacName": "ethanol"
        }
      }
    },
    {
      "AdditionalToxicologicalInformation": "second",
      "CompositionType": ""
    }
  ]
})";
  // Reads the two-entry sheet through the text route.
  auto from_text = read_sds(sheet);
  // Stops with the error text before any dereference.
  ASSERT_TRUE(from_text) << from_text.error().text();
  // The writer keeps blank list items, empty lists and empty strings, so this matches the unpruned
  // text.
  EXPECT_EQ(json::to_pretty(schema::write(*from_text)), printed);

  // The output step drops what is empty: a blank item of a text list, empty
  // lists and an empty text.
  std::string pruned = printed;
  // The HumanExperience pattern is listed twice because each erase removes only the first match:
  // once for the aspiration result and once for the skin-corrosion result. The first pattern
  // removes the blank second item of the acute route's HumanExperience, comma included. The last
  // removes the second entry's empty CompositionType, leaving that entry with one member.
  for (const std::string empty : {",\n                  \"\"",
                                  "\n            \"HumanExperience\": [],",
                                  "\n            \"HumanExperience\": [],",
                                  ",\n        \"Result\": []",
                                  ",\n      \"CompositionType\": \"\""}) {
    // Asserting first keeps erase from receiving npos, which would throw rather than report the
    // missing pattern.
    ASSERT_NE(pruned.find(empty), std::string::npos) << empty;
    // Removes the first remaining occurrence.
    pruned.erase(pruned.find(empty), empty.size());
  }
  // The output step must drop exactly these empties and nothing else.
  EXPECT_EQ(testing::printed(*from_text), pruned);

  // The parsed-value route reads the list of entries.
  auto tree = json::parse(sheet);
  // The parsed tree must exist before its object is searched.
  ASSERT_TRUE(tree);
  // The section is a list at the root, so it is read with the list reader, each element as one
  // entry.
  auto entries = read_list<ToxicologicalInformation>(std::move(*tree->as_object().find("ToxicologicalInformation")));
  // Reports the reading error if any entry is rejected.
  ASSERT_TRUE(entries) << entries.error().text();
  // A default sheet; only the toxicology list is set, so only that key is written.
  SdsRoot from_tree;
  // The entries are moved in, leaving no other section set.
  from_tree.ToxicologicalInformation = std::move(*entries);
  // The parsed-value route must yield the same written text as the text route.
  EXPECT_EQ(json::to_pretty(schema::write(from_tree)), printed);

  // What was written reads back as the same data sheet.
  auto again = read_sds(printed);
  // Reading the written text back must succeed, including its joined texts and kept empty values.
  ASSERT_TRUE(again) << again.error().text();
  // Writing the reread sheet gives the same text, so the written form is stable under reading.
  EXPECT_EQ(json::to_pretty(schema::write(*again)), printed);
}

}  // namespace
}  // namespace vormell::schema
