// What the routes make of records at the end: pruning, printing, findings.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/converter/findings.hpp"
#include "core/converter/output.hpp"
#include "core/converter/routes.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"
#include "core/validator/validator.hpp"
#include "tests/unit/validator_test_support.hpp"

namespace vormell::converter {
namespace {

// Each case is parsed, pruned and printed compact, so the expected text also fixes member order
// and number spelling. Null, blank strings, `[]` and `{}` are dropped, while `0`, `0.0` and
// `false` stay. Pruning works children first: in `{"a":{"b":{"c":[null]}}}` the null goes, then
// the empty list, then each emptied object. Only the outermost `{}` stays. A top-level blank
// string is returned unchanged, and a kept string such as `" x "` keeps its blanks.
TEST(SchemaOutputPrune, DropsEmptyValuesChildrenFirst) {
  // One pruning case: the input JSON and its expected compact text after pruning.
  struct Case {
    const char* json;
    const char* pruned;
  };
  const Case cases[] = {
      {R"({"a":" ","b":null,"c":[],"d":{},"e":0,"f":false})", R"({"e":0,"f":false})"},
      {R"([null,"   ",{},"x"])", R"(["x"])"},
      {R"({"keep":1,"gone":[{"a":" ","b":"\t"}]})", R"({"keep":1})"},
      {"{\"a\":\"\xE3\x80\x80\",\"b\":\" x \"}", R"({"b":" x "})"},
      {R"({"a":{"b":{"c":[null]}}})", "{}"},
      {R"({"HazardLabelling":{"HazardStatement":[],"SignalWord":"N/A"}})",
       R"({"HazardLabelling":{"SignalWord":"N/A"}})"},
      {R"([[],[[]],0.0])", "[0.0]"},
      {R"("  ")", R"("  ")"},
  };
  for (const auto& c : cases) {
    // A case that does not parse stops the test, since pruning needs a value.
    auto v = json::parse(c.json);
    ASSERT_TRUE(v) << c.json;
    // `prune_empty_values` takes the value by move, so `*v` must not be read after this line.
    EXPECT_EQ(json::to_compact(prune_empty_values(std::move(*v))), c.pruned) << c.json;
  }
}

// Each sheet must print through `sheet_json` exactly as its records, written to a tree, pruned and
// pretty-printed would print. It must also print to the given compact text once reparsed.
TEST(SchemaOutputPrint, LeavesOutEmptyValuesChildrenFirst) {
  struct Case {
    const char* sheet;
    // The expected text, compared after `sheet_json`'s output is parsed and printed compact again.
    const char* printed;  // compact here, for short cases
  };
  const Case cases[] = {
      {"{}", "{}"},
      {R"({"Datasheet": {"IssueDate": " ", "VersionNo": [], "AdditionalInfo": {}}})", "{}"},
      {"{\"Datasheet\": {\"IssueDate\": \"\xE3\x80\x80\", \"VersionNo\": [\" x \"]}}",
       R"({"Datasheet":{"VersionNo":[" x "]}})"},
      {R"({"Datasheet": {"VersionNo": ["1", " ", "", "\t", "2"], "RevisionDate": ["", ""]}})",
       R"({"Datasheet":{"VersionNo":["1","2"]}})"},
      {R"({"Composition": {"CompositionAndConcentration": [{},
          {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": [" "]}}}},
          {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-5"]}}}}]}})",
       R"({"Composition":{"CompositionAndConcentration":[{"SubstanceIdentifiers":{"SubstanceIdentity":)"
       R"({"CASno":{"FullText":["64-17-5"]}}}}]}})"},
      {R"({"HazardIdentification": {"HazardLabelling": {"HazardStatement": [], "SignalWord": "N/A"}}})",
       R"({"HazardIdentification":{"HazardLabelling":{"SignalWord":"N/A"}}})"},
      // Zero is no empty value.
      {R"({"Composition": {"CompositionAndConcentration": [{"MolecularWeight": 0, "SMILES": " "}]}})",
       R"({"Composition":{"CompositionAndConcentration":[{"MolecularWeight":0.0}]}})"},
  };
  for (const auto& c : cases) {
    // The test then checks three things: the sheet reads, the direct printer matches the tree
    // route, and the short expected form holds. In the VersionNo case, `["1", " ", "", "\t", "2"]`
    // becomes `["1","2"]` and `RevisionDate: ["", ""]` disappears whole. The zero weight reads
    // back as `0.0`, so the record keeps it as a floating value.
    auto sheet = schema::read_sds(c.sheet);
    ASSERT_TRUE(sheet) << sheet.error().text();
    // `.value()` is used here because the test expects no cancellation or error when printing.
    const std::string text = sheet_json(*sheet).value();
    EXPECT_EQ(text, to_pretty_json(prune_empty_values(schema::write(*sheet)))) << c.sheet;
    // Reparsing the pretty text checks that it is valid JSON and lets a short compact form stand
    // for it.
    auto printed = json::parse(text);
    ASSERT_TRUE(printed) << c.sheet;
    EXPECT_EQ(json::to_compact(*printed), c.printed) << c.sheet;
  }
}

// Printed straight from the records, a sheet with every member of every
// record filled is the text its tree gives once pruned and printed.
TEST(SchemaOutputPrint, IsTheTreePrunedAndPrinted) {
  // `VORMELL_FULL_SHEET` names the sample file; binary mode keeps its bytes, line ends included,
  // as they are on disk.
  std::ifstream file(VORMELL_FULL_SHEET, std::ios::binary);
  ASSERT_TRUE(file) << VORMELL_FULL_SHEET;
  // The two `istreambuf_iterator`s copy the whole file into `text`, unformatted.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto sheet = schema::read_sds(text);
  ASSERT_TRUE(sheet) << sheet.error().text();
  // A sheet with every member filled makes every record's printing code run at least once against
  // the tree route.
  EXPECT_EQ(sheet_json(*sheet).value(), to_pretty_json(prune_empty_values(schema::write(*sheet))));
}

// The unknown top-level key `"Unknown"` is accepted on reading and never printed. `IssueDate` is
// printed before `VersionNo` although the input lists them the other way round, so the order comes
// from the record, not the input. The blank `ItemName` empties `AdditionalInfo`, and the empty
// `RevisionDate` list is dropped too. Printing uses two-space indents.
TEST(SchemaOutputPrint, DataSheetFromRecords) {
  auto sheet = schema::read_sds(
      R"({"Datasheet": {"VersionNo": ["1", " "], "IssueDate": "2024", "RevisionDate": [],
          "AdditionalInfo": {"ItemName": "\u3000"}}, "Unknown": 1})");
  ASSERT_TRUE(sheet) << sheet.error().text();
  EXPECT_EQ(sheet_json(*sheet).value(),
            "{\n  \"Datasheet\": {\n    \"IssueDate\": \"2024\",\n    \"VersionNo\": [\n"
            "      \"1\"\n    ]\n  }\n}");
}

// `warning_to_finding` reads the tags that open a warning. `[L][R] text` gives level L, rule R and
// the text with blanks trimmed, full-width ones included. A single tag `[X]` becomes the rule,
// with level `WARN`. Text with no closed first tag keeps every character, blanks too, and gets
// level `WARN` and rule `STRUCTURAL`. Only two tags are taken, so `[A][B][C] rest` keeps `[C]` in
// the message. An unclosed second tag stays in the message.
TEST(SchemaFindings, WarningTexts) {
  struct Case {
    const char* warning;
    // The expected finding, as level, message and rule in that order.
    Finding finding;
  };
  const Case cases[] = {
      {"[HIGH][R1] text", {"HIGH", "text", "R1"}},
      {"[MED][R2]   text with blanks   ", {"MED", "text with blanks", "R2"}},
      {"[A][B]", {"A", "", "B"}},
      {"[A][B][C] rest", {"A", "[C] rest", "B"}},
      {"[X] text", {"WARN", "text", "X"}},
      {"[X]] text", {"WARN", "text", "X"}},
      {"[] text", {"WARN", "text", ""}},
      {"[][R] text", {"", "text", "R"}},
      {"[A][B text", {"WARN", "[B text", "A"}},
      {"[no closing bracket", {"WARN", "[no closing bracket", "STRUCTURAL"}},
      {"text without tag", {"WARN", "text without tag", "STRUCTURAL"}},
      {"  untagged  ", {"WARN", "  untagged  ", "STRUCTURAL"}},
      {"", {"WARN", "", "STRUCTURAL"}},
      {"[a[b]\u3000x\u3000", {"WARN", "x", "a[b"}},
  };
  for (const auto& c : cases) {
    // Each of the three parts is checked on its own, so a failure names the part that differs.
    Finding f = warning_to_finding(c.warning);
    EXPECT_EQ(f.level, c.finding.level) << c.warning;
    EXPECT_EQ(f.message, c.finding.message) << c.warning;
    EXPECT_EQ(f.rule, c.finding.rule) << c.warning;
  }
}

// The findings as a value tree of objects, printed: the text that
// `findings_json` writes without the tree.
std::string printed_findings_tree(const Warnings& warnings) {
  json::Array findings;
  for (const std::string_view w : warnings) {
    const Finding f = warning_to_finding(w);
    json::Object o;
    o.set("level", std::string(f.level));
    o.set("message", std::string(f.message));
    o.set("rule", std::string(f.rule));
    findings.emplace_back(std::move(o));
  }
  // An empty list prints as the printer's empty array, so an empty `Warnings` is covered by the
  // same comparison.
  return to_pretty_json(json::Value(std::move(findings)));
}

// The hand-made lists cover an empty list, an empty warning and untagged text. They also cover
// quotes, backslashes, control bytes and multi-byte text in both messages and tags, so each escape
// the streamed writer makes must equal the tree printer's.
TEST(SchemaFindings, TextIsThePrintedTree) {
  const std::vector<Warnings> lists = {
      {},
      {""},
      {"text without tag"},
      {"[HIGH][R1] one", "[X] two", "[A][B]", "[no closing bracket"},
      {"[MED][R] \"quoted\" and back\\slash", "[W][R] tab\there, line\nfeed, \r\b\f and \x01\x1f\x7f",
       "[\"][\\] keys need escapes too"},
      {"[HIGH][S2] — em dash, 日本語, \u3000full-width blank\u3000", "[\xF0\x9F\x98\x80][R] four bytes"},
  };
  for (const auto& warnings : lists) {
    // The list size is enough to tell the failing case apart.
    EXPECT_EQ(findings_json(warnings)->str(), printed_findings_tree(warnings)) << warnings.size();
  }
  // Every finding the validator makes of these sheets.
  const std::string sheets[] = {
      "{}",
      validator::test::complete_sheet(),
      validator::test::patched_sheet(R"({"Datasheet": {"IssueDate": "x\"y\\z"}, "HazardIdentification":
          {"HazardLabelling": {"HazardStatement": [{"HazardStatementCode": "H999"}]}}})"),
      validator::test::patched_sheet(R"({"Composition": {"CompositionAndConcentration": [
          {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-6", "x\ty", "50-00-1"]}}}},
          {"Concentration": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 120}}}}]},
          "Identification": null, "PhysicalChemicalProperties": {"MeltingPoint": {"Value": 1}}})"),
  };
  for (const std::string& sheet : sheets) {
    auto read = schema::read_sds(sheet);
    ASSERT_TRUE(read) << read.error().text();
    // The warnings come from the records read here, so `validate_json`, which takes the raw text,
    // must read and validate to the same list.
    const auto warnings = validator::validate_datasheet(*read);
    EXPECT_EQ(validate_json(sheet)->str(), printed_findings_tree(warnings)) << sheet;
  }
}

