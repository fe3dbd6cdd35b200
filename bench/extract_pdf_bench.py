"""PDF text: _vormell.extract_text against pdftotext alone, on the corpus PDFs
that have a text layer.

extract_text runs pdftotext as one of its two candidates and the built-in
extractor as the other (the two overlap in time), then cleans the chosen text.
For each round every file is read once by each side, one file at a time; the
figures are the best round's wall time, and the CPU time used by this process
and its children in that round.

    VORMELL_MODULE_DIR=build/mine python3 bench/extract_pdf_bench.py [rounds]
"""

from __future__ import annotations

import os
import resource
import subprocess
import sys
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


def best_round(read: Callable[[str], object], files: list[str], rounds: int) -> tuple[float, float]:
    best = (float("inf"), float("inf"))
    for _ in range(rounds):
        wall, cpu = time.perf_counter(), cpu_seconds()
        for f in files:
            read(f)
        best = min(best, (time.perf_counter() - wall, cpu_seconds() - cpu))
    return best


def pdftotext(path: str) -> bytes:
    return subprocess.run(["pdftotext", path, "-"], check=True, capture_output=True).stdout


def unreadable(text: str) -> bool:
    visible = [c for c in text if not c.isspace()]
    return sum(1 for c in visible if ord(c) < 0x20) * 20 > len(visible)


def main() -> None:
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
    pt_wall, pt_cpu = best_round(pdftotext, files, rounds)
    ex_wall, ex_cpu = best_round(_vormell.extract_text, files, rounds)
    print(f"pdftotext alone   wall {pt_wall:7.3f} s   cpu {pt_cpu:7.3f} s")
    print(f"extract_text      wall {ex_wall:7.3f} s   cpu {ex_cpu:7.3f} s")
    print(f"ratio             wall {ex_wall / pt_wall:7.2f}x   cpu {ex_cpu / pt_cpu:7.2f}x")


if __name__ == "__main__":
    main()
