// The records of data-sheet sections 12 to 16 (ecology, disposal, transport,
// regulations, other information) on both reading routes and through the
// writers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/converter/output.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/disposal_considerations.hpp"
#include "core/schema/ecological_information.hpp"
#include "core/schema/other_information.hpp"
#include "core/schema/regulatory_information.hpp"
#include "core/schema/root.hpp"
#include "core/schema/transport_information.hpp"
#include "tests/support/record_cases.hpp"
#include "tests/support/shown.hpp"

namespace vormell::schema {
namespace {

using vormell::testing::Case;
using vormell::testing::check;
using vormell::testing::routes;

using TestInfo = EcotoxicityTestInfo;
using Ecotox = EcologicalInformationEcotoxicologicalInformation;
using Acute = EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity;
using Chronic = EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity;
using AcuteResult = EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult;
using ChronicResult = EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult;
using Persistence = EcologicalInformationPersistenceDegradability;
using Bioaccumulation = EcologicalInformationBioaccumulation;
using Bcf = EcologicalInformationBioaccumulationBioconcentrationFactor;
using Mobility = EcologicalInformationMobility;
using Adsorption = EcologicalInformationMobilityAdsorptionCoefficient;
using Ozone = EcologicalInformationHazardousOzoneLayer;

// Checks the ten-member toxicity-test record in its keyed form and its positional array form, and
// how each route reports bad input. A case with one expected text binds both routes. A case with
// two gives the text reader's answer first, with a line and column, and then the parsed-value
// reader's answer, which has no position. A duplicate key is reported at the last character of the
// second key: in {"Species":"a","Species":null} that key fills columns 16 to 24.
TEST(SectionRecordsEcology, TestInfo) {
  // Positional order, read off the full array case, is Method, TestGuidline, GLP, Species,
  // TestDuration, Result, Dose/Concentration, Unit, TestReference, AdditionalInfo. Length errors
  // point at the closing bracket: six nulls and five commas after the opening bracket fill columns
  // 2 to 30, so the bracket is at column 31. Trailing elements are reported where the first extra
  // one starts: the eleventh null begins at column 2 + 5*10 = 52.
  const Case cases[] = {
      {routes<TestInfo>, "{}", "{}"},
      {routes<TestInfo>, "[null,null,null,null,null,null,null,null,null,null]", "{}"},
      {routes<TestInfo>, "[]",
       "invalid length 0, expected struct EcotoxicityTestInfo with 10 elements at line 1 column 2"},
      {routes<TestInfo>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct EcotoxicityTestInfo with 10 elements at line 1 column 31"},
      // A toxicity test's positional form is three elements too long here.
      {routes<TestInfo>, "[null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 52",
       "invalid length 13, expected fewer elements in array"},
      {routes<TestInfo>, R"(["m","g","yes","fish","96h","LC50",1.5,"mg/L","ref",{"ItemName":"i"}])",
       R"({"AdditionalInfo":{"ItemName":"i"},"Dose/Concentration":1.5,"GLP":"yes","Method":"m","Result":"LC50","Species":"fish","TestDuration":"96h","TestGuidline":"g","TestReference":"ref","Unit":"mg/L"})"},
      // The result stands before the dose: a text in the seventh place is refused.
      {routes<TestInfo>, R"([null,null,null,null,null,null,"48",null,null,null])",
       R"(invalid type: string "48", expected f64 at line 1 column 35)"},
      {routes<TestInfo>, R"({"Dose/Concentration":48})", R"({"Dose/Concentration":48.0})"},
      {routes<TestInfo>, R"({"Dose/Concentration":48.0,"Unit":""})",
       R"({"Dose/Concentration":48.0,"Unit":""})"},
      {routes<TestInfo>, R"({"Dose/Concentration":null})", "{}"},
      {routes<TestInfo>, R"({"Dose/Concentration":true})",
       "invalid type: boolean `true`, expected f64 at line 1 column 26"},
      {routes<TestInfo>, R"({"Dose/Concentration":"48"})",
       R"(invalid type: string "48", expected f64 at line 1 column 26)"},
      // The toxicity test's own members and a corrected spelling name no member.
      {routes<TestInfo>, R"({"Gender":"m","ExposureTime":"1h","ExposureFrequency":"x","TestGuideline":"g","method":"m","Method ":"m"})",
       "{}"},
      {routes<TestInfo>, R"({"Species":"a","Species":null})",
       "duplicate field `Species` at line 1 column 24",
       "{}"},
      {routes<TestInfo>, R"({"Result":3})",
       "invalid type: integer `3`, expected a string at line 1 column 11"},
      {routes<TestInfo>, R"({"GLP":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 11"},
      {routes<TestInfo>, R"({"AdditionalInfo":"x"})",
       R"(invalid type: string "x", expected struct AdditionalInfo at line 1 column 21)"},
      {routes<TestInfo>, "5",
       "invalid type: integer `5`, expected struct EcotoxicityTestInfo at line 1 column 1"},
      // Two bad members: the parsed object meets Method first, the text Unit.
      {routes<TestInfo>, R"({"Unit":[],"Method":1})",
       "invalid type: sequence, expected a string at line 1 column 8",
       "invalid type: integer `1`, expected a string"},
      {routes<TestInfo>, R"({"Method":"m","X":[[{"a":[{}]}]]})", R"({"Method":"m"})"},
  };
  // Together the cases fix these rules. Null and absence read alike. Empty strings are kept.
  // Integers are widened to f64 and shown with a decimal point. Keys match exactly, so near
  // spellings and other casings are skipped. Unknown keys are passed over however deeply their
  // values nest. A wrong scalar is reported at its last character: the 3 in {"Result":3} sits at
  // column 11.
  check(cases);
}

// Checks the aquatic toxicity wrapper, its acute and chronic blocks and their result entries. The
// two kinds share layouts but name their own types in errors. Acute and chronic blocks take four
// positions: Category, Rationale, Result, AdditionalInfo. Result entries take four:
// ecotoxicityTestInfo, ValueType, NumericRangeWithUnitAndQualifier, AdditionalInfo. The wrapper
// takes two, acute before chronic, as "[{},[null,null,[],null]]" shows.
TEST(SectionRecordsEcology, AquaticToxicity) {
  // A missing list reads as absent, but a null inside a list is refused. So Result: null passes,
  // and Result: [null] fails at the null's last character, column 15. The test-info key matches
  // only with its lower-case first letter, and the capitalised spelling is skipped as unknown. A
  // lone FullText string inside AdditionalInfo is shown as a one-element list.
  const Case cases[] = {
      {routes<Ecotox>, "{}", "{}"},
      {routes<Ecotox>, "[]",
       "invalid length 0, expected struct EcologicalInformationEcotoxicologicalInformation with 2 "
       "elements at line 1 column 2"},
      {routes<Ecotox>, "[null]",
       "invalid length 1, expected struct EcologicalInformationEcotoxicologicalInformation with 2 "
       "elements at line 1 column 6"},
      {routes<Ecotox>, "[null,null]", "{}"},
      {routes<Ecotox>, "[null,null,null]",
       "trailing characters at line 1 column 12",
       "invalid length 3, expected fewer elements in array"},
      {routes<Ecotox>, "[{},[null,null,[],null]]",
       R"({"AquaticAcuteToxicity":{},"AquaticChronicToxicity":{"Result":[]}})"},
      {routes<Ecotox>, R"({"AquaticAcuteToxicity":5})",
       "invalid type: integer `5`, expected struct "
       "EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity at line 1 column 25"},
      // An error deep inside reaches the top unchanged.
      {routes<Ecotox>, R"({"AquaticChronicToxicity":{"Result":[{"ecotoxicityTestInfo":{"Method":5}}]}})",
       "invalid type: integer `5`, expected a string at line 1 column 71"},
      {routes<Acute>, "{}", "{}"},
      {routes<Chronic>, "{}", "{}"},
      {routes<Acute>, "[null,null,null]",
       "invalid length 3, expected struct "
       "EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicity with 4 elements at "
       "line 1 column 16"},
      {routes<Chronic>, "[null,null,null]",
       "invalid length 3, expected struct "
       "EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicity with 4 elements at "
       "line 1 column 16"},
      {routes<Acute>, R"(["1","r",[],{"ItemName":"i"}])",
       R"({"AdditionalInfo":{"ItemName":"i"},"Category":"1","Rationale":"r","Result":[]})"},
      {routes<Acute>, R"({"Category":null,"Category":"1"})",
       "duplicate field `Category` at line 1 column 27",
       R"({"Category":"1"})"},
      {routes<Acute>, R"({"category":"1","Results":[]})", "{}"},
      {routes<Acute>, R"({"Category":1})",
       "invalid type: integer `1`, expected a string at line 1 column 13"},
      {routes<Acute>, R"({"Category":""})", R"({"Category":""})"},
      {routes<Acute>, R"({"Result":null})", "{}"},
      {routes<Acute>, R"({"Result":{}})",
       "invalid type: map, expected a sequence at line 1 column 10"},
      {routes<Acute>, R"({"Result":[null]})",
       "invalid type: null, expected struct "
       "EcologicalInformationEcotoxicologicalInformationAquaticAcuteToxicityResult at line 1 "
       "column 15"},
      {routes<Chronic>, R"({"Result":[{},null]})",
       "invalid type: null, expected struct "
       "EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult at line 1 "
       "column 18"},
      {routes<Chronic>, R"({"Result":[{"ValueType":"NOEC"},[null,"EC10",null,null]]})",
       R"({"Result":[{"ValueType":"NOEC"},{"ValueType":"EC10"}]})"},
      {routes<AcuteResult>, R"([null,"x",null,null])", R"({"ValueType":"x"})"},
      {routes<ChronicResult>, "[null,null,null]",
       "invalid length 3, expected struct "
       "EcologicalInformationEcotoxicologicalInformationAquaticChronicToxicityResult with 4 "
       "elements at line 1 column 16"},
      {routes<ChronicResult>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22",
       "invalid length 5, expected fewer elements in array"},
      {routes<AcuteResult>, R"({"EcotoxicityTestInfo":{"Method":"m"}})", "{}"},
      {routes<AcuteResult>, R"(["x",null,null,null])",
       R"(invalid type: string "x", expected struct EcotoxicityTestInfo at line 1 column 4)"},
      {routes<AcuteResult>, R"([[null,null,null,"daphnia",null,null,null,null,null,null],null,null,null])",
       R"({"ecotoxicityTestInfo":{"Species":"daphnia"}})"},
      {routes<AcuteResult>, R"({"AdditionalInfo":{"FullText":"EC50 1 mg/L"},"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":1}},"ValueType":"EC50","ecotoxicityTestInfo":{}})",
       R"({"AdditionalInfo":{"FullText":["EC50 1 mg/L"]},"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":1.0}},"ValueType":"EC50","ecotoxicityTestInfo":{}})"},
      {routes<AcuteResult>, R"({"ecotoxicityTestInfo":null,"ecotoxicityTestInfo":{}})",
       "duplicate field `ecotoxicityTestInfo` at line 1 column 49",
       R"({"ecotoxicityTestInfo":{}})"},
      // Lower-case keys sort after capitals: the parsed object reports ValueType.
      {routes<ChronicResult>, R"({"ecotoxicityTestInfo":5,"ValueType":6})",
       "invalid type: integer `5`, expected struct EcotoxicityTestInfo at line 1 column 24",
       "invalid type: integer `6`, expected a string"},
  };
  // Positions are counted over the whole input, not within the inner record. In the deep-error
  // case, the 5 given for Method falls at column 71 of the outer text. The error comes from the
  // test-info reader three records down.
  check(cases);
}

// Checks the ozone, bioaccumulation, persistence and mobility records. Booleans are strict: the
// strings "true" and "false" and the integer 0 are all refused. Numbers accept exponents and signs
// and are shown as f64, so -1.5e2 becomes -150.0 and 3 becomes 3.0. A record may be given by
// position inside a keyed parent. The bioconcentration factor written as [{},{"ItemName":"b"}]
// reads an empty range first and the note second.
TEST(SectionRecordsEcology, EnvironmentalFate) {
  // Positional layouts, read off the cases. The ozone record has five elements, with
  // AnnexMontrealProtocol third and OzoneDepletionPotential fourth. Bioaccumulation has five, with
  // LogKoW second. Persistence has four: BiologicalDegradability, AbioticDegradation,
  // RapidDegradability, AdditionalInfo. The adsorption coefficient has two, KoC then Kd. Mobility
  // has four: AdsorptionCoefficient, Mobility, TestReference, AdditionalInfo.
  const Case cases[] = {
      {routes<Ozone>, "{}", "{}"},
      {routes<Ozone>, "[]",
       "invalid length 0, expected struct EcologicalInformationHazardousOzoneLayer with 5 "
       "elements at line 1 column 2"},
      {routes<Ozone>, "[null,null,null,null]",
       "invalid length 4, expected struct EcologicalInformationHazardousOzoneLayer with 5 "
       "elements at line 1 column 21"},
      {routes<Ozone>, "[null,null,null,null,null]", "{}"},
      {routes<Ozone>, "[null,null,true,0.5,null]",
       R"({"AnnexMontrealProtocol":true,"OzoneDepletionPotential":0.5})"},
      {routes<Ozone>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<Ozone>, "true",
       "invalid type: boolean `true`, expected struct EcologicalInformationHazardousOzoneLayer at "
       "line 1 column 4"},
      {routes<Ozone>, R"({"AnnexMontrealProtocol":"true"})",
       R"(invalid type: string "true", expected a boolean at line 1 column 31)"},
      {routes<Bioaccumulation>, R"({"LogKoW":3})", R"({"LogKoW":3.0})"},
      {routes<Bioaccumulation>, R"({"LogKoW":-1.5e2})", R"({"LogKoW":-150.0})"},
      {routes<Bioaccumulation>, R"({"LogKoW":"3.2"})",
       R"(invalid type: string "3.2", expected f64 at line 1 column 15)"},
      {routes<Bioaccumulation>, R"({"LogKoW":null})", "{}"},
      {routes<Bioaccumulation>, R"({"LogKoW":null,"LogKoW":2})",
       "duplicate field `LogKoW` at line 1 column 23",
       R"({"LogKoW":2.0})"},
      {routes<Bioaccumulation>, R"({"Bioaccumulation":"low","bioaccumulation":5})",
       R"({"Bioaccumulation":"low"})"},
      {routes<Bioaccumulation>, R"({"Bioaccumulation":{}})",
       "invalid type: map, expected a string at line 1 column 19"},
      {routes<Bioaccumulation>, "[null,-1,null,null,null]", R"({"LogKoW":-1.0})"},
      {routes<Bioaccumulation>, "[null,null,null,null]",
       "invalid length 4, expected struct EcologicalInformationBioaccumulation with 5 elements at "
       "line 1 column 21"},
      {routes<Bioaccumulation>, R"({"BioconcentrationFactor":[{},{"ItemName":"b"}]})",
       R"({"BioconcentrationFactor":{"AdditionalInfo":{"ItemName":"b"},"NumericRangeWithUnitAndQualifier":{}}})"},
      {routes<Bcf>, R"({"NumericRangeWithUnitAndQualifier":null,"AdditionalInfo":null})", "{}"},
      {routes<Bcf>, "[]",
       "invalid length 0, expected struct "
       "EcologicalInformationBioaccumulationBioconcentrationFactor with 2 elements at line 1 "
       "column 2"},
      {routes<Bcf>, "[null]",
       "invalid length 1, expected struct "
       "EcologicalInformationBioaccumulationBioconcentrationFactor with 2 elements at line 1 "
       "column 6"},
      {routes<Bcf>, R"({"NumericRangeWithUnitAndQualifier":"500"})",
       R"(invalid type: string "500", expected struct NumericRangeWithUnitAndQualifier at line 1 )"
       R"(column 41)"},
      {routes<Persistence>, R"({"RapidDegradability":false})", R"({"RapidDegradability":false})"},
      {routes<Persistence>, R"({"RapidDegradability":"false"})",
       R"(invalid type: string "false", expected a boolean at line 1 column 29)"},
      {routes<Persistence>, R"({"RapidDegradability":0})",
       "invalid type: integer `0`, expected a boolean at line 1 column 23"},
      {routes<Persistence>, R"(["ready","none",true,null])",
       R"({"AbioticDegradation":"none","BiologicalDegradability":"ready","RapidDegradability":true})"},
      {routes<Persistence>, R"(["ready"])",
       "invalid length 1, expected struct EcologicalInformationPersistenceDegradability with 4 "
       "elements at line 1 column 9"},
      {routes<Adsorption>, R"({"KOC":{},"koc":{},"KD":{}})", "{}"},
      {routes<Adsorption>, R"({"KoC":{},"Kd":null})", R"({"KoC":{}})"},
      {routes<Adsorption>, R"({"KoC":12})",
       "invalid type: integer `12`, expected struct NumericRangeWithUnitAndQualifier at line 1 "
       "column 9"},
      {routes<Adsorption>, R"({"Kd":3.5})",
       "invalid type: floating point `3.5`, expected struct NumericRangeWithUnitAndQualifier at "
       "line 1 column 9"},
      {routes<Adsorption>, "[5,null]",
       "invalid type: integer `5`, expected struct NumericRangeWithUnitAndQualifier at line 1 "
       "column 2"},
      {routes<Adsorption>, "[[],null]",
       "invalid length 0, expected struct NumericRangeWithUnitAndQualifier with 5 elements at "
       "line 1 column 3"},
      {routes<Adsorption>, "[null]",
       "invalid length 1, expected struct EcologicalInformationMobilityAdsorptionCoefficient with "
       "2 elements at line 1 column 6"},
      {routes<Mobility>, R"([{"KoC":null},"low","ref",{"ItemName":"i"}])",
       R"({"AdditionalInfo":{"ItemName":"i"},"AdsorptionCoefficient":{},"Mobility":"low","TestReference":"ref"})"},
      {routes<Mobility>, R"({"AdsorptionCoefficient":"x"})",
       R"(invalid type: string "x", expected struct )"
       R"(EcologicalInformationMobilityAdsorptionCoefficient at line 1 column 28)"},
      {routes<Mobility>, "[null,null,null]",
       "invalid length 3, expected struct EcologicalInformationMobility with 4 elements at line 1 "
       "column 16"},
  };
  // The adsorption keys match case exactly, so KOC, koc and KD are skipped. Each coefficient must
  // be a range record or its five-element array. A bare number is refused, and the message names
  // its kind, integer or floating point. A coefficient whose only member is null is still shown as
  // {} where it stands inside mobility.
  check(cases);
}

TEST(SectionRecordsEcology, Items) {
  // Length errors count only what was read. Eight nulls and seven commas after the opening bracket
  // fill columns 2 to 40, so the closing bracket sits at column 41. Ten nulls fail at column 47,
  // where the tenth element starts (2 + 5*9). SubstanceIdentifiers read by position put CBI fourth
  // of five.
  const Case cases[] = {
      {routes<EcologicalInformation>, "{}", "{}"},
      {routes<EcologicalInformation>, "[]",
       "invalid length 0, expected struct EcologicalInformation with 9 elements at line 1 column 2"},
      {routes<EcologicalInformation>, "[null,null,null,null,null,null,null,null,null]", "{}"},
      {routes<EcologicalInformation>, R"(["x",null,null,null,null,null,null,null,null])",
       R"({"CompositionType":"x"})"},
      {routes<EcologicalInformation>, "[null,null,null,null,null,null,null,null]",
       "invalid length 8, expected struct EcologicalInformation with 9 elements at line 1 column "
       "41"},
      {routes<EcologicalInformation>, "[null,null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 47",
       "invalid length 10, expected fewer elements in array"},
      {routes<EcologicalInformation>, R"({"CompositionType":null,"CompositionType":"x"})",
       "duplicate field `CompositionType` at line 1 column 41",
       R"({"CompositionType":"x"})"},
      {routes<EcologicalInformation>, R"({"compositionType":"x"})", "{}"},
      {routes<EcologicalInformation>, R"({"Composition\u0054ype":"x"})",
       R"({"CompositionType":"x"})"},
      {routes<EcologicalInformation>, R"({"CompositionType":1})",
       "invalid type: integer `1`, expected a string at line 1 column 20"},
      {routes<EcologicalInformation>, R"({"CompositionType":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 19"},
      {routes<EcologicalInformation>, R"({"CompositionType":"","AdditionalEcotoxInformation":""})",
       R"({"AdditionalEcotoxInformation":"","CompositionType":""})"},
      {routes<EcologicalInformation>, R"({"Mobility":"low"})",
       R"(invalid type: string "low", expected struct EcologicalInformationMobility at line 1 )"
       R"(column 17)"},
      {routes<EcologicalInformation>, R"({"Mobility":{"Mobility":"low"}})",
       R"({"Mobility":{"Mobility":"low"}})"},
      {routes<EcologicalInformation>, R"({"SubstanceIdentifiers":5})",
       "invalid type: integer `5`, expected struct SubstanceIdentifiers at line 1 column 25"},
      {routes<EcologicalInformation>, R"({"SubstanceIdentifiers":[null,null,null,true,null]})",
       R"({"SubstanceIdentifiers":{"CBI":true}})"},
      {routes<EcologicalInformation>, R"({"Bioaccumulation":{"BioconcentrationFactor":{"NumericRangeWithUnitAndQualifier":null,"AdditionalInfo":null}}})",
       R"({"Bioaccumulation":{"BioconcentrationFactor":{}}})"},
      {routes<EcologicalInformation>, R"({"PersistenceDegradability":{"RapidDegradability":1}})",
       "invalid type: integer `1`, expected a boolean at line 1 column 51"},
      {routes<EcologicalInformation>, R"({"HazardousOzoneLayer":[]})",
       "invalid length 0, expected struct EcologicalInformationHazardousOzoneLayer with 5 "
       "elements at line 1 column 25"},
      {routes<EcologicalInformation>, R"({"EcotoxicologicalInformation":"x"})",
       R"(invalid type: string "x", expected struct )"
       R"(EcologicalInformationEcotoxicologicalInformation at line 1 column 34)"},
  };
  // A container in place of a string is reported at the column just before its opening bracket. In
  // {"CompositionType":["a"]} the colon is at column 19, and that is the column given. A scalar in
  // the same place is reported at its own last character, as the integer 1 at column 20 shows.
  check(cases);
}

// Checks the disposal section. Its FullText member takes a string, an array of strings or null. It
// joins array entries with newlines, drops empty entries, and treats a wholly empty value as
// absent, so ["",""] and "" leave no member. The two waste lists are plain string sequences: empty
// strings inside them are kept, a lone string is refused, and so is a null entry.
TEST(SectionRecordsDisposal, Section) {
  using R = DisposalConsiderations;
  // Positional order is FullText, ProductWaste, PackagingWaste, AdditionalInfo. Both "[]" and
  // ["x"] give length 1, at their closing brackets, columns 2 and 5. [true] is refused in the
  // FullText reader's own wording, at the end of true. A two-position AdditionalInfo array puts
  // ItemName first.
  const Case cases[] = {
      {routes<R>, "{}", "{}"},
      {routes<R>, R"({"fullText":"x","FULLTEXT":"y","fulltext":"z"})", "{}"},
      // The first member is tolerant: a short array is reported at the second.
      {routes<R>, "[]",
       "invalid length 1, expected struct DisposalConsiderations with 4 elements at line 1 column "
       "2"},
      {routes<R>, R"(["x"])",
       "invalid length 1, expected struct DisposalConsiderations with 4 elements at line 1 column "
       "5"},
      {routes<R>, "[true]",
       "invalid type: boolean `true`, expected a string, an array of strings, or null at line 1 "
       "column 5"},
      {routes<R>, "[null,null,null,null]", "{}"},
      {routes<R>, R"(["",[],null,null])", R"({"ProductWaste":[]})"},
      {routes<R>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22",
       "invalid length 5, expected fewer elements in array"},
      {routes<R>, R"({"FullText":["a","","b"]})", R"({"FullText":"a\nb"})"},
      {routes<R>, R"({"FullText":["",""],"PackagingWaste":null})", "{}"},
      {routes<R>, R"({"FullText":""})", "{}"},
      {routes<R>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 "
       "column 13"},
      {routes<R>, R"({"FullText":["a",null]})",
       "invalid type: null, expected a string at line 1 column 21"},
      {routes<R>, R"({"FullText":null,"FullText":"x"})",
       "duplicate field `FullText` at line 1 column 27",
       R"({"FullText":"x"})"},
      {routes<R>, R"({"ProductWaste":"x"})",
       R"(invalid type: string "x", expected a sequence at line 1 column 19)"},
      {routes<R>, R"({"ProductWaste":["","x"],"PackagingWaste":["x","x"]})",
       R"({"PackagingWaste":["x","x"],"ProductWaste":["","x"]})"},
      {routes<R>, R"({"PackagingWaste":[null]})",
       "invalid type: null, expected a string at line 1 column 23"},
      {routes<R>, R"({"AdditionalInfo":[]})",
       "invalid length 0, expected struct AdditionalInfo with 2 elements at line 1 column 20"},
      {routes<R>, R"({"AdditionalInfo":["n"]})", R"({"AdditionalInfo":{"ItemName":"n"}})"},
      {routes<R>, R"({"ProductWaste":1,"FullText":2})",
       "invalid type: integer `1`, expected a sequence at line 1 column 17",
       "invalid type: integer `2`, expected a string, an array of strings, or null"},
      {routes<R>, "7",
       "invalid type: integer `7`, expected struct DisposalConsiderations at line 1 column 1"},
      {routes<R>, R"("x")",
       R"(invalid type: string "x", expected struct DisposalConsiderations at line 1 column 3)"},
  };
  // The text reader meets ProductWaste first, since it comes first in the text. The parsed-value
  // reader, whose keys sort F before P, meets FullText first. A scalar given for the whole section
  // is refused with the struct's name, at the scalar's last character, as "x" at column 3 shows.
  check(cases);
  // A model answer's null section is refused: only the data sheet's reader
  // takes null for an absent member.
  EXPECT_EQ(vormell::testing::via_tree<R>("null"), "invalid type: null, expected struct DisposalConsiderations");
}

// Checks the transport regulation entries. The international name entry has eight positions:
// TransportationType, FullText, UnNo, ProperShippingName, DangerReleasingSubstance, PackingGroup,
// SubsidiaryRisk, AdditionalInfo. Its FullText takes the same inputs as disposal's and is shown as
// one newline-joined string, so ["a","","b"] becomes "a\nb". UnNo is text only: the number 1203 is
// refused, and an empty UnNo is kept.
TEST(SectionRecordsTransport, RegulationEntries) {
  using Name = TransportInformationInternationalRegulationsRegulationName;
  using International = TransportInformationInternationalRegulations;
  using Domestic = TransportInformationDomesticRegulations;
  // The domestic entry has five positions: TransportationType, LegislationName, FullText, Erg,
  // AdditionalInfo. The reported length passes over the optional third member. One element gives
  // 1, two and three elements both give 3, and four give 4. Each error sits at the closing
  // bracket, for example column 9 for ["a","b"].
  const Case cases[] = {
      {routes<Name>, "{}", "{}"},
      {routes<Name>, "[]",
       "invalid length 0, expected struct "
       "TransportInformationInternationalRegulationsRegulationName with 8 elements at line 1 "
       "column 2"},
      // The missing FullText is skipped: one or two elements fail at the third.
      {routes<Name>, R"(["road"])",
       "invalid length 2, expected struct "
       "TransportInformationInternationalRegulationsRegulationName with 8 elements at line 1 "
       "column 8"},
      {routes<Name>, R"(["road","x"])",
       "invalid length 2, expected struct "
       "TransportInformationInternationalRegulationsRegulationName with 8 elements at line 1 "
       "column 12"},
      {routes<Name>, R"(["sea",["a","","b"],"1203","GASOLINE","d","II","s",null])",
       R"({"DangerReleasingSubstance":"d","FullText":"a\nb","PackingGroup":"II","ProperShippingName":"GASOLINE","SubsidiaryRisk":"s","TransportationType":"sea","UnNo":"1203"})"},
      {routes<Name>, "[null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 42",
       "invalid length 9, expected fewer elements in array"},
      {routes<Name>, R"({"FullText":""})", "{}"},
      {routes<Name>, R"({"FullText":[]})", "{}"},
      {routes<Name>, R"({"FullText":[""]})", "{}"},
      {routes<Name>, R"({"FullText":[null]})",
       "invalid type: null, expected a string at line 1 column 17"},
      {routes<Name>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 "
       "column 13"},
      {routes<Name>, R"({"FullText":{}})",
       "invalid type: map, expected a string, an array of strings, or null at line 1 column 14"},
      {routes<Name>, R"({"UnNo":""})", R"({"UnNo":""})"},
      {routes<Name>, R"({"UnNo":null})", "{}"},
      {routes<Name>, R"({"UnNo":1203})",
       "invalid type: integer `1203`, expected a string at line 1 column 12"},
      {routes<Name>, R"({"UnNo":null,"UnNo":"1203"})",
       "duplicate field `UnNo` at line 1 column 19",
       R"({"UnNo":"1203"})"},
      {routes<Name>, R"({"UNNo":"1","unNo":"2","X":1,"X":2})", "{}"},
      {routes<International>, "{}", "{}"},
      {routes<International>, "[]",
       "invalid length 0, expected struct TransportInformationInternationalRegulations with 4 "
       "elements at line 1 column 2"},
      {routes<International>, R"({"RegulationName":"UN"})",
       R"(invalid type: string "UN", expected a sequence at line 1 column 22)"},
      {routes<International>, R"({"RegulationName":[null]})",
       "invalid type: null, expected struct "
       "TransportInformationInternationalRegulationsRegulationName at line 1 column 23"},
      {routes<International>, R"({"Marine Pollutant":"x","MarinePollutant":"no"})",
       R"({"MarinePollutant":"no"})"},
      {routes<International>, R"([[{"UnNo":"1"}],"no","",null])",
       R"({"MarinePollutant":"no","RegulationName":[{"UnNo":"1"}],"TransportInBulkSubstanceName":""})"},
      {routes<Domestic>, "{}", "{}"},
      {routes<Domestic>, R"({"FullText":["a","","b"],"LegislationName":""})",
       R"({"FullText":"a\nb","LegislationName":""})"},
      {routes<Domestic>, R"({"FullText":""})", "{}"},
      {routes<Domestic>, R"({"Erg":128})",
       "invalid type: integer `128`, expected a string at line 1 column 10"},
      {routes<Domestic>, R"({"TransportationType":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 22"},
      {routes<Domestic>, R"({"ERG":"x","erg":"y"})", "{}"},
      {routes<Domestic>, R"({"Erg":"1","Erg":"2"})",
       "duplicate field `Erg` at line 1 column 16",
       R"({"Erg":"2"})"},
      {routes<Domestic>, "[]",
       "invalid length 0, expected struct TransportInformationDomesticRegulations with 5 elements "
       "at line 1 column 2"},
      {routes<Domestic>, R"(["a"])",
       "invalid length 1, expected struct TransportInformationDomesticRegulations with 5 elements "
       "at line 1 column 5"},
      {routes<Domestic>, R"(["a","b"])",
       "invalid length 3, expected struct TransportInformationDomesticRegulations with 5 elements "
       "at line 1 column 9"},
      {routes<Domestic>, R"(["a","b","c"])",
       "invalid length 3, expected struct TransportInformationDomesticRegulations with 5 elements "
       "at line 1 column 13"},
      {routes<Domestic>, R"(["a","b","c","d"])",
       "invalid length 4, expected struct TransportInformationDomesticRegulations with 5 elements "
       "at line 1 column 17"},
      {routes<Domestic>, R"(["road","law",["x","y"],"e",null])",
       R"({"Erg":"e","FullText":"x\ny","LegislationName":"law","TransportationType":"road"})"},
      {routes<Domestic>, R"({"TransportationType":1,"Erg":2})",
       "invalid type: integer `1`, expected a string at line 1 column 23",
       "invalid type: integer `2`, expected a string"},
  };
  // The international wrapper has four positions: RegulationName, MarinePollutant,
  // TransportInBulkSubstanceName, AdditionalInfo. RegulationName must be a list of name entries,
  // so a lone string is refused. Keys that differ in case or spacing, such as ERG, erg or Marine
  // Pollutant, are skipped. Repeating an unknown key raises no duplicate error on either route.
  check(cases);
}

// Checks the special-precaution and special-provision entries, then the whole transport section.
// Both entries take three positions: TransportationType, FullText, AdditionalInfo. Unlike the
// regulation entries, these keep FullText as a list. A lone string becomes a one-element list,
// empty entries are dropped, and a list of only empty strings leaves the member absent.
TEST(SectionRecordsTransport, SpecialEntriesAndSection) {
  using Precaution = TransportInformationSpecialPrecautionUser;
  using Provisions = TransportInformationSpecialProvisions;
  using T = TransportInformation;
  // A one-element entry reports length 2, and so does ["a","b"], at column 9. The section has six
  // positions: four list members, then AccidentalReleaseMeasures, then AdditionalInfo, as the
  // all-empty array shows. Near-miss keys such as AccidentalReleaseMeasure, SpecialProvision and
  // Regulations are skipped.
  const Case cases[] = {
      {routes<Provisions>, "{}", "{}"},
      {routes<Provisions>, R"(["x"])",
       "invalid length 2, expected struct TransportInformationSpecialProvisions with 3 elements "
       "at line 1 column 5"},
      {routes<Precaution>, R"(["x"])",
       "invalid length 2, expected struct TransportInformationSpecialPrecautionUser with 3 "
       "elements at line 1 column 5"},
      {routes<Provisions>, R"(["a","b"])",
       "invalid length 2, expected struct TransportInformationSpecialProvisions with 3 elements "
       "at line 1 column 9"},
      {routes<Provisions>, R"(["x",null,null])", R"({"TransportationType":"x"})"},
      {routes<Provisions>, R"(["x","",null])", R"({"TransportationType":"x"})"},
      {routes<Precaution>, "[null,null,null,null]",
       "trailing characters at line 1 column 17",
       "invalid length 4, expected fewer elements in array"},
      {routes<Precaution>, "[]",
       "invalid length 0, expected struct TransportInformationSpecialPrecautionUser with 3 "
       "elements at line 1 column 2"},
      {routes<Provisions>, R"({"FullText":"x"})", R"({"FullText":["x"]})"},
      {routes<Provisions>, R"({"FullText":["x",""]})", R"({"FullText":["x"]})"},
      {routes<Provisions>, R"({"FullText":["",""]})", "{}"},
      {routes<Provisions>, R"({"FullText":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 14"},
      {routes<Provisions>, R"({"FullText":false})",
       "invalid type: boolean `false`, expected a string, an array of strings, or null at line 1 "
       "column 17"},
      {routes<Precaution>, R"({"TransportationType":"air","FullText":["a","b"],"AdditionalInfo":{}})",
       R"({"AdditionalInfo":{},"FullText":["a","b"],"TransportationType":"air"})"},
      {routes<Provisions>, R"({"TransportationType":"air","FullText":["a","b"],"AdditionalInfo":{}})",
       R"({"AdditionalInfo":{},"FullText":["a","b"],"TransportationType":"air"})"},
      {routes<T>, "{}", "{}"},
      {routes<T>, R"({"AccidentalReleaseMeasure":"x","SpecialProvision":[],"Regulations":[]})",
       "{}"},
      {routes<T>, "[]",
       "invalid length 0, expected struct TransportInformation with 6 elements at line 1 column 2"},
      {routes<T>, "[null,null,null,null,null]",
       "invalid length 5, expected struct TransportInformation with 6 elements at line 1 column 26"},
      {routes<T>, "[[],[],[],[],\"\",{}]",
       R"({"AccidentalReleaseMeasures":"","AdditionalInfo":{},"DomesticRegulations":[],"InternationalRegulations":[],"SpecialPrecautionUser":[],"SpecialProvisions":[]})"},
      {routes<T>, R"({"AccidentalReleaseMeasures":{}})",
       "invalid type: map, expected a string at line 1 column 29"},
      {routes<T>, R"({"DomesticRegulations":{}})",
       "invalid type: map, expected a sequence at line 1 column 23"},
      {routes<T>, R"({"InternationalRegulations":[null]})",
       "invalid type: null, expected struct TransportInformationInternationalRegulations at line "
       "1 column 33"},
      {routes<T>, R"({"SpecialProvisions":[null]})",
       "invalid type: null, expected struct TransportInformationSpecialProvisions at line 1 "
       "column 26"},
      {routes<T>, R"({"SpecialPrecautionUser":{"FullText":"x"}})",
       "invalid type: map, expected a sequence at line 1 column 25"},
      // Two bad members: the text meets SpecialProvisions first, the parsed
      // object AccidentalReleaseMeasures.
      {routes<T>, R"({"SpecialProvisions":5,"AccidentalReleaseMeasures":7})",
       "invalid type: integer `5`, expected a sequence at line 1 column 22",
       "invalid type: integer `7`, expected a string"},
      {routes<T>, R"({"InternationalRegulations":[{"RegulationName":[{"PackingGroup":2}]}]})",
       "invalid type: integer `2`, expected a string at line 1 column 65"},
  };
  // Each route stops at its first failure, and the message names only that member. An error deep
  // in nested lists gives the column of the bad value in the whole text: the 2 given for
  // PackingGroup lies at column 65.
  check(cases);
  // The parsed-value reader refuses a null section here too, and its message carries no position.
  EXPECT_EQ(vormell::testing::via_tree<T>("null"), "invalid type: null, expected struct TransportInformation");
}

// Checks the PRTR and PDSCA records. Both use a two-element outer layout with Composition first,
// and seven-element components whose second position differs: Classification for PRTR,
// RegulationName for PDSCA. Both put isApplicable fourth, a strict boolean spelled with a
// lower-case i, so IsApplicable is skipped. Concentration is a one-element wrapper around a range.
TEST(SectionRecordsRegulatory, PrtrAndPdsca) {
  using Prtr = RegulatoryInformationPRTRLaw;
  using Pdsca = RegulatoryInformationPDSCA;
  using PrtrItem = RegulatoryInformationPRTRLawComposition;
  using PdscaItem = RegulatoryInformationPDSCAComposition;
  using PrtrConc = RegulatoryInformationPRTRLawCompositionConcentration;
  using PdscaConc = RegulatoryInformationPDSCACompositionConcentration;
  // Composition follows the list rules. An empty list is kept and shown, null is absent, and a map
  // is refused. A null or string entry inside the list is refused at that entry, for example the
  // "x" ending at column 22. Non-ASCII values such as the implementation date come back unchanged.
  const Case cases[] = {
      {routes<Prtr>, "{}", "{}"},
      {routes<Pdsca>, "{}", "{}"},
      {routes<PrtrItem>, "{}", "{}"},
      {routes<PdscaItem>, "{}", "{}"},
      {routes<PrtrConc>, "{}", "{}"},
      {routes<PdscaConc>, "{}", "{}"},
      {routes<Prtr>, R"({"Composition":[]})", R"({"Composition":[]})"},
      {routes<Prtr>, R"({"Composition":null})", "{}"},
      {routes<Prtr>, R"({"Composition":{"JPSNo":"1"}})",
       "invalid type: map, expected a sequence at line 1 column 15"},
      {routes<Prtr>, R"({"Composition":[null]})",
       "invalid type: null, expected struct RegulatoryInformationPRTRLawComposition at line 1 "
       "column 20"},
      {routes<Pdsca>, R"({"Composition":[{},"x"]})",
       R"(invalid type: string "x", expected struct RegulatoryInformationPDSCAComposition at )"
       R"(line 1 column 22)"},
      {routes<Prtr>, "[]",
       "invalid length 0, expected struct RegulatoryInformationPRTRLaw with 2 elements at line 1 "
       "column 2"},
      {routes<Pdsca>, "[[]]",
       "invalid length 1, expected struct RegulatoryInformationPDSCA with 2 elements at line 1 "
       "column 4"},
      {routes<Pdsca>, "[[],null,null]",
       "trailing characters at line 1 column 10",
       "invalid length 3, expected fewer elements in array"},
      // Each component has keys the other lacks.
      {routes<PrtrItem>, R"({"RegulationName":"x","JPSNo":"1-1"})", R"({"JPSNo":"1-1"})"},
      {routes<PdscaItem>, R"({"RegulationName":"x","JPSNo":"1-1"})", R"({"RegulationName":"x"})"},
      {routes<PrtrItem>, R"([null,"c",null,null,null,null,null])", R"({"Classification":"c"})"},
      {routes<PdscaItem>, R"([null,"c",null,null,null,null,null])", R"({"RegulationName":"c"})"},
      {routes<PrtrItem>, "[null,null,null,1,null,null,null]",
       "invalid type: integer `1`, expected a boolean at line 1 column 17"},
      {routes<PdscaItem>, "[null,null,null,false,null,null,null]", R"({"isApplicable":false})"},
      {routes<PrtrItem>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct RegulatoryInformationPRTRLawComposition with 7 elements "
       "at line 1 column 31"},
      {routes<PdscaItem>, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct RegulatoryInformationPDSCAComposition with 7 elements "
       "at line 1 column 31"},
      {routes<PrtrItem>, "[null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 37",
       "invalid length 8, expected fewer elements in array"},
      {routes<PrtrItem>, R"({"IsApplicable":"x","isApplicable":null})", "{}"},
      {routes<PrtrItem>, R"({"isApplicable":"true"})",
       R"(invalid type: string "true", expected a boolean at line 1 column 22)"},
      {routes<PdscaItem>, R"({"isApplicable":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 17"},
      {routes<PrtrItem>, R"({"JPSNo":5})",
       "invalid type: integer `5`, expected a string at line 1 column 10"},
      {routes<PrtrItem>, R"({"JPSNo":"","ImplementationDate":"2023年4月1日"})",
       R"({"ImplementationDate":"2023年4月1日","JPSNo":""})"},
      {routes<PrtrItem>, R"({"isApplicable":null,"isApplicable":true})",
       "duplicate field `isApplicable` at line 1 column 35",
       R"({"isApplicable":true})"},
      // A bare range in place of the wrapper names no member of it.
      {routes<PrtrItem>, R"({"Concentration":{"ExactValue":{"Value":1},"Unit":"%"}})",
       R"({"Concentration":{}})"},
      {routes<PrtrItem>, R"({"Concentration":5})",
       "invalid type: integer `5`, expected struct "
       "RegulatoryInformationPRTRLawCompositionConcentration at line 1 column 18"},
      {routes<PdscaItem>, R"({"Concentration":"1%"})",
       R"(invalid type: string "1%", expected struct )"
       R"(RegulatoryInformationPDSCACompositionConcentration at line 1 column 21)"},
      // Two bad members: the parsed object meets the capitalised key first.
      {routes<PrtrItem>, R"({"isApplicable":"y","SubstanceIdentifiers":5})",
       R"(invalid type: string "y", expected a boolean at line 1 column 19)",
       "invalid type: integer `5`, expected struct SubstanceIdentifiers"},
      {routes<PrtrItem>, R"({"isApplicable":"y","AdditionalInfo":"x"})",
       R"(invalid type: string "y", expected a boolean at line 1 column 19)",
       R"(invalid type: string "x", expected struct AdditionalInfo)"},
      {routes<PrtrConc>, "[]",
       "invalid length 0, expected struct RegulatoryInformationPRTRLawCompositionConcentration "
       "with 1 element at line 1 column 2"},
      {routes<PdscaConc>, "[]",
       "invalid length 0, expected struct RegulatoryInformationPDSCACompositionConcentration with "
       "1 element at line 1 column 2"},
      {routes<PrtrConc>, "[null]", "{}"},
      {routes<PrtrConc>, "[null,null]",
       "trailing characters at line 1 column 7",
       "invalid length 2, expected fewer elements in array"},
      {routes<PrtrConc>, "[[null,null,null,null,null]]",
       R"({"NumericRangeWithUnitAndQualifier":{}})"},
      {routes<PdscaConc>, R"({"NumericRangeWithUnitAndQualifier":null,"NumericRangeWithUnitAndQualifier":{}})",
       "duplicate field `NumericRangeWithUnitAndQualifier` at line 1 column 75",
       R"({"NumericRangeWithUnitAndQualifier":{}})"},
  };
  // A wrapper's array form needs exactly one element. [] reports length 0, and the message says
  // element in the singular. A second element is trailing on the text route and a length error on
  // the parsed-value route. [null] and a wrapper whose only member is null both read as empty.
  check(cases);
}

// Checks the ISHA and other-legislation chains, from section through law or rule list, rule and
// component down to the concentration wrapper. The ISHA list key is ISHAregulation with a small r,
// so ISHARegulation is skipped whatever it holds, even a number. A law has two positions. Rules
// have three. Components have six, with Classification, isApplicable, ImplementationDate and
// Concentration second to fifth, as the full ISHA array shows.
TEST(SectionRecordsRegulatory, IshaAndOtherLegislation) {
  using Isha = RegulatoryInformationISHA;
  using Other = RegulatoryInformationOtherLegislation;
  using Law = RegulatoryInformationOtherLegislationLegislation;
  using IshaRule = RegulatoryInformationISHAISHAregulation;
  using OtherRule = RegulatoryInformationOtherLegislationLegislationRegulations;
  using IshaItem = RegulatoryInformationISHAISHAregulationComposition;
  using OtherItem = RegulatoryInformationOtherLegislationLegislationRegulationsComposition;
  using IshaConc = RegulatoryInformationISHAISHAregulationCompositionConcentration;
  using OtherConc = RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration;
  // A rule given as [null,null] reports length 2 at its closing bracket, column 11. A
  // concentration wrapper of [null], or one whose range is null, is empty. [{}] yields an empty
  // range that is kept and shown.
  const Case cases[] = {
      {routes<Isha>, "{}", "{}"},
      {routes<Isha>, R"({"ISHARegulation":5})", "{}"},
      {routes<Isha>, "[]",
       "invalid length 0, expected struct RegulatoryInformationISHA with 2 elements at line 1 "
       "column 2"},
      {routes<Isha>, "[null,null]", "{}"},
      {routes<Isha>, R"({"ISHAregulation":[null]})",
       "invalid type: null, expected struct RegulatoryInformationISHAISHAregulation at line 1 "
       "column 23"},
      {routes<Other>, "5",
       "invalid type: integer `5`, expected struct RegulatoryInformationOtherLegislation at line "
       "1 column 1"},
      {routes<Other>, R"({"Legislation":[]})", R"({"Legislation":[]})"},
      {routes<Other>, R"({"Legislation":[null]})",
       "invalid type: null, expected struct RegulatoryInformationOtherLegislationLegislation at "
       "line 1 column 20"},
      {routes<Law>, "{}", "{}"},
      {routes<Law>, "[null,null,null]",
       "trailing characters at line 1 column 12",
       "invalid length 3, expected fewer elements in array"},
      {routes<Law>, "[null]",
       "invalid length 1, expected struct RegulatoryInformationOtherLegislationLegislation with 2 "
       "elements at line 1 column 6"},
      // The law has no note of its own: the key is passed over whatever it holds.
      {routes<Law>, R"({"AdditionalInfo":5,"LegislationName":"消防法"})",
       R"({"LegislationName":"消防法"})"},
      {routes<Law>, R"({"LegislationName":["a"]})",
       "invalid type: sequence, expected a string at line 1 column 19"},
      {routes<Law>, R"({"Regulations":{}})",
       "invalid type: map, expected a sequence at line 1 column 15"},
      {routes<Law>, R"({"Regulation":{},"Regulations":[]})", R"({"Regulations":[]})"},
      {routes<IshaRule>, "{}", "{}"},
      {routes<OtherRule>, "{}", "{}"},
      {routes<IshaRule>, "[null,null]",
       "invalid length 2, expected struct RegulatoryInformationISHAISHAregulation with 3 elements "
       "at line 1 column 11"},
      {routes<OtherRule>, "[null,null]",
       "invalid length 2, expected struct "
       "RegulatoryInformationOtherLegislationLegislationRegulations with 3 elements at line 1 "
       "column 11"},
      {routes<IshaRule>, R"({"Composition":null,"Composition":[]})",
       "duplicate field `Composition` at line 1 column 33",
       R"({"Composition":[]})"},
      {routes<IshaRule>, R"({"Composition":[null]})",
       "invalid type: null, expected struct RegulatoryInformationISHAISHAregulationComposition at "
       "line 1 column 20"},
      {routes<OtherRule>, R"({"Composition":[null]})",
       "invalid type: null, expected struct "
       "RegulatoryInformationOtherLegislationLegislationRegulationsComposition at line 1 column 20"},
      {routes<IshaItem>, "[null,null,null,null,null]",
       "invalid length 5, expected struct RegulatoryInformationISHAISHAregulationComposition with "
       "6 elements at line 1 column 26"},
      {routes<OtherItem>, "[null,null,null,null,null]",
       "invalid length 5, expected struct "
       "RegulatoryInformationOtherLegislationLegislationRegulationsComposition with 6 elements at "
       "line 1 column 26"},
      {routes<OtherItem>, "[null,null,null,null,null,null]", "{}"},
      {routes<IshaItem>, R"([null,"c",true,"d",[null],null])",
       R"({"Classification":"c","Concentration":{},"ImplementationDate":"d","isApplicable":true})"},
      {routes<IshaItem>, R"({"isApplicable":null})", "{}"},
      {routes<OtherItem>, R"({"isApplicable":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 17"},
      {routes<IshaItem>, R"({"isApplicable":"true"})",
       R"(invalid type: string "true", expected a boolean at line 1 column 22)"},
      {routes<IshaItem>, R"({"IsApplicable":true})", "{}"},
      {routes<IshaItem>, R"({"Classification":5,"isApplicable":1})",
       "invalid type: integer `5`, expected a string at line 1 column 19"},
      {routes<OtherItem>, R"({"isApplicable":1,"Classification":5})",
       "invalid type: integer `1`, expected a boolean at line 1 column 17",
       "invalid type: integer `5`, expected a string"},
      {routes<IshaItem>, R"({"Concentration":5})",
       "invalid type: integer `5`, expected struct "
       "RegulatoryInformationISHAISHAregulationCompositionConcentration at line 1 column 18"},
      {routes<IshaConc>, "[{}]", R"({"NumericRangeWithUnitAndQualifier":{}})"},
      {routes<IshaConc>, R"({"NumericRangeWithUnitAndQualifier":{}})",
       R"({"NumericRangeWithUnitAndQualifier":{}})"},
      {routes<IshaConc>, "[null]", "{}"},
      {routes<IshaConc>, R"({"NumericRangeWithUnitAndQualifier":null})", "{}"},
      {routes<OtherConc>, "[]",
       "invalid length 0, expected struct "
       "RegulatoryInformationOtherLegislationLegislationRegulationsCompositionConcentration with "
       "1 element at line 1 column 2"},
      {routes<IshaConc>, "[null,null]",
       "trailing characters at line 1 column 7",
       "invalid length 2, expected fewer elements in array"},
  };
  // Here each route reads keys in its own order. With Classification before isApplicable in the
  // text, both routes fail on Classification, because it also sorts first. With the keys reversed,
  // the text reader fails on isApplicable while the parsed object still meets Classification
  // first, hence the two expectations.
  check(cases);
}

// Checks the regulatory section, five positions in the order PRTRLaw, ISHA, PDSCA,
// OtherLegislation, AdditionalInfo, as the nested array case shows. Its first element gives
// PRTRLaw one empty component. The second gives one ISHA rule whose six-null component reads as
// {}. The third leaves PDSCA absent. The fourth gives an empty Legislation list.
TEST(SectionRecordsRegulatory, Section) {
  using R = RegulatoryInformation;
  // The duplicate ISHA key fails on the text route at the end of the second key, column 17; the
  // parsed object keeps one value and shows {}. When two members are bad, the text meets PRTRLaw
  // first, and the parsed object, with its sorted keys, meets AdditionalInfo first.
  const Case cases[] = {
      {routes<R>, "{}", "{}"},
      {routes<R>, "[null,null,null,null,null]", "{}"},
      {routes<R>, R"({"PRTRLaw":null,"ISHA":{}})", R"({"ISHA":{}})"},
      {routes<R>, R"({"OtherLegislation":"Act"})",
       R"(invalid type: string "Act", expected struct RegulatoryInformationOtherLegislation at )"
       R"(line 1 column 25)"},
      // A list of laws where the branch record belongs is that record by
      // position, whose first element must be the list.
      {routes<R>, R"({"OtherLegislation":[{"LegislationName":"x"}]})",
       "invalid type: map, expected a sequence at line 1 column 21"},
      {routes<R>, R"({"prtrlaw":{},"OtherLegislations":5,"Isha":5})", "{}"},
      {routes<R>, "[null,null,null,null]",
       "invalid length 4, expected struct RegulatoryInformation with 5 elements at line 1 column "
       "21"},
      {routes<R>, "[]",
       "invalid length 0, expected struct RegulatoryInformation with 5 elements at line 1 column 2"},
      {routes<R>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27",
       "invalid length 6, expected fewer elements in array"},
      {routes<R>, R"({"ISHA":{},"ISHA":{}})",
       "duplicate field `ISHA` at line 1 column 17",
       R"({"ISHA":{}})"},
      {routes<R>, R"({"PRTRLaw":"Act","AdditionalInfo":5})",
       R"(invalid type: string "Act", expected struct RegulatoryInformationPRTRLaw at line 1 )"
       R"(column 16)",
       "invalid type: integer `5`, expected struct AdditionalInfo"},
      {routes<R>, "5",
       "invalid type: integer `5`, expected struct RegulatoryInformation at line 1 column 1"},
      {routes<R>, R"({"OtherLegislation":{"Legislation":[{"Regulations":[{"Composition":[{"Concentration":{"NumericRangeWithUnitAndQualifier":{"Unit":5}}}]}]}]}})",
       "invalid type: integer `5`, expected a string at line 1 column 130"},
      {routes<R>, R"([[[{}],null],[[[null,[[null,null,null,null,null,null]],null]],null],null,[[],null],null])",
       R"({"ISHA":{"ISHAregulation":[{"Composition":[{}]}]},"OtherLegislation":{"Legislation":[]},"PRTRLaw":{"Composition":[{}]}})"},
  };
  // Section keys in other casings or forms, such as prtrlaw, OtherLegislations and Isha, are
  // skipped without error, even when their values would be refused under the real key.
  check(cases);
}

// What the country checks search: the section as compact text, members in
// table order, no blanks, text unescaped beyond what JSON requires.
TEST(SectionRecordsRegulatory, CompactText) {
  // The input lists members out of table order and spreads them over spaces and line breaks. It
  // writes one number as 1e16 and one fraction in full. One classification holds a quote, a
  // backslash, a newline, a tab and two control characters. The written form must reorder, compact
  // and re-escape all of these.
  const char* section = R"({
    "AdditionalInfo": {"FullText": ["注記"], "ItemName": "i"},
    "OtherLegislation": {"Legislation": [{"Regulations": [{"Composition": [], "RegulationName": "r"}],
      "LegislationName": "消防法"}]},
    "PDSCA": {"Composition": [{"isApplicable": false, "RegulationName": "劇物", "Classification": "c",
      "Concentration": {"NumericRangeWithUnitAndQualifier": {"UpperValue": {"Value": 1e16}}}}]},
    "ISHA": {"ISHAregulation": [{"RegulationName": "名称等を表示すべき危険物及び有害物",
      "Composition": [{"SubstanceIdentifiers": {"CBI": true}, "Concentration": {}, "isApplicable": true,
        "ImplementationDate": "2024-04-01", "Classification": "q\"b\\n\nt\t\u001f\u007f"}]}],
      "AdditionalInfo": {}},
    "PRTRLaw": {"Composition": [{"JPSNo": "1-80", "Classification": "第一種",
      "Concentration": {"NumericRangeWithUnitAndQualifier": {"LowerValue": {"ValueSymbol": ">=", "Value": 25},
        "ExactValue": {"Value": 0.00000015}, "Unit": "%"}}}]}
  })";
  const std::string expected =
      R"({"PRTRLaw":{"Composition":[{"Classification":"第一種","JPSNo":"1-80","Concentration":)"
      R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":1.5e-7},"LowerValue":)"
      R"({"ValueSymbol":">=","Value":25.0},"Unit":"%"}}}]},)"
      R"("ISHA":{"ISHAregulation":[{"RegulationName":"名称等を表示すべき危険物及び有害物","Composition":)"
      R"([{"SubstanceIdentifiers":{"CBI":true},"Classification":"q\"b\\n\nt\t\u001f)"
      "\x7f"
      R"(","isApplicable":true,"ImplementationDate":"2024-04-01","Concentration":{}}]}],)"
      R"("AdditionalInfo":{}},)"
      R"("PDSCA":{"Composition":[{"RegulationName":"劇物","Classification":"c","isApplicable":false,)"
      R"("Concentration":{"NumericRangeWithUnitAndQualifier":{"UpperValue":{"Value":1e+16}}}}]},)"
      R"("OtherLegislation":{"Legislation":[{"LegislationName":"消防法","Regulations":)"
      R"([{"RegulationName":"r","Composition":[]}]}]},)"
      R"("AdditionalInfo":{"ItemName":"i","FullText":["注記"]}})";
  // Text route: the cursor reads straight from the characters. If reading fails, the assertion
  // prints the error text.
  json::Cursor in(section);
  auto from_text = read<RegulatoryInformation>(in);
  ASSERT_TRUE(from_text) << from_text.error().text();
  std::string out;
  // write appends the record's compact text to out, which starts empty, so out holds exactly that
  // text.
  write(*from_text, out);
  EXPECT_EQ(out, expected);

  // Parsed-value route: the same text is parsed into a tree and the record is read from the moved
  // tree. Both routes must write byte-identical text, so neither may change order, numbers or
  // escapes.
  auto tree = json::parse(section);
  ASSERT_TRUE(tree);
  auto from_tree = read<RegulatoryInformation>(std::move(*tree));
  ASSERT_TRUE(from_tree) << from_tree.error().text();
  std::string again;
  write(*from_tree, again);
  EXPECT_EQ(again, expected);

  // Appended to what the buffer holds; an empty record is "{}".
  std::string buffer = "x";
  write(RegulatoryInformation{}, buffer);
  EXPECT_EQ(buffer, "x{}");
  // The hand-built record tests the writer with no reader involved. AdditionalInfo and ISHA are
  // emplaced but left empty and must still be written as {}. Members never set are left out. The
  // emplace chain builds one PDSCA component down to a single range value.
  RegulatoryInformation two;
  two.AdditionalInfo.emplace();
  two.ISHA.emplace();
  // NaN has no JSON number form; the expected text shows it written as null.
  two.PDSCA.emplace().Composition.emplace().emplace_back().Concentration.emplace()
      .NumericRangeWithUnitAndQualifier.emplace()
      .ExactValue.emplace()
      .Value = std::nan("");
  std::string text;
  write(two, text);
  // Written order is ISHA, PDSCA, AdditionalInfo, which is table order with the unset PRTRLaw and
  // OtherLegislation left out.
  EXPECT_EQ(text, R"({"ISHA":{},"PDSCA":{"Composition":[{"Concentration":)"
                  R"({"NumericRangeWithUnitAndQualifier":{"ExactValue":{"Value":null}}}}]},"AdditionalInfo":{}})");
}

