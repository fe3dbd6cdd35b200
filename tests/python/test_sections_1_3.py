"""Sections 1 to 3 (identification, hazard identification, composition) as
validate_json reads them: a fault anywhere inside a section stops the read
with the innermost record's message and the place where it was found."""

import json

import pytest

import _vormell

REFUSED = [
    (
        '{"Identification": {"TradeProductIdentity": {"TradeNameJP": 5}}}',
        "invalid type: integer `5`, expected a string at line 1 column 61",
    ),
    (
        '{"Identification": {"SupplierInformation": {"EmergencyContact": {"Phone": "110"}}}}',
        "invalid type: map, expected a sequence at line 1 column 64",
    ),
    (
        '{"Identification": {"DomesticManufacturerInformation": {"EmergencyContact": [null]}}}',
        "invalid type: null, expected struct "
        "IdentificationDomesticManufacturerInformationEmergencyContact at line 1 column 81",
    ),
    (
        '{"Identification": {"SupplierInformation": {"Fax": null, "Fax": "1"}}}',
        "duplicate field `Fax` at line 1 column 62",
    ),
    (
        '{"Identification": [null, null, null, null, null]}',
        "invalid length 5, expected struct Identification with 6 elements at line 1 column 49",
    ),
    (
        '{"Identification": [null, null, null, null, null, null, null]}',
        "trailing characters at line 1 column 57",
    ),
    (
        '{"Identification": {"UseAndUseAdvisedAgainst": {"Use": "solvent"}}}',
        'invalid type: string "solvent", expected a sequence at line 1 column 64',
    ),
    (
        # A target-organ member is read whole first; its error is placed where
        # the health-effect record stops.
        '{\n  "HazardIdentification": {\n    "Classification": {\n'
        '      "HealthEffect": {"SpecificTargetOrganSE": "x"}\n    }\n  }\n}',
        'invalid type: string "x", expected struct '
        "HazardIdentificationClassificationHealthEffectSpecificTargetOrganSE at line 4 column 52",
    ),
    (
        '{"HazardIdentification": {"HazardLabelling": {"PrecautionaryStatements": '
        '{"Response": [null]}}}}',
        "invalid type: null, expected struct "
        "HazardIdentificationHazardLabellingPrecautionaryStatementsResponse at line 1 column 91",
    ),
    (
        '{"HazardIdentification": {"HazardLabelling": {"OtherHazardsInfo": []}}}',
        "invalid length 1, expected struct HazardIdentificationHazardLabellingOtherHazardsInfo "
        "with 5 elements at line 1 column 68",
    ),
    (
        '{"HazardIdentification": {"HazardLabelling": {"HazardStatement": [{"FullText": 5}]}}}',
        "invalid type: integer `5`, expected a string, an array of strings, or null "
        "at line 1 column 80",
    ),
    (
        '{"HazardIdentification": {"Classification": {"PhysicochemicalEffect": '
        '{"FlammableLiquids": ["2"]}}}}',
        "invalid type: sequence, expected a string at line 1 column 91",
    ),
    (
        '{"Composition": {"CompositionAndConcentration": [{}, {"MolecularWeight": "46.07"}]}}',
        'invalid type: string "46.07", expected f64 at line 1 column 80',
    ),
    (
        '{"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": '
        '{"SubstanceIdentity": {"CASno": {"FullText": [null]}}}}]}}',
        "invalid type: null, expected a string at line 1 column 124",
    ),
    (
        '{"Composition": {"ImpuritiesAndStabilizingAdditives": {"isPresent": "true"}}}',
        'invalid type: string "true", expected a boolean at line 1 column 74',
    ),
    (
        '{"Composition": {"CompositionAndConcentration": [{"Concentration": []}]}}',
        "invalid length 0, expected struct CompositionCompositionAndConcentrationConcentration "
        "with 1 element at line 1 column 69",
    ),
    (
        '{"Composition": {"CompositionAndConcentration": [{"gazetteNo": {"ISHA": '
        '{"Classification": [null]}}}]}}',
        "invalid type: null, expected struct GazetteNoISHAClassification at line 1 column 96",
    ),
    ('{"Composition": "x"}', 'invalid type: string "x", expected struct Composition at line 1 column 19'),
]


@pytest.mark.parametrize("text, message", REFUSED)
def test_a_fault_inside_a_section_refuses_the_sheet(text, message):
    with pytest.raises(ValueError) as caught:
        _vormell.validate_json(text)
    assert str(caught.value) == "invalid JSON: " + message


READ = [
    '{"Identification": {}, "HazardIdentification": {}, "Composition": {}}',
    '{"Identification": null, "HazardIdentification": null, "Composition": null}',
    # Keys that differ from a member key in letter case name no member, so
    # their values are never looked at.
    '{"Identification": {"tradeProductIdentity": 5}, "HazardIdentification": '
    '{"Hazardlabelling": 5}, "Composition": {"compositionAndConcentration": 5}}',
    # The tolerant members accept their other shapes.
    '{"HazardIdentification": {"Classification": {"HealthEffect": {"SpecificTargetOrganRE": '
    '{"Category": "1", "Category": "2"}}}, "HazardLabelling": {"HazardStatement": '
    '[["H225", ["a", "", "b"]]]}}, "Composition": {"CompositionAndConcentration": '
    '[{"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": "64-17-5"}}}}]}}',
]


@pytest.mark.parametrize("text", READ)
def test_sections_that_fit_their_records_are_read(text):
    assert isinstance(json.loads(_vormell.validate_json(text)), list)
