"""DOCX and XLSX text: _vormell.extract_text against python-docx and openpyxl.

Builds the same files for every reader (a data-sheet-like DOCX of paragraphs
and composition tables, and a workbook of several sheets of mixed cells),
then times each reader on them and prints the best of several runs.

    VORMELL_MODULE_DIR=build/mine python3 bench/extract_office_bench.py
"""

from __future__ import annotations

import datetime
import os
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable

if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import docx
import openpyxl

import _vormell

REPEATS = 5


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
    with tempfile.TemporaryDirectory() as tmp:
        cases = []
        for sections in (16, 160):
            p = Path(tmp) / f"sds_{sections}.docx"
            build_docx(p, sections)
            cases.append(("DOCX", p, python_docx_text, "python-docx"))
        for sheets, rows in ((1, 500), (4, 5000)):
            p = Path(tmp) / f"book_{sheets}x{rows}.xlsx"
            build_xlsx(p, sheets, rows)
            cases.append(("XLSX", p, openpyxl_text, "openpyxl (read-only)"))
        print(f"{'file':<24}{'size':>10}{'_vormell':>12}{'reference':>12}{'speed-up':>10}  reference")
        for kind, path, reference, name in cases:
            ours = best_of(lambda p: _vormell.extract_text(p, max_chars=10**9), str(path))
            theirs = best_of(reference, str(path))
            print(f"{path.name:<24}{path.stat().st_size:>10}{ours * 1000:>10.2f}ms{theirs * 1000:>10.2f}ms"
                  f"{theirs / ours:>9.1f}x  {name}")


if __name__ == "__main__":
    main()
