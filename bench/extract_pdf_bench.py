"""PDF text: _vormell.extract_text against pdftotext alone, on the corpus PDFs
that have a text layer.

extract_text runs pdftotext as one of its two candidates and the built-in
extractor as the other (the two overlap in time), then cleans the chosen text.
For each round every file is read once by each side, one file at a time, the
sides taking turns; the figures are the best round's wall time and the CPU
time used by this process and its children in that round, and their ratios.

Then, in a process allowed three CPUs, a text PDF (en/fisher_2.pdf) is read
alone and while another thread reads the 16-page scan en/ungerer_1.pdf
through OCR, whose pages hold every seat of the program pool: the text PDF's
first program must not wait for them.

    VORMELL_MODULE_DIR=build/mine python3 bench/extract_pdf_bench.py [rounds]

Two builds side by side in one run: each build's module is loaded by a worker
process of its own, and the workers read the files in turns, round by round,
with pdftotext alone as the third side. Then each worker forks FORKS times,
first with no other thread at work and then while READERS threads read long
PDFs, and the time each os.fork() took is given as a distribution: a fork
waits for the readers' library calls of the moment.

    python3 bench/extract_pdf_bench.py --builds before=DIR after=DIR [rounds]
"""

from __future__ import annotations

import os
import resource
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import Callable

import json  # noqa: E402

if sys.argv[1:2] == ["--worker"]:
    os.environ["VORMELL_MODULE_DIR"] = sys.argv[2]
if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import _vormell  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

CORPUS = corpus_dir()
SCANNED = {"ungerer_1", "ungerer_2", "firmenich_2", "firmenich_3", "frutarom_2", "robertet_2", "symrise_2"}


def timed_fork() -> float:
    """Seconds that an `os.fork()` of this process takes, the child ending at once."""
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    took = time.perf_counter() - start
    os.waitpid(pid, 0)
    return took


def cpu_seconds() -> float:
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime


def best_rounds(reads: dict[str, Callable[[str], object]], files: list[str], rounds: int) -> dict[str, tuple[float, float]]:
    """The best round of each reader; the readers take turns round by round,
    so that a change of the machine's load falls on both alike."""
    best = {name: (float("inf"), float("inf")) for name in reads}
    for _ in range(rounds):
        for name, read in reads.items():
            wall, cpu = time.perf_counter(), cpu_seconds()
            for f in files:
                read(f)
            best[name] = min(best[name], (time.perf_counter() - wall, cpu_seconds() - cpu))
    return best


def pdftotext(path: str) -> bytes:
    return subprocess.run(["pdftotext", path, "-"], check=True, capture_output=True).stdout


def unreadable(text: str) -> bool:
    visible = [c for c in text if not c.isspace()]
    return sum(1 for c in visible if ord(c) < 0x20) * 20 > len(visible)


TEXT_PDF = "en/fisher_2.pdf"
SCAN = "en/ungerer_1.pdf"
BESIDE_CPUS = 3


def timed(read: Callable[[], object]) -> float:
    start = time.perf_counter()
    read()
    return time.perf_counter() - start


def beside_ocr(reads: int = 8) -> None:
    """Run in a process of its own, allowed BESIDE_CPUS CPUs before the module's
    first call sizes its program pool."""
    cpus = sorted(os.sched_getaffinity(0))[:BESIDE_CPUS]
    os.sched_setaffinity(0, cpus)
    text_pdf, scan = str(CORPUS / TEXT_PDF), str(CORPUS / SCAN)
    alone = [timed(lambda: _vormell.extract_text(text_pdf)) for _ in range(5)]
    ocr_took: list[float] = []
    ocr = threading.Thread(target=lambda: ocr_took.append(timed(lambda: _vormell.extract_text(scan))))
    ocr.start()
    time.sleep(3.0)  # every seat taken by a page, the other pages queued
    beside = []
    for _ in range(reads):
        beside.append(timed(lambda: _vormell.extract_text(text_pdf)))
        time.sleep(0.5)
    overlapped = ocr.is_alive()
    ocr.join()
    print(f"on {len(cpus)} allowed CPUs: {TEXT_PDF} alone   median {statistics.median(alone):6.3f} s   "
          f"max {max(alone):6.3f} s")
    print(f"on {len(cpus)} allowed CPUs: {TEXT_PDF} beside OCR of {SCAN} ({ocr_took[0]:.1f} s)   "
          f"median {statistics.median(beside):6.3f} s   max {max(beside):6.3f} s   ({reads} reads)"
          + ("" if overlapped else "   [OCR ended before the last read]"))


FORKS = 400
READERS = 3
LONG_PDFS = ["en/kerry_1.pdf", "en/reckitt_benckiser_1.pdf", "en/exxon_mobil_2.pdf", "ja/sds-ja-09.pdf"]


def fork_latencies(forks: int, readers: int) -> list[float]:
    """How long each of `forks` os.fork() calls took, while `readers` threads
    read long PDFs; each child ends at once."""
    stop = threading.Event()
    reading = threading.Barrier(readers + 1)

    def keep_reading(first: int) -> None:
        reading.wait()
        for i in range(first, 1 << 30):
            if stop.is_set():
                return
            _vormell.extract_text(str(CORPUS / LONG_PDFS[i % len(LONG_PDFS)]))

    threads = [threading.Thread(target=keep_reading, args=(i,)) for i in range(readers)]
    for t in threads:
        t.start()
    if readers:
        reading.wait()
        time.sleep(1.0)  # every reader deep in its document
    took = []
    for _ in range(forks):
        took.append(timed_fork())
        time.sleep(0.005)  # forks at moments spread over the readers' pages
    stop.set()
    for t in threads:
        t.join()
    return took


