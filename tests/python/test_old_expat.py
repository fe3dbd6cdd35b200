"""The module on a Debian 12 whose expat was never updated: expat 2.5.0 as it
first came has no reparse-deferral switch, and a module built on any Debian 12
must still load against that library and read every office document the same.
The library is kept beside the corpus (VORMELL_OLD_EXPAT, relative to the
repository's root; unset, ../shared/debian12-expat-2.5.0-1+deb12u1)."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import _vormell
from corpus import REPO
from documents import sds_docx, write_xlsx

OLD_EXPAT = REPO / (os.environ.get("VORMELL_OLD_EXPAT") or "../shared/debian12-expat-2.5.0-1+deb12u1")

pytestmark = pytest.mark.skipif(
    not (OLD_EXPAT / "libexpat.so.1").is_file(),
    reason=f"no expat 2.5.0-1+deb12u1 at {os.path.normpath(OLD_EXPAT)} (set VORMELL_OLD_EXPAT to its folder)",
)

# Reads each document, then tells which expat the process had loaded.
READER = """
import json, sys
import _vormell
assert _vormell.__file__ == sys.argv.pop(1)
texts = [_vormell.extract_text(path) for path in sys.argv[1:]]
maps = open("/proc/self/maps").read().splitlines()
expat = sorted({line.split()[-1] for line in maps if "libexpat" in line})
print(json.dumps({"texts": texts, "expat": expat}))
"""


def read_with(library_path: str | None, documents: list[Path]) -> dict:
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    # The module under test, wherever this run imports it from.
    env["PYTHONPATH"] = os.pathsep.join([os.path.dirname(_vormell.__file__), env.get("PYTHONPATH", "")])
    if library_path:
        env["LD_LIBRARY_PATH"] = library_path
    done = subprocess.run([sys.executable, "-c", READER, _vormell.__file__, *map(str, documents)], env=env,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_the_module_loads_against_the_first_expat_and_reads_the_same(tmp_path):
    documents = [
        write_xlsx(tmp_path / "sheet.xlsx", {"SDS": [["Product", "Acetone"], ["CAS", "67-64-1"]]}),
        sds_docx(tmp_path / "sheet.docx"),
    ]
    old = read_with(str(OLD_EXPAT), documents)
    # Compared as files: either path may pass through a symbolic link (a
    # ../shared that is one, a library path resolved by the loader).
    assert len(old["expat"]) == 1, old["expat"]
    assert os.path.samefile(os.path.dirname(old["expat"][0]), OLD_EXPAT), old["expat"]
    assert old["texts"] == read_with(None, documents)["texts"]
    assert "67-64-1" in old["texts"][0]
