"""A PDF given as bytes is read by its programs from a descriptor of their
own, whoever the caller is: a service that started as root and dropped to a
user of its own (its /proc entry is then closed to its children), or a caller
in a PID namespace whose /proc is another's (where its pid names some other
process). Either way the text that reaches the model is the caller's
document's, and the same as the file route gives."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
from pathlib import Path

import pytest

import _vormell
from documents import scanned_pdf
from test_extract_text import SDS_LINES, write_pdf
from test_llm import Reply, serve

# Converts the PDF on its standard input as bytes, as the caller named by its
# first argument: "nobody" forks, and the child drops root to nobody as a
# service does; "as is" converts in this process. Prints "converted" or the
# error.
CALLER = textwrap.dedent("""
    import os, sys
    if os.environ.get("VORMELL_MODULE_DIR"):
        sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))
    import _vormell
    data = sys.stdin.buffer.read()
    if sys.argv[1] == "nobody":
        child = os.fork()
        if child:
            sys.exit(os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]))
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)
    try:
        _vormell.to_json_bytes_with_report(data, "sds.pdf", backend="local")
        print("converted", flush=True)
    except RuntimeError as e:
        print(e, flush=True)
    os._exit(0)
""")

# The first process of a PID namespace with its own /proc: it holds another
# PDF open on every descriptor from 3 to 255, then runs the caller in a PID
# namespace of its own without a /proc of that namespace, where the caller's
# pid is 1 and /proc/1 is this process.
DECOY = textwrap.dedent("""
    import os, subprocess, sys
    decoy = os.open(sys.argv[1], os.O_RDONLY)
    for fd in range(3, 256):
        if fd != decoy:
            os.dup2(decoy, fd, inheritable=False)
    sys.exit(subprocess.run(["unshare", "-p", "-f", sys.executable, "-c", sys.argv[2], "as is"]).returncode)
""")

DECOY_LINES = ["DECOY DOCUMENT OF ANOTHER PROCESS", "Product name: Acetone", "CAS 67-64-1"] * 6


@pytest.fixture(scope="module")
def documents(tmp_path_factory: pytest.TempPathFactory) -> dict[str, Path]:
    folder = tmp_path_factory.mktemp("documents")
    return {
        "text": write_pdf(folder / "text.pdf", SDS_LINES * 3),
        "scan": scanned_pdf(folder / "scan.pdf", 1),
        "decoy": write_pdf(folder / "decoy.pdf", DECOY_LINES),
    }


@pytest.fixture
def nobodys_tmpdir():
    """A new temporary directory that nobody may write to, as the service's own would be."""
    folder = tempfile.mkdtemp(prefix="vormell-nobody-")
    os.chown(folder, 65534, 65534)
    yield folder
    shutil.rmtree(folder)


def texts_sent(run) -> list[str]:
    with serve({"A": Reply("{}"), "B": Reply("{}")}) as fake:
        outcome = run()
    assert outcome == "converted"
    return sorted(r.user for r in fake.requests)


def caller(command: list[str], data: bytes, tmpdir: str) -> str:
    env = dict(os.environ, TMPDIR=tmpdir, PYTHONPATH=os.path.dirname(_vormell.__file__))
    done = subprocess.run(command, input=data, capture_output=True, timeout=300, env=env)
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout.decode().strip()


@pytest.mark.skipif(os.geteuid() != 0, reason="dropping to nobody and making PID namespaces need root")
@pytest.mark.parametrize("kind", ["text", "scan"])
@pytest.mark.parametrize("who", ["dropped root", "PID namespace with another's /proc"])
def test_a_pdf_given_as_bytes_is_the_callers_own_whoever_calls(documents, nobodys_tmpdir, kind, who):
    pdf = documents[kind]
    by_file = texts_sent(lambda: _vormell.to_json_with_report(str(pdf), backend="local") and "converted")
    if who == "dropped root":
        command = [sys.executable, "-c", CALLER, "nobody"]
    else:
        command = ["unshare", "-p", "-f", "--mount-proc", sys.executable, "-c", DECOY, str(documents["decoy"]),
                   CALLER]
    by_bytes = texts_sent(lambda: caller(command, pdf.read_bytes(), nobodys_tmpdir))
    assert not any("DECOY" in text for text in by_bytes)
    assert by_bytes == by_file
    assert os.listdir(nobodys_tmpdir) == []
