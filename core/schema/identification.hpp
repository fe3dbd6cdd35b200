// Section 1 of the data sheet: the product, its supplier, the domestic
// manufacturer and the uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// The supplier and the domestic manufacturer share one company layout, and
// their emergency contacts one contact layout (the company layout without
// the contact list). Each company has its own contact type so that messages
// name the record being read; `Owner` only tells the two apart.
template <class Owner>
struct EmergencyContactLayout {
  // A contact has the same ten text members as CompanyLayout's first ten, so contact_details_table
  // can describe both from one list.
  std::optional<Text> CompanyName;
  std::optional<Text> Department;
  std::optional<Text> Name;
  std::optional<Text> PostCode;
  std::optional<Text> Address;
  std::optional<Text> Phone;
  std::optional<Text> WorkingHours;
  std::optional<Text> Fax;
  std::optional<Text> Email;
  std::optional<Text> CompanyUrl;
  Box<schema::AdditionalInfo> AdditionalInfo;
};

// `Contact` is the element type of the emergency contact list; instantiating this layout with the
// supplier's or the manufacturer's contact type is what makes the two company types distinct.
template <class Contact>
struct CompanyLayout {
  std::optional<Text> CompanyName;
  std::optional<Text> Department;
  std::optional<Text> Name;
  std::optional<Text> PostCode;
  std::optional<Text> Address;
  std::optional<Text> Phone;
  std::optional<Text> WorkingHours;
  std::optional<Text> Fax;
  std::optional<Text> Email;
  std::optional<Text> CompanyUrl;
  // Several contacts may be given; because the list is optional, an absent list is kept apart from
  // a present empty one.
  std::optional<std::vector<Contact>> EmergencyContact;
  Box<schema::AdditionalInfo> AdditionalInfo;
};

using IdentificationSupplierInformationEmergencyContact =
    EmergencyContactLayout<struct SupplierInformationTag>;
using IdentificationDomesticManufacturerInformationEmergencyContact =
    EmergencyContactLayout<struct DomesticManufacturerInformationTag>;
using IdentificationSupplierInformation =
    CompanyLayout<IdentificationSupplierInformationEmergencyContact>;
using IdentificationDomesticManufacturerInformation =
    CompanyLayout<IdentificationDomesticManufacturerInformationEmergencyContact>;

// The members both layouts begin with, then those that follow them.
template <class T, class... Rest>
constexpr auto contact_details_table(std::string_view name, Rest... rest) {
  // Every table lists the ten shared members in this order and then `rest`; a field added to a
  // layout is left out of its table until it is listed here or by the callers below.
  return record<T>(name,
      member("CompanyName", &T::CompanyName),
      member("Department", &T::Department),
      member("Name", &T::Name),
      member("PostCode", &T::PostCode),
      member("Address", &T::Address),
      member("Phone", &T::Phone),
      member("WorkingHours", &T::WorkingHours),
      member("Fax", &T::Fax),
      member("Email", &T::Email),
      member("CompanyUrl", &T::CompanyUrl),
      rest...);
}

template <class T>
constexpr auto emergency_contact_table(std::string_view name) {
  // A contact's table ends with its note and has no EmergencyContact member, so contacts never
  // hold contacts.
  return contact_details_table<T>(name, member("AdditionalInfo", &T::AdditionalInfo));
}

template <class T>
constexpr auto company_table(std::string_view name) {
  // The company table adds the contact list before the note, in the order the layout declares
  // them.
  return contact_details_table<T>(name, member("EmergencyContact", &T::EmergencyContact),
                                  member("AdditionalInfo", &T::AdditionalInfo));
}

// The tag type makes the two contact types distinct, so each gets its own record_of specialisation
// and its own record name.
template <>
inline constexpr auto record_of<IdentificationSupplierInformationEmergencyContact> =
    emergency_contact_table<IdentificationSupplierInformationEmergencyContact>(
        "IdentificationSupplierInformationEmergencyContact");
template <>
inline constexpr auto record_of<IdentificationDomesticManufacturerInformationEmergencyContact> =
    emergency_contact_table<IdentificationDomesticManufacturerInformationEmergencyContact>(
        "IdentificationDomesticManufacturerInformationEmergencyContact");
