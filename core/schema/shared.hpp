// The value records that stand inside records of many sections: the free-text
// note and the numeric quantity with its bounds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/record.hpp"

namespace vormell::schema {

struct AdditionalInfo {
  std::optional<std::string> ItemName;
  std::optional<std::vector<std::string>> FullText;
};
template <>
inline constexpr auto record_of<AdditionalInfo> = record<AdditionalInfo>(
    "AdditionalInfo", member("ItemName", &AdditionalInfo::ItemName),
    member<StringOrList>("FullText", &AdditionalInfo::FullText));

// The three bounds share one layout; each keeps its own name for messages.
struct NumericRangeWithUnitAndQualifierExactValue {
  std::optional<std::string> ValueSymbol;
  std::optional<double> Value;
};
template <>
inline constexpr auto record_of<NumericRangeWithUnitAndQualifierExactValue> =
    record<NumericRangeWithUnitAndQualifierExactValue>(
        "NumericRangeWithUnitAndQualifierExactValue",
        member("ValueSymbol", &NumericRangeWithUnitAndQualifierExactValue::ValueSymbol),
        member("Value", &NumericRangeWithUnitAndQualifierExactValue::Value));

struct NumericRangeWithUnitAndQualifierUpperValue {
  std::optional<std::string> ValueSymbol;
  std::optional<double> Value;
};
template <>
inline constexpr auto record_of<NumericRangeWithUnitAndQualifierUpperValue> =
    record<NumericRangeWithUnitAndQualifierUpperValue>(
        "NumericRangeWithUnitAndQualifierUpperValue",
        member("ValueSymbol", &NumericRangeWithUnitAndQualifierUpperValue::ValueSymbol),
        member("Value", &NumericRangeWithUnitAndQualifierUpperValue::Value));

struct NumericRangeWithUnitAndQualifierLowerValue {
  std::optional<std::string> ValueSymbol;
  std::optional<double> Value;
};
template <>
inline constexpr auto record_of<NumericRangeWithUnitAndQualifierLowerValue> =
    record<NumericRangeWithUnitAndQualifierLowerValue>(
        "NumericRangeWithUnitAndQualifierLowerValue",
        member("ValueSymbol", &NumericRangeWithUnitAndQualifierLowerValue::ValueSymbol),
        member("Value", &NumericRangeWithUnitAndQualifierLowerValue::Value));

struct NumericRangeWithUnitAndQualifier {
  std::optional<NumericRangeWithUnitAndQualifierExactValue> ExactValue;
  std::optional<NumericRangeWithUnitAndQualifierUpperValue> UpperValue;
  std::optional<NumericRangeWithUnitAndQualifierLowerValue> LowerValue;
  std::optional<std::string> Unit;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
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

}  // namespace vormell::schema

VORMELL_EXTERN_RECORD(vormell::schema::AdditionalInfo);
VORMELL_EXTERN_RECORD(vormell::schema::NumericRangeWithUnitAndQualifierExactValue);
VORMELL_EXTERN_RECORD(vormell::schema::NumericRangeWithUnitAndQualifierUpperValue);
VORMELL_EXTERN_RECORD(vormell::schema::NumericRangeWithUnitAndQualifierLowerValue);
VORMELL_EXTERN_RECORD(vormell::schema::NumericRangeWithUnitAndQualifier);
