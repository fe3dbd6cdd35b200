"""DOCX and workbook text: _vormell.extract_text against python-docx, openpyxl and python-calamine.

Builds the same files for every reader (a data-sheet-like DOCX of paragraphs
and composition tables, workbooks of several sheets of mixed cells, a legacy
workbook, a worksheet of mostly empty styled cells, as some tools save
sheets, and an indented one of a few texts and a row of such cells, as
another tool saves them, beside the same sheet compact), then times each
reader on them and prints the best of several runs.
Every workbook is timed beside python-calamine, which it should not trail.

    python3 -m pip install python-calamine==0.9.1   # the version the figures were taken with
    VORMELL_MODULE_DIR=build/mine python3 bench/extract_office_bench.py
"""

from __future__ import annotations

import datetime
import importlib.metadata
import os
import sys
import tempfile
import time
import zipfile
from pathlib import Path
from typing import Callable, Optional

if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import docx
import openpyxl
import xlwt
from python_calamine import CalamineWorkbook

import _vormell

REPEATS = 5
CALAMINE_VERSION = "0.9.1"


def build_docx(path: Path, sections: int) -> None:
    d = docx.Document()
    for s in range(sections):
        d.add_heading(f"Section {s + 1}: Hazards identification", level=2)
        for k in range(12):
            d.add_paragraph(f"Statement {s}.{k}: Causes serious eye irritation. Keep container tightly closed. 危険 {k}")
        table = d.add_table(rows=6, cols=4)
        for r in range(6):
            for c, value in enumerate([f"Substance {s}-{r}", f"{64 + r}-17-5", f"{r * 3.5} %", "Flam. Liq. 2"]):
                table.cell(r, c).text = value
    d.save(str(path))


def build_xlsx(path: Path, sheets: int, rows: int) -> None:
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for s in range(sheets):
        ws = wb.create_sheet(f"Sheet{s}")
        for r in range(rows):
            ws.append([f"Substance {r}", f"{r}-17-5", r * 0.25, r, r % 2 == 0, datetime.date(2024, 1, 1 + r % 28), "text " * 3])
    wb.save(str(path))


def build_xls(path: Path, rows: int) -> None:
    wb = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    ws = wb.add_sheet("Sheet0")
    for r in range(rows):
        for c, value in enumerate([f"Substance {r}", f"{r}-17-5", r * 0.25, r, r % 2 == 0, "text " * 3]):
            ws.write(r, c, value)
        ws.write(r, 6, datetime.date(2024, 1, 1 + r % 28), date_style)
    wb.save(str(path))


def build_empty_cells_xlsx(path: Path, rows: int = 3000, cols: int = 26) -> None:
    """A 1.6 MB worksheet part of empty cells that carry only a style, and a few strings among them."""
    texts = ["Product name: Ethanol absolute", "CAS 64-17-5", "Flammable liquid and vapour, Category 2",
             "Keep away from heat, hot surfaces, sparks, open flames", "Supplier: Example Chemicals Ltd.",
             "Revision 2024-01-01", "Signal word: Danger"]
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    rows_xml = []
    for r in range(1, rows + 1):
        cells = []
        for c in range(cols):
            ref = f"{chr(ord('A') + c)}{r}"
            k = (r - 1) // 400
            if c == 1 and (r - 1) % 400 == 0 and k < len(texts):
                cells.append(f'<c r="{ref}" s="1" t="s"><v>{k}</v></c>')
            else:
                cells.append(f'<c r="{ref}" s="3"/>')
        rows_xml.append(f'<row r="{r}" spans="1:{cols}">' + "".join(cells) + "</row>")
    types = "http://schemas.openxmlformats.org/package/2006/content-types"
    sheet_type = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", f'<Types xmlns="{types}">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   f'<Override PartName="/xl/workbook.xml" ContentType="{sheet_type}.sheet.main+xml"/>'
                   f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{sheet_type}.worksheet+xml"/>'
                   f'<Override PartName="/xl/sharedStrings.xml" ContentType="{sheet_type}.sharedStrings+xml"/></Types>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" Type="{rel}/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{main}" xmlns:r="{rel}"><sheets>'
                   '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{pkg}">'
                   f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>'
                   f'<Relationship Id="rId2" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   f'<worksheet xmlns="{main}"><sheetData>' + "".join(rows_xml) + "</sheetData></worksheet>")
        z.writestr("xl/sharedStrings.xml", f'<sst xmlns="{main}">' + "".join(f"<si><t>{t}</t></si>" for t in texts) + "</sst>")


