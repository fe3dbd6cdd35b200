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
  // Seventeen hazard classes and AdditionalInfo, each its own field; the record_of table below has
  // eighteen entries in the same order, and adding a class means adding both a field and its key.
  std::optional<Text> Explosives;
  std::optional<Text> FlammableGases;
  std::optional<Text> FlammableAerosols;
  std::optional<Text> OxidisingGases;
  std::optional<Text> GasesUnderPressure;
  std::optional<Text> FlammableLiquids;
  std::optional<Text> FlammableSolids;
  // The key in the table is a separate string spelled like this field, without a hyphen; renaming
  // the field does not rename the key.
  std::optional<Text> SelfreactiveSubstancesAndMixtures;
  std::optional<Text> PyrophoricLiquids;
  std::optional<Text> PyrophoricSolids;
  std::optional<Text> SelfheatingSubstancesAndMixtures;
  std::optional<Text> SubstancesWhichInContactWithWaterEmitFlammableGases;
  std::optional<Text> OxidisingLiquids;
  std::optional<Text> OxidisingSolids;
  std::optional<Text> OrganicPeroxides;
  std::optional<Text> CorrosiveToMetals;
  std::optional<Text> DesensitizedExplosives;
  // Named schema::AdditionalInfo for the same reason as in every record here: the member shares
  // the type's name, and an unqualified use inside the class would change meaning once the member
  // is declared.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// No member here takes a policy such as JoinedLines or OneOrMany; each class text is read in the
// default member form.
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

// Reproductive toxicity as a two-text record instead of one Text, so a Lactation entry sits beside
// the category.
struct HazardIdentificationClassificationHealthEffectReproductiveToxicity {
  std::optional<Text> Category;
  std::optional<Text> Lactation;
};
// Both members use the default form; this record is boxed under HealthEffect.ReproductiveToxicity
// and has no AdditionalInfo of its own.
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
  // The Exposure parameter is used by no member: it only makes the SE and RE aliases distinct
  // types with identical fields, so each can carry its own record_of specialization.
  std::optional<Text> Category;
  // TargetOrgan is the only TextList in this layout; Category is a single Text.
  std::optional<TextList> TargetOrgan;
  // Each target-organ entry carries its own AdditionalInfo.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE =
    TargetOrganLayout<struct SingleExposureTag>;
using HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE =
    TargetOrganLayout<struct RepeatedExposureTag>;

