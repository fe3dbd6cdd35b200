"""extract_text end to end: the input kind from the path, size limits, text
files, and PDFs through the built-in extractor, pdftotext and OCR."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Callable

import pytest
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

import _vormell  # noqa: E402
from documents import scanned_pdf, sds_docx, write_xls, write_xlsx  # noqa: E402

MARKER = "\n[テキスト省略]\n"
MIB = 1048576

SDS_LINES = [
    "SAFETY DATA SHEET    ",
    "   1. Identification of the substance",
    "Product name: Ethanol 99.5",
    "Supplier: Example Chemicals Ltd., 1 Harbour Road",
    "2. Hazards identification",
    "Flammable liquid and vapour. Causes serious eye irritation.",
    "3. Composition: Ethanol, CAS 64-17-5, 99.5 %",
]


def write_pdf(path: Path, lines: list[str], size: int = 11, **options: object) -> Path:
    """A one-page PDF with `lines` in its text layer, written by reportlab."""
    c = canvas.Canvas(str(path), pagesize=A4, **options)
    c.setFont("Helvetica", size)
    y = 800.0
    for line in lines:
        c.drawString(50, y, line)
        y -= size * 1.6
    c.showPage()
    c.save()
    return path


def pdf_programs_with_tesseract(tmp_path: Path, monkeypatch: pytest.MonkeyPatch, tesseract: str | None) -> None:
    """PATH holds the real pdftoppm and pdftotext alone, and a tesseract that
    runs the shell commands `tesseract`, unless that is None (no tesseract)."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for program in ("pdftoppm", "pdftotext"):
        (bin_dir / program).symlink_to(shutil.which(program))
    if tesseract:
        (bin_dir / "tesseract").write_text(f"#!/bin/sh\n{tesseract}\n")
        (bin_dir / "tesseract").chmod(0o755)
    monkeypatch.setenv("PATH", str(bin_dir))


def error_of(path: str | os.PathLike[str], max_chars: int = 80000) -> str:
    with pytest.raises(RuntimeError) as caught:
        _vormell.extract_text(str(path), max_chars)
    return str(caught.value)


# --- the kind of input, decided from the path ---------------------------------


@pytest.mark.parametrize(
    ("name", "message"),
    [
        (".pdf", "Unsupported file format: (no extension)"),
        ("README", "Unsupported file format: (no extension)"),
        ("name.", "Unsupported file format: "),
        ("data.ods", "Unsupported file format: ods"),
        ("sheet.xlsb", "Unsupported file format: xlsb"),
        ("old.doc", "Unsupported file format: doc"),
    ],
)
def test_unlisted_kinds_are_refused_even_when_the_file_exists(tmp_path: Path, name: str, message: str) -> None:
    (tmp_path / name).write_bytes(b"content")
    assert error_of(tmp_path / name) == message


@pytest.mark.parametrize("url", ["https://example.com/sds.pdf", "http://127.0.0.1/a.txt", "https://"])
def test_urls_are_refused_before_the_file_system_is_touched(url: str) -> None:
    assert error_of(url) == "Extraction failed: Use extract_text_from_url() for URL inputs"


@pytest.mark.parametrize(
    ("path", "message"),
    [
        ("HTTP://example.com/sds.pdf", "Extraction failed: file stat failed: No such file or directory"),
        ("/nonexistent/dir/sds.txt", "Extraction failed: file stat failed: No such file or directory"),
        ("a.txt\0.pdf", "Extraction failed: file stat failed: file name contained an unexpected NUL byte"),
    ],
)
def test_paths_that_name_no_file(path: str, message: str) -> None:
    assert error_of(path) == message


# --- size limits -------------------------------------------------------------


def sparse(path: Path, size: int) -> Path:
    with open(path, "wb") as f:
        f.truncate(size)
    return path


