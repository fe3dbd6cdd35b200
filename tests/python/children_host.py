"""A caller of the module in a process of its own, for the tests of the
programs it starts. Allowed CPUS CPUs (so the pool has that many seats), it
reads WORK/scan_a.pdf (a blank page per seat) on one thread and, once that
call's stand-in tesseracts hold every seat, WORK/scan_b.pdf (one blank page)
on another: the second call's tesseract pauses one of the first call's. The
stand-in (first on PATH) writes its pid to WORK/pids and ends once
WORK/release exists.

    python3 children_host.py hold|fork CPUS WORK
    python3 children_host.py sigchld default|ignore|reap PDF...

sigchld: reads each PDF with SIGCHLD left at its default, ignored (so the
system reaps the process's children itself) or handled by a handler that
reaps any child that has ended, while SIGCHLD also comes from elsewhere
every few milliseconds; prints, as JSON, each PDF's {"text": ...} or
{"error": "<type>: <message>"}.

hold: prints "held" once one program is paused, then waits to be killed.
fork: then forks; the child reads WORK/text.pdf (which needs pdftotext) and
exits 0 when its text came back: its pool is its own and has nothing
running, so its program runs on the process's own seat while the parent's
hold every slot. The parent makes WORK/release then and prints, as JSON, the
child's exit status and the texts of both calls.
"""

from __future__ import annotations

import json
import os
import signal
import sys
import threading
import time
from pathlib import Path

# The module as conftest finds it: a build tree of the developer's own first.
if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))

import _vormell  # noqa: E402

BOUND = 60.0  # seconds: generous, only so that a fault ends in a report rather than a hang


def pids(work: Path) -> list[int]:
    try:
        return [int(line) for line in (work / "pids").read_text().split()]
    except FileNotFoundError:
        return []


def state(pid: int) -> str:
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return "gone"


def stopped(work: Path) -> list[int]:
    return [pid for pid in pids(work) if state(pid) == "T"]


def wait_until(work: Path, ready) -> None:
    deadline = time.monotonic() + BOUND
    while not ready():
        if time.monotonic() > deadline:
            sys.exit("never ready: programs " + repr({pid: state(pid) for pid in pids(work)}))
        time.sleep(0.02)


def read_under_sigchld(disposition: str, pdfs: list[str]) -> None:
    def reap_any(signum: int, frame: object) -> None:
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            pass

    if disposition == "ignore":
        signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    elif disposition == "reap":
        signal.signal(signal.SIGCHLD, reap_any)
    done = threading.Event()

    def send() -> None:
        while not done.wait(0.005):
            os.kill(os.getpid(), signal.SIGCHLD)

    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    texts: dict[str, dict[str, str]] = {}
    for pdf in pdfs:
        try:
            texts[pdf] = {"text": _vormell.extract_text(pdf)}
        except Exception as error:  # noqa: BLE001 - reported to the test
            texts[pdf] = {"error": f"{type(error).__name__}: {error}"}
    done.set()
    sender.join()
    print(json.dumps(texts), flush=True)


def main() -> None:
    if sys.argv[1] == "sigchld":
        read_under_sigchld(sys.argv[2], sys.argv[3:])
        return
    mode, cpus, work = sys.argv[1], int(sys.argv[2]), Path(sys.argv[3])
    os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:cpus])
    texts: dict[str, str] = {}

    def read(name: str) -> None:
        try:
            texts[name] = _vormell.extract_text(str(work / f"{name}.pdf"))
        except Exception as error:  # noqa: BLE001 - reported to the test
            texts[name] = f"{type(error).__name__}: {error}"

    # Daemons: a call that a fault keeps waiting must not keep the process alive.
    calls = [threading.Thread(target=read, args=(name,), daemon=True) for name in ("scan_a", "scan_b")]
    calls[0].start()
    wait_until(work, lambda: len(pids(work)) == cpus)
    calls[1].start()
    wait_until(work, lambda: len(pids(work)) == cpus + 1 and len(stopped(work)) == 1)
    if mode == "hold":
        print("held", flush=True)
        time.sleep(3600)
        return

    child = os.fork()
    if child == 0:
        try:
            os._exit(0 if "FORKED CHILD" in _vormell.extract_text(str(work / "text.pdf")) else 1)
        except BaseException:  # noqa: BLE001 - nothing of the parent's may run here
            os._exit(2)
    deadline = time.monotonic() + BOUND
    while (ended := os.waitpid(child, os.WNOHANG))[0] == 0 and time.monotonic() < deadline:
        time.sleep(0.02)
    (work / "release").touch()
    if ended[0] == 0:
        os.kill(child, 9)
        os.waitpid(child, 0)
        status = "hung"
    else:
        status = os.waitstatus_to_exitcode(ended[1])
    for call in calls:
        call.join(BOUND)
    print(json.dumps({"child": status, "texts": texts}), flush=True)


if __name__ == "__main__":
    main()
