// The table-driven record readers and writers, on both routes. Each table
// is run against the text route and, where the routes agree, the tree route.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/base/arena.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// Small records that carry every member kind, so the machinery is tested
// apart from the data sheet's own tables.
struct TestItem {
  std::optional<std::string> Name;
  std::optional<std::vector<std::string>> TargetOrgan;
};
template <>
inline constexpr auto record_of<TestItem> = record<TestItem>(
    "TestItem", member("Name", &TestItem::Name), member("TargetOrgan", &TestItem::TargetOrgan));

struct TestStore {
  std::optional<std::string> TechnicalMeasuresAndStorageConditions;
  std::optional<std::string> ConditionsToAvoid;
  std::optional<std::vector<std::string>> Conditions;
  std::optional<std::string> StoragePrecautions;
};
template <>
inline constexpr auto record_of<TestStore> = record<TestStore>(
    "TestStore",
    member("TechnicalMeasuresAndStorageConditions",
           &TestStore::TechnicalMeasuresAndStorageConditions),
    member("ConditionsToAvoid", &TestStore::ConditionsToAvoid),
    member("Conditions", &TestStore::Conditions),
    member("StoragePrecautions", &TestStore::StoragePrecautions));

struct TestTolerant {
  std::optional<std::string> Lines;
  std::optional<std::vector<std::string>> List;
  std::optional<std::vector<TestItem>> Many;
  std::optional<std::vector<std::string>> Mixed;
  std::optional<TestStore> Store;
};
template <>
inline constexpr auto record_of<TestTolerant> = record<TestTolerant>(
    "TestTolerant", member<JoinedLines>("Lines", &TestTolerant::Lines),
    member<StringOrList>("List", &TestTolerant::List),
    member<OneOrMany>("Many", &TestTolerant::Many),
    member<StringOrMixedList>("Mixed", &TestTolerant::Mixed),
    member<StringOrRecord>("Store", &TestTolerant::Store));

struct TestScalars {
  std::optional<double> N;
  std::optional<std::int64_t> I;
  std::optional<bool> F;
  std::optional<std::vector<TestItem>> Items;
  std::optional<TestItem> Item;
};
template <>
inline constexpr auto record_of<TestScalars> = record<TestScalars>(
    "TestScalars", member("N", &TestScalars::N), member("I", &TestScalars::I),
    member("F", &TestScalars::F), member("Items", &TestScalars::Items),
    member("Item", &TestScalars::Item));

// A tolerant member first: an empty array misses member 1, not 0.
struct TestFirstTolerant {
  std::optional<std::string> A;
  std::optional<std::string> B;
  std::optional<std::string> C;
};
template <>
inline constexpr auto record_of<TestFirstTolerant> = record<TestFirstTolerant>(
    "TestFirstTolerant", member<JoinedLines>("A", &TestFirstTolerant::A),
    member("B", &TestFirstTolerant::B), member("C", &TestFirstTolerant::C));

struct TestOne {
  std::optional<std::string> Only;
};
template <>
inline constexpr auto record_of<TestOne> =
    record<TestOne>("TestOne", member("Only", &TestOne::Only));

namespace {

// The record read, written back as compact text, or the error text.
template <class R>
std::string text_route(std::string_view text) {
  json::Cursor in(text);
  auto r = read<R>(in);
  if (!r) return r.error().text();
  if (auto e = in.finish()) return e->text();
  std::string out;
  write(*r, out);
  return out;
}

template <class R>
std::string tree_route(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "not JSON: " + v.error().text();
  auto r = read<R>(std::move(*v));
  if (!r) return r.error().text();
  std::string out;
  write(*r, out);
  return out;
}

std::string without_position(const std::string& s) {
  const std::size_t at = s.rfind(" at line ");
  return at == std::string::npos ? s : s.substr(0, at);
}

struct Case {
  std::string json;
  std::string text;         // result on the text route
  std::string tree = "=";   // "=": the text route's result without its position
};

template <class R>
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(text_route<R>(c.json), c.text) << "text route: " << c.json;
    std::string tree = c.tree == "=" ? without_position(c.text) : c.tree;
    EXPECT_EQ(tree_route<R>(c.json), tree) << "tree route: " << c.json;
  }
}

