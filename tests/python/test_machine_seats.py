"""The programs of every process of the module on one machine share the
CPUs: a pool of processes runs no more programs at once than the CPUs they
may use and one more per process (its own seat), the seats of a process
killed while it held them come back to the others, and a process that holds
every slot for good stops no call of another. Within a process, a short call
does not wait for a long program of another call to end."""

from __future__ import annotations

import json
import multiprocessing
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
import seat_workers
from children_host import state
from test_children import blank_scan, stand_in
from test_extract_text import write_pdf

CPUS = 2
PAGES = 3
BOUND = 120.0  # seconds: a guard that ends a fault in a failure rather than a hang, never a verdict
SHORT_BOUND = 60.0  # the same, for a wait that pdftotext's time limit (120 s) would end


def live(pids: list[int]) -> list[int]:
    return [pid for pid in pids if state(pid) not in ("gone", "Z")]


class Counted:
    """Stand-ins for pdftoppm (the real one, run by a script) and tesseract
    (a page read as "page") that note, as each starts, how many stand-ins of
    any process are alive. A pdftoppm of a document named held* notes its
    pid and waits for `release`, holding its seat."""

    def __init__(self, tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
        self.running, self.seen, self.held, self.release = (tmp_path / name for name in ("running", "seen", "held", "release"))
        self.running.mkdir()
        # Stand-ins that a killed process's death ended leave their marks
        # (and may stay as zombies): only live ones count.
        note = (f'touch {self.running}/$$; n=0; for f in {self.running}/*; do '
                f's=$(cut -d")" -f2 /proc/${{f##*/}}/stat 2>/dev/null | cut -c2); '
                f'[ -n "$s" ] && [ "$s" != Z ] && n=$((n+1)); done; echo $n >> {self.seen}')
        done = f"rm -f {self.running}/$$"
        real = shutil.which("pdftoppm")
        assert real, "pdftoppm is needed"
        stand_in(tmp_path, monkeypatch, "pdftoppm",
                 f'{note}; case "$*" in *held*) echo $$ >> {self.held}; '
                 f'while [ ! -e {self.release} ]; do sleep 0.05; done;; esac; '
                 f'"{real}" "$@"; status=$?; {done}; exit $status')
        stand_in(tmp_path, monkeypatch, "tesseract", f'{note}; sleep 0.2; echo page; {done}')

    def counts(self) -> list[int]:
        return [int(n) for n in self.seen.read_text().split()] if self.seen.exists() else []

    def held_pids(self) -> list[int]:
        return [int(n) for n in self.held.read_text().split()] if self.held.exists() else []


@pytest.fixture
def counted(tmp_path: Path, monkeypatch: pytest.MonkeyPatch):
    """The stand-ins, a TMPDIR of the test's own, and this thread (so the
    processes it starts) allowed CPUS CPUs. Whatever a fault leaves behind
    is ended afterwards."""
    allowed = os.sched_getaffinity(0)
    if len(allowed) < CPUS:
        pytest.skip(f"needs {CPUS} CPUs")
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    monkeypatch.setenv("TMPDIR", str(tmp))
    stand_ins = Counted(tmp_path, monkeypatch)
    os.sched_setaffinity(0, sorted(allowed)[:CPUS])
    try:
        yield stand_ins
    finally:
        os.sched_setaffinity(0, allowed)
        stand_ins.release.touch()
        for pid in live(stand_ins.held_pids()):
            os.kill(pid, signal.SIGKILL)


def scans(folder: Path, name: str, count: int, pages: int) -> list[str]:
    paths = []
    for i in range(count):
        blank_scan(folder / f"{name}{i}.pdf", pages)
        paths.append(str(folder / f"{name}{i}.pdf"))
    return paths


@pytest.mark.parametrize("method", ["spawn", "fork"])
def test_a_pool_of_processes_runs_no_more_programs_at_once_than_its_cpus_and_one_each(
        counted: Counted, tmp_path: Path, method: str) -> None:
    # Three processes on two CPUs, each reading scans of several pages (a
    # pool each of two seats): counted by process, six would run at once;
    # the machine's slots and a seat of each process's own allow five.
    documents = scans(tmp_path, "scan", 6, PAGES)
    with multiprocessing.get_context(method).Pool(3) as pool:
        texts = pool.map(seat_workers.read, documents, chunksize=1)
    assert [text.split() for text in texts] == [["page"] * PAGES] * len(documents)
    counts = counted.counts()
    assert len(counts) >= 2 * PAGES * len(documents)  # each page rendered, then read
    assert max(counts) <= CPUS + 3


@pytest.mark.parametrize("method", ["spawn", "fork"])
def test_the_seats_of_a_process_killed_while_it_holds_them_come_back(counted: Counted, tmp_path: Path,
                                                                    method: str) -> None:
    context = multiprocessing.get_context(method)
    # One process holds every seat of the machine, a call on each...
    holder = context.Process(target=seat_workers.read_at_once, args=(scans(tmp_path, "held", CPUS, 1),))
    holder.start()
    try:
        deadline = time.monotonic() + BOUND
        while len(live(counted.held_pids())) < CPUS:
            assert holder.is_alive() and time.monotonic() < deadline, "the holder never held every seat"
            time.sleep(0.02)
        held = counted.held_pids()
        # ... and is killed while the others want them.
        documents = scans(tmp_path, "scan", 4, PAGES)
        with context.Pool(2) as pool:
            pending = pool.map_async(seat_workers.read, documents, chunksize=1)
            os.kill(holder.pid, signal.SIGKILL)
            holder.join(BOUND)
            texts = pending.get(BOUND)
    finally:
        if holder.is_alive():
            holder.kill()
            holder.join()
    assert [text.split() for text in texts] == [["page"] * PAGES] * len(documents)
    deadline = time.monotonic() + BOUND
    while live(held) and time.monotonic() < deadline:
        time.sleep(0.02)
    assert live(held) == []  # its programs ended with it
    assert max(counted.counts()) <= CPUS + 3  # the holder and two workers, a seat of its own each


HOLD_EVERY_SLOT = """
import fcntl, os, sys, time
held = []
for cpu in os.sched_getaffinity(0):
    f = open(os.path.join(sys.argv[1], f"slot-{cpu}"), "a")
    fcntl.flock(f, fcntl.LOCK_EX)
    held.append(f)
print("held", flush=True)
time.sleep(3600)
"""


def test_a_process_holding_every_slot_for_good_stops_no_call_of_another(tmp_path: Path) -> None:
    # Another process of the user locks every slot file and never lets go:
    # each call here still reads, one program at a time, on this process's
    # own seat.
    folder = os.environ["VORMELL_TEST_SEAT_FOLDER"]
    os.makedirs(folder, mode=0o700, exist_ok=True)
    pdf = write_pdf(tmp_path / "sds.pdf", ["SAFETY DATA SHEET: ethanol, CAS 64-17-5, flammable liquid"] * 8)
    holder = subprocess.Popen([sys.executable, "-c", HOLD_EVERY_SLOT, folder], stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline().strip() == "held"
        texts: list[str] = []
        calls = [threading.Thread(target=lambda: texts.append(_vormell.extract_text(str(pdf))), daemon=True)
                 for _ in range(3)]
        for call in calls:
            call.start()
        for call in calls:
            call.join(BOUND)
        assert len(texts) == 3, "a call waited for the held slots"
        assert all("64-17-5" in text for text in texts)
        assert holder.poll() is None  # it held them all along
    finally:
        holder.kill()
        holder.wait()


SHORT_BESIDE_LONG = """
import json, os, sys, threading, time
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})  # one CPU, so one seat: before the pool is made
sys.path.insert(0, sys.argv[1])
import _vormell
held, short, started, release = sys.argv[2:6]
texts = {}
long_call = threading.Thread(target=lambda: texts.update(held=_vormell.extract_text(held)))
long_call.start()
while not os.path.exists(started):  # its pdftotext runs
    time.sleep(0.01)
texts["short"] = _vormell.extract_text(short)  # the long one is released only after
open(release, "w").close()
long_call.join()
print(json.dumps(texts))
"""


def test_a_short_call_beside_a_long_program_of_another_call_goes_first(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    # One seat: another call's pdftotext works on (a stand-in that waits to be
    # released, then runs the real one) while a short text PDF is read, and
    # is released only once the short call has its text. The short call
    # pauses it and reads at once; the long one then goes on and gives its
    # whole text.
    started, release = tmp_path / "started", tmp_path / "release"
    real = shutil.which("pdftotext")
    assert real, "pdftotext is needed"
    stand_in(tmp_path, monkeypatch, "pdftotext",
             f'case "$*" in *held*) touch {started}; while [ ! -e {release} ]; do sleep 0.05; done;; esac; '
             f'exec "{real}" "$@"')
    held = write_pdf(tmp_path / "held.pdf", ["SAFETY DATA SHEET: acetone, CAS 67-64-1, highly flammable"] * 8)
    short = write_pdf(tmp_path / "short.pdf", ["SAFETY DATA SHEET: ethanol, CAS 64-17-5, flammable liquid"] * 8)
    try:
        module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
        done = subprocess.run([sys.executable, "-c", SHORT_BESIDE_LONG, module_dir, str(held), str(short),
                               str(started), str(release)], capture_output=True, text=True, timeout=SHORT_BOUND)
    except subprocess.TimeoutExpired:
        pytest.fail("the short call waited for the long program to end")
    finally:
        release.touch()
    assert done.returncode == 0, done.stderr
    texts = json.loads(done.stdout)
    assert "64-17-5" in texts["short"]
    assert texts["held"].count("67-64-1") == 8