// `validate_json` refuses text that cannot be read as a sheet. Its error message is the reader's:
// `JSON error:`, the reason, then the line and column where reading stopped. For `{} {}`, reading
// stops at column 4, where the second value starts.
TEST(SchemaFindings, ValidateJsonRefusesWithTheReadersMessage) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"{} {}", "JSON error: trailing characters at line 1 column 4"},
      {"null", "JSON error: invalid type: null, expected struct SdsRoot at line 1 column 4"},
      {"[]", "JSON error: invalid length 0, expected struct SdsRoot with 17 elements at line 1 column 2"},
      {R"({"Datasheet": {"IssueDate": 1}})",
       "JSON error: invalid type: integer `1`, expected a string at line 1 column 29"},
  };
  for (const auto& c : cases) {
    auto r = validate_json(c.json);
    // A refusal is checked before `error()` is used, as a result holding a value has no error to
    // read.
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().message(), c.message) << c.json;
  }
}


// A sheet of `count` composition entries, each with findings of its own.
std::string sheet_of_entries(std::size_t count) {
  std::string text = R"({"Composition": {"CompositionAndConcentration": [)";
  for (std::size_t i = 0; i < count; ++i) {
    // A comma goes before each entry but the first, so the list stays valid JSON.
    if (i != 0) text += ',';
    text += R"({"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["64-17-6"]}}}})";
  }
  // The closing text ends the list, `Composition` and the outer object.
  return text + "]}}";
}

