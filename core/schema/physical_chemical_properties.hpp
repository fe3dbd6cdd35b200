// Section 9 of the data sheet: physical and chemical properties.
//
// Most of its records are measured values of a few shapes, so they are
// declared as layouts with one name per record: each record type stays its
// own type, and messages name the record that was read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// Conditions of a measurement: a temperature (or, for the boiling and
// melting points, a pressure), its unit and anything else as free text.
template <class Property>
struct TemperatureConditionLayout {
  // Read by the plain number reader that its double type selects, and keyed Temperature in the
  // table that the builder below gives all six aliases of this layout.
  std::optional<double> Temperature;
  // Text takes its memory from the reader's arena when one was given, so a condition read into an
  // arena must be copied, not moved, out of it if the arena may end first.
  std::optional<Text> Unit;
  // Read by the strict text reader, so it takes one string only, unlike the conditions of the
  // text-condition layouts further down, which also take lines.
  std::optional<Text> OtherCondition;
};
using PhysicalChemicalPropertiesVapourPressureCondition =
    TemperatureConditionLayout<struct VapourPressureTag>;
using PhysicalChemicalPropertiesPartitionCoefficientCondition =
    TemperatureConditionLayout<struct PartitionCoefficientTag>;
using PhysicalChemicalPropertiesPhValueCondition = TemperatureConditionLayout<struct PhValueTag>;
using PhysicalChemicalPropertiesDynamicViscosityCondition =
    TemperatureConditionLayout<struct DynamicViscosityTag>;
using PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition =
    TemperatureConditionLayout<struct WaterSolubilityTag>;
using PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition =
    TemperatureConditionLayout<struct OtherSolubilityTag>;

// Builds the table of any TemperatureConditionLayout alias. record() checks at compile time that
// the table names every member of T, so a member added to the layout must be added here too, or
// every specialisation below fails to build.
template <class T>
constexpr auto temperature_condition_table(std::string_view name) {
  // The name is a parameter so that each alias's table carries the alias's own name, and so
  // messages read, for example, struct PhysicalChemicalPropertiesPhValueCondition and not the
  // layout's name.
  return record<T>(name,
      member("Temperature", &T::Temperature),
      member("Unit", &T::Unit),
      member("OtherCondition", &T::OtherCondition));
}
// A specialisation per alias works only because each alias is its own type through its tag. Two
// aliases sharing one tag would be one type, and the second specialisation would be a
// redefinition.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesVapourPressureCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesVapourPressureCondition>(
        "PhysicalChemicalPropertiesVapourPressureCondition");
// Same builder and keys as the vapour pressure condition; only the recorded name differs.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPartitionCoefficientCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesPartitionCoefficientCondition>(
        "PhysicalChemicalPropertiesPartitionCoefficientCondition");
// The condition record held, boxed, by PhysicalChemicalPropertiesPhValue below.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPhValueCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesPhValueCondition>(
        "PhysicalChemicalPropertiesPhValueCondition");
// The dynamic viscosity's condition, which the named record-condition layout holds further down.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDynamicViscosityCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesDynamicViscosityCondition>(
        "PhysicalChemicalPropertiesDynamicViscosityCondition");
// Water solubility's condition. It shares the layout with the other-solubility condition, but
// their tags keep the two apart as types and as tables.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition>(
        "PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition");
// The Condition of PhysicalChemicalPropertiesSolubilitiesOtherSolubility, the one measured record
// below that is not built from a layout.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition>(
        "PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition");

// Same shape as the temperature layout, but the number is keyed PressureValue, so it takes a table
// builder of its own; only the boiling and melting point conditions use it.
template <class Property>
struct PressureConditionLayout {
  // A number read through the double reader; the table keys it PressureValue, the member's own
  // name.
  std::optional<double> PressureValue;
  // The unit that goes with PressureValue, as strict text.
  std::optional<Text> Unit;
  std::optional<Text> OtherCondition;
};
using PhysicalChemicalPropertiesBoilingPointRelatedCondition =
    PressureConditionLayout<struct BoilingPointTag>;
