/*
 * Every spreadsheet read fails with an extraction error, whatever path is given, returning no
 * text.
 */
#include "core/converter/extractor/spreadsheet.hpp"

namespace vormell::extractor {

Result<std::string> extract_spreadsheet_text(std::string_view) {
  return fail(ConvertError::extraction("spreadsheet reading is not built yet"));
}

}  // namespace vormell::extractor