// A printed array stopped short by the call's cancellation, before it began
// or on the way, says so.
TEST(CancelledOutput, APrintedArraySaysItStoppedShort) {
  // Three strides of elements make the cancelling element at `kCancelStride + 1` fall well inside
  // the array. In the first two cases `at` equals `kCount`, an index the callback never gets, so
  // it never cancels.
  constexpr std::size_t kCount = 3 * kCancelStride;
  const struct {
    const char* when;
    bool before;
    std::size_t at;  // the element whose writing cancels the call
    bool whole;
  } cases[] = {
      {"not cancelled", false, kCount, true},
      {"cancelled before", true, kCount, false},
      {"cancelled on the way", false, kCancelStride + 1, false},
  };
  for (const auto& c : cases) {
    Cancellation call;
    // Cancelling before the scope exists checks that a call already cancelled stops the writer
    // before its first element.
    if (c.before) call.cancel();
    // While `scope` lives, `call` is the cancellation the code below checks.
    const CancellationScope scope(&call);
    PiecedText out;
    std::size_t written = 0;
    // The callback counts each element it writes, so the test can tell whether the writer stopped
    // before the end.
    const bool whole = append_printed_array(out, kCount, 0, [&](std::string& text, std::size_t i) {
      if (i == c.at) call.cancel();
      text += '1';
      ++written;
    });
    // The returned flag and the count must agree: `true` only when all `kCount` elements were
    // written.
    EXPECT_EQ(whole, c.whole) << c.when;
    EXPECT_EQ(written == kCount, c.whole) << c.when;
  }
}

