"""What the processes of the machine-seat tests run: functions of a module
of its own, so that a process started by 'spawn' finds them by importing it
(a test module would bring pytest and every fixture along)."""

from __future__ import annotations

import threading

import _vormell


def read(path: str) -> str:
    return _vormell.extract_text(path)


def read_at_once(paths: list[str]) -> None:
    """Each document read by a call of its own, all at the same time."""
    calls = [threading.Thread(target=read, args=(path,)) for path in paths]
    for call in calls:
        call.start()
    for call in calls:
        call.join()