TEST(SchemaDatasheet, ReadsBothFormsStrictly) {
  run<Datasheet>({
      {"{}", "{}"},
      {"[]", "invalid length 0, expected struct Datasheet with 6 elements at line 1 column 2"},
      {"[null,null,null,null,null,null]", "{}"},
      {"[null,null,null,null,null]",
       "invalid length 5, expected struct Datasheet with 6 elements at line 1 column 26"},
      {"[null,null,null,null,null,null,null]", "trailing characters at line 1 column 32",
       "invalid length 7, expected fewer elements in array"},
      {"[null,null,null,null,null,null,]", "trailing comma at line 1 column 32",
       "not JSON: trailing comma at line 1 column 32"},
      {R"(["d", ["r"], ["v"], ["j"], "s", ["n", ["t"]]])",
       R"({"IssueDate":"d","RevisionDate":["r"],"VersionNo":["v"],"JISVersionNo":["j"],)"
       R"("SDS-SchemaVersionNo":"s","AdditionalInfo":{"ItemName":"n","FullText":["t"]}})"},
      {R"({"IssueDate": 20240401})",
       "invalid type: integer `20240401`, expected a string at line 1 column 22"},
      {R"({"RevisionDate": "2024"})",
       "invalid type: string \"2024\", expected a sequence at line 1 column 23"},
      {R"({"IssueDate": null})", "{}"},
      {R"({"IssueDate": null, "IssueDate": "2024-04-01"})",
       "duplicate field `IssueDate` at line 1 column 31", R"({"IssueDate":"2024-04-01"})"},
      // The text route reads in document order, the tree route in key order.
      {R"({"RevisionDate": "x", "IssueDate": 5})",
       "invalid type: string \"x\", expected a sequence at line 1 column 20",
       "invalid type: integer `5`, expected a string"},
      {R"({"SDS-SchemaVersionNo": 1.0})",
       "invalid type: floating point `1.0`, expected a string at line 1 column 27"},
      {R"({"issuedate": 5, "": [1, {"a": [[]]}], " IssueDate": 1, "0": 1, "IssueDate": "d"})",
       R"({"IssueDate":"d"})"},
      {R"({"Iss\u0075eDate": "d"})", R"({"IssueDate":"d"})"},
      {R"("x")", "invalid type: string \"x\", expected struct Datasheet at line 1 column 3"},
      {"null", "invalid type: null, expected struct Datasheet at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected struct Datasheet at line 1 column 1"},
      {R"({"AdditionalInfo": [], "IssueDate": "x"})",
       "invalid length 0, expected struct AdditionalInfo with 2 elements at line 1 column 21"},
      {R"({"VersionNo": ["a", 1]})",
       "invalid type: integer `1`, expected a string at line 1 column 21"},
      {R"({"VersionNo": [{}]})", "invalid type: map, expected a string at line 1 column 15"},
      {R"({"IssueDate": {"a": 1}})", "invalid type: map, expected a string at line 1 column 14"},
      {R"({"IssueDate": [1]})", "invalid type: sequence, expected a string at line 1 column 14"},
      {R"({"VersionNo": []})", R"({"VersionNo":[]})"},
      {R"({"VersionNo": ["a", "", "a"]})", R"({"VersionNo":["a","","a"]})"},
      {R"({"IssueDate": "  ", "VersionNo": ["\n\u00e9"]})",
       R"({"IssueDate":"  ","VersionNo":["\n)" "\xC3\xA9" R"("]})"},
      {"{\n  \"IssueDate\": 1\n}",
       "invalid type: integer `1`, expected a string at line 2 column 16"},
  });
}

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
  for (const auto& c : cases) EXPECT_EQ(text_route<Datasheet>(c.json), c.error) << c.json;
}

