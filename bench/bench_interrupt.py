"""How soon Ctrl-C ends a conversion that is busy after the model's answer
(correction, checks, report and output of a sheet of 300,000 substances):
the time from SIGINT to KeyboardInterrupt in the caller, over --runs runs,
each in a process of its own. Needs the test build (the model is a loopback
fake of the tests).

    python3 bench/bench_interrupt.py [--runs N]
"""

from __future__ import annotations

import argparse
import statistics
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "tests" / "support"), str(ROOT / "tests" / "python")]

from test_pipeline import big_sheet, interrupt_after_the_answer  # noqa: E402


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    times = []
    with tempfile.TemporaryDirectory() as work:
        path, answer = big_sheet(Path(work))
        for _ in range(args.runs):
            outcome, seconds, err = interrupt_after_the_answer(path, answer)
            if outcome != "interrupted":
                raise SystemExit(f"the call was not interrupted: {err}")
            times.append(seconds)
    print(f"Ctrl-C to KeyboardInterrupt over {args.runs} runs: median {statistics.median(times):.3f} s, "
          f"longest {max(times):.3f} s ({', '.join(f'{t:.3f}' for t in times)})")


if __name__ == "__main__":
    main()
