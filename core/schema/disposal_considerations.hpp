// Section 13 of the data sheet: how the product's waste and its packaging
// are disposed of.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// The section's own text is tolerant (lines are joined); the two lists of
// advice are strict, so a lone string there is refused.
struct DisposalConsiderations {
  std::optional<Text> FullText;
  std::optional<TextList> ProductWaste;
  std::optional<TextList> PackagingWaste;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <>
inline constexpr auto record_of<DisposalConsiderations> = record<DisposalConsiderations>(
    "DisposalConsiderations",
    member<JoinedLines>("FullText", &DisposalConsiderations::FullText),
    member("ProductWaste", &DisposalConsiderations::ProductWaste),
    member("PackagingWaste", &DisposalConsiderations::PackagingWaste),
    member("AdditionalInfo", &DisposalConsiderations::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and disposal_considerations.cpp compiles them.
#define VORMELL_DISPOSAL_CONSIDERATIONS_RECORDS(X) \
  X(DisposalConsiderations)
VORMELL_DISPOSAL_CONSIDERATIONS_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
