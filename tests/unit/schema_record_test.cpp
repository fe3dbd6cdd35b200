// The table-driven record readers and writers, on both routes, in tables of
// cases run on both.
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
#include "tests/support/record_cases.hpp"

namespace vormell::schema {

// Small records that carry every member kind, so the machinery is tested
// apart from the data sheet's own tables.
struct TestItem {
  std::optional<Text> Name;
  std::optional<TextList> TargetOrgan;
};
template <>
inline constexpr auto record_of<TestItem> = record<TestItem>(
    "TestItem", member("Name", &TestItem::Name), member("TargetOrgan", &TestItem::TargetOrgan));

struct TestStore {
  std::optional<Text> TechnicalMeasuresAndStorageConditions;
  std::optional<Text> ConditionsToAvoid;
  std::optional<TextList> Conditions;
  std::optional<Text> StoragePrecautions;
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
  std::optional<Text> A;
  std::optional<Text> B;
  std::optional<Text> C;
};
template <>
inline constexpr auto record_of<TestFirstTolerant> = record<TestFirstTolerant>(
    "TestFirstTolerant", member<JoinedLines>("A", &TestFirstTolerant::A),
    member("B", &TestFirstTolerant::B), member("C", &TestFirstTolerant::C));

struct TestOne {
  std::optional<Text> Only;
};
template <>
inline constexpr auto record_of<TestOne> =
    record<TestOne>("TestOne", member("Only", &TestOne::Only));

namespace {

using vormell::testing::Case;
using vormell::testing::check;
using vormell::testing::routes;
using vormell::testing::via_text;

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
  for (const auto& c : cases) EXPECT_EQ(via_text<Datasheet>(c.json), c.error) << c.json;
}

TEST(SchemaShared, AdditionalInfoAndNumericRange) {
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

TEST(SchemaMembers, ScalarsListsAndRecords) {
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
  const Case one[] = {
      {routes<TestOne>, "[]", "invalid length 0, expected struct TestOne with 1 element at line 1 column 2"},
      {routes<TestOne>, R"(["x"])", R"({"Only":"x"})"},
  };
  check(one);
  const Case first_tolerant[] = {
      {routes<TestFirstTolerant>, "[]",
       "invalid length 1, expected struct TestFirstTolerant with 3 elements at line 1 column 2"},
      {routes<TestFirstTolerant>, R"(["a", "b"])",
       "invalid length 2, expected struct TestFirstTolerant with 3 elements at line 1 column 10"},
      {routes<TestFirstTolerant>, R"([["a", "b"], "b", "c"])", R"({"A":"a\nb","B":"b","C":"c"})"},
  };
  check(first_tolerant);
}

TEST(SchemaTolerant, TextReaders) {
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

TEST(SchemaTolerant, WholeValueReaders) {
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
  check(tolerant);
}

TEST(SchemaTolerant, MissingAtTheEndOfTheArrayIsAbsent) {
  const Case tolerant[] = {
      {routes<TestTolerant>, "[]", "{}"},
      {routes<TestTolerant>, R"(["a"])", R"({"Lines":"a"})"},
      {routes<TestTolerant>, R"([null, "b", {}, ["m"], "s"])",
       R"({"List":["b"],"Many":[{}],"Mixed":["m"],"Store":{"TechnicalMeasuresAndStorageConditions":"s"}})"},
  };
  check(tolerant);
}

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

TEST(SchemaWrite, TreeAndTextForms) {
  TestScalars s;
  s.N = 25;
  s.I = -3;
  s.F = false;
  s.Items = std::vector<TestItem>{{}, {"a", TextList{}}};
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

// A sheet read into an arena holds its texts and lists of texts there, by
// every reader of the text route; a copy of it holds them on the heap and
// outlives the arena, and a sheet read without one never touches an arena.
TEST(SchemaArena, TextsTakeTheArenasMemoryAndCopiesTheHeaps) {
  const std::string sheet = R"({"Datasheet": {"IssueDate": "an issue date written out at length",
        "RevisionDate": ["a first revision, written out at length", "second"],
        "AdditionalInfo": {"FullText": "a note given as one text, not as a list"}},
      "Composition": {"CompositionAndConcentration": [
        {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "a long name inside a list of records"}}}]},
      "DisposalConsiderations": {"FullText": ["the first line of lines joined", "the second line"]}})";
  using Memory = std::pmr::memory_resource*;
  struct Case {
    std::string_view what;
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
  std::optional<SdsRoot> copied;
  {
    Arena arena;
    auto read = read_sds(sheet, json::Utf8::Check, &arena);
    ASSERT_TRUE(read);
    copied = *read;
    for (const Case& c : cases) {
      EXPECT_EQ(c.memory(*read), &arena) << c.what;
      EXPECT_EQ(c.memory(*copied), heap) << c.what;
      EXPECT_EQ(c.memory(*plain), heap) << c.what;
    }
  }
  std::string text;
  write(*copied, text);
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace vormell::schema
