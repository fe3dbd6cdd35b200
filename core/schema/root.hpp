// The data sheet: its header and its sections. Sections join `SdsRoot` as
// their records are built; until then their keys are skipped like any key
// that names no member.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/composition.hpp"
#include "core/schema/hazard_identification.hpp"
#include "core/schema/identification.hpp"
#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

struct Datasheet {
  std::optional<std::string> IssueDate;
  std::optional<std::vector<std::string>> RevisionDate;
  std::optional<std::vector<std::string>> VersionNo;
  std::optional<std::vector<std::string>> JISVersionNo;
  std::optional<std::string> SDS_SchemaVersionNo;
  std::optional<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<Datasheet> = record<Datasheet>(
    "Datasheet", member("IssueDate", &Datasheet::IssueDate),
    member("RevisionDate", &Datasheet::RevisionDate), member("VersionNo", &Datasheet::VersionNo),
    member("JISVersionNo", &Datasheet::JISVersionNo),
    member("SDS-SchemaVersionNo", &Datasheet::SDS_SchemaVersionNo),
    member("AdditionalInfo", &Datasheet::AdditionalInfo));

struct SdsRoot {
  std::optional<schema::Datasheet> Datasheet;
  std::optional<schema::Identification> Identification;
  std::optional<schema::HazardIdentification> HazardIdentification;
  std::optional<schema::Composition> Composition;
};
template <>
inline constexpr auto record_of<SdsRoot> =
    record<SdsRoot>("SdsRoot", member("Datasheet", &SdsRoot::Datasheet),
                    member("Identification", &SdsRoot::Identification),
                    member("HazardIdentification", &SdsRoot::HazardIdentification),
                    member("Composition", &SdsRoot::Composition));

// A whole JSON text as one data sheet; only blanks may follow it.
JsonResult<SdsRoot> read_sds(std::string_view text);

}  // namespace vormell::schema

VORMELL_EXTERN_RECORD(vormell::schema::Datasheet);
VORMELL_EXTERN_RECORD(vormell::schema::SdsRoot);
