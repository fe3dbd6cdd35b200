"""DOCX text through extract_text, on documents written by python-docx."""

from __future__ import annotations

import sys
import zipfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Any, Callable

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

import _vormell  # noqa: E402
from documents import rewrite_part, sds_docx, with_doctype, write_docx  # noqa: E402


def test_data_sheet_body_with_its_composition_table(tmp_path: Path) -> None:
    text = _vormell.extract_text(str(sds_docx(tmp_path / "sds.docx")))
    assert text == (
        "SAFETY DATA SHEET\n"
        "1. Identification\n"
        "Product name: Ethanol 99.5\n"
        "3. Composition\n"
        "Substance\tCAS No.\tContent\n"
        "Ethanol\t64-17-5\t99.5 %\n"
        "Water\t0.5 %\n"
        "Signal word: Danger\n"
        "日本語の段落：エタノール\n"
    )


def _tabbed_run(d: Any) -> None:
    p = d.add_paragraph("A")
    p.add_run().add_tab()
    p.add_run("B")
    p.add_run().add_break()
    p.add_run("C")


def _cell_paragraphs(d: Any) -> None:
    table = d.add_table(rows=1, cols=2)
    table.cell(0, 0).text = "Ethyl"
    table.cell(0, 0).add_paragraph("alcohol")
    table.cell(0, 1).text = "64-17-5"


def _merged_cells(d: Any) -> None:
    table = d.add_table(rows=2, cols=2)
    table.cell(0, 0).merge(table.cell(0, 1)).text = "Both"
    table.cell(1, 0).text = "x"
    table.cell(1, 1).text = "y"


def _blank_paragraphs(d: Any) -> None:
    d.add_paragraph("Hello")
    d.add_paragraph("")
    d.add_paragraph("")
    d.add_paragraph("World")


@pytest.mark.parametrize(
    "build, expected",
    [
        pytest.param(_tabbed_run, "A\tB\nC\n", id="tab and break keep words apart"),
        pytest.param(_cell_paragraphs, "Ethyl alcohol\t64-17-5\n", id="cell paragraphs on one line"),
        pytest.param(_merged_cells, "Both\nx\ty\n", id="merged cell once"),
        pytest.param(_blank_paragraphs, "Hello\n\nWorld\n", id="blank paragraphs become one blank line"),
        pytest.param(lambda d: None, "", id="empty document"),
    ],
)
def test_body_structure(tmp_path: Path, build: Callable[[Any], None], expected: str) -> None:
    assert _vormell.extract_text(str(write_docx(tmp_path / "d.docx", build))) == expected


def test_header_and_footer_stay_out(tmp_path: Path) -> None:
    text = _vormell.extract_text(str(sds_docx(tmp_path / "sds.docx")))
    assert "HEADER-TEXT-ONLY" not in text and "FOOTER-TEXT-ONLY" not in text


def _not_a_zip(path: Path) -> None:
    path.write_text("plain text, not a package\n")


def _doctype(path: Path) -> None:
    write_docx(path, lambda d: d.add_paragraph("&e;"))
    rewrite_part(path, "word/document.xml", with_doctype)


def _truncated(path: Path) -> None:
    write_docx(path, lambda d: d.add_paragraph("x"))
    path.write_bytes(path.read_bytes()[:-200])


def _bomb(path: Path) -> None:
    # A part whose declared size is small but whose data inflates past the bound.
    write_docx(path, lambda d: d.add_paragraph("x"))
    rewrite_part(path, "word/document.xml", lambda data: data.replace(b"<w:body>", b" " * (257 << 20) + b"<w:body>", 1))


def _no_main_part(path: Path) -> None:
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("readme.txt", "nothing here")


@pytest.mark.parametrize(
    "make, prefix",
    [
        pytest.param(_not_a_zip, "DOCX error: open failed: Zip(", id="text behind the extension"),
        pytest.param(_truncated, "DOCX error: open failed: Zip(", id="truncated package"),
        pytest.param(_no_main_part, "DOCX error: open failed: Zip(no main document part", id="no main document"),
        pytest.param(
            _doctype,
            "DOCX error: parse failed: Xml(part word/document.xml: DOCTYPE declarations are not accepted)",
            id="DOCTYPE refused",
        ),
        pytest.param(_bomb, "DOCX error: open failed: Zip(part word/document.xml inflates beyond", id="inflation bound"),
    ],
)
def test_bad_packages_give_docx_errors(tmp_path: Path, make: Callable[[Path], None], prefix: str) -> None:
    path = tmp_path / "bad.docx"
    make(path)
    with pytest.raises(RuntimeError) as caught:
        _vormell.extract_text(str(path))
    assert str(caught.value).startswith(prefix), str(caught.value)


def test_several_threads_read_at_once(tmp_path: Path) -> None:
    path = str(sds_docx(tmp_path / "sds.docx"))
    expected = _vormell.extract_text(path)
    with ThreadPoolExecutor(max_workers=8) as pool:
        assert list(pool.map(lambda _: _vormell.extract_text(path), range(16))) == [expected] * 16
