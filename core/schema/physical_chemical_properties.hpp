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
  std::optional<double> Temperature;
  std::optional<std::string> Unit;
  std::optional<std::string> OtherCondition;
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

template <class T>
constexpr auto temperature_condition_table(std::string_view name) {
  return record<T>(name,
      member("Temperature", &T::Temperature),
      member("Unit", &T::Unit),
      member("OtherCondition", &T::OtherCondition));
}
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesVapourPressureCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesVapourPressureCondition>(
        "PhysicalChemicalPropertiesVapourPressureCondition");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPartitionCoefficientCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesPartitionCoefficientCondition>(
        "PhysicalChemicalPropertiesPartitionCoefficientCondition");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPhValueCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesPhValueCondition>(
        "PhysicalChemicalPropertiesPhValueCondition");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDynamicViscosityCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesDynamicViscosityCondition>(
        "PhysicalChemicalPropertiesDynamicViscosityCondition");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition>(
        "PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition> =
    temperature_condition_table<PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition>(
        "PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition");

template <class Property>
struct PressureConditionLayout {
  std::optional<double> PressureValue;
  std::optional<std::string> Unit;
  std::optional<std::string> OtherCondition;
};
using PhysicalChemicalPropertiesBoilingPointRelatedCondition =
    PressureConditionLayout<struct BoilingPointTag>;
using PhysicalChemicalPropertiesMeltingPointRelatedCondition =
    PressureConditionLayout<struct MeltingPointTag>;

template <class T>
constexpr auto pressure_condition_table(std::string_view name) {
  return record<T>(name,
      member("PressureValue", &T::PressureValue),
      member("Unit", &T::Unit),
      member("OtherCondition", &T::OtherCondition));
}
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBoilingPointRelatedCondition> =
    pressure_condition_table<PhysicalChemicalPropertiesBoilingPointRelatedCondition>(
        "PhysicalChemicalPropertiesBoilingPointRelatedCondition");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesMeltingPointRelatedCondition> =
    pressure_condition_table<PhysicalChemicalPropertiesMeltingPointRelatedCondition>(
        "PhysicalChemicalPropertiesMeltingPointRelatedCondition");

// A measured value whose condition is free text, taken also as lines.
template <class Property>
struct MeasuredTextConditionLayout {
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<std::string> Method;
  std::optional<std::string> Condition;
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

template <class T>
constexpr auto measured_text_condition_table(std::string_view name) {
  return record<T>(name,
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member<JoinedLines>("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesFlashPoint> =
    measured_text_condition_table<PhysicalChemicalPropertiesFlashPoint>(
        "PhysicalChemicalPropertiesFlashPoint");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesAutoignitionTemperature> =
    measured_text_condition_table<PhysicalChemicalPropertiesAutoignitionTemperature>(
        "PhysicalChemicalPropertiesAutoignitionTemperature");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDecompositionTemperature> =
    measured_text_condition_table<PhysicalChemicalPropertiesDecompositionTemperature>(
        "PhysicalChemicalPropertiesDecompositionTemperature");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesRelativeVapourDensity> =
    measured_text_condition_table<PhysicalChemicalPropertiesRelativeVapourDensity>(
        "PhysicalChemicalPropertiesRelativeVapourDensity");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesRadioactivity> =
    measured_text_condition_table<PhysicalChemicalPropertiesRadioactivity>(
        "PhysicalChemicalPropertiesRadioactivity");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBulkDensity> =
    measured_text_condition_table<PhysicalChemicalPropertiesBulkDensity>(
        "PhysicalChemicalPropertiesBulkDensity");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBurningPersistence> =
    measured_text_condition_table<PhysicalChemicalPropertiesBurningPersistence>(
        "PhysicalChemicalPropertiesBurningPersistence");

// A measured value whose condition is a record; the condition's type tells
// the records of this layout apart.
template <class ConditionRecord>
struct MeasuredConditionRecordLayout {
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<std::string> Method;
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

template <class T>
constexpr auto measured_condition_record_table(std::string_view name) {
  return record<T>(name,
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPhValue> =
    measured_condition_record_table<PhysicalChemicalPropertiesPhValue>(
        "PhysicalChemicalPropertiesPhValue");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesPartitionCoefficient> =
    measured_condition_record_table<PhysicalChemicalPropertiesPartitionCoefficient>(
        "PhysicalChemicalPropertiesPartitionCoefficient");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesVapourPressure> =
    measured_condition_record_table<PhysicalChemicalPropertiesVapourPressure>(
        "PhysicalChemicalPropertiesVapourPressure");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilitiesWaterSolubility> =
    measured_condition_record_table<PhysicalChemicalPropertiesSolubilitiesWaterSolubility>(
        "PhysicalChemicalPropertiesSolubilitiesWaterSolubility");

// A named measured value (what was measured comes first), condition as text.
template <class Property>
struct NamedMeasuredTextConditionLayout {
  std::optional<std::string> ItemName;
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<std::string> Method;
  std::optional<std::string> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using PhysicalChemicalPropertiesExplosionLimit =
    NamedMeasuredTextConditionLayout<struct ExplosionLimitTag>;
using PhysicalChemicalPropertiesDensities = NamedMeasuredTextConditionLayout<struct DensitiesTag>;
using PhysicalChemicalPropertiesOtherPhysicalChemicalProperty =
    NamedMeasuredTextConditionLayout<struct OtherPropertyTag>;
using PhysicalChemicalPropertiesParticleSizeItemName =
    NamedMeasuredTextConditionLayout<struct ParticleSizeTag>;

template <class T>
constexpr auto named_measured_text_condition_table(std::string_view name) {
  return record<T>(name,
      member("ItemName", &T::ItemName),
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member<JoinedLines>("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesExplosionLimit> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesExplosionLimit>(
        "PhysicalChemicalPropertiesExplosionLimit");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDensities> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesDensities>(
        "PhysicalChemicalPropertiesDensities");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesOtherPhysicalChemicalProperty> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesOtherPhysicalChemicalProperty>(
        "PhysicalChemicalPropertiesOtherPhysicalChemicalProperty");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesParticleSizeItemName> =
    named_measured_text_condition_table<PhysicalChemicalPropertiesParticleSizeItemName>(
        "PhysicalChemicalPropertiesParticleSizeItemName");

// A named measured value whose condition is a record.
template <class ConditionRecord>
struct NamedMeasuredConditionRecordLayout {
  std::optional<std::string> ItemName;
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<std::string> Method;
  Box<ConditionRecord> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using PhysicalChemicalPropertiesBoilingPointRelated =
    NamedMeasuredConditionRecordLayout<PhysicalChemicalPropertiesBoilingPointRelatedCondition>;
using PhysicalChemicalPropertiesMeltingPointRelated =
    NamedMeasuredConditionRecordLayout<PhysicalChemicalPropertiesMeltingPointRelatedCondition>;
using PhysicalChemicalPropertiesDynamicViscosity =
    NamedMeasuredConditionRecordLayout<PhysicalChemicalPropertiesDynamicViscosityCondition>;

template <class T>
constexpr auto named_measured_condition_record_table(std::string_view name) {
  return record<T>(name,
      member("ItemName", &T::ItemName),
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("Method", &T::Method),
      member("Condition", &T::Condition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBoilingPointRelated> =
    named_measured_condition_record_table<PhysicalChemicalPropertiesBoilingPointRelated>(
        "PhysicalChemicalPropertiesBoilingPointRelated");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesMeltingPointRelated> =
    named_measured_condition_record_table<PhysicalChemicalPropertiesMeltingPointRelated>(
        "PhysicalChemicalPropertiesMeltingPointRelated");
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesDynamicViscosity> =
    named_measured_condition_record_table<PhysicalChemicalPropertiesDynamicViscosity>(
        "PhysicalChemicalPropertiesDynamicViscosity");

// A solubility in another solvent: the water layout behind its solvent.
struct PhysicalChemicalPropertiesSolubilitiesOtherSolubility {
  std::optional<std::string> Solvent;
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  std::optional<std::string> Method;
  Box<PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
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

struct PhysicalChemicalPropertiesSolubilities {
  std::optional<std::vector<PhysicalChemicalPropertiesSolubilitiesWaterSolubility>> WaterSolubility;
  std::optional<std::vector<PhysicalChemicalPropertiesSolubilitiesOtherSolubility>> OtherSolubility;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesSolubilities> =
    record<PhysicalChemicalPropertiesSolubilities>(
        "PhysicalChemicalPropertiesSolubilities",
        member("WaterSolubility", &PhysicalChemicalPropertiesSolubilities::WaterSolubility),
        member("OtherSolubility", &PhysicalChemicalPropertiesSolubilities::OtherSolubility),
        member("AdditionalInfo", &PhysicalChemicalPropertiesSolubilities::AdditionalInfo));

using PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold =
    RangeWithNoteLayout<struct OdourThresholdTag>;
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold> =
    range_with_note_table<PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold>(
        "PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold");

// State, colour and odour are plain texts: an object under one of them is
// refused here (the model answers' clean-up flattens it before reading).
struct PhysicalChemicalPropertiesBasePhysicalChemicalProperties {
  std::optional<std::string> PhysicalState;
  std::optional<std::string> Colour;
  std::optional<std::string> Odour;
  Box<PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold> OdourThreshold;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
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
  std::optional<std::vector<PhysicalChemicalPropertiesParticleSizeItemName>> ItemName;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<PhysicalChemicalPropertiesParticleSize> =
    record<PhysicalChemicalPropertiesParticleSize>(
        "PhysicalChemicalPropertiesParticleSize",
        member("ItemName", &PhysicalChemicalPropertiesParticleSize::ItemName),
        member("AdditionalInfo", &PhysicalChemicalPropertiesParticleSize::AdditionalInfo));

struct PhysicalChemicalProperties {
  Box<PhysicalChemicalPropertiesBasePhysicalChemicalProperties> BasePhysicalChemicalProperties;
  std::optional<std::vector<PhysicalChemicalPropertiesMeltingPointRelated>> MeltingPointRelated;
  std::optional<std::vector<PhysicalChemicalPropertiesBoilingPointRelated>> BoilingPointRelated;
  std::optional<std::vector<std::string>> Flammability;
  std::optional<std::vector<PhysicalChemicalPropertiesExplosionLimit>> ExplosionLimit;
  std::optional<std::vector<PhysicalChemicalPropertiesFlashPoint>> FlashPoint;
  std::optional<std::vector<PhysicalChemicalPropertiesAutoignitionTemperature>> AutoignitionTemperature;
  std::optional<std::vector<PhysicalChemicalPropertiesDecompositionTemperature>> DecompositionTemperature;
  std::optional<std::vector<PhysicalChemicalPropertiesPhValue>> PhValue;
  std::optional<std::vector<PhysicalChemicalPropertiesDynamicViscosity>> DynamicViscosity;
  Box<PhysicalChemicalPropertiesSolubilities> Solubilities;
  std::optional<std::vector<PhysicalChemicalPropertiesPartitionCoefficient>> PartitionCoefficient;
  std::optional<std::vector<PhysicalChemicalPropertiesVapourPressure>> VapourPressure;
  std::optional<std::vector<PhysicalChemicalPropertiesDensities>> Densities;
  std::optional<std::vector<PhysicalChemicalPropertiesRelativeVapourDensity>> RelativeVapourDensity;
  Box<PhysicalChemicalPropertiesParticleSize> ParticleSize;
  std::optional<std::vector<PhysicalChemicalPropertiesRadioactivity>> Radioactivity;
  std::optional<std::vector<PhysicalChemicalPropertiesBulkDensity>> BulkDensity;
  std::optional<std::vector<PhysicalChemicalPropertiesBurningPersistence>> BurningPersistence;
  std::optional<std::vector<PhysicalChemicalPropertiesOtherPhysicalChemicalProperty>>
      OtherPhysicalChemicalProperty;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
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

}  // namespace vormell::schema

VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesVapourPressureCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesPartitionCoefficientCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesPhValueCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesDynamicViscosityCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesSolubilitiesWaterSolubilityCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesSolubilitiesOtherSolubilityCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesBoilingPointRelatedCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesMeltingPointRelatedCondition);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesFlashPoint);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesAutoignitionTemperature);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesDecompositionTemperature);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesRelativeVapourDensity);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesRadioactivity);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesBulkDensity);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesBurningPersistence);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesPhValue);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesPartitionCoefficient);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesVapourPressure);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesSolubilitiesWaterSolubility);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesExplosionLimit);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesDensities);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesOtherPhysicalChemicalProperty);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesParticleSizeItemName);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesBoilingPointRelated);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesMeltingPointRelated);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesDynamicViscosity);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesSolubilitiesOtherSolubility);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesSolubilities);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesBasePhysicalChemicalProperties);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalPropertiesParticleSize);
VORMELL_EXTERN_RECORD(vormell::schema::PhysicalChemicalProperties);