def worker() -> None:
    """One build's side: reads what the driver asks, one request a line."""
    for line in sys.stdin:
        request = json.loads(line)
        if request["op"] == "read":
            wall, cpu = time.perf_counter(), cpu_seconds()
            for f in request["files"]:
                _vormell.extract_text(f)
            answer: object = [time.perf_counter() - wall, cpu_seconds() - cpu]
        else:
            answer = fork_latencies(request["forks"], request["readers"])
        print(json.dumps(answer), flush=True)


class Worker:
    def __init__(self, module_dir: str) -> None:
        self.process = subprocess.Popen([sys.executable, __file__, "--worker", module_dir],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, **request: object) -> object:
        assert self.process.stdin and self.process.stdout
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self) -> None:
        assert self.process.stdin
        self.process.stdin.close()
        self.process.wait()


def spread(took: list[float]) -> str:
    ms = sorted(t * 1000 for t in took)
    at = lambda q: ms[min(len(ms) - 1, int(q * len(ms)))]  # noqa: E731
    return (f"median {statistics.median(ms):7.2f}   p90 {at(0.90):7.2f}   p99 {at(0.99):7.2f}   "
            f"max {ms[-1]:7.2f} ms")


def compare_builds(builds: dict[str, str], files: list[str], rounds: int) -> None:
    workers = {name: Worker(folder) for name, folder in builds.items()}
    try:
        # The least wall time and the least CPU time of any round, each on
        # its own: on a shared machine the two rarely fall in one round.
        best = {name: (float("inf"), float("inf")) for name in ["pdftotext", *workers]}
        order = list(workers)
        for _ in range(rounds):
            wall, cpu = time.perf_counter(), cpu_seconds()
            for f in files:
                pdftotext(f)
            took = {"pdftotext": (time.perf_counter() - wall, cpu_seconds() - cpu)}
            for name in order:
                took_wall, took_cpu = workers[name].ask(op="read", files=files)  # type: ignore[misc]
                took[name] = (took_wall, took_cpu)
            order.reverse()  # neither build always reads right after pdftotext
            for name, (w, c) in took.items():
                best[name] = (min(best[name][0], w), min(best[name][1], c))
        pt_wall, pt_cpu = best["pdftotext"]
        print(f"{'pdftotext alone':24} wall {pt_wall:7.3f} s   cpu {pt_cpu:7.3f} s")
        for name in workers:
            wall, cpu = best[name]
            print(f"{'extract_text ' + name:24} wall {wall:7.3f} s   cpu {cpu:7.3f} s   "
                  f"ratio wall {wall / pt_wall:5.2f}x   cpu {cpu / pt_cpu:5.2f}x")
        sys.stdout.flush()
        print(f"os.fork() of a worker, {FORKS} forks each:")
        for readers in (0, READERS):
            for name, w in workers.items():
                took = w.ask(op="forks", forks=FORKS, readers=readers)
                label = "alone" if readers == 0 else f"beside {readers} readers"
                print(f"  {name:8} {label:18} {spread(took)}")  # type: ignore[arg-type]
                sys.stdout.flush()
    finally:
        for w in workers.values():
            w.close()


def main() -> None:
    if sys.argv[1:] == ["--beside-ocr"]:
        beside_ocr()
        return
    if sys.argv[1:2] == ["--worker"]:
        worker()
        return
    builds: dict[str, str] = {}
    args = sys.argv[1:]
    if args[:1] == ["--builds"]:
        while len(args) > 1 and "=" in args[1]:
            name, folder = args[1].split("=", 1)
            builds[name] = folder
            del args[1]
        args = args[1:]
    rounds = int(args[0]) if args else 5
    if corpus_absence():
        sys.exit(corpus_absence())
    files = sorted(
        str(p)
        for p in CORPUS.glob("*/*")
        if p.suffix.lower() == ".pdf" and p.name.rsplit(".", 1)[0] not in SCANNED
    )
    # A text layer of glyph numbers (control characters where the spaces
    # were) sends extract_text to OCR: no text-layer cost, so such documents
    # are left out of both sides.
    files = [f for f in files if not unreadable(pdftotext(f).decode("utf-8", "replace"))]
    size = sum(os.path.getsize(f) for f in files) / 1e6
    if builds:
        print(f"{len(files)} PDFs with a text layer, {size:.1f} MB, best of {rounds} rounds, builds in turns")
        compare_builds(builds, files, rounds)
        return
    print(f"{len(files)} PDFs with a text layer, {size:.1f} MB, best of {rounds} rounds")
    best = best_rounds({"pdftotext": pdftotext, "extract_text": _vormell.extract_text}, files, rounds)
    (pt_wall, pt_cpu), (ex_wall, ex_cpu) = best["pdftotext"], best["extract_text"]
    print(f"pdftotext alone   wall {pt_wall:7.3f} s   cpu {pt_cpu:7.3f} s")
    print(f"extract_text      wall {ex_wall:7.3f} s   cpu {ex_cpu:7.3f} s")
    print(f"ratio             wall {ex_wall / pt_wall:7.2f}x   cpu {ex_cpu / pt_cpu:7.2f}x")
    sys.stdout.flush()
    if len(os.sched_getaffinity(0)) < BESIDE_CPUS:
        print(f"fewer than {BESIDE_CPUS} CPUs allowed: no figure beside OCR")
        return
    subprocess.run([sys.executable, __file__, "--beside-ocr"], check=True)


if __name__ == "__main__":
    main()
