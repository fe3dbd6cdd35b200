"""The machine's seats, for one or more builds of the module side by side (a
build of today's main and one's own, say). Every run is a fresh process of
its own, allowed its CPUs before the module is loaded, and the whole
benchmark runs in a mount namespace of its own with a /tmp of its own, so
that no other process of the machine holds the seats it measures (the build
folders must then lie outside /tmp).

pool: a batch of the corpus's scanned PDFs read by a pool of 3 processes and
by a pool of 3 threads on 3 CPUs, watched from here: its wall time for the
batch (measured in the run), the peak of the summed memory of its process
tree (the run, its workers and the programs they start), sampled every 20 ms
as the sum of RSS and, since the workers share their libraries, of PSS too,
and the most programs (pdftotext, pdftoppm, tesseract) seen alive at once
(paused ones included). The table gives the best wall time and the lowest
peaks of the repeats. A scanned PDF is one whose `pdftotext` text has under
20 characters that are not spaces.

turns: 4 and 14 threads of one process on one CPU, each reading a text PDF
(a call of its own each time) back to back for --seconds: the calls each
thread made, the median call, and the longest call of any thread against
that median (a thread that waits while others go round has one call, as
long as the run).

beside: a text PDF read alone, then beside another process that reads a
scanned PDF over and over (OCR), on the same 1 and 2 CPUs: the median read
of each and their ratio.

long-page: the text PDF read back to back for --seconds (and 3 times at
least) on 1 CPU, alone and while another thread of the same process reads a
page of 30,000 scattered text runs over and over (tests/support/long_page.py;
pdftotext alone takes some 7 s of CPU over it, the built-in pass some 5 s):
the median and the longest read. The reads begin once that page's pdftotext
is alive.

long-page also reads the text PDF beside 2 threads reading that page (a
text PDF beside two long pages, on 1 CPU).

long-scans: the long page read once on 1 CPU, alone and while 2 threads of
the same process read the 2-page scan en/ungerer_2.pdf over and over: its
time, against its fair share (its time alone times the 3 calls).

service: a one-CPU service of 16 client threads for --seconds, 14 reading
the text PDF back to back and 2 uploading (reading) the long page back to
back: the text calls' median and longest, against the 16 threads reading
the text PDF alone. (4 pre-forked workers on 2 CPUs: busy with --shapes
fork:4.)

mixed: on 2 CPUs, 2 threads reading the text PDF back to back beside 2
threads reading the 2-page scan en/ungerer_2.pdf back to back, for
--seconds (the scans end the call they are in): the text threads' median and
longest call, against the 2 text threads alone, and the scans' pages per
minute (pages read over the time to the last scan's end).

ticket: 2 threads reading the text PDF back to back on 2 CPUs for --seconds,
without and beside a place ahead in the machine's line that nobody uses:
another process of the same user makes a ticket `wait-<monotonic ns>-<pid>`
in the seat folder before the readers start (so its stamp is older), holds it
locked with flock and never takes a slot. The calls made, and in how many of
the samples (every 20 ms) two programs were alive at once.

busy: P processes each reading the 2-page scan over and over, all on the
same 2 CPUs, a fork Pool(P) of one process whose workers do the same, and P
threads of one process (--shapes: 2 and 8 processes, Pool(8), 8 threads),
watched for --seconds: the most and the median of the programs alive at once
(paused ones included), the peak of their summed RSS and PSS (the processes
and their programs together), and the median scan (of those that ended in
time).
Each also with the seat folder unusable (--folders): a FIFO where the first
slot file should be, the folder a read-only file system, or one with no inode
left; each process then counts its programs alone.

    python3 bench/machine_seats_bench.py BUILD_DIR [BUILD_DIR ...]
        [--scenarios pool,turns,beside,long-page,long-scans,service,mixed,ticket,busy] [--repeat N] [--limit N]
        [--modes threads,fork,spawn] [--seconds S]
        [--shapes processes:2,processes:8,fork:8,threads:8] [--folders usable,fifo,read-only,full]

Each case is run --repeat times, the builds in turn, and each row printed as
it comes with the machine's load (the 1-minute average as the run ends); the
summary gives the medians of the repeats (for pool: the best wall time and the
lowest peaks) and the range of the loads. The machine is shared: compare
builds within one run, never with figures of another day.

(fork is what ProcessPoolExecutor and multiprocessing.Pool use by default here.)
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from collections.abc import Callable
from functools import cache
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402
from long_page import long_page_pdf  # noqa: E402

WORKERS = 3
PROGRAMS = {"pdftotext", "pdftoppm", "tesseract"}
TEXT_PDF = "en/fisher_1.pdf"  # read by pdftotext in about 0.03 s
SCAN_PDF = "en/ungerer_2.pdf"  # a scan of 2 pages
LONG_PAGE_RUNS = 30_000  # pdftotext takes some 7 s of CPU over such a page
BUSY_SHAPES = "processes:2,processes:8,fork:8,threads:8"
FOLDER_STATES = ("usable", "fifo", "read-only", "full")
GIB = 1024 * 1024  # kB


@cache
def scanned_pdfs() -> tuple[Path, ...]:
    found = []
    for pdf in sorted(corpus_dir().rglob("*.pdf")):
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True).stdout
        if len(bytes(text).translate(None, b" \t\r\n\f\v")) < 20:
            found.append(pdf)
    return tuple(found)


def pages_of(path: str) -> int:
    out = subprocess.run(["pdfinfo", path], check=True, capture_output=True, text=True).stdout
    return int(next(line.split()[1] for line in out.splitlines() if line.startswith("Pages:")))


def seat_folder() -> Path:
    """The machine's seat folder, as the module names it (here the benchmark's own, in its private /tmp)."""
    return Path(f"/tmp/vormell-seats-{os.geteuid()}")


# --- one run, in a process of its own ------------------------------------------

def load_module(module_dir: str, cpus: list[int]):
    """The module of `module_dir`, loaded once the process is allowed only `cpus`."""
    os.sched_setaffinity(0, cpus)
    sys.path.insert(0, os.path.abspath(module_dir))
    import _vormell

    return _vormell


def read(path: str) -> int:
    import _vormell

    return len(_vormell.extract_text(path))


def run(mode: str, module_dir: str, cpus: list[int], paths: list[str]) -> None:
    load_module(module_dir, cpus)  # loaded before the workers, as a program would

    started = time.monotonic()
    if mode == "threads":
        from concurrent.futures import ThreadPoolExecutor

        with ThreadPoolExecutor(WORKERS) as pool:
            lengths = list(pool.map(read, paths))
    else:
        import multiprocessing

        with multiprocessing.get_context(mode).Pool(WORKERS) as pool:
            lengths = pool.map(read, paths, chunksize=1)
    print(json.dumps({"wall": time.monotonic() - started, "chars": sum(lengths)}), flush=True)


def run_turns(module_dir: str, cpus: list[int], threads: int, seconds: float, path: str) -> None:
    _vormell = load_module(module_dir, cpus)

    calls = back_to_back(_vormell, path, time.monotonic() + seconds, threads)
    every = [c for mine in calls for c in mine]
    print(json.dumps({"calls": [len(mine) for mine in calls], "median": statistics.median(every),
                      "longest": max(max(mine) for mine in calls)}), flush=True)


def run_ocr_loop(module_dir: str, cpus: list[int], path: str) -> None:
    _vormell = load_module(module_dir, cpus)
    print("reading", flush=True)
    ocr_forever(path)


def ocr_forever(path: str) -> None:
    """Reads `path` over and over, a line with each call's time."""
    import _vormell

    while True:
        began = time.monotonic()
        _vormell.extract_text(path)
        sys.stdout.write(json.dumps({"call": time.monotonic() - began}) + "\n")  # one write: threads share it
        sys.stdout.flush()


