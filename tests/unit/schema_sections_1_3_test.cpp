// The records of data-sheet sections 1 to 3 (identification, hazard
// identification, composition) on both reading routes and through the
// writer, in tables of cases run on both routes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/converter/output.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/composition.hpp"
#include "core/schema/hazard_identification.hpp"
#include "core/schema/identification.hpp"
#include "core/schema/root.hpp"
#include "tests/support/record_cases.hpp"
#include "tests/support/shown.hpp"

namespace vormell::schema {
namespace {

using vormell::testing::Case;
using vormell::testing::check;
using vormell::testing::routes;

using Supplier = IdentificationSupplierInformation;
using Manufacturer = IdentificationDomesticManufacturerInformation;
using SupplierContact = IdentificationSupplierInformationEmergencyContact;

// Identification is tried in its object form, in its six-slot positional form and as the wrong
// JSON type. Keys must match exactly: "tradeProductIdentity", "" and "0" are skipped like any
// unknown key, and a null member counts as absent. Error positions point at the last character of
// a scalar token. For example, in `{"SpecificationNo":["a",1]}` the `1` sits in column 25, and
// that is the column the message gives.
TEST(SectionRecordsIdentification, FormsLengthsAndMembers) {
  // Each case names its record type through routes<T>, then gives the input text and the expected
  // shown form or error text. A second string gives the parsed-value route its own expectation
  // where the routes differ. For seven nulls, the text route stops at the first extra element, the
  // `n` in column 32. The parsed route only knows the count, 7, and gives no position. A trailing
  // comma already fails the parse, so that route's message starts "not JSON:" and keeps column 32,
  // the closing bracket.
  const Case cases[] = {
      {routes<Identification>, "{}", "{}"},
      {routes<Identification>, R"({"tradeProductIdentity":{},"":1,"0":2})", "{}"},
      {routes<Identification>, "[null,null,null,null,null,null]", "{}"},
      {routes<Identification>, "[]",
       "invalid length 0, expected struct Identification with 6 elements at line 1 column 2"},
      {routes<Identification>, "[null,null,null,null,null]",
       "invalid length 5, expected struct Identification with 6 elements at line 1 column 26"},
      {routes<Identification>, "[null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 32",
       "invalid length 7, expected fewer elements in array"},
      {routes<Identification>, "[null,null,null,null,null,null,]",
       "trailing comma at line 1 column 32",
       "not JSON: trailing comma at line 1 column 32"},
      {routes<Identification>, R"("x")",
       R"(invalid type: string "x", expected struct Identification at line 1 column 3)"},
      {routes<Identification>, R"({"SpecificationNo":"x"})",
       R"(invalid type: string "x", expected a sequence at line 1 column 22)"},
      {routes<Identification>, R"({"SpecificationNo":[]})", R"({"SpecificationNo":[]})"},
      {routes<Identification>, R"({"SpecificationNo":["a",1]})",
       "invalid type: integer `1`, expected a string at line 1 column 25"},
      // A nested record given as an array is read by its own layout.
      {routes<Identification>, "[[null,null,null,null,null],null,null,null,null,null]",
       R"({"TradeProductIdentity":{}})"},
      {routes<Identification>, "[[null,null,null,null],null,null,null,null,null]",
       "invalid length 4, expected struct IdentificationTradeProductIdentity with 5 elements at "
       "line 1 column 22"},
      {routes<Identification>, "[5,null,null,null,null,null]",
       "invalid type: integer `5`, expected struct IdentificationTradeProductIdentity at line 1 "
       "column 2"},
      {routes<Identification>, "[null,true,null,null,null,null]",
       "invalid type: boolean `true`, expected a sequence at line 1 column 10"},
      {routes<Identification>, R"({"SupplierInformation":"x"})",
       R"(invalid type: string "x", expected struct IdentificationSupplierInformation at line 1 column 26)"},
      {routes<Identification>, R"({"X":[[[{"a":[1,{"b":null}]}]]],"SpecificationNo":["s"]})",
       R"({"SpecificationNo":["s"]})"},
      {routes<IdentificationTradeProductIdentity>, R"({"TradeNameJP":"","TradeNameEN":null})",
       R"({"TradeNameJP":""})"},
      {routes<IdentificationTradeProductIdentity>, R"({"tradeNameJP":"a","TradeNameJp":"b"})", "{}"},
      {routes<IdentificationTradeProductIdentity>, R"({"TradeNameJP":null,"TradeNameJP":"a"})",
       "duplicate field `TradeNameJP` at line 1 column 33",
       R"({"TradeNameJP":"a"})"},
      {routes<IdentificationTradeProductIdentity>, R"({"TradeNameJP":5})",
       "invalid type: integer `5`, expected a string at line 1 column 16"},
      {routes<IdentificationTradeProductIdentity>, R"({"TradeNameJP":{}})",
       "invalid type: map, expected a string at line 1 column 15"},
      {routes<IdentificationTradeProductIdentity>, R"({"OtherName":"x"})",
       R"(invalid type: string "x", expected a sequence at line 1 column 16)"},
      {routes<IdentificationTradeProductIdentity>, R"(["名前","Name",["a",""],[],{"ItemName":"i"}])",
       R"({"AdditionalInfo":{"ItemName":"i"},"OtherName":["a",""],"ProductNoUser":[],"TradeNameEN":"Name","TradeNameJP":"名前"})"},
      {routes<IdentificationTradeProductIdentity>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<IdentificationTradeProductIdentity>, "[null,null,null,null,null,]",
       "trailing comma at line 1 column 27",
       "not JSON: trailing comma at line 1 column 27"},
      {routes<IdentificationUseAndUseAdvisedAgainst>, R"([["u"],[],null])",
       R"({"Use":["u"],"UseAdvisedAgainst":[]})"},
      {routes<IdentificationUseAndUseAdvisedAgainst>, R"([["u"]])",
       "invalid length 1, expected struct IdentificationUseAndUseAdvisedAgainst with 3 elements at "
       "line 1 column 7"},
      {routes<IdentificationUseAndUseAdvisedAgainst>, R"(["u"])",
       R"(invalid type: string "u", expected a sequence at line 1 column 4)"},
      {routes<IdentificationUseAndUseAdvisedAgainst>, R"({"Use":["a",null]})",
       "invalid type: null, expected a string at line 1 column 16"},
      {routes<IdentificationUseAndUseAdvisedAgainst>, R"({"Use":[],"Use":[]})",
       "duplicate field `Use` at line 1 column 15",
       R"({"Use":[]})"},
      // Type errors inside a failing record name the innermost record only.
      {routes<Identification>, R"({"UseAndUseAdvisedAgainst":5})",
       "invalid type: integer `5`, expected struct IdentificationUseAndUseAdvisedAgainst at line 1 "
       "column 28"},
  };
  // Passes the whole table to check, which runs each case through the reading routes that its
  // routes<T> entry supplies and compares each result with the case's expected strings.
  check(cases);
}

// The supplier and domestic manufacturer records both take twelve positions, and their emergency
// contacts take eleven. EmergencyContact must be an array of records: a null member is dropped,
// but a null element is refused. The element's type name follows its parent, so the same input
// names a different record for Supplier than for Manufacturer.
TEST(SectionRecordsIdentification, CompanyAndContactLayouts) {
  // Worked position: eleven nulls make "[" plus 44 letters plus 10 commas, so the closing bracket
  // falls in column 56, which both the supplier and manufacturer length errors report. In the
  // positional contact, the sixth slot is Phone, as the "0120" case shows. An empty CompanyName
  // string is kept, not pruned. `{"EmergencyContact":[]}` read as a contact record yields nothing,
  // while the supplier keeps the empty list.
  const Case cases[] = {
      {routes<Supplier>, R"({"phone":"1","Tel":"2"})", "{}"},
      {routes<Supplier>, R"({"CompanyName":"","Department":"d","Name":"n","PostCode":"p","Address":"a","Phone":"1","WorkingHours":"w","Fax":"f","Email":"e","CompanyUrl":"u","EmergencyContact":[],"AdditionalInfo":{}})",
       R"({"AdditionalInfo":{},"Address":"a","CompanyName":"","CompanyUrl":"u","Department":"d","Email":"e","EmergencyContact":[],"Fax":"f","Name":"n","Phone":"1","PostCode":"p","WorkingHours":"w"})"},
      {routes<Manufacturer>, R"({"Email":"e","Phone":"p","Department":"d","CompanyUrl":"c"})",
       R"({"CompanyUrl":"c","Department":"d","Email":"e","Phone":"p"})"},
      {routes<Supplier>, R"({"EmergencyContact":{}})",
       "invalid type: map, expected a sequence at line 1 column 20"},
      {routes<Supplier>, R"({"EmergencyContact":[null]})",
       "invalid type: null, expected struct IdentificationSupplierInformationEmergencyContact at line "
       "1 column 25"},
      {routes<Manufacturer>, R"({"EmergencyContact":[null]})",
       "invalid type: null, expected struct "
       "IdentificationDomesticManufacturerInformationEmergencyContact at line 1 column 25"},
      {routes<Supplier>, R"({"EmergencyContact":null})", "{}"},
      {routes<Supplier>, R"({"Phone":5})",
       "invalid type: integer `5`, expected a string at line 1 column 10"},
      {routes<Manufacturer>, R"({"EmergencyContact":[[null,null,null,null,null,"0120",null,null,null,null,null]]})",
       R"({"EmergencyContact":[{"Phone":"0120"}]})"},
      {routes<SupplierContact>, "[]",
       "invalid length 0, expected struct IdentificationSupplierInformationEmergencyContact with 11 "
       "elements at line 1 column 2"},
      {routes<SupplierContact>, R"({"EmergencyContact":[]})", "{}"},
      {routes<Manufacturer>, "[null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 11, expected struct IdentificationDomesticManufacturerInformation with 12 "
       "elements at line 1 column 56"},
      {routes<Supplier>, "[null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 11, expected struct IdentificationSupplierInformation with 12 elements at line "
       "1 column 56"},
      {routes<Manufacturer>, "[null,null,null,null,null,null,null,null,null,null,null,null]", "{}"},
      {routes<Supplier>, R"({"Fax":null,"Fax":"1"})",
       "duplicate field `Fax` at line 1 column 17",
       R"({"Fax":"1"})"},
      // Several bad members: the text reports the first in the text, the
      // parsed object the one whose key sorts first.
      {routes<Supplier>, R"({"Phone":5,"AdditionalInfo":"x"})",
       "invalid type: integer `5`, expected a string at line 1 column 10",
       R"(invalid type: string "x", expected struct AdditionalInfo)"},
  };
  // Runs the company and contact table on both routes, as for the identification cases.
  check(cases);
}

// In labelling, a list member such as HazardPictogram or HazardStatement refuses a lone string or
// map instead of wrapping it, and the seven-slot positional form needs all seven. Statement
// FullText accepts a string, an array of strings or null. A string is kept as given, even "   ",
// unless it is empty. An array drops its empty entries and joins the rest with "\n", so
// ["a","","b"] becomes "a\nb" and ["",""] leaves no member at all.
TEST(SectionRecordsHazards, LabellingAndStatements) {
  using Labelling = HazardIdentificationHazardLabelling;
  using Other = HazardIdentificationHazardLabellingOtherHazardsInfo;
  using Statement = HazardIdentificationHazardLabellingHazardStatement;
  using Precautionary = HazardIdentificationHazardLabellingPrecautionaryStatements;
  using Prevention = HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention;
  // Maps and sequences are placed one column before their opening bracket. In
  // `{"HazardStatement":{...}}` the colon is column 19 and the brace column 20, and the message
  // says 19. Scalars are placed at their last character. With two bad members the routes disagree:
  // the text reports SignalWord's `5` first, while the parsed object reports HazardStatement,
  // because "H" sorts before "S". A positional Prevention may stop after its code, since its
  // FullText slot is last and tolerant.
  const Case cases[] = {
      {routes<Labelling>, R"({"SignalWord":"危険"})", R"({"SignalWord":"危険"})"},
      {routes<Labelling>, R"({"signalWord":"危険","Signalword":"x"})", "{}"},
      {routes<Labelling>, R"({"SignalWord":null,"SignalWord":"危険"})",
       "duplicate field `SignalWord` at line 1 column 31",
       R"({"SignalWord":"危険"})"},
      {routes<Labelling>, R"({"SignalWord":"危険","HazardStatement":[]})",
       R"({"HazardStatement":[],"SignalWord":"危険"})"},
      {routes<Labelling>, R"({"HazardPictogram":"GHS02"})",
       R"(invalid type: string "GHS02", expected a sequence at line 1 column 26)"},
      {routes<Labelling>, R"({"HazardPictogram":[]})", R"({"HazardPictogram":[]})"},
      {routes<Labelling>, R"({"SignalWord":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 14"},
      {routes<Labelling>, R"({"HazardStatement":{"HazardStatementCode":"H225"}})",
       "invalid type: map, expected a sequence at line 1 column 19"},
      {routes<Labelling>, R"({"SignalWord":5,"HazardStatement":"x"})",
       "invalid type: integer `5`, expected a string at line 1 column 15",
       R"(invalid type: string "x", expected a sequence)"},
      {routes<Labelling>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct HazardIdentificationHazardLabelling with 7 elements at line "
       "1 column 31"},
      {routes<Labelling>, "[null,null,null,null,null,null,null]", "{}"},
      {routes<Labelling>, "[null,null,{},null,null,null,null]",
       "invalid type: map, expected a sequence at line 1 column 11"},
      {routes<Labelling>, R"({"SignificantIndicatorsAndEmergencyOverview":[null,null]})",
       "invalid length 2, expected struct "
       "HazardIdentificationHazardLabellingSignificantIndicatorsAndEmergencyOverview with 3 elements "
       "at line 1 column 56"},
      {routes<Labelling>, R"({"SignificantIndicatorsAndEmergencyOverview":{"SignificantIndicators":null,"EmergencyOverview":""}})",
       R"({"SignificantIndicatorsAndEmergencyOverview":{"EmergencyOverview":""}})"},
      // The one tolerant member of other hazards comes first, so only the
      // empty array leaves it out, and the next member is then missing.
      {routes<Other>, "[]",
       "invalid length 1, expected struct HazardIdentificationHazardLabellingOtherHazardsInfo with 5 "
       "elements at line 1 column 2"},
      {routes<Other>, R"(["a"])",
       "invalid length 1, expected struct HazardIdentificationHazardLabellingOtherHazardsInfo with 5 "
       "elements at line 1 column 5"},
      {routes<Other>, R"(["a",null,null,null])",
       "invalid length 4, expected struct HazardIdentificationHazardLabellingOtherHazardsInfo with 5 "
       "elements at line 1 column 20"},
      {routes<Other>, "[null,null,null,null,null]", "{}"},
      {routes<Other>, R"({"FullText":["a","","b"]})", R"({"FullText":"a\nb"})"},
      {routes<Other>, R"({"FullText":[]})", "{}"},
      {routes<Other>, R"("x")",
       R"(invalid type: string "x", expected struct HazardIdentificationHazardLabellingOtherHazardsInfo at line 1 column 3)"},
      {routes<Statement>, R"({"HazardStatementCode":"H225"})", R"({"HazardStatementCode":"H225"})"},
      {routes<Statement>, R"(["H225"])", R"({"HazardStatementCode":"H225"})"},
      {routes<Statement>, R"(["H225",["a","","b"]])",
       R"({"FullText":"a\nb","HazardStatementCode":"H225"})"},
      {routes<Statement>, "[]",
       "invalid length 0, expected struct HazardIdentificationHazardLabellingHazardStatement with 2 "
       "elements at line 1 column 2"},
      {routes<Statement>, R"({"HazardStatementCode":"","FullText":"   "})",
       R"({"FullText":"   ","HazardStatementCode":""})"},
      {routes<Statement>, R"({"FullText":""})", "{}"},
      {routes<Statement>, R"({"FullText":["",""]})", "{}"},
      {routes<Statement>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column "
       "13"},
      {routes<Statement>, R"({"FullText":true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 "
       "column 16"},
      {routes<Statement>, R"({"FullText":{}})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<Statement>, R"({"FullText":["a",null]})",
       "invalid type: null, expected a string at line 1 column 21"},
      {routes<Statement>, R"({"FullText":["a",["b"]]})",
       "invalid type: sequence, expected a string at line 1 column 17"},
      {routes<Statement>, R"({"fullText":"x"})", "{}"},
      {routes<Precautionary>, R"({"Prevention":{"PrecautionaryStatementCode":"P210"}})",
       "invalid type: map, expected a sequence at line 1 column 14"},
      {routes<Precautionary>, R"({"Prevention":"P210"})",
       R"(invalid type: string "P210", expected a sequence at line 1 column 20)"},
      {routes<Precautionary>, R"({"Response":[],"Storage":null})", R"({"Response":[]})"},
      {routes<Precautionary>, R"({"Prevention":[null]})",
       "invalid type: null, expected struct "
       "HazardIdentificationHazardLabellingPrecautionaryStatementsPrevention at line 1 column 19"},
      {routes<Precautionary>, R"({"Response":[null]})",
       "invalid type: null, expected struct "
       "HazardIdentificationHazardLabellingPrecautionaryStatementsResponse at line 1 column 17"},
      {routes<Precautionary>, R"({"Storage":[null]})",
       "invalid type: null, expected struct "
       "HazardIdentificationHazardLabellingPrecautionaryStatementsStorage at line 1 column 16"},
      {routes<Precautionary>, R"({"Disposal":[null]})",
       "invalid type: null, expected struct "
       "HazardIdentificationHazardLabellingPrecautionaryStatementsDisposal at line 1 column 17"},
      {routes<Precautionary>, R"({"Storage":[[]]})",
       "invalid length 0, expected struct "
       "HazardIdentificationHazardLabellingPrecautionaryStatementsStorage with 2 elements at line 1 "
       "column 14"},
      {routes<Precautionary>, "[null,null,null,null]",
       "invalid length 4, expected struct HazardIdentificationHazardLabellingPrecautionaryStatements "
       "with 5 elements at line 1 column 21"},
      {routes<Precautionary>, "[null,null,null,null,null]", "{}"},
      {routes<Precautionary>, R"({"Storage":null,"Storage":[]})",
       "duplicate field `Storage` at line 1 column 25",
       R"({"Storage":[]})"},
      {routes<Precautionary>, R"({"Prevention":[["P370+P378"]],"Disposal":[{"PrecautionaryStatementCode":"P501","FullText":["a","b"]}]})",
       R"({"Disposal":[{"FullText":"a\nb","PrecautionaryStatementCode":"P501"}],"Prevention":[{"PrecautionaryStatementCode":"P370+P378"}]})"},
      {routes<Precautionary>, R"({"Disposal":[{"PrecautionaryStatementCode":1}],"AdditionalInfo":"x"})",
       "invalid type: integer `1`, expected a string at line 1 column 44",
       R"(invalid type: string "x", expected struct AdditionalInfo)"},
      {routes<Prevention>, R"(["P210"])", R"({"PrecautionaryStatementCode":"P210"})"},
      {routes<Prevention>, R"(["P210",""])", R"({"PrecautionaryStatementCode":"P210"})"},
      {routes<Prevention>, R"(["P210",5])",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 9"},
      {routes<Prevention>, R"(["P210","a","b"])",
       "trailing characters at line 1 column 13",
       "invalid length 3, expected fewer elements in array"},
      {routes<Prevention>, R"({"PrecautionaryStatementCode":5})",
       "invalid type: integer `5`, expected a string at line 1 column 31"},
  };
  // Runs the labelling, statement and precautionary tables on both routes.
  check(cases);
}

// The classification holds four records. The physicochemical record's eighteen positions follow a
// fixed order that is not alphabetical. Feeding "0" to "16" plus an AdditionalInfo in that order
// maps FlammableGases to slot 1 and CorrosiveToMetals to slot 15. Member names must match byte for
// byte: "SelfReactiveSubstancesAndMixtures" is skipped, because the member is spelled
// "Selfreactive…". Unknown keys with nested values, such as "X":[1,2], are stepped over whole.
TEST(SectionRecordsHazards, Classification) {
  using Classification = HazardIdentificationClassification;
  using Physical = HazardIdentificationClassificationPhysicochemicalEffect;
  using Health = HazardIdentificationClassificationHealthEffect;
  using Reproductive = HazardIdentificationClassificationHealthEffectReproductiveToxicity;
  // Worked length counts for the sixteen-slot health record. Eleven nulls stop at a strict slot
  // and report 11, ending at the bracket in column 56. Twelve nulls report 14, because slots 12
  // and 13 (SE and RE) are counted as present. Fourteen report 14, and fifteen report 15.
  // Reproductive toxicity takes exactly two slots, Category then Lactation, and skips "Other".
  // Both health-effect errors report the sorted-first key on the parsed route.
  const Case cases[] = {
      {routes<Classification>, R"({"PhysicochemicalEffect":null,"HealthEffect":null})", "{}"},
      {routes<Classification>, "[null,null,null,null]", "{}"},
      {routes<Classification>, "[null,null,null]",
       "invalid length 3, expected struct HazardIdentificationClassification with 4 elements at line "
       "1 column 16"},
      {routes<Classification>, R"({"HealthEffect":null,"HealthEffect":{}})",
       "duplicate field `HealthEffect` at line 1 column 35",
       R"({"HealthEffect":{}})"},
      {routes<Classification>, R"({"EnvironmentalEffect":[]})",
       "invalid length 0, expected struct HazardIdentificationClassificationEnvironmentalEffect with "
       "4 elements at line 1 column 25"},
      {routes<Classification>, R"({"EnvironmentalEffect":"x"})",
       R"(invalid type: string "x", expected struct HazardIdentificationClassificationEnvironmentalEffect at line 1 column 26)"},
      {routes<Classification>, R"({"EnvironmentalEffect":{"AquaticToxicityAcute":"","X":[1,2],"AquaticToxicityChronic":"1","HazardousOzoneLayer":"-"}})",
       R"({"EnvironmentalEffect":{"AquaticToxicityAcute":"","AquaticToxicityChronic":"1","HazardousOzoneLayer":"-"}})"},
      {routes<Classification>, R"({"PhysicochemicalEffect":"x"})",
       R"(invalid type: string "x", expected struct HazardIdentificationClassificationPhysicochemicalEffect at line 1 column 28)"},
      {routes<Physical>, R"({"flammableLiquids":"x","SelfReactiveSubstancesAndMixtures":"y"})",
       "{}"},
      {routes<Physical>, R"({"FlammableLiquids":2})",
       "invalid type: integer `2`, expected a string at line 1 column 21"},
      {routes<Physical>, R"({"Explosives":""})", R"({"Explosives":""})"},
      // Keys of one length told apart by their bytes, and every class key.
      {routes<Physical>, R"({"FlammableGases":"a","OxidisingGases":"b","AdditionalInfo":{"ItemName":"c"},"FlammableSolids":"d","OxidisingSolids":"e","FlammableLiquids":"f","PyrophoricSolids":"g","OxidisingLiquids":"h","OrganicPeroxides":"i","FlammableAerosols":"j","PyrophoricLiquids":"k","CorrosiveToMetals":"l"})",
       R"({"AdditionalInfo":{"ItemName":"c"},"CorrosiveToMetals":"l","FlammableAerosols":"j","FlammableGases":"a","FlammableLiquids":"f","FlammableSolids":"d","OrganicPeroxides":"i","OxidisingGases":"b","OxidisingLiquids":"h","OxidisingSolids":"e","PyrophoricLiquids":"k","PyrophoricSolids":"g"})"},
      {routes<Physical>, R"(["0","1","2","3","4","5","6","7","8","9","10","11","12","13","14","15","16",{"ItemName":"17"}])",
       R"({"AdditionalInfo":{"ItemName":"17"},"CorrosiveToMetals":"15","DesensitizedExplosives":"16","Explosives":"0","FlammableAerosols":"2","FlammableGases":"1","FlammableLiquids":"5","FlammableSolids":"6","GasesUnderPressure":"4","OrganicPeroxides":"14","OxidisingGases":"3","OxidisingLiquids":"12","OxidisingSolids":"13","PyrophoricLiquids":"8","PyrophoricSolids":"9","SelfheatingSubstancesAndMixtures":"10","SelfreactiveSubstancesAndMixtures":"7","SubstancesWhichInContactWithWaterEmitFlammableGases":"11"})"},
      {routes<Physical>, R"(["0","1","2","3","4","5","6","7","8","9","10","11","12","13","14","15","16"])",
       "invalid length 17, expected struct HazardIdentificationClassificationPhysicochemicalEffect "
       "with 18 elements at line 1 column 76"},
      {routes<Reproductive>, R"(["a"])",
       "invalid length 1, expected struct "
       "HazardIdentificationClassificationHealthEffectReproductiveToxicity with 2 elements at line 1 "
       "column 5"},
      {routes<Reproductive>, R"(["a","b","c"])",
       "trailing characters at line 1 column 10",
       "invalid length 3, expected fewer elements in array"},
      {routes<Reproductive>, R"({"Category":null,"Category":"1A"})",
       "duplicate field `Category` at line 1 column 27",
       R"({"Category":"1A"})"},
      {routes<Reproductive>, R"({"Category":"1A","Lactation":"x","Other":1})",
       R"({"Category":"1A","Lactation":"x"})"},
      {routes<Health>, R"({"ReproductiveToxicity":"x"})",
       R"(invalid type: string "x", expected struct HazardIdentificationClassificationHealthEffectReproductiveToxicity at line 1 column 27)"},
      {routes<Health>, R"({"AcuteToxicityOral":"4","AcuteToxicityOral":"3"})",
       "duplicate field `AcuteToxicityOral` at line 1 column 44",
       R"({"AcuteToxicityOral":"3"})"},
      {routes<Health>, R"({"SkinSensitisation":1,"AcuteToxicityOral":2})",
       "invalid type: integer `1`, expected a string at line 1 column 22",
       "invalid type: integer `2`, expected a string"},
      // The array form: the two target-organ members may be missing, the
      // members after them may not.
      {routes<Health>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "{}"},
      {routes<Health>, "[null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 11, expected struct HazardIdentificationClassificationHealthEffect with 16 "
       "elements at line 1 column 56"},
      {routes<Health>, "[null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 14, expected struct HazardIdentificationClassificationHealthEffect with 16 "
       "elements at line 1 column 61"},
      {routes<Health>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 14, expected struct HazardIdentificationClassificationHealthEffect with 16 "
       "elements at line 1 column 71"},
      {routes<Health>, "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 15, expected struct HazardIdentificationClassificationHealthEffect with 16 "
       "elements at line 1 column 76"},
  };
  // Runs the classification table on both routes.
  check(cases);
}

// Each target-organ member accepts either one record or a list of records, and the written form
// always holds a list. A bare object is wrapped, so {"Category":"1"} becomes [{"Category":"1"}].
// An array is taken as the list itself, so its elements must each be a record in object or
// positional form, and null elements are refused.
TEST(SectionRecordsHazards, TargetOrgansOneOrMany) {
  using Health = HazardIdentificationClassificationHealthEffect;
  // Because the member's value is read whole first, its errors are placed past that value. In
  // `{"SpecificTargetOrganSE":[null,null,null]}` the report names column 42, the outer closing
  // brace, not the first null. A four-slot inner array even gets the parsed-route wording
  // "expected fewer elements in array", with column 49. In `{"TargetOrgan":1,"Category":2}` the
  // key Category sorts first, so the `2` is reported, not the `1`.
  const Case cases[] = {
      {routes<Health>, R"({"SpecificTargetOrganSE":{"Category":"1"}})",
       R"({"SpecificTargetOrganSE":[{"Category":"1"}]})"},
      {routes<Health>, R"({"SpecificTargetOrganRE":[{"Category":"2","TargetOrgan":["liver"]},{}]})",
       R"({"SpecificTargetOrganRE":[{"Category":"2","TargetOrgan":["liver"]},{}]})"},
      {routes<Health>, R"({"SpecificTargetOrganRE":[],"SpecificTargetOrganSE":null})",
       R"({"SpecificTargetOrganRE":[]})"},
      {routes<Health>, R"({"SpecificTargetOrganSE":"x"})",
       R"(invalid type: string "x", expected struct HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE at line 1 column 29)"},
      {routes<Health>, R"({"SpecificTargetOrganRE":[{},"x"]})",
       R"(invalid type: string "x", expected struct HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE at line 1 column 34)"},
      {routes<Health>, R"({"SpecificTargetOrganRE":[null]})",
       "invalid type: null, expected struct "
       "HazardIdentificationClassificationHealthEffectSpecificTargetOrganRE at line 1 column 32"},
      // An array is always the list; a record by position is an element.
      {routes<Health>, R"({"SpecificTargetOrganSE":[[null,null,null]]})",
       R"({"SpecificTargetOrganSE":[{}]})"},
      {routes<Health>, R"({"SpecificTargetOrganSE":[null,null,null]})",
       "invalid type: null, expected struct "
       "HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE at line 1 column 42"},
      {routes<Health>, R"({"SpecificTargetOrganSE":[[null,null]]})",
       "invalid length 2, expected struct "
       "HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE with 3 elements at line 1 "
       "column 39"},
      {routes<Health>, R"({"SpecificTargetOrganSE":[[null,null,null,null]]})",
       "invalid length 4, expected fewer elements in array at line 1 column 49"},
      {routes<Health>, R"({"SpecificTargetOrganSE":[5]})",
       "invalid type: integer `5`, expected struct "
       "HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE at line 1 column 29"},
      {routes<Health>, R"({"SpecificTargetOrganSE":{"TargetOrgan":"liver"}})",
       R"(invalid type: string "liver", expected a sequence at line 1 column 49)"},
      // Inside the member the value is read whole first: a repeated key keeps
      // its last value, and keys are taken in sorted order on both routes.
      {routes<Health>, R"({"SpecificTargetOrganSE":{"Category":"1","Category":"2"}})",
       R"({"SpecificTargetOrganSE":[{"Category":"2"}]})"},
      {routes<Health>, R"({"SpecificTargetOrganSE":{"TargetOrgan":1,"Category":2}})",
       "invalid type: integer `2`, expected a string at line 1 column 56"},
      {routes<Health>, R"({"SpecificTargetOrganSE":null,"SpecificTargetOrganSE":[]})",
       "duplicate field `SpecificTargetOrganSE` at line 1 column 53",
       R"({"SpecificTargetOrganSE":[]})"},
      {routes<Health>, R"({"SpecificTargetOrganSE":[{"AdditionalInfo":["n",["a"]]}]})",
       R"({"SpecificTargetOrganSE":[{"AdditionalInfo":{"FullText":["a"],"ItemName":"n"}}]})"},
      {routes<Health>, R"([null,null,null,null,null,null,null,null,null,null,null,null,[{"Category":"1"}],{"Category":"2"},null,null])",
       R"({"SpecificTargetOrganRE":[{"Category":"2"}],"SpecificTargetOrganSE":[{"Category":"1"}]})"},
  };
  // Runs the target-organ table on both routes.
  check(cases);
}

// The section's three positions hold Classification, HazardLabelling and AdditionalInfo, as the
// last case shows. A misspelled "Hazardlabelling" is skipped with its content. A one-element array
// in the labelling slot is read as a positional labelling record. Its first slot, the pictogram
// list, then meets the string "GHS07" and fails at that string's closing quote in column 29.
TEST(SectionRecordsHazards, Section) {
  // Each section case gives one expected string, which holds for both routes, except the duplicate
  // key, where the parsed value keeps the later {}.
  const Case cases[] = {
      {routes<HazardIdentification>, "{}", "{}"},
      {routes<HazardIdentification>, "[null,null,null]", "{}"},
      {routes<HazardIdentification>, "[null,null]",
       "invalid length 2, expected struct HazardIdentification with 3 elements at line 1 column 11"},
      {routes<HazardIdentification>, R"({"HazardLabelling":null,"HazardLabelling":{}})",
       "duplicate field `HazardLabelling` at line 1 column 41",
       R"({"HazardLabelling":{}})"},
      {routes<HazardIdentification>, R"({"Hazardlabelling":{"SignalWord":"x"}})", "{}"},
      {routes<HazardIdentification>, R"("x")",
       R"(invalid type: string "x", expected struct HazardIdentification at line 1 column 3)"},
      {routes<HazardIdentification>, R"([{"HealthEffect":{}},["GHS07"],{"ItemName":"n"}])",
       R"(invalid type: string "GHS07", expected a sequence at line 1 column 29)"},
      {routes<HazardIdentification>, R"([{"HealthEffect":{}},[["GHS07"],"警告",null,null,null,null,null],{"ItemName":"n"}])",
       R"({"AdditionalInfo":{"ItemName":"n"},"Classification":{"HealthEffect":{}},"HazardLabelling":{"HazardPictogram":["GHS07"],"SignalWord":"警告"}})"},
  };
  // Runs the hazard section table on both routes.
  check(cases);
}

// The identifiers take five positions. The ethanol case shows the order: names, CommonName,
// SubstanceIdentity, CBI, then a last slot. Inside them the names take three slots (IupacName,
// CasInventoryName, GenericName), SubstanceIdentity takes CASno then OtherNo, and OtherNo takes
// IdentityName then FullText then a strict third slot. CBI takes only a real boolean: the string
// "true" is refused, and null drops it.
TEST(SectionRecordsComposition, SubstanceIdentifiers) {
  using Ids = SubstanceIdentifiers;
  using Cas = SubstanceIdentifiersSubstanceIdentityCASno;
  using OtherNo = SubstanceIdentifiersSubstanceIdentityOtherNo;
  using CommonName = SubstanceIdentifiersCommonName;
  using Identity = SubstanceIdentifiersSubstanceIdentity;
  // The two FullText members normalise differently. CASno keeps a list: a string becomes one
  // entry, not split at commas, and empty entries go while " " stays. OtherNo joins its list into
  // one string. For OtherNo, "[]" reports 0, because the strict IdentityName comes first. ["EC"]
  // reports 2, because the tolerant FullText counts as present. A one-element CommonName array is
  // itself the record, so ["a"] gives OtherName a string.
  const Case cases[] = {
      {routes<Ids>, "{}", "{}"},
      {routes<Ids>, R"({"SubstanceIdentity":{"CASno":{"FullText":"64-17-5"}}})",
       R"({"SubstanceIdentity":{"CASno":{"FullText":["64-17-5"]}}})"},
      {routes<Cas>, R"({"FullText":["","64-17-5"]})", R"({"FullText":["64-17-5"]})"},
      {routes<Cas>, R"({"FullText":["a",""," "]})", R"({"FullText":["a"," "]})"},
      {routes<Cas>, R"({"FullText":"64-17-5, 67-64-1"})", R"({"FullText":["64-17-5, 67-64-1"]})"},
      {routes<Cas>, R"({"FullText":[]})", "{}"},
      {routes<Cas>, R"({"FullText":["",""]})", "{}"},
      {routes<Cas>, R"({"FullText":""})", "{}"},
      {routes<Cas>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 column 13"},
      {routes<Cas>, R"({"FullText":true})",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 "
       "column 16"},
      {routes<Cas>, R"({"FullText":[null]})",
       "invalid type: null, expected a string at line 1 column 17"},
      {routes<Cas>, R"({"FullText":null,"AdditionalInfo":{"FullText":"n"}})",
       R"({"AdditionalInfo":{"FullText":["n"]}})"},
      // The tolerant first member may be missing only together with the
      // strict one after it, which is then what the message names.
      {routes<Cas>, "[]",
       "invalid length 1, expected struct SubstanceIdentifiersSubstanceIdentityCASno with 2 elements "
       "at line 1 column 2"},
      {routes<Cas>, R"([["50-00-0"]])",
       "invalid length 1, expected struct SubstanceIdentifiersSubstanceIdentityCASno with 2 elements "
       "at line 1 column 13"},
      {routes<Cas>, R"([["50-00-0"],null])", R"({"FullText":["50-00-0"]})"},
      {routes<OtherNo>, R"({"IdentityName":"EC","FullText":["a","","b"]})",
       R"({"FullText":"a\nb","IdentityName":"EC"})"},
      {routes<OtherNo>, "[]",
       "invalid length 0, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo with 3 elements "
       "at line 1 column 2"},
      {routes<OtherNo>, R"(["EC"])",
       "invalid length 2, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo with 3 elements "
       "at line 1 column 6"},
      {routes<OtherNo>, R"(["EC","200-578-6"])",
       "invalid length 2, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo with 3 elements "
       "at line 1 column 18"},
      {routes<Identity>, R"({"OtherNo":[null]})",
       "invalid type: null, expected struct SubstanceIdentifiersSubstanceIdentityOtherNo at line 1 "
       "column 16"},
      {routes<Identity>, R"({"OtherNo":{}})",
       "invalid type: map, expected a sequence at line 1 column 11"},
      {routes<Identity>, "[null,[]]", R"({"OtherNo":[]})"},
      {routes<Identity>, "[null]",
       "invalid length 1, expected struct SubstanceIdentifiersSubstanceIdentity with 2 elements at "
       "line 1 column 6"},
      {routes<CommonName>, R"({"OtherName":"x"})",
       R"(invalid type: string "x", expected a sequence at line 1 column 16)"},
      {routes<CommonName>, R"({"OtherName":["",""]})", R"({"OtherName":["",""]})"},
      {routes<CommonName>, R"([["a"]])", R"({"OtherName":["a"]})"},
      {routes<CommonName>, R"(["a"])",
       R"(invalid type: string "a", expected a sequence at line 1 column 4)"},
      {routes<CommonName>, "[]",
       "invalid length 0, expected struct SubstanceIdentifiersCommonName with 1 element at line 1 "
       "column 2"},
      {routes<Ids>, R"({"CBI":"true"})",
       R"(invalid type: string "true", expected a boolean at line 1 column 13)"},
      {routes<Ids>, R"({"CBI":null})", "{}"},
      {routes<Ids>, R"({"CBI":false})", R"({"CBI":false})"},
      {routes<Ids>, R"({"CBI":true,"CBI":false})",
       "duplicate field `CBI` at line 1 column 17",
       R"({"CBI":false})"},
      {routes<Ids>, R"({"casno":{},"CasNo":{},"OtherNames":[],"substanceNames":{}})", "{}"},
      {routes<Ids>, "[null,null,null,null]",
       "invalid length 4, expected struct SubstanceIdentifiers with 5 elements at line 1 column 21"},
      {routes<Ids>, "[null,null,null,null,null]", "{}"},
      {routes<Ids>, R"([["Ethanol","Ethyl alcohol",""],[["EtOH"]],[[["64-17-5"],null],[["EC","200-578-6",null]]],false,null])",
       R"({"CBI":false,"CommonName":{"OtherName":["EtOH"]},"SubstanceIdentity":{"CASno":{"FullText":["64-17-5"]},"OtherNo":[{"FullText":"200-578-6","IdentityName":"EC"}]},"SubstanceNames":{"CasInventoryName":"Ethyl alcohol","GenericName":"","IupacName":"Ethanol"}})"},
      {routes<Ids>, R"({"SubstanceNames":[null,null]})",
       "invalid length 2, expected struct SubstanceIdentifiersSubstanceNames with 3 elements at line 1 "
       "column 29"},
  };
  // Runs the substance identifier table on both routes.
  check(cases);
}

// GazetteNo takes three positions with CSCL first. CSCL and ISHA each take their own number list,
// classifications and a last slot, and each skips the other's number key. That is why
// {"CSCL":{"IshaGazetteNo":[...]}} leaves an empty CSCL. Classification records take a name, a
// boolean and a third slot. The key is "isApplicable" with a lower-case first letter, so
// "IsApplicable" is skipped, and the value must be a JSON boolean.
TEST(SectionRecordsComposition, GazetteNumbers) {
  // Worked positional case: [["1-123"],[["name",true,null]],null] fills CSCL's number list and one
  // classification, read as name then isApplicable. The written object keeps the empty CSCL and
  // ISHA records, {"CSCL":{},"ISHA":{}}, because shown does not prune.
  const Case cases[] = {
      {routes<GazetteNo>, R"({"cscl":{},"Isha":{}})", "{}"},
      {routes<GazetteNo>, R"({"CSCL":{"IshaGazetteNo":["1"]},"ISHA":{"CsclGazetteNo":["2"]}})",
       R"({"CSCL":{},"ISHA":{}})"},
      {routes<GazetteNoCSCLClassification>, R"({"ClassificationName":"","isApplicable":false})",
       R"({"ClassificationName":"","isApplicable":false})"},
      {routes<GazetteNoCSCLClassification>, R"({"isApplicable":null,"IsApplicable":true})", "{}"},
      {routes<GazetteNo>, R"({"ISHA":{"Classification":[{"isApplicable":"true"}]}})",
       R"(invalid type: string "true", expected a boolean at line 1 column 49)"},
      {routes<GazetteNoISHAClassification>, R"({"isApplicable":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 17"},
      {routes<GazetteNoCSCL>, R"({"CsclGazetteNo":"1-1"})",
       R"(invalid type: string "1-1", expected a sequence at line 1 column 22)"},
      {routes<GazetteNoCSCL>, R"({"CsclGazetteNo":[]})", R"({"CsclGazetteNo":[]})"},
      {routes<GazetteNoCSCL>, R"({"Classification":{}})",
       "invalid type: map, expected a sequence at line 1 column 18"},
      {routes<GazetteNoCSCL>, R"({"Classification":[null]})",
       "invalid type: null, expected struct GazetteNoCSCLClassification at line 1 column 23"},
      {routes<GazetteNoISHA>, R"({"Classification":[null]})",
       "invalid type: null, expected struct GazetteNoISHAClassification at line 1 column 23"},
      {routes<GazetteNo>, R"([[["1-123"],[["name",true,null]],null],null,null])",
       R"({"CSCL":{"Classification":[{"ClassificationName":"name","isApplicable":true}],"CsclGazetteNo":["1-123"]}})"},
      {routes<GazetteNo>, "[null,null,null]", "{}"},
      {routes<GazetteNo>, "[null,null]",
       "invalid length 2, expected struct GazetteNo with 3 elements at line 1 column 11"},
      {routes<GazetteNoISHAClassification>, "[null,null]",
       "invalid length 2, expected struct GazetteNoISHAClassification with 3 elements at line 1 "
       "column 11"},
      {routes<GazetteNoISHAClassification>, "[]",
       "invalid length 0, expected struct GazetteNoISHAClassification with 3 elements at line 1 "
       "column 2"},
      {routes<GazetteNoCSCL>, "[null,null,null,null]",
       "trailing characters at line 1 column 17",
       "invalid length 4, expected fewer elements in array"},
      {routes<GazetteNo>, R"({"CSCL":null,"CSCL":{}})",
       "duplicate field `CSCL` at line 1 column 19",
       R"({"CSCL":{}})"},
      {routes<GazetteNoCSCLClassification>, R"({"isApplicable":"x","ClassificationName":5})",
       R"(invalid type: string "x", expected a boolean at line 1 column 19)",
       "invalid type: integer `5`, expected a string"},
      {routes<GazetteNoISHA>, R"({"IshaGazetteNo":["2-2"],"AdditionalInfo":["n"]})",
       R"({"AdditionalInfo":{"ItemName":"n"},"IshaGazetteNo":["2-2"]})"},
  };
  // Runs the gazette table on both routes.
  check(cases);
}

// The composition item has thirteen positions, and the impurity record has the same layout minus
// GHSinfo, so it takes twelve. The impurity simply skips a GHSinfo key. The twelve-slot case shows
// the order: SubstanceIdentifiers, MolecularFormula, StructuralFormula, path, SMILES, InChI,
// InChIKey, MolecularWeight, Concentration, gazetteNo, Use, AdditionalInfo. MolecularWeight is
// read as a floating-point number, so 46 is written as 46.0 and -5 as -5.0. A quoted number is
// refused.
TEST(SectionRecordsComposition, Items) {
  using Item = CompositionCompositionAndConcentration;
  using Impurity = CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration;
  // Concentration has a single positional slot holding the range record. In that record, Unit is
  // the fourth of five slots, so [[null,null,null,"%",null]] keeps only the unit. A null or empty
  // concentration object stays {}, and only a null Concentration member drops it. The item key is
  // "gazetteNo": "GazetteNo", "smiles", "GHSInfo" and "Inchi" differ in case and are skipped. In
  // the positional item, the string "46.07" in slot eight fails at its closing quote in column 72.
  const Case cases[] = {
      {routes<Item>, "{}", "{}"},
      {routes<Item>, "[null,null,null,null,null,null,null,null,null,null,null,null,null]", "{}"},
      {routes<Item>, "[null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 12, expected struct CompositionCompositionAndConcentration with 13 elements at "
       "line 1 column 61"},
      {routes<Item>, "[]",
       "invalid length 0, expected struct CompositionCompositionAndConcentration with 13 elements at "
       "line 1 column 2"},
      {routes<Impurity>, "[null,null,null,null,null,null,null,null,null,null,null,null]", "{}"},
      {routes<Impurity>, "[null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 62",
       "invalid length 13, expected fewer elements in array"},
      {routes<Item>, R"({"GHSinfo":"x"})", R"({"GHSinfo":"x"})"},
      {routes<Impurity>, R"({"GHSinfo":"x"})", "{}"},
      {routes<Item>, R"({"MolecularWeight":46.07})", R"({"MolecularWeight":46.07})"},
      {routes<Item>, R"({"MolecularWeight":46})", R"({"MolecularWeight":46.0})"},
      {routes<Item>, R"({"MolecularWeight":-5})", R"({"MolecularWeight":-5.0})"},
      {routes<Item>, R"({"MolecularWeight":null})", "{}"},
      {routes<Impurity>, R"({"MolecularWeight":"46.07"})",
       R"(invalid type: string "46.07", expected f64 at line 1 column 26)"},
      {routes<Item>, R"({"Concentration":{"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":99.5},"Unit":"%"}}})",
       R"({"Concentration":{"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":99.5},"Unit":"%"}}})"},
      {routes<Item>, R"({"Concentration":{}})", R"({"Concentration":{}})"},
      {routes<Item>, R"({"Concentration":{"NumericRangeWithUnitAndQualifier":null}})",
       R"({"Concentration":{}})"},
      {routes<Item>, R"({"Concentration":null})", "{}"},
      // The range given without its wrapping key is lost, without an error.
      {routes<Item>, R"({"Concentration":{"ExactValue":{"Value":1},"Unit":"%"}})",
       R"({"Concentration":{}})"},
      {routes<Item>, R"({"Concentration":"99.5%"})",
       R"(invalid type: string "99.5%", expected struct CompositionCompositionAndConcentrationConcentration at line 1 column 24)"},
      {routes<Impurity>, R"({"Concentration":"99.5%"})",
       R"(invalid type: string "99.5%", expected struct CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration at line 1 column 24)"},
      {routes<Item>, R"({"Concentration":[]})",
       "invalid length 0, expected struct CompositionCompositionAndConcentrationConcentration with 1 "
       "element at line 1 column 19"},
      {routes<Item>, R"({"Concentration":[[null,null,null,"%",null]]})",
       R"({"Concentration":{"NumericRangeWithUnitAndQualifier":{"Unit":"%"}}})"},
      {routes<Item>, R"({"Concentration":[null]})", R"({"Concentration":{}})"},
      {routes<Item>, R"({"Concentration":[null,null]})",
       "trailing characters at line 1 column 24",
       "invalid length 2, expected fewer elements in array"},
      {routes<Item>, R"({"GazetteNo":{},"smiles":"C","GHSInfo":"x","Inchi":"i"})", "{}"},
      {routes<Item>, R"({"Use":null,"Use":"x"})",
       "duplicate field `Use` at line 1 column 17",
       R"({"Use":"x"})"},
      {routes<Item>, R"({"SMILES":1})",
       "invalid type: integer `1`, expected a string at line 1 column 11"},
      {routes<Item>, R"({"StructuralFormula":""})", R"({"StructuralFormula":""})"},
      // Lower-case-first keys sort after all others in the written object.
      {routes<Item>, R"({"gazetteNo":{},"SMILES":"C","InChI":"a","InChIKey":"b"})",
       R"({"InChI":"a","InChIKey":"b","SMILES":"C","gazetteNo":{}})"},
      {routes<Item>, R"([{},"C2H6O","CH3CH2OH","f.png","CCO","InChI=1S","LFQSCWFLJHTTHZ","46.07",null,null,null,null,null])",
       R"(invalid type: string "46.07", expected f64 at line 1 column 72)"},
      {routes<Impurity>, R"([{},"C2H6O","CH3CH2OH","f.png","CCO","InChI=1S","LFQSCWFLJHTTHZ",46.07,[null],[null,null,null],"solvent",{}])",
       R"({"AdditionalInfo":{},"Concentration":{},"InChI":"InChI=1S","InChIKey":"LFQSCWFLJHTTHZ","MolecularFormula":"C2H6O","MolecularWeight":46.07,"SMILES":"CCO","StructuralFormula":"CH3CH2OH","StructuralFormulaPathAndFileName":"f.png","SubstanceIdentifiers":{},"Use":"solvent","gazetteNo":{}})"},
  };
  // Runs the composition item table on both routes.
  check(cases);
}

// The composition section takes six positions, and the fourth must be a sequence. A map there
// fails at column 16, the comma just before the brace, matching the column-before-bracket rule.
// The impurities record takes three slots with isPresent first, and isPresent accepts only a JSON
// boolean or null. Top-level keys are case-sensitive, so "IsPresent" and "compositionType" are
// skipped. An empty Use string is kept.
TEST(SectionRecordsComposition, Section) {
  // Single expectations apply to both routes. Where the text route reports the first bad member in
  // the text, the `1` of Use, the parsed route reports CompositionType's `2`, the key that sorts
  // first.
  const Case cases[] = {
      {routes<Composition>, "{}", "{}"},
      {routes<Composition>, "[null,null,null,null,null,null]", "{}"},
      {routes<Composition>, "[null,null,null,null,null]",
       "invalid length 5, expected struct Composition with 6 elements at line 1 column 26"},
      {routes<Composition>, "[]",
       "invalid length 0, expected struct Composition with 6 elements at line 1 column 2"},
      {routes<Composition>, "[null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 32",
       "invalid length 7, expected fewer elements in array"},
      {routes<Composition>, R"({"CompositionAndConcentration":[]})",
       R"({"CompositionAndConcentration":[]})"},
      {routes<Composition>, R"({"CompositionAndConcentration":{}})",
       "invalid type: map, expected a sequence at line 1 column 31"},
      {routes<Composition>, R"({"CompositionAndConcentration":[{},null]})",
       "invalid type: null, expected struct CompositionCompositionAndConcentration at line 1 column 39"},
      {routes<Composition>, "[null,null,null,{},null,null]",
       "invalid type: map, expected a sequence at line 1 column 16"},
      {routes<Composition>, R"({"ImpuritiesAndStabilizingAdditives":{"isPresent":false}})",
       R"({"ImpuritiesAndStabilizingAdditives":{"isPresent":false}})"},
      {routes<Composition>, R"({"ImpuritiesAndStabilizingAdditives":{"isPresent":null}})",
       R"({"ImpuritiesAndStabilizingAdditives":{}})"},
      {routes<Composition>, R"({"ImpuritiesAndStabilizingAdditives":{"isPresent":"true"}})",
       R"(invalid type: string "true", expected a boolean at line 1 column 56)"},
      {routes<Composition>, R"({"ImpuritiesAndStabilizingAdditives":[true,null,null]})",
       R"({"ImpuritiesAndStabilizingAdditives":{"isPresent":true}})"},
      {routes<Composition>, R"({"ImpuritiesAndStabilizingAdditives":[true]})",
       "invalid length 1, expected struct CompositionImpuritiesAndStabilizingAdditives with 3 "
       "elements at line 1 column 43"},
      {routes<Composition>, R"({"ImpuritiesAndStabilizingAdditives":5})",
       "invalid type: integer `5`, expected struct CompositionImpuritiesAndStabilizingAdditives at "
       "line 1 column 38"},
      {routes<Composition>, R"({"ImpuritiesAndStabilizingAdditives":{"isPresent":false,"SubstancesAndConcentration":[null]}})",
       "invalid type: null, expected struct "
       "CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration at line 1 column 90"},
      {routes<Composition>, R"({"IsPresent":true,"compositionType":"x"})", "{}"},
      {routes<Composition>, R"({"Use":null,"Use":"x"})",
       "duplicate field `Use` at line 1 column 17",
       R"({"Use":"x"})"},
      {routes<Composition>, R"({"Use":1,"CompositionType":2})",
       "invalid type: integer `1`, expected a string at line 1 column 8",
       "invalid type: integer `2`, expected a string"},
      {routes<Composition>, R"({"CompositionType":"単一製品","Use":"","SubstanceIdentifiers":{}})",
       R"({"CompositionType":"単一製品","SubstanceIdentifiers":{},"Use":""})"},
  };
  // Runs the composition section table on both routes.
  check(cases);
}

// The sections as members of the data sheet, read from a whole text.
TEST(SectionRecordsRoot, SectionsOfTheDataSheet) {
  // The whole data sheet is read here only from text by read_sds, so each case carries one
  // expectation and no list of routes.
  struct RootCase {
    // Text given whole to read_sds.
    const char* json;
    // On success, the shown form of the data sheet; on failure, the error text with its line and
    // column.
    const char* expected;
  };
  const RootCase cases[] = {
      {R"({"Identification":null,"HazardIdentification":null,"Composition":null})", "{}"},
      {R"({"Composition":{}})", R"({"Composition":{}})"},
      {"[null,{},[null,null,null],{}]",
       "invalid length 4, expected struct SdsRoot with 17 elements at line 1 column 29"},
      {"[null,{},[null,null,null],{},null,null,null,null,null,null,null,null,null,null,null,null,null]",
       R"({"Composition":{},"HazardIdentification":{},"Identification":{}})"},
      {"{\n  \"Identification\": \"x\"\n}",
       R"(invalid type: string "x", expected struct Identification at line 2 column 23)"},
      {"{\n  \"Composition\": {\"CompositionAndConcentration\": [\n    {\"gazetteNo\": {\"CSCL\": "
       "{\"Classification\": [{\"isApplicable\": 1}]}}}\n  ]}\n}",
       "invalid type: integer `1`, expected a boolean at line 3 column 65"},
      {R"({"Identification":{},"Identification":{}})", "duplicate field `Identification` at line 1 column 37"},
  };
  // Every case is checked; a failing one does not stop the loop.
  for (const auto& c : cases) {
    // The result tests true on success and then holds the data sheet; otherwise error() describes
    // why the text failed.
    auto sds = read_sds(c.json);
    // Both outcomes are reduced to one string, so a success and an error can be compared with the
    // same expectation. Streaming the input names the failing case.
    EXPECT_EQ(sds ? testing::shown(*sds) : sds.error().text(), c.expected) << c.json;
  }
}

// Every record of the three sections with every member present, read from
// text and from a parsed value, written, pruned and printed.
TEST(SectionRecordsRoot, FullSectionsRoundTrip) {
  // Mixes every accepted form on purpose: positional Response and Storage entries, a single SE
  // record, FullText as string, list and empty string, an integer MolecularWeight, a GHSinfo on
  // the impurity, and an empty gazetteNo. Each of these is normalised or dropped in the printed
  // form below.
  const char* sheet = R"({
  "Identification": {
    "TradeProductIdentity": {"TradeNameJP": "エタノール", "TradeNameEN": "Ethanol",
      "OtherName": ["Ethyl alcohol"], "ProductNoUser": ["E-1"], "AdditionalInfo": {"ItemName": "n", "FullText": "t"}},
    "SpecificationNo": ["S-1"],
    "SupplierInformation": {"CompanyName": "C", "Department": "D", "Name": "N", "PostCode": "100-0001",
      "Address": "A", "Phone": "03", "WorkingHours": "9-17", "Fax": "F", "Email": "e@x", "CompanyUrl": "u",
      "EmergencyContact": [{"CompanyName": "C2", "Department": "D2", "Name": "N2", "PostCode": "P2",
        "Address": "A2", "Phone": "110", "WorkingHours": "24h", "Fax": "F2", "Email": "E2", "CompanyUrl": "U2",
        "AdditionalInfo": {"ItemName": "c"}}],
      "AdditionalInfo": {"ItemName": "s"}},
    "UseAndUseAdvisedAgainst": {"Use": ["solvent"], "UseAdvisedAgainst": ["food"], "AdditionalInfo": {"ItemName": "u"}},
    "DomesticManufacturerInformation": {"CompanyName": "M", "EmergencyContact": [{"Phone": "119"}]},
    "AdditionalInfo": {"FullText": ["x", "y"]}
  },
  "HazardIdentification": {
    "Classification": {
      "PhysicochemicalEffect": {"FlammableLiquids": "区分2", "AdditionalInfo": {"ItemName": "p"}},
      "HealthEffect": {"AcuteToxicityOral": "区分外", "ReproductiveToxicity": {"Category": "1A", "Lactation": "L"},
        "SpecificTargetOrganSE": {"Category": "3", "TargetOrgan": ["中枢神経系"], "AdditionalInfo": {"ItemName": "se"}},
        "SpecificTargetOrganRE": [{"Category": "1", "TargetOrgan": ["肝臓"]}], "AspirationHazard": "-",
        "AdditionalInfo": {"ItemName": "h"}},
      "EnvironmentalEffect": {"AquaticToxicityAcute": "3", "AquaticToxicityChronic": "-",
        "HazardousOzoneLayer": "-", "AdditionalInfo": {"ItemName": "e"}},
      "AdditionalInfo": {"ItemName": "c"}
    },
    "HazardLabelling": {
      "HazardPictogram": ["GHS02", "GHS07"], "SignalWord": "危険",
      "HazardStatement": [{"HazardStatementCode": "H225", "FullText": ["引火性の高い", "液体及び蒸気"]}],
      "PrecautionaryStatements": {
        "Prevention": [{"PrecautionaryStatementCode": "P210", "FullText": "熱から遠ざける"}],
        "Response": [["P370+P378", "消火する"]], "Storage": [["P403"]],
        "Disposal": [{"PrecautionaryStatementCode": "P501", "FullText": ""}],
        "AdditionalInfo": {"ItemName": "ps"}},
      "OtherHazardsInfo": {"FullText": ["a", "", "b"], "PhysicochemicalEffect": "p", "HealthEffect": "h",
        "EnvironmentalEffect": "e", "AdditionalInfo": {"ItemName": "o"}},
      "SignificantIndicatorsAndEmergencyOverview": {"SignificantIndicators": "s", "EmergencyOverview": "o",
        "AdditionalInfo": {"ItemName": "i"}},
      "AdditionalInfo": {"ItemName": "l"}
    },
    "AdditionalInfo": {"ItemName": "hi"}
  },
  "Composition": {
    "CompositionType": "単一製品",
    "SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "ethanol"}, "CBI": false},
    "Use": "u",
    "CompositionAndConcentration": [{
      "SubstanceIdentifiers": {
        "SubstanceNames": {"IupacName": "ethanol", "CasInventoryName": "Ethanol", "GenericName": "エタノール"},
        "CommonName": {"OtherName": ["EtOH"]},
        "SubstanceIdentity": {"CASno": {"FullText": "64-17-5", "AdditionalInfo": {"ItemName": "cas"}},
          "OtherNo": [{"IdentityName": "EC", "FullText": ["200-578-6"], "AdditionalInfo": {"ItemName": "ec"}}]},
        "CBI": true, "AdditionalInfo": {"ItemName": "si"}},
      "MolecularFormula": "C2H6O", "StructuralFormula": "CH3CH2OH", "StructuralFormulaPathAndFileName": "f.png",
      "SMILES": "CCO", "InChI": "InChI=1S/C2H6O", "InChIKey": "LFQSCWFLJHTTHZ-UHFFFAOYSA-N", "MolecularWeight": 46,
      "Concentration": {"NumericRangeWithUnitAndQualifier": {"LowerValue": {"ValueSymbol": ">=", "Value": 99.5}, "Unit": "%"}},
      "gazetteNo": {
        "CSCL": {"CsclGazetteNo": ["2-202"], "Classification": [{"ClassificationName": "優先", "isApplicable": false,
          "AdditionalInfo": {"ItemName": "k"}}], "AdditionalInfo": {"ItemName": "cs"}},
        "ISHA": {"IshaGazetteNo": ["2-(8)-1"], "Classification": [{"ClassificationName": "表示", "isApplicable": true}],
          "AdditionalInfo": {"ItemName": "is"}},
        "AdditionalInfo": {"ItemName": "g"}},
      "Use": "solvent", "GHSinfo": "Flam. Liq. 2", "AdditionalInfo": {"ItemName": "item"}}],
    "ImpuritiesAndStabilizingAdditives": {"isPresent": true, "SubstancesAndConcentration": [{
      "SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "water"}}, "MolecularWeight": 18.015,
      "Concentration": {"NumericRangeWithUnitAndQualifier": {"UpperValue": {"ValueSymbol": "<", "Value": 0.5}, "Unit": "%"}},
      "gazetteNo": {}, "Use": "-", "GHSinfo": "dropped", "AdditionalInfo": {"ItemName": "imp"}}],
      "AdditionalInfo": {"ItemName": "ia"}},
    "AdditionalInfo": {"ItemName": "comp"}
  }
})";
  // Expected pretty output. Keys are sorted bytewise at every level, so lower-case-first keys such
  // as "gazetteNo" and "isPresent" come last, with a two-space indent. Against the input: 46
  // becomes 46.0, SE becomes a one-element list, statement FullText lists join with "\n", CASno
  // FullText becomes a list, OtherNo FullText becomes a string, Disposal loses its empty FullText,
  // the impurity's GHSinfo is gone, and the empty gazetteNo is still written.
  const char* printed = R"({
  "Composition": {
    "AdditionalInfo": {
      "ItemName": "comp"
    },
    "CompositionAndConcentration": [
      {
        "AdditionalInfo": {
          "ItemName": "item"
        },
        "Concentration": {
          "NumericRangeWithUnitAndQualifier": {
            "LowerValue": {
              "Value": 99.5,
              "ValueSymbol": ">="
            },
            "Unit": "%"
          }
        },
        "GHSinfo": "Flam. Liq. 2",
        "InChI": "InChI=1S/C2H6O",
        "InChIKey": "LFQSCWFLJHTTHZ-UHFFFAOYSA-N",
        "MolecularFormula": "C2H6O",
        "MolecularWeight": 46.0,
        "SMILES": "CCO",
        "StructuralFormula": "CH3CH2OH",
        "StructuralFormulaPathAndFileName": "f.png",
        "SubstanceIdentifiers": {
          "AdditionalInfo": {
            "ItemName": "si"
          },
          "CBI": true,
          "CommonName": {
            "OtherName": [
              "EtOH"
            ]
          },
          "SubstanceIdentity": {
            "CASno": {
              "AdditionalInfo": {
                "ItemName": "cas"
              },
              "FullText": [
                "64-17-5"
              ]
            },
            "OtherNo": [
              {
                "AdditionalInfo": {
                  "ItemName": "ec"
                },
                "FullText": "200-578-6",
                "IdentityName": "EC"
              }
            ]
          },
          "SubstanceNames": {
            "CasInventoryName": "Ethanol",
            "GenericName": "エタノール",
            "IupacName": "ethanol"
          }
        },
        "Use": "solvent",
        "gazetteNo": {
          "AdditionalInfo": {
            "ItemName": "g"
          },
          "CSCL": {
            "AdditionalInfo": {
              "ItemName": "cs"
            },
            "Classification": [
              {
                "AdditionalInfo": {
                  "ItemName": "k"
                },
                "ClassificationName": "優先",
                "isApplicable": false
              }
            ],
            "CsclGazetteNo": [
              "2-202"
            ]
          },
          "ISHA": {
            "AdditionalInfo": {
              "ItemName": "is"
            },
            "Classification": [
              {
                "ClassificationName": "表示",
                "isApplicable": true
              }
            ],
            "IshaGazetteNo": [
              "2-(8)-1"
            ]
          }
        }
      }
    ],
    "CompositionType": "単一製品",
    "ImpuritiesAndStabilizingAdditives": {
      "AdditionalInfo": {
        "ItemName": "ia"
      },
      "SubstancesAndConcentration": [
        {
          "AdditionalInfo": {
            "ItemName": "imp"
          },
          "Concentration": {
            "NumericRangeWithUnitAndQualifier": {
              "Unit": "%",
              "UpperValue": {
                "Value": 0.5,
                "ValueSymbol": "<"
              }
            }
          },
          "MolecularWeight": 18.015,
          "SubstanceIdentifiers": {
            "SubstanceNames": {
              "IupacName": "water"
            }
          },
          "Use": "-",
          "gazetteNo": {}
        }
      ],
      "isPresent": true
    },
    "SubstanceIdentifiers": {
      "CBI": false,
      "SubstanceNames": {
        "IupacName": "ethanol"
      }
    },
    "Use": "u"
  },
  "HazardIdentification": {
    "AdditionalInfo": {
      "ItemName": "hi"
    },
    "Classification": {
      "AdditionalInfo": {
        "ItemName": "c"
      },
      "EnvironmentalEffect": {
        "AdditionalInfo": {
          "ItemName": "e"
        },
        "AquaticToxicityAcute": "3",
        "AquaticToxicityChronic": "-",
        "HazardousOzoneLayer": "-"
      },
      "HealthEffect": {
        "AcuteToxicityOral": "区分外",
        "AdditionalInfo": {
          "ItemName": "h"
        },
        "AspirationHazard": "-",
        "ReproductiveToxicity": {
          "Category": "1A",
          "Lactation": "L"
        },
        "SpecificTargetOrganRE": [
          {
            "Category": "1",
            "TargetOrgan": [
              "肝臓"
            ]
          }
        ],
        "SpecificTargetOrganSE": [
          {
            "AdditionalInfo": {
              "ItemName": "se"
            },
            "Category": "3",
            "TargetOrgan": [
              "中枢神経系"
            ]
          }
        ]
      },
      "PhysicochemicalEffect": {
        "AdditionalInfo": {
          "ItemName": "p"
        },
        "FlammableLiquids": "区分2"
      }
    },
    "HazardLabelling": {
      "AdditionalInfo": {
        "ItemName": "l"
      },
      "HazardPictogram": [
        "GHS02",
        "GHS07"
      ],
      "HazardStatement": [
        {
          "FullText": "引火性の高い\n液体及び蒸気",
          "HazardStatementCode": "H225"
        }
      ],
      "OtherHazardsInfo": {
        "AdditionalInfo": {
          "ItemName": "o"
        },
        "EnvironmentalEffect": "e",
        "FullText": "a\nb",
        "HealthEffect": "h",
        "PhysicochemicalEffect": "p"
      },
      "PrecautionaryStatements": {
        "AdditionalInfo": {
          "ItemName": "ps"
        },
        "Disposal": [
          {
            "PrecautionaryStatementCode": "P501"
          }
        ],
        "Prevention": [
          {
            "FullText": "熱から遠ざける",
            "PrecautionaryStatementCode": "P210"
          }
        ],
        "Response": [
          {
            "FullText": "消火する",
            "PrecautionaryStatementCode": "P370+P378"
          }
        ],
        "Storage": [
          {
            "PrecautionaryStatementCode": "P403"
          }
        ]
      },
      "SignalWord": "危険",
      "SignificantIndicatorsAndEmergencyOverview": {
        "AdditionalInfo": {
          "ItemName": "i"
        },
        "EmergencyOverview": "o",
        "SignificantIndicators": "s"
      }
    }
  },
  "Identification": {
    "AdditionalInfo": {
      "FullText": [
        "x",
        "y"
      ]
    },
    "DomesticManufacturerInformation": {
      "CompanyName": "M",
      "EmergencyContact": [
        {
          "Phone": "119"
        }
      ]
    },
    "SpecificationNo": [
      "S-1"
    ],
    "SupplierInformation": {
      "AdditionalInfo": {
        "ItemName": "s"
      },
      "Address": "A",
      "CompanyName": "C",
      "CompanyUrl": "u",
      "Department": "D",
      "Email": "e@x",
      "EmergencyContact": [
        {
          "AdditionalInfo": {
            "ItemName": "c"
          },
          "Address": "A2",
          "CompanyName": "C2",
          "CompanyUrl": "U2",
          "Department": "D2",
          "Email": "E2",
          "Fax": "F2",
          "Name": "N2",
          "Phone": "110",
          "PostCode": "P2",
          "WorkingHours": "24h"
        }
      ],
      "Fax": "F",
      "Name": "N",
      "Phone": "03",
      "PostCode": "100-0001",
      "WorkingHours": "9-17"
    },
    "TradeProductIdentity": {
      "AdditionalInfo": {
        "FullText": [
          "t"
        ],
        "ItemName": "n"
      },
      "OtherName": [
        "Ethyl alcohol"
      ],
      "ProductNoUser": [
        "E-1"
      ],
      "TradeNameEN": "Ethanol",
      "TradeNameJP": "エタノール"
    },
    "UseAndUseAdvisedAgainst": {
      "AdditionalInfo": {
        "ItemName": "u"
      },
      "Use": [
        "solvent"
      ],
      "UseAdvisedAgainst": [
        "food"
      ]
    }
  }
})";
  // Text route: the whole sheet is read at once.
  auto from_text = read_sds(sheet);
  // Stops the test on failure, since every later step dereferences the result; the error text
  // shows where reading stopped.
  ASSERT_TRUE(from_text) << from_text.error().text();
  // schema::write followed by to_pretty does not prune, so it must match printed exactly, empty
  // impurity gazette record included.
  EXPECT_EQ(json::to_pretty(schema::write(*from_text)), printed);

