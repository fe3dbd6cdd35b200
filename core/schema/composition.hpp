// Section 3 of the data sheet: what the product is made of.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"
#include "core/schema/substance_identifiers.hpp"

namespace vormell::schema {

// Gazette numbers of one substance under the two Japanese laws. The law
// records differ only in the key of their gazette numbers and in the type of
// their classification items; the two classification items share one layout.
template <class Law>
struct GazetteClassificationLayout {
  // Law never appears in the body: CsclTag and IshaTag only make two distinct types, each with its
  // own record_of, from the one layout.
  std::optional<Text> ClassificationName;
  // An optional bool keeps an applicability not given apart from one given as false.
  std::optional<bool> isApplicable;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using GazetteNoCSCLClassification = GazetteClassificationLayout<struct CsclTag>;
using GazetteNoISHAClassification = GazetteClassificationLayout<struct IshaTag>;

// Shared table builder for both classification types: the member pointers resolve against T, and
// the record name comes in as an argument because the body cannot tell the two types apart.
template <class T>
constexpr auto gazette_classification_table(std::string_view name) {
  return record<T>(name,
      member("ClassificationName", &T::ClassificationName),
      member("isApplicable", &T::isApplicable),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// The record name passed in is the type's own name, one per law.
template <>
inline constexpr auto record_of<GazetteNoCSCLClassification> =
    gazette_classification_table<GazetteNoCSCLClassification>("GazetteNoCSCLClassification");
template <>
inline constexpr auto record_of<GazetteNoISHAClassification> =
    gazette_classification_table<GazetteNoISHAClassification>("GazetteNoISHAClassification");

// Both members are optional, so a record with no gazette numbers stays apart from one with an
// empty list, and likewise for Classification.
struct GazetteNoCSCL {
  std::optional<TextList> CsclGazetteNo;
  std::optional<std::vector<GazetteNoCSCLClassification>> Classification;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<GazetteNoCSCL> =
    record<GazetteNoCSCL>(
        "GazetteNoCSCL",
        member("CsclGazetteNo", &GazetteNoCSCL::CsclGazetteNo),
        member("Classification", &GazetteNoCSCL::Classification),
        member("AdditionalInfo", &GazetteNoCSCL::AdditionalInfo));

// Classification holds GazetteNoISHAClassification, a type distinct from the CSCL one despite the
// same layout, so the two laws' lists cannot be mixed.
struct GazetteNoISHA {
  std::optional<TextList> IshaGazetteNo;
  std::optional<std::vector<GazetteNoISHAClassification>> Classification;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<GazetteNoISHA> =
    record<GazetteNoISHA>(
        "GazetteNoISHA",
        member("IshaGazetteNo", &GazetteNoISHA::IshaGazetteNo),
        member("Classification", &GazetteNoISHA::Classification),
        member("AdditionalInfo", &GazetteNoISHA::AdditionalInfo));

// Holds each law's record under the keys "CSCL" and "ISHA", either of which may be absent.
struct GazetteNo {
  Box<GazetteNoCSCL> CSCL;
  Box<GazetteNoISHA> ISHA;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<GazetteNo> =
    record<GazetteNo>(
        "GazetteNo",
        member("CSCL", &GazetteNo::CSCL),
        member("ISHA", &GazetteNo::ISHA),
        member("AdditionalInfo", &GazetteNo::AdditionalInfo));

// The ingredient and the impurity each have their own concentration type.
using CompositionCompositionAndConcentrationConcentration =
    ConcentrationLayout<struct IngredientTag>;
using CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration =
    ConcentrationLayout<struct ImpurityTag>;

// ConcentrationLayout's shape and concentration_table come from another header; only the tag
// differs between the ingredient's and the impurity's Concentration types.
template <>
inline constexpr auto record_of<CompositionCompositionAndConcentrationConcentration> =
    concentration_table<CompositionCompositionAndConcentrationConcentration>(
        "CompositionCompositionAndConcentrationConcentration");
template <>
inline constexpr auto
    record_of<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration> =
        concentration_table<
            CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration>(
            "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration");

// One ingredient.
struct CompositionCompositionAndConcentration {
  // The members from SubstanceIdentifiers through Use must keep these names, since item_table
  // reaches them through &T::. GHSinfo and AdditionalInfo are listed by the caller instead.
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<Text> MolecularFormula;
  std::optional<Text> StructuralFormula;
  std::optional<Text> StructuralFormulaPathAndFileName;
  std::optional<Text> SMILES;
  std::optional<Text> InChI;
  std::optional<Text> InChIKey;
  // A number rather than text, absent when not given.
  std::optional<double> MolecularWeight;
  Box<CompositionCompositionAndConcentrationConcentration> Concentration;
  // The key is "gazetteNo" with a lowercase g, unlike the type's name.
  Box<schema::GazetteNo> gazetteNo;
  std::optional<Text> Use;
  std::optional<Text> GHSinfo;
  Box<schema::AdditionalInfo> AdditionalInfo;
};

// The members both item records begin with, then those that follow them.
template <class T, class... Rest>
constexpr auto item_table(std::string_view name, Rest... rest) {
  // Lists the eleven members both item records share, then appends rest in the order given. The
  // ingredient passes GHSinfo and AdditionalInfo for 13 entries, the impurity passes
  // AdditionalInfo alone for 12. Each &T:: resolves per T, so Concentration points at a different
  // type in each.
  return record<T>(name,
      member("SubstanceIdentifiers", &T::SubstanceIdentifiers),
      member("MolecularFormula", &T::MolecularFormula),
      member("StructuralFormula", &T::StructuralFormula),
      member("StructuralFormulaPathAndFileName", &T::StructuralFormulaPathAndFileName),
      member("SMILES", &T::SMILES),
      member("InChI", &T::InChI),
      member("InChIKey", &T::InChIKey),
      member("MolecularWeight", &T::MolecularWeight),
      member("Concentration", &T::Concentration),
      member("gazetteNo", &T::gazetteNo),
      member("Use", &T::Use),
      rest...);
}

// GHSinfo comes before AdditionalInfo here, matching the order of the struct's last two fields.
template <>
inline constexpr auto record_of<CompositionCompositionAndConcentration> =
    item_table<CompositionCompositionAndConcentration>(
        "CompositionCompositionAndConcentration",
        member("GHSinfo", &CompositionCompositionAndConcentration::GHSinfo),
        member("AdditionalInfo", &CompositionCompositionAndConcentration::AdditionalInfo));

// One impurity or stabilizing additive: an ingredient without GHSinfo.
struct CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration {
  // A GHSinfo field added to this struct would not be in its table until also passed to item_table
  // below.
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<Text> MolecularFormula;
  std::optional<Text> StructuralFormula;
  std::optional<Text> StructuralFormulaPathAndFileName;
  std::optional<Text> SMILES;
  std::optional<Text> InChI;
  std::optional<Text> InChIKey;
  std::optional<double> MolecularWeight;
  // Uses the impurity's concentration type, so this field cannot take the ingredient's
  // Concentration value.
  Box<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration>
      Concentration;
  Box<schema::GazetteNo> gazetteNo;
  std::optional<Text> Use;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Only AdditionalInfo follows the shared members, as this record has no GHSinfo.
template <>
inline constexpr auto
    record_of<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration> =
        item_table<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration>(
            "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration",
            member("AdditionalInfo",
                   &CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration::
                       AdditionalInfo));

struct CompositionImpuritiesAndStabilizingAdditives {
  // Nothing in this record ties isPresent to whether SubstancesAndConcentration is present or has
  // items; each is kept on its own.
  std::optional<bool> isPresent;
  std::optional<std::vector<CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration>>
      SubstancesAndConcentration;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<CompositionImpuritiesAndStabilizingAdditives> =
    record<CompositionImpuritiesAndStabilizingAdditives>(
        "CompositionImpuritiesAndStabilizingAdditives",
        member("isPresent", &CompositionImpuritiesAndStabilizingAdditives::isPresent),
        member("SubstancesAndConcentration",
               &CompositionImpuritiesAndStabilizingAdditives::SubstancesAndConcentration),
        member("AdditionalInfo", &CompositionImpuritiesAndStabilizingAdditives::AdditionalInfo));

// The product's own SubstanceIdentifiers and Use sit here, beside those that each ingredient in
// CompositionAndConcentration carries.
struct Composition {
  std::optional<Text> CompositionType;
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<Text> Use;
  std::optional<std::vector<CompositionCompositionAndConcentration>> CompositionAndConcentration;
  Box<CompositionImpuritiesAndStabilizingAdditives> ImpuritiesAndStabilizingAdditives;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Keys match the field names and follow the struct's field order.
template <>
inline constexpr auto record_of<Composition> =
    record<Composition>(
        "Composition",
        member("CompositionType", &Composition::CompositionType),
        member("SubstanceIdentifiers", &Composition::SubstanceIdentifiers),
        member("Use", &Composition::Use),
        member("CompositionAndConcentration", &Composition::CompositionAndConcentration),
        member("ImpuritiesAndStabilizingAdditives",
               &Composition::ImpuritiesAndStabilizingAdditives),
        member("AdditionalInfo", &Composition::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and composition.cpp compiles them.
#define VORMELL_COMPOSITION_RECORDS(X) \
  X(GazetteNoCSCLClassification) \
  X(GazetteNoISHAClassification) \
  X(GazetteNoCSCL) \
  X(GazetteNoISHA) \
  X(GazetteNo) \
  X(CompositionCompositionAndConcentrationConcentration) \
  X(CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration) \
  X(CompositionCompositionAndConcentration) \
  X(CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration) \
  X(CompositionImpuritiesAndStabilizingAdditives) \
  X(Composition)
// Declares each listed record through VORMELL_EXTERN_RECORD, while composition.cpp expands the
// same list to compile them. A type missing from the list gets neither.
VORMELL_COMPOSITION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
