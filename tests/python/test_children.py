"""The programs a call starts: quiet, ended with the call when Ctrl-C stops
it and with its process however that ends, and never shared with a process
forked from it."""

from __future__ import annotations

import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import _vormell
from children_host import pids, state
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
    # The stand-in marks its start and runs for a minute: a call that ends
    # well within that was stopped in it, however loaded the machine is.
    started = tmp_path / "started"
    stand_in(tmp_path, monkeypatch, program, f"echo $$ >> {started}; exec sleep 60")
    # Children of the test process before the call (a resource tracker that
    # an earlier test's multiprocessing left running, say) are not the call's.
    earlier = set(children_of(os.getpid()))
    work = tmp_path / "tmp"
    work.mkdir()
    monkeypatch.setenv("TMPDIR", str(work))
    pdf = write_pdf(tmp_path / "sds.pdf", lines, size=40 if len(lines) == 1 else 11)
    sent: list[float] = []
    call_ended = threading.Event()

    def interrupt_once_the_program_runs() -> None:
        while not started.exists():
            if call_ended.wait(0.01):
                return
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    # A run started in the background by a shell inherits SIGINT ignored, and
    # then Python installs no handler of its own; the test needs one.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    interrupter = threading.Thread(target=interrupt_once_the_program_runs)
    interrupter.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            _vormell.extract_text(str(pdf))
        raised = time.monotonic()
    finally:
        call_ended.set()
        interrupter.join()
        signal.signal(signal.SIGINT, previous)
    assert sent, "the call ended before its program ran"
    # Within a poll of the program (50 ms) on an idle machine; half the
    # program's minute on any.
    assert raised - sent[0] < 30
    assert set(children_of(os.getpid())) - earlier == set()
    assert list(work.iterdir()) == []


def test_programs_run_at_most_one_per_allowed_cpu(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    # A process allowed fewer CPUs than the machine has runs no more programs
    # at once than it may use CPUs.
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs two CPUs to allow fewer of them")
    allowed = set(sorted(os.sched_getaffinity(0))[:2])
    running, seen = tmp_path / "running", tmp_path / "seen"
    running.mkdir()
    # Each stand-in notes how many run, then stays until another runs beside
    # it (or for five seconds), however slowly the pages before it render.
    stand_in(tmp_path, monkeypatch, "tesseract",
             f'touch {running}/$$; ls {running} | wc -l >> {seen}; i=0; '
             f'while [ "$(ls {running} | wc -l)" -lt 2 ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done; '
             f'sleep 0.3; rm {running}/$$; echo page')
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


# Stand-ins ahead of the real programs on the search path that note what each
# run was given: pdftoppm its arguments, before it becomes the real one;
# tesseract the size of the image it is given (its standard input, a file
# that a new opening reads from its start), whose text, a blank page's, is
# empty. A hundred real readings of blank pages would only take long.
NOTING_PDFTOPPM = 'echo "$@" >> {notes}/pdftoppm; exec {real} "$@"'
NOTING_TESSERACT = """
import sys
from PIL import Image
with Image.open("/proc/self/fd/0") as image, open(sys.argv[1] + "/tesseract", "a") as noted:
    print(*image.size, file=noted)
"""
A3_AT_300_DPI = (297 / 25.4 * 300) * (420 / 25.4 * 300)  # pixels


@pytest.mark.parametrize(
    ("pages", "size"),
    [(10000, (595, 842)), (1, (6000, 6000))],
    ids=["10,000 empty pages", "one huge page"],
)
def test_scans_that_would_be_unbounded_end_within_bounds(
    tmp_path: Path, monkeypatch: pytest.MonkeyPatch, pages: int, size: tuple[int, int]
) -> None:
    from reportlab.pdfgen import canvas

    pdf = tmp_path / "scan.pdf"
    c = canvas.Canvas(str(pdf), pagesize=size)
    for _ in range(pages):
        c.showPage()
    c.save()
    notes = tmp_path / "notes"
    notes.mkdir()
    stand_in(tmp_path, monkeypatch, "pdftoppm", NOTING_PDFTOPPM.format(notes=notes, real=shutil.which("pdftoppm")))
    noting = tmp_path / "noting_tesseract.py"
    noting.write_text(NOTING_TESSERACT)
    stand_in(tmp_path, monkeypatch, "tesseract", f'exec {sys.executable} {noting} {notes}')
    assert _vormell.extract_text(str(pdf)).strip() == ""  # empty pages: no text, and no error
    # The bounds, rather than the time they take: OCR renders at most the
    # first 100 pages, each within the pixels of an A3 page at 300 dpi.
    runs = [run.split() for run in (notes / "pdftoppm").read_text().splitlines()]
    last_pages = [int(run[run.index("-l") + 1]) for run in runs]
    assert 0 < len(runs) <= 100 and max(last_pages) <= 100, runs[:3]
    images = [tuple(map(int, line.split())) for line in (notes / "tesseract").read_text().splitlines()]
    assert images and all(width * height <= A3_AT_300_DPI for width, height in images), images


# --- the programs of a process, when it is killed or forks ---------------------

HOST = Path(__file__).resolve().parent / "children_host.py"


def blank_scan(path: Path, pages: int) -> None:
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path))
    for _ in range(pages):
        c.showPage()
    c.save()