TEST(SchemaShared, AdditionalInfoAndNumericRange) {
  run<AdditionalInfo>({
      {R"(["Note"])", R"({"ItemName":"Note"})"},
      {"[]", "invalid length 0, expected struct AdditionalInfo with 2 elements at line 1 column 2"},
      {R"([null, ["x", ""]])", R"({"FullText":["x"]})"},
      {R"({"ItemName": ""})", R"({"ItemName":""})"},
      {R"({"FullText": ""})", "{}"},
      {R"({"FullText": "a"})", R"({"FullText":["a"]})"},
      {R"({"FullText": ["a", "", " "]})", R"({"FullText":["a"," "]})"},
      {R"({"FullText": []})", "{}"},
      {R"({"FullText": 5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 "
       "column 14"},
      {R"({"FullText": {"x": 1}})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 14"},
      {R"({"FullText": { }})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 16"},
      {R"({"FullText": true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 "
       "column 17"},
      {R"({"FullText": ["a", null]})", "invalid type: null, expected a string at line 1 column 23"},
      {R"({"FullText": ["a", ["b"]]})",
       "invalid type: sequence, expected a string at line 1 column 19"},
      {R"(["a", "b", "c"])", "trailing characters at line 1 column 12",
       "invalid length 3, expected fewer elements in array"},
      {R"({"ItemName": "a", "ItemName": "b"})", "duplicate field `ItemName` at line 1 column 28",
       R"({"ItemName":"b"})"},
      {"5", "invalid type: integer `5`, expected struct AdditionalInfo at line 1 column 1"},
  });
  run<NumericRangeWithUnitAndQualifier>({
      {R"({"ExactValue": {"Value": 99.5}, "Unit": "%"})",
       R"({"ExactValue":{"Value":99.5},"Unit":"%"})"},
      {R"({"ExactValue": {"Value": 5}})", R"({"ExactValue":{"Value":5.0}})"},
      {R"({"ExactValue": {"Value": "5"}})",
       "invalid type: string \"5\", expected f64 at line 1 column 28"},
      {R"({"ExactValue": 5})",
       "invalid type: integer `5`, expected struct NumericRangeWithUnitAndQualifierExactValue at "
       "line 1 column 16"},
      {R"([{"Value": 1}, null, null, "mg"])",
       "invalid length 4, expected struct NumericRangeWithUnitAndQualifier with 5 elements at "
       "line 1 column 32"},
      {R"([{"Value": 1}, null, null, "mg", null])", R"({"ExactValue":{"Value":1.0},"Unit":"mg"})"},
      {R"({"UpperValue": ["<", 10]})", R"({"UpperValue":{"ValueSymbol":"<","Value":10.0}})"},
      {R"({"UpperValue": ["<"]})",
       "invalid length 1, expected struct NumericRangeWithUnitAndQualifierUpperValue with 2 "
       "elements at line 1 column 20"},
      {R"({"LowerValue": [null, null, 1]})", "trailing characters at line 1 column 29",
       "invalid length 3, expected fewer elements in array"},
      {R"({"ExactValue": {"Value": 1, "Min": 0}})", R"({"ExactValue":{"Value":1.0}})"},
      {R"({"ExactValue": null, "UpperValue": {}})", R"({"UpperValue":{}})"},
      {R"({"AdditionalInfo": {"FullText": "n"}})", R"({"AdditionalInfo":{"FullText":["n"]}})"},
  });
}

