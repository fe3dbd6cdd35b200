// Section 4 of the data sheet: first-aid measures by exposure route, the
// general description, what health professionals should know and the need
// for medical attention. Also the free-text layout that sections 4 to 6
// share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// One free text (given as a sentence or as lines) and its note. Ten records
// of sections 4 to 6 have exactly this layout; each is its own type so that
// messages name the record being read, `Tag` only tells them apart.
template <class Tag>
struct FreeTextLayout {
  std::optional<Text> FullText;
  // The type is written schema::AdditionalInfo because the member has the same name. Unqualified,
  // the name would mean the type before this line and the member after it, and a class with such a
  // change of meaning is ill-formed. Qualified lookup in the namespace always finds the type.
  Box<schema::AdditionalInfo> AdditionalInfo;
};

// Builds the table for any type with the free-text layout. Only the record name varies: the two
// keys are fixed, so every record built here reads FullText through JoinedLines and AdditionalInfo
// in the plain form. T must have members FullText and AdditionalInfo, or this fails to compile.
// Being constexpr, it lets each record_of specialisation be built at compile time.
template <class T>
constexpr auto free_text_table(std::string_view name) {
  return record<T>(name,
      member<JoinedLines>("FullText", &T::FullText),
      member("AdditionalInfo", &T::AdditionalInfo));
}

using FirstAidMeasuresExposureRouteFirstAidInhalation = FreeTextLayout<struct FirstAidInhalationTag>;
using FirstAidMeasuresExposureRouteFirstAidSkin = FreeTextLayout<struct FirstAidSkinTag>;
using FirstAidMeasuresExposureRouteFirstAidEye = FreeTextLayout<struct FirstAidEyeTag>;
using FirstAidMeasuresExposureRouteFirstAidIngestion = FreeTextLayout<struct FirstAidIngestionTag>;
using FirstAidMeasuresDescriptionOfFirstAidMeasures =
    FreeTextLayout<struct DescriptionOfFirstAidMeasuresTag>;
using FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded =
    FreeTextLayout<struct MedicalAttentionAndSpecialTreatmentNeededTag>;

// Each of the six specialisations passes a name equal to its alias, so messages show that name
// rather than FreeTextLayout. The tags are declared at namespace scope by their first mention in
// the aliases above and are never defined; only their identity matters.
template <>
inline constexpr auto record_of<FirstAidMeasuresExposureRouteFirstAidInhalation> =
    free_text_table<FirstAidMeasuresExposureRouteFirstAidInhalation>(
        "FirstAidMeasuresExposureRouteFirstAidInhalation");
template <>
inline constexpr auto record_of<FirstAidMeasuresExposureRouteFirstAidSkin> =
    free_text_table<FirstAidMeasuresExposureRouteFirstAidSkin>(
        "FirstAidMeasuresExposureRouteFirstAidSkin");
template <>
inline constexpr auto record_of<FirstAidMeasuresExposureRouteFirstAidEye> =
    free_text_table<FirstAidMeasuresExposureRouteFirstAidEye>(
        "FirstAidMeasuresExposureRouteFirstAidEye");
template <>
inline constexpr auto record_of<FirstAidMeasuresExposureRouteFirstAidIngestion> =
    free_text_table<FirstAidMeasuresExposureRouteFirstAidIngestion>(
        "FirstAidMeasuresExposureRouteFirstAidIngestion");
template <>
inline constexpr auto record_of<FirstAidMeasuresDescriptionOfFirstAidMeasures> =
    free_text_table<FirstAidMeasuresDescriptionOfFirstAidMeasures>(
        "FirstAidMeasuresDescriptionOfFirstAidMeasures");
template <>
inline constexpr auto record_of<FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded> =
    free_text_table<FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded>(
        "FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded");

