"""What the loopback fakes of the Python tests share: a threaded HTTP server
on 127.0.0.1 that serves until the `with` block ends, a request handler
that answers with JSON and keeps the test output free of access logs, and a
way to run code where nothing but loopback can be reached, or where every
name looked up is answered unknown."""

from __future__ import annotations

import subprocess
import sys
import tempfile
import textwrap
import threading
from pathlib import Path
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class QuietHandler(BaseHTTPRequestHandler):
    def send_json(self, status: int, body: bytes) -> None:
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args: object) -> None:
        pass


class LoopbackServer:
    """Serves `handler` at `address` (port 0 picks a free one) on a thread
    of its own, each request on a thread too; `__exit__` stops it."""

    def serve(self, address: tuple[str, int], handler: type[BaseHTTPRequestHandler]) -> None:
        self._server = ThreadingHTTPServer(address, handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    @property
    def address(self) -> tuple[str, int]:
        host, port = self._server.server_address[:2]
        return str(host), int(port)

    @property
    def url(self) -> str:
        host, port = self.address
        return f"http://{host}:{port}"

    def __exit__(self, *exc: object) -> None:
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()


def run_without_network(code: str, env: dict[str, str], timeout: float = 120) -> subprocess.CompletedProcess[str]:
    """`code` run by this interpreter in a network namespace of its own, where
    loopback is up and nothing else exists: whatever a regression makes it
    ask for, no name look-up or connection can leave the machine."""
    return subprocess.run(["unshare", "--net", "sh", "-c", 'ip link set lo up && exec "$0" -c "$1"',
                           sys.executable, textwrap.dedent(code)],
                          capture_output=True, text=True, timeout=timeout, env=env)


def run_where_names_are_unknown(code: str, env: dict[str, str],
                                timeout: float = 120) -> subprocess.CompletedProcess[str]:
    """`code` run as `run_without_network` runs it, in a mount namespace of its
    own too, whose /etc/hosts is empty and whose /etc/resolv.conf names a name
    server on the namespace's own 127.0.0.1, which `code` is to start
    (`unknown_names.UnknownNames`): every name looked up is answered unknown at
    once, never left to time out, and no query can leave the machine."""
    with tempfile.TemporaryDirectory() as files:
        hosts, resolver, switch = Path(files, "hosts"), Path(files, "resolv.conf"), Path(files, "nsswitch.conf")
        hosts.write_text("")
        resolver.write_text("nameserver 127.0.0.1\noptions attempts:2 timeout:5\n")
        # The hosts file and that name server alone answer: a host whose names
        # go to a resolver of its own (systemd-resolved, sssd) would ask it
        # over a socket that the private network does not hide.
        switch.write_text("hosts: files dns\n")
        script = ('ip link set lo up && mount --bind "$2" /etc/hosts && mount --bind "$3" /etc/resolv.conf'
                  ' && { [ ! -e /etc/nsswitch.conf ] || mount --bind "$4" /etc/nsswitch.conf; }'
                  ' && exec "$0" -c "$1"')
        return subprocess.run(["unshare", "--net", "--mount", "sh", "-c", script, sys.executable,
                               textwrap.dedent(code), str(hosts), str(resolver), str(switch)],
                              capture_output=True, text=True, timeout=timeout, env=env)