TEST(SchemaMembers, ScalarsListsAndRecords) {
  run<TestScalars>({
      {R"({"N": 1})", R"({"N":1.0})"},
      {R"({"N": -3, "I": -3})", R"({"N":-3.0,"I":-3})"},
      {R"({"N": 1.5e2})", R"({"N":150.0})"},
      {R"({"N": "5"})", "invalid type: string \"5\", expected f64 at line 1 column 9"},
      {R"({"N": true})", "invalid type: boolean `true`, expected f64 at line 1 column 10"},
      {R"({"N": 1e400})", "number out of range at line 1 column 11",
       "not JSON: number out of range at line 1 column 11"},
      {R"({"I": 9223372036854775807})", R"({"I":9223372036854775807})"},
      {R"({"I": -9223372036854775808})", R"({"I":-9223372036854775808})"},
      {R"({"I": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
      {R"({"I": 1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 9"},
      {R"({"I": 1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 9"},
      {R"({"I": -0})", "invalid type: floating point `-0.0`, expected i64 at line 1 column 8"},
      {R"({"I": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected i64 at line 1 column 26"},
      {R"({"I": "1"})", "invalid type: string \"1\", expected i64 at line 1 column 9"},
      {R"({"F": false})", R"({"F":false})"},
      {R"({"F": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 12"},
      {R"({"F": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 7"},
      {R"({"F": null})", "{}"},
      {R"({"Items": [null]})", "invalid type: null, expected struct TestItem at line 1 column 15"},
      {R"({"Items": {}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"Items": "x"})", "invalid type: string \"x\", expected a sequence at line 1 column 13"},
      {R"({"Items": []})", R"({"Items":[]})"},
      {R"({"Items": [{}, ["n", null], ["m", ["o"]]]})",
       R"({"Items":[{},{"Name":"n"},{"Name":"m","TargetOrgan":["o"]}]})"},
      {R"({"Items": [{"Name": 1e16}]})",
       "invalid type: floating point `1e+16`, expected a string at line 1 column 24"},
      {R"({"Item": []})", "invalid length 0, expected struct TestItem with 2 elements at line 1 column 11"},
      {R"({"Item": "x"})", "invalid type: string \"x\", expected struct TestItem at line 1 column 12"},
      {R"({"Item": {"Name": "a", "Name": "b"}})",
       "duplicate field `Name` at line 1 column 29", R"({"Item":{"Name":"b"}})"},
  });
  run<TestOne>({
      {"[]", "invalid length 0, expected struct TestOne with 1 element at line 1 column 2"},
      {R"(["x"])", R"({"Only":"x"})"},
  });
  run<TestFirstTolerant>({
      {"[]", "invalid length 1, expected struct TestFirstTolerant with 3 elements at line 1 column 2"},
      {R"(["a", "b"])",
       "invalid length 2, expected struct TestFirstTolerant with 3 elements at line 1 column 10"},
      {R"([["a", "b"], "b", "c"])", R"({"A":"a\nb","B":"b","C":"c"})"},
  });
}

TEST(SchemaTolerant, TextReaders) {
  run<TestTolerant>({
      {R"({"Lines": "   "})", R"({"Lines":"   "})"},
      {R"({"Lines": ["a", "", "b"]})", R"({"Lines":"a\nb"})"},
      {R"({"Lines": ["a\n", "b "]})", R"({"Lines":"a\n\nb "})"},
      {R"({"Lines": []})", "{}"},
      {R"({"Lines": ["", ""]})", "{}"},
      {R"({"Lines": ""})", "{}"},
      {R"({"Lines": null})", "{}"},
      {R"({"Lines": ["a", null]})", "invalid type: null, expected a string at line 1 column 20"},
      {R"({"Lines": ["a", ["b"]]})", "invalid type: sequence, expected a string at line 1 column 16"},
      {R"({"Lines": ["a", {}]})", "invalid type: map, expected a string at line 1 column 16"},
      {R"({"Lines": 5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 "
       "column 11"},
      {R"({"Lines": 1.5})",
       "invalid type: floating point `1.5`, expected a string, an array of strings, or null at "
       "line 1 column 13"},
      {R"({"Lines": {}})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 12"},
      {R"({"List": "a"})", R"({"List":["a"]})"},
      {R"({"List": ["a", "", " "]})", R"({"List":["a"," "]})"},
      {R"({"List": []})", "{}"},
      {R"({"List": true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 "
       "column 13"},
  });
}

TEST(SchemaTolerant, WholeValueReaders) {
  run<TestTolerant>({
      {R"({"Many": {}})", R"({"Many":[{}]})"},
      {R"({"Many": []})", R"({"Many":[]})"},
      {R"({"Many": null})", "{}"},
      {R"({"Many": [null]})", "invalid type: null, expected struct TestItem at line 1 column 16"},
      {R"({"Many": "x"})", "invalid type: string \"x\", expected struct TestItem at line 1 column 13"},
      {R"({"Many": 5 , "Lines": "a"})",
       "invalid type: integer `5`, expected struct TestItem at line 1 column 11"},
      {R"({"Many": [{"Name": "a"}, {"Name": "b"}]})", R"({"Many":[{"Name":"a"},{"Name":"b"}]})"},
      {R"({"Many": [["a", ["x"]]]})", R"({"Many":[{"Name":"a","TargetOrgan":["x"]}]})"},
      {R"({"Many": [{"Name": "a", "Name": "b"}]})", R"({"Many":[{"Name":"b"}]})"},
      {R"({"Many": {"TargetOrgan": "x"}})",
       "invalid type: string \"x\", expected a sequence at line 1 column 30"},
      {R"([null, null, [[]]])",
       "invalid length 0, expected struct TestItem with 2 elements at line 1 column 18"},
      // A member read whole fails after its value: the record's end step
      // takes the comma and the blanks after it, as it would a bracket.
      {R"([null, null, 1.5, null, null])",
       "invalid type: floating point `1.5`, expected struct TestItem at line 1 column 18"},
      {R"({"Mixed": ["a", 1, null, {"ItemName": "b"}, ["c"], true]})",
       R"({"Mixed":["a","b"]})"},
      {R"({"Mixed": {"ItemName": "b"}})", "{}"},
      {R"({"Mixed": "x"})", R"({"Mixed":["x"]})"},
      {R"({"Mixed": 5})", "{}"},
      {R"({"Mixed": [""]})", "{}"},
      {R"({"Mixed": [{"AdditionalInfo": {"FullText": ["x", "", 3, "y"]}}]})",
       R"({"Mixed":["x /  / y"]})"},
      {R"({"Mixed": [{"AdditionalInfo": {"FullText": ""}, "ItemName": "n"}]})", "{}"},
      {R"({"Mixed": [{"AdditionalInfo": {"FullText": [1]}, "ItemName": "n"}]})",
       R"({"Mixed":["n"]})"},
      {R"({"Mixed": [{"AdditionalInfo": {"FullText": 1}, "ItemName": ""}]})",
       R"({"Mixed":["{\"AdditionalInfo\":{\"FullText\":1},\"ItemName\":\"\"}"]})"},
      {R"({"Mixed": [{"x": 1, "b": [-2, 2.5]}]})", R"({"Mixed":["{\"b\":[-2,2.5],\"x\":1}"]})"},
      {R"({"Store": "keep cool"})",
       R"({"Store":{"TechnicalMeasuresAndStorageConditions":"keep cool"}})"},
      {R"({"Store": ""})", "{}"},
      {R"({"Store": 5})", "invalid type: integer `5`, expected struct TestStore at line 1 column 12"},
      {R"({"Store": ["a"]})",
       "invalid length 1, expected struct TestStore with 4 elements at line 1 column 16"},
      {R"({"Store": [null, null, null, null, null]})",
       "invalid length 5, expected fewer elements in array at line 1 column 41"},
      {R"({"Store": {"Conditions": ["a", "b"], "Conditions": null}})", R"({"Store":{}})"},
      {R"({"Store": {"Conditions": ["a", "b"], "X": null}})",
       R"({"Store":{"Conditions":["a","b"]}})"},
  });
}

