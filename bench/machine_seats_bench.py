"""A batch of the corpus's scanned PDFs read by a pool of 3 processes and by
a pool of 3 threads, the process allowed 3 CPUs, for one or more builds of
the module side by side (a build of today's main and one's own, say).

Each run is a fresh process of its own (allowed the CPUs before the module
is loaded), watched from here: its wall time for the batch (measured in the
run), the peak of the summed memory of its process tree (the run, its
workers and the programs they start), sampled every 20 ms as the sum of RSS
and, since the workers share their libraries, of PSS too, and the most
programs (pdftotext, pdftoppm, tesseract) seen alive at once (paused ones
included). The table gives the best wall time and the lowest peaks of the
repeats; each run's figures are printed as it ends. A scanned
PDF is one whose `pdftotext` text has under 20 characters that are not
spaces.

    python3 bench/machine_seats_bench.py BUILD_DIR [BUILD_DIR ...] [--repeat N] [--limit N] [--modes threads,fork,spawn]

(fork is what ProcessPoolExecutor and multiprocessing.Pool use by default here.)
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from corpus import corpus_absence, corpus_dir  # noqa: E402

WORKERS = 3
PROGRAMS = {"pdftotext", "pdftoppm", "tesseract"}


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


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="*", help="build folders (with --run: the PDFs)")
    parser.add_argument("--run")
    parser.add_argument("--module-dir")
    parser.add_argument("--cpus")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--limit", type=int, default=0, help="the first N scanned PDFs only")
    parser.add_argument("--modes", default="threads,fork", help="of threads, fork, spawn")
    args = parser.parse_args()
    if args.run:
        run(args.run, args.module_dir, [int(c) for c in args.cpus.split(",")], args.builds)
        return
    if corpus_absence():
        raise SystemExit(corpus_absence())
    pdfs = scanned_pdfs()
    if args.limit:
        pdfs = pdfs[: args.limit]
    cpus = sorted(os.sched_getaffinity(0))[:WORKERS]
    paths = [str(p) for p in pdfs]
    print(f"{len(paths)} scanned PDFs: {', '.join(p.stem for p in pdfs)}; {WORKERS} workers on CPUs {cpus}")
    modes = args.modes.split(",")
    results: dict[tuple[str, str], list[dict]] = {}
    for _ in range(args.repeat):
        for mode in modes:
            for build in args.builds:
                figures = measure(mode, build, cpus, paths)
                results.setdefault((build, mode), []).append(figures)
                print(f"  {build} {mode}: {json.dumps(figures)}", flush=True)
    print(f"{'build':<34} {'pool':<10} {'wall s':>7} {'peak RSS MB':>12} {'peak PSS MB':>12} "
          f"{'PSS / threads':>14} {'programs':>9}")
    for build in args.builds:
        threads = results.get((build, "threads"))
        threads_pss = min(r["pss"] for r in threads) if threads else None
        for mode in modes:
            runs = results[(build, mode)]
            best = min(runs, key=lambda r: r["wall"])
            pss = min(r["pss"] for r in runs)
            ratio = f"{pss / threads_pss:.2f}" if threads_pss else "-"
            print(f"{build:<34} {mode:<10} {best['wall']:>7.1f} {min(r['rss'] for r in runs) / 1024:>12.0f} "
                  f"{pss / 1024:>12.0f} {ratio:>14} {max(r['programs'] for r in runs):>9}")


if __name__ == "__main__":
    main()
