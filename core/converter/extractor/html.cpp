#include "core/converter/extractor/html.hpp"

namespace vormell::extractor {

std::string html_to_text(std::string_view) { return {}; }  // replaced by the gumbo reader

}  // namespace vormell::extractor
