"""One conversion from end to end through a scripted local service: the
order of the warning groups, and the in-memory route against the file route."""

from __future__ import annotations

import json
import os
import re
from pathlib import Path

import pytest

import _vormell
from test_extract_text import (make_docx, make_html, make_pdf, make_txt, make_xls, make_xlsx,
                               pdf_programs_with_tesseract, scanned_pdf, write_pdf)
from test_llm import SKIPPED, Reply, group, serve

# The document holds neither the English trade name nor the CAS number the
# model reports, so both are the source verification's to find.
JAPANESE_SHEET = (
    "安全データシート\n1. 化学品及び会社情報\n製品名: テスト液\n会社名: サンプル化学株式会社\n"
    "2. 危険有害性の要約\n引火性液体 区分2\n危険 引火性の高い液体及び蒸気\n"
    "3. 組成及び成分情報\n化学名: エタノール 濃度 99%\n"
)

GROUP_A = {
    "Datasheet": "not a record",
    "Identification": {"TradeProductIdentity": {"TradeNameJP": "テスト液", "TradeNameEN": "Invented Liquid"}},
    "HazardIdentification": {"HazardLabelling": {"SignalWord": "危険", "HazardStatement": [
        {"HazardStatementCode": "H999", "FullText": "引火性の高い液体及び蒸気"}]}},
    "Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {
        "SubstanceNames": {"IupacName": "エタノール"},
        "SubstanceIdentity": {"CASno": {"FullText": ["64-17-6"]}}}}]},
}
GROUP_B = {"StabilityReactivity": {"StabilityDescription": "安定"}, "RegulatoryInformation": ["not", "a", "record"]}
STILL_WRONG = {"Datasheet": 1, "RegulatoryInformation": "still not a record"}
CORRECTION = [{"original": "H999", "corrected": "H225", "reason": "flammable liquid"}]

# Each warning's group, in the order the groups must stand.
GROUPS = ["skipped section", "correction note", "validator", "country rule", "source verification"]


def group_of(warning: str) -> str:
    if warning.endswith(SKIPPED):
        return "skipped section"
    if re.match(r"(CAS corrected: |[HP]-code |Correction pass: )", warning):
        return "correction note"
    if warning.startswith("WARN: ["):
        return "country rule"
    if warning.startswith("[SourceVerify] "):
        return "source verification"
    return "validator"


def test_every_warning_group_stands_in_its_place(tmp_path: Path):
    path = tmp_path / "sds.txt"
    path.write_text(JAPANESE_SHEET)
    answers = {"A": Reply(json.dumps(GROUP_A)), "B": Reply(json.dumps(GROUP_B)),
               "retry": Reply(json.dumps(STILL_WRONG)), "correct": Reply(json.dumps(CORRECTION))}
    with serve(answers) as fake:
        sds, report = _vormell.to_json_with_report(str(path), backend="local", country="cn", correct=True)
    assert sorted(group(r) for r in fake.requests) == ["A", "B", "correct", "retry"]
    warnings = json.loads(report)["warnings"]
    groups = [group_of(w) for w in warnings]
    assert sorted(set(groups), key=GROUPS.index) == GROUPS, warnings
    assert groups == sorted(groups, key=GROUPS.index), warnings
    # Within a group, its producer's order: group A's section before group
    # B's, the CAS repair before the code correction.
    assert warnings[:4] == [
        "Datasheet" + SKIPPED,
        "RegulatoryInformation" + SKIPPED,
        "CAS corrected: '64-17-6' → '64-17-5' (composition[0])",
        "H-code corrected: 'H999' → 'H225' at HazardStatement[0]",
    ]
    assert "WARN: [China] Section 15: GB/T 16483 requires reference to 危险化学品目录 / GB 13690 in " \
           "RegulatoryInformation, but none found." in warnings
    # The number the correction wrote is not in the source, and is not held against it.
    assert [w for w in warnings if group_of(w) == "source verification"] == [
        "[SourceVerify] Section 1 (TradeNameEN): 'Invented Liquid' not found verbatim in source text — "
        "possible hallucination."
    ]
    sheet = json.loads(sds)
    assert sheet["Composition"]["CompositionAndConcentration"][0]["SubstanceIdentifiers"]["SubstanceIdentity"] == {
        "CASno": {"FullText": ["64-17-5"]}}
    assert sheet["HazardIdentification"]["HazardLabelling"]["HazardStatement"][0]["HazardStatementCode"] == "H225"