// Checks section 16. Its keys are exact: Desclaimer, spelled that way, is a member, Disclaimer is
// skipped, and RelatedDocuments needs a capital R. RevisionInformation must be a list of revision
// entries. A single map or a string is refused, an empty list is kept, and a null entry is refused
// at the null.
TEST(SectionRecordsOther, Section) {
  using R = OtherInformation;
  using Revision = OtherInformationRevisionInformation;
  // The section has four positions, a string first and the revision list second, as the refusals
  // of true and {} in those places show. A revision entry has two positions: LastUpdateDate, then
  // a FullText that joins its lines into one string and may be left out, so ["2024"] alone reads.
  // An empty entry array reports length 0 at its closing bracket, column 26.
  const Case cases[] = {
      {routes<R>, "{}", "{}"},
      {routes<R>, R"({"Disclaimer":"x","relatedDocuments":"y"})", "{}"},
      {routes<R>, R"({"Desclaimer":"無保証","RelatedDocuments":""})",
       R"({"Desclaimer":"無保証","RelatedDocuments":""})"},
      {routes<R>, R"({"RevisionInformation":{"LastUpdateDate":"2024"}})",
       "invalid type: map, expected a sequence at line 1 column 23"},
      {routes<R>, R"({"RevisionInformation":"none"})",
       R"(invalid type: string "none", expected a sequence at line 1 column 29)"},
      {routes<R>, R"({"RevisionInformation":[]})", R"({"RevisionInformation":[]})"},
      {routes<R>, R"({"RevisionInformation":[null]})",
       "invalid type: null, expected struct OtherInformationRevisionInformation at line 1 column "
       "28"},
      {routes<R>, R"({"RevisionInformation":[["2024-01-01"],{"FullText":["a","","b"]}]})",
       R"({"RevisionInformation":[{"LastUpdateDate":"2024-01-01"},{"FullText":"a\nb"}]})"},
      {routes<R>, R"({"RevisionInformation":[[]]})",
       "invalid length 0, expected struct OtherInformationRevisionInformation with 2 elements at "
       "line 1 column 26"},
      {routes<R>, "[null,null,null]",
       "invalid length 3, expected struct OtherInformation with 4 elements at line 1 column 16"},
      {routes<R>, "[null,null,null,null]", "{}"},
      {routes<R>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22",
       "invalid length 5, expected fewer elements in array"},
      {routes<R>, "[true,null,null,null]",
       "invalid type: boolean `true`, expected a string at line 1 column 5"},
      {routes<R>, "[null,{},null,null]",
       "invalid type: map, expected a sequence at line 1 column 6"},
      {routes<R>, R"({"Desclaimer":"a","Desclaimer":"b"})",
       "duplicate field `Desclaimer` at line 1 column 30",
       R"({"Desclaimer":"b"})"},
      {routes<R>, R"({"RelatedDocuments":5,"Desclaimer":6})",
       "invalid type: integer `5`, expected a string at line 1 column 21",
       "invalid type: integer `6`, expected a string"},
      {routes<R>, R"("x")",
       R"(invalid type: string "x", expected struct OtherInformation at line 1 column 3)"},
      {routes<Revision>, R"(["2024"])", R"({"LastUpdateDate":"2024"})"},
      {routes<Revision>, R"(["2024",null,null])",
       "trailing characters at line 1 column 14",
       "invalid length 3, expected fewer elements in array"},
      {routes<Revision>, R"({"LastUpdateDate":31})",
       "invalid type: integer `31`, expected a string at line 1 column 20"},
      {routes<Revision>, R"({"FullText":5})",
       "invalid type: integer `5`, expected a string, an array of strings, or null at line 1 "
       "column 13"},
      {routes<Revision>, "5",
       "invalid type: integer `5`, expected struct OtherInformationRevisionInformation at line 1 "
       "column 1"},
  };
  // The duplicate Desclaimer fails on the text route at the end of the second key, column 30,
  // while the parsed object keeps the second value, b. With two bad members, the text meets
  // RelatedDocuments first and the parsed object Desclaimer.
  check(cases);
}

