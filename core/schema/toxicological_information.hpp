// Section 11 of the data sheet: toxicological information, one entry per
// substance, each with one record per health hazard class.
//
// The hazard classes and their results share a few layouts; each record
// still has a type of its own, so messages name the record that was read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"
#include "core/schema/substance_identifiers.hpp"

namespace vormell::schema {

// One test behind a result. The keys are the schema's own: TestGuidline as
// spelt, GLP a text, the dose a single number with its unit apart.
struct ToxicityTestInfo {
  std::optional<Text> Method;
  std::optional<Text> TestGuidline;
  std::optional<Text> GLP;
  std::optional<Text> Species;
  std::optional<Text> Gender;
  std::optional<Text> TestDuration;
  std::optional<Text> ExposureTime;
  std::optional<Text> ExposureFrequency;
  // The record maps the schema key Dose/Concentration onto this field, since a slash cannot appear
  // in a C++ identifier; any key rename belongs in the member call, not here.
  std::optional<double> Dose_Concentration;
  std::optional<Text> Unit;
  std::optional<Text> Result;
  std::optional<Text> TestReference;
  // Qualified as schema::AdditionalInfo because the member bears the type's name; unqualified, the
  // name would mean two things inside the struct, which C++ does not allow. Every record in this
  // file follows the same rule.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The member calls follow the struct's field order; the first string is the record name messages
// report, and it matches the type name.
template <>
inline constexpr auto record_of<ToxicityTestInfo> = record<ToxicityTestInfo>(
    "ToxicityTestInfo",
    member("Method", &ToxicityTestInfo::Method),
    member("TestGuidline", &ToxicityTestInfo::TestGuidline),
    member("GLP", &ToxicityTestInfo::GLP),
    member("Species", &ToxicityTestInfo::Species),
    member("Gender", &ToxicityTestInfo::Gender),
    member("TestDuration", &ToxicityTestInfo::TestDuration),
    member("ExposureTime", &ToxicityTestInfo::ExposureTime),
    member("ExposureFrequency", &ToxicityTestInfo::ExposureFrequency),
    member("Dose/Concentration", &ToxicityTestInfo::Dose_Concentration),
    member("Unit", &ToxicityTestInfo::Unit),
    member("Result", &ToxicityTestInfo::Result),
    member("TestReference", &ToxicityTestInfo::TestReference),
    member("AdditionalInfo", &ToxicityTestInfo::AdditionalInfo));

// Acute toxicity: exposure routes, their results and the estimates drawn
// from them.
struct ToxicologicalInformationAcuteToxicityExposureRouteResultAte {
  std::optional<Text> AteTypes;
  // Field and type share a name, hence the schema:: prefix; unlike the test's single double dose,
  // the estimate is a whole boxed range record.
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationAcuteToxicityExposureRouteResultAte> =
    record<ToxicologicalInformationAcuteToxicityExposureRouteResultAte>(
        "ToxicologicalInformationAcuteToxicityExposureRouteResultAte",
        member("AteTypes", &ToxicologicalInformationAcuteToxicityExposureRouteResultAte::AteTypes),
        member("NumericRangeWithUnitAndQualifier",
               &ToxicologicalInformationAcuteToxicityExposureRouteResultAte::NumericRangeWithUnitAndQualifier));

// One result of an exposure route: an optional test, any number of estimates and a list of
// human-experience texts, each absent on its own.
struct ToxicologicalInformationAcuteToxicityExposureRouteResult {
  // The test is one boxed record, while estimates and human experience are lists, so a result
  // cites a single test.
  Box<ToxicityTestInfo> toxicityTestInfo;
  // A vector of Ate records, so one result can give several estimates; the optional can hold
  // either no list at all or an empty one.
  std::optional<std::vector<ToxicologicalInformationAcuteToxicityExposureRouteResultAte>> Ate;
  std::optional<TextList> HumanExperience;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationAcuteToxicityExposureRouteResult> =
    record<ToxicologicalInformationAcuteToxicityExposureRouteResult>(
        "ToxicologicalInformationAcuteToxicityExposureRouteResult",
        member("toxicityTestInfo",
               &ToxicologicalInformationAcuteToxicityExposureRouteResult::toxicityTestInfo),
        member("Ate", &ToxicologicalInformationAcuteToxicityExposureRouteResult::Ate),
        member("HumanExperience",
               &ToxicologicalInformationAcuteToxicityExposureRouteResult::HumanExperience),
        member("AdditionalInfo",
               &ToxicologicalInformationAcuteToxicityExposureRouteResult::AdditionalInfo));

// One route with its own category and rationale; the results nest two levels further, from route
// to result to estimate.
struct ToxicologicalInformationAcuteToxicityExposureRoute {
  std::optional<Text> ExposureRouteName;
  std::optional<Text> Category;
  std::optional<Text> Rationale;
  std::optional<std::vector<ToxicologicalInformationAcuteToxicityExposureRouteResult>> Result;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationAcuteToxicityExposureRoute> =
    record<ToxicologicalInformationAcuteToxicityExposureRoute>(
        "ToxicologicalInformationAcuteToxicityExposureRoute",
        member("ExposureRouteName",
               &ToxicologicalInformationAcuteToxicityExposureRoute::ExposureRouteName),
        member("Category", &ToxicologicalInformationAcuteToxicityExposureRoute::Category),
        member("Rationale", &ToxicologicalInformationAcuteToxicityExposureRoute::Rationale),
        member("Result", &ToxicologicalInformationAcuteToxicityExposureRoute::Result),
        member("AdditionalInfo", &ToxicologicalInformationAcuteToxicityExposureRoute::AdditionalInfo));

// Acute toxicity alone splits by exposure route: it holds routes, not results, so it has no
// Category of its own and does not use HazardClassLayout.
struct ToxicologicalInformationAcuteToxicity {
  // Routes are an optional vector; each route carries its own category.
  std::optional<std::vector<ToxicologicalInformationAcuteToxicityExposureRoute>> ExposureRoute;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationAcuteToxicity> =
    record<ToxicologicalInformationAcuteToxicity>(
        "ToxicologicalInformationAcuteToxicity",
        member("ExposureRoute", &ToxicologicalInformationAcuteToxicity::ExposureRoute),
        member("AdditionalInfo", &ToxicologicalInformationAcuteToxicity::AdditionalInfo));

// The result most hazard classes list: a test and what was seen in humans.
template <class HazardClass>
struct ToxicityResultLayout {
  // HazardClass is used only as a tag: no field depends on it, so the six aliases below share one
  // layout yet stay six distinct types.
  Box<ToxicityTestInfo> toxicityTestInfo;
  std::optional<TextList> HumanExperience;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using ToxicologicalInformationSkinCorrosionIrritationResult =
    ToxicityResultLayout<struct SkinCorrosionIrritationTag>;
using ToxicologicalInformationEyeDamageOrIrritationResult =
    ToxicityResultLayout<struct EyeDamageOrIrritationTag>;
using ToxicologicalInformationRespiratorySensitisationResult =
    ToxicityResultLayout<struct RespiratorySensitisationTag>;
using ToxicologicalInformationSkinSensitisationResult =
    ToxicityResultLayout<struct SkinSensitisationTag>;
using ToxicologicalInformationCarcinogenicityResult = ToxicityResultLayout<struct CarcinogenicityTag>;
using ToxicologicalInformationReproductiveToxicityResult =
    ToxicityResultLayout<struct ReproductiveToxicityTag>;

// Builds the record for any instantiation of ToxicityResultLayout from its name; the six
// specialisations below differ only in that string, so a field added to the layout needs one new
// member call here to reach all six.
template <class T>
constexpr auto toxicity_result_table(std::string_view name) {
  // The key strings are the schema's, including the lower-case toxicityTestInfo, and must not
  // follow a field rename; the calls keep the struct's field order.
  return record<T>(name,
      member("toxicityTestInfo", &T::toxicityTestInfo),
      member("HumanExperience", &T::HumanExperience),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// A distinct tag per alias lets these six record_of specialisations coexist; two aliases with the
// same tag would name one type, and the second specialisation would be a redefinition.
template <>
inline constexpr auto record_of<ToxicologicalInformationSkinCorrosionIrritationResult> =
    toxicity_result_table<ToxicologicalInformationSkinCorrosionIrritationResult>(
        "ToxicologicalInformationSkinCorrosionIrritationResult");
template <>
inline constexpr auto record_of<ToxicologicalInformationEyeDamageOrIrritationResult> =
    toxicity_result_table<ToxicologicalInformationEyeDamageOrIrritationResult>(
        "ToxicologicalInformationEyeDamageOrIrritationResult");
template <>
inline constexpr auto record_of<ToxicologicalInformationRespiratorySensitisationResult> =
    toxicity_result_table<ToxicologicalInformationRespiratorySensitisationResult>(
        "ToxicologicalInformationRespiratorySensitisationResult");
template <>
inline constexpr auto record_of<ToxicologicalInformationSkinSensitisationResult> =
    toxicity_result_table<ToxicologicalInformationSkinSensitisationResult>(
        "ToxicologicalInformationSkinSensitisationResult");
template <>
inline constexpr auto record_of<ToxicologicalInformationCarcinogenicityResult> =
    toxicity_result_table<ToxicologicalInformationCarcinogenicityResult>(
        "ToxicologicalInformationCarcinogenicityResult");
template <>
inline constexpr auto record_of<ToxicologicalInformationReproductiveToxicityResult> =
    toxicity_result_table<ToxicologicalInformationReproductiveToxicityResult>(
        "ToxicologicalInformationReproductiveToxicityResult");

// The germ cell result names its species first and has no human experience.
struct ToxicologicalInformationGermCellMutagenicityResult {
  // Species opens the record, ahead of the test, as a field of its own beside the Species the test
  // record already carries.
  std::optional<Text> Species;
  Box<ToxicityTestInfo> toxicityTestInfo;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Written out by hand rather than through toxicity_result_table, since its fields differ from
// ToxicityResultLayout; it still fits HazardClassLayout below, because only the result type varies
// there.
template <>
inline constexpr auto record_of<ToxicologicalInformationGermCellMutagenicityResult> =
    record<ToxicologicalInformationGermCellMutagenicityResult>(
        "ToxicologicalInformationGermCellMutagenicityResult",
        member("Species", &ToxicologicalInformationGermCellMutagenicityResult::Species),
        member("toxicityTestInfo", &ToxicologicalInformationGermCellMutagenicityResult::toxicityTestInfo),
        member("AdditionalInfo", &ToxicologicalInformationGermCellMutagenicityResult::AdditionalInfo));

// The aspiration result has no test: a viscosity with its unit instead.
struct ToxicologicalInformationAspirationHazardResult {
  std::optional<TextList> HumanExperience;
  // A plain double with Unit kept apart, as in the test record, so the number carries no unit of
  // its own.
  std::optional<double> DynamicViscosity;
  std::optional<Text> Unit;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationAspirationHazardResult> =
    record<ToxicologicalInformationAspirationHazardResult>(
        "ToxicologicalInformationAspirationHazardResult",
        member("HumanExperience", &ToxicologicalInformationAspirationHazardResult::HumanExperience),
        member("DynamicViscosity", &ToxicologicalInformationAspirationHazardResult::DynamicViscosity),
        member("Unit", &ToxicologicalInformationAspirationHazardResult::Unit),
        member("AdditionalInfo", &ToxicologicalInformationAspirationHazardResult::AdditionalInfo));

// A hazard class: its category, the rationale and the results it rests on;
// the type of the results tells the classes of this layout apart.
template <class ResultRecord>
struct HazardClassLayout {
  // ResultRecord fixes the element type of Result; because each of the six classes below passes a
  // different result type, no tag is needed to keep them distinct.
  std::optional<Text> Category;
  std::optional<Text> Rationale;
  // Result is the only field whose type varies between the six classes; the record builder names
  // it the same way for all of them.
  std::optional<std::vector<ResultRecord>> Result;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using ToxicologicalInformationSkinCorrosionIrritation =
    HazardClassLayout<ToxicologicalInformationSkinCorrosionIrritationResult>;
using ToxicologicalInformationEyeDamageOrIrritation =
    HazardClassLayout<ToxicologicalInformationEyeDamageOrIrritationResult>;
using ToxicologicalInformationRespiratorySensitisation =
    HazardClassLayout<ToxicologicalInformationRespiratorySensitisationResult>;
using ToxicologicalInformationSkinSensitisation =
    HazardClassLayout<ToxicologicalInformationSkinSensitisationResult>;
using ToxicologicalInformationGermCellMutagenicity =
    HazardClassLayout<ToxicologicalInformationGermCellMutagenicityResult>;
using ToxicologicalInformationAspirationHazard =
    HazardClassLayout<ToxicologicalInformationAspirationHazardResult>;

// Shared record builder for the six HazardClassLayout aliases; Carcinogenicity and
// ReproductiveToxicity add fields between Rationale and Result, so they keep hand-written records
// instead.
template <class T>
constexpr auto hazard_class_table(std::string_view name) {
  return record<T>(name,
      member("Category", &T::Category),
      member("Rationale", &T::Rationale),
      member("Result", &T::Result),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// The name string is not checked against the type, so it must change along with the alias it
// labels.
template <>
inline constexpr auto record_of<ToxicologicalInformationSkinCorrosionIrritation> =
    hazard_class_table<ToxicologicalInformationSkinCorrosionIrritation>(
        "ToxicologicalInformationSkinCorrosionIrritation");
template <>
inline constexpr auto record_of<ToxicologicalInformationEyeDamageOrIrritation> =
    hazard_class_table<ToxicologicalInformationEyeDamageOrIrritation>(
        "ToxicologicalInformationEyeDamageOrIrritation");
template <>
inline constexpr auto record_of<ToxicologicalInformationRespiratorySensitisation> =
    hazard_class_table<ToxicologicalInformationRespiratorySensitisation>(
        "ToxicologicalInformationRespiratorySensitisation");
template <>
inline constexpr auto record_of<ToxicologicalInformationSkinSensitisation> =
    hazard_class_table<ToxicologicalInformationSkinSensitisation>(
        "ToxicologicalInformationSkinSensitisation");
template <>
inline constexpr auto record_of<ToxicologicalInformationGermCellMutagenicity> =
    hazard_class_table<ToxicologicalInformationGermCellMutagenicity>(
        "ToxicologicalInformationGermCellMutagenicity");
// Aspiration results have no test record, yet the class uses the same layout, since
// HazardClassLayout only stores a vector of whatever result type it is given.
template <>
inline constexpr auto record_of<ToxicologicalInformationAspirationHazard> =
    hazard_class_table<ToxicologicalInformationAspirationHazard>(
        "ToxicologicalInformationAspirationHazard");

// One organisation's verdict. AdditionalInfo stands before the notes here,
// not last.
struct ToxicologicalInformationCarcinogenicityEvaluationOrganization {
  // Name, verdict and notes are single texts; the Carcinogenicity class below gathers any number
  // of these records.
  std::optional<Text> OrganizationName;
  std::optional<Text> EvaluationResults;
  Box<schema::AdditionalInfo> AdditionalInfo;
  std::optional<Text> ExplanatoryNotes;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationCarcinogenicityEvaluationOrganization> =
    record<ToxicologicalInformationCarcinogenicityEvaluationOrganization>(
        "ToxicologicalInformationCarcinogenicityEvaluationOrganization",
        member("OrganizationName",
               &ToxicologicalInformationCarcinogenicityEvaluationOrganization::OrganizationName),
        member("EvaluationResults",
               &ToxicologicalInformationCarcinogenicityEvaluationOrganization::EvaluationResults),
        member("AdditionalInfo",
               &ToxicologicalInformationCarcinogenicityEvaluationOrganization::AdditionalInfo),
        member("ExplanatoryNotes",
               &ToxicologicalInformationCarcinogenicityEvaluationOrganization::ExplanatoryNotes));

// Not a HazardClassLayout: EvaluationOrganization sits between Rationale and Result, and the
// shared builder has no member call for it.
struct ToxicologicalInformationCarcinogenicity {
  std::optional<Text> Category;
  std::optional<Text> Rationale;
  std::optional<std::vector<ToxicologicalInformationCarcinogenicityEvaluationOrganization>>
      EvaluationOrganization;
  // Results use the tagged ToxicityResultLayout, so their record comes from toxicity_result_table
  // even though this class has its own.
  std::optional<std::vector<ToxicologicalInformationCarcinogenicityResult>> Result;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationCarcinogenicity> =
    record<ToxicologicalInformationCarcinogenicity>(
        "ToxicologicalInformationCarcinogenicity",
        member("Category", &ToxicologicalInformationCarcinogenicity::Category),
        member("Rationale", &ToxicologicalInformationCarcinogenicity::Rationale),
        member("EvaluationOrganization",
               &ToxicologicalInformationCarcinogenicity::EvaluationOrganization),
        member("Result", &ToxicologicalInformationCarcinogenicity::Result),
        member("AdditionalInfo", &ToxicologicalInformationCarcinogenicity::AdditionalInfo));

// Three extra single texts, ReproductiveEffects, DevelopmentalEffects and Lactation, sit before
// Result, which is why this class is also written out by hand.
struct ToxicologicalInformationReproductiveToxicity {
  std::optional<Text> Category;
  std::optional<Text> Rationale;
  std::optional<Text> ReproductiveEffects;
  std::optional<Text> DevelopmentalEffects;
  std::optional<Text> Lactation;
  std::optional<std::vector<ToxicologicalInformationReproductiveToxicityResult>> Result;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<ToxicologicalInformationReproductiveToxicity> =
    record<ToxicologicalInformationReproductiveToxicity>(
        "ToxicologicalInformationReproductiveToxicity",
        member("Category", &ToxicologicalInformationReproductiveToxicity::Category),
        member("Rationale", &ToxicologicalInformationReproductiveToxicity::Rationale),
        member("ReproductiveEffects", &ToxicologicalInformationReproductiveToxicity::ReproductiveEffects),
        member("DevelopmentalEffects",
               &ToxicologicalInformationReproductiveToxicity::DevelopmentalEffects),
        member("Lactation", &ToxicologicalInformationReproductiveToxicity::Lactation),
        member("Result", &ToxicologicalInformationReproductiveToxicity::Result),
        member("AdditionalInfo", &ToxicologicalInformationReproductiveToxicity::AdditionalInfo));

// Target-organ toxicity after single (SE) and repeated (RE) exposure: two
// families of the same three layouts, each level holding the next of its own
// family.
template <class Exposure>
struct TargetOrganDataLayout {
  // Exposure is only a tag, as in ToxicityResultLayout: it makes the SE and RE data distinct types
  // with the same fields.
  std::optional<double> Dose_Concentration;
  std::optional<Text> Unit;
  std::optional<Text> OrganAffected;
  // FullText is a single Text that the record reads with JoinedLines, as the other-number record
  // in the substance identifiers does.
  std::optional<Text> FullText;
  std::optional<Text> ResultEvaluation;
};
using ToxicologicalInformationSpecificTargetOrganSEResultSTOTData =
    TargetOrganDataLayout<struct SingleExposureDataTag>;
using ToxicologicalInformationSpecificTargetOrganREResultSTOTData =
    TargetOrganDataLayout<struct RepeatedExposureDataTag>;

// Builds both data records; the key Dose/Concentration maps onto Dose_Concentration as in the test
// record, and FullText is the one member with an explicit JoinedLines argument.
template <class T>
constexpr auto target_organ_data_table(std::string_view name) {
  return record<T>(name,
      member("Dose/Concentration", &T::Dose_Concentration),
      member("Unit", &T::Unit),
      member("OrganAffected", &T::OrganAffected),
      member<JoinedLines>("FullText", &T::FullText),
      member("ResultEvaluation", &T::ResultEvaluation));
}
template <>
inline constexpr auto record_of<ToxicologicalInformationSpecificTargetOrganSEResultSTOTData> =
    target_organ_data_table<ToxicologicalInformationSpecificTargetOrganSEResultSTOTData>(
        "ToxicologicalInformationSpecificTargetOrganSEResultSTOTData");
template <>
inline constexpr auto record_of<ToxicologicalInformationSpecificTargetOrganREResultSTOTData> =
    target_organ_data_table<ToxicologicalInformationSpecificTargetOrganREResultSTOTData>(
        "ToxicologicalInformationSpecificTargetOrganREResultSTOTData");

// DataRecord picks SE or RE data, so an SE result can only hold SE data, and the two result types
// differ without a tag.
template <class DataRecord>
struct TargetOrganResultLayout {
  Box<ToxicityTestInfo> toxicityTestInfo;
  // Several data rows per result, each its own record with a dose, a unit and an affected organ.
  std::optional<std::vector<DataRecord>> STOTData;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using ToxicologicalInformationSpecificTargetOrganSEResult =
    TargetOrganResultLayout<ToxicologicalInformationSpecificTargetOrganSEResultSTOTData>;
using ToxicologicalInformationSpecificTargetOrganREResult =
    TargetOrganResultLayout<ToxicologicalInformationSpecificTargetOrganREResultSTOTData>;

// Shared builder for both result types; its key names match the other results, including the
// lower-case toxicityTestInfo.
template <class T>
constexpr auto target_organ_result_table(std::string_view name) {
  return record<T>(name,
      member("toxicityTestInfo", &T::toxicityTestInfo),
      member("STOTData", &T::STOTData),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<ToxicologicalInformationSpecificTargetOrganSEResult> =
    target_organ_result_table<ToxicologicalInformationSpecificTargetOrganSEResult>(
        "ToxicologicalInformationSpecificTargetOrganSEResult");
template <>
inline constexpr auto record_of<ToxicologicalInformationSpecificTargetOrganREResult> =
    target_organ_result_table<ToxicologicalInformationSpecificTargetOrganREResult>(
        "ToxicologicalInformationSpecificTargetOrganREResult");

// The class level of the target-organ family; ResultRecord again separates SE from RE.
template <class ResultRecord>
struct TargetOrganClassLayout {
  std::optional<Text> Category;
  // TargetOrgan is a list of texts, so one class record can name several organs, unlike the single
  // OrganAffected in each data row.
  std::optional<TextList> TargetOrgan;
  std::optional<Text> Rationale;
  std::optional<std::vector<ResultRecord>> Result;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using ToxicologicalInformationSpecificTargetOrganSE =
    TargetOrganClassLayout<ToxicologicalInformationSpecificTargetOrganSEResult>;
using ToxicologicalInformationSpecificTargetOrganRE =
    TargetOrganClassLayout<ToxicologicalInformationSpecificTargetOrganREResult>;

// Same key order as the struct: TargetOrgan sits between Category and Rationale, unlike in
// HazardClassLayout.
template <class T>
constexpr auto target_organ_class_table(std::string_view name) {
  return record<T>(name,
      member("Category", &T::Category),
      member("TargetOrgan", &T::TargetOrgan),
      member("Rationale", &T::Rationale),
      member("Result", &T::Result),
      member("AdditionalInfo", &T::AdditionalInfo));
}
template <>
inline constexpr auto record_of<ToxicologicalInformationSpecificTargetOrganSE> =
    target_organ_class_table<ToxicologicalInformationSpecificTargetOrganSE>(
        "ToxicologicalInformationSpecificTargetOrganSE");
template <>
inline constexpr auto record_of<ToxicologicalInformationSpecificTargetOrganRE> =
    target_organ_class_table<ToxicologicalInformationSpecificTargetOrganRE>(
        "ToxicologicalInformationSpecificTargetOrganRE");

// One substance's entry. Every hazard class is one record here (section 2
// may list the target organs as several), and the entry has no
// AdditionalInfo of its own.
struct ToxicologicalInformation {
  // CompositionType is free text ahead of the substance's identity; each hazard class after it is
  // a Box of its own record type, one member per class.
  std::optional<Text> CompositionType;
  // Qualified as schema::SubstanceIdentifiers because the member shares the type's name; this is
  // the record from substance_identifiers.hpp, compiled in substance_identifiers.cpp and not in
  // this file's lists.
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  Box<ToxicologicalInformationAcuteToxicity> AcuteToxicity;
  Box<ToxicologicalInformationSkinCorrosionIrritation> SkinCorrosionIrritation;
  Box<ToxicologicalInformationEyeDamageOrIrritation> EyeDamageOrIrritation;
  Box<ToxicologicalInformationRespiratorySensitisation> RespiratorySensitisation;
  Box<ToxicologicalInformationSkinSensitisation> SkinSensitisation;
  Box<ToxicologicalInformationGermCellMutagenicity> GermCellMutagenicity;
  Box<ToxicologicalInformationCarcinogenicity> Carcinogenicity;
  Box<ToxicologicalInformationReproductiveToxicity> ReproductiveToxicity;
  // SE and RE are two separate members of two distinct types, so an entry holds one slot for each
  // exposure kind.
  Box<ToxicologicalInformationSpecificTargetOrganSE> SpecificTargetOrganSE;
  Box<ToxicologicalInformationSpecificTargetOrganRE> SpecificTargetOrganRE;
  Box<ToxicologicalInformationAspirationHazard> AspirationHazard;
  // The one free text at entry level, placed last, after all the hazard classes.
  std::optional<Text> AdditionalToxicologicalInformation;
};
// The top-level record of section 11; its key order runs from CompositionType through the hazard
// classes to the trailing free text, as in the struct.
template <>
inline constexpr auto record_of<ToxicologicalInformation> = record<ToxicologicalInformation>(
    "ToxicologicalInformation",
    member("CompositionType", &ToxicologicalInformation::CompositionType),
    member("SubstanceIdentifiers", &ToxicologicalInformation::SubstanceIdentifiers),
    member("AcuteToxicity", &ToxicologicalInformation::AcuteToxicity),
    member("SkinCorrosionIrritation", &ToxicologicalInformation::SkinCorrosionIrritation),
    member("EyeDamageOrIrritation", &ToxicologicalInformation::EyeDamageOrIrritation),
    member("RespiratorySensitisation", &ToxicologicalInformation::RespiratorySensitisation),
    member("SkinSensitisation", &ToxicologicalInformation::SkinSensitisation),
    member("GermCellMutagenicity", &ToxicologicalInformation::GermCellMutagenicity),
    member("Carcinogenicity", &ToxicologicalInformation::Carcinogenicity),
    member("ReproductiveToxicity", &ToxicologicalInformation::ReproductiveToxicity),
    member("SpecificTargetOrganSE", &ToxicologicalInformation::SpecificTargetOrganSE),
    member("SpecificTargetOrganRE", &ToxicologicalInformation::SpecificTargetOrganRE),
    member("AspirationHazard", &ToxicologicalInformation::AspirationHazard),
    member("AdditionalToxicologicalInformation",
           &ToxicologicalInformation::AdditionalToxicologicalInformation));

// The records compiled in toxicity_results.cpp, each named once.
#define VORMELL_TOXICITY_RESULTS_RECORDS(X) \
  X(ToxicityTestInfo) \
  X(ToxicologicalInformationAcuteToxicityExposureRouteResultAte) \
  X(ToxicologicalInformationAcuteToxicityExposureRouteResult) \
  X(ToxicologicalInformationSkinCorrosionIrritationResult) \
  X(ToxicologicalInformationEyeDamageOrIrritationResult) \
  X(ToxicologicalInformationRespiratorySensitisationResult) \
  X(ToxicologicalInformationSkinSensitisationResult) \
  X(ToxicologicalInformationCarcinogenicityResult) \
  X(ToxicologicalInformationReproductiveToxicityResult) \
  X(ToxicologicalInformationGermCellMutagenicityResult) \
  X(ToxicologicalInformationAspirationHazardResult) \
  X(ToxicologicalInformationSpecificTargetOrganSEResultSTOTData) \
  X(ToxicologicalInformationSpecificTargetOrganREResultSTOTData) \
  X(ToxicologicalInformationSpecificTargetOrganSEResult) \
  X(ToxicologicalInformationSpecificTargetOrganREResult)

// The records compiled in toxicological_information.cpp, each named once.
#define VORMELL_TOXICOLOGICAL_INFORMATION_RECORDS(X) \
  X(ToxicologicalInformationAcuteToxicityExposureRoute) \
  X(ToxicologicalInformationAcuteToxicity) \
  X(ToxicologicalInformationSkinCorrosionIrritation) \
  X(ToxicologicalInformationEyeDamageOrIrritation) \
  X(ToxicologicalInformationRespiratorySensitisation) \
  X(ToxicologicalInformationSkinSensitisation) \
  X(ToxicologicalInformationGermCellMutagenicity) \
  X(ToxicologicalInformationAspirationHazard) \
  X(ToxicologicalInformationCarcinogenicityEvaluationOrganization) \
  X(ToxicologicalInformationCarcinogenicity) \
  X(ToxicologicalInformationReproductiveToxicity) \
  X(ToxicologicalInformationSpecificTargetOrganSE) \
  X(ToxicologicalInformationSpecificTargetOrganRE) \
  X(ToxicologicalInformation)
// Applies VORMELL_EXTERN_RECORD to both lists; toxicity_results.cpp and
// toxicological_information.cpp each apply VORMELL_INSTANTIATE_RECORD to one list, so a new record
// goes in exactly one list.
VORMELL_TOXICITY_RESULTS_RECORDS(VORMELL_EXTERN_RECORD)
VORMELL_TOXICOLOGICAL_INFORMATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