@pytest.mark.parametrize(
    ("name", "size", "message"),
    [
        ("over.txt", 100 * MIB + 1, "Extraction failed: input file too large (104857601 bytes, limit 100 MB)"),
        ("big.html", 200 * MIB, "Extraction failed: input file too large (209715200 bytes, limit 100 MB)"),
        ("big.htm", 100 * MIB + 1, "Extraction failed: input file too large (104857601 bytes, limit 100 MB)"),
        ("over.pdf", 500 * MIB + 1, "Extraction failed: input file too large (524288001 bytes, limit 500 MB)"),
        ("over.docx", 500 * MIB + 1, "Extraction failed: input file too large (524288001 bytes, limit 500 MB)"),
        ("over.xls", 500 * MIB + 1, "Extraction failed: input file too large (524288001 bytes, limit 500 MB)"),
    ],
)
def test_files_over_their_kind_limit_are_refused_unread(tmp_path: Path, name: str, size: int, message: str) -> None:
    assert error_of(sparse(tmp_path / name, size)) == message


def test_text_file_of_exactly_the_limit_is_read(tmp_path: Path) -> None:
    # Zero bytes are control characters: the one long line cleans to a blank line.
    assert _vormell.extract_text(str(sparse(tmp_path / "exact.txt", 100 * MIB))) == "\n"


# --- text files --------------------------------------------------------------


@pytest.mark.parametrize(
    ("content", "text"),
    [
        (b"", ""),
        (b"\n\n  \n\t\n", "\n"),
        (b"  Product: Ethanol  \r\n\r\n\r\n\r\nCAS 64-17-5\r\n", "Product: Ethanol\n\nCAS 64-17-5\n"),
        ("　安全データシート\n====\n".encode(), "安全データシート\n"),
        (b"\xef\xbb\xbfwith a byte order mark", "\ufeffwith a byte order mark\n"),
    ],
)
def test_text_files_are_cleaned(tmp_path: Path, content: bytes, text: str) -> None:
    (tmp_path / "doc.txt").write_bytes(content)
    assert _vormell.extract_text(str(tmp_path / "doc.txt")) == text