// The five sections as members of the data sheet, read from a whole text.
TEST(SectionRecordsRoot, SectionsTwelveToSixteen) {
  // Each root case has a single expectation, because read_sds reads only from text: either the
  // shown sheet or the error text.
  struct RootCase {
    const char* json;
    const char* expected;
  };
  const RootCase cases[] = {
      {R"({"EcologicalInformation":null,"DisposalConsiderations":null,"TransportInformation":null,)"
       R"("RegulatoryInformation":null,"OtherInformation":null})",
       "{}"},
      {R"({"EcologicalInformation":[{}],"DisposalConsiderations":{},"TransportInformation":{},)"
       R"("RegulatoryInformation":{},"OtherInformation":{}})",
       R"({"DisposalConsiderations":{},"EcologicalInformation":[{}],"OtherInformation":{},)"
       R"("RegulatoryInformation":{},"TransportInformation":{}})"},
      {R"({"EcologicalInformation":[]})", R"({"EcologicalInformation":[]})"},
      {R"({"EcologicalInformation":{}})",
       "invalid type: map, expected a sequence at line 1 column 25"},
      {R"({"EcologicalInformation":[{},null]})",
       "invalid type: null, expected struct EcologicalInformation at line 1 column 33"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,[{}],[\"\",[],[],{}],{},{},{}]",
       R"({"DisposalConsiderations":{"AdditionalInfo":{},"PackagingWaste":[],"ProductWaste":[]},)"
       R"("EcologicalInformation":[{}],"OtherInformation":{},"RegulatoryInformation":{},"TransportInformation":{}})"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,[]]",
       "invalid length 0, expected struct OtherInformation with 4 elements at line 1 column 83"},
      {"{\n  \"TransportInformation\": {\"InternationalRegulations\": [\n    {\"RegulationName\": "
       "[{\"UnNo\": 1203}]}\n  ]}\n}",
       "invalid type: integer `1203`, expected a string at line 3 column 37"},
      {R"({"OtherInformation":{},"OtherInformation":{}})",
       "duplicate field `OtherInformation` at line 1 column 41"},
      {R"({"RegulatoryInformation":"x"})",
       R"(invalid type: string "x", expected struct RegulatoryInformation at line 1 column 28)"},
  };
  // Each case turns success into the shown sheet and failure into the error text, so one string
  // comparison covers both outcomes. The input is streamed into the failure message to identify
  // the case.
  for (const auto& c : cases) {
    auto sds = read_sds(c.json);
    EXPECT_EQ(sds ? testing::shown(*sds) : sds.error().text(), c.expected) << c.json;
  }
}

