"""OCR of scanned PDFs: _vormell.extract_text of one build against another
(or the plain chain that renders every page with one `pdftoppm -r 300 -png`
and then reads page after page with `tesseract` on one thread), side by side
in one run.

Each side runs in a process of its own, the sides taking turns at every
repeat, with a private empty TMPDIR. Figures: the wall time of one scan, of
four and of five scans read at once (one call a thread), and the peaks while
a side works of what its temporary data holds (files in TMPDIR; memory files
that the process holds open) and of the resident memory of the process and
its programs together. The texts of the sides are compared too: OCR must give
the same text however it is scheduled and wherever its images go.

    python3 bench/extract_ocr_bench.py build/mine                 # one build
    python3 bench/extract_ocr_bench.py ../base/build/dev build/mine --repeat 3
    python3 bench/extract_ocr_bench.py build/mine --plain         # against the plain chain
    python3 bench/extract_ocr_bench.py ../base/build/dev build/mine --bytes  # the PDFs given as bytes

With --bytes each scan goes in as bytes, through to_json_bytes_with_report
against a loopback fake of the model service (a build with the test seams)
that answers at once: the wall time is then OCR plus a conversion's own few
milliseconds, and the texts compared are the document texts the fake was sent.

A build is a folder holding _vormell (as VORMELL_MODULE_DIR names one); with
none given, VORMELL_MODULE_DIR or the installed module.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

BYTES = "bytes"

ONE = ["en/ungerer_1.pdf"]
FOUR = ["en/ungerer_1.pdf", "en/ungerer_2.pdf", "en/firmenich_2.pdf", "en/frutarom_2.pdf"]
FIVE = FOUR + ["en/symrise_2.pdf"]
CASES = {"one scan, 16 pages": ONE, "four scans at once, 30 pages": FOUR, "five scans at once, 40 pages": FIVE}
PLAIN = "plain"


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


def plain_text(module, pdf: str) -> str:
    """The plain chain's pages, parted as extract_text parts them, through the
    same clean-up (a text file with form feeds is cleaned as a PDF's text)."""
    pages = plain_pages(pdf)
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as f:
        f.write("\f".join(page + "\n" for page in pages))
    try:
        return module.extract_text(f.name)
    finally:
        os.unlink(f.name)


def tree_size(root: str) -> int:
    total = 0
    for base, _, files in os.walk(root):
        for f in files:
            try:
                total += os.lstat(os.path.join(base, f)).st_size
            except OSError:
                pass
    return total


def memory_file_bytes() -> int:
    """The bytes of the memory files this process holds open (its programs'
    standard streams among them)."""
    total = 0
    for fd in os.listdir("/proc/self/fd"):
        try:
            if os.readlink(f"/proc/self/fd/{fd}").startswith("/memfd:"):
                total += os.stat(f"/proc/self/fd/{fd}").st_size
        except OSError:
            pass
    return total


def tree_rss() -> int:
    """The resident bytes of this process and its children."""
    me, page, total = os.getpid(), os.sysconf("SC_PAGE_SIZE"), 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(entry) == me or int(fields[1]) == me:
                total += int(fields[21]) * page
        except (OSError, ValueError, IndexError):
            pass
    return total


class Watch:
    """Samples the temporary data and the resident memory every 50 ms; keeps
    the largest of each."""

    def __init__(self, tmp: str) -> None:
        self.tmp, self.files, self.memory_files, self.rss = tmp, 0, 0, 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self) -> None:
        while not self._stop.wait(0.05):
            self.files = max(self.files, tree_size(self.tmp))
            self.memory_files = max(self.memory_files, memory_file_bytes())
            self.rss = max(self.rss, tree_rss())

    def __enter__(self) -> "Watch":
        self._thread.start()
        return self

    def __exit__(self, *_: object) -> None:
        self._stop.set()
        self._thread.join()


