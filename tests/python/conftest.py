import atexit
import os
import shutil
import socket
import sys
import tempfile
from pathlib import Path

import pytest

# A developer may test a module built in a CMake tree of their own instead of
# the installed one: VORMELL_MODULE_DIR=build/mine python3 -m pytest ...
_module_dir = os.environ.get("VORMELL_MODULE_DIR")
if _module_dir:
    sys.path.insert(0, os.path.abspath(_module_dir))

# The programs the module starts take the slots of a seat folder of this
# run's own (the test build reads it at import, and the processes a test
# starts inherit it): no test waits for the machine's other processes, nor
# holds their slots. The one test of the machine's own folder is a C++ one.
if not os.environ.get("VORMELL_TEST_SEAT_FOLDER"):
    _seat_folder = tempfile.mkdtemp(prefix="vormell-test-seats-")
    os.environ["VORMELL_TEST_SEAT_FOLDER"] = _seat_folder
    atexit.register(shutil.rmtree, _seat_folder, ignore_errors=True)

# The loopback fakes and fixture builders.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))


@pytest.fixture(scope="session")
def refusing_address():
    """A loopback port that is bound but never listens: every connection to it
    is refused at once, and nothing else can take it while the tests run."""
    with socket.socket() as held:
        held.bind(("127.0.0.1", 0))
        host, port = held.getsockname()
        yield f"http://{host}:{port}"


@pytest.fixture(autouse=True)
def services_stay_on_this_machine(refusing_address, monkeypatch):
    """Every outside service at the refusing port, unless a fake of the test
    takes its place: no request leaves this machine or reaches a server that
    happens to listen on a fixed port (a user's own model server on 11434)."""
    monkeypatch.setenv("VORMELL_TEST_LLM_URL", refusing_address)
    monkeypatch.setenv("VORMELL_TEST_PUBCHEM_URL", refusing_address)