def run_pool_loop(module_dir: str, cpus: list[int], kind: str, workers: int, path: str) -> None:
    """`workers` fork Pool workers (kind fork) or threads of this process reading `path` over and over."""
    load_module(module_dir, cpus)  # before the fork, as a program would
    print("reading", flush=True)
    if kind == "threads":
        for _ in range(workers):
            threading.Thread(target=ocr_forever, args=(path,), daemon=True).start()
        threading.Event().wait()
    import multiprocessing

    with multiprocessing.get_context("fork").Pool(workers) as pool:
        pool.map(ocr_forever, [path] * workers, chunksize=1)


def run_reads(module_dir: str, cpus: list[int], reads: int, path: str) -> None:
    _vormell = load_module(module_dir, cpus)

    times = []
    for _ in range(reads):
        began = time.monotonic()
        _vormell.extract_text(path)
        times.append(time.monotonic() - began)
    print(json.dumps({"median": statistics.median(times), "longest": max(times)}), flush=True)


def run_long_page(module_dir: str, cpus: list[int], seconds: float, text: str, long_page: str | None,
                  long_threads: int = 1) -> None:
    _vormell = load_module(module_dir, cpus)
    if long_page:
        for _ in range(long_threads):
            threading.Thread(target=read_forever, args=(_vormell, long_page), daemon=True).start()
        wait_for_programs(("pdftotext",), long_threads)
    times = []
    end = time.monotonic() + seconds
    while time.monotonic() < end or len(times) < 3:
        began = time.monotonic()
        _vormell.extract_text(text)
        times.append(time.monotonic() - began)
    print(json.dumps({"reads": len(times), "median": statistics.median(times), "longest": max(times)}), flush=True)
    os._exit(0)  # the other thread may be inside the long page


