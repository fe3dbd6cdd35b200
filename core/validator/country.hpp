// The requirements that the SDS standards of China (GB/T 16483), Taiwan
// (CNS 15030) and Korea (K-GHS) add to the system's own checks.
#pragma once

#include <string>

#include "core/base/warnings.hpp"
#include "core/schema/root.hpp"

namespace vormell::validator {

// The countries with rules of their own; Japan has none.
enum class Country { Japan, China, Taiwan, Korea };

// Whether a supplier or domestic manufacturer names an emergency contact
// with a phone (a blank phone counts as given, an absent one does not).
[[nodiscard]] bool emergency_contact_given(const schema::SdsRoot& sheet);

// One warning per unmet requirement, in rule order; never fails.
Warnings check_country_rules(const schema::SdsRoot& sheet, Country country);

}  // namespace vormell::validator
