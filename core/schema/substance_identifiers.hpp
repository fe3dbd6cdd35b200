// The identity of one substance: its names, CAS numbers, other numbers and
// the CBI flag. Section 3 holds it, and so do the exposure limits, the
// toxicological and ecological entries and the regulatory compositions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// Three optional names for the substance; each key may be absent on its own, so a record can carry
// any subset of them.
struct SubstanceIdentifiersSubstanceNames {
  std::optional<Text> IupacName;
  std::optional<Text> CasInventoryName;
  std::optional<Text> GenericName;
};
// Keys are read and written under the quoted strings, and the first string names the record
// itself, so renaming a C++ field leaves the schema keys unchanged.
template <>
inline constexpr auto record_of<SubstanceIdentifiersSubstanceNames> =
    record<SubstanceIdentifiersSubstanceNames>(
        "SubstanceIdentifiersSubstanceNames",
        member("IupacName", &SubstanceIdentifiersSubstanceNames::IupacName),
        member("CasInventoryName", &SubstanceIdentifiersSubstanceNames::CasInventoryName),
        member("GenericName", &SubstanceIdentifiersSubstanceNames::GenericName));

struct SubstanceIdentifiersCommonName {
  // OtherName is one list of texts, not a vector of records, so several common names share the one
  // key.
  std::optional<TextList> OtherName;
};
template <>
inline constexpr auto record_of<SubstanceIdentifiersCommonName> =
    record<SubstanceIdentifiersCommonName>(
        "SubstanceIdentifiersCommonName",
        member("OtherName", &SubstanceIdentifiersCommonName::OtherName));

// FullText holds one CAS number per text; the readers never split a joined one.
struct SubstanceIdentifiersSubstanceIdentityCASno {
  std::optional<TextList> FullText;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Only FullText passes an explicit template argument to member; without it, member would work from
// the TextList field type alone.
template <>
inline constexpr auto record_of<SubstanceIdentifiersSubstanceIdentityCASno> =
    record<SubstanceIdentifiersSubstanceIdentityCASno>(
        "SubstanceIdentifiersSubstanceIdentityCASno",
        member<StringOrList>("FullText", &SubstanceIdentifiersSubstanceIdentityCASno::FullText),
        member("AdditionalInfo", &SubstanceIdentifiersSubstanceIdentityCASno::AdditionalInfo));

// Pairs an IdentityName with a single FullText text, unlike the CAS record, whose FullText is a
// list.
struct SubstanceIdentifiersSubstanceIdentityOtherNo {
  std::optional<Text> IdentityName;
  std::optional<Text> FullText;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// This FullText is one Text read with JoinedLines, while the CAS record's FullText is a TextList
// read with StringOrList.
template <>
inline constexpr auto record_of<SubstanceIdentifiersSubstanceIdentityOtherNo> =
    record<SubstanceIdentifiersSubstanceIdentityOtherNo>(
        "SubstanceIdentifiersSubstanceIdentityOtherNo",
        member("IdentityName", &SubstanceIdentifiersSubstanceIdentityOtherNo::IdentityName),
        member<JoinedLines>("FullText", &SubstanceIdentifiersSubstanceIdentityOtherNo::FullText),
        member("AdditionalInfo", &SubstanceIdentifiersSubstanceIdentityOtherNo::AdditionalInfo));

struct SubstanceIdentifiersSubstanceIdentity {
  // CASno is one boxed record whose FullText already lists several numbers, while OtherNo is a
  // vector with one record for each other number.
  Box<SubstanceIdentifiersSubstanceIdentityCASno> CASno;
  std::optional<std::vector<SubstanceIdentifiersSubstanceIdentityOtherNo>> OtherNo;
};
template <>
inline constexpr auto record_of<SubstanceIdentifiersSubstanceIdentity> =
    record<SubstanceIdentifiersSubstanceIdentity>(
        "SubstanceIdentifiersSubstanceIdentity",
        member("CASno", &SubstanceIdentifiersSubstanceIdentity::CASno),
        member("OtherNo", &SubstanceIdentifiersSubstanceIdentity::OtherNo));

// The top record: SubstanceNames, CommonName and SubstanceIdentity each nest one record type
// declared above.
struct SubstanceIdentifiers {
  Box<SubstanceIdentifiersSubstanceNames> SubstanceNames;
  Box<SubstanceIdentifiersCommonName> CommonName;
  Box<SubstanceIdentifiersSubstanceIdentity> SubstanceIdentity;
  // An optional bool gives three states: absent, true or false.
  std::optional<bool> CBI;
  // Written schema::AdditionalInfo because the member has the type's own name; unqualified, that
  // name would change meaning inside the class, which C++ forbids.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<SubstanceIdentifiers> =
    record<SubstanceIdentifiers>(
        "SubstanceIdentifiers",
        member("SubstanceNames", &SubstanceIdentifiers::SubstanceNames),
        member("CommonName", &SubstanceIdentifiers::CommonName),
        member("SubstanceIdentity", &SubstanceIdentifiers::SubstanceIdentity),
        member("CBI", &SubstanceIdentifiers::CBI),
        member("AdditionalInfo", &SubstanceIdentifiers::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and substance_identifiers.cpp compiles them.
#define VORMELL_SUBSTANCE_IDENTIFIERS_RECORDS(X) \
  X(SubstanceIdentifiersSubstanceNames) \
  X(SubstanceIdentifiersCommonName) \
  X(SubstanceIdentifiersSubstanceIdentityCASno) \
  X(SubstanceIdentifiersSubstanceIdentityOtherNo) \
  X(SubstanceIdentifiersSubstanceIdentity) \
  X(SubstanceIdentifiers)
// Applies VORMELL_EXTERN_RECORD to every record in the list; the .cpp applies
// VORMELL_INSTANTIATE_RECORD to the same list, so adding a record to the list reaches both files
// at once.
VORMELL_SUBSTANCE_IDENTIFIERS_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
