"""The programs of every process of the module on one machine share the
CPUs: a pool of processes runs no more programs at once than the CPUs they
may use, as a pool of threads does, and the seats of a process killed while
it held them come back to the others."""

from __future__ import annotations

import multiprocessing
import os
import shutil
import signal
import time
from pathlib import Path

import pytest

import seat_workers
from children_host import state
from test_children import blank_scan, stand_in

CPUS = 2
PAGES = 3
BOUND = 120.0  # seconds: a guard that ends a fault in a failure rather than a hang, never a verdict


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
def test_a_pool_of_processes_runs_no_more_programs_at_once_than_its_cpus(counted: Counted, tmp_path: Path,
                                                                        method: str) -> None:
    # Three processes on two CPUs, each reading scans of several pages (a
    # pool each of two seats): counted by process, six would run at once.
    documents = scans(tmp_path, "scan", 6, PAGES)
    with multiprocessing.get_context(method).Pool(3) as pool:
        texts = pool.map(seat_workers.read, documents, chunksize=1)
    assert [text.split() for text in texts] == [["page"] * PAGES] * len(documents)
    counts = counted.counts()
    assert len(counts) >= 2 * PAGES * len(documents)  # each page rendered, then read
    assert max(counts) <= CPUS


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
    assert max(counted.counts()) <= CPUS
