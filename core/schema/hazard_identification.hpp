// Section 2 of the data sheet: the GHS classification and the label.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentificationClassificationHealthEffectReproductiveToxicity {
  std::optional<std::string> Category;
  std::optional<std::string> Lactation;
};

// Target-organ classification for single (SE) and repeated (RE) exposure.
struct HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE {
  std::optional<std::string> Category;
  std::optional<std::vector<std::string>> TargetOrgan;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE {
  std::optional<std::string> Category;
  std::optional<std::vector<std::string>> TargetOrgan;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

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
  std::optional<HazardIdentificationClassificationHealthEffectReproductiveToxicity>
      ReproductiveToxicity;
  std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE>>
      SpecificTargetOrganSE;
  std::optional<std::vector<HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE>>
      SpecificTargetOrganRE;
  std::optional<std::string> AspirationHazard;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentificationClassificationEnvironmentalEffect {
  std::optional<std::string> AquaticToxicityAcute;
  std::optional<std::string> AquaticToxicityChronic;
  std::optional<std::string> HazardousOzoneLayer;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentificationClassification {
  std::optional<HazardIdentificationClassificationPhysicochemicalEffect> PhysicochemicalEffect;
  std::optional<HazardIdentificationClassificationHealthEffect> HealthEffect;
  std::optional<HazardIdentificationClassificationEnvironmentalEffect> EnvironmentalEffect;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

// One hazard statement: an H-code and its wording.
struct HazardIdentificationHazardLabellingHazardStatement {
  std::optional<std::string> HazardStatementCode;
  std::optional<std::string> FullText;
};

// The items of the four precautionary lists: a P-code (or codes joined with
// "+") and its wording. One layout under four names, so that each list's
// messages name its own item.
struct HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention {
  std::optional<std::string> PrecautionaryStatementCode;
  std::optional<std::string> FullText;
};

struct HazardIdentificationHazardLabellingPrecautionaryStatementsResponse {
  std::optional<std::string> PrecautionaryStatementCode;
  std::optional<std::string> FullText;
};

struct HazardIdentificationHazardLabellingPrecautionaryStatementsStorage {
  std::optional<std::string> PrecautionaryStatementCode;
  std::optional<std::string> FullText;
};

struct HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal {
  std::optional<std::string> PrecautionaryStatementCode;
  std::optional<std::string> FullText;
};

struct HazardIdentificationHazardLabellingPrecautionaryStatements {
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention>>
      Prevention;
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsResponse>>
      Response;
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsStorage>>
      Storage;
  std::optional<std::vector<HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal>>
      Disposal;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentificationHazardLabellingOtherHazardsInfo {
  std::optional<std::string> FullText;
  std::optional<std::string> PhysicochemicalEffect;
  std::optional<std::string> HealthEffect;
  std::optional<std::string> EnvironmentalEffect;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview {
  std::optional<std::string> SignificantIndicators;
  std::optional<std::string> EmergencyOverview;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentificationHazardLabelling {
  std::optional<std::vector<std::string>> HazardPictogram;
  std::optional<std::string> SignalWord;
  std::optional<std::vector<HazardIdentificationHazardLabellingHazardStatement>> HazardStatement;
  std::optional<HazardIdentificationHazardLabellingPrecautionaryStatements> PrecautionaryStatements;
  std::optional<HazardIdentificationHazardLabellingOtherHazardsInfo> OtherHazardsInfo;
  std::optional<HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview>
      SignificantIndicatorsAndEmergencyOverview;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct HazardIdentification {
  std::optional<HazardIdentificationClassification> Classification;
  std::optional<HazardIdentificationHazardLabelling> HazardLabelling;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

}  // namespace vormell::schema
