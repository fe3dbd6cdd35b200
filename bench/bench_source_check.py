"""The conversion of a sheet of many composition entries whose names and CAS
numbers the document does not hold, so that the source check tries every way
of finding each, against a document of about 75 KB and against one of a few
hundred bytes (where the check costs next to nothing), through a scripted
local service on a free loopback port.

Then, side by side, 5,000 such entries against a 10 MB text that is one 5 MB
text written twice and against a 10 MB text that does not repeat (max_chars
raised to let them through): the index of a text that repeats must not cost
much more to build than that of one that does not.

It needs the module built with the tests (scripts/install), whose test
address the fake sets (VORMELL_TEST_LLM_URL). Usage:
    python3 bench/bench_source_check.py [entries ...]
    python3 bench/bench_source_check.py before=../base/build/x after=build/x [entries ...]
The second form runs each module in a child of its own, round after round in
turn so that the machine's changing load falls on both alike, and shows each
figure as the best of the rounds, module beside module.
"""
import json
import os
import random
import re
import subprocess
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


def random_text(size, seed):
    """`size` bytes of words of 2 to 12 random letters, digits, kana and marks: no long repeat."""
    pick = random.Random(seed)
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789-,.()アイウエオカキクケコ酸素"
    words = []
    length = 0
    while length < size:
        word = "".join(pick.choices(alphabet, k=pick.randint(2, 12)))
        words.append(word)
        length += len(word.encode()) + 1
    return " ".join(words).encode()[:size].decode(errors="ignore")


def convert(path, answer, entries, max_chars=80_000):
    def script(request):
        return Reply(answer if "sections: Datasheet," in request.user else "{}")

    with FakeLlm(script):
        t = time.perf_counter()
        _, report = _vormell.to_json_with_report(path, backend="local", max_chars=max_chars)
        elapsed = time.perf_counter() - t
    missing = sum(w.startswith("[SourceVerify]") for w in json.loads(report)["warnings"])
    assert missing >= 3 * entries, missing
    return elapsed


ROUNDS = 3  # children per module, in turn
FIGURE = re.compile(r"(\d+\.\d+) ?(s|x)\b")  # a time or a ratio


def compare(modules, sizes):
    outputs = {label: [] for label, _ in modules}
    for _ in range(ROUNDS):
        for label, folder in modules:
            env = dict(os.environ, VORMELL_MODULE_DIR=os.path.abspath(folder))
            run = subprocess.run([sys.executable, __file__, *map(str, sizes)], env=env,
                                 check=True, capture_output=True, text=True)
            outputs[label].append(run.stdout.splitlines())
    # Each line as the first module's first round wrote it, each time in it
    # replaced by the best of the rounds of every module.
    for i, line in enumerate(outputs[modules[0][0]][0]):
        best = {label: [min(float(value) for value, _ in column)
                        for column in zip(*(FIGURE.findall(lines[i]) for lines in runs))]
                for label, runs in outputs.items()}
        at = iter(range(len(best[modules[0][0]])))

        def shown(figure, at=at, best=best):
            n = next(at)
            unit = " s" if figure[2] == "s" else "x"
            return " / ".join(f"{label} {times[n]:.2f}{unit}" for label, times in best.items())

        print(FIGURE.sub(shown, line))


def main():
    modules = [tuple(a.split("=", 1)) for a in sys.argv[1:] if "=" in a]
    sizes = [int(a) for a in sys.argv[1:] if "=" not in a] or [10_000, 100_000]
    if modules:
        return compare(modules, sizes)
    with tempfile.TemporaryDirectory() as work:
        paths = {}
        for label, size in (("75 KB", 75_000), ("0.3 KB", 300)):
            paths[label] = os.path.join(work, f"sds-{size}.txt")
            with open(paths[label], "w", encoding="utf-8") as f:
                f.write(document(size))
        for entries in sizes:
            answer = sheet(entries)
            times = {label: convert(path, answer, entries) for label, path in paths.items()}
            print(f"{entries:>8} entries ({3 * entries} names and numbers, {len(answer) / 1e6:5.1f} MB answer): "
                  + ", ".join(f"source {label} {t:6.2f} s" for label, t in times.items()))

        half = random_text(5_000_000, 1)
        long_texts = {"doubled": half + half, "random": random_text(len((half + half).encode()), 2)}
        long_paths = {}
        for label, text in long_texts.items():
            long_paths[label] = os.path.join(work, f"sds-{label}.txt")
            with open(long_paths[label], "w", encoding="utf-8") as f:
                f.write(text)
        entries = 5_000
        answer = sheet(entries)
        # Round by round in turn, so that the machine's changing load falls on both alike.
        best = {label: float("inf") for label in long_paths}
        for _ in range(3):
            for label, path in long_paths.items():
                best[label] = min(best[label], convert(path, answer, entries, max_chars=len(long_texts[label]) + 1))
        sizes_mb = {label: os.path.getsize(path) / 1e6 for label, path in long_paths.items()}
        print(f"{entries:>8} entries against 10 MB (best of 3): "
              + ", ".join(f"{label} ({sizes_mb[label]:.1f} MB) {t:6.2f} s" for label, t in best.items())
              + f", doubled / random {best['doubled'] / best['random']:.2f}x")


if __name__ == "__main__":
    main()
