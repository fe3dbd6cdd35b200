// Section 15 of the data sheet: the product under Japanese laws (PRTR Law,
// Industrial Safety and Health Act, Poisonous and Deleterious Substances
// Control Act) and other legislation. The country checks search the compact
// text of this section, so its records are written as text as well.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"
#include "core/schema/substance_identifiers.hpp"

namespace vormell::schema {

using RegulatoryInformationPRTRLawCompositionConcentration =
    ConcentrationLayout<struct PrtrSubstanceTag>;
using RegulatoryInformationPDSCACompositionConcentration =
    ConcentrationLayout<struct PdscaSubstanceTag>;
using RegulatoryInformationISHAISHAregulationCompositionConcentration =
    ConcentrationLayout<struct IshaSubstanceTag>;
using RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration =
    ConcentrationLayout<struct OtherLegislationSubstanceTag>;

// The four concentration aliases share ConcentrationLayout and differ only in their tag, so each
// is a distinct type with its own record_of specialization and its own name for messages. All four
// still read the one key NumericRangeWithUnitAndQualifier.
template <>
inline constexpr auto record_of<RegulatoryInformationPRTRLawCompositionConcentration> =
    concentration_table<RegulatoryInformationPRTRLawCompositionConcentration>(
        "RegulatoryInformationPRTRLawCompositionConcentration");
template <>
inline constexpr auto record_of<RegulatoryInformationPDSCACompositionConcentration> =
    concentration_table<RegulatoryInformationPDSCACompositionConcentration>(
        "RegulatoryInformationPDSCACompositionConcentration");
template <>
inline constexpr auto
    record_of<RegulatoryInformationISHAISHAregulationCompositionConcentration> =
        concentration_table<RegulatoryInformationISHAISHAregulationCompositionConcentration>(
            "RegulatoryInformationISHAISHAregulationCompositionConcentration");
template <>
inline constexpr auto record_of<
    RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration> =
    concentration_table<
        RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration>(
        "RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration");

// A substance listed under the PRTR Law, with its class and number there.
struct RegulatoryInformationPRTRLawComposition {
  // Each Box member holds a nested record. When the sheet is read with an arena, the note on
  // read_sds in root.hpp applies to these members.
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<Text> Classification;
  std::optional<Text> JPSNo;
  // isApplicable has three states: nullopt, false and true. A test written as value_or(false)
  // folds an absent answer into false.
  std::optional<bool> isApplicable;
  // The date is held as Text, and nothing in this file parses it or checks its form.
  std::optional<Text> ImplementationDate;
  // The range sits one key deeper, behind the wrapper:
  // Concentration.NumericRangeWithUnitAndQualifier.ExactValue reaches an exact figure.
  Box<RegulatoryInformationPRTRLawCompositionConcentration> Concentration;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Each member pairs a JSON key with a field pointer, and the key string decides what JSON is
// matched. Here every key is spelled like its field, so renaming a field alone leaves the key
// unchanged.
template <>
inline constexpr auto record_of<RegulatoryInformationPRTRLawComposition> =
    record<RegulatoryInformationPRTRLawComposition>(
        "RegulatoryInformationPRTRLawComposition",
        member("SubstanceIdentifiers", &RegulatoryInformationPRTRLawComposition::SubstanceIdentifiers),
        member("Classification", &RegulatoryInformationPRTRLawComposition::Classification),
        member("JPSNo", &RegulatoryInformationPRTRLawComposition::JPSNo),
        member("isApplicable", &RegulatoryInformationPRTRLawComposition::isApplicable),
        member("ImplementationDate", &RegulatoryInformationPRTRLawComposition::ImplementationDate),
        member("Concentration", &RegulatoryInformationPRTRLawComposition::Concentration),
        member("AdditionalInfo", &RegulatoryInformationPRTRLawComposition::AdditionalInfo));

// A substance listed under the PDSCA: the regulation's name comes second,
// so every later member stands one place further than in the PRTR record.
struct RegulatoryInformationPDSCAComposition {
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  // The regulation's name is held per substance here. In the ISHA and other-legislation branches
  // it sits one level up, in RegulationLayout.
  std::optional<Text> RegulationName;
  std::optional<Text> Classification;
  std::optional<bool> isApplicable;
  std::optional<Text> ImplementationDate;
  Box<RegulatoryInformationPDSCACompositionConcentration> Concentration;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The table mirrors the struct member for member, RegulationName included. A field left out of
// this list has no JSON key of its own.
template <>
inline constexpr auto record_of<RegulatoryInformationPDSCAComposition> =
    record<RegulatoryInformationPDSCAComposition>(
        "RegulatoryInformationPDSCAComposition",
        member("SubstanceIdentifiers", &RegulatoryInformationPDSCAComposition::SubstanceIdentifiers),
        member("RegulationName", &RegulatoryInformationPDSCAComposition::RegulationName),
        member("Classification", &RegulatoryInformationPDSCAComposition::Classification),
        member("isApplicable", &RegulatoryInformationPDSCAComposition::isApplicable),
        member("ImplementationDate", &RegulatoryInformationPDSCAComposition::ImplementationDate),
        member("Concentration", &RegulatoryInformationPDSCAComposition::Concentration),
        member("AdditionalInfo", &RegulatoryInformationPDSCAComposition::AdditionalInfo));

// The PRTR Law and the PDSCA: one layout, told apart by their substances.
template <class Substance>
struct LawLayout {
  // nullopt and an empty vector are distinct values of this member, and code walking the
  // substances must handle both.
  std::optional<std::vector<Substance>> Composition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using RegulatoryInformationPRTRLaw = LawLayout<RegulatoryInformationPRTRLawComposition>;
using RegulatoryInformationPDSCA = LawLayout<RegulatoryInformationPDSCAComposition>;

// Builds the one table that both laws share. T must have Composition and AdditionalInfo, and only
// the name passed in tells the two tables apart. Being constexpr, it lets the record_of
// specializations below be compile-time constants.
template <class T>
constexpr auto law_table(std::string_view name) {
  return record<T>(name,
      member("Composition", &T::Composition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// The element type of Composition differs between the two aliases, so these tables read different
// substance records under the same keys.
template <>
inline constexpr auto record_of<RegulatoryInformationPRTRLaw> =
    law_table<RegulatoryInformationPRTRLaw>("RegulatoryInformationPRTRLaw");
template <>
inline constexpr auto record_of<RegulatoryInformationPDSCA> =
    law_table<RegulatoryInformationPDSCA>("RegulatoryInformationPDSCA");

// A substance that one regulation concerns, in the ISHA branch and in the
// other-legislation branch: one layout, each with its own concentration.
template <class ConcentrationRecord>
struct RegulationSubstanceLayout {
  // This layout has neither the PRTR record's JPSNo nor the PDSCA record's RegulationName. The
  // regulation's name belongs to the enclosing RegulationLayout.
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  std::optional<Text> Classification;
  std::optional<bool> isApplicable;
  std::optional<Text> ImplementationDate;
  // ConcentrationRecord is one of the tagged wrappers above, so the substances of each branch get
  // a concentration type of their own.
  Box<ConcentrationRecord> Concentration;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using RegulatoryInformationISHAISHAregulationComposition =
    RegulationSubstanceLayout<RegulatoryInformationISHAISHAregulationCompositionConcentration>;
using RegulatoryInformationOtherLegislationLegislationRegulationsComposition =
    RegulationSubstanceLayout<
        RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration>;

// T must have all six fields of RegulationSubstanceLayout. The keys are the same in both branches,
// and the name given at each use is the only difference between the two tables.
template <class T>
constexpr auto regulation_substance_table(std::string_view name) {
  return record<T>(name,
      member("SubstanceIdentifiers", &T::SubstanceIdentifiers),
      member("Classification", &T::Classification),
      member("isApplicable", &T::isApplicable),
      member("ImplementationDate", &T::ImplementationDate),
      member("Concentration", &T::Concentration),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<RegulatoryInformationISHAISHAregulationComposition> =
    regulation_substance_table<RegulatoryInformationISHAISHAregulationComposition>(
        "RegulatoryInformationISHAISHAregulationComposition");
template <>
inline constexpr auto
    record_of<RegulatoryInformationOtherLegislationLegislationRegulationsComposition> =
        regulation_substance_table<
            RegulatoryInformationOtherLegislationLegislationRegulationsComposition>(
            "RegulatoryInformationOtherLegislationLegislationRegulationsComposition");

// One regulation with the substances it concerns, in either branch.
template <class Substance>
struct RegulationLayout {
  // The name is given once for all the substances below it, unlike the PDSCA record, which repeats
  // it per substance.
  std::optional<Text> RegulationName;
  std::optional<std::vector<Substance>> Composition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using RegulatoryInformationISHAISHAregulation =
    RegulationLayout<RegulatoryInformationISHAISHAregulationComposition>;
using RegulatoryInformationOtherLegislationLegislationRegulations =
    RegulationLayout<RegulatoryInformationOtherLegislationLegislationRegulationsComposition>;

// The same pattern as law_table, with RegulationName added first; T is one of the two
// RegulationLayout aliases.
template <class T>
constexpr auto regulation_table(std::string_view name) {
  return record<T>(name,
      member("RegulationName", &T::RegulationName),
      member("Composition", &T::Composition),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<RegulatoryInformationISHAISHAregulation> =
    regulation_table<RegulatoryInformationISHAISHAregulation>(
        "RegulatoryInformationISHAISHAregulation");
template <>
inline constexpr auto record_of<RegulatoryInformationOtherLegislationLegislationRegulations> =
    regulation_table<RegulatoryInformationOtherLegislationLegislationRegulations>(
        "RegulatoryInformationOtherLegislationLegislationRegulations");

// ISHA lists regulations rather than substances directly, so one substance is reached as
// ISHAregulation[i].Composition[j].
struct RegulatoryInformationISHA {
  std::optional<std::vector<RegulatoryInformationISHAISHAregulation>> ISHAregulation;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<RegulatoryInformationISHA> = record<RegulatoryInformationISHA>(
    "RegulatoryInformationISHA",
    member("ISHAregulation", &RegulatoryInformationISHA::ISHAregulation),
    member("AdditionalInfo", &RegulatoryInformationISHA::AdditionalInfo));

// One further law by name; it has no free-text note of its own.
struct RegulatoryInformationOtherLegislationLegislation {
  std::optional<Text> LegislationName;
  // Each legislation nests its regulations, and each regulation nests its substances.
  // Legislation[i].Regulations[j].Composition[k] under OtherLegislation reaches one substance,
  // three lists deep.
  std::optional<std::vector<RegulatoryInformationOtherLegislationLegislationRegulations>>
      Regulations;
};
template <>
inline constexpr auto record_of<RegulatoryInformationOtherLegislationLegislation> =
    record<RegulatoryInformationOtherLegislationLegislation>(
        "RegulatoryInformationOtherLegislationLegislation",
        member("LegislationName", &RegulatoryInformationOtherLegislationLegislation::LegislationName),
        member("Regulations", &RegulatoryInformationOtherLegislationLegislation::Regulations));

struct RegulatoryInformationOtherLegislation {
  std::optional<std::vector<RegulatoryInformationOtherLegislationLegislation>> Legislation;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<RegulatoryInformationOtherLegislation> =
    record<RegulatoryInformationOtherLegislation>(
        "RegulatoryInformationOtherLegislation",
        member("Legislation", &RegulatoryInformationOtherLegislation::Legislation),
        member("AdditionalInfo", &RegulatoryInformationOtherLegislation::AdditionalInfo));

// The section's root. The PRTR Law and PDSCA branches lead straight to substance lists, ISHA leads
// through regulations, and other legislation leads through laws and then regulations.
struct RegulatoryInformation {
  Box<RegulatoryInformationPRTRLaw> PRTRLaw;
  Box<RegulatoryInformationISHA> ISHA;
  Box<RegulatoryInformationPDSCA> PDSCA;
  Box<RegulatoryInformationOtherLegislation> OtherLegislation;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The table lists the branches in the struct's order: PRTRLaw, ISHA, PDSCA, OtherLegislation, then
// the section's note.
template <>
inline constexpr auto record_of<RegulatoryInformation> = record<RegulatoryInformation>(
    "RegulatoryInformation",
    member("PRTRLaw", &RegulatoryInformation::PRTRLaw),
    member("ISHA", &RegulatoryInformation::ISHA),
    member("PDSCA", &RegulatoryInformation::PDSCA),
    member("OtherLegislation", &RegulatoryInformation::OtherLegislation),
    member("AdditionalInfo", &RegulatoryInformation::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and regulatory_information.cpp compiles them.
#define VORMELL_REGULATORY_INFORMATION_RECORDS(X) \
  X(RegulatoryInformationPRTRLawCompositionConcentration) \
  X(RegulatoryInformationPDSCACompositionConcentration) \
  X(RegulatoryInformationISHAISHAregulationCompositionConcentration) \
  X(RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration) \
  X(RegulatoryInformationPRTRLawComposition) \
  X(RegulatoryInformationPDSCAComposition) \
  X(RegulatoryInformationPRTRLaw) \
  X(RegulatoryInformationPDSCA) \
  X(RegulatoryInformationISHAISHAregulationComposition) \
  X(RegulatoryInformationOtherLegislationLegislationRegulationsComposition) \
  X(RegulatoryInformationISHAISHAregulation) \
  X(RegulatoryInformationOtherLegislationLegislationRegulations) \
  X(RegulatoryInformationISHA) \
  X(RegulatoryInformationOtherLegislationLegislation) \
  X(RegulatoryInformationOtherLegislation) \
  X(RegulatoryInformation)
// Expands the list once per record with VORMELL_EXTERN_RECORD, sixteen records in all. A type
// given a record_of table above but left out of the list gets no declared reader or writer.
VORMELL_REGULATORY_INFORMATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
