"""A large, realistic data sheet as JSON text, for the reading benchmarks.

Every one of the sixteen sections is there with every record it can hold and
every member of each record filled; composition entries (and a toxicological
and an ecological record per tenth of them) are added until the text reaches
the size asked for. CAS numbers have their right check digits and the codes
are real ones, so the sheet gives few findings, as a real one does.
"""
import json
import random

_WORDS = ["保護手袋を着用すること", "wash thoroughly", "換気の良い場所で使用すること",
          "keep away from heat", "吸入した場合", "remove contaminated clothing",
          "データなし", "not classified", "区分2", "see section 8"]

HAZARDS = [("H225", "引火性の高い液体及び蒸気"), ("H319", "強い眼刺激"),
           ("H336", "眠気又はめまいのおそれ"), ("H373", "長期にわたる、又は反復ばく露による臓器の障害のおそれ")]
PREVENTION = [("P210", "熱から遠ざけること。禁煙。"), ("P233", "容器を密閉しておくこと。"),
              ("P240", "容器を接地すること。"), ("P280", "保護手袋/保護眼鏡を着用すること。")]
RESPONSE = [("P303+P361+P353", "皮膚に付着した場合: 直ちに汚染された衣類をすべて脱ぐこと。"),
            ("P305+P351+P338", "眼に入った場合: 水で数分間注意深く洗うこと。")]
STORAGE = [("P403+P235", "換気の良い場所で保管すること。涼しいところに置くこと。")]
DISPOSAL = [("P501", "内容物/容器を都道府県知事の許可を受けた業者に依頼して廃棄すること。")]


def _text(rng, n=6):
    return " ".join(rng.choice(_WORDS) for _ in range(rng.randint(2, n)))


def _info(rng, i):
    return {"ItemName": f"note {i}", "FullText": [f"第{i}項の補足", "see section 16"]}


def _cas(first, second):
    """A CAS number with its right check digit, as real sheets give them."""
    digits = f"{first}{second:02d}"
    check = sum(int(d) * w for w, d in enumerate(reversed(digits), start=1)) % 10
    return f"{first}-{second:02d}-{check}"


def _substance(rng, i):
    cas = _cas(rng.randint(50, 99999), rng.randint(10, 99))
    return {
        "SubstanceNames": {"IupacName": f"2-methyl-{i}-propanol", "CasInventoryName": f"{i}-Propanol, 2-methyl-",
                           "GenericName": f"物質{i}"},
        "CommonName": {"OtherName": [f"alias {i}", f"別名{i}"]},
        "SubstanceIdentity": {
            "CASno": {"FullText": [cas], "AdditionalInfo": _info(rng, i)},
            "OtherNo": [{"IdentityName": "EC", "FullText": f"200-{i:03d}-5", "AdditionalInfo": _info(rng, i)}],
        },
        "CBI": False,
        "AdditionalInfo": _info(rng, i),
    }


def _range(rng, unit):
    """A range with both bounds, sometimes an exact value as well."""
    low = round(rng.uniform(0.1, 40.0), 2)
    out = {}
    if rng.random() < 0.3:
        out["ExactValue"] = {"ValueSymbol": "=", "Value": round(low + 2.5, 2)}
    out["UpperValue"] = {"ValueSymbol": "<", "Value": round(low + 5, 2)}
    out["LowerValue"] = {"ValueSymbol": ">=", "Value": low}
    out["Unit"] = unit
    out["AdditionalInfo"] = {"ItemName": "測定条件", "FullText": ["20 °C"]}
    return out


def _statements(key, codes):
    return [{key: code, "FullText": text} for code, text in codes]


def _Datasheet(rng, i):
    return {
        "IssueDate": "2024-04-01",
        "RevisionDate": ["2024-05-01"],
        "VersionNo": ["3.1"],
        "JISVersionNo": ["JIS Z 7253:2019"],
        "SDS-SchemaVersionNo": "1.0",
        "AdditionalInfo": _info(rng, i)
    }


