"""validate_json and the C++ text-route reader against json.loads, same text.

Usage: VORMELL_MODULE_DIR=build/x python3 bench/bench_validate_json.py [build/x/bench_read_sds]
(the sheet is the one build/x/sds_sheet_gen writes; see sds_sheet.py)
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import json  # noqa: E402

import _vormell  # noqa: E402
from sds_sheet import make_sheet  # noqa: E402


def best_of(fn, rounds=7):
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    text = make_sheet(near=sys.argv[1] if len(sys.argv) > 1 else None)
    size = len(text.encode())
    assert isinstance(json.loads(_vormell.validate_json(text)), list)
    t_loads = best_of(lambda: json.loads(text))
    t_validate = best_of(lambda: _vormell.validate_json(text))
    # A str made afresh has no UTF-8 form yet: the first call makes it.
    fresh = [(text + " ")[:-1] for _ in range(7)]
    t_fresh = best_of(lambda: _vormell.validate_json(fresh.pop()))
    mb = size / 1e6
    print(f"sheet: {mb:.2f} MB, {text.count('SubstanceIdentifiers')} substance records")
    print(f"json.loads      {t_loads * 1e3:8.2f} ms  {mb / t_loads:8.1f} MB/s")
    print(f"validate_json   {t_validate * 1e3:8.2f} ms  {mb / t_validate:8.1f} MB/s"
          f"  ({t_loads / t_validate:.1f}x json.loads)")
    print(f"  on a new str  {t_fresh * 1e3:8.2f} ms  {mb / t_fresh:8.1f} MB/s"
          f"  ({t_loads / t_fresh:.1f}x json.loads)")
    if len(sys.argv) > 1:
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False, encoding="utf-8") as f:
            f.write(text)
        try:
            out = subprocess.run([sys.argv[1], f.name], check=True, capture_output=True, text=True)
        finally:
            os.unlink(f.name)
        for line in out.stdout.splitlines():
            print(line)
            if line.startswith("read_sds") and "ms" in line:
                t_read = float(line.split()[1]) / 1e3
                print(f"                read_sds is {t_loads / t_read:.1f}x json.loads")


if __name__ == "__main__":
    main()
