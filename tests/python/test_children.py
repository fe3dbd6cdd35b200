"""The programs a call starts: quiet, and ended with the call when Ctrl-C
stops it."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import _vormell
from test_extract_text import write_pdf

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402


def children_of(pid: int) -> list[str]:
    """The command lines of the live processes whose parent is `pid`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            parent = int(stat.rsplit(")", 1)[1].split()[1])
            if parent == pid:
                found.append((entry / "cmdline").read_bytes().replace(b"\0", b" ").decode())
        except (OSError, ValueError, IndexError):
            continue
    return found


def stand_in(tmp_path: Path, monkeypatch: pytest.MonkeyPatch, name: str, body: str) -> Path:
    """`name` on the search path ahead of the real one, as a shell script."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir(exist_ok=True)
    program = bin_dir / name
    program.write_text("#!/bin/sh\n" + body + "\n")
    program.chmod(0o755)
    monkeypatch.setenv("PATH", f"{bin_dir}{os.pathsep}{os.environ['PATH']}")
    return program


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(), reason="signals reach the main thread")
@pytest.mark.parametrize(
    ("program", "lines"),
    [
        ("pdftotext", ["SAFETY DATA SHEET: ethanol, CAS 64-17-5, flammable liquid and vapour"] * 8),  # every PDF
        ("pdftoppm", ["ETHANOL"]),  # a short text layer: OCR follows
        ("tesseract", ["ETHANOL"]),
    ],
)
def test_ctrl_c_stops_a_call_in_any_program_and_leaves_nothing_behind(
    tmp_path: Path, monkeypatch: pytest.MonkeyPatch, program: str, lines: list[str]
) -> None:
    stand_in(tmp_path, monkeypatch, program, "exec sleep 60")
    work = tmp_path / "tmp"
    work.mkdir()
    monkeypatch.setenv("TMPDIR", str(work))
    pdf = write_pdf(tmp_path / "sds.pdf", lines, size=40 if len(lines) == 1 else 11)
    sent: list[float] = []

    def interrupt() -> None:
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    # A run started in the background by a shell inherits SIGINT ignored, and
    # then Python installs no handler of its own; the test needs one.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(1.0, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            _vormell.extract_text(str(pdf))
        raised = time.monotonic()
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
    assert sent, "the call ended before the interrupt was sent"
    assert raised - sent[0] < 1.0
    assert children_of(os.getpid()) == []
    assert list(work.iterdir()) == []


def test_programs_run_at_most_one_per_allowed_cpu(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    # A process allowed fewer CPUs than the machine has runs no more programs
    # at once than it may use CPUs.
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs two CPUs to allow fewer of them")
    allowed = set(sorted(os.sched_getaffinity(0))[:2])
    running, seen = tmp_path / "running", tmp_path / "seen"
    running.mkdir()
    stand_in(tmp_path, monkeypatch, "tesseract",
             f'touch {running}/$$; ls {running} | wc -l >> {seen}; sleep 0.3; rm {running}/$$; echo page > "$2.txt"')
    scan = tmp_path / "scan.pdf"
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(scan))
    for _ in range(8):
        c.showPage()  # eight blank pages, each read by tesseract
    c.save()
    script = f"import os, _vormell; os.sched_setaffinity(0, {allowed!r}); print(_vormell.extract_text({str(scan)!r}))"
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    counts = [int(n) for n in seen.read_text().split()]
    assert len(counts) == 8
    assert max(counts) == 2


def test_programs_print_nothing_to_the_callers_stderr(tmp_path: Path, capfd: pytest.CaptureFixture[str]) -> None:
    scan = write_pdf(tmp_path / "scan.pdf", ["ETHANOL", "CAS 64-17-5"], size=40)
    assert "ETHANOL" in _vormell.extract_text(str(scan))
    damaged = tmp_path / "damaged.pdf"
    damaged.write_bytes(b"%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" + b"garbage " * 500)
    with pytest.raises(RuntimeError):
        _vormell.extract_text(str(damaged))
    captured = capfd.readouterr()
    assert captured.err == ""
    assert captured.out == ""


def plain_chain_pages(pdf: Path, work: Path) -> list[str]:
    """Every page rendered by one pdftoppm, then read by tesseract one after the other."""
    subprocess.run(["pdftoppm", "-r", "300", "-png", str(pdf), str(work / "page")], check=True, capture_output=True)
    pages = []
    one_thread = dict(os.environ, OMP_THREAD_LIMIT="1")  # as the module runs it
    for image in sorted(p for p in work.iterdir() if p.suffix.lower() == ".png"):
        for lang in ("jpn+eng", "eng"):
            read = subprocess.run(["tesseract", str(image), str(work / "ocr"), "-l", lang], capture_output=True, env=one_thread)
            if read.returncode == 0:
                pages.append((work / "ocr.txt").read_text(encoding="utf-8"))
                break
    return pages


@pytest.mark.skipif(bool(corpus_absence()), reason=corpus_absence() or "corpus present")
@pytest.mark.parametrize("name", ["en/ungerer_2.pdf", "en/firmenich_2.pdf"])
def test_parallel_ocr_gives_the_text_of_the_page_by_page_chain(tmp_path: Path, name: str) -> None:
    scan = corpus_dir() / name
    pages = plain_chain_pages(scan, tmp_path)
    # The chain's pages, parted by form feeds as OCR parts them, go through the
    # same clean-up when read back as a text file.
    chained = tmp_path / "chain.txt"
    chained.write_text("\f".join(page + "\n" for page in pages), encoding="utf-8")
    assert _vormell.extract_text(str(scan)) == _vormell.extract_text(str(chained))


@pytest.mark.parametrize(
    ("pages", "size"),
    [(10000, (595, 842)), (1, (6000, 6000))],
    ids=["10,000 empty pages", "one huge page"],
)
def test_scans_that_would_be_unbounded_end_within_bounds(tmp_path: Path, pages: int, size: tuple[int, int]) -> None:
    from reportlab.pdfgen import canvas

    pdf = tmp_path / "scan.pdf"
    c = canvas.Canvas(str(pdf), pagesize=size)
    for _ in range(pages):
        c.showPage()
    c.save()
    started = time.monotonic()
    assert _vormell.extract_text(str(pdf)).strip() == ""  # empty pages: no text, and no error
    assert time.monotonic() - started < 120
