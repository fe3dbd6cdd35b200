// Findings: the validator's warnings as JSON objects.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"
#include "core/base/pieced_text.hpp"
#include "core/base/warnings.hpp"

namespace vormell::converter {

// Parts of one warning text; they view the warning and live no longer.
struct Finding {
  std::string_view level;
  std::string_view message;
  std::string_view rule;
};

// "[LEVEL][RULE] message", "[RULE] message" or an untagged text; never fails.
Finding warning_to_finding(std::string_view warning);

// The findings of `warnings` as a printed array of objects with the members
// "level", "message" and "rule", the layout of every printed tree. Written
// straight from the warnings, in pieces: a million findings would otherwise
// cost a tree several times the size of the text. The cancellation error
// when the call's cancellation stopped it short.
[[nodiscard]] Result<PiecedText> findings_json(const Warnings& warnings);

}  // namespace vormell::converter
