/*
 * Builds a compliance diff for one safety data sheet against one target country's standard. Each
 * country case sets the country name and standard text, then runs a few presence checks through
 * Gaps::unless, which records a gap for each check that fails. Checks use validator helpers and
 * the keyword lists the country selects. Any country value other than China, Taiwan or Korea is
 * reported as Japan. The resulting gaps keep the order the checks ran in.
 */
#include "core/converter/report.hpp"

#include <utility>

#include "core/base/cancel.hpp"
#include "core/validator/country.hpp"
#include "core/validator/tables.hpp"

namespace vormell::converter {
namespace {

// Scans the toxicology entries for one acute-toxicity block with a non-empty exposure-route list.
// When cancelled_at reports true for an index, the scan stops and answers false, so a cancelled
// run reports the data as absent and a gap follows.
bool acute_toxicity_given(const schema::SdsRoot& sheet) {
  if (!sheet.ToxicologicalInformation) return false;
  const auto& entries = *sheet.ToxicologicalInformation;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (cancelled_at(i)) return false;
    const auto& entry = entries[i];
    // An AcuteToxicity block that is present but has no routes, or an empty route list, does not
    // count.
    if (entry.AcuteToxicity && entry.AcuteToxicity->ExposureRoute && !entry.AcuteToxicity->ExposureRoute->empty())
      return true;
  }
  return false;
}

// Field paths shared by several countries' checks, so each gap names the same field for the same
// requirement.
constexpr std::string_view kEmergencyField = "Identification.SupplierInformation.EmergencyContact";
constexpr std::string_view kLegislationField = "RegulatoryInformation.OtherLegislation";

// Collects gaps in call order; each call to unless appends one gap only when its condition is
// false, copying the texts into owned strings.
struct Gaps {
  std::vector<ComplianceGap> list;
  void unless(bool met, std::uint32_t section, std::string_view field, std::string_view severity,
              std::string_view requirement, std::string_view recommendation) {
    if (!met)
      list.push_back(ComplianceGap{section, std::string(field), std::string(severity), std::string(requirement),
                                   std::string(recommendation)});
  }
};

}  // namespace

ComplianceDiff build_compliance_diff(const schema::SdsRoot& sheet, TargetCountry country) {
  ComplianceDiff diff;
  Gaps gaps;
  // One keyword set serves both the exposure-limit search in section 8 and the legislation search
  // in section 15.
  const validator::CountryKeywords keywords = validator::country_keywords(country);
  // A lambda, so the regulatory section is searched only in the cases that call it; the Japan case
  // never does.
  const auto laws_referenced = [&] {
    return validator::section_mentions_any(sheet.RegulatoryInformation, keywords.regulatory);
  };
  // The default branch takes every value not listed, so a new TargetCountry value would be
  // reported under Japan's standard.
  switch (country) {
    case TargetCountry::China:
      diff.target_country = "China";
      diff.standard = "GB/T 16483-2008 / GB/T 17519-2013";
      // The same check is Critical here and for Korea but Major for Taiwan, so the severity is
      // given per call, not per field.
      gaps.unless(validator::emergency_contact_given(sheet), 1, kEmergencyField, "Critical",
                  "GB/T 16483 §5.1 mandates a 24-hour emergency telephone number (紧急电话 / 24小时应急电话) on every "
                  "SDS.",
                  "Add an EmergencyContact entry with Phone set to the 24-hour emergency line and WorkingHours set "
                  "to '24小时'.");
      gaps.unless(validator::section_mentions_any(sheet.ExposureControlPersonalProtection, keywords.exposure_limits), 8,
                  "ExposureControlPersonalProtection", "Major",
                  "GB/T 17519 §8 requires Chinese occupational exposure limits (职业接触限值) referencing GBZ 2 where "
                  "values exist.",
                  "Add OEL values from GBZ 2 (Chinese OSHA standard) into "
                  "ExposureControlPersonalProtection.OccupationalExposureLimits.");
      gaps.unless(acute_toxicity_given(sheet), 11, "ToxicologicalInformation[].AcuteToxicity", "Major",
                  "GB/T 16483 requires acute toxicity data (LD50/LC50) for all relevant exposure routes, including "
                  "GHS Category 5 (oral LD50 2000–5000 mg/kg) where applicable.",
                  "Extract and populate AcuteToxicity.ExposureRoute entries for oral, dermal, and inhalation routes "
                  "with LD50/LC50 values.");
      gaps.unless(laws_referenced(), 15, kLegislationField, "Critical",
                  "GB/T 16483 §15 requires explicit reference to the Hazardous Chemicals Catalogue (危险化学品目录) "
                  "and GB 13690 classification.",
                  "Add entries in RegulatoryInformation.OtherLegislation referencing 危险化学品目录 and GB 13690/GB "
                  "30000 series.");
      break;
    case TargetCountry::Taiwan:
      diff.target_country = "Taiwan";
      diff.standard = "CNS 15030";
      gaps.unless(validator::emergency_contact_given(sheet), 1, kEmergencyField, "Major",
                  "CNS 15030 requires emergency contact information including reference to the National Fire "
                  "Agency hotline.",
                  "Add EmergencyContact referencing 行政院環境保護署 (EPA) or 消防署 毒化災防救諮詢中心 "
                  "(0800-073-001).");
      gaps.unless(laws_referenced(), 15, kLegislationField, "Advisory",
                  "CNS 15030 §15 should reference applicable Taiwanese law, including 毒性及關注化學物質管理法 for "
                  "listed substances.",
                  "Add OtherLegislation entry for 毒性及關注化學物質管理法 if the substance is on the Taiwan EPA's "
                  "toxic chemicals list.");
      break;
    case TargetCountry::Korea:
      diff.target_country = "Korea";
      diff.standard = "K-GHS Rev.6 (산업안전보건법)";
      gaps.unless(validator::emergency_contact_given(sheet), 1, kEmergencyField, "Critical",
                  "K-GHS (산업안전보건법 별표 18) requires an emergency contact phone number (국가 응급 대응: "
                  "1588-9119 or equivalent).",
                  "Add EmergencyContact with Phone set to the Korean emergency response line (1588-9119) or "
                  "supplier emergency number.");
      gaps.unless(laws_referenced(), 15, kLegislationField, "Major",
                  "K-GHS requires applicable Korean laws (산업안전보건법, 화학물질관리법 / K-REACH) to be listed in "
                  "Section 15.",
                  "Add OtherLegislation entries referencing K-REACH registration status and 산업안전보건법 "
                  "classification.");
      break;
    default:
      diff.target_country = "Japan";
      diff.standard = "JIS Z 7253 / MHLW";
      // Japan checks only that the regulatory section exists at all, with no keyword search, so
      // any content there meets it.
      gaps.unless(sheet.RegulatoryInformation.has_value(), 15, "RegulatoryInformation", "Advisory",
                  "JIS Z 7253 §15 should reference applicable Japanese laws (労働安全衛生法, PRTR法, 毒物劇物取締法, "
                  "etc.).",
                  "Populate RegulatoryInformation.ISHA or RegulatoryInformation.PRTRLaw with the substance's "
                  "Japanese regulatory status.");
      break;
  }
  // gap_count is taken after the move from the gaps list, so it always equals the number of gaps
  // returned, zero when every check passed.
  diff.gaps = std::move(gaps.list);
  diff.gap_count = diff.gaps.size();
  return diff;
}

}  // namespace vormell::converter
