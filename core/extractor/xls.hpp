// Legacy binary workbooks (BIFF8 in an OLE compound file).
#pragma once

#include <string_view>

#include "core/extractor/spreadsheet.hpp"

namespace vormell::extractor {

WorkbookResult read_xls_workbook(std::string_view file, WorkbookText& out);

}  // namespace vormell::extractor