// Builds the shared three-member table for either alias from T's own member pointers, so the SE
// and RE tables cannot drift apart; only the record name passed in differs. Being constexpr, its
// result can initialize the inline constexpr specializations below.
template <class T>
constexpr auto target_organ_table(std::string_view name) {
  // Keys are written once for both exposures; a field added to TargetOrganLayout needs an entry
  // here, after which both records carry it.
  return record<T>(name,
      member("Category", &T::Category),
      member("TargetOrgan", &T::TargetOrgan),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// The tag struct declared inside the template argument is a new incomplete type in this namespace,
// so the SE and RE aliases differ and these two specializations do not collide.
template <>
inline constexpr auto record_of<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE> =
    target_organ_table<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE>(
        "HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE");
// Same builder with the RE name; the string passed must be this alias's own name, since swapping
// the two would make each record report under the other's name.
template <>
inline constexpr auto record_of<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE> =
    target_organ_table<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE>(
        "HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE");

// Health classes: mostly one Text each, but ReproductiveToxicity is a boxed record and the two
// target-organ members are optional vectors of the layout above.
struct HazardIdentificationClassificationHealthEffect {
  std::optional<Text> AcuteToxicityOral;
  std::optional<Text> AcuteToxicityDermal;
  std::optional<Text> AcuteToxicityInhalationGas;
  std::optional<Text> AcuteToxicityInhalationVapour;
  std::optional<Text> AcuteToxicityInhalationDustOrMist;
  std::optional<Text> SkinCorrosionIrritation;
  std::optional<Text> EyeDamageOrIrritation;
  std::optional<Text> RespiratorySensitisation;
  std::optional<Text> SkinSensitisation;
  std::optional<Text> GermCellMutagenicity;
  std::optional<Text> Carcinogenicity;
  // Boxed record, so the category sits at ReproductiveToxicity.Category rather than directly at
  // this key.
  Box<HazardIdentificationClassificationHealthEffectReproductiveToxicity>
      ReproductiveToxicity;
  // Holds any number of single-exposure entries, each with its own Category and TargetOrgan; the
  // table reads it through OneOrMany.
  std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE>>
      SpecificTargetOrganSE;
  // Repeated-exposure counterpart of the SE list, with a distinct element type and its own
  // OneOrMany member.
  std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE>>
      SpecificTargetOrganRE;
  std::optional<Text> AspirationHazard;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Sixteen entries for sixteen fields; only SpecificTargetOrganSE and SpecificTargetOrganRE carry
// OneOrMany, and the other fourteen use the default member form.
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

// Environmental classes: acute and chronic aquatic toxicity and the ozone-layer class, each a
// single Text, plus AdditionalInfo.
struct HazardIdentificationClassificationEnvironmentalEffect {
  std::optional<Text> AquaticToxicityAcute;
  std::optional<Text> AquaticToxicityChronic;
  std::optional<Text> HazardousOzoneLayer;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Four default-form entries, matching the four fields in order.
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

// Groups the three effect records with an AdditionalInfo of its own; each group record also
// carries its own AdditionalInfo, so one exists at both levels.
struct HazardIdentificationClassification {
  Box<HazardIdentificationClassificationPhysicochemicalEffect> PhysicochemicalEffect;
  Box<HazardIdentificationClassificationHealthEffect> HealthEffect;
  Box<HazardIdentificationClassificationEnvironmentalEffect> EnvironmentalEffect;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Three boxed groups and AdditionalInfo, all in the default member form.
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
  // Code and wording are separate members: the code is read as a plain Text, the wording through
  // JoinedLines in the table below.
  std::optional<Text> HazardStatementCode;
  std::optional<Text> FullText;
};
// FullText takes JoinedLines, the same policy as the precautionary items and
// OtherHazardsInfo.FullText; HazardStatementCode does not.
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
  // List is only a tag, as Exposure is for TargetOrganLayout: all four aliases share these two
  // fields, and a code of several joined P-codes stays one Text.
  std::optional<Text> PrecautionaryStatementCode;
  std::optional<Text> FullText;
};
using HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention =
    PrecautionaryStatementLayout<struct PreventionTag>;
using HazardIdentificationHazardLabellingPrecautionaryStatementsResponse =
    PrecautionaryStatementLayout<struct ResponseTag>;
using HazardIdentificationHazardLabellingPrecautionaryStatementsStorage =
    PrecautionaryStatementLayout<struct StorageTag>;
using HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal =
    PrecautionaryStatementLayout<struct DisposalTag>;

// Shared table for the four precautionary aliases: both keys and the JoinedLines policy on
// FullText are fixed here, so a change applies to Prevention, Response, Storage and Disposal
// alike.
template <class T>
constexpr auto precautionary_statement_table(std::string_view name) {
  // Unlike HazardStatement, whose code key is HazardStatementCode, these items use the key
  // PrecautionaryStatementCode.
  return record<T>(name,
      member("PrecautionaryStatementCode", &T::PrecautionaryStatementCode),
      member<JoinedLines>("FullText", &T::FullText));
}
// Tags declared inline make four distinct types, so each gets its own specialization; reusing one
// tag for two lists would make the aliases the same type and the second specialization a
// redefinition.
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention");
// Response list items; the name string is the only difference from the Prevention table.
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsResponse> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsResponse>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsResponse");
// Precautionary storage items: a different type from section 7's HandlingAndStorageStorage, which
// shares only the word Storage in its name.
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsStorage> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsStorage>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsStorage");
// Disposal list items, the last of the four built by precautionary_statement_table.
template <>
inline constexpr auto
    record_of<HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal> =
        precautionary_statement_table<
            HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal>(
            "HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal");

// Each list has its own element type, so Prevention, Response, Storage and Disposal items cannot
// be moved between lists without copying their fields, even though the fields match.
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
// All four lists use the default member form, not OneOrMany as the target-organ lists do, though
// both are optional vectors.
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

// FullText here takes JoinedLines, while the three effect texts beside it do not; those effect
// members are single Texts, unlike the boxed records of the same names under Classification.
struct HazardIdentificationHazardLabellingOtherHazardsInfo {
  std::optional<Text> FullText;
  std::optional<Text> PhysicochemicalEffect;
  std::optional<Text> HealthEffect;
  std::optional<Text> EnvironmentalEffect;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Five entries for five fields; only FullText carries a policy.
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

// Two texts and AdditionalInfo, reached through
// HazardLabelling.SignificantIndicatorsAndEmergencyOverview.
struct HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview {
  std::optional<Text> SignificantIndicators;
  std::optional<Text> EmergencyOverview;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// All three entries use the default member form.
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

// Label contents: pictograms as a TextList, one signal word, the H-statement items as an optional
// vector, and the precautionary, other-hazards and indicators parts as boxed records.
struct HazardIdentificationHazardLabelling {
  std::optional<TextList> HazardPictogram;
  std::optional<Text> SignalWord;
  // An optional vector read in the default member form, like the precautionary lists and unlike
  // the OneOrMany target-organ lists.
  std::optional<std::vector<HazardIdentificationHazardLabellingHazardStatement>> HazardStatement;
  Box<HazardIdentificationHazardLabellingPrecautionaryStatements> PrecautionaryStatements;
  Box<HazardIdentificationHazardLabellingOtherHazardsInfo> OtherHazardsInfo;
  Box<HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview>
      SignificantIndicatorsAndEmergencyOverview;
  // Label-level AdditionalInfo, separate from the ones inside PrecautionaryStatements and the
  // other labelling parts.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Seven entries, one per field, in declaration order; the policies for this part sit on the item
// records, not here.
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

// Root record of section 2: the classification and the labelling as boxed records, with an
// AdditionalInfo at section level.
struct HazardIdentification {
  Box<HazardIdentificationClassification> Classification;
  Box<HazardIdentificationHazardLabelling> HazardLabelling;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Three default-form entries for the three fields of the root.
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
// Expands VORMELL_EXTERN_RECORD for all seventeen listed records, naming the SE, RE and four
// precautionary aliases rather than their template layouts; the .cpp expands the same list, so
// this list is the one place a record is added for both.
VORMELL_HAZARD_IDENTIFICATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
