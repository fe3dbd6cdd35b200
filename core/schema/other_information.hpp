// Section 16 of the data sheet: related documents, the revision history and
// the disclaimer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// One revision: its date, as written, and what changed (lines joined).
struct OtherInformationRevisionInformation {
  std::optional<Text> LastUpdateDate;
  std::optional<Text> FullText;
};
template <>
inline constexpr auto record_of<OtherInformationRevisionInformation> =
    record<OtherInformationRevisionInformation>(
        "OtherInformationRevisionInformation",
        member("LastUpdateDate", &OtherInformationRevisionInformation::LastUpdateDate),
        member<JoinedLines>("FullText", &OtherInformationRevisionInformation::FullText));

// The disclaimer's key is spelt "Desclaimer".
struct OtherInformation {
  std::optional<Text> RelatedDocuments;
  std::optional<std::vector<OtherInformationRevisionInformation>> RevisionInformation;
  std::optional<Text> Desclaimer;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<OtherInformation> = record<OtherInformation>(
    "OtherInformation",
    member("RelatedDocuments", &OtherInformation::RelatedDocuments),
    member("RevisionInformation", &OtherInformation::RevisionInformation),
    member("Desclaimer", &OtherInformation::Desclaimer),
    member("AdditionalInfo", &OtherInformation::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and other_information.cpp compiles them.
#define VORMELL_OTHER_INFORMATION_RECORDS(X) \
  X(OtherInformationRevisionInformation) \
  X(OtherInformation)
VORMELL_OTHER_INFORMATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
