// Web pages: fetch with the private-address refusal and the size cap.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell::extractor {

// The page's text (not yet cleaned or cut).
Result<std::string> extract_text_from_url(std::string_view url);

}  // namespace vormell::extractor
