// The system message of the data-sheet extraction: the model's role, the
// source language and its heading convention, the target country's extra
// rules, the output rules, the misspelt keys the schema requires, and an
// example of the whole data sheet.
#pragma once

#include <string>

#include "core/base/language.hpp"

namespace vormell::llm {

// `lang` as the caller gave it (Auto when not given), not a detected one.
std::string build_system_prompt(SourceLanguage lang, TargetCountry country);

}  // namespace vormell::llm
