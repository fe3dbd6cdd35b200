// The data sheet's own records read on both routes, the root's whole texts,
// and records read into an arena. (The machinery itself, on small records
// of its own, is tested in schema_record_test.cpp.)
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/arena.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/root.hpp"
#include "core/schema/shared.hpp"
#include "tests/support/record_cases.hpp"

namespace vormell::schema {
namespace {

using vormell::testing::Case;
using vormell::testing::check;
using vormell::testing::routes;
using vormell::testing::via_text;

// Each Case runs one JSON text through both routes named by routes<Datasheet>. With one result,
// both routes must give it; with two, the first is the text route's and the second the tree
// route's. Datasheet reads from an object or from a positional array of exactly six elements, so
// "[]", five nulls and seven nulls all fail, while six nulls read as an empty record.
TEST(SchemaDatasheet, ReadsBothFormsStrictly) {
  const Case datasheet[] = {
      {routes<Datasheet>, "{}", "{}"},
      {routes<Datasheet>, "[]",
       "invalid length 0, expected struct Datasheet with 6 elements at line 1 column 2"},
      {routes<Datasheet>, "[null,null,null,null,null,null]", "{}"},
      {routes<Datasheet>, "[null,null,null,null,null]",
       "invalid length 5, expected struct Datasheet with 6 elements at line 1 column 26"},
      {routes<Datasheet>, "[null,null,null,null,null,null,null]", "trailing characters at line 1 column 32",
       "invalid length 7, expected fewer elements in array"},
      {routes<Datasheet>, "[null,null,null,null,null,null,]", "trailing comma at line 1 column 32",
       "not JSON: trailing comma at line 1 column 32"},
      {routes<Datasheet>, R"(["d", ["r"], ["v"], ["j"], "s", ["n", ["t"]]])",
       R"({"AdditionalInfo":{"FullText":["t"],"ItemName":"n"},"IssueDate":"d","JISVersionNo":["j"],)"
       R"("RevisionDate":["r"],"SDS-SchemaVersionNo":"s","VersionNo":["v"]})"},
      {routes<Datasheet>, R"({"IssueDate": 20240401})",
       "invalid type: integer `20240401`, expected a string at line 1 column 22"},
      {routes<Datasheet>, R"({"RevisionDate": "2024"})",
       "invalid type: string \"2024\", expected a sequence at line 1 column 23"},
      {routes<Datasheet>, R"({"IssueDate": null})", "{}"},
      {routes<Datasheet>, R"({"IssueDate": null, "IssueDate": "2024-04-01"})",
       "duplicate field `IssueDate` at line 1 column 31", R"({"IssueDate":"2024-04-01"})"},
      // The text route reads in document order, the tree route in key order.
      {routes<Datasheet>, R"({"RevisionDate": "x", "IssueDate": 5})",
       "invalid type: string \"x\", expected a sequence at line 1 column 20",
       "invalid type: integer `5`, expected a string"},
      {routes<Datasheet>, R"({"SDS-SchemaVersionNo": 1.0})",
       "invalid type: floating point `1.0`, expected a string at line 1 column 27"},
      {routes<Datasheet>,
       R"({"issuedate": 5, "": [1, {"a": [[]]}], " IssueDate": 1, "0": 1, "IssueDate": "d"})",
       R"({"IssueDate":"d"})"},
      {routes<Datasheet>, R"({"Iss\u0075eDate": "d"})", R"({"IssueDate":"d"})"},
      {routes<Datasheet>, R"("x")",
       "invalid type: string \"x\", expected struct Datasheet at line 1 column 3"},
      {routes<Datasheet>, "null", "invalid type: null, expected struct Datasheet at line 1 column 4"},
      {routes<Datasheet>, "5", "invalid type: integer `5`, expected struct Datasheet at line 1 column 1"},
      {routes<Datasheet>, R"({"AdditionalInfo": [], "IssueDate": "x"})",
       "invalid length 0, expected struct AdditionalInfo with 2 elements at line 1 column 21"},
      {routes<Datasheet>, R"({"VersionNo": ["a", 1]})",
       "invalid type: integer `1`, expected a string at line 1 column 21"},
      {routes<Datasheet>, R"({"VersionNo": [{}]})",
       "invalid type: map, expected a string at line 1 column 15"},
      {routes<Datasheet>, R"({"IssueDate": {"a": 1}})",
       "invalid type: map, expected a string at line 1 column 14"},
      {routes<Datasheet>, R"({"IssueDate": [1]})",
       "invalid type: sequence, expected a string at line 1 column 14"},
      {routes<Datasheet>, R"({"VersionNo": []})", R"({"VersionNo":[]})"},
      {routes<Datasheet>, R"({"VersionNo": ["a", "", "a"]})", R"({"VersionNo":["a","","a"]})"},
      {routes<Datasheet>, R"({"IssueDate": "  ", "VersionNo": ["\n\u00e9"]})",
       R"({"IssueDate":"  ","VersionNo":["\n)" "\xC3\xA9" R"("]})"},
      {routes<Datasheet>, "{\n  \"IssueDate\": 1\n}",
       "invalid type: integer `1`, expected a string at line 2 column 16"},
  };
  check(datasheet);
}

// Texts that are not JSON at all are run on the text route only, since the tree route reports them
// as not JSON, as the trailing-comma case above shows. The empty text fails at column 0 and "{" at
// column 1. The unknown member "Other" is skipped but still checked for syntax, so "[1,]" under it
// fails at its trailing comma.
TEST(SchemaDatasheet, SyntaxFaultsOnlyOnTheTextRoute) {
  struct Text {
    const char* json;
    const char* error;
  };
  const Text cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"IssueDate")", "EOF while parsing an object at line 1 column 12"},
      {R"({"IssueDate" "x"})", "expected `:` at line 1 column 14"},
      {R"({"IssueDate": "x",})", "trailing comma at line 1 column 19"},
      {R"({"IssueDate": "x" "y"})", "expected `,` or `}` at line 1 column 19"},
      {R"({"IssueDate": nul})", "expected ident at line 1 column 18"},
      {R"({"IssueDate": Null})", "expected value at line 1 column 15"},
      {R"({"IssueDate": +1})", "expected value at line 1 column 15"},
      {R"({"IssueDate": "x"} x)", "trailing characters at line 1 column 20"},
      {R"({"VersionNo": ["a" "b"]})", "expected `,` or `]` at line 1 column 20"},
      {R"({"VersionNo": ["a",]})", "trailing comma at line 1 column 20"},
      {R"({"VersionNo": [,]})", "expected value at line 1 column 16"},
      {R"({"VersionNo": ["a")", "EOF while parsing a list at line 1 column 18"},
      {R"({"Other": [1,]})", "trailing comma at line 1 column 14"},
      {R"({"Other": tru)", "EOF while parsing a value at line 1 column 13"},
  };
  // Streaming c.json after the check names the failing text in the test output.
  for (const auto& c : cases) EXPECT_EQ(via_text<Datasheet>(c.json), c.error) << c.json;
}