@pytest.mark.parametrize(
    ("name", "content"),
    [
        ("latin1.txt", "Café".encode("latin-1")),
        ("utf16.txt", "Product".encode("utf-16")),
        ("page.html", b"<p>caf\xe9</p>"),
        ("really-a-pdf.txt", b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"),
    ],
)
def test_text_that_is_not_utf8_is_refused(tmp_path: Path, name: str, content: bytes) -> None:
    (tmp_path / name).write_bytes(content)
    assert error_of(tmp_path / name) == "Extraction failed: stream did not contain valid UTF-8"


def test_a_directory_is_no_text_file(tmp_path: Path) -> None:
    (tmp_path / "folder.txt").mkdir()
    assert error_of(tmp_path / "folder.txt") == f"Extraction failed: not a regular file: {tmp_path / 'folder.txt'}"


def test_max_chars_cuts_with_the_marker(tmp_path: Path) -> None:
    (tmp_path / "doc.txt").write_text("安全データシート\nline two\n", encoding="utf-8")
    assert _vormell.extract_text(str(tmp_path / "doc.txt"), 5) == "安全データ" + MARKER
    assert _vormell.extract_text(str(tmp_path / "doc.txt"), 0) == MARKER
    assert _vormell.extract_text(str(tmp_path / "doc.txt"), 18) == "安全データシート\nline two\n"


# --- every kind reaches its reader --------------------------------------------


def make_txt(p: Path) -> Path:
    p.write_text("Product name: Ethanol\nCAS 64-17-5\n", encoding="utf-8")
    return p


def make_html(p: Path) -> Path:
    p.write_text("<html><body><h1>Product name: Ethanol</h1><p>CAS 64-17-5</p></body></html>", encoding="utf-8")
    return p


def make_pdf(p: Path) -> Path:
    return write_pdf(p, SDS_LINES)


def make_docx(p: Path) -> Path:
    return sds_docx(p)


def make_xlsx(p: Path) -> Path:
    return write_xlsx(p, {"SDS": [["Product name", "Ethanol"], ["CAS", "64-17-5"]]})


def make_xls(p: Path) -> Path:
    return write_xls(p, {"SDS": [["Product name", "Ethanol"], ["CAS", "64-17-5"]]})


@pytest.mark.parametrize(
    ("name", "make"),
    [
        ("sds.txt", make_txt),
        ("sds.html", make_html),
        ("SDS.HTM", make_html),
        ("sds.pdf", make_pdf),
        ("Report.PDF", make_pdf),
        ("archive.tar.pdf", make_pdf),
        ("sds.docx", make_docx),
        ("sds.xlsx", make_xlsx),
        ("sds.xlsm", make_xlsx),
        ("sds.xls", make_xls),
    ],
)
def test_every_kind_gives_its_text(tmp_path: Path, name: str, make: Callable[[Path], Path]) -> None:
    text = _vormell.extract_text(str(make(tmp_path / name)))
    assert "Ethanol" in text and "64-17-5" in text
    assert text.endswith("\n")
    assert all(line == line.strip() for line in text.split("\n"))


# --- PDFs ----------------------------------------------------------------------


def test_pdf_text_layer_is_cleaned(tmp_path: Path) -> None:
    text = _vormell.extract_text(str(write_pdf(tmp_path / "sds.pdf", SDS_LINES)))
    lines = text.split("\n")
    assert lines[0] == "SAFETY DATA SHEET"
    assert "1. Identification of the substance" in lines
    assert "3. Composition: Ethanol, CAS 64-17-5, 99.5 %" in lines
    assert all(line == line.strip() for line in lines)


def test_pdf_text_is_cut_to_max_chars(tmp_path: Path) -> None:
    text = _vormell.extract_text(str(write_pdf(tmp_path / "sds.pdf", SDS_LINES)), 40)
    assert text.endswith(MARKER)
    assert len(text) == 40 + len(MARKER)


def test_pdf_page_furniture_goes_and_table_values_stay(tmp_path: Path) -> None:
    # Ten pages under one running head; a table value stands in two rows of
    # every page and, on four of them, in the last row too.
    head, value = "Example Chemicals Ltd. - Safety Data Sheet", "No data available"
    path = tmp_path / "sds.pdf"
    c = canvas.Canvas(str(path), pagesize=A4)
    for page in range(10):
        lines = [head, f"Section {page + 1}", f"Property {page}.1", value, f"Property {page}.2", value,
                 *(f"Property {page}.{row}: 1.0 g/cm3 at 20 degrees Celsius" for row in range(3, 7))]
        if page < 4:
            lines.append(value)
        c.setFont("Helvetica", 11)
        for i, line in enumerate(lines):
            c.drawString(50, 800 - i * 18, line)
        c.showPage()
    c.save()
    lines = _vormell.extract_text(str(path)).split("\n")
    assert lines.count(head) == 1
    assert lines.count(value) == 24
    assert lines.count("Section 10") == 1


def test_short_pdf_text_is_read_by_ocr_even_under_a_dash_name(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    # Under 200 characters in the text layer: the page is read from its image.
    # The name begins with "-", which the programs must not take for an option.
    monkeypatch.chdir(tmp_path)
    write_pdf(tmp_path / "-scan.pdf", ["ETHANOL", "CAS 64-17-5"], size=40)
    text = _vormell.extract_text("-scan.pdf")
    assert "ETHANOL" in text and "64-17-5" in text


@pytest.mark.skipif(os.geteuid() != 0, reason="a mount namespace of its own needs root")
def test_a_scan_by_path_is_read_without_proc(tmp_path: Path) -> None:
    # tesseract reads each page image from its standard input, never by a
    # name in /proc: a sandbox without /proc reads a scan as any caller does.
    scan = scanned_pdf(tmp_path / "scan.pdf", 1)
    with_proc = _vormell.extract_text(str(scan))
    assert "line 30: ethanol" in with_proc
    script = "import sys, _vormell; print(_vormell.extract_text(sys.argv[1]), end='')"
    env = dict(os.environ, PYTHONPATH=os.path.dirname(_vormell.__file__))
    done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                           'umount -l /proc && ! test -e /proc/self && exec "$0" -c "$1" "$2"',
                           sys.executable, script, str(scan)], capture_output=True, text=True, timeout=300, env=env)
    assert done.returncode == 0, done.stderr
    assert done.stdout == with_proc


