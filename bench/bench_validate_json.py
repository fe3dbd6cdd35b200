"""validate_json against json.loads, same text, and what a busy machine adds to it.

For a sheet of one member, one of about 190 KB and one of about 6 MB: the
time of a call (the median, mean and 90th percentile of many for the small
ones, each on a str made afresh, as a service's new texts are, whose UTF-8
form the call makes; the best of a few for the large one, on the same str and
on a fresh one) and of 300 one-member calls in a row; the small
ones again with 3 processes that loop busily on the very CPUs the caller is
held to (3 of them). A call that hands its work to another thread may wait
there for a CPU, once for the thread and once for the caller to take the
result: a wait of a scheduler's slice, milliseconds, now and then, which the
mean and the 300 calls show more than the median. json.loads of the 190 KB
sheet, which starts no thread, shows what the caller's share of the busy
CPUs costs by itself.

Usage:
    VORMELL_MODULE_DIR=build/x python3 bench/bench_validate_json.py [build/x/bench_read_sds]
    python3 bench/bench_validate_json.py before=../base/build/x after=build/x
The second form runs each module in a child of its own (a process loads the
module once), round after round in turn so that the machine's changing load
falls on both alike, and prints the median of the rounds side by side. The sheets are the ones
sds_sheet_gen writes (see sds_sheet.py), beside the first module named.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))

ONE_MEMBER = '{"Datasheet": {}}'
ROUNDS = 5  # children per module, in turn
BUSY = 3    # busy processes, and CPUs the caller is held to


def call_times(fn, calls):
    """The median, the mean and the 90th percentile of `calls` calls of `fn`."""
    times = []
    for _ in range(calls):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    times.sort()
    return statistics.median(times), statistics.fmean(times), times[int(0.9 * len(times))]


def fresh_copies(text, count):
    """`count` strs equal to `text`, each made afresh, as a caller's new text
    is: none has its UTF-8 form yet, which the call's first look makes."""
    return [(text + " ")[:-1] for _ in range(count)]


def best_of(fn, rounds=7):
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def total_of(fn, calls):
    t = time.perf_counter()
    for _ in range(calls):
        fn()
    return time.perf_counter() - t


class BusyCpus:
    """`BUSY` processes looping on the CPUs given, until the block ends."""

    def __init__(self, cpus):
        self.cpus = sorted(cpus)
        self.loops = []

    def __enter__(self):
        code = f"import os\nos.sched_setaffinity(0, {self.cpus!r})\nwhile True: pass\n"
        self.loops = [subprocess.Popen([sys.executable, "-c", code]) for _ in range(BUSY)]
        time.sleep(0.3)  # let them start looping before anything is timed
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.kill()
        for loop in self.loops:
            loop.wait()


def measure(sheets):
    """What the module of VORMELL_MODULE_DIR takes, by measure name, in seconds."""
    import _vormell

    small, middle, large = sheets
    for text in sheets:
        assert isinstance(json.loads(_vormell.validate_json(text)), list)
    cpus = sorted(os.sched_getaffinity(0))[:BUSY]
    os.sched_setaffinity(0, cpus)
    out = {}
    for load in ("quiet", "busy"):
        busy = BusyCpus(cpus) if load == "busy" else None
        if busy:
            busy.__enter__()
        try:
            for what, text, calls in (("1 member", small, 2000), ("190 KB", middle, 200)):
                copies = fresh_copies(text, calls)
                median, mean, p90 = call_times(lambda: _vormell.validate_json(copies.pop()), calls)
                out[f"{what}, {load}: median"] = median
                out[f"{what}, {load}: mean"] = mean
                out[f"{what}, {load}: 90th percentile"] = p90
            copies = fresh_copies(small, 300)
            out[f"300 calls of 1 member, {load}"] = total_of(lambda: _vormell.validate_json(copies.pop()), 300)
            # What the caller's share of busy CPUs costs work that hands nothing to another thread.
            median, mean, _ = call_times(lambda: json.loads(middle), 200)
            out[f"json.loads of 190 KB, {load}: median"] = median
            out[f"json.loads of 190 KB, {load}: mean"] = mean
        finally:
            if busy:
                busy.__exit__(None, None, None)
    out["6 MB"] = best_of(lambda: _vormell.validate_json(large))
    fresh = fresh_copies(large, 7)
    out["6 MB, on a new str"] = best_of(lambda: _vormell.validate_json(fresh.pop()))
    out["json.loads of 6 MB"] = best_of(lambda: json.loads(large))
    return out


