// Section 5 of the data sheet: extinguishing media, the fire and explosion
// hazards, the fire-fighting procedures and the fire-fighters' equipment.
#pragma once

#include <optional>
#include <string>

#include "core/schema/first_aid_measures.hpp"
#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

using FireFightingMeasuresMediaToBeUsed = FreeTextLayout<struct MediaToBeUsedTag>;
using FireFightingMeasuresMediaNotBeUsed = FreeTextLayout<struct MediaNotBeUsedTag>;
// Both media records reuse the free-text layout from first_aid_measures.hpp, so each table reads
// FullText through JoinedLines and then an AdditionalInfo note. Their tags differ only so that
// they are two distinct types: with one tag they would be the same type, and the second record_of
// specialisation would be a redefinition.
template <>
inline constexpr auto record_of<FireFightingMeasuresMediaToBeUsed> =
    free_text_table<FireFightingMeasuresMediaToBeUsed>("FireFightingMeasuresMediaToBeUsed");
template <>
inline constexpr auto record_of<FireFightingMeasuresMediaNotBeUsed> =
    free_text_table<FireFightingMeasuresMediaNotBeUsed>("FireFightingMeasuresMediaNotBeUsed");

// This record adds a second text to the free-text shape, so it needs its own table. Only FullText
// goes through JoinedLines; HazardCombustionProd takes the plain member form.
struct FireFightingMeasuresFireAndExplosionHazards {
  std::optional<Text> FullText;
  std::optional<Text> HazardCombustionProd;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The record name equals the type name and each key equals its field name, so a message naming a
// record or key leads straight to this struct.
template <>
inline constexpr auto record_of<FireFightingMeasuresFireAndExplosionHazards> =
    record<FireFightingMeasuresFireAndExplosionHazards>("FireFightingMeasuresFireAndExplosionHazards",
        member<JoinedLines>("FullText", &FireFightingMeasuresFireAndExplosionHazards::FullText),
        member("HazardCombustionProd",
               &FireFightingMeasuresFireAndExplosionHazards::HazardCombustionProd),
        member("AdditionalInfo", &FireFightingMeasuresFireAndExplosionHazards::AdditionalInfo));

// Holds a FullText that may come as lines and is joined, plus three plain texts for the initial,
// large-scale and surrounding-fire methods, and a note.
struct FireFightingMeasuresFireFightingProcedures {
  std::optional<Text> FullText;
  std::optional<Text> InitialFireFightingMethod;
  std::optional<Text> LargeScaleFireFightingMethod;
  std::optional<Text> SurroundingFireProcedures;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<FireFightingMeasuresFireFightingProcedures> =
    record<FireFightingMeasuresFireFightingProcedures>("FireFightingMeasuresFireFightingProcedures",
        member<JoinedLines>("FullText", &FireFightingMeasuresFireFightingProcedures::FullText),
        member("InitialFireFightingMethod",
               &FireFightingMeasuresFireFightingProcedures::InitialFireFightingMethod),
        member("LargeScaleFireFightingMethod",
               &FireFightingMeasuresFireFightingProcedures::LargeScaleFireFightingMethod),
        member("SurroundingFireProcedures",
               &FireFightingMeasuresFireFightingProcedures::SurroundingFireProcedures),
        member("AdditionalInfo", &FireFightingMeasuresFireFightingProcedures::AdditionalInfo));

struct FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters {
  std::optional<Text> FullText;
  std::optional<Text> SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Keys are plain strings kept apart from the pointers to members. Renaming a field only breaks
// compilation here, and the external key stays the same unless its string is edited too.
template <>
inline constexpr auto record_of<FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters> =
    record<FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters>(
        "FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters",
        member<JoinedLines>("FullText",
               &FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters::FullText),
        member("SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters",
               &FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters::
                   SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters),
        member("AdditionalInfo",
               &FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters::AdditionalInfo));

// The whole of section 5. Every part is a nested record held in a Box, none a bare text. The
// section carries its own AdditionalInfo besides the one inside each part.
struct FireFightingMeasures {
  Box<FireFightingMeasuresMediaToBeUsed> MediaToBeUsed;
  Box<FireFightingMeasuresMediaNotBeUsed> MediaNotBeUsed;
  Box<FireFightingMeasuresFireAndExplosionHazards> FireAndExplosionHazards;
  Box<FireFightingMeasuresFireFightingProcedures> FireFightingProcedures;
  Box<FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters>
      SpecialProtectiveEquipmentForFirefighters;
  // The section's own note, separate from the notes of its parts.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<FireFightingMeasures> =
    record<FireFightingMeasures>("FireFightingMeasures",
        member("MediaToBeUsed", &FireFightingMeasures::MediaToBeUsed),
        member("MediaNotBeUsed", &FireFightingMeasures::MediaNotBeUsed),
        member("FireAndExplosionHazards", &FireFightingMeasures::FireAndExplosionHazards),
        member("FireFightingProcedures", &FireFightingMeasures::FireFightingProcedures),
        member("SpecialProtectiveEquipmentForFirefighters",
               &FireFightingMeasures::SpecialProtectiveEquipmentForFirefighters),
        member("AdditionalInfo", &FireFightingMeasures::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and fire_fighting_measures.cpp compiles them.
#define VORMELL_FIRE_FIGHTING_MEASURES_RECORDS(X) \
  X(FireFightingMeasuresMediaToBeUsed) \
  X(FireFightingMeasuresMediaNotBeUsed) \
  X(FireFightingMeasuresFireAndExplosionHazards) \
  X(FireFightingMeasuresFireFightingProcedures) \
  X(FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters) \
  X(FireFightingMeasures)
// Expands the list with VORMELL_EXTERN_RECORD, so each file that includes this header only
// declares the readers and writers. fire_fighting_measures.cpp expands the same list with
// VORMELL_INSTANTIATE_RECORD to compile them. A record added above but left out of the list gets
// neither the declaration nor the compiled code.
VORMELL_FIRE_FIGHTING_MEASURES_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
