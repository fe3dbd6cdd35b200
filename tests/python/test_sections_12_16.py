"""Sections 12 to 16 (ecology, disposal, transport, regulations, other
information) as validate_json reads them: a fault anywhere inside a section
stops the read with the innermost record's message and the place where it was
found."""

import json

import pytest

import _vormell

REFUSED = [
    (
        '{"EcologicalInformation": {"CompositionType": "x"}}',
        "invalid type: map, expected a sequence at line 1 column 26",
    ),
    (
        '{"EcologicalInformation": [{}, null]}',
        "invalid type: null, expected struct EcologicalInformation at line 1 column 35",
    ),
    (
        '{"EcologicalInformation": [{"EcotoxicologicalInformation": {"AquaticAcuteToxicity": '
        '{"Result": [{"ecotoxicityTestInfo": {"Dose/Concentration": "48"}}]}}}]}',
        'invalid type: string "48", expected f64 at line 1 column 147',
    ),
    (
        '{"EcologicalInformation": [{"Mobility": {"AdsorptionCoefficient": {"KoC": 12}}}]}',
        "invalid type: integer `12`, expected struct NumericRangeWithUnitAndQualifier "
        "at line 1 column 76",
    ),
    (
        '{"EcologicalInformation": [[null, null, null, null, null, null, null, null]]}',
        "invalid length 8, expected struct EcologicalInformation with 9 elements at line 1 column 75",
    ),
    (
        '{"DisposalConsiderations": {"ProductWaste": "焼却"}}',
        'invalid type: string "焼却", expected a sequence at line 1 column 52',
    ),
    (
        '{"DisposalConsiderations": []}',
        "invalid length 1, expected struct DisposalConsiderations with 4 elements at line 1 column 29",
    ),
    (
        '{"TransportInformation": {"InternationalRegulations": [{"RegulationName": '
        '[{"UnNo": 1203}]}]}}',
        "invalid type: integer `1203`, expected a string at line 1 column 88",
    ),
    (
        '{"TransportInformation": {"SpecialProvisions": [["x"]]}}',
        "invalid length 2, expected struct TransportInformationSpecialProvisions with 3 elements "
        "at line 1 column 53",
    ),
    (
        '{"TransportInformation": {"AccidentalReleaseMeasures": {"FullText": "x"}}}',
        "invalid type: map, expected a string at line 1 column 55",
    ),
    (
        '{"RegulatoryInformation": {"PRTRLaw": {"Composition": [{"isApplicable": "true"}]}}}',
        'invalid type: string "true", expected a boolean at line 1 column 78',
    ),
    (
        '{"RegulatoryInformation": {"ISHA": {"ISHAregulation": [null]}}}',
        "invalid type: null, expected struct RegulatoryInformationISHAISHAregulation "
        "at line 1 column 59",
    ),
    (
        '{"RegulatoryInformation": {"OtherLegislation": "Act"}}',
        'invalid type: string "Act", expected struct RegulatoryInformationOtherLegislation '
        "at line 1 column 52",
    ),
    (
        '{"RegulatoryInformation": {"PDSCA": {"Composition": [{"Concentration": []}]}}}',
        "invalid length 0, expected struct RegulatoryInformationPDSCACompositionConcentration "
        "with 1 element at line 1 column 73",
    ),
    (
        '{"RegulatoryInformation": {"ISHA": {}, "ISHA": {}}}',
        "duplicate field `ISHA` at line 1 column 45",
    ),
    (
        '{"OtherInformation": {"RevisionInformation": {"LastUpdateDate": "2024"}}}',
        "invalid type: map, expected a sequence at line 1 column 45",
    ),
    (
        '{"OtherInformation": [null, null, null]}',
        "invalid length 3, expected struct OtherInformation with 4 elements at line 1 column 39",
    ),
]


@pytest.mark.parametrize("text, message", REFUSED)
def test_a_fault_inside_a_section_refuses_the_sheet(text, message):
    with pytest.raises(ValueError) as caught:
        _vormell.validate_json(text)
    assert str(caught.value) == "invalid JSON: " + message


READ = [
    '{"EcologicalInformation": [], "DisposalConsiderations": {}, "TransportInformation": {}, '
    '"RegulatoryInformation": {}, "OtherInformation": {}}',
    '{"EcologicalInformation": null, "DisposalConsiderations": null, "TransportInformation": null, '
    '"RegulatoryInformation": null, "OtherInformation": null}',
    # Keys that differ from a member key in any letter name no member, so
    # their values are never looked at.
    '{"EcologicalInformation": [{"EcotoxicityTestInfo": 5, "compositionType": 5}], '
    '"TransportInformation": {"UNNo": 5}, "RegulatoryInformation": {"ISHA": {"ISHARegulation": 5}}, '
    '"OtherInformation": {"Disclaimer": 5}}',
    # The tolerant members accept their other shapes.
    '{"DisposalConsiderations": {"FullText": ["a", "", "b"]}, "TransportInformation": '
    '{"SpecialPrecautionUser": [{"FullText": "x"}], "DomesticRegulations": '
    '[["road", "law", ["a"], "128", null]]}, "OtherInformation": {"RevisionInformation": [["2024"]]}}',
]


@pytest.mark.parametrize("text", READ)
def test_sections_that_fit_their_records_are_read(text):
    assert isinstance(json.loads(_vormell.validate_json(text)), list)
