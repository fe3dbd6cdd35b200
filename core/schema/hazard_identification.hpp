// Section 2 of the data sheet: the GHS classification and the label.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// Every class member holds the source's own wording: a category, or a phrase
// saying that the class does not apply or cannot be classified.
struct HazardIdentificationClassificationPhysicochemicalEffect {
  std::optional<std::string> Explosives;
  std::optional<std::string> FlammableGases;
  std::optional<std::string> FlammableAerosols;
  std::optional<std::string> OxidisingGases;
  std::optional<std::string> GasesUnderPressure;
  std::optional<std::string> FlammableLiquids;
  std::optional<std::string> FlammableSolids;
  std::optional<std::string> SelfreactiveSubstancesAndMixtures;
  std::optional<std::string> PyrophoricLiquids;
  std::optional<std::string> PyrophoricSolids;
  std::optional<std::string> SelfheatingSubstancesAndMixtures;
  std::optional<std::string> SubstancesWhichInContactWithWaterEmitFlammableGases;
  std::optional<std::string> OxidisingLiquids;
  std::optional<std::string> OxidisingSolids;
  std::optional<std::string> OrganicPeroxides;
  std::optional<std::string> CorrosiveToMetals;
  std::optional<std::string> DesensitizedExplosives;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationClassificationPhysicochemicalEffect> =
    record<HazardIdentificationClassificationPhysicochemicalEffect>(
        "HazardIdentificationClassificationPhysicochemicalEffect",
        member("Explosives", &HazardIdentificationClassificationPhysicochemicalEffect::Explosives),
        member("FlammableGases",
               &HazardIdentificationClassificationPhysicochemicalEffect::FlammableGases),
        member("FlammableAerosols",
               &HazardIdentificationClassificationPhysicochemicalEffect::FlammableAerosols),
        member("OxidisingGases",
               &HazardIdentificationClassificationPhysicochemicalEffect::OxidisingGases),
        member("GasesUnderPressure",
               &HazardIdentificationClassificationPhysicochemicalEffect::GasesUnderPressure),
        member("FlammableLiquids",
               &HazardIdentificationClassificationPhysicochemicalEffect::FlammableLiquids),
        member("FlammableSolids",
               &HazardIdentificationClassificationPhysicochemicalEffect::FlammableSolids),
        member("SelfreactiveSubstancesAndMixtures",
               &HazardIdentificationClassificationPhysicochemicalEffect::SelfreactiveSubstancesAndMixtures),
        member("PyrophoricLiquids",
               &HazardIdentificationClassificationPhysicochemicalEffect::PyrophoricLiquids),
        member("PyrophoricSolids",
               &HazardIdentificationClassificationPhysicochemicalEffect::PyrophoricSolids),
        member("SelfheatingSubstancesAndMixtures",
               &HazardIdentificationClassificationPhysicochemicalEffect::SelfheatingSubstancesAndMixtures),
        member("SubstancesWhichInContactWithWaterEmitFlammableGases",
               &HazardIdentificationClassificationPhysicochemicalEffect::SubstancesWhichInContactWithWaterEmitFlammableGases),
        member("OxidisingLiquids",
               &HazardIdentificationClassificationPhysicochemicalEffect::OxidisingLiquids),
        member("OxidisingSolids",
               &HazardIdentificationClassificationPhysicochemicalEffect::OxidisingSolids),
        member("OrganicPeroxides",
               &HazardIdentificationClassificationPhysicochemicalEffect::OrganicPeroxides),
        member("CorrosiveToMetals",
               &HazardIdentificationClassificationPhysicochemicalEffect::CorrosiveToMetals),
        member("DesensitizedExplosives",
               &HazardIdentificationClassificationPhysicochemicalEffect::DesensitizedExplosives),
        member("AdditionalInfo",
               &HazardIdentificationClassificationPhysicochemicalEffect::AdditionalInfo));

struct HazardIdentificationClassificationHealthEffectReproductiveToxicity {
  std::optional<std::string> Category;
  std::optional<std::string> Lactation;
};
template <>
inline constexpr auto record_of<HazardIdentificationClassificationHealthEffectReproductiveToxicity> =
    record<HazardIdentificationClassificationHealthEffectReproductiveToxicity>(
        "HazardIdentificationClassificationHealthEffectReproductiveToxicity",
        member("Category",
               &HazardIdentificationClassificationHealthEffectReproductiveToxicity::Category),
        member("Lactation",
               &HazardIdentificationClassificationHealthEffectReproductiveToxicity::Lactation));

// Target-organ classification for single (SE) and repeated (RE) exposure:
// one layout under two names, so that messages name the member's own record.
template <class Exposure>
struct TargetOrganLayout {
  std::optional<std::string> Category;
  std::optional<std::vector<std::string>> TargetOrgan;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE =
    TargetOrganLayout<struct SingleExposureTag>;
using HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE =
    TargetOrganLayout<struct RepeatedExposureTag>;

template <class T>
constexpr auto target_organ_table(std::string_view name) {
  return record<T>(name,
      member("Category", &T::Category),
      member("TargetOrgan", &T::TargetOrgan),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE> =
    target_organ_table<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE>(
        "HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE");
template <>
inline constexpr auto record_of<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE> =
    target_organ_table<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE>(
        "HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE");

struct HazardIdentificationClassificationHealthEffect {
  std::optional<std::string> AcuteToxicityOral;
  std::optional<std::string> AcuteToxicityDermal;
  std::optional<std::string> AcuteToxicityInhalationGas;
  std::optional<std::string> AcuteToxicityInhalationVapour;
  std::optional<std::string> AcuteToxicityInhalationDustOrMist;
  std::optional<std::string> SkinCorrosionIrritation;
  std::optional<std::string> EyeDamageOrIrritation;
  std::optional<std::string> RespiratorySensitisation;
  std::optional<std::string> SkinSensitisation;
  std::optional<std::string> GermCellMutagenicity;
  std::optional<std::string> Carcinogenicity;
  Box<HazardIdentificationClassificationHealthEffectReproductiveToxicity>
      ReproductiveToxicity;
  std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE>>
      SpecificTargetOrganSE;
  std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE>>
      SpecificTargetOrganRE;
  std::optional<std::string> AspirationHazard;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationClassificationHealthEffect> =
    record<HazardIdentificationClassificationHealthEffect>(
        "HazardIdentificationClassificationHealthEffect",
        member("AcuteToxicityOral",
               &HazardIdentificationClassificationHealthEffect::AcuteToxicityOral),
        member("AcuteToxicityDermal",
               &HazardIdentificationClassificationHealthEffect::AcuteToxicityDermal),
        member("AcuteToxicityInhalationGas",
               &HazardIdentificationClassificationHealthEffect::AcuteToxicityInhalationGas),
        member("AcuteToxicityInhalationVapour",
               &HazardIdentificationClassificationHealthEffect::AcuteToxicityInhalationVapour),
        member("AcuteToxicityInhalationDustOrMist",
               &HazardIdentificationClassificationHealthEffect::AcuteToxicityInhalationDustOrMist),
        member("SkinCorrosionIrritation",
               &HazardIdentificationClassificationHealthEffect::SkinCorrosionIrritation),
        member("EyeDamageOrIrritation",
               &HazardIdentificationClassificationHealthEffect::EyeDamageOrIrritation),
        member("RespiratorySensitisation",
               &HazardIdentificationClassificationHealthEffect::RespiratorySensitisation),
        member("SkinSensitisation",
               &HazardIdentificationClassificationHealthEffect::SkinSensitisation),
        member("GermCellMutagenicity",
               &HazardIdentificationClassificationHealthEffect::GermCellMutagenicity),
        member("Carcinogenicity", &HazardIdentificationClassificationHealthEffect::Carcinogenicity),
        member("ReproductiveToxicity",
               &HazardIdentificationClassificationHealthEffect::ReproductiveToxicity),
        member<OneOrMany>("SpecificTargetOrganSE",
               &HazardIdentificationClassificationHealthEffect::SpecificTargetOrganSE),
        member<OneOrMany>("SpecificTargetOrganRE",
               &HazardIdentificationClassificationHealthEffect::SpecificTargetOrganRE),
        member("AspirationHazard",
               &HazardIdentificationClassificationHealthEffect::AspirationHazard),
        member("AdditionalInfo", &HazardIdentificationClassificationHealthEffect::AdditionalInfo));

struct HazardIdentificationClassificationEnvironmentalEffect {
  std::optional<std::string> AquaticToxicityAcute;
  std::optional<std::string> AquaticToxicityChronic;
  std::optional<std::string> HazardousOzoneLayer;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationClassificationEnvironmentalEffect> =
    record<HazardIdentificationClassificationEnvironmentalEffect>(
        "HazardIdentificationClassificationEnvironmentalEffect",
        member("AquaticToxicityAcute",
               &HazardIdentificationClassificationEnvironmentalEffect::AquaticToxicityAcute),
        member("AquaticToxicityChronic",
               &HazardIdentificationClassificationEnvironmentalEffect::AquaticToxicityChronic),
        member("HazardousOzoneLayer",
               &HazardIdentificationClassificationEnvironmentalEffect::HazardousOzoneLayer),
        member("AdditionalInfo",
               &HazardIdentificationClassificationEnvironmentalEffect::AdditionalInfo));

struct HazardIdentificationClassification {
  Box<HazardIdentificationClassificationPhysicochemicalEffect> PhysicochemicalEffect;
  Box<HazardIdentificationClassificationHealthEffect> HealthEffect;
  Box<HazardIdentificationClassificationEnvironmentalEffect> EnvironmentalEffect;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationClassification> =
    record<HazardIdentificationClassification>(
        "HazardIdentificationClassification",
        member("PhysicochemicalEffect", &HazardIdentificationClassification::PhysicochemicalEffect),
        member("HealthEffect", &HazardIdentificationClassification::HealthEffect),
        member("EnvironmentalEffect", &HazardIdentificationClassification::EnvironmentalEffect),
        member("AdditionalInfo", &HazardIdentificationClassification::AdditionalInfo));

// One hazard statement: an H-code and its wording.
struct HazardIdentificationHazardLabellingHazardStatement {
  std::optional<std::string> HazardStatementCode;
  std::optional<std::string> FullText;
};
template <>
inline constexpr auto record_of<HazardIdentificationHazardLabellingHazardStatement> =
    record<HazardIdentificationHazardLabellingHazardStatement>(
        "HazardIdentificationHazardLabellingHazardStatement",
        member("HazardStatementCode",
               &HazardIdentificationHazardLabellingHazardStatement::HazardStatementCode),
        member<JoinedLines>("FullText",
               &HazardIdentificationHazardLabellingHazardStatement::FullText));

// The items of the four precautionary lists: a P-code (or codes joined with
// "+") and its wording. One layout under four names, so that each list's
// messages name its own item.
template <class List>
struct PrecautionaryStatementLayout {
  std::optional<std::string> PrecautionaryStatementCode;
  std::optional<std::string> FullText;
};
using HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention =
    PrecautionaryStatementLayout<struct PreventionTag>;
using HazardIdentificationHazardLabellingPrecautionaryStatementsResponse =
    PrecautionaryStatementLayout<struct ResponseTag>;
using HazardIdentificationHazardLabellingPrecautionaryStatementsStorage =
    PrecautionaryStatementLayout<struct StorageTag>;
using HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal =
    PrecautionaryStatementLayout<struct DisposalTag>;

template <class T>
constexpr auto precautionary_statement_table(std::string_view name) {
  return record<T>(name,
      member("PrecautionaryStatementCode", &T::PrecautionaryStatementCode),
      member<JoinedLines>("FullText", &T::FullText));
}
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention");
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsResponse> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsResponse>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsResponse");
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsStorage> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsStorage>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsStorage");
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal");

struct HazardIdentificationHazardLabellingPrecautionaryStatements {
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention>>
      Prevention;
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsResponse>>
      Response;
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsStorage>>
      Storage;
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal>>
      Disposal;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationHazardLabellingPrecautionaryStatements> =
    record<HazardIdentificationHazardLabellingPrecautionaryStatements>(
        "HazardIdentificationHazardLabellingPrecautionaryStatements",
        member("Prevention",
               &HazardIdentificationHazardLabellingPrecautionaryStatements::Prevention),
        member("Response", &HazardIdentificationHazardLabellingPrecautionaryStatements::Response),
        member("Storage", &HazardIdentificationHazardLabellingPrecautionaryStatements::Storage),
        member("Disposal", &HazardIdentificationHazardLabellingPrecautionaryStatements::Disposal),
        member("AdditionalInfo",
               &HazardIdentificationHazardLabellingPrecautionaryStatements::AdditionalInfo));

struct HazardIdentificationHazardLabellingOtherHazardsInfo {
  std::optional<std::string> FullText;
  std::optional<std::string> PhysicochemicalEffect;
  std::optional<std::string> HealthEffect;
  std::optional<std::string> EnvironmentalEffect;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationHazardLabellingOtherHazardsInfo> =
    record<HazardIdentificationHazardLabellingOtherHazardsInfo>(
        "HazardIdentificationHazardLabellingOtherHazardsInfo",
        member<JoinedLines>("FullText",
               &HazardIdentificationHazardLabellingOtherHazardsInfo::FullText),
        member("PhysicochemicalEffect",
               &HazardIdentificationHazardLabellingOtherHazardsInfo::PhysicochemicalEffect),
        member("HealthEffect", &HazardIdentificationHazardLabellingOtherHazardsInfo::HealthEffect),
        member("EnvironmentalEffect",
               &HazardIdentificationHazardLabellingOtherHazardsInfo::EnvironmentalEffect),
        member("AdditionalInfo",
               &HazardIdentificationHazardLabellingOtherHazardsInfo::AdditionalInfo));

struct HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview {
  std::optional<std::string> SignificantIndicators;
  std::optional<std::string> EmergencyOverview;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview> =
    record<HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview>(
        "HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview",
        member("SignificantIndicators",
               &HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview::SignificantIndicators),
        member("EmergencyOverview",
               &HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview::EmergencyOverview),
        member("AdditionalInfo",
               &HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview::AdditionalInfo));

struct HazardIdentificationHazardLabelling {
  std::optional<std::vector<std::string>> HazardPictogram;
  std::optional<std::string> SignalWord;
  std::optional<std::vector<HazardIdentificationHazardLabellingHazardStatement>> HazardStatement;
  Box<HazardIdentificationHazardLabellingPrecautionaryStatements> PrecautionaryStatements;
  Box<HazardIdentificationHazardLabellingOtherHazardsInfo> OtherHazardsInfo;
  Box<HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview>
      SignificantIndicatorsAndEmergencyOverview;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentificationHazardLabelling> =
    record<HazardIdentificationHazardLabelling>(
        "HazardIdentificationHazardLabelling",
        member("HazardPictogram", &HazardIdentificationHazardLabelling::HazardPictogram),
        member("SignalWord", &HazardIdentificationHazardLabelling::SignalWord),
        member("HazardStatement", &HazardIdentificationHazardLabelling::HazardStatement),
        member("PrecautionaryStatements",
               &HazardIdentificationHazardLabelling::PrecautionaryStatements),
        member("OtherHazardsInfo", &HazardIdentificationHazardLabelling::OtherHazardsInfo),
        member("SignificantIndicatorsAndEmergencyOverview",
               &HazardIdentificationHazardLabelling::SignificantIndicatorsAndEmergencyOverview),
        member("AdditionalInfo", &HazardIdentificationHazardLabelling::AdditionalInfo));

struct HazardIdentification {
  Box<HazardIdentificationClassification> Classification;
  Box<HazardIdentificationHazardLabelling> HazardLabelling;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<HazardIdentification> =
    record<HazardIdentification>(
        "HazardIdentification",
        member("Classification", &HazardIdentification::Classification),
        member("HazardLabelling", &HazardIdentification::HazardLabelling),
        member("AdditionalInfo", &HazardIdentification::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and hazard_identification.cpp compiles them.
#define VORMELL_HAZARD_IDENTIFICATION_RECORDS(X) \
  X(HazardIdentificationClassificationPhysicochemicalEffect) \
  X(HazardIdentificationClassificationHealthEffectReproductiveToxicity) \
  X(HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE) \
  X(HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE) \
  X(HazardIdentificationClassificationHealthEffect) \
  X(HazardIdentificationClassificationEnvironmentalEffect) \
  X(HazardIdentificationClassification) \
  X(HazardIdentificationHazardLabellingHazardStatement) \
  X(HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention) \
  X(HazardIdentificationHazardLabellingPrecautionaryStatementsResponse) \
  X(HazardIdentificationHazardLabellingPrecautionaryStatementsStorage) \
  X(HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal) \
  X(HazardIdentificationHazardLabellingPrecautionaryStatements) \
  X(HazardIdentificationHazardLabellingOtherHazardsInfo) \
  X(HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview) \
  X(HazardIdentificationHazardLabelling) \
  X(HazardIdentification)
VORMELL_HAZARD_IDENTIFICATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
