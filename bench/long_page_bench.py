"""One long page against ordinary pages: how long the page itself takes, how
long Ctrl-C takes to stop a call inside it, and how long an os.fork() of the
main thread waits while another thread reads it.

The long page is made here (tests/support/long_page.py): RUNS short text
runs, each at a random spot of one page, which the reader's layout pass
takes seconds over. The ordinary pages are the long corpus documents that
bench/extract_pdf_bench.py reads beside its forks.

    VORMELL_MODULE_DIR=build/mine python3 bench/long_page_bench.py [RUNS]

- page: extract_text of the long page, and of each corpus document with its
  page count (best of 3), both readers overlapping as ever;
- Ctrl-C: a child process reads the document, the parent sends it SIGINT at a
  random moment of the reading, the child notes when KeyboardInterrupt came
  (TRIES tries);
- fork: one thread reads the document over and over while the main thread
  forks at random moments (FORKS forks, each child ending at once); a fork
  waits for the page being read at that moment. The thread reads with the
  built-in reader alone (no pdftotext on PATH), so that its loop is nearly
  all pages: with pdftotext, the end of each call waits for the program,
  whose speed depends on the machine's other work, and a fork then falls
  between two documents more or less often.
"""

from __future__ import annotations

import os
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import _vormell  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402
from long_page import long_page_pdf  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent))
from extract_pdf_bench import timed_fork  # noqa: E402

RUNS = 30_000
ORDINARY = ["en/kerry_1.pdf", "en/reckitt_benckiser_1.pdf", "en/exxon_mobil_2.pdf", "ja/sds-ja-09.pdf"]
TRIES = 8
FORKS = 12

CHILD = """
import signal, sys, time
sys.path.insert(0, sys.argv[1])
import _vormell
signal.signal(signal.SIGINT, signal.default_int_handler)
_vormell.extract_text(sys.argv[3])  # whatever the module starts once is started
print("ready", flush=True)
sys.stdin.readline()
try:
    _vormell.extract_text(sys.argv[2])
    print("finished", time.monotonic(), flush=True)
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), flush=True)
"""


def pages(path: str) -> int:
    out = subprocess.run(["pdfinfo", path], check=True, capture_output=True, text=True).stdout
    return int(next(line.split()[1] for line in out.splitlines() if line.startswith("Pages:")))


def page_time(path: str) -> float:
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        _vormell.extract_text(path)
        best = min(best, time.perf_counter() - start)
    return best


def ctrl_c(path: str, warm: str, took: float) -> list[float]:
    """Seconds from SIGINT to KeyboardInterrupt, each sent at a random moment
    of a reading that takes about `took` seconds. A reading that ended before
    the signal is not counted."""
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    delays, rng = [], random.Random(2)
    for _ in range(TRIES):
        child = subprocess.Popen([sys.executable, "-c", CHILD, module_dir, path, warm],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert child.stdin and child.stdout
        assert child.stdout.readline().strip() == "ready"
        child.stdin.write("go\n")
        child.stdin.flush()
        time.sleep(rng.uniform(0.1, 0.8) * took)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        outcome, at = child.stdout.readline().split()
        child.kill()  # a page left behind need not be waited for
        child.wait()
        if outcome == "interrupted":
            delays.append(float(at) - sent)
    return delays


def fork_waits(path: str, took: float) -> list[float]:
    with tempfile.TemporaryDirectory() as empty:
        search_path = os.environ["PATH"]
        os.environ["PATH"] = empty
        try:
            return forks_beside_reader(path, took)
        finally:
            os.environ["PATH"] = search_path


def forks_beside_reader(path: str, took: float) -> list[float]:
    stop = threading.Event()

    def keep_reading() -> None:
        while not stop.is_set():
            _vormell.extract_text(path)

    reader = threading.Thread(target=keep_reading)
    reader.start()
    rng, waits = random.Random(3), []
    time.sleep(min(1.0, took / 2))
    for _ in range(FORKS):
        time.sleep(rng.uniform(0.0, 1.0) * took)
        waits.append(timed_fork())
    stop.set()
    reader.join()
    return waits


def spread(seconds: list[float]) -> str:
    if not seconds:
        return "(none counted)"
    ms = sorted(s * 1000 for s in seconds)
    waited = sum(1 for m in ms if m > 50)
    return f"median {statistics.median(ms):8.1f}   max {ms[-1]:8.1f} ms   over 50 ms: {waited} of {len(ms)}"


def main() -> None:
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else RUNS
    if corpus_absence():
        sys.exit(corpus_absence())
    corpus = corpus_dir()
    with tempfile.TemporaryDirectory() as folder:
        long_page = Path(folder) / "long.pdf"
        long_page.write_bytes(long_page_pdf(runs))
        documents = [(f"long page ({runs} runs, {long_page.stat().st_size / 1e6:.1f} MB)", str(long_page))]
        documents += [(name, str(corpus / name)) for name in ORDINARY]
        warm = str(corpus / ORDINARY[0])
        for name, path in documents:
            took = page_time(path)
            count = pages(path)
            print(f"{name}: {count} pages, {took * 1000:.0f} ms, {took * 1000 / count:.1f} ms a page")
            print(f"  Ctrl-C to KeyboardInterrupt   {spread(ctrl_c(path, warm, took))}")
            print(f"  os.fork() beside a reader     {spread(fork_waits(path, took))}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