// Every record of the five sections with every member present, read from
// text and from a parsed value, written, pruned and printed.
TEST(SectionRecordsRoot, FullSectionsTwelveToSixteenRoundTrip) {
  // Every member of every record in sections 12 to 16 is set, most records with their own ItemName
  // marker, so a member dropped or read into the wrong place changes the printed text. Several
  // values are chosen to be rewritten: numbers without decimals, FullText given as a lone string,
  // lists with empty entries, and an empty second ecology item.
  const char* sheet = R"({
  "EcologicalInformation": [{
    "CompositionType": "混合物",
    "SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "ethanol"}, "CBI": false},
    "EcotoxicologicalInformation": {
      "AquaticAcuteToxicity": {"Category": "区分外", "Rationale": "r1",
        "Result": [{"ecotoxicityTestInfo": {"Method": "OECD 203", "TestGuidline": "203", "GLP": "yes",
          "Species": "Oncorhynchus mykiss", "TestDuration": "96h", "Result": "LC50", "Dose/Concentration": 13000,
          "Unit": "mg/L", "TestReference": "ECHA", "AdditionalInfo": {"ItemName": "t"}},
          "ValueType": "LC50", "NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 13000}, "Unit": "mg/L"},
          "AdditionalInfo": {"FullText": "LC50 13000 mg/L"}}],
        "AdditionalInfo": {"ItemName": "acute"}},
      "AquaticChronicToxicity": {"Category": "区分外", "Rationale": "r2",
        "Result": [{"ecotoxicityTestInfo": {"Species": "Daphnia magna"}, "ValueType": "NOEC",
          "NumericRangeWithUnitAndQualifier": {"LowerValue": {"ValueSymbol": ">", "Value": 9.6}},
          "AdditionalInfo": {"ItemName": "noec"}}],
        "AdditionalInfo": {"ItemName": "chronic"}}
    },
    "PersistenceDegradability": {"BiologicalDegradability": "良分解性", "AbioticDegradation": "-",
      "RapidDegradability": true, "AdditionalInfo": {"ItemName": "pd"}},
    "Bioaccumulation": {"BioconcentrationFactor": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 3.2}},
      "AdditionalInfo": {"ItemName": "bcf"}}, "LogKoW": -0.31, "Bioaccumulation": "低い", "TestReference": "ref",
      "AdditionalInfo": {"ItemName": "bio"}},
    "Mobility": {"AdsorptionCoefficient": {"KoC": {"ExactValue": {"Value": 1}}, "Kd": {"Unit": "L/kg"}},
      "Mobility": "高い", "TestReference": "ref2", "AdditionalInfo": {"ItemName": "mob"}},
    "HazardousOzoneLayer": {"Category": "区分外", "Rationale": "r3", "AnnexMontrealProtocol": false,
      "OzoneDepletionPotential": 0, "AdditionalInfo": {"ItemName": "ozone"}},
    "AdditionalEcotoxInformation": "なし",
    "AdditionalInfo": {"ItemName": "eco"}
  }, {}],
  "DisposalConsiderations": {"FullText": ["廃棄する", "", "焼却する"], "ProductWaste": ["焼却"],
    "PackagingWaste": ["", "洗浄"], "AdditionalInfo": {"ItemName": "disp"}},
  "TransportInformation": {
    "InternationalRegulations": [{"RegulationName": [{"TransportationType": "IMDG", "FullText": "海上",
      "UnNo": "1170", "ProperShippingName": "ETHANOL", "DangerReleasingSubstance": "3", "PackingGroup": "II",
      "SubsidiaryRisk": "-", "AdditionalInfo": {"ItemName": "imdg"}}], "MarinePollutant": "非該当",
      "TransportInBulkSubstanceName": "-", "AdditionalInfo": {"ItemName": "intl"}}],
    "DomesticRegulations": [{"TransportationType": "陸上", "LegislationName": "消防法", "FullText": ["a", "b"],
      "Erg": "127", "AdditionalInfo": {"ItemName": "dom"}}],
    "SpecialPrecautionUser": [{"TransportationType": "all", "FullText": "火気厳禁", "AdditionalInfo": {"ItemName": "spu"}}],
    "SpecialProvisions": [{"TransportationType": "air", "FullText": ["A1", ""], "AdditionalInfo": {"ItemName": "sp"}}],
    "AccidentalReleaseMeasures": "漏出時は回収する",
    "AdditionalInfo": {"ItemName": "tr"}
  },
  "RegulatoryInformation": {
    "PRTRLaw": {"Composition": [{"SubstanceIdentifiers": {"CBI": false}, "Classification": "第一種", "JPSNo": "1-80",
      "isApplicable": true, "ImplementationDate": "2023-04-01",
      "Concentration": {"NumericRangeWithUnitAndQualifier": {"UpperValue": {"ValueSymbol": "<", "Value": 1}}},
      "AdditionalInfo": {"ItemName": "prtr-item"}}], "AdditionalInfo": {"ItemName": "prtr"}},
    "ISHA": {"ISHAregulation": [{"RegulationName": "表示", "Composition": [{"SubstanceIdentifiers": {"CBI": false},
      "Classification": "c", "isApplicable": true, "ImplementationDate": "d",
      "Concentration": {"NumericRangeWithUnitAndQualifier": {"Unit": "%"}}, "AdditionalInfo": {"ItemName": "isha-item"}}],
      "AdditionalInfo": {"ItemName": "isha-reg"}}], "AdditionalInfo": {"ItemName": "isha"}},
    "PDSCA": {"Composition": [{"SubstanceIdentifiers": {"CBI": true}, "RegulationName": "劇物", "Classification": "c2",
      "isApplicable": false, "ImplementationDate": "d2",
      "Concentration": {"NumericRangeWithUnitAndQualifier": {"Unit": "%"}}, "AdditionalInfo": {"ItemName": "pdsca-item"}}],
      "AdditionalInfo": {"ItemName": "pdsca"}},
    "OtherLegislation": {"Legislation": [{"LegislationName": "消防法", "Regulations": [{"RegulationName": "危険物",
      "Composition": [{"SubstanceIdentifiers": {"CBI": false}, "Classification": "第4類", "isApplicable": true,
        "ImplementationDate": "d3", "Concentration": {"NumericRangeWithUnitAndQualifier": {"Unit": "%"}},
        "AdditionalInfo": {"ItemName": "other-item"}}],
      "AdditionalInfo": {"ItemName": "other-reg"}}]}], "AdditionalInfo": {"ItemName": "other"}},
    "AdditionalInfo": {"ItemName": "reg"}
  },
  "OtherInformation": {"RelatedDocuments": "JIS Z 7253", "RevisionInformation": [{"LastUpdateDate": "2024-01-01",
    "FullText": ["改訂", "追記"]}, {"LastUpdateDate": "2023-01-01", "FullText": ""}], "Desclaimer": "保証しない",
    "AdditionalInfo": {"ItemName": "oi"}}
})";
  // The expected pretty form sorts keys, capitals before lower case, and indents by two spaces.
  // Integers are shown with .0. Disposal, domestic and revision FullText are joined into one
  // string. The special-entry FullText stays a list with its empty entry dropped, and the result
  // note's lone FullText is wrapped in a list. The empty revision FullText is left out, but the
  // empty packaging entry and the empty second ecology item remain.
  const char* printed = R"({
  "DisposalConsiderations": {
    "AdditionalInfo": {
      "ItemName": "disp"
    },
    "FullText": "廃棄する\n焼却する",
    "PackagingWaste": [
      "",
      "洗浄"
    ],
    "ProductWaste": [
      "焼却"
    ]
  },
  "EcologicalInformation": [
    {
      "AdditionalEcotoxInformation": "なし",
      "AdditionalInfo": {
        "ItemName": "eco"
      },
      "Bioaccumulation": {
        "AdditionalInfo": {
          "ItemName": "bio"
        },
        "Bioaccumulation": "低い",
        "BioconcentrationFactor": {
          "AdditionalInfo": {
            "ItemName": "bcf"
          },
          "NumericRangeWithUnitAndQualifier": {
            "ExactValue": {
              "Value": 3.2
            }
          }
        },
        "LogKoW": -0.31,
        "TestReference": "ref"
      },
      "CompositionType": "混合物",
      "EcotoxicologicalInformation": {
        "AquaticAcuteToxicity": {
          "AdditionalInfo": {
            "ItemName": "acute"
          },
          "Category": "区分外",
          "Rationale": "r1",
          "Result": [
            {
              "AdditionalInfo": {
                "FullText": [
                  "LC50 13000 mg/L"
                ]
              },
              "NumericRangeWithUnitAndQualifier": {
                "ExactValue": {
                  "Value": 13000.0
                },
                "Unit": "mg/L"
              },
              "ValueType": "LC50",
              "ecotoxicityTestInfo": {
                "AdditionalInfo": {
                  "ItemName": "t"
                },
                "Dose/Concentration": 13000.0,
                "GLP": "yes",
                "Method": "OECD 203",
                "Result": "LC50",
                "Species": "Oncorhynchus mykiss",
                "TestDuration": "96h",
                "TestGuidline": "203",
                "TestReference": "ECHA",
                "Unit": "mg/L"
              }
            }
          ]
        },
        "AquaticChronicToxicity": {
          "AdditionalInfo": {
            "ItemName": "chronic"
          },
          "Category": "区分外",
          "Rationale": "r2",
          "Result": [
            {
              "AdditionalInfo": {
                "ItemName": "noec"
              },
              "NumericRangeWithUnitAndQualifier": {
                "LowerValue": {
                  "Value": 9.6,
                  "ValueSymbol": ">"
                }
              },
              "ValueType": "NOEC",
              "ecotoxicityTestInfo": {
                "Species": "Daphnia magna"
              }
            }
          ]
        }
      },
      "HazardousOzoneLayer": {
        "AdditionalInfo": {
          "ItemName": "ozone"
        },
        "AnnexMontrealProtocol": false,
        "Category": "区分外",
        "OzoneDepletionPotential": 0.0,
        "Rationale": "r3"
      },
      "Mobility": {
        "AdditionalInfo": {
          "ItemName": "mob"
        },
        "AdsorptionCoefficient": {
          "Kd": {
            "Unit": "L/kg"
          },
          "KoC": {
            "ExactValue": {
              "Value": 1.0
            }
          }
        },
        "Mobility": "高い",
        "TestReference": "ref2"
      },
      "PersistenceDegradability": {
        "AbioticDegradation": "-",
        "AdditionalInfo": {
          "ItemName": "pd"
        },
        "BiologicalDegradability": "良分解性",
        "RapidDegradability": true
      },
      "SubstanceIdentifiers": {
        "CBI": false,
        "SubstanceNames": {
          "IupacName": "ethanol"
        }
      }
    },
    {}
  ],
  "OtherInformation": {
    "AdditionalInfo": {
      "ItemName": "oi"
    },
    "Desclaimer": "保証しない",
    "RelatedDocuments": "JIS Z 7253",
    "RevisionInformation": [
      {
        "FullText": "改訂\n追記",
        "LastUpdateDate": "2024-01-01"
      },
      {
        "LastUpdateDate": "2023-01-01"
      }
    ]
  },
  "RegulatoryInformation": {
    "AdditionalInfo": {
      "ItemName": "reg"
    },
    "ISHA": {
      "AdditionalInfo": {
        "ItemName": "isha"
      },
      "ISHAregulation": [
        {
          "AdditionalInfo": {
            "ItemName": "isha-reg"
          },
          "Composition": [
            {
              "AdditionalInfo": {
                "ItemName": "isha-item"
              },
              "Classification": "c",
              "Concentration": {
                "NumericRangeWithUnitAndQualifier": {
                  "Unit": "%"
                }
              },
              "ImplementationDate": "d",
              "SubstanceIdentifiers": {
                "CBI": false
              },
              "isApplicable": true
            }
          ],
          "RegulationName": "表示"
        }
      ]
    },
    "OtherLegislation": {
      "AdditionalInfo": {
        "ItemName": "other"
      },
      "Legislation": [
        {
          "LegislationName": "消防法",
          "Regulations": [
            {
              "AdditionalInfo": {
                "ItemName": "other-reg"
              },
              "Composition": [
                {
                  "AdditionalInfo": {
                    "ItemName": "other-item"
                  },
                  "Classification": "第4類",
                  "Concentration": {
                    "NumericRangeWithUnitAndQualifier": {
                      "Unit": "%"
                    }
                  },
                  "ImplementationDate": "d3",
                  "SubstanceIdentifiers": {
                    "CBI": false
                  },
                  "isApplicable": true
                }
              ],
              "RegulationName": "危険物"
            }
          ]
        }
      ]
    },
    "PDSCA": {
      "AdditionalInfo": {
        "ItemName": "pdsca"
      },
      "Composition": [
        {
          "AdditionalInfo": {
            "ItemName": "pdsca-item"
          },
          "Classification": "c2",
          "Concentration": {
            "NumericRangeWithUnitAndQualifier": {
              "Unit": "%"
            }
          },
          "ImplementationDate": "d2",
          "RegulationName": "劇物",
          "SubstanceIdentifiers": {
            "CBI": true
          },
          "isApplicable": false
        }
      ]
    },
    "PRTRLaw": {
      "AdditionalInfo": {
        "ItemName": "prtr"
      },
      "Composition": [
        {
          "AdditionalInfo": {
            "ItemName": "prtr-item"
          },
          "Classification": "第一種",
          "Concentration": {
            "NumericRangeWithUnitAndQualifier": {
              "UpperValue": {
                "Value": 1.0,
                "ValueSymbol": "<"
              }
            }
          },
          "ImplementationDate": "2023-04-01",
          "JPSNo": "1-80",
          "SubstanceIdentifiers": {
            "CBI": false
          },
          "isApplicable": true
        }
      ]
    }
  },
  "TransportInformation": {
    "AccidentalReleaseMeasures": "漏出時は回収する",
    "AdditionalInfo": {
      "ItemName": "tr"
    },
    "DomesticRegulations": [
      {
        "AdditionalInfo": {
          "ItemName": "dom"
        },
        "Erg": "127",
        "FullText": "a\nb",
        "LegislationName": "消防法",
        "TransportationType": "陸上"
      }
    ],
    "InternationalRegulations": [
      {
        "AdditionalInfo": {
          "ItemName": "intl"
        },
        "MarinePollutant": "非該当",
        "RegulationName": [
          {
            "AdditionalInfo": {
              "ItemName": "imdg"
            },
            "DangerReleasingSubstance": "3",
            "FullText": "海上",
            "PackingGroup": "II",
            "ProperShippingName": "ETHANOL",
            "SubsidiaryRisk": "-",
            "TransportationType": "IMDG",
            "UnNo": "1170"
          }
        ],
        "TransportInBulkSubstanceName": "-"
      }
    ],
    "SpecialPrecautionUser": [
      {
        "AdditionalInfo": {
          "ItemName": "spu"
        },
        "FullText": [
          "火気厳禁"
        ],
        "TransportationType": "all"
      }
    ],
    "SpecialProvisions": [
      {
        "AdditionalInfo": {
          "ItemName": "sp"
        },
        "FullText": [
          "A1"
        ],
        "TransportationType": "air"
      }
    ]
  }
})";
  // schema::write turns the sheet into a JSON value and to_pretty prints it. This printing keeps
  // empty list entries and empty records.
  auto from_text = read_sds(sheet);
  ASSERT_TRUE(from_text) << from_text.error().text();
  EXPECT_EQ(json::to_pretty(schema::write(*from_text)), printed);

  // The output step drops what is empty: the empty packaging advice and the
  // second, empty item.
  std::string pruned = printed;
  // Each removal first asserts that its snippet is present, so a change in the printed form fails
  // the test instead of cutting the wrong text. The first snippet is the empty packaging entry
  // with its six-space indent and comma. The second is the comma and empty object that end the
  // ecology list.
  for (const std::string empty : {"\n      \"\",", ",\n    {}"}) {
    ASSERT_NE(pruned.find(empty), std::string::npos) << empty;
    pruned.erase(pruned.find(empty), empty.size());
  }
  // testing::printed must equal the pretty form with exactly those two snippets cut out and
  // nothing else.
  EXPECT_EQ(testing::printed(*from_text), pruned);

  // The parsed-value route reads each section on its own.
  auto tree = json::parse(sheet);
  ASSERT_TRUE(tree);
  // Each section is looked up by key in the parsed object and moved out; the ecology section is a
  // list and goes through read_list. The sections are read one by one and stored in an empty root,
  // so the written form must match the text route's exactly.
  auto& sections = tree->as_object();
  SdsRoot from_tree;
  auto ecology = read_list<EcologicalInformation>(std::move(*sections.find("EcologicalInformation")));
  auto disposal = read<DisposalConsiderations>(std::move(*sections.find("DisposalConsiderations")));
  auto transport = read<TransportInformation>(std::move(*sections.find("TransportInformation")));
  auto regulatory = read<RegulatoryInformation>(std::move(*sections.find("RegulatoryInformation")));
  auto other = read<OtherInformation>(std::move(*sections.find("OtherInformation")));
  // All five reads must succeed before any result is dereferenced and moved into the root.
  ASSERT_TRUE(ecology && disposal && transport && regulatory && other);
  from_tree.EcologicalInformation = std::move(*ecology);
  from_tree.DisposalConsiderations = std::move(*disposal);
  from_tree.TransportInformation = std::move(*transport);
  from_tree.RegulatoryInformation = std::move(*regulatory);
  from_tree.OtherInformation = std::move(*other);
  EXPECT_EQ(json::to_pretty(schema::write(from_tree)), printed);

  // What was written reads back as the same data sheet.
  auto again = read_sds(printed);
  ASSERT_TRUE(again) << again.error().text();
  // The rewritten forms, such as joined FullText strings, .0 numbers and wrapped lists, must read
  // again and print unchanged, so writing is stable after one pass.
  EXPECT_EQ(json::to_pretty(schema::write(*again)), printed);
}

}  // namespace
}  // namespace vormell::schema
