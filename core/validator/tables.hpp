// The fixed tables of validation and correction, in one place: the official
// GHS code lists and the word lists the rules match against. Every user
// reads them from here.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "core/base/language.hpp"

namespace vormell::validator {

// GHS hazard-statement codes, ascending byte order (combined codes such as
// H300+H310 are not entries).
inline constexpr std::array<std::string_view, 82> kHazardCodes = {
    "H200", "H201", "H202", "H203", "H204", "H205", "H206", "H207", "H208", "H220",
    "H221", "H222", "H223", "H224", "H225", "H226", "H227", "H228", "H229", "H230",
    "H231", "H232", "H240", "H241", "H242", "H250", "H251", "H252", "H260", "H261",
    "H270", "H271", "H272", "H280", "H281", "H282", "H283", "H284", "H290", "H300",
    "H301", "H302", "H303", "H304", "H305", "H310", "H311", "H312", "H313", "H314",
    "H315", "H316", "H317", "H318", "H319", "H320", "H330", "H331", "H332", "H333",
    "H334", "H335", "H336", "H340", "H341", "H350", "H351", "H360", "H361", "H362",
    "H370", "H371", "H372", "H373", "H400", "H401", "H402", "H410", "H411", "H412",
    "H413", "H420",
};

// GHS precautionary-statement codes, ascending byte order. P319 and P421 are
// not entries.
inline constexpr std::array<std::string_view, 111> kPrecautionaryCodes = {
    "P101", "P102", "P103", "P201", "P202", "P210", "P211", "P212", "P220", "P221",
    "P222", "P223", "P230", "P231", "P232", "P233", "P234", "P235", "P240", "P241",
    "P242", "P243", "P244", "P250", "P251", "P260", "P261", "P262", "P263", "P264",
    "P270", "P271", "P272", "P273", "P280", "P281", "P282", "P283", "P284", "P285",
    "P301", "P302", "P303", "P304", "P305", "P306", "P307", "P308", "P309", "P310",
    "P311", "P312", "P313", "P314", "P315", "P316", "P317", "P318", "P320", "P321",
    "P322", "P330", "P331", "P332", "P333", "P334", "P335", "P336", "P337", "P338",
    "P340", "P341", "P342", "P350", "P351", "P352", "P353", "P360", "P361", "P362",
    "P363", "P364", "P370", "P371", "P372", "P373", "P374", "P375", "P376", "P377",
    "P378", "P380", "P381", "P390", "P391", "P401", "P402", "P403", "P404", "P405",
    "P406", "P407", "P410", "P411", "P412", "P413", "P420", "P422", "P501", "P502",
    "P503",
};

// Phrases by which a classification says that nothing applies or nothing is
// known; a classification text holding one of them carries no content.
inline constexpr std::array<std::string_view, 14> kNoDataWords = {
    "not classified", "not applicable", "n/a", "na", "分類できない", "分類対象外", "区分外",
    "該当なし", "データなし", "不适用", "不分类", "无资料", "分類不明", "分类不明",
};

// Names that stand where the model did not find a real one.
inline constexpr std::array<std::string_view, 11> kPlaceholderWords = {
    "na", "n/a", "unknown", "product", "substance", "chemical substance", "不明", "未定",
    "物質名", "製品名", "化学物質",
};

// The Traditional characters of chemical names that differ from their
// Simplified forms, so that a name in either script is found in the other.
inline constexpr std::array<std::pair<char32_t, char32_t>, 16> kTraditionalToSimplified = {{
    {U'劑', U'剂'}, {U'氫', U'氢'}, {U'烴', U'烃'}, {U'無', U'无'}, {U'環', U'环'}, {U'異', U'异'},
    {U'鈉', U'钠'}, {U'鉀', U'钾'}, {U'銀', U'银'}, {U'銅', U'铜'}, {U'鋁', U'铝'}, {U'鋅', U'锌'},
    {U'鋰', U'锂'}, {U'鐵', U'铁'}, {U'鹼', U'碱'}, {U'鹽', U'盐'},
}};

// Stereo descriptors that a source may write differently (DL-, rac-), tried
// off a substance name in this order.
inline constexpr std::array<std::string_view, 7> kStereoPrefixes = {
    "(-)", "(+)", "(±)", "(R)", "(S)", "(d)", "(l)",
};

// The words by which a data sheet meets a target country's own rules, for
// the country rules and the compliance diff alike: references to the
// country's chemical laws or catalogue in the regulatory section, and to its
// occupational exposure limits in the exposure section. Empty where no rule
// of the country looks for them (Japan's look for none).
struct CountryKeywords {
  std::span<const std::string_view> regulatory;
  std::span<const std::string_view> exposure_limits;
};

inline constexpr std::array<std::string_view, 4> kChinaRegulatoryKeywords = {
    "危险化学品", "GB 13690", "GB13690", "GB 30000",
};
inline constexpr std::array<std::string_view, 3> kChinaExposureLimitKeywords = {
    "GBZ", "职业接触限值", "职业卫生",
};
inline constexpr std::array<std::string_view, 3> kTaiwanRegulatoryKeywords = {
    "毒性化學物質", "毒性及關注化學物質", "職業安全衛生",
};
inline constexpr std::array<std::string_view, 4> kKoreaRegulatoryKeywords = {
    "K-REACH", "화학물질관리법", "산업안전보건법", "KOSHA",
};

constexpr CountryKeywords country_keywords(TargetCountry country) {
  switch (country) {
    case TargetCountry::China: return {kChinaRegulatoryKeywords, kChinaExposureLimitKeywords};
    case TargetCountry::Taiwan: return {kTaiwanRegulatoryKeywords, {}};
    case TargetCountry::Korea: return {kKoreaRegulatoryKeywords, {}};
    case TargetCountry::Japan:
    case TargetCountry::Unset: break;
  }
  return {};
}

// Headings that open the hazard section of a document and those that open
// the composition section after it, in the languages of the sources.
inline constexpr std::array<std::string_view, 7> kSection2Headings = {
    "第2", "Section 2", "2.", "危険有害性の要約", "Hazard Identification", "危险性概述", "危害辨識",
};
inline constexpr std::array<std::string_view, 6> kSection3Headings = {
    "第3", "Section 3", "3.", "組成", "Composition", "成分",
};

}  // namespace vormell::validator
