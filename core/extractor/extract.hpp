// Document text: the one entry of the extractor room used by the routes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell::extractor {

// The text of the document at `path`, its kind taken from the path, cleaned
// and cut to `max_chars` characters. May be empty.
[[nodiscard]] Result<std::string> extract_file_text(std::string_view path, std::uint64_t max_chars);

}  // namespace vormell::extractor
