// The loose shapes a model gives a few values in, and the shapes the records
// take them as. A model answer's tree is rewritten by
// `normalize_loose_values`; the text-route readers, in the loose mode of
// their cursor, read the same shapes straight from the text (record_impl.hpp).
// Both follow the rules here, so that the two ways of reading an answer give
// the same sheet.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vormell::schema {

// Keys whose value, given as a non-empty array of texts only, is one text:
// the non-empty ones joined by line feeds.
inline constexpr std::array<std::string_view, 6> kJoinedTextKeys = {
    "FullText", "Substance", "ReactivityDescription", "StabilityDescription", "ConditionsToAvoid",
    "MaterialsToAvoid"};
// Keys whose value, given as an object, is the text `loose_value_text` finds
// in it (when it finds one).
inline constexpr std::array<std::string_view, 3> kObjectTextKeys = {"Colour", "Odour", "PhysicalState"};
// The direct members of an object under this key keep their shapes.
inline constexpr std::string_view kKeepsShapesKey = "AdditionalInfo";

enum class LooseRole : std::uint8_t { Other, JoinedText, ObjectText, KeepsShapes };

// Every member key of every answer comes through here: most are told apart
// by their length alone.
constexpr LooseRole loose_role(std::string_view key) {
  auto is = [&](const auto& keys) {
    for (std::string_view k : keys)
      if (k.size() == key.size() && k == key) return true;
    return false;
  };
  switch (key.size()) {
    case 8: case 9: case 16: case 17: case 20: case 21:
      return is(kJoinedTextKeys) ? LooseRole::JoinedText : LooseRole::Other;
    case 5: case 6: case 13:
      return is(kObjectTextKeys) ? LooseRole::ObjectText : LooseRole::Other;
    case 14:
      return key == kKeepsShapesKey ? LooseRole::KeepsShapes : LooseRole::Other;
    default:
      return LooseRole::Other;
  }
}

// Joins the line lists of texts that the records hold as one text, and makes
// a colour, odour or physical state given as an object its text. Lists inside
// an AdditionalInfo stay lists (`in_additional_info`).
void normalize_loose_values(json::Value& value, bool in_additional_info = false);

// The text a loose value stands for: a non-blank string, the non-blank
// strings of an array joined by line feeds, or an object's FullText (or its
// AdditionalInfo's FullText).
std::optional<std::string> loose_value_text(const json::Value& value);

}  // namespace vormell::schema
