#include "core/converter/extractor/xls.hpp"

namespace vormell::extractor {

WorkbookResult read_xls_workbook(std::string_view, WorkbookText&) {
  return std::unexpected(WorkbookFailure{"Xls error: not read yet"});
}

}  // namespace vormell::extractor
