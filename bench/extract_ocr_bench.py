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

With --scenario, OCR where it cannot read as it should, each scenario in a
process of its own with programs of its own on PATH (the real pdftoppm,
pdftotext and tesseract, each run noted) and the CPUs it names:

    python3 bench/extract_ocr_bench.py build/mine --scenario hangs            # by path
    python3 bench/extract_ocr_bench.py build/mine --scenario hangs --bytes    # as bytes
    python3 bench/extract_ocr_bench.py build/mine --scenario missing --scenario busy

- hangs: the 16-page scan on two CPUs (two seats), with a tesseract that
  never ends: the time to the failure, in seconds and in tesseract's time
  limit of a page (120 s; the module has no shorter one to offer), which
  should be one limit, the two seats' pages running out together.
- missing: a scan of 100 pages made here, without tesseract: the time to the
  failure (under a second) and how many pages pdftoppm rendered first.
- busy: the 2-page scan on one CPU that 20 busy loops share, next to the same
  CPU quiet: every page is to be read, its text the quiet run's.

A build is a folder holding _vormell (as VORMELL_MODULE_DIR names one); with
none given, VORMELL_MODULE_DIR or the installed module.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import os
import shlex
import shutil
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

# The scenarios of --scenario: what each reads, on how many CPUs (0: all the
# bench may use).
HANGS, MISSING, BUSY, QUIET = "hangs", "missing", "busy", "quiet"
MADE = "a scan of 100 pages made here"
SCENARIOS = {
    HANGS: ("tesseract hangs, 16-page scan, two seats", ONE, 2),
    MISSING: ("no tesseract, 100-page scan", [MADE], 0),
    BUSY: ("one CPU shared with 20 busy loops, 2-page scan", ["en/ungerer_2.pdf"], 1),
}
QUIET_OF_BUSY = ("the same CPU quiet", ["en/ungerer_2.pdf"], 1)
TESSERACT_LIMIT = 120.0  # seconds: tesseract's time limit of a page
BUSY_LOOPS = 20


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


def programs_on_path(work: str, scenario: str) -> str:
    """A folder to be PATH alone: the real pdftotext and pdftoppm, and the
    real tesseract but where `scenario` has none or one that never ends;
    pdftoppm and tesseract note each run in the file `work`/runs."""
    bin_dir, runs = os.path.join(work, "bin"), shlex.quote(os.path.join(work, "runs"))
    os.mkdir(bin_dir)
    os.symlink(shutil.which("pdftotext"), os.path.join(bin_dir, "pdftotext"))

    def program(name: str, body: str) -> None:
        path = Path(bin_dir, name)
        path.write_text(f"#!/bin/sh\necho {name} >> {runs}\n{body}\n")
        path.chmod(0o755)

    program("pdftoppm", f'exec {shlex.quote(shutil.which("pdftoppm"))} "$@"')
    if scenario == HANGS:
        # Busy as it hangs, so that it runs out of its time however that is counted.
        program("tesseract", "while :; do :; done")
    elif scenario != MISSING:
        program("tesseract", f'exec {shlex.quote(shutil.which("tesseract"))} "$@"')
    return bin_dir


def pin(cpus: int) -> None:
    """This process and what it starts on its first `cpus` allowed CPUs."""
    if cpus:
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:cpus])


def run_side(side: str, module_dir: str, files: list[str], route: str = "path", scenario: str = "") -> dict:
    """One side on `files` at once, in this process: its figures as a dict.
    In a scenario, a failure is the outcome of its file rather than the
    side's failure, and the runs of pdftoppm and tesseract are counted."""
    work = tempfile.mkdtemp()
    loops: list[subprocess.Popen] = []
    if scenario:
        # Before the module is loaded: its seats are the CPUs it may use.
        pin({**SCENARIOS, QUIET: QUIET_OF_BUSY}[scenario][2])
        os.environ["PATH"] = programs_on_path(work, scenario)
        if scenario == BUSY:
            # Each loop ends with this process, however that ends.
            loop = f"import os\nwhile os.getppid() == {os.getpid()}: pass"
            loops = [subprocess.Popen([sys.executable, "-c", loop]) for _ in range(BUSY_LOOPS)]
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
    if scenario:
        reader = read

        def read(pdf: str) -> str:
            try:
                return reader(pdf)
            except Exception as e:  # noqa: BLE001 - any failure is the outcome
                return f"failed: {e}"
    try:
        with tempfile.TemporaryDirectory() as tmp:
            os.environ["TMPDIR"] = tmp
            tempfile.tempdir = tmp
            with Watch(tmp) as watch, ThreadPoolExecutor(max_workers=len(files)) as pool:
                start = time.perf_counter()
                texts = list(pool.map(read, files))
                wall = time.perf_counter() - start
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
    if route == BYTES and side != PLAIN:
        sent = sorted(r.user for r in fake.requests)
        fake.__exit__()
    digest = hashlib.sha256("\0".join(texts + sent).encode()).hexdigest()
    runs_file = Path(work, "runs")
    runs = runs_file.read_text().split() if runs_file.exists() else []
    shutil.rmtree(work, ignore_errors=True)
    failures = [t for t in texts if t.startswith("failed: ")]
    return {"wall": wall, "files": watch.files, "memory_files": watch.memory_files, "rss": watch.rss,
            "text": digest, "pdftoppm": runs.count("pdftoppm"), "tesseract": runs.count("tesseract"),
            "outcome": failures[0] if failures else f"read ({sum(len(t) for t in texts + sent)} characters)"}