def build_indented_sheet_xlsx(path: Path, indented: bool = True, empty_cells: int = 49000) -> None:
    """A 1.6 MB worksheet part with every element on its own indented line, as one office suite writes it:
    four rows of shared strings (229 characters), then a row far down of empty styled cells whose columns
    run up to XFD and round again, under a dimension of the whole grid. Not `indented`, the same sheet
    without the white space between its elements (1.2 MB)."""
    texts = ["Product name: Ethanol absolute", "CAS 64-17-5", "Flammable liquid and vapour, Category 2",
             "Keep away from heat, hot surfaces, sparks, open flames", "Supplier: Example Chemicals Ltd.",
             "Revision 2024-01-01", "Signal word: Danger", "Causes serious eye damage"]
    assert sum(map(len, texts)) == 229
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    declaration = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

    def column(n: int) -> str:  # 1-based
        name = ""
        while n:
            n, k = divmod(n - 1, 26)
            name = chr(ord("A") + k) + name
        return name

    lines = [f'<worksheet xmlns="{main}" xmlns:r="{rel}">', '  <sheetPr filterMode="false">',
             '    <pageSetUpPr fitToPage="false"/>', "  </sheetPr>", '  <dimension ref="A1:XFD1048576"/>',
             "  <sheetViews>", '    <sheetView workbookViewId="0">', '      <selection activeCell="A1" sqref="A1"/>',
             "    </sheetView>", "  </sheetViews>", '  <sheetFormatPr defaultRowHeight="12.8"/>', "  <sheetData>"]
    for r in range(4):
        lines.append(f'    <row r="{r + 1}">')
        for c in range(2):
            k = r * 2 + c
            lines += [f'      <c r="{column(c + 1)}{r + 1}" s="0" t="s">', f"        <v>{k}</v>", "      </c>"]
        lines.append("    </row>")
    first, last = 66, 16384  # BN to XFD
    lines.append('    <row r="1048574">')
    lines += [f'      <c r="{column(first + k % (last - first + 1))}1048574" s="0"/>' for k in range(empty_cells)]
    lines += ["    </row>", "  </sheetData>", "</worksheet>"]
    sheet = declaration + ("\n".join(lines) + "\n" if indented else "".join(line.strip() for line in lines))
    strings = (declaration + f'<sst xmlns="{main}" count="{len(texts)}" uniqueCount="{len(texts)}">\n'
               + "".join(f"  <si>\n    <t>{t}</t>\n  </si>\n" for t in texts) + "</sst>\n")
    styles = (declaration + f'<styleSheet xmlns="{main}">\n  <cellXfs count="1">\n'
              '    <xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>\n  </cellXfs>\n</styleSheet>\n')
    types = "http://schemas.openxmlformats.org/package/2006/content-types"
    sheet_type = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", declaration + f'<Types xmlns="{types}">\n'
                   '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\n'
                   '  <Default Extension="xml" ContentType="application/xml"/>\n'
                   f'  <Override PartName="/xl/workbook.xml" ContentType="{sheet_type}.sheet.main+xml"/>\n'
                   f'  <Override PartName="/xl/worksheets/sheet1.xml" ContentType="{sheet_type}.worksheet+xml"/>\n'
                   f'  <Override PartName="/xl/sharedStrings.xml" ContentType="{sheet_type}.sharedStrings+xml"/>\n'
                   f'  <Override PartName="/xl/styles.xml" ContentType="{sheet_type}.styles+xml"/>\n</Types>\n')
        z.writestr("_rels/.rels", declaration + f'<Relationships xmlns="{pkg}">\n  <Relationship Id="rId1" '
                   f'Type="{rel}/officeDocument" Target="xl/workbook.xml"/>\n</Relationships>\n')
        z.writestr("xl/workbook.xml", declaration + f'<workbook xmlns="{main}" xmlns:r="{rel}">\n  <sheets>\n'
                   '    <sheet name="Sheet1" sheetId="1" r:id="rId1"/>\n  </sheets>\n</workbook>\n')
        z.writestr("xl/_rels/workbook.xml.rels", declaration + f'<Relationships xmlns="{pkg}">\n'
                   f'  <Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>\n'
                   f'  <Relationship Id="rId2" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/>\n'
                   f'  <Relationship Id="rId3" Type="{rel}/styles" Target="styles.xml"/>\n</Relationships>\n')
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        z.writestr("xl/sharedStrings.xml", strings)
        z.writestr("xl/styles.xml", styles)


