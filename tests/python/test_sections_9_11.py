"""Sections 9 to 11 (physical and chemical properties, stability and
reactivity, toxicology) as validate_json reads them: a fault anywhere inside
a section stops the read with the innermost record's message and the place
where it was found."""

import json

import pytest

import _vormell

REFUSED = [
    (
        '{"PhysicalChemicalProperties": {"FlashPoint": {"Method": "closed cup"}}}',
        "invalid type: map, expected a sequence at line 1 column 46",
    ),
    (
        '{"PhysicalChemicalProperties": {"VapourPressure": [{"Condition": "20 °C"}]}}',
        'invalid type: string "20 °C", expected struct '
        "PhysicalChemicalPropertiesVapourPressureCondition at line 1 column 73",
    ),
    (
        '{"PhysicalChemicalProperties": {"DecompositionTemperature": [[null, null]]}}',
        "invalid length 3, expected struct PhysicalChemicalPropertiesDecompositionTemperature "
        "with 4 elements at line 1 column 73",
    ),
    (
        '{"PhysicalChemicalProperties": {"Solubilities": {"OtherSolubility": '
        '[{"Condition": {"Temperature": "20"}}]}}}',
        'invalid type: string "20", expected f64 at line 1 column 103',
    ),
    (
        '{"PhysicalChemicalProperties": {"BasePhysicalChemicalProperties": '
        '{"Odour": {"FullText": "none"}}}}',
        "invalid type: map, expected a string at line 1 column 76",
    ),
    (
        # Flammability is read whole first: only its syntax can fail it.
        '{"PhysicalChemicalProperties": {"Flammability": [{"ItemName": "x"},]}}',
        "trailing comma at line 1 column 68",
    ),
    (
        '{"StabilityReactivity": {"HazardousDecompositionProducts": {"Substance": 5}}}',
        "invalid type: integer `5`, expected a string, an array of strings, or null "
        "at line 1 column 74",
    ),
    (
        '{"StabilityReactivity": {"ConditionsToAvoid": ["heat", "sparks"]}}',
        "invalid type: sequence, expected a string at line 1 column 46",
    ),
    (
        '{"StabilityReactivity": [null, null, null, null, null, null]}',
        "invalid length 6, expected struct StabilityReactivity with 7 elements at line 1 column 60",
    ),
    (
        '{"ToxicologicalInformation": {"CompositionType": "単一製品"}}',
        "invalid type: map, expected a sequence at line 1 column 29",
    ),
    (
        '{"ToxicologicalInformation": [{}, null]}',
        "invalid type: null, expected struct ToxicologicalInformation at line 1 column 38",
    ),
    (
        '{"ToxicologicalInformation": [{"AcuteToxicity": {"ExposureRoute": [{"Result": '
        '[{"toxicityTestInfo": {"Dose/Concentration": "2000"}}]}]}}]}',
        'invalid type: string "2000", expected f64 at line 1 column 129',
    ),
    (
        '{"ToxicologicalInformation": [{"SpecificTargetOrganRE": {"Result": [{"STOTData": '
        '[[200, "mg/kg", "liver"]]}]}}]}',
        "invalid length 4, expected struct ToxicologicalInformationSpecificTargetOrganREResultSTOTData "
        "with 5 elements at line 1 column 105",
    ),
    (
        '{"ToxicologicalInformation": [{"Carcinogenicity": {"EvaluationOrganization": '
        '[["IARC", "Group 1", "note"]]}}]}',
        'invalid type: string "note", expected struct AdditionalInfo at line 1 column 104',
    ),
    (
        '{"ToxicologicalInformation": [{"SkinSensitisation": {"Result": '
        '[{"HumanExperience": "rash"}]}}]}',
        'invalid type: string "rash", expected a sequence at line 1 column 90',
    ),
]


@pytest.mark.parametrize("text, message", REFUSED)
def test_a_fault_inside_a_section_refuses_the_sheet(text, message):
    with pytest.raises(ValueError) as caught:
        _vormell.validate_json(text)
    assert str(caught.value) == "invalid JSON: " + message


READ = [
    '{"PhysicalChemicalProperties": {}, "StabilityReactivity": {}}',
    '{"PhysicalChemicalProperties": null, "StabilityReactivity": null}',
    # Keys that differ from a member key in letter case name no member, so
    # their values are never looked at.
    '{"PhysicalChemicalProperties": {"flashPoint": 5}, "StabilityReactivity": '
    '{"hazardousReactions": 5}}',
    # The tolerant members accept their other shapes.
    '{"PhysicalChemicalProperties": {"Flammability": [{"ItemName": "区分2"}, 5, "不燃性"], '
    '"FlashPoint": [{"Condition": ["closed", "cup"]}]}, "StabilityReactivity": '
    '{"HazardousReactions": {"FullText": ["a", "b"]}, '
    '"HazardousDecompositionProducts": [["CO"], "fire", null]}}',
    # One entry per substance; each entry reads on its own.
    '{"ToxicologicalInformation": [{"CompositionType": "a", "AcuteToxicity": {"ExposureRoute": []}}, '
    '{"toxicityTestInfo": 5, "SpecificTargetOrganSE": {"TargetOrgan": ["肝臓"], '
    '"Result": [{"STOTData": [{"FullText": ["a", "b"]}]}]}}]}',
]


@pytest.mark.parametrize("text", READ)
def test_sections_that_fit_their_records_are_read(text):
    assert isinstance(json.loads(_vormell.validate_json(text)), list)
