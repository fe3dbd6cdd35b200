"""Workbook text through extract_text, on workbooks written by openpyxl and xlwt."""

from __future__ import annotations

import datetime
import sys
import zipfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Any, Callable

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

import _vormell  # noqa: E402
import xlwt  # noqa: E402
from documents import XlsError, rewrite_part, store_formula_results, with_doctype, write_xls, write_xlsx  # noqa: E402

# The same workbook in both writers: (rows, expected text).
VALUE_CASES = [
    pytest.param([["Name", None, 3], [None, None, None]], "Name\t3\n", id="empty cell and row drop out"),
    pytest.param([[42, 3.14, -7, 0.1, 2.0]], "42\t3.14\t-7\t0.1\t2\n", id="numbers"),
    pytest.param([[1e21, 1e-7]], "1000000000000000000000\t0.0000001\n", id="no exponent"),
    pytest.param(
        [[datetime.date(2024, 1, 1), datetime.datetime(2024, 1, 1, 12), 45292]],
        "2024-01-01\t2024-01-01T12:00:00\t45292\n",
        id="dates as dates, numbers as numbers",
    ),
    pytest.param([[True, False]], "true\tfalse\n", id="booleans"),
    pytest.param([["日本語", "a\nb"]], "日本語\ta\nb\n", id="text with a line break"),
]


@pytest.mark.parametrize("rows, expected", VALUE_CASES)
@pytest.mark.parametrize("suffix", ["xlsx", "xlsm"])
def test_xlsx_values(tmp_path: Path, suffix: str, rows: Any, expected: str) -> None:
    path = write_xlsx(tmp_path / f"book.{suffix}", {"S": rows})
    assert _vormell.extract_text(str(path)) == expected


@pytest.mark.parametrize("rows, expected", VALUE_CASES)
def test_xls_values(tmp_path: Path, rows: Any, expected: str) -> None:
    path = write_xls(tmp_path / "book.xls", {"S": rows})
    assert _vormell.extract_text(str(path)) == expected


def test_xls_shared_strings_running_over_record_boundaries(tmp_path: Path) -> None:
    # Enough distinct strings, Latin and Japanese, and one very long one, that the
    # string table runs on over several continuation records, some mid-string.
    rows = [[f"substance {i} " + "x" * (i % 40), f"物質{i}" + "あ" * (i % 17)] for i in range(3000)]
    rows.append(["long " + "成分" * 9000])
    path = write_xls(tmp_path / "strings.xls", {"S": rows})
    expected = "".join(f"{a}\t{b}\n" for a, b in rows[:-1]) + rows[-1][0] + "\n"
    assert _vormell.extract_text(str(path), max_chars=10**7) == expected


def test_xls_error_cells(tmp_path: Path) -> None:
    codes = [0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A]
    path = write_xls(tmp_path / "errors.xls", {"S": [[XlsError(c) for c in codes]]})
    assert _vormell.extract_text(str(path)) == "#NULL!\t#DIV/0!\t#VALUE!\t#REF!\t#NAME?\t#NUM!\t#N/A\n"


def test_xls_formulas_give_their_stored_results(tmp_path: Path) -> None:
    path = write_xls(tmp_path / "f.xls", {"S": [[xlwt.Formula("1/0"), xlwt.Formula("1+1"), xlwt.Formula("1=1"), xlwt.Formula("0.5")]]})
    store_formula_results(path, {(0, 0): XlsError(0x07), (0, 1): 2.0, (0, 2): True, (0, 3): 0.5})
    assert _vormell.extract_text(str(path)) == "#DIV/0!\t2\ttrue\t0.5\n"


@pytest.mark.parametrize(
    "write, origin",
    [pytest.param(write_xlsx, (5, 3), id="xlsx"), pytest.param(write_xls, (4, 2), id="xls")],
)
def test_sheets_in_order_hidden_included_range_from_c5(tmp_path: Path, write: Callable[..., Path], origin: Any) -> None:
    suffix = "xlsx" if write is write_xlsx else "xls"
    path = write(
        tmp_path / f"book.{suffix}",
        {"First": [["a", "b"], [None, "c"]], "Hidden": [["h"]], "Last": [["z"]]},
        hidden=["Hidden"],
        origin=origin,
    )
    assert _vormell.extract_text(str(path)) == "a\tb\nc\nh\nz\n"


