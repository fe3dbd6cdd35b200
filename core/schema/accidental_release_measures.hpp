// Section 6 of the data sheet: measures against human exposure and the
// emergency measures, environmental precautions, containment and cleaning
// up, and the prevention of secondary disasters. The member key
// `HumanExposureAndEmergencyMeasuress` and the records built on it end in a
// doubled s, as the schema writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/schema/first_aid_measures.hpp"
#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// What non-emergency personnel and emergency responders wear and do: one
// layout under two names.
template <class People>
struct PersonnelMeasuresLayout {
  // The People tag is never used inside the layout: it only makes the layouts for
  // NonEmergencyPersonnelTag and EmergencyRespondersTag two distinct types. So each takes its own
  // record_of specialization and record name while the two members are written once.
  std::optional<Text> PersonalProtectionEquipment;
  std::optional<Text> EmergencyProcedures;
};
using AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel =
    PersonnelMeasuresLayout<struct NonEmergencyPersonnelTag>;
using AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders =
    PersonnelMeasuresLayout<struct EmergencyRespondersTag>;

// Builds the table for either personnel type: the member pointers resolve against T, so any T with
// these two fields compiles, and name is passed in because both types share this body but not
// their record names.
template <class T>
constexpr auto personnel_measures_table(std::string_view name) {
  return record<T>(name,
      member("PersonalProtectionEquipment", &T::PersonalProtectionEquipment),
      member("EmergencyProcedures", &T::EmergencyProcedures));
}
// An explicit specialization of the variable template record_of, inline so every file that
// includes this header shares the one definition; the quoted name repeats the type's name letter
// for letter, doubled s included.
template <>
inline constexpr auto
    record_of<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel> =
        personnel_measures_table<
            AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel>(
            "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel");
template <>
inline constexpr auto
    record_of<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders> =
        personnel_measures_table<
            AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders>(
            "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders");

// A field renamed here breaks its &AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress::
// pointer in record_of below, which must follow. The quoted key stands apart from the field name
// and keeps the schema's spelling.
struct AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress {
  // FullText alone gets JoinedLines as member's explicit template argument below, so it is handled
  // differently from GeneralMeasures, a Text member of the same type.
  std::optional<Text> FullText;
  std::optional<Text> GeneralMeasures;
  Box<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel>
      ForNonEmergencyPersonnel;
  Box<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders>
      ForEmergencyResponders;
  // Spelled schema::AdditionalInfo because the member takes the type's own name: an unqualified
  // use here would have the member change what that name means within the class, which C++ does
  // not allow.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress> =
    record<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress>(
        "AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress",
        member<JoinedLines>("FullText",
               &AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress::FullText),
        member("GeneralMeasures",
               &AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress::GeneralMeasures),
        member("ForNonEmergencyPersonnel",
               &AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress::ForNonEmergencyPersonnel),
        member("ForEmergencyResponders",
               &AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress::ForEmergencyResponders),
        member("AdditionalInfo",
               &AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress::AdditionalInfo));

using AccidentalReleaseMeasuresEnvironmentalPrecautions =
    FreeTextLayout<struct EnvironmentalPrecautionsTag>;
using AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures =
    FreeTextLayout<struct SecondaryDisasterPreventionMeasuresTag>;
// Both free-text subsections are FreeTextLayout told apart only by their tags, and take their
// tables from free_text_table, as the personnel types take theirs from personnel_measures_table.
template <>
inline constexpr auto record_of<AccidentalReleaseMeasuresEnvironmentalPrecautions> =
    free_text_table<AccidentalReleaseMeasuresEnvironmentalPrecautions>(
        "AccidentalReleaseMeasuresEnvironmentalPrecautions");
template <>
inline constexpr auto record_of<AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures> =
    free_text_table<AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures>(
        "AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures");

// Every text here is optional on its own, so Containment may be present while CleaningUp or either
// quantity text is absent.
struct AccidentalReleaseMeasuresContainmentAndCleaningUp {
  std::optional<Text> FullText;
  std::optional<Text> Containment;
  std::optional<Text> CleaningUp;
  std::optional<Text> ForSmallQuantity;
  std::optional<Text> ForLargeQuantity;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// As in the human exposure record, FullText alone is given JoinedLines; the other four texts use
// member's default.
template <>
inline constexpr auto record_of<AccidentalReleaseMeasuresContainmentAndCleaningUp> =
    record<AccidentalReleaseMeasuresContainmentAndCleaningUp>(
        "AccidentalReleaseMeasuresContainmentAndCleaningUp",
        member<JoinedLines>("FullText", &AccidentalReleaseMeasuresContainmentAndCleaningUp::FullText),
        member("Containment", &AccidentalReleaseMeasuresContainmentAndCleaningUp::Containment),
        member("CleaningUp", &AccidentalReleaseMeasuresContainmentAndCleaningUp::CleaningUp),
        member("ForSmallQuantity", &AccidentalReleaseMeasuresContainmentAndCleaningUp::ForSmallQuantity),
        member("ForLargeQuantity", &AccidentalReleaseMeasuresContainmentAndCleaningUp::ForLargeQuantity),
        member("AdditionalInfo", &AccidentalReleaseMeasuresContainmentAndCleaningUp::AdditionalInfo));

// The section's root holds one Box per subsection record and the shared AdditionalInfo, so a
// reader goes through this record to reach the four records declared above.
struct AccidentalReleaseMeasures {
  Box<AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress> HumanExposureAndEmergencyMeasuress;
  Box<AccidentalReleaseMeasuresEnvironmentalPrecautions> EnvironmentalPrecautions;
  Box<AccidentalReleaseMeasuresContainmentAndCleaningUp> ContainmentAndCleaningUp;
  Box<AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures>
      SecondaryDisasterPreventionMeasures;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The first key keeps the doubled s, as the member it points to does.
template <>
inline constexpr auto record_of<AccidentalReleaseMeasures> =
    record<AccidentalReleaseMeasures>("AccidentalReleaseMeasures",
        member("HumanExposureAndEmergencyMeasuress",
               &AccidentalReleaseMeasures::HumanExposureAndEmergencyMeasuress),
        member("EnvironmentalPrecautions", &AccidentalReleaseMeasures::EnvironmentalPrecautions),
        member("ContainmentAndCleaningUp", &AccidentalReleaseMeasures::ContainmentAndCleaningUp),
        member("SecondaryDisasterPreventionMeasures",
               &AccidentalReleaseMeasures::SecondaryDisasterPreventionMeasures),
        member("AdditionalInfo", &AccidentalReleaseMeasures::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and accidental_release_measures.cpp compiles them.
#define VORMELL_ACCIDENTAL_RELEASE_MEASURES_RECORDS(X) \
  X(AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForNonEmergencyPersonnel) \
  X(AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuressForEmergencyResponders) \
  X(AccidentalReleaseMeasuresHumanExposureAndEmergencyMeasuress) \
  X(AccidentalReleaseMeasuresEnvironmentalPrecautions) \
  X(AccidentalReleaseMeasuresSecondaryDisasterPreventionMeasures) \
  X(AccidentalReleaseMeasuresContainmentAndCleaningUp) \
  X(AccidentalReleaseMeasures)
VORMELL_ACCIDENTAL_RELEASE_MEASURES_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
