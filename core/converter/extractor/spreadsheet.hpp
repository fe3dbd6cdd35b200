// Spreadsheet text (xls, xlsx, xlsm and the other workbook kinds).
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell::extractor {

Result<std::string> extract_spreadsheet_text(std::string_view path);

}  // namespace vormell::extractor
