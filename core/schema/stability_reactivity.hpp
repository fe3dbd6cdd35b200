// Section 10 of the data sheet: stability and reactivity.
#pragma once

#include <optional>
#include <string>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// FullText alone takes the lines of an array; the four particular hazards
// are plain texts. Flammability here is one text, unlike the list of
// section 9 under the same key.
struct StabilityReactivityHazardousReactions {
  std::optional<Text> FullText;
  std::optional<Text> Flammability;
  std::optional<Text> IgnitionCharacteristics;
  std::optional<Text> OxidizingProperties;
  std::optional<Text> SelfReactivityAndExplosiveness;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<StabilityReactivityHazardousReactions> =
    record<StabilityReactivityHazardousReactions>(
        "StabilityReactivityHazardousReactions",
        member<JoinedLines>("FullText", &StabilityReactivityHazardousReactions::FullText),
        member("Flammability", &StabilityReactivityHazardousReactions::Flammability),
        member("IgnitionCharacteristics",
               &StabilityReactivityHazardousReactions::IgnitionCharacteristics),
        member("OxidizingProperties", &StabilityReactivityHazardousReactions::OxidizingProperties),
        member("SelfReactivityAndExplosiveness",
               &StabilityReactivityHazardousReactions::SelfReactivityAndExplosiveness),
        member("AdditionalInfo", &StabilityReactivityHazardousReactions::AdditionalInfo));

struct StabilityReactivityHazardousDecompositionProducts {
  std::optional<Text> Substance;
  std::optional<Text> Condition;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<StabilityReactivityHazardousDecompositionProducts> =
    record<StabilityReactivityHazardousDecompositionProducts>(
        "StabilityReactivityHazardousDecompositionProducts",
        member<JoinedLines>("Substance", &StabilityReactivityHazardousDecompositionProducts::Substance),
        member<JoinedLines>("Condition", &StabilityReactivityHazardousDecompositionProducts::Condition),
        member("AdditionalInfo", &StabilityReactivityHazardousDecompositionProducts::AdditionalInfo));

// The four statements are plain texts: an array of lines under one of them
// is refused here (the model answers' clean-up joins them before reading).
struct StabilityReactivity {
  std::optional<Text> ReactivityDescription;
  std::optional<Text> StabilityDescription;
  Box<StabilityReactivityHazardousReactions> HazardousReactions;
  std::optional<Text> ConditionsToAvoid;
  std::optional<Text> MaterialsToAvoid;
  Box<StabilityReactivityHazardousDecompositionProducts> HazardousDecompositionProducts;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<StabilityReactivity> = record<StabilityReactivity>(
    "StabilityReactivity",
    member("ReactivityDescription", &StabilityReactivity::ReactivityDescription),
    member("StabilityDescription", &StabilityReactivity::StabilityDescription),
    member("HazardousReactions", &StabilityReactivity::HazardousReactions),
    member("ConditionsToAvoid", &StabilityReactivity::ConditionsToAvoid),
    member("MaterialsToAvoid", &StabilityReactivity::MaterialsToAvoid),
    member("HazardousDecompositionProducts", &StabilityReactivity::HazardousDecompositionProducts),
    member("AdditionalInfo", &StabilityReactivity::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and stability_reactivity.cpp compiles them.
#define VORMELL_STABILITY_REACTIVITY_RECORDS(X) \
  X(StabilityReactivityHazardousReactions) \
  X(StabilityReactivityHazardousDecompositionProducts) \
  X(StabilityReactivity)
VORMELL_STABILITY_REACTIVITY_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