def run_side(side: str, module_dir: str, files: list[str], route: str = "path") -> dict:
    """One side on `files` at once, in this process: its figures as a dict."""
    if module_dir:
        sys.path.insert(0, os.path.abspath(module_dir))
    import _vormell

    sent: list[str] = []
    if side == PLAIN:
        read = lambda pdf: plain_text(_vormell, pdf)  # noqa: E731
    elif route == BYTES:
        from fake_llm import FakeLlm, Reply

        fake = FakeLlm(lambda r: Reply("{}")).__enter__()

        def read(pdf: str) -> str:
            _vormell.to_json_bytes_with_report(Path(pdf).read_bytes(), "sds.pdf", backend="local")
            return ""
    else:
        read = _vormell.extract_text
    with tempfile.TemporaryDirectory() as tmp:
        os.environ["TMPDIR"] = tmp
        tempfile.tempdir = tmp
        with Watch(tmp) as watch, ThreadPoolExecutor(max_workers=len(files)) as pool:
            start = time.perf_counter()
            texts = list(pool.map(read, files))
            wall = time.perf_counter() - start
    if route == BYTES and side != PLAIN:
        sent = sorted(r.user for r in fake.requests)
        fake.__exit__()
    digest = hashlib.sha256("\0".join(texts + sent).encode()).hexdigest()
    return {"wall": wall, "files": watch.files, "memory_files": watch.memory_files, "rss": watch.rss,
            "text": digest}


def side_in_process(label: str, side: str, module_dir: str, files: list[str], route: str) -> dict:
    done = subprocess.run([sys.executable, __file__, "--run-side", side, module_dir or "", route, *files],
                          capture_output=True, text=True, env={k: v for k, v in os.environ.items()
                                                               if k != "VORMELL_MODULE_DIR"})
    if done.returncode != 0:
        sys.exit(f"{label} failed:\n{done.stderr}")
    return json.loads(done.stdout.splitlines()[-1])


def mb(n: float) -> str:
    return f"{n / 2**20:.0f} MB"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="*", help="folders holding _vormell, one side each")
    parser.add_argument("--plain", action="store_true", help="add the plain chain as a side")
    parser.add_argument("--repeat", type=int, default=1, help="runs of each case on each side (the median counts)")
    parser.add_argument("--case", action="append", choices=list(CASES), help="only these cases")
    parser.add_argument("--bytes", action="store_true", help="give the scans as bytes (to_json_bytes_with_report)")
    args = parser.parse_args()
    if absent := corpus_absence():
        sys.exit(absent)
    builds = args.builds or [os.environ.get("VORMELL_MODULE_DIR", "")]
    sides = [(build or "installed", build) for build in builds]
    if args.plain:
        sides.insert(0, (PLAIN, builds[0]))

    print(f"CPUs allowed: {len(os.sched_getaffinity(0))} of {os.cpu_count()}, "
          f"load average: {os.getloadavg()[0]:.1f}, repeats: {args.repeat}, "
          f"scans given {'as bytes' if args.bytes else 'by path'}")
    print("| case | side | wall (median; all) | ratio to the first side | peak TMPDIR files | "
          "peak memory files | peak RSS, process and programs | same text as the first side |")
    print("|---|---|---|---|---|---|---|---|")
    corpus = corpus_dir()
    for name in args.case or CASES:
        files = [str(corpus / f) for f in CASES[name]]
        runs: dict[str, list[dict]] = {label: [] for label, _ in sides}
        for _ in range(args.repeat):
            for label, build in sides:
                kind = PLAIN if label == PLAIN else "module"
                runs[label].append(side_in_process(label, kind, build, files, BYTES if args.bytes else "path"))
        first = statistics.median(r["wall"] for r in runs[sides[0][0]])
        for label, _ in sides:
            walls = [r["wall"] for r in runs[label]]
            wall = statistics.median(walls)
            same = all(r["text"] == runs[sides[0][0]][0]["text"] for r in runs[label])
            print(f"| {name} | {label} | {wall:.1f} s; {', '.join(f'{w:.1f}' for w in walls)} | "
                  f"{wall / first:.3f} | {mb(max(r['files'] for r in runs[label]))} | "
                  f"{mb(max(r['memory_files'] for r in runs[label]))} | {mb(max(r['rss'] for r in runs[label]))} | "
                  f"{same} |")


if __name__ == "__main__":
    if len(sys.argv) > 3 and sys.argv[1] == "--run-side":
        print(json.dumps(run_side(sys.argv[2], sys.argv[3], sys.argv[5:], sys.argv[4])))
    else:
        main()
