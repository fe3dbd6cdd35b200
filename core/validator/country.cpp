#include "core/validator/country.hpp"

#include <string_view>

#include "core/base/cancel.hpp"
#include "core/validator/tables.hpp"

namespace vormell::validator {
namespace {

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
  return (id.DomesticManufacturerInformation && has_emergency_phone(*id.DomesticManufacturerInformation)) ||
         (id.SupplierInformation && has_emergency_phone(*id.SupplierInformation));
}

namespace {

// The section's compact JSON text, member names included, holds a reference
// to the catalogue; a keyword split by an escape is not found.
bool catalogue_referenced(const schema::RegulatoryInformation& regulatory) {
  if (cancelled()) return false;
  std::string text;
  schema::write(regulatory, text);
  for (std::string_view keyword : kChinaCatalogueKeywords) {
    if (text.find(keyword) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Warnings check_country_rules(const schema::SdsRoot& sheet, Country country) {
  Warnings out;
  switch (country) {
    case Country::Japan:
      break;
    case Country::China:
      if (!emergency_contact_given(sheet))
        out.push_back(
            "WARN: [China] Section 1: 24-hour emergency contact (紧急电话) is mandatory under GB/T 16483 but was "
            "not found.");
      if (!sheet.RegulatoryInformation || !catalogue_referenced(*sheet.RegulatoryInformation))
        out.push_back(
            "WARN: [China] Section 15: GB/T 16483 requires reference to 危险化学品目录 / GB 13690 in "
            "RegulatoryInformation, but none found.");
      break;
    case Country::Taiwan:
      if (!emergency_contact_given(sheet))
        out.push_back(
            "WARN: [Taiwan] Section 1: emergency contact information is required by CNS 15030 but was not found.");
      break;
    case Country::Korea:
      if (!emergency_contact_given(sheet))
        out.push_back(
            "WARN: [Korea] Section 1: emergency contact (e.g. 1588-9119) is required by K-GHS but was not found.");
      break;
  }
  return out;
}

}  // namespace vormell::validator
