"""A module call whose every name look-up is answered unknown, made with
0 to 12 descriptors left free (`told_at_each_spare_count`). For the code that
`loopback.run_where_names_are_unknown` runs: the name server of its
namespace, which answers every query that there is no such name and notes
the port each came from (a look-up asks from a socket of its own), and the
outcome of a call made in a forked child with all but a few descriptors
taken."""

from __future__ import annotations

import json
import os
import resource
import socket
import threading
from collections.abc import Callable
from pathlib import Path
from typing import Any

from loopback import run_where_names_are_unknown


class UnknownNames:
    """Serves 127.0.0.1:53 on a thread of its own, for as long as the process runs."""

    def __init__(self) -> None:
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._socket.bind(("127.0.0.1", 53))
        self._lock = threading.Lock()
        self._asked: list[tuple[str, int]] = []
        threading.Thread(target=self._serve, daemon=True).start()

    def names(self) -> list[str]:
        """The names asked for, in order, one for each query."""
        with self._lock:
            return [name for name, _ in self._asked]

    def ports(self) -> list[int]:
        """The ports the queries came from, in order, one for each query."""
        with self._lock:
            return [port for _, port in self._asked]

    def _serve(self) -> None:
        while True:
            query, sender = self._socket.recvfrom(1500)
            if len(query) < 12:
                continue
            labels, at = [], 12
            while at < len(query) and query[at]:
                labels.append(query[at + 1 : at + 1 + query[at]].decode("ascii", "replace"))
                at += 1 + query[at]
            with self._lock:
                self._asked.append((".".join(labels), sender[1]))
            # The query's question, answered: no such name (recursion wanted
            # and offered); no answer, authority or extra records.
            self._socket.sendto(query[:2] + b"\x81\x83" + query[4:6] + bytes(6) + query[12:], sender)


def outcome_with_spare_descriptors(call: Callable[[], object], spare: int) -> str:
    """What `call()` raised ("RuntimeError: ..."), or "" when it returned, in
    a child forked now that has no more than `spare` descriptors left to make."""
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            os.close(read_end)
            resource.setrlimit(resource.RLIMIT_NOFILE, (64, 64))
            taken = []
            try:
                while True:
                    taken.append(os.open("/dev/null", os.O_RDONLY))
            except OSError:
                pass
            for fd in taken[len(taken) - spare:]:
                os.close(fd)
            try:
                call()
                told = ""
            except Exception as e:  # noqa: BLE001 - the outcome is what is told
                told = f"{type(e).__name__}: {e}"
            os.write(write_end, told.encode())
        finally:
            os._exit(0)
    os.close(write_end)
    told = b""
    while chunk := os.read(read_end, 65536):
        told += chunk
    os.close(read_end)
    os.waitpid(child, 0)
    return told.decode()


def look_ups_at_each_spare_count(call: Callable[[], object], counts: range = range(13)) -> list[dict[str, object]]:
    """For each count of spare descriptors, what the call told and how many of
    its look-ups the name server answered."""
    names = UnknownNames()
    outcomes = []
    for spare in counts:
        before = len(names.ports())
        told = outcome_with_spare_descriptors(call, spare)
        outcomes.append({"spare": spare, "told": told, "answered": len(set(names.ports()[before:]))})
    return outcomes


def told_at_each_spare_count(call: str, module_dir: str) -> list[dict[str, Any]]:
    """`call`, an expression that calls the module (`_vormell` of
    `module_dir`), made as the release build makes it (no test variable and
    no proxy set) where every name is answered unknown: for each count of
    spare descriptors from 0 to 12, what it raised ("told") and how many of its
    look-ups the name server answered."""
    code = f"""
        import json, os, sys
        sys.path.insert(0, {str(Path(__file__).resolve().parent)!r})
        for name in [n for n in os.environ if n.startswith("VORMELL_TEST_") or n.lower().endswith("_proxy")]:
            os.environ.pop(name, None)
        import _vormell
        from unknown_names import look_ups_at_each_spare_count
        print(json.dumps(look_ups_at_each_spare_count(lambda: {call})))
        """
    result = run_where_names_are_unknown(code, dict(os.environ, PYTHONPATH=module_dir))
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)
