"""The conversion of a sheet whose every composition entry has a CAS number
with a wrong check digit, each a different one, with and without the
correction pass, through a scripted local service on a free loopback port.

It needs the module built with the tests (scripts/install), whose test
address the fake sets (VORMELL_TEST_LLM_URL). Usage:
    python3 bench/bench_correction.py [entries ...]
"""
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
sys.path.insert(0, os.path.dirname(__file__))
if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import _vormell  # noqa: E402
from fake_llm import FakeLlm, Reply  # noqa: E402

from cas_numbers import cas_number  # noqa: E402


def composition(entries):
    items = [{"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": f"substance {i}"},
                                       "SubstanceIdentity": {"CASno": {"FullText": [cas_number(i, wrong=True)]}}}}
             for i in range(entries)]
    return json.dumps({"Composition": {"CompositionAndConcentration": items}})


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [30_000, 100_000, 300_000]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "sds.txt")
        with open(path, "w") as f:
            f.write("Product name: test liquid. Composition: see below.\n" * 3)
        for entries in sizes:
            answer = composition(entries)

            def script(request):
                return Reply(answer if "sections: Datasheet," in request.user else "{}")

            times = {}
            with FakeLlm(script):
                for correct in (False, True):
                    t = time.perf_counter()
                    _, report = _vormell.to_json_with_report(path, backend="local", correct=correct)
                    times[correct] = time.perf_counter() - t
            notes = sum(w.startswith("CAS corrected:") for w in json.loads(report)["warnings"])
            assert notes == entries, notes
            print(f"{entries:>8} entries ({len(answer) / 1e6:5.1f} MB answer): "
                  f"correct=False {times[False]:6.2f} s, correct=True {times[True]:6.2f} s")


if __name__ == "__main__":
    main()
