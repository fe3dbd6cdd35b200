"""The corpus of real suppliers' data sheets is not part of the repository.
A test that needs it finds it through one setting, VORMELL_CORPUS (a relative
value counts from the repository's root; unset, ../shared/corpus), and is
skipped, naming that setting, where the folder is absent."""

from __future__ import annotations

import os
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


def corpus_dir() -> Path:
    return REPO / (os.environ.get("VORMELL_CORPUS") or "../shared/corpus")


def corpus_absence() -> str:
    """Why a corpus test cannot run, or "" when it can."""
    folder = corpus_dir()
    if folder.is_dir():
        return ""
    return f"no corpus at {os.path.normpath(folder)} (set VORMELL_CORPUS to the corpus folder to run this test)"
