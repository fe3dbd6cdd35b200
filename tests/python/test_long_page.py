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
from pathlib import Path

import _vormell
from long_page import long_page_pdf
from test_extract_text import SDS_LINES, write_pdf

# About twenty seconds of one page on an idle machine, and longer on a
# loaded one: far more than a call takes to see its Ctrl-C.
LONG_PAGE_RUNS = 45_000

# The child tells where each call is from the module's own record of its
# readings (a seam of the test build), never from a pause: the signal goes
# once the first call's reading is inside its page, and once the second call
# waits for that page. Inside the page: the reading counts, and a thread of
# the call has spent a quarter of a second of CPU time (opening the document
# takes it a few milliseconds; the page, seconds). That thread is the
# reading's: as each call returns, it tells whether that thread still runs.
CHILD = """
    import os, signal, sys, threading, time
    sys.path.insert(0, sys.argv[1])
    import _vormell
    signal.signal(signal.SIGINT, signal.default_int_handler)
    long_page, short = sys.argv[2], sys.argv[3]
    ticks = os.sysconf("SC_CLK_TCK")

    def threads():
        with open("/proc/self/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("Threads:"))

    def cpu_seconds(tid):
        try:
            with open(f"/proc/self/task/{tid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            return None  # the thread has ended
        return (int(fields[11]) + int(fields[12])) / ticks  # its user and system time

    def say(*words):
        print(*words, flush=True)

    def readings():
        now = _vormell._builtin_readings()
        return now["running"], now["waiting"]

    def tell_once(attempt, ready):
        def watch():
            while not ready():
                time.sleep(0.005)
            say("ready", attempt)
        threading.Thread(target=watch, daemon=True).start()

    _vormell.extract_text(short)  # whatever the module starts once is started
    base = threads()
    ours = {threading.get_native_id()}
    reader = []

    def inside_the_page():
        if readings() != (1, 0):
            return False
        ours.add(threading.get_native_id())
        busy = [tid for tid in map(int, os.listdir("/proc/self/task"))
                if tid not in ours and (cpu_seconds(tid) or 0) > 0.25]
        reader[:] = busy[:1]
        return bool(busy)

    def reader_state():
        return "reading" if cpu_seconds(reader[0]) is not None else "ended"

    waiting_for_it = lambda: readings() == (1, 1)
    for attempt, ready in (("first", inside_the_page), ("again", waiting_for_it)):
        tell_once(attempt, ready)
        try:
            _vormell.extract_text(long_page)
            say("finished", attempt)
        except KeyboardInterrupt:
            say("interrupted", attempt, reader_state(), *readings())  # as the call returned
    while readings() != (0, 0) or threads() > base:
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
        # left behind, to end before it reads its own. Each returns while the
        # first call's reading is still in its page, the one reading running,
        # with no call waiting: neither Ctrl-C waited for the page.
        for attempt in ("first", "again"):
            assert next_line() == ["ready", attempt]
            child.send_signal(signal.SIGINT)
            assert next_line() == ["interrupted", attempt, "reading", "1", "0"]
        lines = [" ".join(next_line()), " ".join(next_line())]
        assert child.wait(timeout=900) == 0
    finally:
        child.kill()
    assert lines[0] == "threads 0", "the page left behind never ended"
    assert lines[1] == "text SAFETY DATA SHEET"
