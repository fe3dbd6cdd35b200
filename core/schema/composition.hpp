// Section 3 of the data sheet: what the product is made of.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/shared.hpp"
#include "core/schema/substance_identifiers.hpp"

namespace vormell::schema {

// Gazette numbers of one substance under the two Japanese laws. The law
// records differ only in the key of their gazette numbers and in the type of
// their classification items.
struct GazetteNoCSCLClassification {
  std::optional<std::string> ClassificationName;
  std::optional<bool> isApplicable;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct GazetteNoISHAClassification {
  std::optional<std::string> ClassificationName;
  std::optional<bool> isApplicable;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct GazetteNoCSCL {
  std::optional<std::vector<std::string>> CsclGazetteNo;
  std::optional<std::vector<GazetteNoCSCLClassification>> Classification;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct GazetteNoISHA {
  std::optional<std::vector<std::string>> IshaGazetteNo;
  std::optional<std::vector<GazetteNoISHAClassification>> Classification;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct GazetteNo {
  std::optional<GazetteNoCSCL> CSCL;
  std::optional<GazetteNoISHA> ISHA;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

// A concentration always comes wrapped: the range stands under its own key.
struct CompositionCompositionAndConcentrationConcentration {
  std::optional<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
};

struct CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration {
  std::optional<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
};

// One ingredient.
struct CompositionCompositionAndConcentration {
  std::optional<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<std::string> MolecularFormula;
  std::optional<std::string> StructuralFormula;
  std::optional<std::string> StructuralFormulaPathAndFileName;
  std::optional<std::string> SMILES;
  std::optional<std::string> InChI;
  std::optional<std::string> InChIKey;
  std::optional<double> MolecularWeight;
  std::optional<CompositionCompositionAndConcentrationConcentration> Concentration;
  std::optional<schema::GazetteNo> gazetteNo;
  std::optional<std::string> Use;
  std::optional<std::string> GHSinfo;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

// One impurity or stabilizing additive: an ingredient without GHSinfo.
struct CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration {
  std::optional<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<std::string> MolecularFormula;
  std::optional<std::string> StructuralFormula;
  std::optional<std::string> StructuralFormulaPathAndFileName;
  std::optional<std::string> SMILES;
  std::optional<std::string> InChI;
  std::optional<std::string> InChIKey;
  std::optional<double> MolecularWeight;
  std::optional<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration>
      Concentration;
  std::optional<schema::GazetteNo> gazetteNo;
  std::optional<std::string> Use;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct CompositionImpuritiesAndStabilizingAdditives {
  std::optional<bool> isPresent;
  std::optional<std::vector<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration>>
      SubstancesAndConcentration;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct Composition {
  std::optional<std::string> CompositionType;
  std::optional<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<std::string> Use;
  std::optional<std::vector<CompositionCompositionAndConcentration>> CompositionAndConcentration;
  std::optional<CompositionImpuritiesAndStabilizingAdditives> ImpuritiesAndStabilizingAdditives;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

}  // namespace vormell::schema