def run_long_scans(module_dir: str, cpus: list[int], long_page: str, scan: str, scan_threads: int) -> None:
    _vormell = load_module(module_dir, cpus)
    for _ in range(scan_threads):
        threading.Thread(target=read_forever, args=(_vormell, scan), daemon=True).start()
    if scan_threads:
        wait_for_programs(("pdftoppm", "tesseract"), 1)
    began = time.monotonic()
    _vormell.extract_text(long_page)
    print(json.dumps({"long": time.monotonic() - began}), flush=True)
    os._exit(0)  # the scan threads may be inside a page


def read_forever(module, path: str) -> None:
    while True:
        module.extract_text(path)


def read_back_to_back(module, path: str, end: float, mine: list[float]) -> None:
    """Reads `path` call after call until `end`, each call's time in `mine`."""
    while time.monotonic() < end:
        began = time.monotonic()
        module.extract_text(path)
        mine.append(time.monotonic() - began)


def back_to_back(module, path: str, end: float, threads: int, *beside: Callable[[], None]) -> list[list[float]]:
    """`threads` threads reading `path` call after call until `end`, and each
    of `beside` on a thread of its own, all joined: each reader's call times."""
    calls: list[list[float]] = [[] for _ in range(threads)]
    workers = [threading.Thread(target=read_back_to_back, args=(module, path, end, mine)) for mine in calls]
    workers += [threading.Thread(target=work) for work in beside]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    return calls


def wait_for_programs(names: tuple[str, ...], count: int) -> None:
    """Until `count` programs named in `names` run in this process's tree, 30 s at most."""
    given_up = time.monotonic() + 30
    while (sum(name_of(pid) in names for pid in tree_of(os.getpid())) < count
           and time.monotonic() < given_up):
        time.sleep(0.01)


def run_service(module_dir: str, cpus: list[int], seconds: float, text: str, long_page: str | None,
                clients: int, uploads: int) -> None:
    _vormell = load_module(module_dir, cpus)
    end = time.monotonic() + seconds
    if long_page:
        for _ in range(uploads):
            threading.Thread(target=read_forever, args=(_vormell, long_page), daemon=True).start()
        wait_for_programs(("pdftotext",), uploads)
        end = time.monotonic() + seconds
    text_calls = back_to_back(_vormell, text, end, clients - (uploads if long_page else 0))
    every = [c for mine in text_calls for c in mine]
    print(json.dumps({"text_calls": len(every), "median": statistics.median(every) if every else None,
                      "longest": max(every) if every else None,
                      "fewest": min(len(mine) for mine in text_calls)}), flush=True)
    os._exit(0)  # the upload threads may be inside the long page


def run_mixed(module_dir: str, cpus: list[int], seconds: float, text: str, scan: str, scan_threads: int) -> None:
    _vormell = load_module(module_dir, cpus)
    started = time.monotonic()
    end = started + seconds
    scans_ended: list[float] = []

    def read_scans() -> None:
        while time.monotonic() < end:
            _vormell.extract_text(scan)
            scans_ended.append(time.monotonic())

    text_calls = back_to_back(_vormell, text, end, 2, *[read_scans] * scan_threads)
    every = [c for mine in text_calls for c in mine]
    print(json.dumps({"text_calls": len(every), "median": statistics.median(every), "longest": max(every),
                      "scans": len(scans_ended), "span": max(scans_ended, default=started) - started}), flush=True)


def run_ticket_holder() -> None:
    """A process of the same user that takes a place in the machine's line,
    holds it locked and never takes a slot, until its stdin closes."""
    import fcntl

    folder = seat_folder()
    folder.mkdir(mode=0o700, exist_ok=True)
    ticket = folder / f"wait-{time.monotonic_ns():020d}-{os.getpid()}"
    fd = os.open(ticket, os.O_RDONLY | os.O_CREAT | os.O_EXCL, 0o600)
    fcntl.flock(fd, fcntl.LOCK_EX)
    print(ticket, flush=True)
    sys.stdin.read()
    os.unlink(ticket)


