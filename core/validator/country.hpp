// The requirements that the SDS standards of China (GB/T 16483), Taiwan
// (CNS 15030) and Korea (K-GHS) add to the system's own checks.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "core/base/cancel.hpp"
#include "core/base/language.hpp"
#include "core/base/warnings.hpp"
#include "core/schema/root.hpp"

namespace vormell::validator {

// Whether a supplier or domestic manufacturer names an emergency contact
// with a phone (a blank phone counts as given, an absent one does not).
[[nodiscard]] bool emergency_contact_given(const schema::SdsRoot& sheet);

// Whether a present section's compact JSON text, member names included,
// holds one of `keywords` as written (case and script count); a keyword
// split by an escape is not found.
template <class Section>
[[nodiscard]] bool section_mentions_any(const Section& section, std::span<const std::string_view> keywords) {
  if (!section || cancelled()) return false;  // a cancelled answer is thrown away with the call
  std::string text;
  schema::write(*section, text);
  return std::ranges::any_of(keywords,
                             [&](std::string_view keyword) { return text.find(keyword) != std::string::npos; });
}

// One warning per unmet requirement, in rule order; Japan and an unset
// country have none. Never fails.
Warnings check_country_rules(const schema::SdsRoot& sheet, TargetCountry country);

}  // namespace vormell::validator