// The advice by route. The same four keys name lists of symptoms in the
// records for health professionals below, in another order.
struct FirstAidMeasuresExposureRoute {
  Box<FirstAidMeasuresExposureRouteFirstAidInhalation> FirstAidInhalation;
  Box<FirstAidMeasuresExposureRouteFirstAidSkin> FirstAidSkin;
  Box<FirstAidMeasuresExposureRouteFirstAidEye> FirstAidEye;
  Box<FirstAidMeasuresExposureRouteFirstAidIngestion> FirstAidIngestion;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<FirstAidMeasuresExposureRoute> =
    record<FirstAidMeasuresExposureRoute>("FirstAidMeasuresExposureRoute",
        member("FirstAidInhalation", &FirstAidMeasuresExposureRoute::FirstAidInhalation),
        member("FirstAidSkin", &FirstAidMeasuresExposureRoute::FirstAidSkin),
        member("FirstAidEye", &FirstAidMeasuresExposureRoute::FirstAidEye),
        member("FirstAidIngestion", &FirstAidMeasuresExposureRoute::FirstAidIngestion),
        member("AdditionalInfo", &FirstAidMeasuresExposureRoute::AdditionalInfo));

// Acute and delayed symptoms: one layout under two names, each route a
// plain list of texts.
template <class Onset>
struct SymptomsAndEffectsLayout {
  // std::optional keeps a route that is absent apart from one that is present with an empty list.
  std::optional<TextList> FirstAidInhalation;
  std::optional<TextList> FirstAidEye;
  std::optional<TextList> FirstAidSkin;
  std::optional<TextList> FirstAidIngestion;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects =
    SymptomsAndEffectsLayout<struct AcuteTag>;
using FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects =
    SymptomsAndEffectsLayout<struct DelayedTag>;

// Same pattern as free_text_table, for the symptom layout: the name varies and the five keys do
// not. No member here uses JoinedLines, so each route is read in the plain form as a list.
template <class T>
constexpr auto symptoms_table(std::string_view name) {
  return record<T>(name,
      member("FirstAidInhalation", &T::FirstAidInhalation),
      member("FirstAidEye", &T::FirstAidEye),
      member("FirstAidSkin", &T::FirstAidSkin),
      member("FirstAidIngestion", &T::FirstAidIngestion),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// Acute and delayed records share one table shape. Only the record name passed in tells them apart
// in messages.
template <>
inline constexpr auto
    record_of<FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects> =
        symptoms_table<FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects>(
            "FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects");
template <>
inline constexpr auto
    record_of<FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects> =
        symptoms_table<FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects>(
            "FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects");

// Combines both kinds: a FullText joined from lines, as in the free-text records, and the acute
// and delayed symptom records built with symptoms_table.
struct FirstAidMeasuresInformationToHealthProfessionals {
  std::optional<Text> FullText;
  Box<FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects>
      AcuteSymptomsAndEffects;
  Box<FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects>
      DelayedSymptomsAndEffects;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<FirstAidMeasuresInformationToHealthProfessionals> =
    record<FirstAidMeasuresInformationToHealthProfessionals>(
        "FirstAidMeasuresInformationToHealthProfessionals",
        member<JoinedLines>("FullText", &FirstAidMeasuresInformationToHealthProfessionals::FullText),
        member("AcuteSymptomsAndEffects",
               &FirstAidMeasuresInformationToHealthProfessionals::AcuteSymptomsAndEffects),
        member("DelayedSymptomsAndEffects",
               &FirstAidMeasuresInformationToHealthProfessionals::DelayedSymptomsAndEffects),
        member("AdditionalInfo", &FirstAidMeasuresInformationToHealthProfessionals::AdditionalInfo));

// The whole of section 4. Only ExposureRoute and InformationToHealthProfessionals nest further.
// The description and medical-attention parts are plain free-text records.
struct FirstAidMeasures {
  Box<FirstAidMeasuresExposureRoute> ExposureRoute;
  Box<FirstAidMeasuresDescriptionOfFirstAidMeasures> DescriptionOfFirstAidMeasures;
  Box<FirstAidMeasuresInformationToHealthProfessionals> InformationToHealthProfessionals;
  Box<FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded>
      MedicalAttentionAndSpecialTreatmentNeeded;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<FirstAidMeasures> = record<FirstAidMeasures>("FirstAidMeasures",
    member("ExposureRoute", &FirstAidMeasures::ExposureRoute),
    member("DescriptionOfFirstAidMeasures", &FirstAidMeasures::DescriptionOfFirstAidMeasures),
    member("InformationToHealthProfessionals", &FirstAidMeasures::InformationToHealthProfessionals),
    member("MedicalAttentionAndSpecialTreatmentNeeded",
           &FirstAidMeasures::MedicalAttentionAndSpecialTreatmentNeeded),
    member("AdditionalInfo", &FirstAidMeasures::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and first_aid_measures.cpp compiles them.
#define VORMELL_FIRST_AID_MEASURES_RECORDS(X) \
  X(FirstAidMeasuresExposureRouteFirstAidInhalation) \
  X(FirstAidMeasuresExposureRouteFirstAidSkin) \
  X(FirstAidMeasuresExposureRouteFirstAidEye) \
  X(FirstAidMeasuresExposureRouteFirstAidIngestion) \
  X(FirstAidMeasuresDescriptionOfFirstAidMeasures) \
  X(FirstAidMeasuresMedicalAttentionAndSpecialTreatmentNeeded) \
  X(FirstAidMeasuresExposureRoute) \
  X(FirstAidMeasuresInformationToHealthProfessionalsAcuteSymptomsAndEffects) \
  X(FirstAidMeasuresInformationToHealthProfessionalsDelayedSymptomsAndEffects) \
  X(FirstAidMeasuresInformationToHealthProfessionals) \
  X(FirstAidMeasures)
// Declares, through VORMELL_EXTERN_RECORD, the readers and writers of the eleven listed records,
// with each child listed before its parent. first_aid_measures.cpp instantiates the same list. The
// section 5 media records use the layout defined here, but they are not in this list;
// fire_fighting_measures.hpp lists them itself.
VORMELL_FIRST_AID_MEASURES_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
