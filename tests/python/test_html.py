"""HTML files through extract_text: the page walk, then the shared clean-up."""

from __future__ import annotations

from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import _vormell

SDS_PAGE = """<!DOCTYPE html>
<html><head><title>SDS</title><style>p { color: red }</style>
<script>window.track()</script></head>
<body>
<nav><a href="/">Home</a> | <a href="/products">Products</a></nav>
<header>Example Chemicals Ltd.</header>
<h1>SAFETY DATA SHEET</h1>
<section><h2>1. Identification</h2>
<p>Product name: <b>Ethanol</b> 99.5&nbsp;%</p></section>
<section><h2>3. Composition</h2>
<table>
<tr><th>Substance</th><th>CAS No.</th><th>Content</th></tr>
<tr><td>Ethanol</td><td>64-17-5</td><td>&gt;99 %</td></tr>
<tr><td>Water</td><td></td><td>0.5 %</td></tr>
</table></section>
<p>H<sub>2</sub>O is listed as water.</p>
<div lang="ja"><p>製品名：エタノール</p></div>
<noscript>Please enable JavaScript.</noscript>
<footer>&copy; 2024</footer>
</body></html>
"""


def write(tmp_path: Path, name: str, data: str | bytes) -> str:
    path = tmp_path / name
    if isinstance(data, str):
        path.write_text(data, encoding="utf-8")
    else:
        path.write_bytes(data)
    return str(path)


def test_data_sheet_page_gives_lines_and_tab_separated_rows(tmp_path: Path) -> None:
    # The page opens with a block, so the text opens with its line break.
    assert _vormell.extract_text(write(tmp_path, "sds.html", SDS_PAGE)) == (
        "\n"
        "SAFETY DATA SHEET\n"
        "1. Identification\n"
        "Product name: Ethanol 99.5\u00a0%\n"
        "3. Composition\n"
        "Substance\tCAS No.\tContent\n"
        "Ethanol\t64-17-5\t>99 %\n"
        "Water\t0.5 %\n"
        "H 2 O is listed as water.\n"
        "製品名：エタノール\n"
    )


@pytest.mark.parametrize(
    ("name", "html", "text"),
    [
        # Text standing directly in the body is kept.
        ("bare.html", "<body>Product: X<br>CAS 64-17-5</body>", "Product: X\nCAS 64-17-5\n"),
        ("upper.HTM", "<P>Upper-case extension</P>", "\nUpper-case extension\n"),
        ("scripts.htm", "<body><script>render()</script></body>", ""),
        ("frames.html", "<frameset><frame src=a.html></frameset>", ""),
        ("empty.html", "", ""),
        ("cells.html", "<table><tr><td><p>A</p><p>B</p></td></tr></table>", "AB\n"),
    ],
)
def test_pages_of_every_shape(tmp_path: Path, name: str, html: str, text: str) -> None:
    assert _vormell.extract_text(write(tmp_path, name, html)) == text


def test_non_utf8_file_is_refused(tmp_path: Path) -> None:
    path = write(tmp_path, "sjis.html", "<p>製品名</p>".encode("shift_jis"))
    with pytest.raises(RuntimeError) as e:
        _vormell.extract_text(path)
    assert str(e.value) == "Extraction failed: stream did not contain valid UTF-8"


def test_max_chars_cuts_the_page_text(tmp_path: Path) -> None:
    path = write(tmp_path, "long.html", "<span>" + "あ" * 50 + "</span>")
    assert _vormell.extract_text(path, max_chars=10) == "あ" * 10 + "\n[テキスト省略]\n"


def test_deeply_nested_page_does_not_bring_the_process_down(tmp_path: Path) -> None:
    path = write(tmp_path, "deep.html", "<span>" * 600_000 + "bottom")
    assert _vormell.extract_text(path) == "bottom\n"


@pytest.mark.parametrize(
    "html",
    [
        "<div>" * 200_000 + "bottom",
        "<span>" * 50_000 + "</x>" * 200_000 + "bottom",
        "<p " + " ".join(f"a{i}" for i in range(200_000)) + ">bottom",
    ],
    ids=["nested-blocks", "stray-end-tags", "many-attributes"],
)
def test_hostile_page_is_read_in_linear_time(tmp_path: Path, html: str) -> None:
    # Each of these held a call for minutes before the markup was bounded;
    # a hang here shows as a stuck test run.
    path = write(tmp_path, "hostile.html", html)
    assert _vormell.extract_text(path).strip() == "bottom"


def test_threads_read_pages_at_once(tmp_path: Path) -> None:
    path = write(tmp_path, "sds.html", SDS_PAGE)
    expected = _vormell.extract_text(path)
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda _: _vormell.extract_text(path), range(32)))
    assert results == [expected] * 32
