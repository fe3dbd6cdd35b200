/*
 * Every call fails with an extraction error, whatever path and size are given.
 */
#include "core/converter/extractor/extract.hpp"

namespace vormell::extractor {

Result<std::string> extract_file_text(std::string_view, std::uint64_t) {
  return fail(ConvertError::extraction("document text extraction is not built yet"));
}

}  // namespace vormell::extractor
