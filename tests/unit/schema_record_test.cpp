// The table-driven record readers and writers on small records of their own,
// on both routes, in tables of cases run on both. (The data sheet's records:
// schema_record_sheet_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"
#include "core/schema/shared.hpp"
#include "tests/support/record_cases.hpp"
#include "tests/support/shown.hpp"

namespace vormell::schema {

// Small records that carry every member kind, so the machinery is tested
// apart from the data sheet's own tables.
struct TestItem {
  // TestItem holds one plain text and one list of texts, both read with the default readers.
  std::optional<Text> Name;
  std::optional<TextList> TargetOrgan;
};
// The table gives the name quoted in errors, as in "struct TestItem", and each member's key and
// pointer. Its order is the order of the positional form, so ["m", ["o"]] fills Name and then
// TargetOrgan.
template <>
inline constexpr auto record_of<TestItem> = record<TestItem>(
    "TestItem", member("Name", &TestItem::Name), member("TargetOrgan", &TestItem::TargetOrgan));

// TestStore has four members with default readers and none tolerant, so its positional form must
// hold exactly four elements.
struct TestStore {
  std::optional<Text> TechnicalMeasuresAndStorageConditions;
  std::optional<Text> ConditionsToAvoid;
  std::optional<TextList> Conditions;
  std::optional<Text> StoragePrecautions;
};
// The first member of this table is the one a bare string fills when TestStore is read through
// StringOrRecord, as the "keep cool" case shows.
template <>
inline constexpr auto record_of<TestStore> = record<TestStore>(
    "TestStore",
    member("TechnicalMeasuresAndStorageConditions",
           &TestStore::TechnicalMeasuresAndStorageConditions),
    member("ConditionsToAvoid", &TestStore::ConditionsToAvoid),
    member("Conditions", &TestStore::Conditions),
    member("StoragePrecautions", &TestStore::StoragePrecautions));

// Every member picks a tolerant reader through the template argument of member, so each one may
// also be left off the end of the positional form.
struct TestTolerant {
  std::optional<Text> Lines;
  std::optional<TextList> List;
  std::optional<std::vector<TestItem>> Many;
  std::optional<TextList> Mixed;
  std::optional<TestStore> Store;
};
template <>
inline constexpr auto record_of<TestTolerant> = record<TestTolerant>(
    "TestTolerant", member<JoinedLines>("Lines", &TestTolerant::Lines),
    member<StringOrList>("List", &TestTolerant::List),
    member<OneOrMany>("Many", &TestTolerant::Many),
    member<StringOrMixedList>("Mixed", &TestTolerant::Mixed),
    member<StringOrRecord>("Store", &TestTolerant::Store));

// TestScalars has a double, a 64-bit integer, a boolean, a list of records and one nested record,
// all with default readers.
struct TestScalars {
  std::optional<double> N;
  std::optional<std::int64_t> I;
  std::optional<bool> F;
  std::optional<std::vector<TestItem>> Items;
  std::optional<TestItem> Item;
};
// The table order N, I, F, Items, Item is the order write uses. The expected texts from check list
// keys in byte order.
template <>
inline constexpr auto record_of<TestScalars> = record<TestScalars>(
    "TestScalars", member("N", &TestScalars::N), member("I", &TestScalars::I),
    member("F", &TestScalars::F), member("Items", &TestScalars::Items),
    member("Item", &TestScalars::Item));

// A tolerant member first: an empty array misses member 1, not 0.
struct TestFirstTolerant {
  std::optional<Text> A;
  std::optional<Text> B;
  std::optional<Text> C;
};
template <>
inline constexpr auto record_of<TestFirstTolerant> = record<TestFirstTolerant>(
    "TestFirstTolerant", member<JoinedLines>("A", &TestFirstTolerant::A),
    member("B", &TestFirstTolerant::B), member("C", &TestFirstTolerant::C));

// TestOne has one member, for the singular wording "with 1 element".
struct TestOne {
  std::optional<Text> Only;
};
template <>
inline constexpr auto record_of<TestOne> =
    record<TestOne>("TestOne", member("Only", &TestOne::Only));

// A table is checked complete where it is declared (every table above passed
// it). The check itself, on probes whose tables would leave a member out or
// name one too many; a record member counts once, and a member no table can
// name (a plain aggregate, its braces elided) never passes.
struct TableProbe {
  std::optional<Text> A;
  Box<TestItem> B;
  std::optional<std::vector<TestItem>> C;
  std::optional<TestStore> D;
};
// names_every_member holds for TableProbe with 4, its real member count, and fails with 3, 5 and
// 0.
static_assert(names_every_member<TableProbe, 4>);
static_assert(!names_every_member<TableProbe, 3>);
static_assert(!names_every_member<TableProbe, 5>);
static_assert(!names_every_member<TableProbe, 0>);
struct PlainAggregateProbe {
  std::optional<Text> A;
  TestItem Plain;
};
// Neither 1 nor 2 passes for this probe.
static_assert(!names_every_member<PlainAggregateProbe, 1>);
static_assert(!names_every_member<PlainAggregateProbe, 2>);
struct EmptyProbe {};
// An empty struct passes with zero members.
static_assert(names_every_member<EmptyProbe, 0>);

namespace {

using vormell::testing::Case;
using vormell::testing::check;
using vormell::testing::routes;
using vormell::testing::via_text;

TEST(SchemaMembers, ScalarsListsAndRecords) {
  // A list member must be an array whose elements may mix the object and positional forms; a null
  // element fails. Item cannot be "[]" because TestItem's first member is plain. A duplicate Name
  // fails on the text route at the closing quote of the second key, column 29, while the tree
  // route keeps "b".
  const Case scalars[] = {
      {routes<TestScalars>, R"({"N": 1})", R"({"N":1.0})"},
      {routes<TestScalars>, R"({"N": -3, "I": -3})", R"({"I":-3,"N":-3.0})"},
      {routes<TestScalars>, R"({"N": 1.5e2})", R"({"N":150.0})"},
      {routes<TestScalars>, R"({"N": "5"})", "invalid type: string \"5\", expected f64 at line 1 column 9"},
      {routes<TestScalars>, R"({"N": true})",
       "invalid type: boolean `true`, expected f64 at line 1 column 10"},
      {routes<TestScalars>, R"({"N": 1e400})", "number out of range at line 1 column 11",
       "not JSON: number out of range at line 1 column 11"},
      {routes<TestScalars>, R"({"I": 9223372036854775807})", R"({"I":9223372036854775807})"},
      {routes<TestScalars>, R"({"I": -9223372036854775808})", R"({"I":-9223372036854775808})"},
      {routes<TestScalars>, R"({"I": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
      {routes<TestScalars>, R"({"I": 1.0})",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 9"},
      {routes<TestScalars>, R"({"I": 1e3})",
       "invalid type: floating point `1000.0`, expected i64 at line 1 column 9"},
      {routes<TestScalars>, R"({"I": -0})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 8"},
      {routes<TestScalars>, R"({"I": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected i64 at line 1 column 26"},
      {routes<TestScalars>, R"({"I": "1"})", "invalid type: string \"1\", expected i64 at line 1 column 9"},
      {routes<TestScalars>, R"({"F": false})", R"({"F":false})"},
      {routes<TestScalars>, R"({"F": "true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 12"},
      {routes<TestScalars>, R"({"F": 1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 7"},
      {routes<TestScalars>, R"({"F": null})", "{}"},
      {routes<TestScalars>, R"({"Items": [null]})",
       "invalid type: null, expected struct TestItem at line 1 column 15"},
      {routes<TestScalars>, R"({"Items": {}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {routes<TestScalars>, R"({"Items": "x"})",
       "invalid type: string \"x\", expected a sequence at line 1 column 13"},
      {routes<TestScalars>, R"({"Items": []})", R"({"Items":[]})"},
      {routes<TestScalars>, R"({"Items": [{}, ["n", null], ["m", ["o"]]]})",
       R"({"Items":[{},{"Name":"n"},{"Name":"m","TargetOrgan":["o"]}]})"},
      {routes<TestScalars>, R"({"Items": [{"Name": 1e16}]})",
       "invalid type: floating point `1e+16`, expected a string at line 1 column 24"},
      {routes<TestScalars>, R"({"Item": []})",
       "invalid length 0, expected struct TestItem with 2 elements at line 1 column 11"},
      {routes<TestScalars>, R"({"Item": "x"})",
       "invalid type: string \"x\", expected struct TestItem at line 1 column 12"},
      {routes<TestScalars>, R"({"Item": {"Name": "a", "Name": "b"}})",
       "duplicate field `Name` at line 1 column 29", R"({"Item":{"Name":"b"}})"},
  };
  check(scalars);
  // TestOne's message uses the singular "element".
  const Case one[] = {
      {routes<TestOne>, "[]", "invalid length 0, expected struct TestOne with 1 element at line 1 column 2"},
      {routes<TestOne>, R"(["x"])", R"({"Only":"x"})"},
  };
  check(one);
  // A tolerant first member counts as read even in an empty array, so "[]" reports length 1. ["a",
  // "b"] fails at its closing bracket, column 10, short of C. An array given to A is joined into
  // "a\nb".
  const Case first_tolerant[] = {
      {routes<TestFirstTolerant>, "[]",
       "invalid length 1, expected struct TestFirstTolerant with 3 elements at line 1 column 2"},
      {routes<TestFirstTolerant>, R"(["a", "b"])",
       "invalid length 2, expected struct TestFirstTolerant with 3 elements at line 1 column 10"},
      {routes<TestFirstTolerant>, R"([["a", "b"], "b", "c"])", R"({"A":"a\nb","B":"b","C":"c"})"},
  };
  check(first_tolerant);
}

// JoinedLines keeps a single string as given, blanks included, and joins an array's non-empty
// strings with "\n". So ["a\n", "b "] becomes "a\n" + "\n" + "b ", that is "a\n\nb ". An empty
// array, only empty strings, "" and null all leave the member absent. A non-string element fails
// as "expected a string", while any other kind of value fails with the wording that names all
// three accepted forms.
TEST(SchemaTolerant, TextReaders) {
  // StringOrList wraps one string into a list of one, drops empty strings but keeps " ", and
  // leaves an empty array absent.
  const Case tolerant[] = {
      {routes<TestTolerant>, R"({"Lines": "   "})", R"({"Lines":"   "})"},
      {routes<TestTolerant>, R"({"Lines": ["a", "", "b"]})", R"({"Lines":"a\nb"})"},
      {routes<TestTolerant>, R"({"Lines": ["a\n", "b "]})", R"({"Lines":"a\n\nb "})"},
      {routes<TestTolerant>, R"({"Lines": []})", "{}"},
      {routes<TestTolerant>, R"({"Lines": ["", ""]})", "{}"},
      {routes<TestTolerant>, R"({"Lines": ""})", "{}"},
      {routes<TestTolerant>, R"({"Lines": null})", "{}"},
      {routes<TestTolerant>, R"({"Lines": ["a", null]})",
       "invalid type: null, expected a string at line 1 column 20"},
      {routes<TestTolerant>, R"({"Lines": ["a", ["b"]]})",
       "invalid type: sequence, expected a string at line 1 column 16"},
      {routes<TestTolerant>, R"({"Lines": ["a", {}]})",
       "invalid type: map, expected a string at line 1 column 16"},
      {routes<TestTolerant>, R"({"Lines": 5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 "
       "column 11"},
      {routes<TestTolerant>, R"({"Lines": 1.5})",
       "invalid type: floating point `1.5`, expected a string, an array of strings, or null at "
       "line 1 column 13"},
      {routes<TestTolerant>, R"({"Lines": {}})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 12"},
      {routes<TestTolerant>, R"({"List": "a"})", R"({"List":["a"]})"},
      {routes<TestTolerant>, R"({"List": ["a", "", " "]})", R"({"List":["a"," "]})"},
      {routes<TestTolerant>, R"({"List": []})", "{}"},
      {routes<TestTolerant>, R"({"List": true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 "
       "column 13"},
  };
  check(tolerant);
}

// OneOrMany wraps a single object into a list of one and, unlike StringOrList, keeps an empty
// array as an empty list. Null is absent, while a null element, a string or a number fails as not
// a TestItem. A duplicate Name inside an item keeps the later value on both routes. "[[]]" in the
// third position is a list holding one empty positional TestItem, which fails by length.
TEST(SchemaTolerant, WholeValueReaders) {
  // StringOrMixedList keeps strings and each record's ItemName from an array, and drops numbers,
  // null, nested arrays and booleans. A lone object or number leaves it absent, and a lone string
  // becomes a list of one. For a record whose AdditionalInfo.FullText is a list, its string
  // entries are joined by " / ", keeping empty ones and skipping non-strings, so ["x", "", 3, "y"]
  // gives "x /  / y". A record with FullText 1 and an empty ItemName, or with other keys, is kept
  // as its own compact JSON text with keys in byte order.
  const Case tolerant[] = {
      {routes<TestTolerant>, R"({"Many": {}})", R"({"Many":[{}]})"},
      {routes<TestTolerant>, R"({"Many": []})", R"({"Many":[]})"},
      {routes<TestTolerant>, R"({"Many": null})", "{}"},
      {routes<TestTolerant>, R"({"Many": [null]})",
       "invalid type: null, expected struct TestItem at line 1 column 16"},
      {routes<TestTolerant>, R"({"Many": "x"})",
       "invalid type: string \"x\", expected struct TestItem at line 1 column 13"},
      {routes<TestTolerant>, R"({"Many": 5 , "Lines": "a"})",
       "invalid type: integer `5`, expected struct TestItem at line 1 column 11"},
      {routes<TestTolerant>, R"({"Many": [{"Name": "a"}, {"Name": "b"}]})",
       R"({"Many":[{"Name":"a"},{"Name":"b"}]})"},
      {routes<TestTolerant>, R"({"Many": [["a", ["x"]]]})", R"({"Many":[{"Name":"a","TargetOrgan":["x"]}]})"},
      {routes<TestTolerant>, R"({"Many": [{"Name": "a", "Name": "b"}]})", R"({"Many":[{"Name":"b"}]})"},
      {routes<TestTolerant>, R"({"Many": {"TargetOrgan": "x"}})",
       "invalid type: string \"x\", expected a sequence at line 1 column 30"},
      {routes<TestTolerant>, R"([null, null, [[]]])",
       "invalid length 0, expected struct TestItem with 2 elements at line 1 column 18"},
      // A member read whole fails after its value: the record's end step
      // takes the comma and the blanks after it, as it would a bracket.
      {routes<TestTolerant>, R"([null, null, 1.5, null, null])",
       "invalid type: floating point `1.5`, expected struct TestItem at line 1 column 18"},
      {routes<TestTolerant>, R"({"Mixed": ["a", 1, null, {"ItemName": "b"}, ["c"], true]})",
       R"({"Mixed":["a","b"]})"},
      {routes<TestTolerant>, R"({"Mixed": {"ItemName": "b"}})", "{}"},
      {routes<TestTolerant>, R"({"Mixed": "x"})", R"({"Mixed":["x"]})"},
      {routes<TestTolerant>, R"({"Mixed": 5})", "{}"},
      {routes<TestTolerant>, R"({"Mixed": [""]})", "{}"},
      {routes<TestTolerant>, R"({"Mixed": [{"AdditionalInfo": {"FullText": ["x", "", 3, "y"]}}]})",
       R"({"Mixed":["x /  / y"]})"},
      {routes<TestTolerant>, R"({"Mixed": [{"AdditionalInfo": {"FullText": ""}, "ItemName": "n"}]})", "{}"},
      {routes<TestTolerant>, R"({"Mixed": [{"AdditionalInfo": {"FullText": [1]}, "ItemName": "n"}]})",
       R"({"Mixed":["n"]})"},
      {routes<TestTolerant>, R"({"Mixed": [{"AdditionalInfo": {"FullText": 1}, "ItemName": ""}]})",
       R"({"Mixed":["{\"AdditionalInfo\":{\"FullText\":1},\"ItemName\":\"\"}"]})"},
      {routes<TestTolerant>, R"({"Mixed": [{"x": 1, "b": [-2, 2.5]}]})",
       R"({"Mixed":["{\"b\":[-2,2.5],\"x\":1}"]})"},
      {routes<TestTolerant>, R"({"Store": "keep cool"})",
       R"({"Store":{"TechnicalMeasuresAndStorageConditions":"keep cool"}})"},
      {routes<TestTolerant>, R"({"Store": ""})", "{}"},
      {routes<TestTolerant>, R"({"Store": 5})",
       "invalid type: integer `5`, expected struct TestStore at line 1 column 12"},
      {routes<TestTolerant>, R"({"Store": ["a"]})",
       "invalid length 1, expected struct TestStore with 4 elements at line 1 column 16"},
      {routes<TestTolerant>, R"({"Store": [null, null, null, null, null]})",
       "invalid length 5, expected fewer elements in array at line 1 column 41"},
      {routes<TestTolerant>, R"({"Store": {"Conditions": ["a", "b"], "Conditions": null}})",
       R"({"Store":{}})"},
      {routes<TestTolerant>, R"({"Store": {"Conditions": ["a", "b"], "X": null}})",
       R"({"Store":{"Conditions":["a","b"]}})"},
  };
  // StringOrRecord puts a bare string into TestStore's first member, leaves "" absent, and fails
  // on other scalars. An array is read as the positional form, and both errors come one past its
  // closing bracket: column 16 for one element, column 41 for five. Because the record is read
  // whole, a later null for Conditions replaces the earlier list instead of failing as a
  // duplicate, and an unknown key is skipped.
  check(tolerant);
}

// Every member of TestTolerant is tolerant, so its array may stop after any element. "[]" reads as
// an empty record, and ["a"] fills Lines alone. A full array fills members in table order, each
// through its own reader, so "s" in fifth place fills the store's first member.
TEST(SchemaTolerant, MissingAtTheEndOfTheArrayIsAbsent) {
  const Case tolerant[] = {
      {routes<TestTolerant>, "[]", "{}"},
      {routes<TestTolerant>, R"(["a"])", R"({"Lines":"a"})"},
      {routes<TestTolerant>, R"([null, "b", {}, ["m"], "s"])",
       R"({"List":["b"],"Many":[{}],"Mixed":["m"],"Store":{"TechnicalMeasuresAndStorageConditions":"s"}})"},
  };
  check(tolerant);
}

// The nesting allowance counts only values being read. A million brackets under the unknown key X
// are skipped, and IssueDate still reads. Under Many, 127 brackets fail at the 127th, column 136,
// after the nine characters of the prefix. Under Mixed, 126 brackets are read and, being nested
// arrays, dropped.
TEST(SchemaNesting, AllowanceAppliesToReadValuesOnly) {
  std::string deep_unknown = "{\"X\": " + std::string(1'000'000, '[') +
                             std::string(1'000'000, ']') + ", \"IssueDate\": \"d\"}";
  EXPECT_EQ(via_text<Datasheet>(deep_unknown), R"({"IssueDate":"d"})");

  std::string deep_many = "{\"Many\": " + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(via_text<TestTolerant>(deep_many),
            "recursion limit exceeded at line 1 column 136");
  std::string fits = "{\"Mixed\": " + std::string(126, '[') + std::string(126, ']') + "}";
  EXPECT_EQ(via_text<TestTolerant>(fits), "{}");
}

// write gives the compact form in table order, keeps empty lists and records, and writes the
// double 25 as 25.0.
TEST(SchemaWrite, CompactAndPrintedForms) {
  TestScalars s;
  s.N = 25;
  s.I = -3;
  s.F = false;
  // The third item's Name, U+3000 (an ideographic space), and its " " entry count as blank, so the
  // printed form below leaves both out and keeps only "o".
  s.Items = std::vector<TestItem>{{}, {"a", TextList{}}, {"\u3000", TextList{" ", "o"}}};
  s.Item = TestItem{};
  std::string text;
  write(s, text);
  EXPECT_EQ(text, R"({"N":25.0,"I":-3,"F":false,"Items":[{},{"Name":"a","TargetOrgan":[]},)"
                  R"({"Name":"　","TargetOrgan":[" ","o"]}],"Item":{}})");
  // Keys in byte order; the empty record, list and texts are left out, and
  // so are the records that held nothing else.
  EXPECT_EQ(testing::printed(s),
            "{\n  \"F\": false,\n  \"I\": -3,\n  \"Items\": [\n    {\n      \"Name\": \"a\"\n    },\n"
            "    {\n      \"TargetOrgan\": [\n        \"o\"\n      ]\n    }\n  ],\n  \"N\": 25.0\n}");

  TestScalars odd;
  // A NaN double is written in the compact form as null.
  odd.N = std::numeric_limits<double>::quiet_NaN();
  text.clear();
  write(odd, text);
  EXPECT_EQ(text, R"({"N":null})");
  // The buffer starts non-empty to show that write_printed leaves it unchanged when it returns
  // false.
  std::string printed = "kept";
  EXPECT_FALSE(write_printed(odd, printed));  // null is empty: nothing is left
  EXPECT_EQ(printed, "kept");
  text.clear();
  // A record with every member absent writes as an empty object.
  write(TestScalars{}, text);
  EXPECT_EQ(text, "{}");

  // Aggregate order follows Datasheet's table: IssueDate, RevisionDate, VersionNo, JISVersionNo,
  // SDS-SchemaVersionNo, AdditionalInfo. The printed form sorts the keys by bytes.
  Datasheet d{"i", {{"r"}}, {{"v"}}, {{"j"}}, "s", schema::AdditionalInfo{"n", {{"a", "b"}}}};
  EXPECT_EQ(testing::printed(d),
            "{\n  \"AdditionalInfo\": {\n    \"FullText\": [\n      \"a\",\n      \"b\"\n    ],\n"
            "    \"ItemName\": \"n\"\n  },\n  \"IssueDate\": \"i\",\n  \"JISVersionNo\": [\n    \"j\"\n  ],\n"
            "  \"RevisionDate\": [\n    \"r\"\n  ],\n  \"SDS-SchemaVersionNo\": \"s\",\n  \"VersionNo\": [\n"
            "    \"v\"\n  ]\n}");

  // A JoinedLines member writes as one string with its newline escaped. A StringOrRecord member
  // writes as a record, leaving out its three empty members.
  TestTolerant t;
  t.Lines = "a\nb";
  t.Store = TestStore{"s", {}, {}, {}};
  text.clear();
  write(t, text);
  EXPECT_EQ(text, R"({"Lines":"a\nb","Store":{"TechnicalMeasuresAndStorageConditions":"s"}})");
}

}  // namespace
}  // namespace vormell::schema
