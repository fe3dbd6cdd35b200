// Section 8 of the data sheet: exposure controls and personal protection.
// The occupational exposure limits per substance with their limit values,
// biological limit values and environmental values, then the protective
// equipment by kind. Misspelt and lower-case keys (`ProductInfomation`,
// `substance`, `UnSuitableEyeProtection`) are the schema's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"
#include "core/schema/substance_identifiers.hpp"

namespace vormell::schema {

// The four limits of one exposure limit (8 hours, short term, peak, and each
// of the others): one layout under four names.
template <class Limit>
struct ExposureLimitLayout {
  // The limit's label as free text, kept separate from its values.
  std::optional<Text> ItemName;
  // A list of ranges, so one limit can carry several of them rather than one. It is qualified with
  // schema:: because the member shares the type's name.
  std::optional<std::vector<schema::NumericRangeWithUnitAndQualifier>> NumericRangeWithUnitAndQualifier;
  // This is qualified with schema:: for the same reason as the range list above.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H =
    ExposureLimitLayout<struct Limit8HTag>;
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm =
    ExposureLimitLayout<struct LimitShortTermTag>;
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation =
    ExposureLimitLayout<struct PeakLimitationTag>;
using ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation =
    ExposureLimitLayout<struct OtherLimitationTag>;

// Builds one key table for all four limit types, so the four records differ only in the name
// passed in. A member added to ExposureLimitLayout gets no key until it has an entry here.
template <class T>
constexpr auto exposure_limit_table(std::string_view name) {
  // Three entries in struct order, each key equal to its member name.
  return record<T>(name,
      member("ItemName", &T::ItemName),
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// Limit8HTag makes this alias a type of its own, so it can carry its own specialization and name
// even though its layout equals the other three. The name is the section prefix followed by each
// key on the path: ExposureControlPersonalProtection, then OccupationalExposureLimits,
// OccupationalExposureLimit, LimitValue and Limit8H.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H> =
    exposure_limit_table<
        ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H>(
        "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H");
// The short-term limit uses the same table with its own tag and name; only the last part of the
// name changes.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm> =
    exposure_limit_table<
        ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm>(
        "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm");
// The peak limitation, built the same way; its last name part is PeakLimitation.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation> =
    exposure_limit_table<
        ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation>(
        "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation");
// The other-limitation record. It is read once for each element of the OtherLimitation list below.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation> =
    exposure_limit_table<
        ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation>(
        "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation");

// Only the other limits are a list.
struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue {
  // A single field, so a limit value holds at most one 8-hour limit.
  Box<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H>
      Limit8H;
  // At most one short-term limit, read with its own record.
  Box<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm>
      LimitShortTerm;
  // At most one peak limitation.
  Box<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation>
      PeakLimitation;
  // The only list among the four. std::optional around the vector keeps a missing list apart from
  // an empty one.
  std::optional<std::vector<
      ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation>>
      OtherLimitation;
};
// Four keys equal to the member names. A document uses these short keys, while the long type names
// appear only as record names.
template <>
inline constexpr auto
    record_of<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue> =
        record<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue>(
            "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue",
            member("Limit8H",
                   &ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue::Limit8H),
            member("LimitShortTerm",
                   &ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue::LimitShortTerm),
            member("PeakLimitation",
                   &ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue::PeakLimitation),
            member("OtherLimitation",
                   &ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue::OtherLimitation));

struct ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit {
  // A single free-text field carries both the kind of limit and the country or organisation;
  // nothing here splits them.
  std::optional<Text> LimitValueTypeWithCountryOrOrganisation;
  // Holds the four limits through the LimitValue record above.
  Box<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue> LimitValue;
  // This is qualified with schema:: because the member shares its type's name.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Three keys in struct order. This record is the element type of the OccupationalExposureLimit
// list.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit> =
    record<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit>(
        "ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit",
        member("LimitValueTypeWithCountryOrOrganisation",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit::
                   LimitValueTypeWithCountryOrOrganisation),
        member("LimitValue",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit::LimitValue),
        member("AdditionalInfo",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit::AdditionalInfo));

struct ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue {
  std::optional<Text> ItemName;
  // The sampling time as free text, with no unit record.
  std::optional<Text> SamplingTime;
  std::optional<Text> Sample;
  // The lower-case "substance" is the key, and the member copies it. It is plain text, not a
  // SubstanceIdentifiers record.
  std::optional<Text> substance;
  // A list of ranges, qualified with schema:: because the member shares the type's name.
  std::optional<std::vector<schema::NumericRangeWithUnitAndQualifier>> NumericRangeWithUnitAndQualifier;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Six keys in struct order, including the lower-case "substance".
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue> =
    record<ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue>(
        "ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue",
        member("ItemName", &ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue::ItemName),
        member("SamplingTime",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue::SamplingTime),
        member("Sample", &ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue::Sample),
        member("substance",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue::substance),
        member("NumericRangeWithUnitAndQualifier",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue::
                   NumericRangeWithUnitAndQualifier),
        member("AdditionalInfo",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue::AdditionalInfo));

// A list, not one range: its array form is an array holding the list.
struct ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration {
  // The record's only member; the wrapper places the range list under the key ControlConcentration
  // of the limits entry.
  std::optional<std::vector<schema::NumericRangeWithUnitAndQualifier>> NumericRangeWithUnitAndQualifier;
};
// A single key, also qualified through its member pointer.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration> =
    record<ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration>(
        "ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration",
        member("NumericRangeWithUnitAndQualifier",
               &ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration::
                   NumericRangeWithUnitAndQualifier));

struct ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention {
  // PNEC is a list of ranges; the key is the abbreviation as the member spells it.
  std::optional<std::vector<schema::NumericRangeWithUnitAndQualifier>> PNEC;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Two keys in struct order.
template <>
inline constexpr auto
    record_of<ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention> =
        record<ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention>(
            "ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention",
            member("PNEC", &ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention::PNEC),
            member("AdditionalInfo",
                   &ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention::
                       AdditionalInfo));

// One substance's limits. `OccupationalExposureLimit` (singular) is the key
// of its list; the plural names the section's list of these entries.
struct ExposureControlPersonalProtectionOccupationalExposureLimits {
  // This is qualified with schema:: because the member shares its type's name.
  Box<schema::SubstanceIdentifiers> SubstanceIdentifiers;
  // A flag stored as bool; being optional, an unstated value is distinct from false.
  std::optional<bool> DecompositionProduct;
  // A single ControlConcentration record, which itself holds a list.
  Box<ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration> ControlConcentration;
  // A list of limit entries, each giving one kind of limit with its country or organisation and
  // its LimitValue record.
  std::optional<std::vector<ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit>>
      OccupationalExposureLimit;
  // A list of biological limit values, each with its own sampling fields and ranges.
  std::optional<std::vector<ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue>>
      BiologicalLimitValue;
  // A single record holding the PNEC list and its note.
  Box<ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention>
      EnvironmentalExposurePrevention;
  std::optional<Text> ExposureGuidelines;
  std::optional<Text> GuidelineValuesForIndoorAirConcentration;
  std::optional<Text> RecommendedMonitoringProcedure;
  std::optional<Text> AppropriateTechnicalManagement;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Eleven keys in struct order. This is the element record of the section's
// OccupationalExposureLimits list.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionOccupationalExposureLimits> =
    record<ExposureControlPersonalProtectionOccupationalExposureLimits>(
        "ExposureControlPersonalProtectionOccupationalExposureLimits",
        member("SubstanceIdentifiers", &ExposureControlPersonalProtectionOccupationalExposureLimits::SubstanceIdentifiers),
        member("DecompositionProduct", &ExposureControlPersonalProtectionOccupationalExposureLimits::DecompositionProduct),
        member("ControlConcentration", &ExposureControlPersonalProtectionOccupationalExposureLimits::ControlConcentration),
        member("OccupationalExposureLimit",
               &ExposureControlPersonalProtectionOccupationalExposureLimits::OccupationalExposureLimit),
        member("BiologicalLimitValue", &ExposureControlPersonalProtectionOccupationalExposureLimits::BiologicalLimitValue),
        member("EnvironmentalExposurePrevention",
               &ExposureControlPersonalProtectionOccupationalExposureLimits::EnvironmentalExposurePrevention),
        member("ExposureGuidelines", &ExposureControlPersonalProtectionOccupationalExposureLimits::ExposureGuidelines),
        member("GuidelineValuesForIndoorAirConcentration",
               &ExposureControlPersonalProtectionOccupationalExposureLimits::GuidelineValuesForIndoorAirConcentration),
        member("RecommendedMonitoringProcedure",
               &ExposureControlPersonalProtectionOccupationalExposureLimits::RecommendedMonitoringProcedure),
        member("AppropriateTechnicalManagement",
               &ExposureControlPersonalProtectionOccupationalExposureLimits::AppropriateTechnicalManagement),
        member("AdditionalInfo", &ExposureControlPersonalProtectionOccupationalExposureLimits::AdditionalInfo));

// The breakthrough time of a glove or clothing article: one layout under
// two names. `PermeationChart` is the one integer member of the data sheet.
template <class Article>
struct BreakthroughTimeLayout {
  // The breakthrough time as one range record, qualified with schema:: because the member shares
  // the type's name.
  Box<schema::NumericRangeWithUnitAndQualifier> NumericRangeWithUnitAndQualifier;
  // A signed 64-bit integer, so whole numbers up to 2^63 - 1 are held exactly, where a double
  // would start rounding above 2^53.
  std::optional<std::int64_t> PermeationChart;
};
using ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime =
    BreakthroughTimeLayout<struct GloveArticleTag>;
using ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime =
    BreakthroughTimeLayout<struct ClothingArticleTag>;

// One key table for both breakthrough-time records. It has two entries and, unlike most records
// here, no AdditionalInfo.
template <class T>
constexpr auto breakthrough_time_table(std::string_view name) {
  return record<T>(name,
      member("NumericRangeWithUnitAndQualifier", &T::NumericRangeWithUnitAndQualifier),
      member("PermeationChart", &T::PermeationChart));
}
// The name follows the keys that lead here: the section prefix, then PersonalProtectionEquipment,
// HandProtection, RecommendedProtectiveGloveArticles and GloveBreakthroughTime.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime> =
    breakthrough_time_table<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime");
// The clothing record's name also ends in GloveBreakthroughTime, because the clothing article
// reuses the glove key. ClothingArticleTag keeps it a separate type from the glove record, so the
// two can carry different names.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime> =
    breakthrough_time_table<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime");

// A recommended glove or clothing article: one layout, each with its own
// breakthrough-time record. The clothing article keeps the glove keys.
template <class BreakthroughTime>
struct ProtectiveArticleLayout {
  std::optional<Text> Material;
  // A range record under the key ThicknessOfGloveMaterial, for clothing articles as well.
  Box<schema::NumericRangeWithUnitAndQualifier> ThicknessOfGloveMaterial;
  // Its type comes from the template argument. A glove article therefore nests the glove
  // breakthrough record and a clothing article the clothing one, both under the same key.
  Box<BreakthroughTime> GloveBreakthroughTime;
  // Another range record, with no unit check made here.
  Box<schema::NumericRangeWithUnitAndQualifier> MaxWearDurationPermanentContact;
  std::optional<Text> Standard;
  std::optional<Text> Manufacturer;
  // The member keeps the key's spelling, ProductInfomation, so each table line pairs identical
  // names.
  std::optional<Text> ProductInfomation;
};
using ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles =
    ProtectiveArticleLayout<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime>;
using ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles =
    ProtectiveArticleLayout<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime>;

// The key table shared by both article types. It has seven keys, each equal to its member name,
// and no AdditionalInfo.
template <class T>
constexpr auto protective_article_table(std::string_view name) {
  return record<T>(name,
      member("Material", &T::Material),
      member("ThicknessOfGloveMaterial", &T::ThicknessOfGloveMaterial),
      member("GloveBreakthroughTime", &T::GloveBreakthroughTime),
      member("MaxWearDurationPermanentContact", &T::MaxWearDurationPermanentContact),
      member("Standard", &T::Standard),
      member("Manufacturer", &T::Manufacturer),
      member("ProductInfomation", &T::ProductInfomation));
}
// The glove article record, read once for each element of RecommendedProtectiveGloveArticles.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles> =
    protective_article_table<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles");
// The clothing article record, read once for each element of
// RecommendedProtectiveClothingArticles.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles> =
    protective_article_table<
        ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles");

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection {
  // Bound with member<JoinedLines> in the table below, unlike Type, which uses the default
  // binding.
  std::optional<Text> FullText;
  std::optional<Text> Type;
  // A list of glove articles, each read with the glove article record.
  std::optional<std::vector<
      ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles>>
      RecommendedProtectiveGloveArticles;
  // A TextList bound with the default member, like the section 13 lists, so a lone string is not
  // taken as a list here.
  std::optional<TextList> UnsuitableMaterials;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Five keys in struct order. Only FullText uses JoinedLines.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection",
        member<JoinedLines>("FullText", &ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection::FullText),
        member("Type", &ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection::Type),
        member("RecommendedProtectiveGloveArticles",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection::
                   RecommendedProtectiveGloveArticles),
        member("UnsuitableMaterials",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection::UnsuitableMaterials),
        member("AdditionalInfo",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection::AdditionalInfo));

// Its one member is a list: the array form is an array holding the list.
struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing {
  // The only member. The wrapper places the clothing list under SuitableProtectiveClothing in the
  // skin record.
  std::optional<std::vector<
      ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles>>
      RecommendedProtectiveClothingArticles;
};
// One key, leading to the clothing article record for each element.
template <>
inline constexpr auto record_of<
    ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing",
        member("RecommendedProtectiveClothingArticles",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing::
                   RecommendedProtectiveClothingArticles));

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection {
  // Joined through member<JoinedLines> in the table below, like the hand, respiratory and eye
  // FullText members.
  std::optional<Text> FullText;
  // A single wrapper record, not a list, unlike the four protection kinds in the equipment record.
  Box<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing>
      SuitableProtectiveClothing;
  // Unsuitable clothing is a single text here, whereas hand protection lists unsuitable materials
  // as a TextList.
  std::optional<Text> UnsuitableProtectiveClothing;
  std::optional<Text> AdditionalSkinProtectionMeasures;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Five keys in struct order. FullText is the only one with JoinedLines.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection",
        member<JoinedLines>("FullText", &ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection::FullText),
        member("SuitableProtectiveClothing",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection::SuitableProtectiveClothing),
        member("UnsuitableProtectiveClothing",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection::UnsuitableProtectiveClothing),
        member("AdditionalSkinProtectionMeasures",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection::
                   AdditionalSkinProtectionMeasures),
        member("AdditionalInfo",
               &ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection::AdditionalInfo));

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment {
  // The mask type as free text, with no fixed set of values checked here.
  std::optional<Text> MaskType;
  std::optional<Text> FilterApparatusType;
  std::optional<Text> Standard;
  std::optional<Text> Description;
  std::optional<Text> Manufacturer;
  // The member copies the key's spelling, ProductInfomation, as the article layout does.
  std::optional<Text> ProductInfomation;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Seven keys in struct order, each equal to its member name.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment",
        member("MaskType", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment::MaskType),
        member("FilterApparatusType", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment::FilterApparatusType),
        member("Standard", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment::Standard),
        member("Description", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment::Description),
        member("Manufacturer", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment::Manufacturer),
        member("ProductInfomation", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment::ProductInfomation),
        member("AdditionalInfo", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment::AdditionalInfo));

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection {
  // Joined through member<JoinedLines> in the table below.
  std::optional<Text> FullText;
  // Plain Text bound with the default member, so it does not get the JoinedLines binding that
  // FullText has.
  std::optional<Text> TasksNeedingRespiratoryProtection;
  // A list of equipment entries, each read with the record above.
  std::optional<std::vector<
      ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment>>
      SuitableRespiratoryProtectionEquipment;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Four keys in struct order. Only FullText uses JoinedLines.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection",
        member<JoinedLines>("FullText", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection::FullText),
        member("TasksNeedingRespiratoryProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection::TasksNeedingRespiratoryProtection),
        member("SuitableRespiratoryProtectionEquipment", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection::SuitableRespiratoryProtectionEquipment),
        member("AdditionalInfo", &ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection::AdditionalInfo));

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection {
  std::optional<Text> Type;
  std::optional<Text> Standard;
  std::optional<Text> Manufacturer;
  // The member copies the key's spelling, ProductInfomation.
  std::optional<Text> ProductInfomation;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Five keys in struct order, each equal to its member name.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection",
        member("Type", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection::Type),
        member("Standard", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection::Standard),
        member("Manufacturer", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection::Manufacturer),
        member("ProductInfomation", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection::ProductInfomation),
        member("AdditionalInfo", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection::AdditionalInfo));

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection {
  std::optional<Text> FullText;
  // A single suitable-eye-protection record, while the unsuitable side is plain text.
  Box<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection>
      SuitableEyeProtection;
  // The capital S in UnSuitableEyeProtection is part of the key. The skin record spells its
  // counterpart UnsuitableProtectiveClothing, so the two cannot share a key string.
  std::optional<Text> UnSuitableEyeProtection;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Four keys in struct order. FullText is bound with JoinedLines.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection",
        member<JoinedLines>("FullText", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection::FullText),
        member("SuitableEyeProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection::SuitableEyeProtection),
        member("UnSuitableEyeProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection::UnSuitableEyeProtection),
        member("AdditionalInfo", &ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection::AdditionalInfo));

struct ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded {
  // The only member besides the note, as free text.
  std::optional<Text> ThermalHazardsProtection;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Two keys in struct order.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded",
        member("ThermalHazardsProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded::ThermalHazardsProtection),
        member("AdditionalInfo", &ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded::AdditionalInfo));

// The equipment has no note of its own; the four kinds of protection are
// lists even for a single entry.
struct ExposureControlPersonalProtectionPersonalProtectionEquipment {
  // Each kind of protection is an optional vector, so a document with one respirator still gives a
  // one-element list.
  std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection>>
      RespiratoryProtection;
  // A list of hand protection records, each with its own glove articles.
  std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection>>
      HandProtection;
  // A list of eye protection records.
  std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection>>
      EyeProtection;
  // A list of skin protection records.
  std::optional<std::vector<ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection>>
      SkinProtection;
  // Special treatment is a single record, not a list.
  Box<ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded>
      SpecialTreatmentNeeded;
  std::optional<Text> GeneralSafetyAndHealthMeasures;
  // A TextList bound with the default member.
  std::optional<TextList> SafetySigns;
};
// Seven keys in struct order, none of them AdditionalInfo.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtectionPersonalProtectionEquipment> =
    record<ExposureControlPersonalProtectionPersonalProtectionEquipment>(
        "ExposureControlPersonalProtectionPersonalProtectionEquipment",
        member("RespiratoryProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipment::RespiratoryProtection),
        member("HandProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipment::HandProtection),
        member("EyeProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipment::EyeProtection),
        member("SkinProtection", &ExposureControlPersonalProtectionPersonalProtectionEquipment::SkinProtection),
        member("SpecialTreatmentNeeded", &ExposureControlPersonalProtectionPersonalProtectionEquipment::SpecialTreatmentNeeded),
        member("GeneralSafetyAndHealthMeasures", &ExposureControlPersonalProtectionPersonalProtectionEquipment::GeneralSafetyAndHealthMeasures),
        member("SafetySigns", &ExposureControlPersonalProtectionPersonalProtectionEquipment::SafetySigns));

struct ExposureControlPersonalProtection {
  // The section's plural list. Each element is one substance's limits record.
  std::optional<std::vector<ExposureControlPersonalProtectionOccupationalExposureLimits>>
      OccupationalExposureLimits;
  // A TextList bound with the default member.
  std::optional<TextList> AppropriateEngineeringControls;
  // A single equipment record holding the four protection lists.
  Box<ExposureControlPersonalProtectionPersonalProtectionEquipment> PersonalProtectionEquipment;
  // A TextList, like AppropriateEngineeringControls.
  std::optional<TextList> SpecialInstructions;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Five keys in struct order. This is the record a whole section 8 is read with, and every other
// record in the header is reached through its entries.
template <>
inline constexpr auto record_of<ExposureControlPersonalProtection> =
    record<ExposureControlPersonalProtection>(
        "ExposureControlPersonalProtection",
        member("OccupationalExposureLimits", &ExposureControlPersonalProtection::OccupationalExposureLimits),
        member("AppropriateEngineeringControls", &ExposureControlPersonalProtection::AppropriateEngineeringControls),
        member("PersonalProtectionEquipment", &ExposureControlPersonalProtection::PersonalProtectionEquipment),
        member("SpecialInstructions", &ExposureControlPersonalProtection::SpecialInstructions),
        member("AdditionalInfo", &ExposureControlPersonalProtection::AdditionalInfo));

// The records compiled in exposure_control.cpp, each named once.
#define VORMELL_EXPOSURE_CONTROL_RECORDS(X) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticlesGloveBreakthroughTime) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticlesGloveBreakthroughTime) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtectionRecommendedProtectiveGloveArticles) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothingRecommendedProtectiveClothingArticles) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentHandProtection) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtectionSuitableProtectiveClothing) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtectionSuitableRespiratoryProtectionEquipment) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentRespiratoryProtection) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtection) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipmentSpecialTreatmentNeeded) \
  X(ExposureControlPersonalProtectionPersonalProtectionEquipment) \
  X(ExposureControlPersonalProtection)

// The records compiled in exposure_control_limits.cpp, each named once.
#define VORMELL_EXPOSURE_CONTROL_LIMITS_RECORDS(X) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimit8H) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueLimitShortTerm) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValuePeakLimitation) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValueOtherLimitation) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimitLimitValue) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsOccupationalExposureLimit) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsBiologicalLimitValue) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsControlConcentration) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimitsEnvironmentalExposurePrevention) \
  X(ExposureControlPersonalProtectionOccupationalExposureLimits)
VORMELL_EXPOSURE_CONTROL_RECORDS(VORMELL_EXTERN_RECORD)
VORMELL_EXPOSURE_CONTROL_LIMITS_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