INSTALL_TESSERACT = ("Install: `brew install tesseract tesseract-lang` / `apt install tesseract-ocr "
                     "tesseract-ocr-jpn` / https://github.com/UB-Mannheim/tesseract/wiki")


@pytest.mark.parametrize(
    ("tesseract", "make", "warning"),
    [
        # A wheel without Japanese data: tesseract reads in English and says so.
        ("echo \"Failed loading language 'jpn'\" >&2; /bin/cat > /dev/null; printf 'Ethanol 64-17-5'",
         lambda p: scanned_pdf(p, 2), "[OCR] 2 pages read with eng only: tesseract has no jpn data"),
        # No tesseract: the short text of the document's own goes on alone.
        (None, lambda p: write_pdf(p, ["ETHANOL"], size=40),
         f"[OCR] no page read: tesseract not found (No such file or directory). {INSTALL_TESSERACT}; "
         "the document's own text of 7 characters is used alone"),
    ],
    ids=["no jpn data", "no tesseract"],
)
def test_a_degraded_ocr_reading_is_the_reports_first_warning(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch, tesseract: str | None, make, warning: str) -> None:
    pdf = make(tmp_path / "sds.pdf")
    pdf_programs_with_tesseract(tmp_path, monkeypatch, tesseract)
    with serve({"A": Reply("{}"), "B": Reply("{}")}) as fake:
        reports = [json.loads(_vormell.to_json_with_report(str(pdf), backend="local")[1]),
                   json.loads(_vormell.to_json_bytes_with_report(pdf.read_bytes(), "sds.pdf", backend="local")[1])]
    for report in reports:
        assert report["warnings"][0] == warning
        assert [w for w in report["warnings"] if w.startswith("[OCR]")] == [warning]
    # The text is the one read, told or not.
    text = _vormell.extract_text(str(pdf))
    assert text.strip() and all(text in r.user for r in fake.requests)


@pytest.mark.parametrize(
    "filename, make",
    [
        ("SDS.TXT", make_txt),
        ("report.final.txt", make_txt),
        ("dir/sub/Report.Final.TXT", make_txt),
        ("/abs/elsewhere/x.txt", make_txt),
        ("../../outside/a.txt", make_txt),
        ("a.txt/.", make_txt),
        ("..txt", make_txt),
        ("page.HTM", make_html),
        ("site/index.Html", make_html),
        ("sds.docx", make_docx),
        ("sds.xlsx", make_xlsx),
        ("SDS.XLSM", make_xlsx),
        ("sds.xls", make_xls),
        ("sds.pdf", make_pdf),
        ("Report.PDF", make_pdf),
    ],
)
def test_bytes_give_what_the_same_file_gives_and_only_a_pdf_is_written_out(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch, filename: str, make):
    extension = filename.rstrip("/.").rsplit(".", 1)[1].lower()
    path = make(tmp_path / f"sds.{extension}")
    private = tmp_path / "tmp"
    private.mkdir()
    with serve({"A": Reply("{}"), "B": Reply("{}")}) as fake:
        by_file = _vormell.to_json_with_report(str(path), backend="local")
        # With no temporary directory to be had, only the PDF programs, which
        # need a file, cannot read the bytes; the error names the directory.
        monkeypatch.setenv("TMPDIR", str(tmp_path / "absent"))
        if extension == "pdf":
            with pytest.raises(RuntimeError) as info:
                _vormell.to_json_bytes_with_report(path.read_bytes(), filename, backend="local")
            assert str(info.value) == ("Extraction failed: tempfile create: No such file or directory "
                                       f'at path "{tmp_path / "absent"}"')
            monkeypatch.setenv("TMPDIR", str(private))
        by_bytes = _vormell.to_json_bytes_with_report(path.read_bytes(), filename, backend="local")
    assert by_bytes == by_file
    sent = [r.user for r in fake.requests]
    assert len(sent) == 4 and sorted(sent[:2]) == sorted(sent[2:])
    assert os.listdir(private) == []