@pytest.mark.parametrize(
    ("tesseract", "reason"),
    [
        (None, "tesseract not found (No such file or directory). Install: `brew install tesseract tesseract-lang` / "
               "`apt install tesseract-ocr tesseract-ocr-jpn` / https://github.com/UB-Mannheim/tesseract/wiki"),
        ("exit 1", "tesseract exited with exit status: 1 (lang=jpn+eng, then eng)"),
        # tesseract 5 without any language data, its cause quoted.
        ("printf 'Error opening data file /td/eng.traineddata\\nFailed loading language '\\''eng'\\''\\n"
         "Could not initialize tesseract.\\n' >&2; exit 1",
         "tesseract exited with exit status: 1 (lang=jpn+eng, then eng; ensure the language pack is installed): "
         "\"Failed loading language 'eng'\""),
    ],
    ids=["missing", "failing", "without data"],
)
def test_a_scan_that_tesseract_reads_no_page_of_says_why(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch, tesseract: str | None, reason: str) -> None:
    # tesseract missing, or failing on every page.
    pdf_programs_with_tesseract(tmp_path, monkeypatch, tesseract)
    scan = scanned_pdf(tmp_path / "scan.pdf", 2)
    assert error_of(scan) == "PDF appears to be image-only (OCR unavailable): Extraction failed: " + reason
    # A text of the document's own, however short, is kept.
    short = write_pdf(tmp_path / "short.pdf", ["ETHANOL"], size=40)
    assert _vormell.extract_text(str(short)).strip() == "ETHANOL"


def damaged(data: bytes) -> Callable[[Path], Path]:
    def make(p: Path) -> Path:
        p.write_bytes(data)
        return p

    return make


def encrypted(p: Path) -> Path:
    return write_pdf(p, SDS_LINES, encrypt="user-secret")


