"""The whole conversion of a document through a scripted local service: the
report's members, language and country, fix-ups and compliance gaps."""

from __future__ import annotations

import json
from pathlib import Path

import pytest

import _vormell
from test_llm import Reply, serve

COMPOSITION = ('{"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {"SubstanceIdentity":'
               ' {"CASno": {"FullText": ["64-17-5, 7732-18-5"]}}}}]}}')


@pytest.mark.parametrize(
    "text, lang, country, code, detected, target",
    [
        ("製品名: テスト液\nエタノールを含む。ひらがなとカタカナ。" * 3, None, None, "ja", True, "Japan"),
        ("Product name: Test liquid containing ethanol and water. " * 3, None, None, "en", True, None),
        ("Product name: Test liquid containing ethanol and water. " * 3, "en", "cn", "en", False, "China"),
        ("Product name: Test liquid containing ethanol and water. " * 3, "zh-tw", None, "zh-TW", False, "Taiwan"),
        ("Product name: Test liquid containing ethanol and water. " * 3, "ja", "kr", "ja", False, "Korea"),
    ],
)
def test_the_report_follows_the_language_and_country(tmp_path: Path, text, lang, country, code, detected, target):
    path = tmp_path / "sds.txt"
    path.write_text(text)
    with serve({"A": Reply(COMPOSITION), "B": Reply("{}")}):
        sds, report = _vormell.to_json_with_report(str(path), backend="local", lang=lang, country=country)
    r = json.loads(report)
    assert list(r)[:6] == ["source_language", "language_auto_detected", "populated_sections", "empty_sections",
                           "standardization_notes", "warnings"]
    assert (r["source_language"], r["language_auto_detected"]) == (code, detected)
    assert r["populated_sections"] == ["HazardIdentification", "Composition"]
    assert len(r["empty_sections"]) == 14
    assert len(r["standardization_notes"]) == 1
    if target is None:
        assert "compliance_diff" not in r
    else:
        diff = r["compliance_diff"]
        assert list(diff) == ["target_country", "standard", "gap_count", "gaps"]
        assert diff["target_country"] == target and diff["gap_count"] == len(diff["gaps"])
    cas = json.loads(sds)["Composition"]["CompositionAndConcentration"][0]["SubstanceIdentifiers"]
    assert cas["SubstanceIdentity"]["CASno"]["FullText"] == ["64-17-5", "7732-18-5"]
    # Source verification comes last: the numbers are not in the text.
    assert r["warnings"][-1].startswith("[SourceVerify] ")


def test_china_without_any_of_the_checked_sections_has_four_gaps(tmp_path: Path):
    path = tmp_path / "sds.txt"
    path.write_text("Product name: Test liquid containing ethanol and water. " * 3)
    with serve({"A": Reply("{}"), "B": Reply("{}")}):
        _, report = _vormell.to_json_with_report(str(path), backend="local", country="cn")
    diff = json.loads(report)["compliance_diff"]
    assert [g["section"] for g in diff["gaps"]] == [1, 8, 11, 15]
    assert diff["gap_count"] == 4


@pytest.mark.parametrize("max_chars", [0])
def test_a_text_cut_to_nothing_is_blank(tmp_path: Path, max_chars):
    path = tmp_path / "sds.txt"
    path.write_text("text")
    with pytest.raises(RuntimeError, match="No text extracted — document may be image-only or empty"):
        _vormell.to_json_with_report(str(path), backend="local", max_chars=max_chars)