def in_private_tmp() -> None:
    """Runs this script again in a mount namespace of its own with a new,
    empty /tmp: the seats' folder there is the benchmark's alone."""
    if os.environ.get("SEATS_BENCH_PRIVATE"):
        return
    for build in sys.argv[1:]:
        if not build.startswith("-") and os.path.abspath(build).startswith("/tmp/"):
            raise SystemExit(f"{build}: build folders must lie outside /tmp, which the benchmark replaces")
    os.execvpe("unshare", ["unshare", "-m", "--propagation", "private", "sh", "-c",
                           'mount -t tmpfs tmpfs /tmp && exec "$0" "$@"', sys.executable, __file__, *sys.argv[1:]],
               dict(os.environ, SEATS_BENCH_PRIVATE="1"))


# --- watching a run --------------------------------------------------------------

def tree_of(*roots: int) -> list[int]:
    parents: dict[int, list[int]] = {}
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/stat") as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        parents.setdefault(ppid, []).append(int(entry.name))
    tree, todo = [], list(roots)
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(parents.get(pid, []))
    return tree


def name_of(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return ""


def memory_of(pid: int) -> tuple[int, int, str]:
    """RSS and PSS in kB, and the command's name; zeros when it is gone."""
    rss = pss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Rss:"):
                    rss = int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
        with open(f"/proc/{pid}/comm") as comm:
            name = comm.read().strip()
    except OSError:
        return 0, 0, ""
    return rss, pss, name


class Watch:
    """Samples the process trees of `roots` every 20 ms on a thread of its
    own: the peaks of their summed RSS and PSS, and the programs alive at
    each sample from the first one seen."""

    def __init__(self, roots: list[int]) -> None:
        self.roots = roots
        self.peak = {"rss": 0, "pss": 0, "programs": 0}
        self.counts: list[int] = []
        self.done = threading.Event()
        self.sampler = threading.Thread(target=self.sample)
        self.sampler.start()

    def sample(self) -> None:
        while not self.done.is_set():
            rss = pss = programs = 0
            for pid in tree_of(*self.roots):
                r, p, name = memory_of(pid)
                rss, pss = rss + r, pss + p
                programs += name in PROGRAMS
            self.peak["rss"], self.peak["pss"] = max(self.peak["rss"], rss), max(self.peak["pss"], pss)
            self.peak["programs"] = max(self.peak["programs"], programs)
            if programs or self.counts:
                self.counts.append(programs)
            time.sleep(0.02)

    def stop(self) -> dict:
        self.done.set()
        self.sampler.join()
        counts = self.counts or [0]
        return {**self.peak, "median_programs": statistics.median(counts),
                "two_at_once": sum(c >= 2 for c in counts) / len(counts), "samples": len(counts)}


def watched_run(*args: str) -> dict:
    """A run of this script, watched: what it printed last, its peaks, and the machine's load at its end."""
    child = subprocess.Popen([sys.executable, __file__, *args], stdout=subprocess.PIPE, text=True)
    watch = Watch([child.pid])
    out, _ = child.communicate()
    figures = watch.stop()
    if child.returncode != 0:
        raise SystemExit(f"run {args} failed: {child.returncode}")
    return {**json.loads(out.splitlines()[-1]), **figures, "load": os.getloadavg()[0]}


def one_run(*args: str) -> dict:
    done = subprocess.run([sys.executable, __file__, *args], capture_output=True, text=True, timeout=3600)
    if done.returncode != 0:
        raise SystemExit(f"run {args} failed: {done.stderr}")
    return {**json.loads(done.stdout.splitlines()[-1]), "load": os.getloadavg()[0]}


def median(runs: list[dict], key: str) -> float:
    return statistics.median(r[key] for r in runs)


def loads(*runs: list[dict]) -> str:
    every = [r["load"] for rs in runs for r in rs]
    return f"{min(every):.0f}-{max(every):.0f}"


def cpu_list(count: int) -> str:
    return ",".join(map(str, sorted(os.sched_getaffinity(0))[:count]))


def in_turn(builds: list[str], repeat: int, names: tuple[str, str],
            pair: Callable[[str], tuple[dict, dict]]) -> dict[str, tuple[list[dict], list[dict]]]:
    """`pair(build)` run `repeat` times for each build in turn, each pair printed as it comes: by build, the
    first runs of the pairs and the second ones."""
    results: dict[str, tuple[list[dict], list[dict]]] = {}
    for _ in range(repeat):
        for build in builds:
            first, second = pair(build)
            firsts, seconds = results.setdefault(build, ([], []))
            firsts.append(first)
            seconds.append(second)
            print(f"  {build}: {names[0]} {json.dumps(first)} {names[1]} {json.dumps(second)}", flush=True)
    return results


# --- the scenarios ---------------------------------------------------------------

def turns(builds: list[str], args: argparse.Namespace) -> None:
    path = str(corpus_dir() / TEXT_PDF)
    print(f"turns: threads on one CPU reading {TEXT_PDF} for {args.seconds:.0f} s")
    results: dict[tuple[int, str], list[dict]] = {}
    for _ in range(args.repeat):
        for threads in (4, 14):
            for build in builds:
                r = one_run("--run", "turns", "--module-dir", build, "--cpus", cpu_list(1), "--threads", str(threads),
                            "--seconds", str(args.seconds), path)
                r["fewest"], r["most"] = min(r["calls"]), max(r["calls"])
                results.setdefault((threads, build), []).append(r)
                print(f"  {build} {threads} threads: {json.dumps(r)}", flush=True)
    print(f"{'build':<34} {'threads':>7} {'calls (fewest-most)':>20} {'median s':>9} {'longest s':>10} {'ratio':>7} "
          f"{'load':>7}")
    for (threads, build), runs in results.items():
        calls = f"{median(runs, 'fewest'):.0f}-{median(runs, 'most'):.0f}"
        print(f"{build:<34} {threads:>7} {calls:>20} {median(runs, 'median'):>9.3f} "
              f"{median(runs, 'longest'):>10.2f} {median(runs, 'longest') / median(runs, 'median'):>7.1f} "
              f"{loads(runs):>7}", flush=True)


def beside(builds: list[str], args: argparse.Namespace) -> None:
    text, scan = str(corpus_dir() / TEXT_PDF), str(scanned_pdfs()[0])
    reads = str(args.reads)
    print(f"beside: {TEXT_PDF} read {reads} times, alone and beside a process reading {scan} over and over")
    results: dict[tuple[int, str], list[tuple[dict, dict]]] = {}
    for _ in range(args.repeat):
        for count in (1, 2):
            cpus = cpu_list(count)
            for build in builds:
                alone = one_run("--run", "reads", "--module-dir", build, "--cpus", cpus, "--reads", reads, text)
                loop = subprocess.Popen([sys.executable, __file__, "--run", "ocr-loop", "--module-dir", build,
                                         "--cpus", cpus, scan], stdout=subprocess.PIPE, text=True)
                try:
                    loop.stdout.readline()
                    time.sleep(1.0)  # well into its pages
                    near = one_run("--run", "reads", "--module-dir", build, "--cpus", cpus, "--reads", reads, text)
                finally:
                    loop.kill()
                    loop.wait()
                results.setdefault((count, build), []).append((alone, near))
                print(f"  {build} {count} CPUs: alone {json.dumps(alone)} beside {json.dumps(near)}", flush=True)
    print(f"{'build':<34} {'CPUs':>4} {'alone s':>8} {'beside s':>9} {'longest s':>10} {'ratio':>7} {'load':>7}")
    for (count, build), pairs in results.items():
        alone, near = [a for a, _ in pairs], [n for _, n in pairs]
        print(f"{build:<34} {count:>4} {median(alone, 'median'):>8.3f} {median(near, 'median'):>9.3f} "
              f"{median(near, 'longest'):>10.2f} {median(near, 'median') / median(alone, 'median'):>7.1f} "
              f"{loads(alone, near):>7}", flush=True)


def long_page(builds: list[str], args: argparse.Namespace) -> None:
    text = str(corpus_dir() / TEXT_PDF)
    page = long_page_file()
    seconds = str(args.seconds)
    print(f"long-page: {TEXT_PDF} read back to back for {seconds} s on 1 CPU, alone and while 1 and 2 other threads "
          f"read a page of {LONG_PAGE_RUNS} scattered text runs over and over")

    def pair(build: str) -> tuple[dict, dict]:
        common = ("--run", "long-page", "--module-dir", build, "--cpus", cpu_list(1), "--seconds", seconds)
        alone = one_run(*common, text)
        beside_one = one_run(*common, "--threads", "1", text, str(page))
        beside_two = one_run(*common, "--threads", "2", text, str(page))
        return alone, {"one": beside_one, "two": beside_two}

    results = in_turn(builds, args.repeat, ("alone", "beside"), pair)
    print(f"{'build':<34} {'long pages':>10} {'alone s':>8} {'beside s':>9} {'longest s':>10} {'reads':>6} "
          f"{'ratio':>7} {'load':>7}")
    for build, (alone, near) in results.items():
        for count, key in ((1, "one"), (2, "two")):
            runs = [n[key] for n in near]
            print(f"{build:<34} {count:>10} {median(alone, 'median'):>8.3f} {median(runs, 'median'):>9.3f} "
                  f"{median(runs, 'longest'):>10.2f} {median(runs, 'reads'):>6.0f} "
                  f"{median(runs, 'median') / median(alone, 'median'):>7.1f} {loads(alone, runs):>7}", flush=True)


def mixed(builds: list[str], args: argparse.Namespace) -> None:
    text, scan = str(corpus_dir() / TEXT_PDF), str(corpus_dir() / SCAN_PDF)
    pages = pages_of(scan)
    seconds = str(args.seconds)
    print(f"mixed: on 2 CPUs, 2 threads reading {TEXT_PDF} for {seconds} s, alone and beside 2 threads reading "
          f"{SCAN_PDF} ({pages} pages)")

    def pair(build: str) -> tuple[dict, dict]:
        common = ("--run", "mixed", "--module-dir", build, "--cpus", cpu_list(2), "--seconds", seconds, text, scan)
        alone = one_run(*common, "--threads", "0")
        near = one_run(*common, "--threads", "2")
        near["pages_per_minute"] = near["scans"] * pages * 60 / near["span"] if near["span"] else 0.0
        return alone, near

    results = in_turn(builds, args.repeat, ("alone", "beside"), pair)
    print(f"{'build':<34} {'alone s':>8} {'longest':>8} {'median s':>9} {'longest s':>10} {'ratio':>6} "
          f"{'text calls':>10} {'scan pages/min':>14} {'load':>7}")
    for build, (alone, near) in results.items():
        print(f"{build:<34} {median(alone, 'median'):>8.3f} {median(alone, 'longest'):>8.2f} "
              f"{median(near, 'median'):>9.3f} {median(near, 'longest'):>10.2f} {median(near, 'median') / median(alone, 'median'):>6.1f} "
              f"{median(near, 'text_calls'):>10.0f} {median(near, 'pages_per_minute'):>14.1f} "
              f"{loads(alone, near):>7}", flush=True)


def long_page_file() -> Path:
    page = Path("/tmp/long-page.pdf")  # the benchmark's private /tmp
    if not page.exists():
        page.write_bytes(long_page_pdf(LONG_PAGE_RUNS))
    return page


def long_scans(builds: list[str], args: argparse.Namespace) -> None:
    page, scan = long_page_file(), str(corpus_dir() / SCAN_PDF)
    print(f"long-scans: a page of {LONG_PAGE_RUNS} scattered text runs read once on 1 CPU, alone and beside 2 threads "
          f"reading {SCAN_PDF} over and over")

    def pair(build: str) -> tuple[dict, dict]:
        common = ("--run", "long-scans", "--module-dir", build, "--cpus", cpu_list(1), str(page), scan)
        return one_run(*common, "--threads", "0"), one_run(*common, "--threads", "2")

    results = in_turn(builds, args.repeat, ("alone", "beside"), pair)
    print(f"{'build':<34} {'alone s':>8} {'beside s':>9} {'ratio':>6} {'/ fair share':>12} {'load':>7}")
    for build, (alone, near) in results.items():
        ratio = median(near, "long") / median(alone, "long")
        print(f"{build:<34} {median(alone, 'long'):>8.1f} {median(near, 'long'):>9.1f} {ratio:>6.2f} {ratio / 3:>12.2f} "
              f"{loads(alone, near):>7}", flush=True)


def service(builds: list[str], args: argparse.Namespace) -> None:
    text, page = str(corpus_dir() / TEXT_PDF), long_page_file()
    seconds = str(args.seconds)
    print(f"service: 16 client threads on 1 CPU for {seconds} s reading {TEXT_PDF}, alone and with 2 of them reading a "
          f"page of {LONG_PAGE_RUNS} scattered text runs")

    def pair(build: str) -> tuple[dict, dict]:
        common = ("--run", "service", "--module-dir", build, "--cpus", cpu_list(1), "--seconds", seconds, text)
        return one_run(*common), one_run(*common, str(page))

    results = in_turn(builds, args.repeat, ("alone", "uploads"), pair)
    print(f"{'build':<34} {'alone s':>8} {'longest':>8} {'median s':>9} {'longest s':>10} {'calls':>6} {'fewest':>6} "
          f"{'load':>7}")
    for build, (alone, near) in results.items():
        print(f"{build:<34} {median(alone, 'median'):>8.3f} {median(alone, 'longest'):>8.2f} "
              f"{median(near, 'median'):>9.3f} {median(near, 'longest'):>10.2f} {median(near, 'text_calls'):>6.0f} "
              f"{median(near, 'fewest'):>6.0f} {loads(alone, near):>7}", flush=True)


def ticket(builds: list[str], args: argparse.Namespace) -> None:
    text = str(corpus_dir() / TEXT_PDF)
    print(f"ticket: 2 threads on 2 CPUs reading {TEXT_PDF} for {args.seconds:.0f} s, without and beside a ticket ahead "
          f"that another process holds locked and never uses")

    def pair(build: str) -> tuple[dict, dict]:
        common = ("--run", "turns", "--module-dir", build, "--cpus", cpu_list(2), "--threads", "2",
                  "--seconds", str(args.seconds), text)
        without = watched_run(*common)
        holder = subprocess.Popen([sys.executable, __file__, "--run", "ticket-holder"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        try:
            holder.stdout.readline()
            held = watched_run(*common)
        finally:
            holder.stdin.close()
            holder.wait()
        for r in (without, held):
            r["made"] = sum(r["calls"])
        return without, held

    results = in_turn(builds, args.repeat, ("without", "beside"), pair)
    print(f"{'build':<34} {'calls without':>13} {'calls beside':>12} {'ratio':>6} {'2 at once without':>17} "
          f"{'beside':>7} {'load':>7}")
    for build, (without, held) in results.items():
        print(f"{build:<34} {median(without, 'made'):>13.0f} {median(held, 'made'):>12.0f} "
              f"{median(held, 'made') / median(without, 'made'):>6.2f} {median(without, 'two_at_once'):>17.0%} "
              f"{median(held, 'two_at_once'):>7.0%} {loads(without, held):>7}", flush=True)


def spoil_seat_folder(state: str, cpus: list[int]) -> None:
    """Leaves the seat folder usable (empty), or unusable in the way `state` names."""
    folder = seat_folder()
    if os.path.ismount(folder):
        subprocess.run(["umount", str(folder)], check=True)
    shutil.rmtree(folder, ignore_errors=True)
    if state == "usable":
        return
    folder.mkdir(mode=0o700)
    if state == "fifo":
        os.mkfifo(folder / f"slot-{cpus[0]}", 0o600)
    else:  # a file system of its own: read-only, or with no inode left for a slot file
        options = "ro,mode=0700" if state == "read-only" else "nr_inodes=1,mode=0700"
        subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)], check=True)


