// HTML text.
#pragma once

#include <string>
#include <string_view>

namespace vormell::extractor {

// The text of the document's body, block elements on lines of their own,
// table rows as tab-separated cells. Never fails.
std::string html_to_text(std::string_view html);

// The same text, from the markup parsed as it stands, without the rewrite
// that bounds the parser's cost (html_guard.hpp): what html_to_text must
// give for any page within those bounds. Only for markup of known, small
// cost.
std::string markup_text(std::string_view html);

}  // namespace vormell::extractor