def shown(name, seconds):
    if name.startswith("1 member"):
        return f"{seconds * 1e3:10.4f} ms"
    return f"{seconds * 1e3:10.3f} ms"


def print_ratios(columns):
    for label, values in columns.items():
        ratios = []
        for what in ("1 member, {}: median", "1 member, {}: mean", "190 KB, {}: median", "190 KB, {}: mean",
                     "300 calls of 1 member, {}", "json.loads of 190 KB, {}: median",
                     "json.loads of 190 KB, {}: mean"):
            ratios.append(f"{what.format('').replace(', :', '').replace(', ', '')} "
                          f"{values[what.format('busy')] / values[what.format('quiet')]:.2f}x")
        print(f"  {label}, busy / quiet: " + ", ".join(ratios))


def child(paths):
    sheets = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            sheets.append(f.read())
    print(json.dumps(measure(sheets)))


def compare(modules, sheets):
    """Each module in children of its own, round after round; the median of the rounds."""
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for i, text in enumerate(sheets):
            paths.append(os.path.join(work, f"sheet-{i}.json"))
            with open(paths[-1], "w", encoding="utf-8") as f:
                f.write(text)
        rounds = {label: [] for label, _ in modules}
        for _ in range(ROUNDS):
            for label, folder in modules:
                env = dict(os.environ, VORMELL_MODULE_DIR=folder)
                run = subprocess.run([sys.executable, __file__, "--child", *paths], env=env,
                                     check=True, capture_output=True, text=True)
                rounds[label].append(json.loads(run.stdout))
    return {label: {name: statistics.median(r[name] for r in runs) for name in runs[0]}
            for label, runs in rounds.items()}


def sheet_of_about(size, near):
    """The sheet of the fewest substances that reaches `size` bytes."""
    from sds_sheet import _sheet, generator

    gen = generator(near)
    substances = 1
    while len(text := _sheet(gen, substances, 7).encode()) < size:
        substances += 1
    return text.decode()


def main():
    args = sys.argv[1:]
    if args[:1] == ["--child"]:
        folder = os.environ["VORMELL_MODULE_DIR"]
        sys.path.insert(0, os.path.abspath(folder))
        return child(args[1:])
    modules = [tuple(a.split("=", 1)) for a in args if "=" in a]
    read_sds = next((a for a in args if "=" not in a), None)
    if not modules:
        modules = [("module", os.environ.get("VORMELL_MODULE_DIR", os.path.join("build", "py")))]
    modules = [(label, os.path.abspath(folder)) for label, folder in modules]
    from sds_sheet import make_sheet

    near = read_sds or modules[0][1]
    sheets = (ONE_MEMBER, sheet_of_about(190_000, near), make_sheet(near=near))
    print(f"sheets: {len(ONE_MEMBER)} bytes, {len(sheets[1].encode()) / 1e3:.0f} KB, "
          f"{len(sheets[2].encode()) / 1e6:.2f} MB ({sheets[2].count('SubstanceIdentifiers')} substance records)")
    print(f"caller held to {BUSY} CPUs; busy: {BUSY} busy-looping processes held to the same CPUs")
    columns = compare(modules, sheets)
    labels = list(columns)
    print(f"{'':40}" + "".join(f"{label:>16}" for label in labels))
    for name in columns[labels[0]]:
        print(f"{name:40}" + "".join(f"{shown(name, columns[label][name]):>16}" for label in labels))
    print_ratios(columns)
    mb = len(sheets[2].encode()) / 1e6
    for label in labels:
        t = columns[label]["6 MB"]
        print(f"  {label}: 6 MB at {mb / t:.1f} MB/s, {columns[label]['json.loads of 6 MB'] / t:.1f}x json.loads")
    if read_sds:
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False, encoding="utf-8") as f:
            f.write(sheets[2])
        try:
            out = subprocess.run([read_sds, f.name], check=True, capture_output=True, text=True)
        finally:
            os.unlink(f.name)
        print(out.stdout, end="")


if __name__ == "__main__":
    main()
