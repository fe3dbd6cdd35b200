// HTML text.
#pragma once

#include <string>
#include <string_view>

namespace vormell::extractor {

// The text of the document's body, block elements on lines of their own,
// table rows as tab-separated cells. Never fails.
std::string html_to_text(std::string_view html);

}  // namespace vormell::extractor
