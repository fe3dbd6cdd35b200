// The value records that stand inside records of many sections: the free-text
// note and the numeric quantity with its bounds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/record.hpp"

namespace vormell::schema {

struct AdditionalInfo {
  std::optional<Text> ItemName;
  std::optional<TextList> FullText;
};
template <>
inline constexpr auto record_of<AdditionalInfo> = record<AdditionalInfo>(
    "AdditionalInfo", member("ItemName", &AdditionalInfo::ItemName),
    member<StringOrList>("FullText", &AdditionalInfo::FullText));

// The three bounds share one layout; each keeps its own name for messages.
template <class Bound>
struct NumericRangeValueLayout {
  std::optional<Text> ValueSymbol;
  std::optional<double> Value;
};
using NumericRangeWithUnitAndQualifierExactValue = NumericRangeValueLayout<struct ExactBound>;
using NumericRangeWithUnitAndQualifierUpperValue = NumericRangeValueLayout<struct UpperBound>;
using NumericRangeWithUnitAndQualifierLowerValue = NumericRangeValueLayout<struct LowerBound>;

template <class T>
constexpr auto numeric_range_value_table(std::string_view name) {
  return record<T>(name, member("ValueSymbol", &T::ValueSymbol), member("Value", &T::Value));
}
template <>
inline constexpr auto record_of<NumericRangeWithUnitAndQualifierExactValue> =
    numeric_range_value_table<NumericRangeWithUnitAndQualifierExactValue>(
        "NumericRangeWithUnitAndQualifierExactValue");
template <>
inline constexpr auto record_of<NumericRangeWithUnitAndQualifierUpperValue> =
    numeric_range_value_table<NumericRangeWithUnitAndQualifierUpperValue>(
        "NumericRangeWithUnitAndQualifierUpperValue");
template <>
inline constexpr auto record_of<NumericRangeWithUnitAndQualifierLowerValue> =
    numeric_range_value_table<NumericRangeWithUnitAndQualifierLowerValue>(
        "NumericRangeWithUnitAndQualifierLowerValue");

struct NumericRangeWithUnitAndQualifier {
  Box<NumericRangeWithUnitAndQualifierExactValue> ExactValue;
  Box<NumericRangeWithUnitAndQualifierUpperValue> UpperValue;
  Box<NumericRangeWithUnitAndQualifierLowerValue> LowerValue;
  std::optional<Text> Unit;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<NumericRangeWithUnitAndQualifier> =
    record<NumericRangeWithUnitAndQualifier>(
        "NumericRangeWithUnitAndQualifier",
        member("ExactValue", &NumericRangeWithUnitAndQualifier::ExactValue),
        member("UpperValue", &NumericRangeWithUnitAndQualifier::UpperValue),
        member("LowerValue", &NumericRangeWithUnitAndQualifier::LowerValue),
        member("Unit", &NumericRangeWithUnitAndQualifier::Unit),
        member("AdditionalInfo", &NumericRangeWithUnitAndQualifier::AdditionalInfo));

// A concentration always comes wrapped: the range stands under its own key.
// Every record holding one (ingredients, impurities, the substances named by
// the laws of section 15) has its own wrapper type, one per holder.
template <class Holder>
struct ConcentrationLayout {
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
};

template <class T>
constexpr auto concentration_table(std::string_view name) {
  return record<T>(name, member("NumericRangeWithUnitAndQualifier",
                                &T::NumericRangeWithUnitAndQualifier));
}

// A range with its free-text note, one type per holder: the bioconcentration
// factor of section 12 and the odour threshold of section 9 have this layout.
template <class Holder>
struct RangeWithNoteLayout {
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  Box<schema::AdditionalInfo> AdditionalInfo;
};

template <class T>
constexpr auto range_with_note_table(std::string_view name) {
  return record<T>(name,
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("AdditionalInfo", &T::AdditionalInfo));
}

// The records of this file, each named once: the list declares their
// readers and writers here and shared.cpp compiles them.
#define VORMELL_SHARED_RECORDS(X) \
  X(AdditionalInfo) \
  X(NumericRangeWithUnitAndQualifierExactValue) \
  X(NumericRangeWithUnitAndQualifierUpperValue) \
  X(NumericRangeWithUnitAndQualifierLowerValue) \
  X(NumericRangeWithUnitAndQualifier)
VORMELL_SHARED_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
