"""The conversion of a sheet of many composition entries whose names and CAS
numbers the document does not hold, so that the source check tries every way
of finding each, against a document of about 75 KB and against one of a few
hundred bytes (where the check costs next to nothing), through a scripted
local service on a free loopback port.

It needs the module built with the tests (scripts/install), whose test
address the fake sets (VORMELL_TEST_LLM_URL). Usage:
    python3 bench/bench_source_check.py [entries ...]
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


def document(size):
    """Data sheet text in English and Japanese, its lines all different."""
    lines = []
    i = 0
    while sum(map(len, lines)) < size:
        lines.append(f"3.{i} Component {i}: 2-methyl-{i}-propyl acetate, CAS {cas_number(i + 900_000)}, {i % 97}.{i % 7} %\n"
                     f"  成分{i}：酢酸{i}プロピル（濃度 {i % 13}％） 注意書き P{200 + i % 300}\n")
        i += 1
    return "".join(lines).encode()[:size].decode(errors="ignore")


def sheet(entries):
    # Over 40 characters, with a locant and a stereo descriptor, so that each
    # name is sought every way before it is given up.
    items = [{"SubstanceIdentifiers": {
        "SubstanceNames": {"IupacName": f"2,4-dichloro-(R)-{i}-hydroxyphenyl butanoate, technical grade {i}",
                           "GenericName": f"ジクロロ化合物 {i} 工業用グレード"},
        "SubstanceIdentity": {"CASno": {"FullText": [cas_number(i)]}}}} for i in range(entries)]
    return json.dumps({"Identification": {"TradeProductIdentity": {"TradeNameEN": "Not in the document"}},
                       "Composition": {"CompositionAndConcentration": items}})


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [10_000, 100_000]
    with tempfile.TemporaryDirectory() as work:
        paths = {}
        for label, size in (("75 KB", 75_000), ("0.3 KB", 300)):
            paths[label] = os.path.join(work, f"sds-{size}.txt")
            with open(paths[label], "w", encoding="utf-8") as f:
                f.write(document(size))
        for entries in sizes:
            answer = sheet(entries)

            def script(request):
                return Reply(answer if "sections: Datasheet," in request.user else "{}")

            times = {}
            with FakeLlm(script):
                for label, path in paths.items():
                    t = time.perf_counter()
                    _, report = _vormell.to_json_with_report(path, backend="local")
                    times[label] = time.perf_counter() - t
                    missing = sum(w.startswith("[SourceVerify]") for w in json.loads(report)["warnings"])
                    assert missing >= 3 * entries, missing
            print(f"{entries:>8} entries ({3 * entries} names and numbers, {len(answer) / 1e6:5.1f} MB answer): "
                  + ", ".join(f"source {label} {t:6.2f} s" for label, t in times.items()))


if __name__ == "__main__":
    main()
