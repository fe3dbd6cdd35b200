// DOCX text.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell::extractor {

[[nodiscard]] Result<std::string> extract_docx_text(std::string_view path);

// The body text of a DOCX package given as the bytes of the whole file.
Result<std::string> docx_text(std::string_view file);

}  // namespace vormell::extractor
