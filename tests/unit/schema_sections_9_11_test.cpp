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
#include "tests/support/record_cases.hpp"

namespace vormell::schema {
namespace {

using testing::Case;
using testing::check;
using testing::routes;

using Reactions = StabilityReactivityHazardousReactions;
using Products = StabilityReactivityHazardousDecompositionProducts;

TEST(SectionRecordsStability, FormsMembersAndLines) {
  const Case cases[] = {
      {routes<StabilityReactivity>, "{}", "{}"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null,null]", "{}"},
      // Every array shorter than the record fails; a missing tolerant member only moves the place named.
      {routes<StabilityReactivity>, "[]",
       "invalid length 0, expected struct StabilityReactivity with 7 elements",
       "invalid length 0, expected struct StabilityReactivity with 7 elements at line 1 column 2"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct StabilityReactivity with 7 elements",
       "invalid length 6, expected struct StabilityReactivity with 7 elements at line 1 column 31"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null,null,null]",
       "invalid length 8, expected fewer elements in array",
       "trailing characters at line 1 column 37"},
      {routes<StabilityReactivity>, "[null,null,null,null,null,null,null,]",
       "not JSON: trailing comma at line 1 column 37",
       "trailing comma at line 1 column 37"},
      {routes<StabilityReactivity>, R"({"ReactivityDescription":"","StabilityDescription":"s","ConditionsToAvoid":"c","MaterialsToAvoid":"m"})",
       R"({"ConditionsToAvoid":"c","MaterialsToAvoid":"m","ReactivityDescription":"","StabilityDescription":"s"})"},
      // The four statements are plain texts.
      {routes<StabilityReactivity>, R"({"ReactivityDescription":["a","b"]})",
       "invalid type: sequence, expected a string",
       "invalid type: sequence, expected a string at line 1 column 25"},
      {routes<StabilityReactivity>, R"({"reactivityDescription":"x","Reactivitydescription":[1]})",
       "{}"},
      {routes<StabilityReactivity>, R"({"ConditionsToAvoid":null,"ConditionsToAvoid":"heat"})",
       R"({"ConditionsToAvoid":"heat"})",
       "duplicate field `ConditionsToAvoid` at line 1 column 45"},
      {routes<StabilityReactivity>, R"({"MaterialsToAvoid":5,"AdditionalInfo":"x"})",
       R"(invalid type: string "x", expected struct AdditionalInfo)",
       "invalid type: integer `5`, expected a string at line 1 column 21"},
      {routes<StabilityReactivity>, R"({"StabilityDescription":1,"ConditionsToAvoid":2})",
       "invalid type: integer `2`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 25"},
      // One record, so an array is its positional form: the object falls on FullText.
      {routes<StabilityReactivity>, R"({"HazardousReactions":[{}]})",
       "invalid type: map, expected a string, an array of strings, or null",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 25"},
      {routes<StabilityReactivity>, R"({"HazardousReactions":"x"})",
       R"(invalid type: string "x", expected struct StabilityReactivityHazardousReactions)",
       R"(invalid type: string "x", expected struct StabilityReactivityHazardousReactions at line 1 column 25)"},
      {routes<StabilityReactivity>, R"({"HazardousReactions":null,"HazardousDecompositionProducts":null})",
       "{}"},
      {routes<StabilityReactivity>, R"({"HazardousDecompositionProducts":"x"})",
       R"(invalid type: string "x", expected struct StabilityReactivityHazardousDecompositionProducts)",
       R"(invalid type: string "x", expected struct StabilityReactivityHazardousDecompositionProducts at line 1 column 37)"},
      {routes<StabilityReactivity>, R"({"HazardousReactions":{"Flammability":5}})",
       "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 39"},
      {routes<Reactions>, "[]",
       "invalid length 1, expected struct StabilityReactivityHazardousReactions with 6 elements",
       "invalid length 1, expected struct StabilityReactivityHazardousReactions with 6 elements at line 1 column 2"},
      {routes<Reactions>, "[null]",
       "invalid length 1, expected struct StabilityReactivityHazardousReactions with 6 elements",
       "invalid length 1, expected struct StabilityReactivityHazardousReactions with 6 elements at line 1 column 6"},
      {routes<Reactions>, "[null,null,null,null,null]",
       "invalid length 5, expected struct StabilityReactivityHazardousReactions with 6 elements",
       "invalid length 5, expected struct StabilityReactivityHazardousReactions with 6 elements at line 1 column 26"},
      {routes<Reactions>, "[null,null,null,null,null,null]", "{}"},
      {routes<Reactions>, R"({"FullText":["a","","b"]})", R"({"FullText":"a\nb"})"},
      {routes<Reactions>, R"({"FullText":"   ","Flammability":""})",
       R"({"Flammability":"","FullText":"   "})"},
      {routes<Reactions>, R"({"FullText":""})", "{}"},
      {routes<Reactions>, R"({"FullText":[]})", "{}"},
      {routes<Reactions>, R"({"FullText":["",""]})", "{}"},
      {routes<Reactions>, R"({"FullText":["a",1]})",
       "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 18"},
      {routes<Reactions>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 13"},
      {routes<Reactions>, R"({"Flammability":["a"]})",
       "invalid type: sequence, expected a string",
       "invalid type: sequence, expected a string at line 1 column 16"},
      {routes<Reactions>, R"({"OxidisingProperties":"x","OxidizingProperties":"y"})",
       R"({"OxidizingProperties":"y"})"},
      {routes<Products>, "[]",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements at line 1 column 2"},
      {routes<Products>, "[null]",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements at line 1 column 6"},
      {routes<Products>, "[null,null]",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements",
       "invalid length 2, expected struct StabilityReactivityHazardousDecompositionProducts with 3 elements at line 1 column 11"},
      {routes<Products>, "[null,null,null]", "{}"},
      {routes<Products>, R"([["a","","b"],null,null])", R"({"Substance":"a\nb"})"},
      {routes<Products>, R"(["",[],{"ItemName":"i"}])", R"({"AdditionalInfo":{"ItemName":"i"}})"},
      {routes<Products>, R"({"Substance":"","Substance":"CO"})",
       R"({"Substance":"CO"})",
       "duplicate field `Substance` at line 1 column 27"},
      {routes<Products>, R"({"Substance":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<Products>, R"({"Condition":["fire",null]})",
       "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 25"},
      {routes<Products>, R"({"Condition":"x","Substance":true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 column 33"},
  };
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
       R"(invalid type: string "25", expected f64)",
       R"(invalid type: string "25", expected f64 at line 1 column 19)"},
      {routes<PhCondition>, R"({"Unit":5})",
       "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 9"},
      {routes<PhCondition>, R"({"OtherCondition":["x"]})",
       "invalid type: sequence, expected a string",
       "invalid type: sequence, expected a string at line 1 column 18"},
      {routes<PhCondition>, R"({"Unit":null,"Unit":"K"})",
       R"({"Unit":"K"})",
       "duplicate field `Unit` at line 1 column 19"},
      {routes<PhCondition>, R"({"X":1,"X":2})", "{}"},
      // Several bad members: the parsed object sorts OtherCondition, then the number, then Unit.
      {routes<PhCondition>, R"({"Unit":5,"Temperature":true})",
       "invalid type: boolean `true`, expected f64",
       "invalid type: integer `5`, expected a string at line 1 column 9"},
      {routes<PhCondition>, R"({"Temperature":true,"OtherCondition":1})",
       "invalid type: integer `1`, expected a string",
       "invalid type: boolean `true`, expected f64 at line 1 column 19"},
      // No member is tolerant: every element must be there.
      {routes<PhCondition>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesPhValueCondition with 3 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesPhValueCondition with 3 elements at line 1 column 2"},
      {routes<PhCondition>, "[25,null]",
       "invalid length 2, expected struct PhysicalChemicalPropertiesPhValueCondition with 3 elements",
       "invalid length 2, expected struct PhysicalChemicalPropertiesPhValueCondition with 3 elements at line 1 column 9"},
      {routes<PhCondition>, "[null,null,null]", "{}"},
      {routes<PhCondition>, R"([25,"K",null,null])",
       "invalid length 4, expected fewer elements in array",
       "trailing characters at line 1 column 14"},
      {routes<PhCondition>, R"("25")",
       R"(invalid type: string "25", expected struct PhysicalChemicalPropertiesPhValueCondition)",
       R"(invalid type: string "25", expected struct PhysicalChemicalPropertiesPhValueCondition at line 1 column 4)"},
      {routes<MeltingCondition>, R"({"PressureValue":101.3,"Temperature":20})",
       R"({"PressureValue":101.3})"},
      {routes<MeltingCondition>, "[1]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesMeltingPointRelatedCondition with 3 elements",
       "invalid length 1, expected struct PhysicalChemicalPropertiesMeltingPointRelatedCondition with 3 elements at line 1 column 3"},
      {routes<MeltingCondition>, R"({"PressureValue":"x"})",
       R"(invalid type: string "x", expected f64)",
       R"(invalid type: string "x", expected f64 at line 1 column 20)"},
      {routes<SolventCondition>, "[20,null,null]", R"({"Temperature":20.0})"},
      {routes<SolventCondition>, "[20]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition with 3 elements",
       "invalid length 1, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition with 3 elements at line 1 column 4"},
  };
  check(cases);
}

TEST(SectionRecordsPhysical, MeasuredValues) {
  const Case cases[] = {
      {routes<FlashPoint>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 2"},
      {routes<FlashPoint>, "[null]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements",
       "invalid length 1, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 6"},
      // A text condition may be missing at the end, so the next member is the one named.
      {routes<FlashPoint>, "[null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements",
       "invalid length 3, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 11"},
      {routes<FlashPoint>, "[null,null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements",
       "invalid length 3, expected struct PhysicalChemicalPropertiesFlashPoint with 4 elements at line 1 column 16"},
      {routes<FlashPoint>, "[null,null,null,null]", "{}"},
      {routes<FlashPoint>, "[null,null,null,null,null]",
       "invalid length 5, expected fewer elements in array",
       "trailing characters at line 1 column 22"},
      {routes<PhValue>, "[null,null]",
       "invalid length 2, expected struct PhysicalChemicalPropertiesPhValue with 4 elements",
       "invalid length 2, expected struct PhysicalChemicalPropertiesPhValue with 4 elements at line 1 column 11"},
      {routes<PhValue>, "[null,null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesPhValue with 4 elements",
       "invalid length 3, expected struct PhysicalChemicalPropertiesPhValue with 4 elements at line 1 column 16"},
      {routes<FlashPoint>, R"({"method":"x"})", "{}"},
      // The text condition joins lines; an empty text or list leaves it out, Method keeps "".
      {routes<FlashPoint>, R"({"Condition":["a","","b"]})", R"({"Condition":"a\nb"})"},
      {routes<FlashPoint>, R"({"Condition":[],"Method":""})", R"({"Method":""})"},
      {routes<FlashPoint>, R"({"Condition":"  "})", R"({"Condition":"  "})"},
      {routes<FlashPoint>, R"({"Condition":["a",7]})",
       "invalid type: integer `7`, expected a string",
       "invalid type: integer `7`, expected a string at line 1 column 19"},
      {routes<FlashPoint>, R"({"Condition":7})",
       "invalid type: integer `7`, expected a string, an array of strings, or null",
       "invalid type: integer `7`, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<FlashPoint>, R"([null,null,"closed cup",null])", R"({"Condition":"closed cup"})"},
      // A condition record is never taken from a sentence.
      {routes<PhValue>, R"({"Condition":"25 °C"})",
       R"(invalid type: string "25 °C", expected struct PhysicalChemicalPropertiesPhValueCondition)",
       R"(invalid type: string "25 °C", expected struct PhysicalChemicalPropertiesPhValueCondition at line 1 column 21)"},
      {routes<PhValue>, R"({"Condition":[25,null,null]})", R"({"Condition":{"Temperature":25.0}})"},
      // A repeated key fails before its value is looked at.
      {routes<FlashPoint>, R"({"Method":null,"Method":5})",
       "invalid type: integer `5`, expected a string",
       "duplicate field `Method` at line 1 column 23"},
      // The range is one record: an array is its positional form, not a list.
      {routes<FlashPoint>, R"({"NumericRangeWithUnitAndQualifier":[null,null,null,null,null]})",
       R"({"NumericRangeWithUnitAndQualifier":{}})"},
      {routes<FlashPoint>, R"({"NumericRangeWithUnitAndQualifier":[{"Unit":"x"}]})",
       "invalid length 1, expected struct NumericRangeWithUnitAndQualifier with 5 elements",
       "invalid length 1, expected struct NumericRangeWithUnitAndQualifier with 5 elements at line 1 column 50"},
      {routes<FlashPoint>, R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":21},"Unit":"°C"}})",
       R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":21.0},"Unit":"°C"}})"},
      {routes<FlashPoint>, R"({"Method":1,"AdditionalInfo":2})",
       "invalid type: integer `2`, expected struct AdditionalInfo",
       "invalid type: integer `1`, expected a string at line 1 column 11"},
      {routes<Decomposition>, R"({"Method":5,"Condition":6})",
       "invalid type: integer `6`, expected a string, an array of strings, or null",
       "invalid type: integer `5`, expected a string at line 1 column 11"},
      {routes<Decomposition>, "[null,null]",
       "invalid length 3, expected struct PhysicalChemicalPropertiesDecompositionTemperature with 4 elements",
       "invalid length 3, expected struct PhysicalChemicalPropertiesDecompositionTemperature with 4 elements at line 1 column 11"},
      {routes<Autoignition>, "5",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesAutoignitionTemperature",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesAutoignitionTemperature at line 1 column 1"},
  };
  check(cases);
}

TEST(SectionRecordsPhysical, Solubilities) {
  const Case cases[] = {
      // The other solvent comes first, so each member sits one place later.
      {routes<WaterSolubility>, R"([null,"m",null,null])", R"({"Method":"m"})"},
      {routes<OtherSolubility>, R"([null,"m",null,null])",
       R"(invalid type: string "m", expected struct NumericRangeWithUnitAndQualifier)",
       R"(invalid type: string "m", expected struct NumericRangeWithUnitAndQualifier at line 1 column 9)"},
      {routes<OtherSolubility>, R"(["s",null,"m",null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubility with 5 elements",
       "invalid length 4, expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubility with 5 elements at line 1 column 19"},
      {routes<OtherSolubility>, R"(["water",null,null,[20,"°C",null],null])",
       R"({"Condition":{"Temperature":20.0,"Unit":"°C"},"Solvent":"water"})"},
      {routes<WaterSolubility>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition)",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition at line 1 column 16)"},
      {routes<OtherSolubility>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition)",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition at line 1 column 16)"},
      {routes<OtherSolubility>, R"({"Solvent ":"x","solvent":"y"})", "{}"},
      {routes<Solubilities>, "{}", "{}"},
      {routes<Solubilities>, R"({"WaterSolubility":[],"OtherSolubility":null})",
       R"({"WaterSolubility":[]})"},
      {routes<Solubilities>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesSolubilities with 3 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesSolubilities with 3 elements at line 1 column 2"},
      {routes<Solubilities>, "[null,null]",
       "invalid length 2, expected struct PhysicalChemicalPropertiesSolubilities with 3 elements",
       "invalid length 2, expected struct PhysicalChemicalPropertiesSolubilities with 3 elements at line 1 column 11"},
      {routes<Solubilities>, "[null,null,null]", "{}"},
      {routes<Solubilities>, R"({"WaterSolubility":{}})",
       "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 19"},
      {routes<Solubilities>, R"({"WaterSolubility":[null]})",
       "invalid type: null, expected struct PhysicalChemicalPropertiesSolubilitiesWaterSolubility",
       "invalid type: null, expected struct PhysicalChemicalPropertiesSolubilitiesWaterSolubility at line 1 column 24"},
      {routes<Solubilities>, R"({"OtherSolubility":[{"Solvent":"ethanol","Method":"OECD 105"}]})",
       R"({"OtherSolubility":[{"Method":"OECD 105","Solvent":"ethanol"}]})"},
  };
  check(cases);
}

TEST(SectionRecordsPhysical, NamedValues) {
  const Case cases[] = {
      {routes<Densities>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesDensities with 5 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 2"},
      {routes<Densities>, R"(["d"])",
       "invalid length 1, expected struct PhysicalChemicalPropertiesDensities with 5 elements",
       "invalid length 1, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 5"},
      {routes<Densities>, R"(["d",null])",
       "invalid length 2, expected struct PhysicalChemicalPropertiesDensities with 5 elements",
       "invalid length 2, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 10"},
      // Named values: a text condition at place 3 is skipped when missing, a record is not.
      {routes<Densities>, R"(["d",null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDensities with 5 elements",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 15"},
      {routes<Densities>, R"(["d",null,null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDensities with 5 elements",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDensities with 5 elements at line 1 column 20"},
      {routes<Densities>, "[null,null,null,null,null]", "{}"},
      {routes<Densities>, "[null,null,null,null,null,null]",
       "invalid length 6, expected fewer elements in array",
       "trailing characters at line 1 column 27"},
      {routes<BoilingPoint>, R"(["b",null,null])",
       "invalid length 3, expected struct PhysicalChemicalPropertiesBoilingPointRelated with 5 elements",
       "invalid length 3, expected struct PhysicalChemicalPropertiesBoilingPointRelated with 5 elements at line 1 column 15"},
      {routes<BoilingPoint>, R"(["b",null,null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesBoilingPointRelated with 5 elements",
       "invalid length 4, expected struct PhysicalChemicalPropertiesBoilingPointRelated with 5 elements at line 1 column 20"},
      {routes<Densities>, R"({"ItemName":"","Condition":["a","","b"]})",
       R"({"Condition":"a\nb","ItemName":""})"},
      {routes<Densities>, R"({"Condition":true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 column 17"},
      {routes<Densities>, R"({"Condition":["a",null]})",
       "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 22"},
      {routes<BoilingPoint>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesBoilingPointRelatedCondition)",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesBoilingPointRelatedCondition at line 1 column 16)"},
      {routes<BoilingPoint>, R"({"Condition":[1013,"hPa",null]})",
       R"({"Condition":{"PressureValue":1013.0,"Unit":"hPa"}})"},
      {routes<MeltingPoint>, R"({"Condition":5})",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesMeltingPointRelatedCondition",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesMeltingPointRelatedCondition at line 1 column 14"},
      {routes<MeltingPoint>, R"({"Condition":{},"ItemName":"融点"})",
       R"({"Condition":{},"ItemName":"融点"})"},
      {routes<Viscosity>, R"({"Condition":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesDynamicViscosityCondition)",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesDynamicViscosityCondition at line 1 column 16)"},
      {routes<Viscosity>, R"({"Condition":{"PressureValue":1,"Temperature":40}})",
       R"({"Condition":{"Temperature":40.0}})"},
      {routes<Viscosity>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesDynamicViscosity with 5 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesDynamicViscosity with 5 elements at line 1 column 2"},
      {routes<Viscosity>, R"(["v",null,null,null])",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDynamicViscosity with 5 elements",
       "invalid length 4, expected struct PhysicalChemicalPropertiesDynamicViscosity with 5 elements at line 1 column 20"},
      {routes<MeltingPoint>, R"(["m",null,null])",
       "invalid length 3, expected struct PhysicalChemicalPropertiesMeltingPointRelated with 5 elements",
       "invalid length 3, expected struct PhysicalChemicalPropertiesMeltingPointRelated with 5 elements at line 1 column 15"},
      {routes<Densities>, R"({"ItemName":5})",
       "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 13"},
      {routes<Densities>, R"({"ItemName":null,"ItemName":"x"})",
       R"({"ItemName":"x"})",
       "duplicate field `ItemName` at line 1 column 27"},
      // A tolerant member left out by its first value still counts as given.
      {routes<Densities>, R"({"Condition":"","Condition":"x"})",
       R"({"Condition":"x"})",
       "duplicate field `Condition` at line 1 column 27"},
      {routes<Densities>, R"({"itemName":"x","ItemNAME":"y"})", "{}"},
      {routes<Densities>, R"({"Method":1,"ItemName":2})",
       "invalid type: integer `2`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 11"},
      {routes<Densities>, R"({"NumericRangeWithUnitAndQualifier":[{},null,null,"g/cm3",null]})",
       R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{},"Unit":"g/cm3"}})"},
  };
  check(cases);
}

TEST(SectionRecordsPhysical, BasePropertiesAndParticleSize) {
  const Case cases[] = {
      {routes<Base>, "{}", "{}"},
      {routes<Base>, "[null,null,null,null,null]", "{}"},
      {routes<Base>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties with 5 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties with 5 elements at line 1 column 2"},
      {routes<Base>, R"(["liquid","colourless","alcohol"])",
       "invalid length 3, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties with 5 elements",
       "invalid length 3, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties with 5 elements at line 1 column 33"},
      {routes<Base>, "[null,null,null,null,null,null]",
       "invalid length 6, expected fewer elements in array",
       "trailing characters at line 1 column 27"},
      {routes<Base>, R"({"Colour":"","Odour":null,"OdourThreshold":null})", R"({"Colour":""})"},
      {routes<Base>, R"({"Odour":{"FullText":"x"}})",
       "invalid type: map, expected a string",
       "invalid type: map, expected a string at line 1 column 9"},
      {routes<Base>, R"({"PhysicalState":["liquid"]})",
       "invalid type: sequence, expected a string",
       "invalid type: sequence, expected a string at line 1 column 17"},
      {routes<Base>, R"({"OdourThreshold":"x"})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold)",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold at line 1 column 21)"},
      {routes<Base>, R"({"OdourThreshold":0.5})",
       "invalid type: floating point `0.5`, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold",
       "invalid type: floating point `0.5`, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold at line 1 column 21"},
      // Two objects in an array are the two members of one threshold.
      {routes<Base>, R"({"OdourThreshold":[{},{}]})",
       R"({"OdourThreshold":{"AdditionalInfo":{},"NumericRangeWithUnitAndQualifier":{}}})"},
      {routes<Base>, R"({"OdourThreshold":[null]})",
       "invalid length 1, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold with 2 elements",
       "invalid length 1, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold with 2 elements at line 1 column 24"},
      {routes<Base>, R"({"Odour":null,"Odour":"x"})",
       R"({"Odour":"x"})",
       "duplicate field `Odour` at line 1 column 21"},
      // Keys sharing a beginning are told apart whole.
      {routes<Base>, R"({"Odour":"x","OdourThreshold":{}})",
       R"({"Odour":"x","OdourThreshold":{}})"},
      {routes<Base>, R"({"colour":"x","COLOUR":"y"})", "{}"},
      {routes<Base>, R"({"PhysicalState":1,"Colour":true})",
       "invalid type: boolean `true`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 18"},
      {routes<OdourThreshold>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold with 2 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold with 2 elements at line 1 column 2"},
      {routes<OdourThreshold>, "[[null,null,null,null,null],null]",
       R"({"NumericRangeWithUnitAndQualifier":{}})"},
      // Its ItemName is a list of measured sizes, each with an ItemName text.
      {routes<ParticleSize>, "[]",
       "invalid length 0, expected struct PhysicalChemicalPropertiesParticleSize with 2 elements",
       "invalid length 0, expected struct PhysicalChemicalPropertiesParticleSize with 2 elements at line 1 column 2"},
      {routes<ParticleSize>, "[null]",
       "invalid length 1, expected struct PhysicalChemicalPropertiesParticleSize with 2 elements",
       "invalid length 1, expected struct PhysicalChemicalPropertiesParticleSize with 2 elements at line 1 column 6"},
      {routes<ParticleSize>, "[null,null]", "{}"},
      {routes<ParticleSize>, R"({"ItemName":{}})",
       "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 12"},
      {routes<ParticleSize>, R"({"ItemName":"d50"})",
       R"(invalid type: string "d50", expected a sequence)",
       R"(invalid type: string "d50", expected a sequence at line 1 column 17)"},
      {routes<ParticleSize>, R"({"ItemName":[null]})",
       "invalid type: null, expected struct PhysicalChemicalPropertiesParticleSizeItemName",
       "invalid type: null, expected struct PhysicalChemicalPropertiesParticleSizeItemName at line 1 column 17"},
      {routes<ParticleSize>, R"({"ItemName":[]})", R"({"ItemName":[]})"},
      {routes<ParticleSize>, R"({"ItemName":[{"ItemName":"d50","Condition":["a","","b"],"Unit":"µm"}]})",
       R"({"ItemName":[{"Condition":"a\nb","ItemName":"d50"}]})"},
      {routes<ParticleSize>, R"({"ItemName":[["d50",null,null,null]]})",
       "invalid length 4, expected struct PhysicalChemicalPropertiesParticleSizeItemName with 5 elements",
       "invalid length 4, expected struct PhysicalChemicalPropertiesParticleSizeItemName with 5 elements at line 1 column 35"},
      {routes<ParticleSize>, R"({"ItemName":null,"ItemName":[]})",
       R"({"ItemName":[]})",
       "duplicate field `ItemName` at line 1 column 27"},
  };
  check(cases);
}

TEST(SectionRecordsPhysical, SectionAndFlammability) {
  const Case cases[] = {
      {routes<PhysicalChemicalProperties>, "{}", "{}"},
      {routes<PhysicalChemicalProperties>, "[]",
       "invalid length 0, expected struct PhysicalChemicalProperties with 21 elements",
       "invalid length 0, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 2"},
      // Flammability is the one member that may be missing: three elements fail at 4.
      {routes<PhysicalChemicalProperties>, "[null,null,null]",
       "invalid length 4, expected struct PhysicalChemicalProperties with 21 elements",
       "invalid length 4, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 16"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null]",
       "invalid length 4, expected struct PhysicalChemicalProperties with 21 elements",
       "invalid length 4, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 21"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null]",
       "invalid length 5, expected struct PhysicalChemicalProperties with 21 elements",
       "invalid length 5, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 26"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 20, expected struct PhysicalChemicalProperties with 21 elements",
       "invalid length 20, expected struct PhysicalChemicalProperties with 21 elements at line 1 column 101"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "{}"},
      {routes<PhysicalChemicalProperties>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 22, expected fewer elements in array",
       "trailing characters at line 1 column 107"},
      {routes<PhysicalChemicalProperties>, R"([null,null,null,"x",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       R"({"Flammability":["x"]})"},
      {routes<PhysicalChemicalProperties>, R"([null,null,null,["a",1],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       R"({"Flammability":["a"]})"},
      {routes<PhysicalChemicalProperties>, R"({"flashPoint":[null],"Colour":5})", "{}"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":null,"Flammability":"x"})",
       R"({"Flammability":["x"]})",
       "duplicate field `Flammability` at line 1 column 35"},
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
       "not JSON: trailing comma at line 1 column 20",
       "trailing comma at line 1 column 20"},
      {routes<PhysicalChemicalProperties>, R"({"Flammability":[{"a":1,"a":2}]})",
       R"({"Flammability":["{\"a\":2}"]})"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":[],"Flammability":[]})",
       R"({"FlashPoint":[]})"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":{}})",
       "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 14"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":[null]})",
       "invalid type: null, expected struct PhysicalChemicalPropertiesFlashPoint",
       "invalid type: null, expected struct PhysicalChemicalPropertiesFlashPoint at line 1 column 19"},
      {routes<PhysicalChemicalProperties>, R"({"FlashPoint":[{"Method":5}]})",
       "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 26"},
      {routes<PhysicalChemicalProperties>, R"({"Solubilities":{}})", R"({"Solubilities":{}})"},
      {routes<PhysicalChemicalProperties>, R"({"BasePhysicalChemicalProperties":5})",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties",
       "invalid type: integer `5`, expected struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties at line 1 column 35"},
      // Several bad members: the text reports the first written, the parsed object the first sorted.
      {routes<PhysicalChemicalProperties>, R"({"VapourPressure":1,"BulkDensity":true})",
       "invalid type: boolean `true`, expected a sequence",
       "invalid type: integer `1`, expected a sequence at line 1 column 19"},
      {routes<PhysicalChemicalProperties>, R"({"ParticleSize":[[],null]})",
       R"({"ParticleSize":{"ItemName":[]}})"},
      {routes<PhysicalChemicalProperties>, R"({"PhValue":[{"Condition":"x"}]})",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesPhValueCondition)",
       R"(invalid type: string "x", expected struct PhysicalChemicalPropertiesPhValueCondition at line 1 column 28)"},
      {routes<PhysicalChemicalProperties>, R"({"AdditionalInfo":{"ItemName":"i","FullText":"a"}})",
       R"({"AdditionalInfo":{"FullText":["a"],"ItemName":"i"}})"},
  };
  check(cases);
}


// The sections as members of the data sheet, read from a whole text.
TEST(SectionRecordsRoot, PhysicalAndStabilityInTheDataSheet) {
  struct RootCase {
    const char* json;
    const char* expected;
  };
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
  for (const auto& c : cases) {
    auto sds = read_sds(c.json);
    EXPECT_EQ(sds ? json::to_compact(write(*sds)) : sds.error().text(), c.expected) << c.json;
  }
}

// Every record of the two sections with every member present, read from
// text and from a parsed value, written, pruned and printed.
TEST(SectionRecordsRoot, PhysicalAndStabilityRoundTrip) {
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
  auto from_text = read_sds(sheet);
  ASSERT_TRUE(from_text) << from_text.error().text();
  EXPECT_EQ(json::to_pretty(write(*from_text)), printed);

  // The output step drops what is empty: here a decomposition record whose
  // only member is an empty method, and two empty texts.
  std::string pruned = printed;
  for (const std::string empty : {"\n    \"DecompositionTemperature\": [\n      {\n        \"Method\": \"\"\n      }\n    ],",
                                  ",\n        \"Method\": \"\"", ",\n    \"StabilityDescription\": \"\""}) {
    ASSERT_NE(pruned.find(empty), std::string::npos) << empty;
    pruned.erase(pruned.find(empty), empty.size());
  }
  EXPECT_EQ(converter::to_pretty_json(converter::prune_empty_values(write(*from_text))), pruned);

  // The parsed-value route reads each section on its own.
  auto tree = json::parse(sheet);
  ASSERT_TRUE(tree);
  auto& sections = tree->as_object();
  SdsRoot from_tree;
  auto physical = read<PhysicalChemicalProperties>(std::move(*sections.find("PhysicalChemicalProperties")));
  auto stability = read<StabilityReactivity>(std::move(*sections.find("StabilityReactivity")));
  ASSERT_TRUE(physical && stability);
  from_tree.PhysicalChemicalProperties = std::move(*physical);
  from_tree.StabilityReactivity = std::move(*stability);
  EXPECT_EQ(json::to_pretty(write(from_tree)), printed);

  // What was written reads back as the same data sheet.
  auto again = read_sds(printed);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(json::to_pretty(write(*again)), printed);
}

}  // namespace
}  // namespace vormell::schema
