// The example of core/schema/record.hpp's opening comment, compiled as
// written there; the test below keeps the comment and this copy the same.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"
#include "core/schema/shared.hpp"
#include "tests/support/record_cases.hpp"

namespace vormell::schema {

// example begin
struct ExampleSheet {
  std::optional<Text> IssueDate;
  std::optional<TextList> RevisionDate;
  std::optional<Text> SDS_SchemaVersionNo;
  std::optional<TextList> FullText;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
template <> inline constexpr auto record_of<ExampleSheet> = record<ExampleSheet>("ExampleSheet",
    member("IssueDate", &ExampleSheet::IssueDate),
    member("RevisionDate", &ExampleSheet::RevisionDate),
    member("SDS-SchemaVersionNo", &ExampleSheet::SDS_SchemaVersionNo),
    member<StringOrList>("FullText", &ExampleSheet::FullText),  // a tolerant reader
    member("AdditionalInfo", &ExampleSheet::AdditionalInfo));

// The file's records, each named once, at the end of the header:
#define VORMELL_EXAMPLE_RECORDS(X) X(ExampleSheet)
VORMELL_EXAMPLE_RECORDS(VORMELL_EXTERN_RECORD)
// example end

VORMELL_EXAMPLE_RECORDS(VORMELL_INSTANTIATE_RECORD)

}  // namespace vormell::schema

namespace vormell::testing {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(SchemaRecordExample, TheCommentShowsTheCompiledExample) {
  const std::string self = file_text(VORMELL_SOURCE_DIR "/tests/unit/schema_record_example_test.cpp");
  const std::string header = file_text(VORMELL_SOURCE_DIR "/core/schema/record.hpp");
  const std::size_t begin = self.find("// example begin\n");
  const std::size_t end = self.find("// example end\n");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // Each line of the example as the comment writes it.
  std::istringstream lines(self.substr(begin + 17, end - begin - 17));
  std::string commented;
  for (std::string line; std::getline(lines, line);) {
    commented += line.empty() ? "//\n" : "//   " + line + "\n";
  }
  EXPECT_NE(header.find(commented), std::string::npos) << "record.hpp should show:\n" << commented;
}

TEST(SchemaRecordExample, ReadsAndWritesByItsTable) {
  constexpr Routes sheet = routes<schema::ExampleSheet>;
  const Case cases[] = {
      {sheet, R"({"SDS-SchemaVersionNo":"1.0","FullText":"one line","AdditionalInfo":{"ItemName":"x"}})",
       R"({"AdditionalInfo":{"ItemName":"x"},"FullText":["one line"],"SDS-SchemaVersionNo":"1.0"})"},
      {sheet, R"({"SDS_SchemaVersionNo":"1.0"})", "{}"},
      {sheet, R"(["2024-01-01",null,null,null,null])",
       R"({"IssueDate":"2024-01-01"})"},
      {sheet, R"(["2024-01-01"])", "invalid length 1, expected struct ExampleSheet with 5 elements at line 1 column 14"},
  };
  check(cases);
}

// After a record's last member in the array form only `]` or `,` may come;
// anything else trails the record, whichever record it is.
TEST(SchemaArrayForm, NothingButTheEndAfterTheLastMember) {
  const auto nulls = [](std::size_t n) {
    std::string out = "[null";
    for (std::size_t i = 1; i < n; ++i) out += ",null";
    return out;
  };
  const std::string root = nulls(schema::member_count<schema::SdsRoot>);
  const std::string toxicology = nulls(schema::member_count<schema::ToxicologicalInformation>);
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {root + "}", "trailing characters at line 1 column " + std::to_string(root.size() + 1)},
      {root + " \n x]", "trailing characters at line 2 column 2"},
      {R"({"Datasheet": [null,null,null,null,null,null})", "trailing characters at line 1 column 45"},
      {R"({"Datasheet": [null,null,null,null,null,null "x"]})", "trailing characters at line 1 column 46"},
      {R"({"HandlingAndStorage": [null, null:]})", "trailing characters at line 1 column 35"},
      {R"({"Datasheet": {"AdditionalInfo": ["n", ["t"]}}})", "trailing characters at line 1 column 45"},
      {R"({"ToxicologicalInformation": [)" + toxicology + "}]}",
       "trailing characters at line 1 column " + std::to_string(31 + toxicology.size())},
      // What stands after the last member and after any other stays apart.
      {R"({"Datasheet": [null,null,null,null,null,null,null]})", "trailing characters at line 1 column 46"},
      {R"({"Datasheet": [null,null,null,null,null,null,]})", "trailing comma at line 1 column 46"},
      {R"({"Datasheet": [null,null,null,null,null,null)", "EOF while parsing a list at line 1 column 44"},
      {R"({"Datasheet": [null,null}]})", "expected `,` or `]` at line 1 column 25"},
  };
  for (const auto& c : cases) {
    auto r = schema::read_sds(c.json);
    EXPECT_EQ(r ? "ok" : r.error().text(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace vormell::testing
