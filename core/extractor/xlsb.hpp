// Binary Office Open XML workbooks.
#pragma once

#include <string_view>

#include "core/extractor/spreadsheet.hpp"

namespace vormell::extractor {

WorkbookResult read_xlsb_workbook(std::string_view file, WorkbookText& out);

}  // namespace vormell::extractor
