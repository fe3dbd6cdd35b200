#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/cancel.hpp"
#include "core/converter/output.hpp"
#include "core/converter/routes.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/llm_fake.hpp"
#include "tests/support/scratch_dir.hpp"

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

template <class T>
std::string outcome_of(const Result<T>& r) {
  return r ? "a success" : r.error().message();
}

// Each route of a cancelled call gives the cancellation error, whatever its
// steps made of it: a text read whole, a reader's own error, a transfer
// aborted, a refused page.
TEST(CancelledRoutes, GiveTheCancellationError) {
  const testing::ScratchDir dir;
  const std::string document = "Product name: test liquid containing ethanol 64-17-5 and water.\n";
  const std::string path = dir.write("sds.txt", document);
  const test::FakeLlmService model([](const test::LlmRequest&, std::size_t) {
    return test::LlmReply{200, test::openai_body("{}")};
  });
  const test::HttpServer page([&](const std::string&) { return test::html_reply("<p>" + document + "</p>"); });
  LlmSettings llm;
  llm.service = llm::find_service("local");
  llm.service_base = model.base_url();
  const ConvertOptions options;
  const std::string sheet = R"({"Datasheet": {"VersionNo": ["1", "2"]}})";

  const struct {
    const char* route;
    std::function<std::string()> run;
  } cases[] = {
      {"extract_text", [&] { return outcome_of(extract_text(path, 80000)); }},
      {"validate_json", [&] { return outcome_of(validate_json(sheet)); }},
      {"validate_json of an unreadable text", [&] { return outcome_of(validate_json("{} {}")); }},
      {"convert_document", [&] { return outcome_of(convert_document(path, llm, options, false)); }},
      {"convert_bytes", [&] { return outcome_of(convert_bytes(document, "sds.txt", llm, options)); }},
      {"convert_url", [&] { return outcome_of(convert_url(page.url("/sds.html"), llm, options)); }},
  };
  for (const auto& c : cases) {
    Cancellation call;
    call.cancel();
    const CancellationScope scope(&call);
    EXPECT_EQ(c.run(), cancelled_error().message()) << c.route;
  }
}

}  // namespace
}  // namespace vormell::converter