@pytest.fixture
def host_work(tmp_path: Path, monkeypatch: pytest.MonkeyPatch):
    """children_host.py's work directory for `cpus` seats: its PDFs, and a
    stand-in tesseract that notes its pid and holds its seat until released.
    Whatever a fault leaves behind is ended afterwards."""
    work = tmp_path / "work"
    work.mkdir()
    stand_in(tmp_path, monkeypatch, "tesseract",
             f'echo $$ >> {work}/pids; while [ ! -e {work}/release ]; do sleep 0.05; done; echo page')
    write_pdf(work / "text.pdf", ["FORKED CHILD"] + ["SAFETY DATA SHEET: ethanol, CAS 64-17-5, flammable liquid and vapour"] * 8)

    def make(cpus: int) -> Path:
        if len(os.sched_getaffinity(0)) < cpus:
            pytest.skip(f"needs {cpus} CPUs")
        blank_scan(work / "scan_a.pdf", cpus)
        blank_scan(work / "scan_b.pdf", 1)
        return work

    yield make
    (work / "release").touch()
    for pid in pids(work):
        if state(pid) not in ("gone", "Z"):
            os.kill(pid, signal.SIGKILL)


@pytest.mark.parametrize(
    ("sig", "own_session"),
    [(signal.SIGKILL, False), (signal.SIGTERM, False), (signal.SIGKILL, True)],
    ids=["SIGKILL", "SIGTERM", "SIGKILL, a session of its own"],
)
def test_no_program_outlives_its_process_paused_ones_included(host_work, sig: int, own_session: bool) -> None:
    work = host_work(2)
    caller = subprocess.Popen([sys.executable, str(HOST), "hold", "2", str(work)], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, start_new_session=own_session)
    try:
        if caller.stdout.readline() != "held\n":
            caller.kill()
            pytest.fail(caller.communicate()[1])
        programs = pids(work)
        assert sorted(state(pid) == "T" for pid in programs) == [False, False, True]
        caller.send_signal(sig)
        caller.wait(timeout=10)
        left = programs
        deadline = time.monotonic() + 5
        while left and time.monotonic() < deadline:
            time.sleep(0.05)
            left = [pid for pid in left if state(pid) not in ("gone", "Z")]
        assert {pid: state(pid) for pid in left} == {}
    finally:
        if caller.poll() is None:
            caller.kill()
            caller.wait()


@pytest.mark.parametrize("cpus", [2, 3], ids=["2 seats", "3 seats"])
def test_a_process_forked_with_every_seat_taken_reads_once_seats_come_free(host_work, cpus: int) -> None:
    # Forked with every seat taken and one program paused: the child's pool
    # is its own and has nothing running, so its program runs at once on the
    # process's own seat, while the parent's programs still hold every slot.
    # A child that kept the parent's pool would wait for ever: the seats come
    # free in the parent's copy, never in its own. (That it never signals the
    # parent's programs is held in the C++ pool tests.)
    work = host_work(cpus)
    done = subprocess.run([sys.executable, str(HOST), "fork", str(cpus), str(work)], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout.splitlines()[-1])
    assert report["child"] == 0  # its own call ran, and read its text
    # And the parent's calls read every page once their programs were let go.
    assert {name: text.split() for name, text in report["texts"].items()} == {"scan_a": ["page"] * cpus,
                                                                             "scan_b": ["page"]}


@pytest.mark.skipif(bool(corpus_absence()), reason=corpus_absence() or "corpus present")
def test_what_the_caller_does_with_sigchld_changes_no_text() -> None:
    # A caller that ignores SIGCHLD has the system reap its children; one
    # that reaps any child in a handler takes them itself. Neither may cost
    # a program's status: OCR would fail on every page, and a PDF whose text
    # layer OCR replaces would keep its garbage.
    pdfs = [str(corpus_dir() / name) for name in ("en/pepsico_inc_2.pdf", "en/ungerer_2.pdf")]
    texts = {}
    for disposition in ("default", "ignore", "reap"):
        done = subprocess.run([sys.executable, str(HOST), "sigchld", disposition, *pdfs], capture_output=True,
                              text=True, timeout=600)
        assert done.returncode == 0, done.stderr
        texts[disposition] = json.loads(done.stdout.splitlines()[-1])
    assert all(read.get("text", "").strip() for read in texts["default"].values()), texts["default"]
    assert texts["ignore"] == texts["default"]
    assert texts["reap"] == texts["default"]
