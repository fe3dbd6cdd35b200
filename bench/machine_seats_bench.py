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

    python3 bench/machine_seats_bench.py BUILD_DIR [BUILD_DIR ...] [--scenarios pool,turns,beside]
        [--repeat N] [--limit N] [--modes threads,fork,spawn] [--seconds S]

(fork is what ProcessPoolExecutor and multiprocessing.Pool use by default here.)
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

WORKERS = 3
PROGRAMS = {"pdftotext", "pdftoppm", "tesseract"}
TEXT_PDF = "en/fisher_1.pdf"  # read by pdftotext in about 0.03 s


def scanned_pdfs() -> list[Path]:
    found = []
    for pdf in sorted(corpus_dir().rglob("*.pdf")):
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True).stdout
        if len(bytes(text).translate(None, b" \t\r\n\f\v")) < 20:
            found.append(pdf)
    return found


# --- one run, in a process of its own ------------------------------------------

def read(path: str) -> int:
    import _vormell

    return len(_vormell.extract_text(path))


def run(mode: str, module_dir: str, cpus: list[int], paths: list[str]) -> None:
    os.sched_setaffinity(0, cpus)
    sys.path.insert(0, os.path.abspath(module_dir))
    import _vormell  # noqa: F401 - loaded before the workers, as a program would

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


def run_turns(module_dir: str, threads: int, seconds: float, path: str) -> None:
    os.sched_setaffinity(0, [sorted(os.sched_getaffinity(0))[0]])
    sys.path.insert(0, os.path.abspath(module_dir))
    import _vormell

    calls: list[list[float]] = [[] for _ in range(threads)]
    end = time.monotonic() + seconds

    def keep_reading(mine: list[float]) -> None:
        while time.monotonic() < end:
            began = time.monotonic()
            _vormell.extract_text(path)
            mine.append(time.monotonic() - began)

    workers = [threading.Thread(target=keep_reading, args=(mine,)) for mine in calls]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    every = [c for mine in calls for c in mine]
    print(json.dumps({"calls": [len(mine) for mine in calls], "median": statistics.median(every),
                      "longest": max(max(mine) for mine in calls)}), flush=True)


def run_ocr_loop(module_dir: str, cpus: list[int], path: str) -> None:
    os.sched_setaffinity(0, cpus)
    sys.path.insert(0, os.path.abspath(module_dir))
    import _vormell

    print("reading", flush=True)
    while True:
        _vormell.extract_text(path)


def run_reads(module_dir: str, cpus: list[int], reads: int, path: str) -> None:
    os.sched_setaffinity(0, cpus)
    sys.path.insert(0, os.path.abspath(module_dir))
    import _vormell

    times = []
    for _ in range(reads):
        began = time.monotonic()
        _vormell.extract_text(path)
        times.append(time.monotonic() - began)
    print(json.dumps({"median": statistics.median(times), "longest": max(times)}), flush=True)


def one_run(*args: str) -> dict:
    done = subprocess.run([sys.executable, __file__, *args], capture_output=True, text=True, timeout=3600)
    if done.returncode != 0:
        raise SystemExit(f"run {args} failed: {done.stderr}")
    return json.loads(done.stdout.splitlines()[-1])


def turns(builds: list[str], seconds: float) -> None:
    path = str(corpus_dir() / TEXT_PDF)
    print(f"turns: threads on one CPU reading {TEXT_PDF} for {seconds:.0f} s")
    print(f"{'build':<34} {'threads':>7} {'calls (fewest-most)':>20} {'median s':>9} {'longest s':>10} {'ratio':>7}")
    for threads in (4, 14):
        for build in builds:
            r = one_run("--run", "turns", "--module-dir", build, "--threads", str(threads), "--seconds", str(seconds),
                        path)
            calls = f"{min(r['calls'])}-{max(r['calls'])}"
            print(f"{build:<34} {threads:>7} {calls:>20} {r['median']:>9.3f} "
                  f"{r['longest']:>10.2f} {r['longest'] / r['median']:>7.1f}", flush=True)


