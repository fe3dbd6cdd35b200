"""A loopback fake of PubChem's PUG REST property look-up for the Python
tests: it listens on a free port of 127.0.0.1, answers each CAS number from
the test's table (404 with PubChem's fault body for any other number), and
records the paths it was asked for.

A module built for the tests sends the look-ups of `enrich` to the address
in VORMELL_TEST_PUBCHEM_URL; `FakePubChem.environment` gives that setting."""

from __future__ import annotations

import json
import threading
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PREFIX = "/rest/pug/compound/name/"
SUFFIX = "/property/IUPACName,MolecularFormula,CID/JSON"
NOT_FOUND = {"Fault": {"Code": "PUGREST.NotFound", "Message": "No CID found"}}


@dataclass
class Compound:
    iupac_name: str
    cid: int
    formula: str = ""

    def answer(self) -> dict:
        record = {"CID": self.cid, "IUPACName": self.iupac_name}
        if self.formula:
            record["MolecularFormula"] = self.formula
        return {"PropertyTable": {"Properties": [record]}}


@dataclass
class FakePubChem:
    compounds: dict[str, Compound]
    paths: list[str] = field(default_factory=list)

    @property
    def environment(self) -> dict[str, str]:
        host, port = self._server.server_address[:2]
        return {"VORMELL_TEST_PUBCHEM_URL": f"http://{host}:{port}"}

    def cas_asked(self) -> list[str]:
        return [p[len(PREFIX):-len(SUFFIX)] for p in self.paths if p.startswith(PREFIX) and p.endswith(SUFFIX)]

    def __enter__(self) -> "FakePubChem":
        fake = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self) -> None:  # noqa: N802 - the server's name
                fake.paths.append(self.path)
                compound = fake.compounds.get(self.path[len(PREFIX):-len(SUFFIX)]) if self.path.endswith(SUFFIX) else None
                status, body = (200, compound.answer()) if compound else (404, NOT_FOUND)
                raw = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(raw)))
                self.end_headers()
                self.wfile.write(raw)

            def log_message(self, *args: object) -> None:
                pass

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc: object) -> None:
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()