SIMPLIFIED = "化学品安全技术说明书\n产品名称: 乙醇\n生产企业: 示例化工有限公司\n应急电话: 0532-0000000\n危险性概述: 高度易燃液体和蒸气\n"
TRADITIONAL = "安全資料表\n化學品名稱: 乙醇\n製造者、輸入者或供應者名稱: 範例化學股份有限公司\n緊急聯絡電話: 0800-000-000\n這是標示\n"
ENGLISH = "SAFETY DATA SHEET\nProduct name: Ethanol 99\nSupplier: Sample Chemical Co.\nEmergency telephone: +1 800 000 0000\n"


@pytest.mark.parametrize(
    "text, lang, country, hint, rules, code",
    [
        # A detected language is the report's, never the model's hint; the
        # country that follows from it is the model's too.
        (SIMPLIFIED, None, None, None, "China — GB/T 16483", "zh-CN"),
        (TRADITIONAL, None, None, None, "Taiwan — CNS 15030", "zh-TW"),
        (JAPANESE_SHEET, None, None, None, None, "ja"),
        (ENGLISH, None, None, None, None, "en"),
        (ENGLISH, "en", "kr", "This document is in English. ", "Korea — K-GHS Rev.6", "en"),
        (SIMPLIFIED, "zh-tw", None, "This document is in Traditional Chinese. ", "Taiwan — CNS 15030", "zh-TW"),
        (JAPANESE_SHEET, "ja", "cn", "This document is in Japanese. ", "China — GB/T 16483", "ja"),
    ],
)
def test_what_the_model_is_told_of_language_and_country(tmp_path: Path, text, lang, country, hint, rules, code):
    path = tmp_path / "sds.txt"
    path.write_text(text)
    with serve({"A": Reply("{}"), "B": Reply("{}")}) as fake:
        _, report = _vormell.to_json_with_report(str(path), backend="local", lang=lang, country=country)
    assert len(fake.requests) == 2
    for request in fake.requests:
        assert request.user.startswith(hint or "Extract ONLY these sections: ")
        told = re.findall(r"COUNTRY-SPECIFIC RULES \((.*)\):", request.system)
        assert told == ([rules] if rules else [])
    r = json.loads(report)
    assert (r["source_language"], r["language_auto_detected"]) == (code, lang is None)


def sheet_with(cas: str, h_code: str) -> str:
    return json.dumps({
        "HazardIdentification": {"HazardLabelling": {"SignalWord": "危険", "HazardStatement": [
            {"HazardStatementCode": h_code, "FullText": "引火性の高い液体及び蒸気"}]}},
        "Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {
            "SubstanceNames": {"IupacName": "エタノール"}, "SubstanceIdentity": {"CASno": {"FullText": [cas]}}}}]},
    })


@pytest.mark.parametrize(
    "answer, correction, asked, notes",
    [
        # Nothing invalid: no note, and no request beyond the two groups.
        (sheet_with("64-17-5", "H225"), None, False, []),
        # Only a check digit: repaired without asking the model.
        (sheet_with("64-17-6", "H225"), None, False, ["CAS corrected: '64-17-6' → '64-17-5' (composition[0])"]),
        # The model's correction request fails: a note, and the conversion goes on.
        (sheet_with("64-17-5", "H999"), Reply(status=500, body="overloaded"), True,
         ["Correction pass: LLM call failed (LLM API error: 500 - overloaded); H/P-code corrections skipped."]),
        (sheet_with("64-17-5", "H999"), Reply("no array here"), True,
         ["Correction pass: LLM call failed (no '[' in LLM response); H/P-code corrections skipped."]),
    ],
)
def test_the_correction_pass_asks_only_for_invalid_codes(tmp_path: Path, answer, correction, asked, notes):
    path = tmp_path / "sds.txt"
    path.write_text(JAPANESE_SHEET)
    with serve({"A": Reply(answer), "B": Reply("{}"), "correct": correction}) as fake:
        _, report = _vormell.to_json_with_report(str(path), backend="local", correct=True)
    assert ("correct" in [group(r) for r in fake.requests]) == asked
    warnings = json.loads(report)["warnings"]
    assert [w for w in warnings if group_of(w) == "correction note"] == notes
    if notes:
        assert warnings[: len(notes)] == notes  # nothing was skipped, so they lead
