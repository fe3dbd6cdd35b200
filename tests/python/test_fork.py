"""A process forked at any moment, while other threads of its parent read
PDFs and a code-page workbook, finds no lock of poppler, iconv or ours held:
every forked child reads a PDF and the workbook at once and ends. A child
that does not end in time is told apart: one that waits for a seat (its
place in the line of the seat folder) is no deadlock, and is counted apart.

The forking runs in a process of its own (this file run as a script), so the
test runner itself is never forked with threads running."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

if os.environ.get("VORMELL_MODULE_DIR"):  # the host has no conftest to do this
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

import _vormell  # noqa: E402
from corpus import corpus_absence, corpus_dir  # noqa: E402

# Long documents, so the built-in reader reads them in page ranges on
# several threads, each thread deep in poppler most of the time.
READ_BY_THE_PARENT = ["en/kerry_1.pdf", "en/reckitt_benckiser_1.pdf", "en/exxon_mobil_2.pdf", "ja/sds-ja-09.pdf",
                      "en/givaudan_1.pdf", "en/pfizer_1.pdf"]
READ_BY_EACH_CHILD = "en/fisher_1.pdf"
PDF_READERS = 3
CHILDREN_AT_ONCE = 4
FORKS = 300
BOUND = 30.0  # seconds for a child: generous, only so that a hang ends in a count
WORKBOOK_MARK = "Éthanol dénaturé"


def write_workbook(path: Path) -> Path:
    """A workbook in code page 1252, whose reading opens an iconv converter."""
    import xlwt

    book = xlwt.Workbook(encoding="cp1252")
    sheet = book.add_sheet("Fiche")
    for row, text in enumerate([WORKBOOK_MARK, "Numéro CAS 64-17-5", "Liquide inflammable"]):
        sheet.write(row, 0, text)
    book.save(str(path))
    return path


def read_in_child(pdf: str, workbook: str) -> None:
    """The forked child: both documents read at once, then out, never back
    into the parent's code."""
    try:
        texts: dict[str, str] = {}

        def read(path: str) -> None:
            texts[path] = _vormell.extract_text(path)

        threads = [threading.Thread(target=read, args=(path,)) for path in (pdf, workbook)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        read_both = "safety" in texts.get(pdf, "").lower() and WORKBOOK_MARK in texts.get(workbook, "")
        os._exit(0 if read_both else 1)
    except BaseException:  # noqa: BLE001 - nothing of the parent's may run here
        os._exit(2)


def host(work: Path, forks: int) -> dict[str, object]:
    """Forks `forks` times, a few children at once, while the readers read;
    how the children ended, by count."""
    corpus = corpus_dir()
    workbook = str(write_workbook(work / "fiche.xls"))
    stop = threading.Event()
    reader_errors: list[str] = []

    def keep_reading(paths: list[str]) -> None:
        while not stop.is_set():
            for path in paths:
                try:
                    _vormell.extract_text(path)
                except Exception as error:  # noqa: BLE001 - reported to the test
                    reader_errors.append(f"{path}: {error}")

    long_pdfs = [str(corpus / name) for name in READ_BY_THE_PARENT]
    jobs = [long_pdfs[i::PDF_READERS] for i in range(PDF_READERS)] + [[workbook]]
    readers = [threading.Thread(target=keep_reading, args=(paths,), daemon=True) for paths in jobs]
    for r in readers:
        r.start()

    child_pdf = str(corpus / READ_BY_EACH_CHILD)
    seats = Path(os.environ["VORMELL_TEST_SEAT_FOLDER"])

    def waits_for_a_seat(pid: int) -> bool:
        return any(ticket.name.endswith(f"-{pid}") for ticket in seats.glob("wait-*"))

    ended = {"read": 0, "failed": 0, "hung": 0, "waited for a seat": 0}
    running: dict[int, float] = {}  # pid: when it counts as hung
    forked = 0
    while forked < forks or running:
        while forked < forks and len(running) < CHILDREN_AT_ONCE:
            pid = os.fork()
            if pid == 0:
                read_in_child(child_pdf, workbook)
            running[pid] = time.monotonic() + BOUND
            forked += 1
        for pid, deadline in list(running.items()):
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                ended["read" if os.waitstatus_to_exitcode(status) == 0 else "failed"] += 1
            elif time.monotonic() > deadline:
                waited = waits_for_a_seat(pid)
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                ended["waited for a seat" if waited else "hung"] += 1
            else:
                continue
            del running[pid]
        time.sleep(0.002)
    stop.set()
    for r in readers:
        r.join(120)
    return {"forks": forks, **ended, "reader_errors": reader_errors[:5]}


def test_forked_children_never_find_a_lock_held(tmp_path: Path) -> None:
    if corpus_absence():
        pytest.skip(corpus_absence())
    # A seat folder of the test's own: the children's programs wait for no
    # other process's.
    seats = tmp_path / "seats"
    run = subprocess.run([sys.executable, __file__, str(tmp_path), str(FORKS)],
                         env=dict(os.environ, VORMELL_TEST_SEAT_FOLDER=str(seats)),
                         capture_output=True, text=True, timeout=1800)
    assert run.returncode == 0, run.stderr
    ended = json.loads(run.stdout)
    assert ended["hung"] == 0, f"{ended['hung']} of {ended['forks']} forked children hung: {ended}"
    # Each child runs one program at a time, on its process's own seat: it never waits for one.
    assert ended["waited for a seat"] == 0, \
        f"{ended['waited for a seat']} of {ended['forks']} forked children waited for a seat: {ended}"
    assert ended["failed"] == 0, f"{ended['failed']} of {ended['forks']} forked children did not read both: {ended}"
    assert ended["read"] == ended["forks"]
    assert ended["reader_errors"] == []


if __name__ == "__main__":
    print(json.dumps(host(Path(sys.argv[1]), int(sys.argv[2]))), flush=True)