// AdditionalInfo has a plain ItemName and a FullText that takes a string, an array of strings or
// null. ["Note"] reads because a tolerant member missing at the end of the array is absent, while
// "[]" fails because ItemName itself is missing. FullText drops empty strings but keeps blanks, so
// ["a", "", " "] keeps "a" and " ", and "" or [] leaves it absent; an empty ItemName is kept.
TEST(SchemaShared, AdditionalInfoAndNumericRange) {
  // In {"FullText": {"x": 1}} the map is reported where it opens, column 14. An empty map with a
  // blank inside, "{ }", is reported at its closing brace, column 16. Three elements fail on the
  // text route where the third value starts, column 12, and on the tree route by count.
  const Case additional_info[] = {
      {routes<AdditionalInfo>, R"(["Note"])", R"({"ItemName":"Note"})"},
      {routes<AdditionalInfo>, "[]",
       "invalid length 0, expected struct AdditionalInfo with 2 elements at line 1 column 2"},
      {routes<AdditionalInfo>, R"([null, ["x", ""]])", R"({"FullText":["x"]})"},
      {routes<AdditionalInfo>, R"({"ItemName": ""})", R"({"ItemName":""})"},
      {routes<AdditionalInfo>, R"({"FullText": ""})", "{}"},
      {routes<AdditionalInfo>, R"({"FullText": "a"})", R"({"FullText":["a"]})"},
      {routes<AdditionalInfo>, R"({"FullText": ["a", "", " "]})", R"({"FullText":["a"," "]})"},
      {routes<AdditionalInfo>, R"({"FullText": []})", "{}"},
      {routes<AdditionalInfo>, R"({"FullText": 5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 "
       "column 14"},
      {routes<AdditionalInfo>, R"({"FullText": {"x": 1}})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<AdditionalInfo>, R"({"FullText": { }})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 16"},
      {routes<AdditionalInfo>, R"({"FullText": true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 "
       "column 17"},
      {routes<AdditionalInfo>, R"({"FullText": ["a", null]})",
       "invalid type: null, expected a string at line 1 column 23"},
      {routes<AdditionalInfo>, R"({"FullText": ["a", ["b"]]})",
       "invalid type: sequence, expected a string at line 1 column 19"},
      {routes<AdditionalInfo>, R"(["a", "b", "c"])", "trailing characters at line 1 column 12",
       "invalid length 3, expected fewer elements in array"},
      {routes<AdditionalInfo>, R"({"ItemName": "a", "ItemName": "b"})",
       "duplicate field `ItemName` at line 1 column 28",
       R"({"ItemName":"b"})"},
      {routes<AdditionalInfo>, "5",
       "invalid type: integer `5`, expected struct AdditionalInfo at line 1 column 1"},
  };
  check(additional_info);
  // A Value given as an integer is held as a double and written with ".0", so 5 comes back as 5.0,
  // while the string "5" is refused. UpperValue's positional form puts the symbol before the
  // number, so ["<", 10] gives ValueSymbol "<" and Value 10.0. An unknown "Min" is skipped, a null
  // ExactValue stays absent, and an empty UpperValue object stays present and is written as {}.
  const Case numeric_range[] = {
      {routes<NumericRangeWithUnitAndQualifier>, R"({"ExactValue": {"Value": 99.5}, "Unit": "%"})",
       R"({"ExactValue":{"Value":99.5},"Unit":"%"})"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"ExactValue": {"Value": 5}})",
       R"({"ExactValue":{"Value":5.0}})"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"ExactValue": {"Value": "5"}})",
       "invalid type: string \"5\", expected f64 at line 1 column 28"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"ExactValue": 5})",
       "invalid type: integer `5`, expected struct NumericRangeWithUnitAndQualifierExactValue at "
       "line 1 column 16"},
      {routes<NumericRangeWithUnitAndQualifier>, R"([{"Value": 1}, null, null, "mg"])",
       "invalid length 4, expected struct NumericRangeWithUnitAndQualifier with 5 elements at "
       "line 1 column 32"},
      {routes<NumericRangeWithUnitAndQualifier>, R"([{"Value": 1}, null, null, "mg", null])",
       R"({"ExactValue":{"Value":1.0},"Unit":"mg"})"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"UpperValue": ["<", 10]})",
       R"({"UpperValue":{"Value":10.0,"ValueSymbol":"<"}})"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"UpperValue": ["<"]})",
       "invalid length 1, expected struct NumericRangeWithUnitAndQualifierUpperValue with 2 "
       "elements at line 1 column 20"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"LowerValue": [null, null, 1]})",
       "trailing characters at line 1 column 29",
       "invalid length 3, expected fewer elements in array"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"ExactValue": {"Value": 1, "Min": 0}})",
       R"({"ExactValue":{"Value":1.0}})"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"ExactValue": null, "UpperValue": {}})",
       R"({"UpperValue":{}})"},
      {routes<NumericRangeWithUnitAndQualifier>, R"({"AdditionalInfo": {"FullText": "n"}})",
       R"({"AdditionalInfo":{"FullText":["n"]}})"},
  };
  check(numeric_range);
}

