// DOCX text.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell::extractor {

Result<std::string> extract_docx_text(std::string_view path);

}  // namespace vormell::extractor
