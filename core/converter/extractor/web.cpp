/*
 * Every URL given fails with an extraction error; no page is fetched.
 */
#include "core/converter/extractor/web.hpp"

namespace vormell::extractor {

Result<std::string> extract_text_from_url(std::string_view) {
  return fail(ConvertError::extraction("web pages are not built yet"));
}

}  // namespace vormell::extractor
