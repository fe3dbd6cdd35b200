"""A large data sheet as JSON text, for the reading benchmarks.

The sheet is written by the build's sds_sheet_gen from the record tables:
every one of the sixteen sections with every record it can hold and every
member of each record filled. Composition entries (and a toxicological and an
ecological record per tenth of them) are added until the text reaches the
size asked for. The values the validator looks at are real ones, so the sheet
gives few findings, as a real one does.

The generator is looked for in $VORMELL_SHEET_GEN, then beside the module of
$VORMELL_MODULE_DIR, then in build/py.
"""
import json
import os
import subprocess

_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def generator(near=None):
    """The path of sds_sheet_gen: `near` (a build folder or a file in one) first."""
    places = [os.environ.get("VORMELL_SHEET_GEN")]
    for folder in (near, os.environ.get("VORMELL_MODULE_DIR"), os.path.join(_ROOT, "build", "py")):
        if folder:
            folder = folder if os.path.isdir(folder) else os.path.dirname(folder)
            places.append(os.path.join(folder, "sds_sheet_gen"))
    for place in places:
        if place and os.access(place, os.X_OK):
            return place
    raise SystemExit("sds_sheet_gen not found: build it (VORMELL_TESTS or VORMELL_BENCH) "
                     "or name it in VORMELL_SHEET_GEN")


def _sheet(gen, substances, seed):
    compact = subprocess.run([gen, "--substances", str(substances), "--seed", str(seed)],
                             check=True, capture_output=True, text=True, encoding="utf-8").stdout
    return json.dumps(json.loads(compact), ensure_ascii=False, indent=1)


def make_sheet(target_bytes=6_000_000, seed=7, near=None):
    gen = generator(near)
    # The size grows in proportion to the entries: measure a small sheet and
    # scale, then step up until the target is reached.
    small = len(_sheet(gen, 100, seed).encode())
    count = max(1, int(100 * target_bytes / small))
    while True:
        text = _sheet(gen, count, seed)
        if len(text.encode()) >= target_bytes:
            return text
        count += max(1, count // 50)