def busy_case(build: str, shape: str, count: int, cpus: str, seconds: float, scan: str) -> dict:
    command = [sys.executable, __file__, "--module-dir", build, "--cpus", cpus]
    if shape == "processes":
        commands = [[*command, "--run", "ocr-loop", scan]] * count
    else:
        commands = [[*command, "--run", "pool-loop", "--modes", shape, "--threads", str(count), scan]]
    runs = [subprocess.Popen(c, stdout=subprocess.PIPE, text=True, start_new_session=True) for c in commands]
    try:
        watch = Watch([r.pid for r in runs])
        time.sleep(seconds)
        figures = watch.stop()
    finally:
        for r in runs:
            os.killpg(r.pid, signal.SIGKILL)  # the programs go with their processes
    calls = []
    for r in runs:
        out, _ = r.communicate()
        calls += [json.loads(line)["call"] for line in out.splitlines() if line.startswith("{")]
    return {**figures, "calls": len(calls), "median_call": statistics.median(calls) if calls else None,
            "load": os.getloadavg()[0]}


def busy(builds: list[str], args: argparse.Namespace) -> None:
    scan = str(corpus_dir() / SCAN_PDF)
    cpus = cpu_list(2)
    shapes = [(kind, int(count)) for kind, count in (shape.split(":") for shape in args.shapes.split(","))]
    states = args.folders.split(",")
    print(f"busy: processes, a fork Pool's workers or threads reading {SCAN_PDF} over and over on CPUs {cpus} "
          f"for {args.seconds:.0f} s")
    results: dict[tuple[str, int, str, str], list[dict]] = {}
    try:
        for _ in range(args.repeat):
            for state in states:
                spoil_seat_folder(state, [int(c) for c in cpus.split(",")])
                for shape, count in shapes:
                    for build in builds:
                        r = busy_case(build, shape, count, cpus, args.seconds, scan)
                        results.setdefault((shape, count, state, build), []).append(r)
                        print(f"  {build} {shape} {count}, folder {state}: {json.dumps(r)}", flush=True)
    finally:
        spoil_seat_folder("usable", [])
    print(f"{'build':<34} {'pool':<14} {'folder':<9} {'programs most':>13} {'median':>6} {'peak RSS GiB':>12} "
          f"{'peak PSS GiB':>12} {'scan s':>7} {'load':>7}")
    for (shape, count, state, build), runs in results.items():
        scans = [r["median_call"] for r in runs if r["median_call"] is not None]  # none: no scan ended in time
        scan = f"{statistics.median(scans):.1f}" if scans else f">{args.seconds:.0f}"
        print(f"{build:<34} {f'{shape} {count}':<14} {state:<9} {median(runs, 'programs'):>13.0f} "
              f"{median(runs, 'median_programs'):>6.0f} {median(runs, 'rss') / GIB:>12.2f} "
              f"{median(runs, 'pss') / GIB:>12.2f} {scan:>7} {loads(runs):>7}", flush=True)


