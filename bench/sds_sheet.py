"""A large, realistic data sheet as JSON text, for the reading benchmarks."""
import json
import random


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
        "SubstanceNames": {"IupacName": f"2-methyl-{i}-propanol", "GenericName": f"物質{i}"},
        "CommonName": {"OtherName": [f"alias {i}", f"別名{i}"]},
        "SubstanceIdentity": {
            "CASno": {"FullText": [cas]},
            "OtherNo": [{"IdentityName": "EC", "FullText": f"200-{i:03d}-5"}],
        },
        "CBI": False,
    }


def _ingredient(rng, i):
    low = round(rng.uniform(0.1, 40.0), 2)
    return {
        "SubstanceIdentifiers": _substance(rng, i),
        "MolecularFormula": "C4H10O",
        "SMILES": "CC(C)CO",
        "InChI": "InChI=1S/C4H10O/c1-4(2)3-5/h4-5H,3H2,1-2H3",
        "InChIKey": "ZXEKIIBDNHEJCQ-UHFFFAOYSA-N",
        "MolecularWeight": 74.12,
        "Concentration": {
            "NumericRangeWithUnitAndQualifier": {
                "LowerValue": {"ValueSymbol": ">=", "Value": low},
                "UpperValue": {"ValueSymbol": "<", "Value": low + 5},
                "Unit": "%",
            }
        },
        "gazetteNo": {
            "CSCL": {"CsclGazetteNo": [f"(2)-{i}"],
                     "Classification": [{"ClassificationName": "優先評価", "isApplicable": True}]},
        },
        "Use": "溶剤 / solvent",
        "AdditionalInfo": _info(rng, i),
    }


def _prose(rng, n):
    words = ["保護手袋を着用すること", "wash thoroughly", "換気の良い場所で使用すること",
             "keep away from heat", "吸入した場合", "remove contaminated clothing"]
    return " ".join(rng.choice(words) for _ in range(n))


def make_sheet(target_bytes=4_000_000, seed=7):
    rng = random.Random(seed)
    sheet = {
        "Datasheet": {"IssueDate": "2024-04-01", "RevisionDate": ["2024-05-01"],
                      "VersionNo": ["3.1"], "SDS-SchemaVersionNo": "1.0",
                      "AdditionalInfo": _info(rng, 0)},
        "Identification": {
            "SupplierInformation": {"CompanyName": "株式会社サンプル化学", "Address": "東京都千代田区1-1",
                                    "Phone": "03-0000-0000", "Email": "sds@example.com"},
        },
        "HazardIdentification": {},
        "Composition": {"CompositionType": "混合物", "CompositionAndConcentration": []},
    }
    for name in ["FirstAidMeasures", "FireFightingMeasures", "AccidentalReleaseMeasures",
                 "HandlingAndStorage", "ExposureControlPersonalProtection",
                 "PhysicalChemicalProperties", "StabilityReactivity", "DisposalConsiderations",
                 "TransportInformation", "RegulatoryInformation", "OtherInformation"]:
        sheet[name] = {"AdditionalInfo": {"FullText": [_prose(rng, 40)]}}
    sheet["ToxicologicalInformation"] = [{"AdditionalToxicologicalInformation": _prose(rng, 30)}]
    sheet["EcologicalInformation"] = [{"AdditionalEcotoxInformation": _prose(rng, 30)}]
    items = sheet["Composition"]["CompositionAndConcentration"]
    i = 0
    while True:
        items.append(_ingredient(rng, i))
        i += 1
        if i % 200 == 0 and len(json.dumps(sheet, ensure_ascii=False).encode()) >= target_bytes:
            break
    return json.dumps(sheet, ensure_ascii=False, indent=1)