def side_in_process(label: str, side: str, module_dir: str, files: list[str], route: str,
                    scenario: str = "") -> dict:
    done = subprocess.run([sys.executable, __file__, "--run-side", side, module_dir or "", route, scenario, *files],
                          capture_output=True, text=True, env={k: v for k, v in os.environ.items()
                                                               if k != "VORMELL_MODULE_DIR"})
    if done.returncode != 0:
        sys.exit(f"{label} failed:\n{done.stderr}")
    return json.loads(done.stdout.splitlines()[-1])


def mb(n: float) -> str:
    return f"{n / 2**20:.0f} MB"


def median_of(runs: list[dict], key: str) -> float:
    return statistics.median(r[key] for r in runs)


def run_scenarios(names: list[str], sides: list[tuple[str, str]], repeat: int, route: str) -> None:
    """Each scenario on each side, `repeat` times: the wall time to the end
    (to the failure where it fails), also in tesseract's limits of a page,
    the programs run, how it ended, and for the busy CPU whether the texts
    are those of the same CPU quiet."""
    print("| scenario | side | wall (median; all) | in tesseract limits (120 s) | pdftoppm, tesseract runs (median) | "
          "outcome | same text as the quiet CPU |")
    print("|---|---|---|---|---|---|---|")
    corpus = corpus_dir()
    with tempfile.TemporaryDirectory() as made:
        for name in names:
            title, wanted, _ = SCENARIOS[name]
            files = []
            for f in wanted:
                if f == MADE:
                    if not (made_scan := Path(made, "scan-100.pdf")).exists():
                        from documents import scanned_pdf
                        scanned_pdf(made_scan, 100)
                    files.append(str(made_scan))
                else:
                    files.append(str(corpus / f))
            for label, build in sides:
                runs = [side_in_process(label, "module", build, files, route, name) for _ in range(repeat)]
                same = "–"
                if name == BUSY:
                    quiet = side_in_process(label, "module", build, files, route, QUIET)
                    same = str(all(r["text"] == quiet["text"] for r in runs))
                wall = median_of(runs, "wall")
                outcome = runs[0]["outcome"]
                if len(outcome) > 160:
                    outcome = outcome[:160] + "…"
                walls = ", ".join(f"{r['wall']:.1f}" for r in runs)
                print(f"| {title} | {label} | {wall:.1f} s; {walls} | "
                      f"{wall / TESSERACT_LIMIT:.2f} | {median_of(runs, 'pdftoppm'):.0f}, "
                      f"{median_of(runs, 'tesseract'):.0f} | {outcome.replace('|', '/')} | {same} |")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="*", help="folders holding _vormell, one side each")
    parser.add_argument("--plain", action="store_true", help="add the plain chain as a side")
    parser.add_argument("--repeat", type=int, default=1, help="runs of each case on each side (the median counts)")
    parser.add_argument("--case", action="append", choices=list(CASES), help="only these cases")
    parser.add_argument("--bytes", action="store_true", help="give the scans as bytes (to_json_bytes_with_report)")
    parser.add_argument("--scenario", action="append", choices=list(SCENARIOS),
                        help="OCR that cannot read as it should (only these, and any --case, are run)")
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
    if args.scenario:
        run_scenarios(args.scenario, [s for s in sides if s[0] != PLAIN], args.repeat,
                      BYTES if args.bytes else "path")
        if not args.case:
            return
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
    if len(sys.argv) > 5 and sys.argv[1] == "--run-side":
        print(json.dumps(run_side(sys.argv[2], sys.argv[3], sys.argv[6:], sys.argv[4], sys.argv[5])))
    else:
        main()
