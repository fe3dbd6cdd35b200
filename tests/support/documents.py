"""Builders of office documents for the extraction tests.

Each builder writes a real file with the library an office user's tools
would produce it with (python-docx, openpyxl, xlwt), so the readers are
tested on the packages those libraries actually write.
"""

from __future__ import annotations

import datetime
import struct
import zipfile
from pathlib import Path
from typing import Any, Callable, Sequence

import docx
import openpyxl
import xlwt

Rows = Sequence[Sequence[Any]]


def write_docx(path: Path, build: Callable[[Any], None]) -> Path:
    """A DOCX whose body `build` fills in through a python-docx Document."""
    document = docx.Document()
    build(document)
    document.save(str(path))
    return path


def sds_docx(path: Path) -> Path:
    """A small data sheet: headings, paragraphs, a composition table, a header and a footer."""

    def build(d: Any) -> None:
        section = d.sections[0]
        section.header.paragraphs[0].text = "HEADER-TEXT-ONLY"
        section.footer.paragraphs[0].text = "FOOTER-TEXT-ONLY"
        d.add_heading("SAFETY DATA SHEET", level=1)
        d.add_paragraph("1. Identification")
        d.add_paragraph("Product name: Ethanol 99.5")
        d.add_paragraph("3. Composition")
        table = d.add_table(rows=3, cols=3)
        for r, row in enumerate([["Substance", "CAS No.", "Content"], ["Ethanol", "64-17-5", "99.5 %"], ["Water", "", "0.5 %"]]):
            for c, value in enumerate(row):
                table.cell(r, c).text = value
        p = d.add_paragraph("Signal word: ")
        p.add_run("Danger").bold = True
        d.add_paragraph("日本語の段落：エタノール")

    return write_docx(path, build)


def write_xlsx(path: Path, sheets: dict[str, Rows], hidden: Sequence[str] = (), origin: tuple[int, int] = (1, 1)) -> Path:
    """An XLSX (or XLSM by name) with one sheet per entry, rows starting at `origin` (row, column; 1-based)."""
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for name, rows in sheets.items():
        ws = wb.create_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    ws.cell(row=origin[0] + r, column=origin[1] + c, value=value)
        if name in hidden:
            ws.sheet_state = "hidden"
    wb.save(str(path))
    return path


class XlsError:
    """An error cell for `write_xls` (BIFF error code)."""

    def __init__(self, code: int) -> None:
        self.code = code


def write_xls(path: Path, sheets: dict[str, Rows], hidden: Sequence[str] = (), origin: tuple[int, int] = (0, 0)) -> Path:
    """A legacy XLS with one sheet per entry; dates get a date format, as a user's would."""
    wb = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    datetime_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm")
    for name, rows in sheets.items():
        ws = wb.add_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                at = (origin[0] + r, origin[1] + c)
                if value is None:
                    continue
                if isinstance(value, XlsError):
                    ws.row(at[0]).set_cell_error(at[1], value.code)
                elif isinstance(value, bool):
                    ws.row(at[0]).set_cell_boolean(at[1], value)
                elif isinstance(value, datetime.datetime):
                    ws.write(*at, value, datetime_style)
                elif isinstance(value, datetime.date):
                    ws.write(*at, value, date_style)
                else:
                    ws.write(*at, value)
        if name in hidden:
            ws.visibility = 1
    wb.save(str(path))
    return path


def rewrite_part(path: Path, part: str, change: Callable[[bytes], bytes]) -> Path:
    """Rewrites one part of a ZIP package in place, keeping the others as they are."""
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in entries:
            target.writestr(info, change(data) if info.filename == part else data)
    return path


def with_doctype(data: bytes) -> bytes:
    """The XML with an internal DOCTYPE declaring an entity, placed after the XML declaration."""
    head, sep, rest = data.partition(b"?>")
    doctype = b'<!DOCTYPE x [<!ENTITY e "expanded">]>'
    return head + sep + doctype + rest if sep else doctype + data


def formula_result(value: float | bool | XlsError) -> bytes:
    """The eight result bytes of an XLS FORMULA record holding `value` as its stored result."""
    if isinstance(value, XlsError):
        return bytes([2, 0, value.code, 0, 0, 0, 0xFF, 0xFF])
    if isinstance(value, bool):
        return bytes([1, 0, int(value), 0, 0, 0, 0xFF, 0xFF])
    return struct.pack("<d", value)


def store_formula_results(path: Path, results: dict[tuple[int, int], float | bool | XlsError]) -> Path:
    """Gives formulas written by xlwt (which stores no results) the results a spreadsheet program would store.

    The FORMULA records are found by their header (type 6, row, column) and
    patched in place, so the file keeps its layout.
    """
    data = bytearray(path.read_bytes())
    for (row, col), value in results.items():
        at = 0
        while True:
            at = data.find(b"\x06\x00", at)
            if at < 0:
                raise ValueError(f"no formula at {row},{col}")
            size, r, c = struct.unpack_from("<HHH", data, at + 2)
            if 20 <= size <= 300 and (r, c) == (row, col):
                data[at + 10 : at + 18] = formula_result(value)
                break
            at += 1
    path.write_bytes(bytes(data))
    return path


def scanned_pdf(path: Path, pages: int) -> Path:
    """A PDF whose pages are only images of printed lines: no text layer, so
    every page goes through OCR."""
    from PIL import Image, ImageDraw, ImageFont
    from reportlab.lib.pagesizes import A4
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas

    font = ImageFont.load_default(size=36)
    c = canvas.Canvas(str(path), pagesize=A4)
    for page in range(pages):
        image = Image.new("L", (1240, 1754), 255)
        draw = ImageDraw.Draw(image)
        for line in range(30):
            draw.text((80, 80 + 54 * line), f"Page {page + 1}, line {line + 1}: ethanol, CAS 64-17-5", font=font)
        c.drawImage(ImageReader(image), 0, 0, *A4)
        c.showPage()
    c.save()
    return path