def cut_in_half(p: Path) -> Path:
    whole = write_pdf(p.with_name("whole.pdf"), SDS_LINES * 5).read_bytes()
    p.write_bytes(whole[: len(whole) // 3])
    return p


def no_pages(p: Path) -> Path:
    canvas.Canvas(str(p)).save()  # a page tree with no page in it
    return p


# A catalog whose cross-reference table and trailer are garbage: there is no
# object to start from, and nothing to rebuild the table from.
BROKEN_XREF = (
    b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    b"xref\n0 9\ngarbage\ntrailer\n<< /Size 9 >>\nstartxref\n999999\n%%EOF\n"
)


@pytest.mark.parametrize(
    ("make", "message"),
    [
        (damaged(b"<!DOCTYPE html><html><body>Ethanol 64-17-5</body></html>\n"), "Extraction failed: not a PDF file"),
        (damaged(b"PK\x03\x04" + b"\0" * 200), "Extraction failed: not a PDF file"),
        # The signature counts only within the first 1024 bytes: no reader opens
        # this file, and without it the file is no PDF rather than a damaged one.
        (damaged(b" " * 1024 + BROKEN_XREF), "Extraction failed: not a PDF file"),
        (encrypted, "Extraction failed: the PDF is encrypted (a password is required)"),
        (no_pages, "Extraction failed: the PDF has no pages"),
        (damaged(BROKEN_XREF), "Extraction failed: the PDF is damaged: Couldn't read xref table"),
        (damaged(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type"), "Extraction failed: the PDF is damaged: Couldn't read xref table"),
        (cut_in_half, "Extraction failed: the PDF is damaged: Couldn't read xref table"),
    ],
    ids=["html", "zip", "signature-late", "encrypted", "no-pages", "broken-xref", "header-only", "cut"],
)
def test_pdfs_that_cannot_be_read_say_why(tmp_path: Path, make: Callable[[Path], Path], message: str) -> None:
    assert error_of(make(tmp_path / "bad.pdf")) == message


def test_pdfs_that_look_odd_but_open_are_read(tmp_path: Path) -> None:
    from reportlab.lib.pdfencrypt import StandardEncryption

    whole = write_pdf(tmp_path / "whole.pdf", SDS_LINES).read_bytes()
    late = tmp_path / "late.pdf"
    late.write_bytes(b"\r\n" * 100 + whole)  # the signature after some bytes, within the first 1024
    # Encrypted with an owner password alone: anyone may open it, no password asked.
    owner_only = write_pdf(tmp_path / "owner.pdf", SDS_LINES, encrypt=StandardEncryption("", "owner-secret"))
    for pdf in (late, owner_only):
        assert "64-17-5" in _vormell.extract_text(str(pdf))


def edited_pdf(edit: Callable[[bytes], bytes]) -> Callable[[Path], Path]:
    def make(p: Path) -> Path:
        p.write_bytes(edit(write_pdf(p.with_name("whole.pdf"), SDS_LINES).read_bytes()))
        return p

    return make


# Both readers open a PDF whose "%PDF-" line is missing or comes after more
# than 1024 bytes; only a file that neither opens is refused, and that before
# OCR, which would fail on it with a reason of its own.
@pytest.mark.parametrize("pdftotext", ["installed", "failing"])
@pytest.mark.parametrize(
    ("make", "gives"),
    [
        (edited_pdf(lambda pdf: pdf.split(b"\n", 1)[1]), "64-17-5"),
        (edited_pdf(lambda pdf: bytes(range(256)) * 8 + pdf), "64-17-5"),
        (edited_pdf(lambda pdf: b"#" * 1000 + pdf), "64-17-5"),
        (damaged(b"this is plain text, not a PDF\n" * 20), "Extraction failed: not a PDF file"),
        (damaged(b""), "Extraction failed: not a PDF file"),
    ],
    ids=["header-line-removed", "2-kb-junk-first", "1000-bytes-junk-first", "text", "empty"],
)
def test_pdfs_are_told_by_their_readers_not_by_their_first_bytes(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch, make: Callable[[Path], Path], gives: str,
        pdftotext: str) -> None:
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    started = tmp_path / "pdftoppm.started"
    programs = {"pdftoppm": f": > '{started}'; exit 1"}
    if pdftotext == "failing":  # the built-in reader alone
        programs["pdftotext"] = "exit 1"
    for name, body in programs.items():
        (bin_dir / name).write_text(f"#!/bin/sh\n{body}\n")
        (bin_dir / name).chmod(0o755)
    monkeypatch.setenv("PATH", f"{bin_dir}{os.pathsep}{os.environ['PATH']}")
    pdf = make(tmp_path / "sds.pdf")
    if gives.startswith("Extraction failed: "):
        assert error_of(pdf) == gives
    else:
        assert gives in _vormell.extract_text(str(pdf))
    assert not started.exists()


def test_ocr_unavailable_is_said_only_of_a_readable_pdf(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    # A pdftoppm that fails: OCR was needed and could not run, which a scan
    # says, while a short text layer of its own is kept, as without tesseract.
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "pdftoppm").write_text("#!/bin/sh\nexit 1\n")
    (bin_dir / "pdftoppm").chmod(0o755)
    monkeypatch.setenv("PATH", f"{bin_dir}{os.pathsep}{os.environ['PATH']}")
    assert error_of(scanned_pdf(tmp_path / "scan.pdf", 1)) == (
        "PDF appears to be image-only (OCR unavailable): Extraction failed: pdftoppm exited with exit status: 1"
    )
    short = write_pdf(tmp_path / "short.pdf", ["ETHANOL"], size=40)
    assert _vormell.extract_text(str(short)).strip() == "ETHANOL"
    # The same pdftoppm on a file no reader opens: the file is what is wrong.
    broken = tmp_path / "broken.pdf"
    broken.write_bytes(BROKEN_XREF)
    assert error_of(broken) == "Extraction failed: the PDF is damaged: Couldn't read xref table"


def test_threads_extract_at_once(tmp_path: Path) -> None:
    paths = [str(write_pdf(tmp_path / f"sds{i}.pdf", SDS_LINES + [f"Document {i}"])) for i in range(8)]
    paths += [str(make_txt(tmp_path / "sds.txt"))]
    expected = [_vormell.extract_text(p) for p in paths]
    with ThreadPoolExecutor(max_workers=8) as pool:
        assert list(pool.map(_vormell.extract_text, paths * 3)) == expected * 3
