// Small data sheets for the checks: one complete sheet that gives no
// finding, and that sheet with some top-level members replaced.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json/cursor.hpp"
#include "core/json/write.hpp"

namespace vormell::validator::test {

// Every top-level section of the sheet is present, and this text is the default base that
// patched_sheet edits.
inline std::string complete_sheet() {
  return R"({
  "Datasheet": {"IssueDate": "2024-01-15", "RevisionDate": ["2024-05-01"]},
  "Identification": {
    "TradeProductIdentity": {"TradeNameJP": "エタノール99", "TradeNameEN": "Ethanol 99"},
    "SupplierInformation": {"CompanyName": "Sample Chemical Co.", "EmergencyContact": [{"Phone": "03-0000-0000"}]}},
  "HazardIdentification": {
    "Classification": {"PhysicochemicalEffect": {"FlammableLiquids": "Category 2"}},
    "HazardLabelling": {"HazardPictogram": ["GHS02"], "SignalWord": "危険",
      "HazardStatement": [{"HazardStatementCode": "H225", "FullText": "引火性の高い液体及び蒸気"}],
      "PrecautionaryStatements": {"Prevention": [{"PrecautionaryStatementCode": "P210"}]}}},
  "Composition": {"CompositionAndConcentration": [{
    "SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "ethanol"},
                             "SubstanceIdentity": {"CASno": {"FullText": ["64-17-5"]}}},
    "Concentration": {"NumericRangeWithUnitAndQualifier": {"ExactValue": {"Value": 99.5}, "Unit": "%"}}}]},
  "FirstAidMeasures": {}, "FireFightingMeasures": {}, "AccidentalReleaseMeasures": {},
  "HandlingAndStorage": {}, "ExposureControlPersonalProtection": {}, "PhysicalChemicalProperties": {},
  "StabilityReactivity": {"StabilityDescription": "Stable"},
  "ToxicologicalInformation": [{}], "EcologicalInformation": [{}],
  "DisposalConsiderations": {}, "TransportInformation": {}, "RegulatoryInformation": {}, "OtherInformation": {}
})";
}

// The complete sheet with each top-level member of `patch` (a JSON object)
// put in place of its own; a null member removes it.
inline std::string patched_sheet(std::string_view patch, std::string base = complete_sheet()) {
  // A base that fails to parse also reaches the throw below, with the same message as a bad patch.
  auto sheet = json::parse(base);
  auto changes = json::parse(patch);
  if (!sheet || !changes || !changes->is_object()) throw std::invalid_argument("patch is not a JSON object");
  auto& members = sheet->as_object();
  // Members are applied in the order the patch lists them; changes is not read afterwards, so each
  // value can be moved out.
  for (auto& change : changes->as_object().entries()) {
    // For example, {"Composition": null, "Datasheet": {}} drops Composition and puts an empty
    // object in place of Datasheet.
    if (change.value.is_null()) {
      auto& entries = members.entries();
      // remove_if erases every entry with the key, duplicates included; a key the sheet lacks
      // leaves it unchanged.
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const json::Entry& e) { return e.key == change.key; }),
                    entries.end());
    } else {
      members.set(change.key, std::move(change.value));
    }
  }
  // The result is compact JSON, so its whitespace differs from complete_sheet's literal even when
  // the patch is empty.
  return json::to_compact(*sheet);
}

}  // namespace vormell::validator::test