using PhysicalChemicalPropertiesMeltingPointRelatedCondition =
    PressureConditionLayout<struct MeltingPointTag>;

// Builds the table of either pressure alias. As with the temperature builder, a member added to
// the layout must be named here as well, or record()'s check fails the build.
template <class T>
constexpr auto pressure_condition_table(std::string_view name) {
  // Keys follow member order, which fixes the element order of the positional (array) form and the
  // order of compact text.
  return record<T>(name,
      member("PressureValue", &T::PressureValue),
      member("Unit", &T::Unit),
      member("OtherCondition", &T::OtherCondition));
}
// The boiling point's condition, held boxed as the Condition of
// PhysicalChemicalPropertiesBoilingPointRelated.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBoilingPointRelatedCondition> =
    pressure_condition_table<PhysicalChemicalPropertiesBoilingPointRelatedCondition>(
        "PhysicalChemicalPropertiesBoilingPointRelatedCondition");
// The melting point's condition; only its tag makes it a type apart from the boiling point's.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesMeltingPointRelatedCondition> =
    pressure_condition_table<PhysicalChemicalPropertiesMeltingPointRelatedCondition>(
        "PhysicalChemicalPropertiesMeltingPointRelatedCondition");

// A measured value whose condition is free text, taken also as lines.
template <class Property>
struct MeasuredTextConditionLayout {
  // A Box, so an absent range costs one pointer. A reader may place the range in its arena, which
  // must then outlive the record.
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  // Read strictly as one string, not as lines.
  std::optional<Text> Method;
  // Held as one Text. Its table names the JoinedLines reader for this key, so an array of lines is
  // also accepted and joined into it.
  std::optional<Text> Condition;
  // Boxed like the range, so an absent note adds only a pointer to each element of the lists that
  // hold these records.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using PhysicalChemicalPropertiesFlashPoint = MeasuredTextConditionLayout<struct FlashPointTag>;
using PhysicalChemicalPropertiesAutoignitionTemperature =
    MeasuredTextConditionLayout<struct AutoignitionTemperatureTag>;
using PhysicalChemicalPropertiesDecompositionTemperature =
    MeasuredTextConditionLayout<struct DecompositionTemperatureTag>;
using PhysicalChemicalPropertiesRelativeVapourDensity =
    MeasuredTextConditionLayout<struct RelativeVapourDensityTag>;
using PhysicalChemicalPropertiesRadioactivity = MeasuredTextConditionLayout<struct RadioactivityTag>;
using PhysicalChemicalPropertiesBulkDensity = MeasuredTextConditionLayout<struct BulkDensityTag>;
using PhysicalChemicalPropertiesBurningPersistence =
    MeasuredTextConditionLayout<struct BurningPersistenceTag>;

// Builds the table of any MeasuredTextConditionLayout alias. Beyond the member types, it differs
// from the record-condition builder further down only in reading Condition through JoinedLines.
template <class T>
constexpr auto measured_text_condition_table(std::string_view name) {
  // Members in struct order. record() also checks that each member named belongs to T and that
  // none is left out or named twice over the struct's count.
  return record<T>(name,
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member<JoinedLines>("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// Flash point, the first of seven aliases of this layout, each specialised the same way under its
// own name.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesFlashPoint> =
    measured_text_condition_table<PhysicalChemicalPropertiesFlashPoint>(
        "PhysicalChemicalPropertiesFlashPoint");
// Autoignition temperature, built and named in the same way.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesAutoignitionTemperature> =
    measured_text_condition_table<PhysicalChemicalPropertiesAutoignitionTemperature>(
        "PhysicalChemicalPropertiesAutoignitionTemperature");
// Decomposition temperature; its tag alone makes it a type apart from the flash point.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDecompositionTemperature> =
    measured_text_condition_table<PhysicalChemicalPropertiesDecompositionTemperature>(
        "PhysicalChemicalPropertiesDecompositionTemperature");
// Relative vapour density, with the same keys and readers.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesRelativeVapourDensity> =
    measured_text_condition_table<PhysicalChemicalPropertiesRelativeVapourDensity>(
        "PhysicalChemicalPropertiesRelativeVapourDensity");
// Radioactivity, with the same table shape as the flash point under its own name.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesRadioactivity> =
    measured_text_condition_table<PhysicalChemicalPropertiesRadioactivity>(
        "PhysicalChemicalPropertiesRadioactivity");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBulkDensity> =
    measured_text_condition_table<PhysicalChemicalPropertiesBulkDensity>(
        "PhysicalChemicalPropertiesBulkDensity");
// The last alias of this layout. All seven are named once in the measurements list at the end of
// this header, so they are compiled in physical_chemical_measurements.cpp.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBurningPersistence> =
    measured_text_condition_table<PhysicalChemicalPropertiesBurningPersistence>(
        "PhysicalChemicalPropertiesBurningPersistence");

// A measured value whose condition is a record; the condition's type tells
// the records of this layout apart.
template <class ConditionRecord>
struct MeasuredConditionRecordLayout {
  // Boxed range, as in the text-condition layout.
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<Text> Method;
  // The condition is a record of its own, boxed, and read by the plain record reader. There is no
  // JoinedLines form, so it takes an object or the positional array, not lines.
  Box<ConditionRecord> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using PhysicalChemicalPropertiesPhValue =
    MeasuredConditionRecordLayout<PhysicalChemicalPropertiesPhValueCondition>;
using PhysicalChemicalPropertiesPartitionCoefficient =
    MeasuredConditionRecordLayout<PhysicalChemicalPropertiesPartitionCoefficientCondition>;
using PhysicalChemicalPropertiesVapourPressure =
    MeasuredConditionRecordLayout<PhysicalChemicalPropertiesVapourPressureCondition>;
using PhysicalChemicalPropertiesSolubilitiesWaterSolubility =
    MeasuredConditionRecordLayout<PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition>;

// Builds the table of any MeasuredConditionRecordLayout alias. Condition names no reader tag, so
// the plain record reader that follows from Box<ConditionRecord> reads it.
template <class T>
constexpr auto measured_condition_record_table(std::string_view name) {
  // Same keys and order as the text-condition builder, so both shapes read and write under the
  // same keys.
  return record<T>(name,
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// No tag is needed here. PhValue's condition type is the tagged PhValueCondition, so this alias is
// a distinct type too; two measured records sharing one condition type would be one type.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPhValue> =
    measured_condition_record_table<PhysicalChemicalPropertiesPhValue>(
        "PhysicalChemicalPropertiesPhValue");
// Partition coefficient, told apart by its tagged condition record.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPartitionCoefficient> =
    measured_condition_record_table<PhysicalChemicalPropertiesPartitionCoefficient>(
        "PhysicalChemicalPropertiesPartitionCoefficient");
// Vapour pressure, holding the vapour pressure condition.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesVapourPressure> =
    measured_condition_record_table<PhysicalChemicalPropertiesVapourPressure>(
        "PhysicalChemicalPropertiesVapourPressure");
// Water solubility; the section's Solubilities block holds a list of these.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilitiesWaterSolubility> =
    measured_condition_record_table<PhysicalChemicalPropertiesSolubilitiesWaterSolubility>(
        "PhysicalChemicalPropertiesSolubilitiesWaterSolubility");

// A named measured value (what was measured comes first), condition as text.
template <class Property>
struct NamedMeasuredTextConditionLayout {
  // The name of what was measured comes first in the table, so it is element 0 of the positional
  // form.
  std::optional<Text> ItemName;
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  // Strict text, as in the unnamed layouts.
  std::optional<Text> Method;
  // Held as one Text and read through JoinedLines by the builder below.
  std::optional<Text> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using PhysicalChemicalPropertiesExplosionLimit =
    NamedMeasuredTextConditionLayout<struct ExplosionLimitTag>;
using PhysicalChemicalPropertiesDensities = NamedMeasuredTextConditionLayout<struct DensitiesTag>;
using PhysicalChemicalPropertiesOtherPhysicalChemicalProperty =
    NamedMeasuredTextConditionLayout<struct OtherPropertyTag>;
using PhysicalChemicalPropertiesParticleSizeItemName =
    NamedMeasuredTextConditionLayout<struct ParticleSizeTag>;

// Builds the table of any named text-condition alias: the text builder's keys with ItemName first,
// and Condition again through JoinedLines.
template <class T>
constexpr auto named_measured_text_condition_table(std::string_view name) {
  return record<T>(name,
      member("ItemName", &T::ItemName),
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member<JoinedLines>("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// Explosion limits; the section record holds a list of these.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesExplosionLimit> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesExplosionLimit>(
        "PhysicalChemicalPropertiesExplosionLimit");
// Densities, each named by its ItemName.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDensities> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesDensities>(
        "PhysicalChemicalPropertiesDensities");
// The catch-all for other properties; ItemName says which property it is.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesOtherPhysicalChemicalProperty> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesOtherPhysicalChemicalProperty>(
        "PhysicalChemicalPropertiesOtherPhysicalChemicalProperty");
// The element type of PhysicalChemicalPropertiesParticleSize's list, which is itself keyed
// ItemName in that record's table.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesParticleSizeItemName> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesParticleSizeItemName>(
        "PhysicalChemicalPropertiesParticleSizeItemName");

// A named measured value whose condition is a record.
template <class ConditionRecord>
struct NamedMeasuredConditionRecordLayout {
  // ItemName leads, as in the named text layout.
  std::optional<Text> ItemName;
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<Text> Method;
  // A boxed condition record. Its alias's tag is what tells the boiling, melting and viscosity
  // records apart.
  Box<ConditionRecord> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using PhysicalChemicalPropertiesBoilingPointRelated =
    NamedMeasuredConditionRecordLayout<PhysicalChemicalPropertiesBoilingPointRelatedCondition>;
using PhysicalChemicalPropertiesMeltingPointRelated =
    NamedMeasuredConditionRecordLayout<PhysicalChemicalPropertiesMeltingPointRelatedCondition>;
using PhysicalChemicalPropertiesDynamicViscosity =
    NamedMeasuredConditionRecordLayout<PhysicalChemicalPropertiesDynamicViscosityCondition>;

// Builds the table of any named record-condition alias, with ItemName first and Condition read by
// the plain record reader.
template <class T>
constexpr auto named_measured_condition_record_table(std::string_view name) {
  return record<T>(name,
      member("ItemName", &T::ItemName),
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// Boiling point with its pressure condition; the section's BoilingPointRelated list holds these.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBoilingPointRelated> =
    named_measured_condition_record_table<PhysicalChemicalPropertiesBoilingPointRelated>(
        "PhysicalChemicalPropertiesBoilingPointRelated");
// Melting point, with a pressure condition of its own type.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesMeltingPointRelated> =
    named_measured_condition_record_table<PhysicalChemicalPropertiesMeltingPointRelated>(
        "PhysicalChemicalPropertiesMeltingPointRelated");
// Unlike boiling and melting points, dynamic viscosity's condition is a temperature-layout record.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDynamicViscosity> =
    named_measured_condition_record_table<PhysicalChemicalPropertiesDynamicViscosity>(
        "PhysicalChemicalPropertiesDynamicViscosity");

// A solubility in another solvent: the water layout behind its solvent.
struct PhysicalChemicalPropertiesSolubilitiesOtherSolubility {
  // Solvent leads the table. No layout above has this extra leading member, so the record takes a
  // struct and table of its own.
  std::optional<Text> Solvent;
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<Text> Method;
  // The other-solubility condition, a temperature-layout record boxed like the others.
  Box<PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The table must name all five members in struct order; leaving one out fails the build through
// record()'s check.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilitiesOtherSolubility> =
    record<PhysicalChemicalPropertiesSolubilitiesOtherSolubility>(
        "PhysicalChemicalPropertiesSolubilitiesOtherSolubility",
        member("Solvent", &PhysicalChemicalPropertiesSolubilitiesOtherSolubility::Solvent),
        member("NumericRangeWithUnitAndQualifier",
               &PhysicalChemicalPropertiesSolubilitiesOtherSolubility::NumericRangeWithUnitAndQualifier),
        member("Method", &PhysicalChemicalPropertiesSolubilitiesOtherSolubility::Method),
        member("Condition", &PhysicalChemicalPropertiesSolubilitiesOtherSolubility::Condition),
        member("AdditionalInfo",
               &PhysicalChemicalPropertiesSolubilitiesOtherSolubility::AdditionalInfo));

// The two solubility lists and a note, each of which may be absent.
struct PhysicalChemicalPropertiesSolubilities {
  // Water solubilities, each holding its own boxed condition record.
  std::optional<std::vector<PhysicalChemicalPropertiesSolubilitiesWaterSolubility>> WaterSolubility;
  // Solubilities in other solvents, each naming its solvent first.
  std::optional<std::vector<PhysicalChemicalPropertiesSolubilitiesOtherSolubility>> OtherSolubility;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Compiled in physical_chemical_properties.cpp, while its water-solubility elements are compiled
// in the measurements file.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilities> =
    record<PhysicalChemicalPropertiesSolubilities>(
        "PhysicalChemicalPropertiesSolubilities",
        member("WaterSolubility", &PhysicalChemicalPropertiesSolubilities::WaterSolubility),
        member("OtherSolubility", &PhysicalChemicalPropertiesSolubilities::OtherSolubility),
        member("AdditionalInfo", &PhysicalChemicalPropertiesSolubilities::AdditionalInfo));

using PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold =
    RangeWithNoteLayout<struct OdourThresholdTag>;
// Specialised like the layouts above: the alias's tag gives it a type of its own, and the table
// carries its full name.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold> =
    range_with_note_table<PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold>(
        "PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold");

// State, colour and odour are plain texts: an object under one of them is
// refused here (the model answers' clean-up flattens it before reading).
struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties {
  // Plain text through the strict reader, so an object under this key fails the read.
  std::optional<Text> PhysicalState;
  std::optional<Text> Colour;
  std::optional<Text> Odour;
  // A boxed range-with-note record; it costs a pointer when absent.
  Box<PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold> OdourThreshold;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Table in struct order, with all five members named.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBasePhysicalChemicalProperties> =
    record<PhysicalChemicalPropertiesBasePhysicalChemicalProperties>(
        "PhysicalChemicalPropertiesBasePhysicalChemicalProperties",
        member("PhysicalState", &PhysicalChemicalPropertiesBasePhysicalChemicalProperties::PhysicalState),
        member("Colour", &PhysicalChemicalPropertiesBasePhysicalChemicalProperties::Colour),
        member("Odour", &PhysicalChemicalPropertiesBasePhysicalChemicalProperties::Odour),
        member("OdourThreshold",
               &PhysicalChemicalPropertiesBasePhysicalChemicalProperties::OdourThreshold),
        member("AdditionalInfo",
               &PhysicalChemicalPropertiesBasePhysicalChemicalProperties::AdditionalInfo));

// Its ItemName is the list of measured sizes, each with an ItemName of its own.
struct PhysicalChemicalPropertiesParticleSize {
  // A list whose elements are named text-condition records, each read through that record's own
  // table.
  std::optional<std::vector<PhysicalChemicalPropertiesParticleSizeItemName>> ItemName;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Two members, both named, as record()'s check requires.
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesParticleSize> =
    record<PhysicalChemicalPropertiesParticleSize>(
        "PhysicalChemicalPropertiesParticleSize",
        member("ItemName", &PhysicalChemicalPropertiesParticleSize::ItemName),
        member("AdditionalInfo", &PhysicalChemicalPropertiesParticleSize::AdditionalInfo));

// The section record. Single blocks are boxed and repeated measurements are optional vectors, so a
// sheet with no section 9 data is a struct of absent members.
struct PhysicalChemicalProperties {
  // Boxed: absent costs one pointer.
  Box<PhysicalChemicalPropertiesBasePhysicalChemicalProperties> BasePhysicalChemicalProperties;
  std::optional<std::vector<PhysicalChemicalPropertiesMeltingPointRelated>> MeltingPointRelated;
  std::optional<std::vector<PhysicalChemicalPropertiesBoilingPointRelated>> BoilingPointRelated;
  // A TextList read by StringOrMixedList in the table, so it is built from strings and objects
  // alike.
  std::optional<TextList> Flammability;
  std::optional<std::vector<PhysicalChemicalPropertiesExplosionLimit>> ExplosionLimit;
  std::optional<std::vector<PhysicalChemicalPropertiesFlashPoint>> FlashPoint;
  std::optional<std::vector<PhysicalChemicalPropertiesAutoignitionTemperature>> AutoignitionTemperature;
  std::optional<std::vector<PhysicalChemicalPropertiesDecompositionTemperature>> DecompositionTemperature;
  // Each pH value element holds a boxed PhValueCondition record.
  std::optional<std::vector<PhysicalChemicalPropertiesPhValue>> PhValue;
  std::optional<std::vector<PhysicalChemicalPropertiesDynamicViscosity>> DynamicViscosity;
  // One boxed block, not a list, holding the two solubility lists.
  Box<PhysicalChemicalPropertiesSolubilities> Solubilities;
  std::optional<std::vector<PhysicalChemicalPropertiesPartitionCoefficient>> PartitionCoefficient;
  std::optional<std::vector<PhysicalChemicalPropertiesVapourPressure>> VapourPressure;
  std::optional<std::vector<PhysicalChemicalPropertiesDensities>> Densities;
  std::optional<std::vector<PhysicalChemicalPropertiesRelativeVapourDensity>> RelativeVapourDensity;
  // One boxed block, whose ItemName member is the list of sizes.
  Box<PhysicalChemicalPropertiesParticleSize> ParticleSize;
  std::optional<std::vector<PhysicalChemicalPropertiesRadioactivity>> Radioactivity;
  std::optional<std::vector<PhysicalChemicalPropertiesBulkDensity>> BulkDensity;
  std::optional<std::vector<PhysicalChemicalPropertiesBurningPersistence>> BurningPersistence;
  // The catch-all list of named records with a text condition.
  std::optional<std::vector<PhysicalChemicalPropertiesOtherPhysicalChemicalProperty>>
      OtherPhysicalChemicalProperty;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Table order is member order, so reordering members changes the element order of the positional
// form and of compact text. record() fails the build if any of the 21 members is left out.
template <>
inline constexpr auto record_of<PhysicalChemicalProperties> = record<PhysicalChemicalProperties>(
    "PhysicalChemicalProperties",
    member("BasePhysicalChemicalProperties", &PhysicalChemicalProperties::BasePhysicalChemicalProperties),
    member("MeltingPointRelated", &PhysicalChemicalProperties::MeltingPointRelated),
    member("BoilingPointRelated", &PhysicalChemicalProperties::BoilingPointRelated),
    member<StringOrMixedList>("Flammability", &PhysicalChemicalProperties::Flammability),
    member("ExplosionLimit", &PhysicalChemicalProperties::ExplosionLimit),
    member("FlashPoint", &PhysicalChemicalProperties::FlashPoint),
    member("AutoignitionTemperature", &PhysicalChemicalProperties::AutoignitionTemperature),
    member("DecompositionTemperature", &PhysicalChemicalProperties::DecompositionTemperature),
    member("PhValue", &PhysicalChemicalProperties::PhValue),
    member("DynamicViscosity", &PhysicalChemicalProperties::DynamicViscosity),
    member("Solubilities", &PhysicalChemicalProperties::Solubilities),
    member("PartitionCoefficient", &PhysicalChemicalProperties::PartitionCoefficient),
    member("VapourPressure", &PhysicalChemicalProperties::VapourPressure),
    member("Densities", &PhysicalChemicalProperties::Densities),
    member("RelativeVapourDensity", &PhysicalChemicalProperties::RelativeVapourDensity),
    member("ParticleSize", &PhysicalChemicalProperties::ParticleSize),
    member("Radioactivity", &PhysicalChemicalProperties::Radioactivity),
    member("BulkDensity", &PhysicalChemicalProperties::BulkDensity),
    member("BurningPersistence", &PhysicalChemicalProperties::BurningPersistence),
    member("OtherPhysicalChemicalProperty", &PhysicalChemicalProperties::OtherPhysicalChemicalProperty),
    member("AdditionalInfo", &PhysicalChemicalProperties::AdditionalInfo));

// The records compiled in physical_chemical_measurements.cpp, each named once.
#define VORMELL_PHYSICAL_CHEMICAL_MEASUREMENTS_RECORDS(X) \
  X(PhysicalChemicalPropertiesVapourPressureCondition) \
  X(PhysicalChemicalPropertiesPartitionCoefficientCondition) \
  X(PhysicalChemicalPropertiesPhValueCondition) \
  X(PhysicalChemicalPropertiesDynamicViscosityCondition) \
  X(PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition) \
  X(PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition) \
  X(PhysicalChemicalPropertiesBoilingPointRelatedCondition) \
  X(PhysicalChemicalPropertiesMeltingPointRelatedCondition) \
  X(PhysicalChemicalPropertiesFlashPoint) \
  X(PhysicalChemicalPropertiesAutoignitionTemperature) \
  X(PhysicalChemicalPropertiesDecompositionTemperature) \
  X(PhysicalChemicalPropertiesRelativeVapourDensity) \
  X(PhysicalChemicalPropertiesRadioactivity) \
  X(PhysicalChemicalPropertiesBulkDensity) \
  X(PhysicalChemicalPropertiesBurningPersistence) \
  X(PhysicalChemicalPropertiesPhValue) \
  X(PhysicalChemicalPropertiesPartitionCoefficient) \
  X(PhysicalChemicalPropertiesVapourPressure) \
  X(PhysicalChemicalPropertiesSolubilitiesWaterSolubility)

// The records compiled in physical_chemical_properties.cpp, each named once.
#define VORMELL_PHYSICAL_CHEMICAL_PROPERTIES_RECORDS(X) \
  X(PhysicalChemicalPropertiesExplosionLimit) \
  X(PhysicalChemicalPropertiesDensities) \
  X(PhysicalChemicalPropertiesOtherPhysicalChemicalProperty) \
  X(PhysicalChemicalPropertiesParticleSizeItemName) \
  X(PhysicalChemicalPropertiesBoilingPointRelated) \
  X(PhysicalChemicalPropertiesMeltingPointRelated) \
  X(PhysicalChemicalPropertiesDynamicViscosity) \
  X(PhysicalChemicalPropertiesSolubilitiesOtherSolubility) \
  X(PhysicalChemicalPropertiesSolubilities) \
  X(PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold) \
  X(PhysicalChemicalPropertiesBasePhysicalChemicalProperties) \
  X(PhysicalChemicalPropertiesParticleSize) \
  X(PhysicalChemicalProperties)
// Declares, for each record of both lists, its seven entry points and its box's copy and end as
// extern, so a file that includes this header uses the ones compiled in the two .cpp files instead
// of compiling them again.
VORMELL_PHYSICAL_CHEMICAL_MEASUREMENTS_RECORDS(VORMELL_EXTERN_RECORD)
VORMELL_PHYSICAL_CHEMICAL_PROPERTIES_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
