"""Sections 4 to 8 (first aid, fire fighting, accidental release, handling
and storage, exposure control) as validate_json reads them: a fault anywhere
inside a section stops the read with the innermost record's message and the
place where it was found."""

import json

import pytest

import _vormell

REFUSED = [
    (
        '{"FirstAidMeasures": {"ExposureRoute": {"FirstAidEye": "Rinse"}}}',
        'invalid type: string "Rinse", expected struct FirstAidMeasuresExposureRouteFirstAidEye '
        "at line 1 column 62",
    ),
    (
        '{"FirstAidMeasures": {"InformationToHealthProfessionals": '
        '{"AcuteSymptomsAndEffects": {"FirstAidSkin": "redness"}}}}',
        'invalid type: string "redness", expected a sequence at line 1 column 112',
    ),
    (
        '{"FirstAidMeasures": {"DescriptionOfFirstAidMeasures": []}}',
        "invalid length 1, expected struct FirstAidMeasuresDescriptionOfFirstAidMeasures "
        "with 2 elements at line 1 column 57",
    ),
    (
        '{"FireFightingMeasures": {"FireAndExplosionHazards": {"FullText": ["a", 1]}}}',
        "invalid type: integer `1`, expected a string at line 1 column 73",
    ),
    (
        '{"FireFightingMeasures": [null, null, null, null, null]}',
        "invalid length 5, expected struct FireFightingMeasures with 6 elements at line 1 column 55",
    ),
    (
        '{"AccidentalReleaseMeasures": {"HumanExposureAndEmergencyMeasuress": '
        '{"ForEmergencyResponders": null, "ForEmergencyResponders": {}}}}',
        "duplicate field `ForEmergencyResponders` at line 1 column 126",
    ),
    (
        '{"AccidentalReleaseMeasures": {"ContainmentAndCleaningUp": {"ForSmallQuantity": 5}}}',
        "invalid type: integer `5`, expected a string at line 1 column 81",
    ),
    (
        '{"HandlingAndStorage": {"Storage": {"ConditionsForSafeStorage": true}}}',
        "invalid type: boolean `true`, expected struct "
        "HandlingAndStorageStorageConditionsForSafeStorage at line 1 column 69",
    ),
    (
        '{"HandlingAndStorage": {"SafeHandling": {"TechnicalMeasuresAndStorageConditions": "x"}}}',
        'invalid type: string "x", expected struct '
        "HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions at line 1 column 85",
    ),
    (
        '{"HandlingAndStorage": [null]}',
        "invalid length 1, expected struct HandlingAndStorage with 2 elements at line 1 column 29",
    ),
    (
        '{"ExposureControlPersonalProtection": {"OccupationalExposureLimits": '
        '{"SubstanceIdentifiers": {}}}}',
        "invalid type: map, expected a sequence at line 1 column 69",
    ),
    (
        '{"ExposureControlPersonalProtection": {"OccupationalExposureLimits": [{"OccupationalExposureLimit": '
        '[{"LimitValue": {"Limit8H": {"NumericRangeWithUnitAndQualifier": [null]}}}]}]}}',
        "invalid type: null, expected struct NumericRangeWithUnitAndQualifier at line 1 column 170",
    ),
    (
        '{"ExposureControlPersonalProtection": {"OccupationalExposureLimits": [{"DecompositionProduct": "no"}]}}',
        'invalid type: string "no", expected a boolean at line 1 column 99',
    ),
    (
        '{"ExposureControlPersonalProtection": {"PersonalProtectionEquipment": {"HandProtection": '
        '[{"RecommendedProtectiveGloveArticles": [{"GloveBreakthroughTime": {"PermeationChart": 480.0}}]}]}}}',
        "invalid type: floating point `480.0`, expected i64 at line 1 column 181",
    ),
    (
        '{"ExposureControlPersonalProtection": {"PersonalProtectionEquipment": '
        '{"EyeProtection": [{"SuitableEyeProtection": "goggles"}]}}}',
        'invalid type: string "goggles", expected struct '
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentEyeProtectionSuitableEyeProtection "
        "at line 1 column 124",
    ),
    (
        '{"ExposureControlPersonalProtection": {"PersonalProtectionEquipment": '
        '{"SkinProtection": [[]]}}}',
        "invalid length 1, expected struct "
        "ExposureControlPersonalProtectionPersonalProtectionEquipmentSkinProtection with 5 elements "
        "at line 1 column 92",
    ),
    (
        '{"ExposureControlPersonalProtection": {"SpecialInstructions": "Wash hands."}}',
        'invalid type: string "Wash hands.", expected a sequence at line 1 column 75',
    ),
]


@pytest.mark.parametrize("text, message", REFUSED)
def test_a_fault_inside_a_section_refuses_the_sheet(text, message):
    with pytest.raises(ValueError) as caught:
        _vormell.validate_json(text)
    assert str(caught.value) == "invalid JSON: " + message


READ = [
    '{"FirstAidMeasures": {}, "FireFightingMeasures": {}, "AccidentalReleaseMeasures": {}, '
    '"HandlingAndStorage": {}}',
    '{"FirstAidMeasures": null, "FireFightingMeasures": null, "AccidentalReleaseMeasures": null, '
    '"HandlingAndStorage": null}',
    # A key with one final s names no member, so its value is never looked at.
    '{"AccidentalReleaseMeasures": {"HumanExposureAndEmergencyMeasures": 5}}',
    # The tolerant members accept their other shapes; inside the storage
    # conditions a repeated key keeps its last value.
    '{"FirstAidMeasures": {"ExposureRoute": {"FirstAidSkin": {"FullText": ["a", "", "b"]}}}, '
    '"HandlingAndStorage": {"Storage": {"ConditionsForSafeStorage": '
    '{"ConditionsToAvoid": 1, "ConditionsToAvoid": "heat"}}}}',
    '{"HandlingAndStorage": {"Storage": ["Keep cool.", null, null, null]}}',
    '{"ExposureControlPersonalProtection": {}}',
    # Misspelt keys are the schema's own; the spelling in full names no member.
    '{"ExposureControlPersonalProtection": {"PersonalProtectionEquipment": {"RespiratoryProtection": '
    '[{"SuitableRespiratoryProtectionEquipment": [{"ProductInfomation": "p", "ProductInformation": 5}]}], '
    '"EyeProtection": [{"UnSuitableEyeProtection": "u", "UnsuitableEyeProtection": 5}]}, '
    '"OccupationalExposureLimits": [{"BiologicalLimitValue": [{"substance": "phenol", "Substance": 5}]}]}}',
]


@pytest.mark.parametrize("text", READ)
def test_sections_that_fit_their_records_are_read(text):
    assert isinstance(json.loads(_vormell.validate_json(text)), list)
