// Section 12 of the data sheet: what the product does in the environment,
// one item per substance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"
#include "core/schema/substance_identifiers.hpp"

namespace vormell::schema {

// One ecotoxicity test behind an aquatic result. Like the toxicity test of
// section 11 but shorter and in another order, so the two positional forms
// do not stand in for each other.
struct EcotoxicityTestInfo {
  // Every member is optional, so a test may give any subset. The member list in record_of below
  // sets the keys and their order, not the order of the fields here.
  std::optional<Text> Method;
  // The member is spelt exactly as its key "TestGuidline". The key string in the table is what
  // gets matched, so it must stay as written even if the member is renamed.
  std::optional<Text> TestGuidline;
  std::optional<Text> GLP;
  std::optional<Text> Species;
  std::optional<Text> TestDuration;
  std::optional<Text> Result;
  // This is a number, not text. Its key "Dose/Concentration" contains a slash, which no identifier
  // may hold, so the member uses an underscore and the link between the two exists only in the
  // record_of entry below.
  std::optional<double> Dose_Concentration;
  std::optional<Text> Unit;
  std::optional<Text> TestReference;
  // The type is qualified with schema:: because a member named AdditionalInfo would otherwise
  // change what that name means inside the class, which C++ forbids. The same applies to every
  // Box<schema::...> member in this header whose name equals its type.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// There are ten entries, and every key but "Dose/Concentration" equals its member name. Reordering
// these entries changes the positional form that the section 11 test is kept apart from.
template <>
inline constexpr auto record_of<EcotoxicityTestInfo> = record<EcotoxicityTestInfo>(
    "EcotoxicityTestInfo",
    member("Method", &EcotoxicityTestInfo::Method),
    member("TestGuidline", &EcotoxicityTestInfo::TestGuidline),
    member("GLP", &EcotoxicityTestInfo::GLP),
    member("Species", &EcotoxicityTestInfo::Species),
    member("TestDuration", &EcotoxicityTestInfo::TestDuration),
    member("Result", &EcotoxicityTestInfo::Result),
    member("Dose/Concentration", &EcotoxicityTestInfo::Dose_Concentration),
    member("Unit", &EcotoxicityTestInfo::Unit),
    member("TestReference", &EcotoxicityTestInfo::TestReference),
    member("AdditionalInfo", &EcotoxicityTestInfo::AdditionalInfo));

// One acute or chronic aquatic test result: one layout under two names.
template <class Exposure>
struct AquaticToxicityResultLayout {
  // The key is the lower-case "ecotoxicityTestInfo", matching the member. Each result nests one
  // test record through EcotoxicityTestInfo's own record_of.
  Box<schema::EcotoxicityTestInfo> ecotoxicityTestInfo;
  std::optional<Text> ValueType;
  // This is qualified with schema:: because the member reuses the type's name.
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult =
    AquaticToxicityResultLayout<struct AcuteExposureTag>;
using EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult =
    AquaticToxicityResultLayout<struct ChronicExposureTag>;

// Builds the key table for either result type, so the acute and chronic records keep identical
// keys and differ only in the name passed in. A member added to AquaticToxicityResultLayout has no
// key until it is listed here too.
template <class T>
constexpr auto aquatic_toxicity_result_table(std::string_view name) {
  // This runs in a constant expression because each record_of is constexpr, so record and member
  // must be usable at compile time.
  return record<T>(name,
      member("ecotoxicityTestInfo", &T::ecotoxicityTestInfo),
      member("ValueType", &T::ValueType),
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// AcuteExposureTag does nothing except make this alias a different type from the chronic one.
// Without it, both aliases would name one type and these two specializations would collide. The
// tag is only declared, never defined, which is enough for a template argument.
template <>
inline constexpr auto
    record_of<EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult> =
        aquatic_toxicity_result_table<
            EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult>(
            "EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult");
// This uses the same table as the acute result, under the chronic name; the names are the only
// thing that tells the two results apart.
template <>
inline constexpr auto
    record_of<EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult> =
        aquatic_toxicity_result_table<
            EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult>(
            "EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult");

// The acute and the chronic hazard: one layout, told apart by their results.
template <class ResultItem>
struct AquaticToxicityLayout {
  std::optional<Text> Category;
  std::optional<Text> Rationale;
  // This is a list of the matching result type, so an acute hazard can hold only acute results.
  // Each element is read with that result's own record. std::optional around the vector keeps a
  // missing list apart from an empty one.
  std::optional<std::vector<ResultItem>> Result;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity =
    AquaticToxicityLayout<EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult>;
using EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity =
    AquaticToxicityLayout<EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult>;

// The key table shared by both hazards, built like the result table above. Fields added to
// AquaticToxicityLayout need an entry here as well.
template <class T>
constexpr auto aquatic_toxicity_table(std::string_view name) {
  return record<T>(name,
      member("Category", &T::Category),
      member("Rationale", &T::Rationale),
      member("Result", &T::Result),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// The acute hazard's record; its Result entry leads to the acute result record.
template <>
inline constexpr auto record_of<EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity> =
    aquatic_toxicity_table<EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity>(
        "EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity");
// The chronic hazard's record; it has the same keys as the acute one and a different name.
template <>
inline constexpr auto
    record_of<EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity> =
        aquatic_toxicity_table<
            EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity>(
            "EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity");

// Groups the two hazards under their keys. Unlike most records in this file, it carries no
// AdditionalInfo.
struct EcologicalInformationEcotoxicologicalInformation {
  Box<EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity> AquaticAcuteToxicity;
  Box<EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity>
      AquaticChronicToxicity;
};
// Two keys, each equal to its member name, and each leading to a hazard record through that
// hazard's own record_of.
template <>
inline constexpr auto record_of<EcologicalInformationEcotoxicologicalInformation> =
    record<EcologicalInformationEcotoxicologicalInformation>(
        "EcologicalInformationEcotoxicologicalInformation",
        member("AquaticAcuteToxicity",
               &EcologicalInformationEcotoxicologicalInformation::AquaticAcuteToxicity),
        member("AquaticChronicToxicity",
               &EcologicalInformationEcotoxicologicalInformation::AquaticChronicToxicity));

struct EcologicalInformationPersistenceDegradability {
  std::optional<Text> BiologicalDegradability;
  std::optional<Text> AbioticDegradation;
  // Stored as bool rather than text. Being optional, an unstated answer stays distinct from false.
  std::optional<bool> RapidDegradability;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Four keys in struct order, each equal to its member name.
template <>
inline constexpr auto record_of<EcologicalInformationPersistenceDegradability> =
    record<EcologicalInformationPersistenceDegradability>(
        "EcologicalInformationPersistenceDegradability",
        member("BiologicalDegradability",
               &EcologicalInformationPersistenceDegradability::BiologicalDegradability),
        member("AbioticDegradation",
               &EcologicalInformationPersistenceDegradability::AbioticDegradation),
        member("RapidDegradability",
               &EcologicalInformationPersistenceDegradability::RapidDegradability),
        member("AdditionalInfo", &EcologicalInformationPersistenceDegradability::AdditionalInfo));

using EcologicalInformationBioaccumulationBioconcentrationFactor =
    RangeWithNoteLayout<struct BioconcentrationFactorTag>;
// BioconcentrationFactorTag gives the shared range-with-note layout a type of its own, so this
// specialization and this name belong to section 12 alone.
template <>
inline constexpr auto record_of<EcologicalInformationBioaccumulationBioconcentrationFactor> =
    range_with_note_table<EcologicalInformationBioaccumulationBioconcentrationFactor>(
        "EcologicalInformationBioaccumulationBioconcentrationFactor");

// Its text member has the key that the record itself has in the item.
struct EcologicalInformationBioaccumulation {
  Box<EcologicalInformationBioaccumulationBioconcentrationFactor> BioconcentrationFactor;
  // A plain number with no unit or range record around it, unlike the bioconcentration factor
  // above.
  std::optional<double> LogKoW;
  std::optional<Text> Bioaccumulation;
  std::optional<Text> TestReference;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Five keys in struct order, each equal to its member name.
template <>
inline constexpr auto record_of<EcologicalInformationBioaccumulation> =
    record<EcologicalInformationBioaccumulation>(
        "EcologicalInformationBioaccumulation",
        member("BioconcentrationFactor", &EcologicalInformationBioaccumulation::BioconcentrationFactor),
        member("LogKoW", &EcologicalInformationBioaccumulation::LogKoW),
        member("Bioaccumulation", &EcologicalInformationBioaccumulation::Bioaccumulation),
        member("TestReference", &EcologicalInformationBioaccumulation::TestReference),
        member("AdditionalInfo", &EcologicalInformationBioaccumulation::AdditionalInfo));

// Both coefficients reuse the shared numeric range record. This record has no reference or note of
// its own; those sit one level up in Mobility.
struct EcologicalInformationMobilityAdsorptionCoefficient {
  Box<NumericRangeWithUnitAndQualifier> KoC;
  Box<NumericRangeWithUnitAndQualifier> Kd;
};
// Two keys, "KoC" and "Kd", written exactly as the members are.
template <>
inline constexpr auto record_of<EcologicalInformationMobilityAdsorptionCoefficient> =
    record<EcologicalInformationMobilityAdsorptionCoefficient>(
        "EcologicalInformationMobilityAdsorptionCoefficient",
        member("KoC", &EcologicalInformationMobilityAdsorptionCoefficient::KoC),
        member("Kd", &EcologicalInformationMobilityAdsorptionCoefficient::Kd));

struct EcologicalInformationMobility {
  // A single coefficient record rather than a list.
  Box<EcologicalInformationMobilityAdsorptionCoefficient> AdsorptionCoefficient;
  std::optional<Text> Mobility;
  std::optional<Text> TestReference;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Four keys in struct order, each equal to its member name.
template <>
inline constexpr auto record_of<EcologicalInformationMobility> =
    record<EcologicalInformationMobility>(
        "EcologicalInformationMobility",
        member("AdsorptionCoefficient", &EcologicalInformationMobility::AdsorptionCoefficient),
        member("Mobility", &EcologicalInformationMobility::Mobility),
        member("TestReference", &EcologicalInformationMobility::TestReference),
        member("AdditionalInfo", &EcologicalInformationMobility::AdditionalInfo));

struct EcologicalInformationHazardousOzoneLayer {
  std::optional<Text> Category;
  std::optional<Text> Rationale;
  // A flag stored as bool; being optional, an unstated value is distinct from false.
  std::optional<bool> AnnexMontrealProtocol;
  // A plain number with no unit record.
  std::optional<double> OzoneDepletionPotential;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Five keys in struct order, each equal to its member name.
template <>
inline constexpr auto record_of<EcologicalInformationHazardousOzoneLayer> =
    record<EcologicalInformationHazardousOzoneLayer>(
        "EcologicalInformationHazardousOzoneLayer",
        member("Category", &EcologicalInformationHazardousOzoneLayer::Category),
        member("Rationale", &EcologicalInformationHazardousOzoneLayer::Rationale),
        member("AnnexMontrealProtocol",
               &EcologicalInformationHazardousOzoneLayer::AnnexMontrealProtocol),
        member("OzoneDepletionPotential",
               &EcologicalInformationHazardousOzoneLayer::OzoneDepletionPotential),
        member("AdditionalInfo", &EcologicalInformationHazardousOzoneLayer::AdditionalInfo));

// One item of the section: one substance.
struct EcologicalInformation {
  std::optional<Text> CompositionType;
  // This is qualified with schema:: for the same reason as AdditionalInfo: the member reuses its
  // type's name.
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  // The five sub-records sit under keys that drop the EcologicalInformation prefix of their type
  // names. For example, the type EcologicalInformationMobility sits under the key "Mobility".
  Box<EcologicalInformationEcotoxicologicalInformation> EcotoxicologicalInformation;
  Box<EcologicalInformationPersistenceDegradability> PersistenceDegradability;
  Box<EcologicalInformationBioaccumulation> Bioaccumulation;
  Box<EcologicalInformationMobility> Mobility;
  Box<EcologicalInformationHazardousOzoneLayer> HazardousOzoneLayer;
  std::optional<Text> AdditionalEcotoxInformation;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Nine keys, one per member, in struct order. This is the record that reads one item of the
// section and, through its entries, every record listed below it.
template <>
inline constexpr auto record_of<EcologicalInformation> = record<EcologicalInformation>(
    "EcologicalInformation",
    member("CompositionType", &EcologicalInformation::CompositionType),
    member("SubstanceIdentifiers", &EcologicalInformation::SubstanceIdentifiers),
    member("EcotoxicologicalInformation", &EcologicalInformation::EcotoxicologicalInformation),
    member("PersistenceDegradability", &EcologicalInformation::PersistenceDegradability),
    member("Bioaccumulation", &EcologicalInformation::Bioaccumulation),
    member("Mobility", &EcologicalInformation::Mobility),
    member("HazardousOzoneLayer", &EcologicalInformation::HazardousOzoneLayer),
    member("AdditionalEcotoxInformation", &EcologicalInformation::AdditionalEcotoxInformation),
    member("AdditionalInfo", &EcologicalInformation::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and ecological_information.cpp compiles them.
#define VORMELL_ECOLOGICAL_INFORMATION_RECORDS(X) \
  X(EcotoxicityTestInfo) \
  X(EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult) \
  X(EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult) \
  X(EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity) \
  X(EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity) \
  X(EcologicalInformationEcotoxicologicalInformation) \
  X(EcologicalInformationPersistenceDegradability) \
  X(EcologicalInformationBioaccumulationBioconcentrationFactor) \
  X(EcologicalInformationBioaccumulation) \
  X(EcologicalInformationMobilityAdsorptionCoefficient) \
  X(EcologicalInformationMobility) \
  X(EcologicalInformationHazardousOzoneLayer) \
  X(EcologicalInformation)
// Expands the list once for each of its 13 records, which match the 13 record_of specializations
// above. A record added to this file needs its own line in the list to get a declared reader and
// writer.
VORMELL_ECOLOGICAL_INFORMATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
