// Section 1 of the data sheet: the product, its supplier, the domestic
// manufacturer and the uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/shared.hpp"

namespace vormell::schema {

// The supplier and the domestic manufacturer share one company layout and
// their emergency contacts one contact layout (the company layout without
// the contact list); each company names its own contact type.
struct IdentificationSupplierInformationEmergencyContact {
  std::optional<std::string> CompanyName;
  std::optional<std::string> Department;
  std::optional<std::string> Name;
  std::optional<std::string> PostCode;
  std::optional<std::string> Address;
  std::optional<std::string> Phone;
  std::optional<std::string> WorkingHours;
  std::optional<std::string> Fax;
  std::optional<std::string> Email;
  std::optional<std::string> CompanyUrl;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct IdentificationDomesticManufacturerInformationEmergencyContact {
  std::optional<std::string> CompanyName;
  std::optional<std::string> Department;
  std::optional<std::string> Name;
  std::optional<std::string> PostCode;
  std::optional<std::string> Address;
  std::optional<std::string> Phone;
  std::optional<std::string> WorkingHours;
  std::optional<std::string> Fax;
  std::optional<std::string> Email;
  std::optional<std::string> CompanyUrl;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct IdentificationSupplierInformation {
  std::optional<std::string> CompanyName;
  std::optional<std::string> Department;
  std::optional<std::string> Name;
  std::optional<std::string> PostCode;
  std::optional<std::string> Address;
  std::optional<std::string> Phone;
  std::optional<std::string> WorkingHours;
  std::optional<std::string> Fax;
  std::optional<std::string> Email;
  std::optional<std::string> CompanyUrl;
  std::optional<std::vector<IdentificationSupplierInformationEmergencyContact>> EmergencyContact;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct IdentificationDomesticManufacturerInformation {
  std::optional<std::string> CompanyName;
  std::optional<std::string> Department;
  std::optional<std::string> Name;
  std::optional<std::string> PostCode;
  std::optional<std::string> Address;
  std::optional<std::string> Phone;
  std::optional<std::string> WorkingHours;
  std::optional<std::string> Fax;
  std::optional<std::string> Email;
  std::optional<std::string> CompanyUrl;
  std::optional<std::vector<IdentificationDomesticManufacturerInformationEmergencyContact>>
      EmergencyContact;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct IdentificationTradeProductIdentity {
  std::optional<std::string> TradeNameJP;
  std::optional<std::string> TradeNameEN;
  std::optional<std::vector<std::string>> OtherName;
  std::optional<std::vector<std::string>> ProductNoUser;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct IdentificationUseAndUseAdvisedAgainst {
  std::optional<std::vector<std::string>> Use;
  std::optional<std::vector<std::string>> UseAdvisedAgainst;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct Identification {
  std::optional<IdentificationTradeProductIdentity> TradeProductIdentity;
  std::optional<std::vector<std::string>> SpecificationNo;
  std::optional<IdentificationSupplierInformation> SupplierInformation;
  std::optional<IdentificationUseAndUseAdvisedAgainst> UseAndUseAdvisedAgainst;
  std::optional<IdentificationDomesticManufacturerInformation> DomesticManufacturerInformation;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

}  // namespace vormell::schema