def measure(mode: str, module_dir: str, cpus: list[int], paths: list[str]) -> dict:
    return watched_run("--run", mode, "--module-dir", module_dir, "--cpus", ",".join(map(str, cpus)), *paths)


def pool(builds: list[str], args: argparse.Namespace) -> None:
    pdfs = scanned_pdfs()
    if args.limit:
        pdfs = pdfs[: args.limit]
    cpus = sorted(os.sched_getaffinity(0))[:WORKERS]
    paths = [str(p) for p in pdfs]
    print(f"pool: {len(paths)} scanned PDFs: {', '.join(p.stem for p in pdfs)}; {WORKERS} workers on CPUs {cpus}")
    modes = args.modes.split(",")
    results: dict[tuple[str, str], list[dict]] = {}
    for _ in range(args.repeat):
        for mode in modes:
            for build in builds:
                figures = measure(mode, build, cpus, paths)
                results.setdefault((build, mode), []).append(figures)
                print(f"  {build} {mode}: {json.dumps(figures)}", flush=True)
    print(f"{'build':<34} {'pool':<10} {'wall s':>7} {'peak RSS MB':>12} {'peak PSS MB':>12} "
          f"{'PSS / threads':>14} {'programs':>9} {'load':>7}")
    for build in builds:
        threads = results.get((build, "threads"))
        threads_pss = min(r["pss"] for r in threads) if threads else None
        for mode in modes:
            runs = results[(build, mode)]
            best = min(runs, key=lambda r: r["wall"])
            pss = min(r["pss"] for r in runs)
            ratio = f"{pss / threads_pss:.2f}" if threads_pss else "-"
            print(f"{build:<34} {mode:<10} {best['wall']:>7.1f} {min(r['rss'] for r in runs) / 1024:>12.0f} "
                  f"{pss / 1024:>12.0f} {ratio:>14} {max(r['programs'] for r in runs):>9} {loads(runs):>7}")


