"""OCR of scanned PDFs: _vormell.extract_text against the plain chain that
renders every page with one `pdftoppm -r 300 -png` and then reads page after
page with `tesseract` on one thread, side by side in one run.

Figures: the wall time of one scan, and of four scans read at once (four
calls on four threads, each side), the CPUs the process may use, and the peak
disk use of the temporary directory while each side works. The texts are
compared too: OCR must give the same text however it is scheduled.

    VORMELL_MODULE_DIR=build/mine python3 bench/extract_ocr_bench.py
"""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Callable

if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import _vormell  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

ONE = "en/ungerer_1.pdf"
FOUR = ["en/ungerer_1.pdf", "en/ungerer_2.pdf", "en/firmenich_2.pdf", "en/frutarom_2.pdf"]


def plain_chain(pdf: str) -> str:
    return "\n".join(plain_pages(pdf))


def plain_pages(pdf: str) -> list[str]:
    """The chain as it ran one page at a time, in a private directory: the
    text of each page that tesseract read."""
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, f"{work}/page"], check=True,
                       stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = []
        env = dict(os.environ, OMP_THREAD_LIMIT=os.environ.get("OMP_THREAD_LIMIT", "1"))
        for page in sorted(p for p in os.listdir(work) if p.lower().endswith(".png")):
            for lang in ("jpn+eng", "eng"):
                done = subprocess.run(["tesseract", f"{work}/{page}", f"{work}/ocr", "-l", lang],
                                      env=env, stdin=subprocess.DEVNULL, capture_output=True)
                if done.returncode == 0:
                    text.append(Path(f"{work}/ocr.txt").read_text())
                    break
        return text


def plain_text_of(_: str) -> str:
    """The plain chain's pages, parted as extract_text parts them, through the
    same clean-up (a text file with form feeds is cleaned as a PDF's text)."""
    pages = plain_pages(str(corpus_dir() / ONE))
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as f:
        f.write("\f".join(page + "\n" for page in pages))
    try:
        return _vormell.extract_text(f.name)
    finally:
        os.unlink(f.name)


class DiskWatch:
    """Samples the size of a directory tree every 50 ms; keeps the largest."""

    def __init__(self, root: str) -> None:
        self.root, self.peak, self._stop = root, 0, threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _size(self) -> int:
        total = 0
        for base, _, files in os.walk(self.root):
            for f in files:
                try:
                    total += os.lstat(os.path.join(base, f)).st_size
                except OSError:
                    pass
        return total

    def _run(self) -> None:
        while not self._stop.wait(0.05):
            self.peak = max(self.peak, self._size())

    def __enter__(self) -> "DiskWatch":
        self._thread.start()
        return self

    def __exit__(self, *_: object) -> None:
        self._stop.set()
        self._thread.join()


def timed(read: Callable[[str], str], files: list[str]) -> tuple[float, int, list[str]]:
    with tempfile.TemporaryDirectory() as tmp:
        os.environ["TMPDIR"] = tmp
        tempfile.tempdir = tmp
        try:
            with DiskWatch(tmp) as disk, ThreadPoolExecutor(max_workers=len(files)) as pool:
                start = time.perf_counter()
                texts = list(pool.map(read, files))
                wall = time.perf_counter() - start
        finally:
            del os.environ["TMPDIR"]
            tempfile.tempdir = None
    return wall, disk.peak, texts


def main() -> None:
    if absent := corpus_absence():
        sys.exit(absent)
    corpus = corpus_dir()
    print(f"CPUs allowed: {len(os.sched_getaffinity(0))} of {os.cpu_count()}, load average: {os.getloadavg()[0]:.1f}")
    print("| case | plain chain | extract_text | ratio | peak disk (plain / extract_text) |")
    print("|---|---|---|---|---|")
    for name, files in (("one scan, 16 pages", [ONE]), ("four scans at once", FOUR)):
        paths = [str(corpus / f) for f in files]
        plain = timed(plain_chain, paths)
        ours = timed(_vormell.extract_text, paths)
        print(f"| {name} | {plain[0]:.1f} s | {ours[0]:.1f} s | {ours[0] / plain[0]:.2f} | "
              f"{plain[1] / 2**20:.0f} MB / {ours[1] / 2**20:.0f} MB |")
    print("same text:", plain_text_of(ours_text := _vormell.extract_text(str(corpus / ONE))) == ours_text)


if __name__ == "__main__":
    main()