TEST(SchemaTolerant, MissingAtTheEndOfTheArrayIsAbsent) {
  run<TestTolerant>({
      {"[]", "{}"},
      {R"(["a"])", R"({"Lines":"a"})"},
      {R"([null, "b", {}, ["m"], "s"])",
       R"({"List":["b"],"Many":[{}],"Mixed":["m"],"Store":{"TechnicalMeasuresAndStorageConditions":"s"}})"},
  });
}

TEST(SchemaNesting, AllowanceAppliesToReadValuesOnly) {
  std::string deep_unknown = "{\"X\": " + std::string(1'000'000, '[') +
                             std::string(1'000'000, ']') + ", \"IssueDate\": \"d\"}";
  EXPECT_EQ(text_route<Datasheet>(deep_unknown), R"({"IssueDate":"d"})");

  std::string deep_many = "{\"Many\": " + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(text_route<TestTolerant>(deep_many),
            "recursion limit exceeded at line 1 column 136");
  std::string fits = "{\"Mixed\": " + std::string(126, '[') + std::string(126, ']') + "}";
  EXPECT_EQ(text_route<TestTolerant>(fits), "{}");
}

TEST(SchemaWrite, TreeAndTextForms) {
  TestScalars s;
  s.N = 25;
  s.I = -3;
  s.F = false;
  s.Items = std::vector<TestItem>{{}, {"a", std::vector<std::string>{}}};
  s.Item = TestItem{};
  std::string text;
  write(s, text);
  EXPECT_EQ(text, R"({"N":25.0,"I":-3,"F":false,"Items":[{},{"Name":"a","TargetOrgan":[]}],"Item":{}})");
  EXPECT_EQ(json::to_compact(write(s)),
            R"({"F":false,"I":-3,"Item":{},"Items":[{},{"Name":"a","TargetOrgan":[]}],"N":25.0})");

  TestScalars odd;
  odd.N = std::numeric_limits<double>::quiet_NaN();
  text.clear();
  write(odd, text);
  EXPECT_EQ(text, R"({"N":null})");
  EXPECT_EQ(json::to_compact(write(odd)), R"({"N":null})");
  text.clear();
  write(TestScalars{}, text);
  EXPECT_EQ(text, "{}");

  Datasheet d{"i", {{"r"}}, {{"v"}}, {{"j"}}, "s", schema::AdditionalInfo{"n", {{"a", "b"}}}};
  EXPECT_EQ(json::to_compact(write(d)),
            R"({"AdditionalInfo":{"FullText":["a","b"],"ItemName":"n"},"IssueDate":"i",)"
            R"("JISVersionNo":["j"],"RevisionDate":["r"],"SDS-SchemaVersionNo":"s","VersionNo":["v"]})");

  TestTolerant t;
  t.Lines = "a\nb";
  t.Store = TestStore{"s", {}, {}, {}};
  text.clear();
  write(t, text);
  EXPECT_EQ(text, R"({"Lines":"a\nb","Store":{"TechnicalMeasuresAndStorageConditions":"s"}})");
}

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
  EXPECT_EQ(expected_text<NumericRangeWithUnitAndQualifierLowerValue>(),
            "struct NumericRangeWithUnitAndQualifierLowerValue");
}