// For a cancelled call, the sheet's reader stops in its long list, and the
// writers give the cancellation error, never the part they had written.
TEST(CancelledOutput, TheReaderStopsAndTheWritersGiveTheCancellation) {
  // Two strides of entries make the composition list long enough for the reader to reach a
  // cancellation check inside it.
  const std::string text = sheet_of_entries(2 * kCancelStride);
  auto sheet = schema::read_sds(text);
  ASSERT_TRUE(sheet) << sheet.error().text();
  const Warnings warnings = validator::validate_datasheet(*sheet);
  // More warnings than one stride let `findings_json` reach a check inside its array too.
  ASSERT_GT(warnings.size(), kCancelStride);

  Cancellation call;
  call.cancel();
  const CancellationScope scope(&call);
  // Reading was shown to succeed above, so this failure comes only from the cancelled call.
  EXPECT_FALSE(schema::read_sds(text));
  // A sheet whose length is one list of texts stops in it too.
  std::string dates = R"({"Datasheet": {"RevisionDate": [)";
  // The list holds `2 * kCancelStride` dates, each after the first led by a comma.
  for (std::size_t i = 0; i < 2 * kCancelStride; ++i) dates += i == 0 ? R"("2024-01-01")" : R"(, "2024-01-01")";
  dates += "]}}";
  EXPECT_FALSE(schema::read_sds(dates));
  // The sheet read before cancelling is printed under the cancelled scope. The error kind, not a
  // part of the text, must come back.
  auto printed = sheet_json(*sheet);
  ASSERT_FALSE(printed);
  EXPECT_EQ(printed.error().kind, ErrorKind::Cancelled);
  auto findings = findings_json(warnings);
  ASSERT_FALSE(findings);
  EXPECT_EQ(findings.error().kind, ErrorKind::Cancelled);
}

}  // namespace
}  // namespace vormell::converter
