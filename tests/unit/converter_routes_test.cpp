#include <gtest/gtest.h>

#include "core/converter/routes.hpp"

namespace vormell::converter {
namespace {

TEST(TempSuffix, TakesTheLastComponentsExtensionLoweringOnlyAsciiCapitals) {
  const struct {
    const char* filename;
    const char* suffix;
  } cases[] = {
      {"SDS.PDF", ".pdf"},
      {"report.final.docx", ".docx"},
      {"data.tar.gz", ".gz"},
      {"README", ""},
      {".pdf", ""},
      {"", ""},
      {"name.", "."},
      {"dir/sub/a.XLSX", ".xlsx"},
      {"/abs/path/b.Txt", ".txt"},
      {"a.pdf/", ".pdf"},
      {"a.pdf/.", ".pdf"},
      {"dir.d/README", ""},
      {"..", ""},
      {"a/..", ""},
      {"..pdf", ".pdf"},
      {"x.ÄBC", ".Äbc"},
      {"../../etc/passwd.html", ".html"},
  };
  for (const auto& c : cases) EXPECT_EQ(temp_suffix_of(c.filename), c.suffix) << c.filename;
}

}  // namespace
}  // namespace vormell::converter