TEST(SchemaRoot, WholeTexts) {
  struct RootCase {
    std::string json;
    std::string result;
  };
  std::string nulls17 = "[null";
  for (int i = 1; i < 17; ++i) nulls17 += ",null";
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
    EXPECT_EQ(r ? "ok" : r.error().text(), c.result) << c.json;
  }
  auto r = read_sds(R"({"Datasheet": {}})");
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->Datasheet);
  EXPECT_FALSE(r->Datasheet->IssueDate);
}

// Records read with their boxes in an arena are the same records; boxes move
// and copy between the arena and the heap, and a copy outlives the arena.
TEST(SchemaArena, BoxesInAnArenaReadAndOutliveItOnlyAsCopies) {
  const std::string sheet = R"({"Datasheet": {"IssueDate": "2024-04-01", "AdditionalInfo": {"ItemName": "a"}},
      "Composition": {"CompositionAndConcentration": [
        {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "a long name that is not kept inline"}}},
        {"Concentration": {"NumericRangeWithUnitAndQualifier": {"LowerValue": {"Value": 1}, "Unit": "%"}}}]},
      "StabilityReactivity": {"ReactivityDescription": "stable"}})";
  auto plain = read_sds(sheet);
  ASSERT_TRUE(plain);
  std::string expected;
  write(*plain, expected);

  Box<Datasheet> copied, moved;
  Box<Composition> kept;
  {
    Arena arena;
    auto boxed = read_sds(sheet, json::Utf8::Check, &arena);
    ASSERT_TRUE(boxed);
    std::string text;
    write(*boxed, text);
    EXPECT_EQ(text, expected);

    copied = boxed->Datasheet;  // a copy goes to the heap
    moved = std::move(boxed->Datasheet);  // stays in the arena
    EXPECT_FALSE(boxed->Datasheet);
    boxed->Datasheet = *copied;  // assigned over an emptied arena box
    kept = *boxed->Composition;
    boxed->Composition.reset();
    boxed->StabilityReactivity = std::nullopt;
    EXPECT_TRUE(moved && moved->IssueDate == "2024-04-01");
    moved = Box<Datasheet>();  // ended while its arena stands
  }
  ASSERT_TRUE(copied && copied->AdditionalInfo);
  EXPECT_EQ(copied->AdditionalInfo->ItemName, "a");
  ASSERT_TRUE(kept && kept->CompositionAndConcentration);
  EXPECT_EQ(kept->CompositionAndConcentration->at(0).SubstanceIdentifiers->SubstanceNames->IupacName,
            "a long name that is not kept inline");
}

}  // namespace
}  // namespace vormell::schema