  // The output step drops what is empty: here the impurity's gazette record.
  std::string pruned = printed;
  // The match includes the preceding comma, the newline and the ten-space indent of a member in
  // the impurity record. Removing the whole string leaves "Use": "-" as a correct last member,
  // with no dangling comma.
  const std::string empty_member = ",\n          \"gazetteNo\": {}";
  // Guards the erase, because erasing from position npos would throw instead of failing the check.
  ASSERT_NE(pruned.find(empty_member), std::string::npos);
  // The result is the expected output of the pruning output step: printed minus that one empty
  // member.
  pruned.erase(pruned.find(empty_member), empty_member.size());
  // testing::printed goes through the output step, which drops empty records, so it must match the
  // pruned text, not printed.
  EXPECT_EQ(testing::printed(*from_text), pruned);

  // The parsed-value route reads each section on its own.
  auto tree = json::parse(sheet);
  // Parsed-value route: the same sheet becomes a tree first, and sections are then read from its
  // nodes.
  ASSERT_TRUE(tree);
  // Each lookup below is dereferenced directly, relying on the three section keys that sheet
  // contains.
  auto& sections = tree->as_object();
  // Starts from a default root; only the three sections are filled, and the written form shows no
  // other root member.
  SdsRoot from_tree;
  // Each section node is moved into read<T>, and the tree is not used afterwards.
  auto identification = read<Identification>(std::move(*sections.find("Identification")));
  auto hazards = read<HazardIdentification>(std::move(*sections.find("HazardIdentification")));
  auto composition = read<Composition>(std::move(*sections.find("Composition")));
  // All three reads must succeed before their results are dereferenced.
  ASSERT_TRUE(identification && hazards && composition);
  // The read sections replace the defaults, so writing from_tree covers exactly what the text
  // route read.
  from_tree.Identification = std::move(*identification);
  from_tree.HazardIdentification = std::move(*hazards);
  from_tree.Composition = std::move(*composition);
  // Both routes must produce identical written output for the same sheet.
  EXPECT_EQ(json::to_pretty(schema::write(from_tree)), printed);

  // What was written reads back as the same data sheet.
  auto again = read_sds(printed);
  // The written form is fed back through the text route, and it must read without error.
  ASSERT_TRUE(again) << again.error().text();
  // Writing it again gives the same text, so the normalised output is stable under another read
  // and write.
  EXPECT_EQ(json::to_pretty(schema::write(*again)), printed);
}

}  // namespace
}  // namespace vormell::schema