def beside(builds: list[str], reads: int) -> None:
    text, scan = str(corpus_dir() / TEXT_PDF), str(scanned_pdfs()[0])
    print(f"beside: {TEXT_PDF} read {reads} times, alone and beside a process reading {scan} over and over")
    print(f"{'build':<34} {'CPUs':>4} {'alone s':>8} {'beside s':>9} {'longest s':>10} {'ratio':>7}")
    allowed = sorted(os.sched_getaffinity(0))
    for count in (1, 2):
        cpus = ",".join(map(str, allowed[:count]))
        for build in builds:
            alone = one_run("--run", "reads", "--module-dir", build, "--cpus", cpus, "--reads", str(reads), text)
            loop = subprocess.Popen([sys.executable, __file__, "--run", "ocr-loop", "--module-dir", build, "--cpus", cpus,
                                     scan], stdout=subprocess.PIPE, text=True)
            try:
                loop.stdout.readline()
                time.sleep(1.0)  # well into its pages
                near = one_run("--run", "reads", "--module-dir", build, "--cpus", cpus, "--reads", str(reads), text)
            finally:
                loop.kill()
                loop.wait()
            print(f"{build:<34} {count:>4} {alone['median']:>8.3f} {near['median']:>9.3f} {near['longest']:>10.2f} "
                  f"{near['median'] / alone['median']:>7.1f}", flush=True)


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

def tree_of(root: int) -> list[int]:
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
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(parents.get(pid, []))
    return tree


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


def measure(mode: str, module_dir: str, cpus: list[int], paths: list[str]) -> dict:
    child = subprocess.Popen([sys.executable, __file__, "--run", mode, "--module-dir", module_dir,
                              "--cpus", ",".join(map(str, cpus)), *paths], stdout=subprocess.PIPE, text=True)
    peak = {"rss": 0, "pss": 0, "programs": 0}
    done = threading.Event()

    def sample() -> None:
        while not done.is_set():
            rss = pss = programs = 0
            for pid in tree_of(child.pid):
                r, p, name = memory_of(pid)
                rss, pss = rss + r, pss + p
                programs += name in PROGRAMS
            peak["rss"], peak["pss"] = max(peak["rss"], rss), max(peak["pss"], pss)
            peak["programs"] = max(peak["programs"], programs)
            time.sleep(0.02)

    sampler = threading.Thread(target=sample)
    sampler.start()
    out, _ = child.communicate()
    done.set()
    sampler.join()
    if child.returncode != 0:
        raise SystemExit(f"{mode} run of {module_dir} failed: {child.returncode}")
    return {**json.loads(out.splitlines()[-1]), **peak}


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
          f"{'PSS / threads':>14} {'programs':>9}")
    for build in builds:
        threads = results.get((build, "threads"))
        threads_pss = min(r["pss"] for r in threads) if threads else None
        for mode in modes:
            runs = results[(build, mode)]
            best = min(runs, key=lambda r: r["wall"])
            pss = min(r["pss"] for r in runs)
            ratio = f"{pss / threads_pss:.2f}" if threads_pss else "-"
            print(f"{build:<34} {mode:<10} {best['wall']:>7.1f} {min(r['rss'] for r in runs) / 1024:>12.0f} "
                  f"{pss / 1024:>12.0f} {ratio:>14} {max(r['programs'] for r in runs):>9}")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="*", help="build folders (with --run: the PDFs)")
    parser.add_argument("--run")
    parser.add_argument("--module-dir")
    parser.add_argument("--cpus")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--reads", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--scenarios", default="pool,turns,beside")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--limit", type=int, default=0, help="the first N scanned PDFs only")
    parser.add_argument("--modes", default="threads,fork", help="of threads, fork, spawn")
    args = parser.parse_args()
    if args.run == "turns":
        run_turns(args.module_dir, args.threads, args.seconds, args.builds[0])
        return
    if args.run == "ocr-loop":
        run_ocr_loop(args.module_dir, [int(c) for c in args.cpus.split(",")], args.builds[0])
        return
    if args.run == "reads":
        run_reads(args.module_dir, [int(c) for c in args.cpus.split(",")], args.reads, args.builds[0])
        return
    if args.run:
        run(args.run, args.module_dir, [int(c) for c in args.cpus.split(",")], args.builds)
        return
    in_private_tmp()
    if corpus_absence():
        raise SystemExit(corpus_absence())
    builds = [os.path.abspath(b) for b in args.builds]
    scenarios = args.scenarios.split(",")
    if "turns" in scenarios:
        turns(builds, args.seconds)
    if "beside" in scenarios:
        beside(builds, args.reads)
    if "pool" in scenarios:
        pool(builds, args)


if __name__ == "__main__":
    main()