// The record names are the full alias names, not the names of the shared layouts.
template <>
inline constexpr auto record_of<IdentificationSupplierInformation> =
    company_table<IdentificationSupplierInformation>("IdentificationSupplierInformation");
template <>
inline constexpr auto record_of<IdentificationDomesticManufacturerInformation> =
    company_table<IdentificationDomesticManufacturerInformation>(
        "IdentificationDomesticManufacturerInformation");

// The product's names and numbers: each trade name is one text, while the other names and the user
// product numbers are lists of texts.
struct IdentificationTradeProductIdentity {
  std::optional<Text> TradeNameJP;
  std::optional<Text> TradeNameEN;
  std::optional<TextList> OtherName;
  std::optional<TextList> ProductNoUser;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Keys are the member names as spelled in the struct, and the members are listed in declaration
// order.
template <>
inline constexpr auto record_of<IdentificationTradeProductIdentity> =
    record<IdentificationTradeProductIdentity>("IdentificationTradeProductIdentity",
        member("TradeNameJP", &IdentificationTradeProductIdentity::TradeNameJP),
        member("TradeNameEN", &IdentificationTradeProductIdentity::TradeNameEN),
        member("OtherName", &IdentificationTradeProductIdentity::OtherName),
        member("ProductNoUser", &IdentificationTradeProductIdentity::ProductNoUser),
        member("AdditionalInfo", &IdentificationTradeProductIdentity::AdditionalInfo));

// Both the advised uses and the uses advised against are lists of texts, and each is optional on
// its own.
struct IdentificationUseAndUseAdvisedAgainst {
  std::optional<TextList> Use;
  std::optional<TextList> UseAdvisedAgainst;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<IdentificationUseAndUseAdvisedAgainst> =
    record<IdentificationUseAndUseAdvisedAgainst>("IdentificationUseAndUseAdvisedAgainst",
        member("Use", &IdentificationUseAndUseAdvisedAgainst::Use),
        member("UseAdvisedAgainst", &IdentificationUseAndUseAdvisedAgainst::UseAdvisedAgainst),
        member("AdditionalInfo", &IdentificationUseAndUseAdvisedAgainst::AdditionalInfo));

// The section's root record: each sub-record is held in a Box, and only SpecificationNo, a list of
// texts, is held directly.
struct Identification {
  Box<IdentificationTradeProductIdentity> TradeProductIdentity;
  std::optional<TextList> SpecificationNo;
  Box<IdentificationSupplierInformation> SupplierInformation;
  Box<IdentificationUseAndUseAdvisedAgainst> UseAndUseAdvisedAgainst;
  Box<IdentificationDomesticManufacturerInformation> DomesticManufacturerInformation;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The root's table follows the struct's order and names each of the section's sub-records and its
// own note.
template <>
inline constexpr auto record_of<Identification> = record<Identification>("Identification",
    member("TradeProductIdentity", &Identification::TradeProductIdentity),
    member("SpecificationNo", &Identification::SpecificationNo),
    member("SupplierInformation", &Identification::SupplierInformation),
    member("UseAndUseAdvisedAgainst", &Identification::UseAndUseAdvisedAgainst),
    member("DomesticManufacturerInformation", &Identification::DomesticManufacturerInformation),
    member("AdditionalInfo", &Identification::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and identification.cpp compiles them.
#define VORMELL_IDENTIFICATION_RECORDS(X) \
  X(IdentificationSupplierInformationEmergencyContact) \
  X(IdentificationDomesticManufacturerInformationEmergencyContact) \
  X(IdentificationSupplierInformation) \
  X(IdentificationDomesticManufacturerInformation) \
  X(IdentificationTradeProductIdentity) \
  X(IdentificationUseAndUseAdvisedAgainst) \
  X(Identification)
// Expands to one VORMELL_EXTERN_RECORD per record; a record added to this list needs a matching
// VORMELL_INSTANTIATE_RECORD line in identification.cpp.
VORMELL_IDENTIFICATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