def _text_as(name: str) -> Callable[[Path], Path]:
    def make(tmp: Path) -> Path:
        path = tmp / name
        path.write_text("not a workbook\n")
        return path

    return make


def _doctype_sheet(tmp: Path) -> Path:
    path = write_xlsx(tmp / "dtd.xlsx", {"S": [["x"]]})
    return rewrite_part(path, "xl/worksheets/sheet1.xml", with_doctype)


def _truncated_xls(tmp: Path) -> Path:
    path = write_xls(tmp / "cut.xls", {"S": [["x"] * 50] * 200})
    path.write_bytes(path.read_bytes()[:1000])
    return path


@pytest.mark.parametrize(
    "make, prefix",
    [
        pytest.param(_text_as("t.xlsx"), "Extraction failed: xlsx open failed: Xlsx error: ", id="text as xlsx"),
        pytest.param(_text_as("t.xls"), "Extraction failed: xlsx open failed: Xls error: ", id="text as xls"),
        pytest.param(_truncated_xls, "Extraction failed: xlsx open failed: Xls error: ", id="truncated xls"),
        pytest.param(
            _doctype_sheet,
            "Extraction failed: xlsx open failed: Xlsx error: Xml error: part xl/worksheets/sheet1.xml: "
            "DOCTYPE declarations are not accepted",
            id="DOCTYPE refused",
        ),
    ],
)
def test_bad_workbooks(tmp_path: Path, make: Callable[[Path], Path], prefix: str) -> None:
    with pytest.raises(RuntimeError) as caught:
        _vormell.extract_text(str(make(tmp_path)))
    assert str(caught.value).startswith(prefix), str(caught.value)


