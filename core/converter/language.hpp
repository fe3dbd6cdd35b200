// The language a document's text is read as when the caller names none, and
// the country whose rules follow from it.
#pragma once

#include <string_view>

#include "core/base/language.hpp"

namespace vormell::converter {

// Counts characters of a few fixed classes; never Auto, never fails.
SourceLanguage detect_language(std::string_view text) noexcept;

// Japan, China and Taiwan follow from their languages; English gives none,
// and Korea only ever comes from the caller.
TargetCountry country_for_language(SourceLanguage language) noexcept;

}  // namespace vormell::converter