SCENARIOS = {"turns": turns, "beside": beside, "long-page": long_page, "long-scans": long_scans, "service": service,
             "mixed": mixed, "ticket": ticket, "busy": busy, "pool": pool}


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="*", help="build folders (with --run: the PDFs)")
    parser.add_argument("--run")
    parser.add_argument("--module-dir")
    parser.add_argument("--cpus")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--reads", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--scenarios", default=",".join(SCENARIOS))
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--limit", type=int, default=0, help="the first N scanned PDFs only")
    parser.add_argument("--modes", default="threads,fork", help="of threads, fork, spawn")
    parser.add_argument("--shapes", default=BUSY_SHAPES, help="of busy: processes:N, fork:N (a Pool), threads:N")
    parser.add_argument("--folders", default=",".join(FOLDER_STATES), help=f"of {', '.join(FOLDER_STATES)}")
    args = parser.parse_args()
    cpus = [int(c) for c in args.cpus.split(",")] if args.cpus else []
    runs = {
        "turns": lambda: run_turns(args.module_dir, cpus, args.threads, args.seconds, args.builds[0]),
        "ocr-loop": lambda: run_ocr_loop(args.module_dir, cpus, args.builds[0]),
        "pool-loop": lambda: run_pool_loop(args.module_dir, cpus, args.modes, args.threads, args.builds[0]),
        "reads": lambda: run_reads(args.module_dir, cpus, args.reads, args.builds[0]),
        "long-page": lambda: run_long_page(args.module_dir, cpus, args.seconds, args.builds[0],
                                           args.builds[1] if len(args.builds) > 1 else None, args.threads),
        "long-scans": lambda: run_long_scans(args.module_dir, cpus, args.builds[0], args.builds[1], args.threads),
        "service": lambda: run_service(args.module_dir, cpus, args.seconds, args.builds[0],
                                       args.builds[1] if len(args.builds) > 1 else None, 16, 2),
        "mixed": lambda: run_mixed(args.module_dir, cpus, args.seconds, *args.builds[:2], args.threads),
        "ticket-holder": run_ticket_holder,
    }
    if args.run in runs:
        runs[args.run]()
        return
    if args.run:
        run(args.run, args.module_dir, cpus, args.builds)
        return
    in_private_tmp()
    if corpus_absence():
        raise SystemExit(corpus_absence())
    builds = [os.path.abspath(b) for b in args.builds]
    for name in args.scenarios.split(","):
        if name not in SCENARIOS:
            raise SystemExit(f"{name}: not a scenario (of {', '.join(SCENARIOS)})")
    for name in args.scenarios.split(","):
        SCENARIOS[name](builds, args)


if __name__ == "__main__":
    main()