// match_key<Datasheet> returns a member's position in the table, and any key the table lacks
// returns 6, one past the last of its six positions. Matching is by exact bytes, so "issueDate", a
// trailing space, the prefix "IssueDat" and FullText, a key of another record, all miss.
TEST(SchemaKeys, ExactByteMatching) {
  struct KeyCase {
    const char* key;
    std::size_t index;
  };
  const KeyCase cases[] = {
      {"IssueDate", 0}, {"SDS-SchemaVersionNo", 4}, {"AdditionalInfo", 5}, {"issueDate", 6},
      {"IssueDate ", 6}, {"", 6},  {"0", 6},  {"IssueDat", 6}, {"FullText", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(match_key<Datasheet>(c.key), c.index) << c.key;
  // expected_text gives the "struct Name" phrase that type and length errors quote after
  // "expected".
  EXPECT_EQ(expected_text<NumericRangeWithUnitAndQualifierLowerValue>(),
            "struct NumericRangeWithUnitAndQualifierLowerValue");
}

// read_sds reads a whole text into an SdsRoot, whose positional form holds 17 elements. Blanks
// around the value are allowed, but a second value fails as trailing characters where it starts,
// column 4 in "{} {}". A wrongly cased key is skipped with its value. A duplicate Datasheet fails
// at the closing quote of the second key, column 29.
TEST(SchemaRoot, WholeTexts) {
  struct RootCase {
    std::string json;
    std::string result;
  };
  // "[null" plus sixteen ",null" makes seventeen nulls; the closing bracket is added in the case.
  std::string nulls17 = "[null";
  for (int i = 1; i < 17; ++i) nulls17 += ",null";
  // With fifteen more, the array holds sixteen nulls in 80 characters, so its closing bracket,
  // where the shortfall is found, sits at column 81.
  std::string nulls16 = "[null";
  for (int i = 1; i < 16; ++i) nulls16 += ",null";
  const RootCase cases[] = {
      {"{}", "ok"},
      {" {} \n", "ok"},
      {nulls17 + "]", "ok"},
      {nulls16 + "]", "invalid length 16, expected struct SdsRoot with 17 elements at line 1 column 81"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"null", "invalid type: null, expected struct SdsRoot at line 1 column 4"},
      {"[]", "invalid length 0, expected struct SdsRoot with 17 elements at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct SdsRoot at line 1 column 1"},
      {"\"x\"", "invalid type: string \"x\", expected struct SdsRoot at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"datasheet": 5, "Datasheet": null})", "ok"},
      {R"({"Datasheet": {}, "Datasheet": {}})", "duplicate field `Datasheet` at line 1 column 29"},
      {R"({"Datasheet": {"RevisionDate": "x"}})",
       "invalid type: string \"x\", expected a sequence at line 1 column 34"},
  };
  for (const auto& c : cases) {
    auto r = read_sds(c.json);
    // r converts to true on success; otherwise its error text is compared, and a wrong success
    // shows up as "ok" against the expected message.
    EXPECT_EQ(r ? "ok" : r.error().text(), c.result) << c.json;
  }
  // An empty object for Datasheet still makes the member present, with all of its own fields
  // absent.
  auto r = read_sds(R"({"Datasheet": {}})");
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->Datasheet);
  EXPECT_FALSE(r->Datasheet->IssueDate);
}

// Records read with their boxes in an arena are the same records; boxes move
// and copy between the arena and the heap, and a copy outlives the arena.
TEST(SchemaArena, BoxesInAnArenaReadAndOutliveItOnlyAsCopies) {
  // The sheet puts records in a list inside Composition. It gives IupacName a text too long for
  // common string implementations to hold inside the object, so reading it must allocate from
  // whatever memory the record is read into.
  const std::string sheet = R"({"Datasheet": {"IssueDate": "2024-04-01", "AdditionalInfo": {"ItemName": "a"}},
      "Composition": {"CompositionAndConcentration": [
        {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "a long name that is not kept inline"}}},
        {"Concentration": {"NumericRangeWithUnitAndQualifier": {"LowerValue": {"Value": 1}, "Unit": "%"}}}]},
      "StabilityReactivity": {"ReactivityDescription": "stable"}})";
  auto plain = read_sds(sheet);
  ASSERT_TRUE(plain);
  std::string expected;
  write(*plain, expected);

  // These boxes are declared outside the arena's block, so whatever they hold when it closes must
  // live on the heap.
  Box<Datasheet> copied, moved;
  Box<Composition> kept;
  {
    // The arena ends at the closing brace of this block, so every box still using its memory must
    // be emptied or dropped by then.
    Arena arena;
    auto boxed = read_sds(sheet, json::Utf8::Check, &arena);
    ASSERT_TRUE(boxed);
    std::string text;
    write(*boxed, text);
    // Reading into an arena changes where the boxes live, not what they hold.
    EXPECT_EQ(text, expected);

    copied = boxed->Datasheet;  // a copy goes to the heap
    moved = std::move(boxed->Datasheet);  // stays in the arena
    EXPECT_FALSE(boxed->Datasheet);
    // Assigning a record into the emptied arena box must fill it again; this one is dropped with
    // boxed before the arena ends.
    boxed->Datasheet = *copied;  // assigned over an emptied arena box
    // kept receives a copy of the Composition record, taken before the arena box is reset.
    kept = *boxed->Composition;
    boxed->Composition.reset();
    // Clearing a member by assigning std::nullopt must also work while the arena stands.
    boxed->StabilityReactivity = std::nullopt;
    // The moved box still holds the record read into the arena, with its text intact after the
    // source was emptied.
    EXPECT_TRUE(moved && moved->IssueDate == "2024-04-01");
    moved = Box<Datasheet>();  // ended while its arena stands
  }
  // With the arena gone, the heap copies still reach their nested members, including the long
  // IupacName in the first list element.
  ASSERT_TRUE(copied && copied->AdditionalInfo);
  EXPECT_EQ(copied->AdditionalInfo->ItemName, "a");
  ASSERT_TRUE(kept && kept->CompositionAndConcentration);
  EXPECT_EQ(kept->CompositionAndConcentration->at(0).SubstanceIdentifiers->SubstanceNames->IupacName,
            "a long name that is not kept inline");
}

