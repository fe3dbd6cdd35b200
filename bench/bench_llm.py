"""Repairing and reading a 1 MB model answer against json.loads on the same
text, and the two section groups against a one-second service.

Usage: python3 bench/bench_llm.py build/x/bench_llm
(the answer is the sheet that build/x/sds_sheet_gen writes; see sds_sheet.py)
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))

from sds_sheet import make_sheet  # noqa: E402


def best_of(fn, rounds=7):
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def broken(text):
    """The answer with every fault the repairs mend: a fence, trailing commas,
    quotes inside a text, an array closed twice, records without a comma
    between them, and the end cut off."""
    text = text.replace('"see section 16"\n', '"see section 16",\n', 1)
    text = re.sub(r'"alias (\d+)"', r'"alias "\1" quoted"', text, count=1)
    text = text.replace('"see section 16"\n', '"see section 16"]\n', 1)
    text = text.replace("\n   },\n   {\n", "\n   }\n   {\n", 1)
    assert text.endswith("}")
    return "```json\n" + text[:-40] + "\n```"


def main():
    binary = sys.argv[1]
    good = make_sheet(target_bytes=1_050_000, near=binary)
    bad = broken(good)
    try:
        json.loads(bad.strip("`json\n"))
        raise SystemExit("the broken answer parses as it is")
    except json.JSONDecodeError:
        pass
    t_loads = best_of(lambda: json.loads(good))
    print(f"answer: {len(good.encode()) / 1e6:.2f} MB")
    print(f"json.loads (well-formed)    {t_loads * 1e3:8.2f} ms")
    for name, text in [("well-formed", good), ("cut off", good[:-40]), ("every repair", bad)]:
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False, encoding="utf-8") as f:
            f.write(text)
        try:
            out = subprocess.run([binary, "parse", f.name], check=True, capture_output=True, text=True).stdout
        finally:
            os.unlink(f.name)
        ms = float(out.split()[1])
        print(f"{name:<14} {out.strip()}  ({t_loads * 1e3 / ms:.2f}x json.loads)")
    print(subprocess.run([binary, "groups"], check=True, capture_output=True, text=True).stdout.strip())


if __name__ == "__main__":
    main()
