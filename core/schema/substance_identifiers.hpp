// The identity of one substance: its names, CAS numbers, other numbers and
// the CBI flag. Section 3 holds it, and so do the exposure limits, the
// toxicological and ecological entries and the regulatory compositions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/shared.hpp"

namespace vormell::schema {

struct SubstanceIdentifiersSubstanceNames {
  std::optional<std::string> IupacName;
  std::optional<std::string> CasInventoryName;
  std::optional<std::string> GenericName;
};

struct SubstanceIdentifiersCommonName {
  std::optional<std::vector<std::string>> OtherName;
};

// FullText holds one CAS number per text; the readers never split a joined one.
struct SubstanceIdentifiersSubstanceIdentityCASno {
  std::optional<std::vector<std::string>> FullText;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct SubstanceIdentifiersSubstanceIdentityOtherNo {
  std::optional<std::string> IdentityName;
  std::optional<std::string> FullText;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

struct SubstanceIdentifiersSubstanceIdentity {
  std::optional<SubstanceIdentifiersSubstanceIdentityCASno> CASno;
  std::optional<std::vector<SubstanceIdentifiersSubstanceIdentityOtherNo>> OtherNo;
};

struct SubstanceIdentifiers {
  std::optional<SubstanceIdentifiersSubstanceNames> SubstanceNames;
  std::optional<SubstanceIdentifiersCommonName> CommonName;
  std::optional<SubstanceIdentifiersSubstanceIdentity> SubstanceIdentity;
  std::optional<bool> CBI;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};

}  // namespace vormell::schema
