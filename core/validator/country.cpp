/*
 * Adds one warning for each extra requirement that a target country's SDS rules set and the sheet
 * misses. China, Taiwan and Korea each require an emergency phone from the domestic manufacturer
 * or supplier, and China also requires regulatory keywords in section 15; Japan and Unset draw
 * none.
 */
#include "core/validator/country.hpp"

#include "core/base/cancel.hpp"
#include "core/validator/tables.hpp"

namespace vormell::validator {
namespace {

// A template so that both company records, domestic manufacturer and supplier, can be checked by
// one function; it needs only their EmergencyContact list and its Phone fields.
template <class Company>
bool has_emergency_phone(const Company& company) {
  if (!company.EmergencyContact) return false;
  const auto& contacts = *company.EmergencyContact;
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    if (cancelled_at(i)) return false;  // the answer is thrown away with the call
    if (contacts[i].Phone && !contacts[i].Phone->empty()) return true;  // blanks count as given
  }
  return false;
}

}  // namespace

bool emergency_contact_given(const schema::SdsRoot& sheet) {
  if (!sheet.Identification) return false;
  const auto& id = *sheet.Identification;
  // Short-circuits: the supplier is only looked at when the domestic manufacturer gives no phone.
  return (id.DomesticManufacturerInformation && has_emergency_phone(*id.DomesticManufacturerInformation)) ||
         (id.SupplierInformation && has_emergency_phone(*id.SupplierInformation));
}

Warnings check_country_rules(const schema::SdsRoot& sheet, TargetCountry country) {
  Warnings out;
  switch (country) {
    case TargetCountry::Japan:
    case TargetCountry::Unset:
      break;
    case TargetCountry::China:
      if (!emergency_contact_given(sheet))
        out.push_back(
            "WARN: [China] Section 1: 24-hour emergency contact (紧急电话) is mandatory under GB/T 16483 but was "
            "not found.");
      // China is the only country with a keyword check; its keyword list comes from
      // country_keywords.
      if (!section_mentions_any(sheet.RegulatoryInformation, country_keywords(country).regulatory))
        out.push_back(
            "WARN: [China] Section 15: GB/T 16483 requires reference to 危险化学品目录 / GB 13690 in "
            "RegulatoryInformation, but none found.");
      break;
    case TargetCountry::Taiwan:
      if (!emergency_contact_given(sheet))
        out.push_back(
            "WARN: [Taiwan] Section 1: emergency contact information is required by CNS 15030 but was not found.");
      break;
    case TargetCountry::Korea:
      if (!emergency_contact_given(sheet))
        out.push_back(
            "WARN: [Korea] Section 1: emergency contact (e.g. 1588-9119) is required by K-GHS but was not found.");
      break;
  }
  return out;
}

}  // namespace vormell::validator