// A sheet read into an arena holds its texts and lists of texts there, by
// every reader of the text route; a copy of it holds them on the heap and
// outlives the arena, and a sheet read without one never touches an arena.
TEST(SchemaArena, TextsTakeTheArenasMemoryAndCopiesTheHeaps) {
  // Each text the cases probe sits in a different kind of place, and each probed one is long
  // enough to need its own allocation in common implementations, so its allocator's resource shows
  // where its characters went.
  const std::string sheet = R"({"Datasheet": {"IssueDate": "an issue date written out at length",
        "RevisionDate": ["a first revision, written out at length", "second"],
        "AdditionalInfo": {"FullText": "a note given as one text, not as a list"}},
      "Composition": {"CompositionAndConcentration": [
        {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "a long name inside a list of records"}}}]},
      "DisposalConsiderations": {"FullText": ["the first line of lines joined", "the second line"]}})";
  using Memory = std::pmr::memory_resource*;
  // This local Case shadows the table Case used elsewhere: a label, and a function that returns
  // the memory resource behind one text of a read sheet.
  struct Case {
    std::string_view what;
    // A captureless lambda converts to this plain function pointer. Each accessor dereferences
    // members without checks, so the sheet must fill every member it follows.
    Memory (*memory)(const SdsRoot&);
  };
  const Case cases[] = {
      {"text", [](const SdsRoot& s) -> Memory { return s.Datasheet->IssueDate->get_allocator().resource(); }},
      {"list of texts", [](const SdsRoot& s) -> Memory { return s.Datasheet->RevisionDate->get_allocator().resource(); }},
      {"text in a list", [](const SdsRoot& s) -> Memory { return s.Datasheet->RevisionDate->front().get_allocator().resource(); }},
      {"one text as a list",
       [](const SdsRoot& s) -> Memory { return s.Datasheet->AdditionalInfo->FullText->front().get_allocator().resource(); }},
      {"text in a record of a list",
       [](const SdsRoot& s) -> Memory {
         return s.Composition->CompositionAndConcentration->front()
             .SubstanceIdentifiers->SubstanceNames->IupacName->get_allocator()
             .resource();
       }},
      {"lines joined",
       [](const SdsRoot& s) -> Memory { return s.DisposalConsiderations->FullText->get_allocator().resource(); }},
  };
  Memory heap = std::pmr::get_default_resource();
  auto plain = read_sds(sheet);
  ASSERT_TRUE(plain);
  std::string expected;
  write(*plain, expected);
  // The copy sits in an optional so it can be made inside the arena block and still be used after
  // it.
  std::optional<SdsRoot> copied;
  {
    Arena arena;
    auto read = read_sds(sheet, json::Utf8::Check, &arena);
    ASSERT_TRUE(read);
    // Copying a record read into an arena gives texts that use the default resource, as the loop
    // checks for each place.
    copied = *read;
    for (const Case& c : cases) {
      EXPECT_EQ(c.memory(*read), &arena) << c.what;
      EXPECT_EQ(c.memory(*copied), heap) << c.what;
      EXPECT_EQ(c.memory(*plain), heap) << c.what;
    }
  }
  std::string text;
  // The copy still writes the full sheet after its source's arena is gone.
  write(*copied, text);
  EXPECT_EQ(text, expected);
}

