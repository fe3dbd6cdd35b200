/*
 * Every call fails with a fixed error text and leaves the workbook text untouched.
 */
#include "core/converter/extractor/ods.hpp"

namespace vormell::extractor {

WorkbookResult read_ods_workbook(std::string_view, WorkbookText&) {
  return std::unexpected(WorkbookFailure{"Ods error: not read yet"});
}

}  // namespace vormell::extractor
