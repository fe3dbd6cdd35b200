/*
 * Every call fails with a fixed error text, leaving the workbook text untouched.
 */
#include "core/converter/extractor/xlsb.hpp"

namespace vormell::extractor {

WorkbookResult read_xlsb_workbook(std::string_view, WorkbookText&) {
  return std::unexpected(WorkbookFailure{"Xlsb error: not read yet"});
}

}  // namespace vormell::extractor
