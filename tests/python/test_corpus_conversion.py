"""Real data sheets of the corpus through the whole file route, the model
scripted: a Japanese PDF, an English PDF and a scanned one. The report reads
the language off the real text, and the source verification tells the
model's true values from invented ones against that text."""

from __future__ import annotations

import json
import sys
from pathlib import Path

import pytest

import _vormell
from test_llm import Reply, serve

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

if corpus_absence():
    pytest.skip(corpus_absence(), allow_module_level=True)


def item(name: str, cas: str) -> dict:
    return {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": name},
                                     "SubstanceIdentity": {"CASno": {"FullText": [cas]}}}}


def sheet(trade: dict, company: str, items: list[dict]) -> str:
    return json.dumps({"Identification": {"TradeProductIdentity": trade,
                                          "SupplierInformation": {"CompanyName": company}},
                       "Composition": {"CompositionAndConcentration": items}})


# Each document with the model's answer for section group A: the first
# composition item is what the document says, the second is invented.
DOCUMENTS = [
    pytest.param(
        "ja/sds-ja-01.pdf",
        sheet({"TradeNameJP": "酸素ガス"}, "名古屋酸素株式会社", [item("酸素", "7782-44-7"), item("水酸化ナトリウム", "1310-73-2")]),
        ("ja", "Japan"),
        ["水酸化ナトリウム", "1310-73-2"],
        id="japanese",
    ),
    pytest.param(
        "en/sigma_aldrich_1.pdf",
        sheet({"TradeNameEN": "Thionin acetate salt"}, "Sigma-Aldrich",
              [item("Thionin acetate salt", "78338-22-4"), item("Ethanol", "64-17-5")]),
        ("en", None),
        ["Ethanol", "64-17-5"],
        id="english",
    ),
    pytest.param(
        "en/robertet_2.pdf",
        sheet({"TradeNameEN": "BLACKBERRY FLAVOR WONF, NATURAL"}, "Robertet Flavors",
              [item("Citric acid", "77-92-9"), item("Benzyl benzoate", "120-51-4")]),
        ("en", None),
        ["Benzyl benzoate", "120-51-4"],
        id="scan",
    ),
    # OCR reads with Japanese beside English, and leaves stray kana in this
    # English scan ("・", "く", "の"): seven of them, far from a Japanese share.
    pytest.param(
        "en/symrise_2.pdf",
        sheet({"TradeNameEN": "HOT CINNAMON BOURBON TYPE KEY, N&A FL"}, "Symrise AG",
              [item("2-Propenal, 3-phenyl-", "104-55-2"), item("Benzyl benzoate", "120-51-4")]),
        ("en", None),
        ["Benzyl benzoate", "120-51-4"],
        id="scan-with-stray-kana",
    ),
]


@pytest.mark.parametrize("document, answer, reading, invented", DOCUMENTS)
def test_a_real_document_through_the_file_route(document: str, answer: str, reading, invented):
    path = corpus_dir() / document
    assert path.is_file(), f"{path} is missing from the corpus"
    with serve({"A": Reply(answer), "B": Reply("{}")}) as fake:
        sds, report_json = _vormell.to_json_with_report(str(path), backend="local")
    # What the source verification compared against is what the model read.
    text = fake.requests[0].user.partition("<document>\n")[2]
    true_values = json.loads(answer)["Composition"]["CompositionAndConcentration"][0]["SubstanceIdentifiers"]
    assert true_values["SubstanceIdentity"]["CASno"]["FullText"][0] in text
    for value in invented:
        assert value not in text, f"{value!r} was meant to be absent from {document}"

    report = json.loads(report_json)
    language, country = reading
    assert (report["source_language"], report["language_auto_detected"]) == (language, True)
    assert report.get("compliance_diff", {}).get("target_country") == country
    assert report["populated_sections"] == ["Identification", "HazardIdentification", "Composition"]

    found = [w for w in report["warnings"] if w.startswith("[SourceVerify] ")]
    name, cas = invented
    assert found == [
        f"[SourceVerify] Section 3 (Composition[1] CAS): '{cas}' not found in source text — possible hallucination.",
        f"[SourceVerify] Section 3 (Composition[1].IupacName): '{name}' not found verbatim in source text.",
    ]
    assert json.loads(sds)["Composition"] == json.loads(answer)["Composition"]


def test_the_bytes_route_gives_what_the_file_route_gives():
    path = corpus_dir() / "ja/sds-ja-01.pdf"
    answer = sheet({"TradeNameJP": "酸素ガス"}, "名古屋酸素株式会社", [item("酸素", "7782-44-7")])
    with serve({"A": Reply(answer), "B": Reply("{}")}):
        by_file = _vormell.to_json_with_report(str(path), backend="local", correct=True)
        by_bytes = _vormell.to_json_bytes_with_report(path.read_bytes(), "SDS-JA-01.PDF", backend="local",
                                                      correct=True)
    assert by_bytes == by_file
