// The system's own completeness and plausibility checks of a data sheet,
// as warning texts in a fixed order.
#pragma once

#include <string>
#include <string_view>

#include "core/base/warnings.hpp"
#include "core/schema/root.hpp"

namespace vormell::validator {

// Warnings in their fixed order; never fails and changes nothing.
Warnings validate_datasheet(const schema::SdsRoot& sheet);

// Trimmed and lower-cased, empty or one of the placeholder words.
bool is_placeholder_name(std::string_view name);

// A run of exactly 4 or 8 ASCII digits starting with 1 or 2, or "年" with
// any ASCII digit.
bool looks_like_date(std::string_view text);

}  // namespace vormell::validator
