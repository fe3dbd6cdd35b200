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

if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import _vormell  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

CORPUS = corpus_dir()
SCANNED = {"ungerer_1", "ungerer_2", "firmenich_2", "firmenich_3", "frutarom_2", "robertet_2", "symrise_2"}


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


def main() -> None:
    if sys.argv[1:] == ["--beside-ocr"]:
        beside_ocr()
        return
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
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
