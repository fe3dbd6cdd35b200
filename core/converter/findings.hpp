// Findings: the validator's warnings as JSON objects.
#pragma once

#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vormell::converter {

struct Finding {
  std::string level;
  std::string message;
  std::string rule;
};

// "[LEVEL][RULE] message", "[RULE] message" or an untagged text; never fails.
Finding warning_to_finding(std::string_view warning);
json::Value finding_to_value(const Finding& finding);

}  // namespace vormell::converter
