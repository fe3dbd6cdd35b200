import os
import socket
import sys
from pathlib import Path

import pytest

# A developer may test a module built in a CMake tree of their own instead of
# the installed one: VORMELL_MODULE_DIR=build/mine python3 -m pytest ...
_module_dir = os.environ.get("VORMELL_MODULE_DIR")
if _module_dir:
    sys.path.insert(0, os.path.abspath(_module_dir))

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
