"""A process ended during OCR, by SIGTERM (what a pool's terminate sends, and
a service manager's stop) or by SIGKILL, runs no clean-up of its own: neither
its page images nor its texts may be left in the temporary directory, and
none of its programs may go on running."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

import _vormell
from documents import scanned_pdf

# Reads the text of the PDF given; the test ends it before it is done.
CALLER = "import sys, _vormell; _vormell.extract_text(sys.argv[1])"


def processes() -> dict[int, tuple[int, str, str, bytes]]:
    """Every live process: its parent, name, state and environment (empty
    where it cannot be read)."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            state, parent = stat.rsplit(")", 1)[1].split()[:2]
            try:
                environ = (entry / "environ").read_bytes()
            except OSError:
                environ = b""
            found[int(entry.name)] = (int(parent), name, state, environ)
        except (OSError, ValueError, IndexError):
            continue
    return found


def programs_working_in(tmp: Path) -> list[str]:
    """The live processes, zombies aside, whose environment names `tmp` as
    TMPDIR: the caller's programs, whoever their parent is now."""
    mark = b"\0TMPDIR=" + os.fsencode(tmp) + b"\0"
    return [f"{pid} {name}" for pid, (_, name, state, environ) in processes().items()
            if state != "Z" and mark in b"\0" + environ]


def wait_for_child(caller: subprocess.Popen[bytes], program: str) -> None:
    """Until `program` runs as a child of the caller; the deadline only
    guards against a caller that never starts it."""
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        if caller.poll() is not None:
            pytest.fail(f"the caller ended before {program} ran: {caller.stderr.read().decode()}")
        if any(parent == caller.pid and name == program for parent, name, _, _ in processes().values()):
            return
        time.sleep(0.005)
    pytest.fail(f"no {program} started")


@pytest.fixture(scope="module")
def scan(tmp_path_factory: pytest.TempPathFactory) -> Path:
    return scanned_pdf(tmp_path_factory.mktemp("scan") / "scan.pdf", 4)


@pytest.mark.parametrize("program", ["pdftoppm", "tesseract"])
@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGKILL], ids=["SIGTERM", "SIGKILL"])
def test_a_process_killed_during_ocr_leaves_nothing(tmp_path: Path, scan: Path, sig: int, program: str) -> None:
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    env = dict(os.environ, TMPDIR=str(tmp), PYTHONPATH=os.path.dirname(_vormell.__file__))
    caller = subprocess.Popen([sys.executable, "-c", CALLER, str(scan)], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        wait_for_child(caller, program)
        caller.send_signal(sig)
        assert caller.wait(timeout=30) == -sig
        left = programs_working_in(tmp)
        deadline = time.monotonic() + 10
        while left and time.monotonic() < deadline:
            time.sleep(0.05)
            left = programs_working_in(tmp)
        assert left == []
        assert sorted(p.name for p in tmp.rglob("*")) == []
    finally:
        if caller.poll() is None:
            caller.kill()
            caller.wait()
        caller.stderr.close()
