/*
 * Every DOCX read fails with a DOCX error; no text is returned.
 */
#include "core/converter/extractor/docx.hpp"

namespace vormell::extractor {

Result<std::string> extract_docx_text(std::string_view) {
  return fail(ConvertError::docx("DOCX reading is not built yet"));
}

}  // namespace vormell::extractor