// The sheet sds_sheet_gen writes from the tables, every member of every
// record filled, reads on both routes to the same records, and written again
// in table order it is the text it was: no member is lost on the way.
TEST(SchemaFullSheet, EveryMemberReadsOnBothRoutesAndWritesBack) {
  // VORMELL_FULL_SHEET is a macro naming the sheet's file; binary mode keeps its bytes unchanged.
  std::ifstream file(VORMELL_FULL_SHEET, std::ios::binary);
  ASSERT_TRUE(file) << VORMELL_FULL_SHEET;
  // The whole file goes into one string, and trailing newlines are then trimmed so the text can be
  // compared with what write produces.
  std::string sheet{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  while (!sheet.empty() && sheet.back() == '\n') sheet.pop_back();
  // The generic tree parse, rewritten compactly, gives the sheet with keys in byte order. This is
  // the form both routes' results are compared against.
  auto tree = json::parse(sheet);
  ASSERT_TRUE(tree) << tree.error().text();
  const std::string byte_order = json::to_compact(*tree);
  EXPECT_EQ(vormell::testing::via_text<SdsRoot>(sheet), byte_order);
  EXPECT_EQ(vormell::testing::via_tree<SdsRoot>(sheet), byte_order);
  // Written by write, the records come out in table order and must match the file byte for byte,
  // so the file holds the compact form in table order.
  auto read = read_sds(sheet);
  ASSERT_TRUE(read) << read.error().text();
  std::string table_order;
  write(*read, table_order);
  EXPECT_EQ(table_order, sheet);
}

}  // namespace
}  // namespace vormell::schema