def _backslashed(path: Path) -> Path:
    """The package zipped again with its folders written with "\\", as some tools store them."""
    with zipfile.ZipFile(path) as source:
        entries = [(info.filename, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for name, data in entries:
            target.writestr(name.replace("/", "\\"), data)
    return path


@pytest.mark.parametrize(
    "make",
    [
        pytest.param(lambda tmp: write_xlsx(tmp / "REPORT.XLSX", {"S": [["x", 1]]}), id="upper-case extension"),
        pytest.param(lambda tmp: write_xlsx(tmp / "report.xls", {"S": [["x", 1]]}), id="xlsx named xls"),
        pytest.param(lambda tmp: write_xlsx(tmp / "report.XLS", {"S": [["x", 1]]}), id="xlsx named XLS"),
        pytest.param(lambda tmp: write_xls(tmp / "report.xlsx", {"S": [["x", 1]]}), id="xls named xlsx"),
        pytest.param(lambda tmp: write_xls(tmp / "report.xlsm", {"S": [["x", 1]]}), id="xls named xlsm"),
        pytest.param(lambda tmp: _backslashed(write_xlsx(tmp / "rezipped.xlsx", {"S": [["x", 1]]})), id="backslashed names"),
    ],
)
def test_workbook_read_by_its_content(tmp_path: Path, make: Callable[[Path], Path]) -> None:
    assert _vormell.extract_text(str(make(tmp_path))) == "x\t1\n"


# Elapsed time in days, its format, and the duration it shows.
DURATION_CASES = [
    pytest.param(10.632060185185185, "[h]:mm:ss", "255:10:10", id="hours past a day"),
    pytest.param(10.632060185185185, "[hh]:mm:ss", "255:10:10", id="two-digit hours"),
    pytest.param(-0.0625, "[h]:mm", "-1:30:00", id="negative"),
    pytest.param(0.042372685185185187, "[mm]:ss", "1:01:01", id="minutes"),
    pytest.param(0.5, "[s]", "12:00:00", id="seconds"),
]


@pytest.mark.parametrize("days, number_format, expected", DURATION_CASES)
def test_xlsx_durations(tmp_path: Path, days: float, number_format: str, expected: str) -> None:
    import openpyxl

    wb = openpyxl.Workbook()
    wb.active["A1"] = days
    wb.active["A1"].number_format = number_format
    wb.active["B1"] = datetime.timedelta(hours=255, minutes=10, seconds=10)
    wb.save(str(tmp_path / "d.xlsx"))
    assert _vormell.extract_text(str(tmp_path / "d.xlsx")) == f"{expected}\t255:10:10\n"


@pytest.mark.parametrize("days, number_format, expected", DURATION_CASES)
def test_xls_durations(tmp_path: Path, days: float, number_format: str, expected: str) -> None:
    wb = xlwt.Workbook()
    wb.add_sheet("S").write(0, 0, days, xlwt.easyxf(num_format_str=number_format))
    wb.save(str(tmp_path / "d.xls"))
    assert _vormell.extract_text(str(tmp_path / "d.xls")) == f"{expected}\n"


def test_several_threads_read_at_once(tmp_path: Path) -> None:
    paths = [
        str(write_xlsx(tmp_path / "a.xlsx", {"S": [["a", i] for i in range(200)]})),
        str(write_xls(tmp_path / "b.xls", {"S": [["b", i] for i in range(200)]})),
    ]
    expected = [_vormell.extract_text(p) for p in paths]
    with ThreadPoolExecutor(max_workers=8) as pool:
        got = list(pool.map(lambda i: _vormell.extract_text(paths[i % 2]), range(16)))
    assert got == [expected[i % 2] for i in range(16)]


def test_xlsx_dates_times_percentages_and_the_1904_system(tmp_path: Path) -> None:
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904

    for epoch, name in ((None, "1900.xlsx"), (CALENDAR_MAC_1904, "1904.xlsx")):
        wb = openpyxl.Workbook()
        if epoch is not None:
            wb.epoch = epoch
        ws = wb.active
        ws.append([datetime.date(2024, 1, 1), datetime.datetime(2024, 1, 1, 12, 30, 5), datetime.time(12, 0), 0.25, 7])
        ws["D1"].number_format = "0%"
        ws["F1"] = 45292
        ws["F1"].number_format = "yyyy\"年\"m\"月\"d\"日\""
        wb.save(str(tmp_path / name))
        text = _vormell.extract_text(str(tmp_path / name))
        own_format = "2024-01-01" if epoch is None else "2028-01-02"
        assert text == f"2024-01-01\t2024-01-01T12:30:05\t12:00:00\t0.25\t7\t{own_format}\n", name


def _write_ods(path: Path, table: str) -> Path:
    """An OpenDocument spreadsheet whose one table's markup is `table`, as
    an office suite's writer may lay it out. A workbook is read by its
    content, so it is reached under a workbook's name."""
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
        ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">\n'
        f' <office:body>\n  <office:spreadsheet>\n   <table:table table:name="S">{table}</table:table>\n'
        '  </office:spreadsheet>\n </office:body>\n</office:document-content>\n'
    )
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED)
        z.writestr("content.xml", content)
    return path


def _ods_cell(paragraphs: str) -> str:
    return f'\n    <table:table-cell office:value-type="string">\n     {paragraphs}\n    </table:table-cell>'


@pytest.mark.parametrize(
    "table, expected",
    [
        pytest.param(
            "<table:table-row>" + _ods_cell("<text:p><text:span>A</text:span> <text:span>B</text:span></text:p>")
            + "</table:table-row>",
            "A B\n", id="spaces between spans"),
        pytest.param(
            "<table:table-row>" + _ods_cell("<text:p>\n      Acetone,\n      <text:span>99.5 %</text:span>\n     </text:p>")
            + _ods_cell("<text:p>67-64-1</text:p>") + "\n   </table:table-row>",
            "Acetone, 99.5 % \t67-64-1\n", id="a paragraph laid out on lines"),
        pytest.param(
            "<table:table-row>" + _ods_cell('<text:p>H225<text:s text:c="3"/>H319<text:tab/>H336</text:p>')
            + "</table:table-row>\n   <table:table-row>" + _ods_cell("<text:p>x</text:p>") + "</table:table-row>",
            "H225   H319\tH336\nx\n", id="spaces and tabs written as elements, indentation between rows"),
    ],
)
def test_ods_white_space(tmp_path: Path, table: str, expected: str) -> None:
    assert _vormell.extract_text(str(_write_ods(tmp_path / "book.xlsx", table))) == expected
