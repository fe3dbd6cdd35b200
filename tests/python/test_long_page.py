"""Ctrl-C inside one page that takes the built-in PDF reader a long time: the
call stops at once, the page is left to end on its own thread, and a call
made meanwhile is stopped at once too."""

from __future__ import annotations

import os
import queue
import signal
import subprocess
import sys
import textwrap
import threading
import time
from pathlib import Path

import _vormell
from long_page import long_page_pdf
from test_extract_text import SDS_LINES, write_pdf

# About twenty seconds of one page on an idle machine; the bound below is a
# quarter of that, and a loaded machine only makes the page longer.
LONG_PAGE_RUNS = 45_000
BOUND = 5.0

CHILD = """
    import signal, sys, time
    sys.path.insert(0, sys.argv[1])
    import _vormell
    signal.signal(signal.SIGINT, signal.default_int_handler)
    long_page, short = sys.argv[2], sys.argv[3]

    def threads():
        with open("/proc/self/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("Threads:"))

    def say(*words):
        print(*words, flush=True)

    _vormell.extract_text(short)  # whatever the module starts once is started
    base = threads()
    for attempt in ("first", "again"):
        say("reading", attempt)
        try:
            _vormell.extract_text(long_page)
            say("finished", attempt)
        except KeyboardInterrupt:
            say("interrupted", attempt, time.monotonic())
    deadline = time.monotonic() + 600
    while threads() > base and time.monotonic() < deadline:
        time.sleep(0.05)
    say("threads", threads() - base)
    say("text", _vormell.extract_text(short).splitlines()[0])
"""


def test_ctrl_c_inside_a_long_page_returns_at_once_and_the_page_ends_by_itself(tmp_path: Path):
    long_page = tmp_path / "long.pdf"
    long_page.write_bytes(long_page_pdf(LONG_PAGE_RUNS))
    short = write_pdf(tmp_path / "sds.pdf", SDS_LINES)
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    errors = tmp_path / "stderr"
    with errors.open("w") as stderr:
        child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(CHILD), module_dir, str(long_page), str(short)],
                                 stdout=subprocess.PIPE, stderr=stderr, text=True)
    said: queue.Queue[str] = queue.Queue()

    def read_lines() -> None:
        assert child.stdout
        for line in child.stdout:
            said.put(line)
        said.put("")  # the child's end

    threading.Thread(target=read_lines, daemon=True).start()

    def next_line() -> list[str]:
        words = said.get(timeout=900).split()  # a guard against a hang only
        assert words, f"the child ended: {errors.read_text()}"
        return words

    try:
        # The first call is inside its page; the second waits for that page,
        # left behind, to end before it reads its own.
        for attempt, inside in (("first", 1.0), ("again", 0.5)):
            assert next_line() == ["reading", attempt]
            time.sleep(inside)
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            outcome, attempt_said, at = next_line()
            assert (outcome, attempt_said) == ("interrupted", attempt)
            assert float(at) - sent < BOUND, f"the {attempt} Ctrl-C took {float(at) - sent:.1f} s"
        lines = [" ".join(next_line()), " ".join(next_line())]
        assert child.wait(timeout=900) == 0
    finally:
        child.kill()
    assert lines[0] == "threads 0", "the page left behind never ended"
    assert lines[1] == "text SAFETY DATA SHEET"