def calamine_text(path: str) -> str:
    wb = CalamineWorkbook.from_path(path)
    lines = []
    for name in wb.sheet_names:
        for row in wb.get_sheet_by_name(name).to_python():
            cells = [str(v) for v in row if v is not None and v != ""]
            if cells:
                lines.append("\t".join(cells))
    return "\n".join(lines)


def python_docx_text(path: str) -> str:
    d = docx.Document(path)
    parts = [p.text for p in d.paragraphs]
    for table in d.tables:
        for row in table.rows:
            parts.append("\t".join(cell.text for cell in row.cells if cell.text))
    return "\n".join(parts)


def openpyxl_text(path: str) -> str:
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    lines = []
    for ws in wb.worksheets:
        for row in ws.iter_rows(values_only=True):
            cells = [str(v) for v in row if v is not None and v != ""]
            if cells:
                lines.append("\t".join(cells))
    wb.close()
    return "\n".join(lines)


def best_of(fn: Callable[[str], str], path: str) -> float:
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        fn(path)
        times.append(time.perf_counter() - start)
    return min(times)


def main() -> None:
    installed = importlib.metadata.version("python-calamine")
    if installed != CALAMINE_VERSION:
        print(f"note: python-calamine {installed} installed; the figures were taken with {CALAMINE_VERSION}")
    with tempfile.TemporaryDirectory() as tmp:
        cases: list[tuple[Path, Callable[[str], str], str, Optional[Callable[[str], str]]]] = []
        for sections in (16, 160):
            p = Path(tmp) / f"sds_{sections}.docx"
            build_docx(p, sections)
            cases.append((p, python_docx_text, "python-docx", None))
        for sheets, rows in ((1, 500), (4, 5000)):
            p = Path(tmp) / f"book_{sheets}x{rows}.xlsx"
            build_xlsx(p, sheets, rows)
            cases.append((p, openpyxl_text, "openpyxl (read-only)", calamine_text))
        p = Path(tmp) / "empty_cells.xlsx"
        build_empty_cells_xlsx(p)
        cases.append((p, openpyxl_text, "openpyxl (read-only)", calamine_text))
        # Reading it row by row through its dimension would take openpyxl through the whole grid.
        for indented in (True, False):
            p = Path(tmp) / ("indented_sheet.xlsx" if indented else "compact_sheet.xlsx")
            build_indented_sheet_xlsx(p, indented)
            cases.append((p, calamine_text, "python-calamine", calamine_text))
        p = Path(tmp) / "book_5000.xls"
        build_xls(p, 5000)
        cases.append((p, calamine_text, "python-calamine", calamine_text))
        print(f"{'file':<20}{'size':>10}{'_vormell':>12}{'calamine':>12}{'ratio':>7}{'reference':>12}  reference")
        for path, reference, name, calamine in cases:
            ours = best_of(lambda p: _vormell.extract_text(p, max_chars=10**9), str(path))
            theirs = best_of(reference, str(path))
            if calamine is None:
                side = f"{'-':>12}{'-':>7}"
            else:
                cal = theirs if calamine is reference else best_of(calamine, str(path))
                side = f"{cal * 1000:>10.2f}ms{ours / cal:>7.2f}"
            print(f"{path.name:<20}{path.stat().st_size:>10}{ours * 1000:>10.2f}ms{side}{theirs * 1000:>10.2f}ms  {name}")


if __name__ == "__main__":
    main()
