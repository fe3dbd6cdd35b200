// Legacy workbooks given to the XLS reader: the input is the workbook
// stream (BIFF records), put into a compound file made here, in whole
// sectors or in the mini stream by its size. With the first byte's high bit
// set the rest is taken as the whole file instead, for the compound file's
// own tables. Any result is fine; a crash, a sanitizer report, a hang or a
// runaway allocation is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/extractor/spreadsheet.hpp"
#include "tests/support/compound_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string file = (data[0] & 0x80) != 0 ? std::string(rest) : vormell::testing::compound_file(std::string(rest));
  (void)vormell::extractor::spreadsheet_text(file, "xls");
  return 0;
}
