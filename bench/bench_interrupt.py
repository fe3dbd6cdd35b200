"""How soon Ctrl-C ends a conversion that is busy after the model's answer
(correction, checks, report and output of a sheet of 300,000 substances):
the time from SIGINT to KeyboardInterrupt in the caller, over --runs runs,
each in a process of its own. Needs the test build (the model is a loopback
fake of the tests).

    python3 bench/bench_interrupt.py [--runs N]
"""

from __future__ import annotations

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "tests" / "support"), str(ROOT / "tests" / "python")]

import _vormell  # noqa: E402
from test_llm import Reply, group, serve  # noqa: E402
from test_pipeline import wrong_cas_numbers  # noqa: E402

CALLER = """
    import signal, sys, time
    sys.path.insert(0, sys.argv[1])
    import _vormell
    signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        _vormell.to_json_with_report(sys.argv[2], backend="local", correct=True)
        print("finished", time.monotonic())
    except KeyboardInterrupt:
        print("interrupted", time.monotonic())
"""


def one(path: Path, answer: str) -> float:
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    with serve({"A": Reply(answer), "B": Reply("{}")}) as fake:
        child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(CALLER), module_dir, str(path)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 60
            while not any(group(r) == "A" for r in fake.requests) and time.monotonic() < deadline:
                time.sleep(0.01)
            time.sleep(0.5)
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=60)
        finally:
            child.kill()
    outcome, at = out.split()
    if outcome != "interrupted":
        raise SystemExit(f"the call was not interrupted: {err}")
    return float(at) - sent


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    items = [{"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": f"substance {i}"},
                                       "SubstanceIdentity": {"CASno": {"FullText": [cas]}}}}
             for i, cas in enumerate(wrong_cas_numbers(300_000))]
    answer = json.dumps({"Composition": {"CompositionAndConcentration": items}})
    with tempfile.TemporaryDirectory() as work:
        path = Path(work) / "sds.txt"
        path.write_text("Product name: test liquid of many substances.\n" * 1600)
        times = [one(path, answer) for _ in range(args.runs)]
    print(f"Ctrl-C to KeyboardInterrupt over {args.runs} runs: median {statistics.median(times):.3f} s, "
          f"longest {max(times):.3f} s ({', '.join(f'{t:.3f}' for t in times)})")


if __name__ == "__main__":
    main()
