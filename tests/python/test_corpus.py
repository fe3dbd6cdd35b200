"""Every real data sheet of the corpus gives a sensible text through
extract_text, the scanned ones through OCR, and is read in its folder's
language."""

from __future__ import annotations

import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Iterator

import pytest

import _vormell
from fake_llm import LLM_URL, FakeLlm
from test_llm import Reply, serve

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

if corpus_absence():
    pytest.skip(corpus_absence(), allow_module_level=True)

CORPUS = corpus_dir()
SCANNED = {"ungerer_1", "ungerer_2", "firmenich_2", "firmenich_3", "frutarom_2", "robertet_2", "symrise_2"}

# What each document must say, by language, with the few that differ named.
REQUIRED = {"en": re.compile(r"safety|hazard", re.I), "ja": re.compile("安全データシート")}
REQUIRED_BY_NAME = {
    # A product sheet of technical data, not a safety data sheet.
    "formosa_plastics_1": re.compile("Liquid Caustic Soda"),
    "formosa_plastics_2": re.compile("Liquid Caustic Soda"),
    # Its fonts carry no character map: the text layer is glyph numbers.
    "pepsico_inc_2": re.compile("SAFETY DATA SHEET"),
}

PDFS = sorted(p for p in CORPUS.glob("*/*") if p.suffix.lower() == ".pdf")


def stem(path: Path) -> str:
    return path.name.rsplit(".", 1)[0]


@pytest.fixture(scope="module")
def texts() -> Iterator[dict[Path, str | Exception]]:
    """All texts, extracted at once on parallel threads (the call releases the
    interpreter lock), the long scans started first."""
    if len(PDFS) != 63:
        pytest.fail(f"the corpus should hold 63 PDFs, found {len(PDFS)} under {CORPUS}")
    order = sorted(PDFS, key=lambda p: (stem(p) not in SCANNED, -p.stat().st_size))
    # Each OCR runs tesseract on one thread of its own, so the scans share
    # the cores instead of fighting over them.

    def extract(path: Path) -> str | Exception:
        try:
            return _vormell.extract_text(str(path))
        except Exception as e:  # reported per document below
            return e

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = dict(zip(order, pool.map(extract, order)))
    yield results


@pytest.mark.parametrize("pdf", PDFS, ids=lambda p: f"{p.parent.name}/{p.name}")
def test_document_gives_a_sensible_text(texts: dict[Path, str | Exception], pdf: Path) -> None:
    text = texts[pdf]
    assert isinstance(text, str), f"{pdf.name}: {text}"
    assert len(text.strip()) >= (1000 if stem(pdf) in SCANNED else 500)
    required = REQUIRED_BY_NAME.get(stem(pdf), REQUIRED[pdf.parent.name])
    assert required.search(text), f"{pdf.name} lacks {required.pattern!r}: {text[:300]!r}"
    # The clean-up's promises hold on real documents.
    assert text.endswith("\n")
    assert not re.search(r"[\x00-\x08\x0b-\x1f]", text)
    assert all(line == line.strip() for line in text.split("\n"))
    assert "\ufffd" not in text


@pytest.fixture(scope="module")
def model() -> Iterator[FakeLlm]:
    """A model that finds nothing: the language is told before it is asked."""
    with serve({"A": Reply("{}"), "B": Reply("{}")}) as fake:
        yield fake


@pytest.fixture
def llm(model: FakeLlm, monkeypatch: pytest.MonkeyPatch) -> None:
    # Each test starts at the refusing address; this one's model is the fake.
    monkeypatch.setenv(LLM_URL, model.url)


@pytest.mark.parametrize("pdf", PDFS, ids=lambda p: f"{p.parent.name}/{p.name}")
def test_document_is_read_in_its_folders_language(texts: dict[Path, str | Exception], llm: None, pdf: Path) -> None:
    """The conversion tells the language of the text that extract_text gave,
    the scans' stray OCR kana and the Chinese names on English sheets
    included. The text goes in as a text file, so no scan is read twice."""
    text = texts[pdf]
    assert isinstance(text, str), f"{pdf.name}: {text}"
    _, report = _vormell.to_json_bytes_with_report(text.encode(), "document.txt", backend="local")
    assert json.loads(report)["source_language"] == pdf.parent.name


# Values that stand in many rows of a data sheet's tables, and lines that
# head or foot every page of a document.
TABLE_VALUES = {
    "en": ["No information available", "Not applicable", "Not listed"],
    "ja": ["なし", "適用外", "情報なし", "窒素", "酸素", "アルゴン"],
}
FURNITURE = {"fisher_1": ["Revision Date 11-Apr-2018", "D(-)-Fructose"]}


def pdftotext_lines(pdf: Path) -> list[str]:
    out = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, check=True).stdout
    return [line.strip() for line in out.decode("utf-8", "replace").split("\n")]


@pytest.mark.parametrize(
    "pdf",
    [p for p in PDFS if p.parent.name == "ja" or stem(p) == "fisher_1"],
    ids=lambda p: f"{p.parent.name}/{p.name}",
)
def test_repeated_values_are_kept_and_page_furniture_once(
    texts: dict[Path, str | Exception], pdf: Path
) -> None:
    text = texts[pdf]
    assert isinstance(text, str), f"{pdf.name}: {text}"
    lines = text.split("\n")
    source = pdftotext_lines(pdf)
    for value in TABLE_VALUES[pdf.parent.name]:
        assert lines.count(value) == source.count(value), value
    for furniture in FURNITURE.get(stem(pdf), []):
        assert source.count(furniture) >= 4
        assert lines.count(furniture) == 1, furniture
