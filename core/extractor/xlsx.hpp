// Office Open XML workbooks (xlsx, xlsm, xlam).
#pragma once

#include <string>
#include <string_view>

#include "core/extractor/spreadsheet.hpp"
#include "core/extractor/zip.hpp"

namespace vormell::extractor {

WorkbookResult read_xlsx_workbook(std::string_view file, WorkbookText& out);

// The failure of a ZIP-based workbook reader whose errors begin with `layer`
// ("Xlsx error: "); a file that cannot be read at all is an "I/O error: ".
WorkbookFailure package_workbook_failure(std::string_view layer, const PackageFailure& failure, bool opened);

// Resolves the "_xHHHH_" escapes by which workbooks store characters XML
// cannot carry (a carriage return is "_x000D_").
std::string decode_x_escapes(std::string_view text);

// The 0-based row and column of a cell reference such as "C5", if it is one.
bool parse_cell_reference(std::string_view ref, std::uint32_t& row, std::uint32_t& col);

}  // namespace vormell::extractor