def _Identification(rng, i):
    return {
        "TradeProductIdentity": {
            "TradeNameJP": "サンプル溶剤 A-100",
            "TradeNameEN": "Sample Solvent A-100",
            "OtherName": [_text(rng)],
            "ProductNoUser": ["A-100", "A-100L"],
            "AdditionalInfo": _info(rng, i)
        },
        "SpecificationNo": ["SPEC-100"],
        "SupplierInformation": {
            "CompanyName": "株式会社サンプル化学",
            "Department": "安全管理部",
            "Name": "安全管理部 山田",
            "PostCode": "100-0001",
            "Address": "東京都千代田区1-1",
            "Phone": "03-0000-0000",
            "WorkingHours": "9:00-17:00",
            "Fax": "03-0000-0001",
            "Email": "sds@example.com",
            "CompanyUrl": "https://example.com/sds",
            "EmergencyContact": [{
                "CompanyName": "株式会社サンプル化学",
                "Department": "安全管理部",
                "Name": "安全管理部 山田",
                "PostCode": "100-0001",
                "Address": "東京都千代田区1-1",
                "Phone": "03-0000-0000",
                "WorkingHours": "9:00-17:00",
                "Fax": "03-0000-0001",
                "Email": "sds@example.com",
                "CompanyUrl": "https://example.com/sds",
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "UseAndUseAdvisedAgainst": {
            "Use": [_text(rng)],
            "UseAdvisedAgainst": [_text(rng)],
            "AdditionalInfo": _info(rng, i)
        },
        "DomesticManufacturerInformation": {
            "CompanyName": "株式会社サンプル化学",
            "Department": "安全管理部",
            "Name": "安全管理部 山田",
            "PostCode": "100-0001",
            "Address": "東京都千代田区1-1",
            "Phone": "03-0000-0000",
            "WorkingHours": "9:00-17:00",
            "Fax": "03-0000-0001",
            "Email": "sds@example.com",
            "CompanyUrl": "https://example.com/sds",
            "EmergencyContact": [{
                "CompanyName": "株式会社サンプル化学",
                "Department": "安全管理部",
                "Name": "安全管理部 山田",
                "PostCode": "100-0001",
                "Address": "東京都千代田区1-1",
                "Phone": "03-0000-0000",
                "WorkingHours": "9:00-17:00",
                "Fax": "03-0000-0001",
                "Email": "sds@example.com",
                "CompanyUrl": "https://example.com/sds",
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _HazardIdentification(rng, i):
    return {
        "Classification": {
            "PhysicochemicalEffect": {
                "Explosives": _text(rng),
                "FlammableGases": _text(rng),
                "FlammableAerosols": _text(rng),
                "OxidisingGases": _text(rng),
                "GasesUnderPressure": _text(rng),
                "FlammableLiquids": _text(rng),
                "FlammableSolids": _text(rng),
                "SelfreactiveSubstancesAndMixtures": _text(rng),
                "PyrophoricLiquids": _text(rng),
                "PyrophoricSolids": _text(rng),
                "SelfheatingSubstancesAndMixtures": _text(rng),
                "SubstancesWhichInContactWithWaterEmitFlammableGases": _text(rng),
                "OxidisingLiquids": _text(rng),
                "OxidisingSolids": _text(rng),
                "OrganicPeroxides": _text(rng),
                "CorrosiveToMetals": _text(rng),
                "DesensitizedExplosives": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "HealthEffect": {
                "AcuteToxicityOral": _text(rng),
                "AcuteToxicityDermal": _text(rng),
                "AcuteToxicityInhalationGas": _text(rng),
                "AcuteToxicityInhalationVapour": _text(rng),
                "AcuteToxicityInhalationDustOrMist": _text(rng),
                "SkinCorrosionIrritation": _text(rng),
                "EyeDamageOrIrritation": _text(rng),
                "RespiratorySensitisation": _text(rng),
                "SkinSensitisation": _text(rng),
                "GermCellMutagenicity": _text(rng),
                "Carcinogenicity": _text(rng),
                "ReproductiveToxicity": {
                    "Category": "区分2",
                    "Lactation": _text(rng)
                },
                "SpecificTargetOrganSE": [{
                    "Category": "区分2",
                    "TargetOrgan": [_text(rng)],
                    "AdditionalInfo": _info(rng, i)
                }],
                "SpecificTargetOrganRE": [{
                    "Category": "区分2",
                    "TargetOrgan": [_text(rng)],
                    "AdditionalInfo": _info(rng, i)
                }],
                "AspirationHazard": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "EnvironmentalEffect": {
                "AquaticToxicityAcute": _text(rng),
                "AquaticToxicityChronic": _text(rng),
                "HazardousOzoneLayer": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "AdditionalInfo": _info(rng, i)
        },
        "HazardLabelling": {
            "HazardPictogram": ["GHS02", "GHS07", "GHS08"],
            "SignalWord": "危険",
            "HazardStatement": _statements("HazardStatementCode", HAZARDS),
            "PrecautionaryStatements": {
                "Prevention": _statements("PrecautionaryStatementCode", PREVENTION),
                "Response": _statements("PrecautionaryStatementCode", RESPONSE),
                "Storage": _statements("PrecautionaryStatementCode", STORAGE),
                "Disposal": _statements("PrecautionaryStatementCode", DISPOSAL),
                "AdditionalInfo": _info(rng, i)
            },
            "OtherHazardsInfo": {
                "FullText": _text(rng),
                "PhysicochemicalEffect": _text(rng),
                "HealthEffect": _text(rng),
                "EnvironmentalEffect": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "SignificantIndicatorsAndEmergencyOverview": {
                "SignificantIndicators": _text(rng),
                "EmergencyOverview": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _item(rng, i, impurity=False):
    """One ingredient; an impurity has no GHSinfo."""
    item = {
        "SubstanceIdentifiers": _substance(rng, i),
        "MolecularFormula": "C4H10O",
        "StructuralFormula": _text(rng),
        "StructuralFormulaPathAndFileName": f"structures/{i}.png",
        "SMILES": "CC(C)CO",
        "InChI": "InChI=1S/C4H10O/c1-4(2)3-5/h4-5H,3H2,1-2H3",
        "InChIKey": "ZXEKIIBDNHEJCQ-UHFFFAOYSA-N",
        "MolecularWeight": 74.12,
        "Concentration": {
            "NumericRangeWithUnitAndQualifier": _range(rng, "%")
        },
        "gazetteNo": {
            "CSCL": {
                "CsclGazetteNo": [f"(2)-{i}"],
                "Classification": [{
                    "ClassificationName": _text(rng),
                    "isApplicable": False,
                    "AdditionalInfo": _info(rng, i)
                }],
                "AdditionalInfo": _info(rng, i)
            },
            "ISHA": {
                "IshaGazetteNo": [f"(2)-{i}"],
                "Classification": [{
                    "ClassificationName": _text(rng),
                    "isApplicable": False,
                    "AdditionalInfo": _info(rng, i)
                }],
                "AdditionalInfo": _info(rng, i)
            },
            "AdditionalInfo": _info(rng, i)
        },
        "Use": _text(rng),
        "GHSinfo": _text(rng),
        "AdditionalInfo": _info(rng, i)
    }
    if impurity:
        del item["GHSinfo"]
    return item


def _Composition(rng, i, count):
    return {
        "CompositionType": "混合物",
        "SubstanceIdentifiers": _substance(rng, i),
        "Use": _text(rng),
        "CompositionAndConcentration": [_item(rng, n) for n in range(count)],
        "ImpuritiesAndStabilizingAdditives": {
            "isPresent": True,
            "SubstancesAndConcentration": [_item(rng, n, impurity=True) for n in range(3)],
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _FirstAidMeasures(rng, i):
    return {
        "ExposureRoute": {
            "FirstAidInhalation": {
                "FullText": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "FirstAidSkin": {
                "FullText": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "FirstAidEye": {
                "FullText": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "FirstAidIngestion": {
                "FullText": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "AdditionalInfo": _info(rng, i)
        },
        "DescriptionOfFirstAidMeasures": {
            "FullText": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "InformationToHealthProfessionals": {
            "FullText": _text(rng),
            "AcuteSymptomsAndEffects": {
                "FirstAidInhalation": [_text(rng)],
                "FirstAidEye": [_text(rng)],
                "FirstAidSkin": [_text(rng)],
                "FirstAidIngestion": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            },
            "DelayedSymptomsAndEffects": {
                "FirstAidInhalation": [_text(rng)],
                "FirstAidEye": [_text(rng)],
                "FirstAidSkin": [_text(rng)],
                "FirstAidIngestion": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            },
            "AdditionalInfo": _info(rng, i)
        },
        "MedicalAttentionAndSpecialTreatmentNeeded": {
            "FullText": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _FireFightingMeasures(rng, i):
    return {
        "MediaToBeUsed": {
            "FullText": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "MediaNotBeUsed": {
            "FullText": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "FireAndExplosionHazards": {
            "FullText": _text(rng),
            "HazardCombustionProd": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "FireFightingProcedures": {
            "FullText": _text(rng),
            "InitialFireFightingMethod": _text(rng),
            "LargeScaleFireFightingMethod": _text(rng),
            "SurroundingFireProcedures": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "SpecialProtectiveEquipmentForFirefighters": {
            "FullText": _text(rng),
            "SpecialProtectiveEquipmentAndPreventiveMeasuresForFirefighters": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _AccidentalReleaseMeasures(rng, i):
    return {
        "HumanExposureAndEmergencyMeasuress": {
            "FullText": _text(rng),
            "GeneralMeasures": _text(rng),
            "ForNonEmergencyPersonnel": {
                "PersonalProtectionEquipment": _text(rng),
                "EmergencyProcedures": _text(rng)
            },
            "ForEmergencyResponders": {
                "PersonalProtectionEquipment": _text(rng),
                "EmergencyProcedures": _text(rng)
            },
            "AdditionalInfo": _info(rng, i)
        },
        "EnvironmentalPrecautions": {
            "FullText": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "ContainmentAndCleaningUp": {
            "FullText": _text(rng),
            "Containment": _text(rng),
            "CleaningUp": _text(rng),
            "ForSmallQuantity": _text(rng),
            "ForLargeQuantity": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "SecondaryDisasterPreventionMeasures": {
            "FullText": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _HandlingAndStorage(rng, i):
    return {
        "SafeHandling": {
            "TechnicalMeasuresAndStorageConditions": {
                "ProtectiveMeasures": _text(rng),
                "MeasuresToPreventFire": _text(rng),
                "GeneralOccupationalHygiene": _text(rng),
                "VentilationCondition": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "HandlingPrecautions": _text(rng),
            "AvoidContact": _text(rng),
            "HygienicMeasures": _text(rng),
            "AdditionalProcessingHazards": _text(rng),
            "FoodHygieneRegulations": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "Storage": {
            "ConditionsForSafeStorage": {
                "TechnicalMeasuresAndStorageConditions": _text(rng),
                "ConditionsToAvoid": _text(rng),
                "Conditions": {
                    "MaximumStoragePeriod": _text(rng),
                    "StorageTemperature": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "StoragePrecautions": _text(rng)
            },
            "PackagingContainer": _text(rng),
            "SpecificEndUses": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }
    }


def _ExposureControlPersonalProtection(rng, i):
    return {
        "OccupationalExposureLimits": [{
            "SubstanceIdentifiers": _substance(rng, i),
            "DecompositionProduct": False,
            "ControlConcentration": {
                "NumericRangeWithUnitAndQualifier": [_range(rng, "ppm")]
            },
            "OccupationalExposureLimit": [{
                "LimitValueTypeWithCountryOrOrganisation": _text(rng),
                "LimitValue": {
                    "Limit8H": {
                        "ItemName": _text(rng),
                        "NumericRangeWithUnitAndQualifier": [_range(rng, "ppm")],
                        "AdditionalInfo": _info(rng, i)
                    },
                    "LimitShortTerm": {
                        "ItemName": _text(rng),
                        "NumericRangeWithUnitAndQualifier": [_range(rng, "ppm")],
                        "AdditionalInfo": _info(rng, i)
                    },
                    "PeakLimitation": {
                        "ItemName": _text(rng),
                        "NumericRangeWithUnitAndQualifier": [_range(rng, "ppm")],
                        "AdditionalInfo": _info(rng, i)
                    },
                    "OtherLimitation": [{
                        "ItemName": _text(rng),
                        "NumericRangeWithUnitAndQualifier": [_range(rng, "mg/m³")],
                        "AdditionalInfo": _info(rng, i)
                    }]
                },
                "AdditionalInfo": _info(rng, i)
            }],
            "BiologicalLimitValue": [{
                "ItemName": _text(rng),
                "SamplingTime": _text(rng),
                "Sample": _text(rng),
                "substance": _text(rng),
                "NumericRangeWithUnitAndQualifier": [_range(rng, "mg/L")],
                "AdditionalInfo": _info(rng, i)
            }],
            "EnvironmentalExposurePrevention": {
                "PNEC": [_range(rng, "mg/L")],
                "AdditionalInfo": _info(rng, i)
            },
            "ExposureGuidelines": _text(rng),
            "GuidelineValuesForIndoorAirConcentration": _text(rng),
            "RecommendedMonitoringProcedure": _text(rng),
            "AppropriateTechnicalManagement": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "AppropriateEngineeringControls": [_text(rng)],
        "PersonalProtectionEquipment": {
            "RespiratoryProtection": [{
                "FullText": _text(rng),
                "TasksNeedingRespiratoryProtection": _text(rng),
                "SuitableRespiratoryProtectionEquipment": [{
                    "MaskType": _text(rng),
                    "FilterApparatusType": _text(rng),
                    "Standard": "JIS T 8116",
                    "Description": _text(rng),
                    "Manufacturer": _text(rng),
                    "ProductInfomation": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                }],
                "AdditionalInfo": _info(rng, i)
            }],
            "HandProtection": [{
                "FullText": _text(rng),
                "Type": _text(rng),
                "RecommendedProtectiveGloveArticles": [{
                    "Material": "ニトリルゴム",
                    "ThicknessOfGloveMaterial": _range(rng, "mm"),
                    "GloveBreakthroughTime": {
                        "NumericRangeWithUnitAndQualifier": _range(rng, "min"),
                        "PermeationChart": 480
                    },
                    "MaxWearDurationPermanentContact": _range(rng, "min"),
                    "Standard": "JIS T 8116",
                    "Manufacturer": _text(rng),
                    "ProductInfomation": _text(rng)
                }],
                "UnsuitableMaterials": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            }],
            "EyeProtection": [{
                "FullText": _text(rng),
                "SuitableEyeProtection": {
                    "Type": _text(rng),
                    "Standard": "JIS T 8116",
                    "Manufacturer": _text(rng),
                    "ProductInfomation": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "UnSuitableEyeProtection": _text(rng),
                "AdditionalInfo": _info(rng, i)
            }],
            "SkinProtection": [{
                "FullText": _text(rng),
                "SuitableProtectiveClothing": {
                    "RecommendedProtectiveClothingArticles": [{
                        "Material": "ニトリルゴム",
                        "ThicknessOfGloveMaterial": _range(rng, "mm"),
                        "GloveBreakthroughTime": {
                            "NumericRangeWithUnitAndQualifier": _range(rng, "min"),
                            "PermeationChart": 480
                        },
                        "MaxWearDurationPermanentContact": _range(rng, "min"),
                        "Standard": "JIS T 8116",
                        "Manufacturer": _text(rng),
                        "ProductInfomation": _text(rng)
                    }]
                },
                "UnsuitableProtectiveClothing": _text(rng),
                "AdditionalSkinProtectionMeasures": _text(rng),
                "AdditionalInfo": _info(rng, i)
            }],
            "SpecialTreatmentNeeded": {
                "ThermalHazardsProtection": _text(rng),
                "AdditionalInfo": _info(rng, i)
            },
            "GeneralSafetyAndHealthMeasures": _text(rng),
            "SafetySigns": [_text(rng)]
        },
        "SpecialInstructions": [_text(rng)],
        "AdditionalInfo": _info(rng, i)
    }


def _PhysicalChemicalProperties(rng, i):
    return {
        "BasePhysicalChemicalProperties": {
            "PhysicalState": "液体",
            "Colour": "無色",
            "Odour": "特異臭",
            "OdourThreshold": {
                "NumericRangeWithUnitAndQualifier": _range(rng, "ppm"),
                "AdditionalInfo": _info(rng, i)
            },
            "AdditionalInfo": _info(rng, i)
        },
        "MeltingPointRelated": [{
            "ItemName": _text(rng),
            "NumericRangeWithUnitAndQualifier": _range(rng, "°C"),
            "Method": "密閉式",
            "Condition": {
                "PressureValue": 101.3,
                "Unit": "kPa",
                "OtherCondition": _text(rng)
            },
            "AdditionalInfo": _info(rng, i)
        }],
        "BoilingPointRelated": [{
            "ItemName": _text(rng),
            "NumericRangeWithUnitAndQualifier": _range(rng, "°C"),
            "Method": "密閉式",
            "Condition": {
                "PressureValue": 101.3,
                "Unit": "kPa",
                "OtherCondition": _text(rng)
            },
            "AdditionalInfo": _info(rng, i)
        }],
        "Flammability": [_text(rng)],
        "ExplosionLimit": [{
            "ItemName": _text(rng),
            "NumericRangeWithUnitAndQualifier": _range(rng, "vol%"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "FlashPoint": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "°C"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "AutoignitionTemperature": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "°C"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "DecompositionTemperature": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "°C"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "PhValue": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "-"),
            "Method": "密閉式",
            "Condition": {
                "Temperature": 20.0,
                "Unit": "kPa",
                "OtherCondition": _text(rng)
            },
            "AdditionalInfo": _info(rng, i)
        }],
        "DynamicViscosity": [{
            "ItemName": _text(rng),
            "NumericRangeWithUnitAndQualifier": _range(rng, "mPa·s"),
            "Method": "密閉式",
            "Condition": {
                "Temperature": 20.0,
                "Unit": "kPa",
                "OtherCondition": _text(rng)
            },
            "AdditionalInfo": _info(rng, i)
        }],
        "Solubilities": {
            "WaterSolubility": [{
                "NumericRangeWithUnitAndQualifier": _range(rng, "g/L"),
                "Method": "密閉式",
                "Condition": {
                    "Temperature": 20.0,
                    "Unit": "kPa",
                    "OtherCondition": _text(rng)
                },
                "AdditionalInfo": _info(rng, i)
            }],
            "OtherSolubility": [{
                "Solvent": _text(rng),
                "NumericRangeWithUnitAndQualifier": _range(rng, "g/L"),
                "Method": "密閉式",
                "Condition": {
                    "Temperature": 20.0,
                    "Unit": "kPa",
                    "OtherCondition": _text(rng)
                },
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "PartitionCoefficient": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "log Pow"),
            "Method": "密閉式",
            "Condition": {
                "Temperature": 20.0,
                "Unit": "kPa",
                "OtherCondition": _text(rng)
            },
            "AdditionalInfo": _info(rng, i)
        }],
        "VapourPressure": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "kPa"),
            "Method": "密閉式",
            "Condition": {
                "Temperature": 20.0,
                "Unit": "kPa",
                "OtherCondition": _text(rng)
            },
            "AdditionalInfo": _info(rng, i)
        }],
        "Densities": [{
            "ItemName": _text(rng),
            "NumericRangeWithUnitAndQualifier": _range(rng, "g/cm³"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "RelativeVapourDensity": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "(air = 1)"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "ParticleSize": {
            "ItemName": [{
                "ItemName": _text(rng),
                "NumericRangeWithUnitAndQualifier": _range(rng, "µm"),
                "Method": "密閉式",
                "Condition": _text(rng),
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "Radioactivity": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "Bq/g"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "BulkDensity": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "kg/m³"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "BurningPersistence": [{
            "NumericRangeWithUnitAndQualifier": _range(rng, "s"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "OtherPhysicalChemicalProperty": [{
            "ItemName": _text(rng),
            "NumericRangeWithUnitAndQualifier": _range(rng, "-"),
            "Method": "密閉式",
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "AdditionalInfo": _info(rng, i)
    }


def _StabilityReactivity(rng, i):
    return {
        "ReactivityDescription": _text(rng),
        "StabilityDescription": _text(rng),
        "HazardousReactions": {
            "FullText": _text(rng),
            "Flammability": _text(rng),
            "IgnitionCharacteristics": _text(rng),
            "OxidizingProperties": _text(rng),
            "SelfReactivityAndExplosiveness": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "ConditionsToAvoid": _text(rng),
        "MaterialsToAvoid": _text(rng),
        "HazardousDecompositionProducts": {
            "Substance": _text(rng),
            "Condition": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _ToxicologicalInformation(rng, i):
    return {
        "CompositionType": _text(rng),
        "SubstanceIdentifiers": _substance(rng, i),
        "AcuteToxicity": {
            "ExposureRoute": [{
                "ExposureRouteName": _text(rng),
                "Category": "区分2",
                "Rationale": _text(rng),
                "Result": [{
                    "toxicityTestInfo": {
                        "Method": "密閉式",
                        "TestGuidline": "OECD TG 401",
                        "GLP": "適合",
                        "Species": "ラット",
                        "Gender": "雌雄",
                        "TestDuration": "96 h",
                        "ExposureTime": "4 h",
                        "ExposureFrequency": _text(rng),
                        "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                        "Unit": "kPa",
                        "Result": _text(rng),
                        "TestReference": _text(rng),
                        "AdditionalInfo": _info(rng, i)
                    },
                    "Ate": [{
                        "AteTypes": _text(rng),
                        "NumericRangeWithUnitAndQualifier": _range(rng, "mg/kg")
                    }],
                    "HumanExperience": [_text(rng)],
                    "AdditionalInfo": _info(rng, i)
                }],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "SkinCorrosionIrritation": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "HumanExperience": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "EyeDamageOrIrritation": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "HumanExperience": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "RespiratorySensitisation": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "HumanExperience": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "SkinSensitisation": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "HumanExperience": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "GermCellMutagenicity": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "Result": [{
                "Species": "ラット",
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "Carcinogenicity": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "EvaluationOrganization": [{
                "OrganizationName": _text(rng),
                "EvaluationResults": _text(rng),
                "AdditionalInfo": _info(rng, i),
                "ExplanatoryNotes": _text(rng)
            }],
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "HumanExperience": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "ReproductiveToxicity": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "ReproductiveEffects": _text(rng),
            "DevelopmentalEffects": _text(rng),
            "Lactation": _text(rng),
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "HumanExperience": [_text(rng)],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "SpecificTargetOrganSE": {
            "Category": "区分2",
            "TargetOrgan": [_text(rng)],
            "Rationale": _text(rng),
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "STOTData": [{
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "OrganAffected": _text(rng),
                    "FullText": _text(rng),
                    "ResultEvaluation": _text(rng)
                }],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "SpecificTargetOrganRE": {
            "Category": "区分2",
            "TargetOrgan": [_text(rng)],
            "Rationale": _text(rng),
            "Result": [{
                "toxicityTestInfo": {
                    "Method": "密閉式",
                    "TestGuidline": "OECD TG 401",
                    "GLP": "適合",
                    "Species": "ラット",
                    "Gender": "雌雄",
                    "TestDuration": "96 h",
                    "ExposureTime": "4 h",
                    "ExposureFrequency": _text(rng),
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "Result": _text(rng),
                    "TestReference": _text(rng),
                    "AdditionalInfo": _info(rng, i)
                },
                "STOTData": [{
                    "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                    "Unit": "kPa",
                    "OrganAffected": _text(rng),
                    "FullText": _text(rng),
                    "ResultEvaluation": _text(rng)
                }],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "AspirationHazard": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "Result": [{
                "HumanExperience": [_text(rng)],
                "DynamicViscosity": 3.9,
                "Unit": "mg/L",
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalToxicologicalInformation": _text(rng)
    }


def _EcologicalInformation(rng, i):
    return {
        "CompositionType": _text(rng),
        "SubstanceIdentifiers": _substance(rng, i),
        "EcotoxicologicalInformation": {
            "AquaticAcuteToxicity": {
                "Category": "区分2",
                "Rationale": _text(rng),
                "Result": [{
                    "ecotoxicityTestInfo": {
                        "Method": "密閉式",
                        "TestGuidline": "OECD TG 401",
                        "GLP": "適合",
                        "Species": "ラット",
                        "TestDuration": "96 h",
                        "Result": _text(rng),
                        "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                        "Unit": "kPa",
                        "TestReference": _text(rng),
                        "AdditionalInfo": _info(rng, i)
                    },
                    "ValueType": _text(rng),
                    "NumericRangeWithUnitAndQualifier": _range(rng, "mg/L"),
                    "AdditionalInfo": _info(rng, i)
                }],
                "AdditionalInfo": _info(rng, i)
            },
            "AquaticChronicToxicity": {
                "Category": "区分2",
                "Rationale": _text(rng),
                "Result": [{
                    "ecotoxicityTestInfo": {
                        "Method": "密閉式",
                        "TestGuidline": "OECD TG 401",
                        "GLP": "適合",
                        "Species": "ラット",
                        "TestDuration": "96 h",
                        "Result": _text(rng),
                        "Dose/Concentration": round(rng.uniform(100, 5000), 1),
                        "Unit": "kPa",
                        "TestReference": _text(rng),
                        "AdditionalInfo": _info(rng, i)
                    },
                    "ValueType": _text(rng),
                    "NumericRangeWithUnitAndQualifier": _range(rng, "mg/L"),
                    "AdditionalInfo": _info(rng, i)
                }],
                "AdditionalInfo": _info(rng, i)
            }
        },
        "PersistenceDegradability": {
            "BiologicalDegradability": _text(rng),
            "AbioticDegradation": _text(rng),
            "RapidDegradability": False,
            "AdditionalInfo": _info(rng, i)
        },
        "Bioaccumulation": {
            "BioconcentrationFactor": {
                "NumericRangeWithUnitAndQualifier": _range(rng, "L/kg"),
                "AdditionalInfo": _info(rng, i)
            },
            "LogKoW": 0.76,
            "Bioaccumulation": _text(rng),
            "TestReference": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "Mobility": {
            "AdsorptionCoefficient": {
                "KoC": _range(rng, "L/kg"),
                "Kd": _range(rng, "L/kg")
            },
            "Mobility": _text(rng),
            "TestReference": _text(rng),
            "AdditionalInfo": _info(rng, i)
        },
        "HazardousOzoneLayer": {
            "Category": "区分2",
            "Rationale": _text(rng),
            "AnnexMontrealProtocol": False,
            "OzoneDepletionPotential": 0.0,
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalEcotoxInformation": _text(rng),
        "AdditionalInfo": _info(rng, i)
    }


def _DisposalConsiderations(rng, i):
    return {
        "FullText": _text(rng),
        "ProductWaste": [_text(rng)],
        "PackagingWaste": [_text(rng)],
        "AdditionalInfo": _info(rng, i)
    }


def _TransportInformation(rng, i):
    return {
        "InternationalRegulations": [{
            "RegulationName": [{
                "TransportationType": _text(rng),
                "FullText": _text(rng),
                "UnNo": "UN1993",
                "ProperShippingName": "FLAMMABLE LIQUID, N.O.S.",
                "DangerReleasingSubstance": _text(rng),
                "PackingGroup": "III",
                "SubsidiaryRisk": "6.1",
                "AdditionalInfo": _info(rng, i)
            }],
            "MarinePollutant": "非該当",
            "TransportInBulkSubstanceName": _text(rng),
            "AdditionalInfo": _info(rng, i)
        }],
        "DomesticRegulations": [{
            "TransportationType": _text(rng),
            "LegislationName": _text(rng),
            "FullText": _text(rng),
            "Erg": "128",
            "AdditionalInfo": _info(rng, i)
        }],
        "SpecialPrecautionUser": [{
            "TransportationType": _text(rng),
            "FullText": [_text(rng)],
            "AdditionalInfo": _info(rng, i)
        }],
        "SpecialProvisions": [{
            "TransportationType": _text(rng),
            "FullText": [_text(rng)],
            "AdditionalInfo": _info(rng, i)
        }],
        "AccidentalReleaseMeasures": _text(rng),
        "AdditionalInfo": _info(rng, i)
    }


def _RegulatoryInformation(rng, i):
    return {
        "PRTRLaw": {
            "Composition": [{
                "SubstanceIdentifiers": _substance(rng, i),
                "Classification": _text(rng),
                "JPSNo": "JIS Z 7253",
                "isApplicable": False,
                "ImplementationDate": "2023年4月1日",
                "Concentration": {
                    "NumericRangeWithUnitAndQualifier": _range(rng, "%")
                },
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "ISHA": {
            "ISHAregulation": [{
                "RegulationName": _text(rng),
                "Composition": [{
                    "SubstanceIdentifiers": _substance(rng, i),
                    "Classification": _text(rng),
                    "isApplicable": False,
                    "ImplementationDate": "2023年4月1日",
                    "Concentration": {
                        "NumericRangeWithUnitAndQualifier": _range(rng, "%")
                    },
                    "AdditionalInfo": _info(rng, i)
                }],
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "PDSCA": {
            "Composition": [{
                "SubstanceIdentifiers": _substance(rng, i),
                "RegulationName": _text(rng),
                "Classification": _text(rng),
                "isApplicable": False,
                "ImplementationDate": "2023年4月1日",
                "Concentration": {
                    "NumericRangeWithUnitAndQualifier": _range(rng, "%")
                },
                "AdditionalInfo": _info(rng, i)
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "OtherLegislation": {
            "Legislation": [{
                "LegislationName": _text(rng),
                "Regulations": [{
                    "RegulationName": _text(rng),
                    "Composition": [{
                        "SubstanceIdentifiers": _substance(rng, i),
                        "Classification": _text(rng),
                        "isApplicable": False,
                        "ImplementationDate": "2023年4月1日",
                        "Concentration": {
                            "NumericRangeWithUnitAndQualifier": _range(rng, "%")
                        },
                        "AdditionalInfo": _info(rng, i)
                    }],
                    "AdditionalInfo": _info(rng, i)
                }]
            }],
            "AdditionalInfo": _info(rng, i)
        },
        "AdditionalInfo": _info(rng, i)
    }


def _OtherInformation(rng, i):
    return {
        "RelatedDocuments": _text(rng),
        "RevisionInformation": [{
            "LastUpdateDate": "2024-05-01",
            "FullText": _text(rng)
        }],
        "Desclaimer": _text(rng),
        "AdditionalInfo": _info(rng, i)
    }


def make_sheet(target_bytes=6_000_000, seed=7):
    rng = random.Random(seed)

    def sheet(count):
        rng.seed(seed)
        per_substance = range(max(1, count // 10))
        return {
            "Datasheet": _Datasheet(rng, 0),
            "Identification": _Identification(rng, 0),
            "HazardIdentification": _HazardIdentification(rng, 0),
            "Composition": _Composition(rng, 0, count),
            "FirstAidMeasures": _FirstAidMeasures(rng, 0),
            "FireFightingMeasures": _FireFightingMeasures(rng, 0),
            "AccidentalReleaseMeasures": _AccidentalReleaseMeasures(rng, 0),
            "HandlingAndStorage": _HandlingAndStorage(rng, 0),
            "ExposureControlPersonalProtection": _ExposureControlPersonalProtection(rng, 0),
            "PhysicalChemicalProperties": _PhysicalChemicalProperties(rng, 0),
            "StabilityReactivity": _StabilityReactivity(rng, 0),
            "ToxicologicalInformation": [_ToxicologicalInformation(rng, n) for n in per_substance],
            "EcologicalInformation": [_EcologicalInformation(rng, n) for n in per_substance],
            "DisposalConsiderations": _DisposalConsiderations(rng, 0),
            "TransportInformation": _TransportInformation(rng, 0),
            "RegulatoryInformation": _RegulatoryInformation(rng, 0),
            "OtherInformation": _OtherInformation(rng, 0),
        }

    # The size grows in proportion to the entries: measure a small sheet and
    # scale, then step up until the target is reached.
    small = len(json.dumps(sheet(100), ensure_ascii=False, indent=1).encode())
    count = max(1, int(100 * target_bytes / small))
    while True:
        text = json.dumps(sheet(count), ensure_ascii=False, indent=1)
        if len(text.encode()) >= target_bytes:
            return text
        count += max(1, count // 50)
