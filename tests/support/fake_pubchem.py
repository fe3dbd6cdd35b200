"""A loopback fake of PubChem's PUG REST property look-up for the Python
tests: it listens on a free port of 127.0.0.1, answers each CAS number from
the test's table (404 with PubChem's fault body for any other number), and
records the paths it was asked for.

A module built for the tests sends the look-ups of `enrich` to the address
in VORMELL_TEST_PUBCHEM_URL; `FakePubChem.environment` gives that setting."""

from __future__ import annotations

import json
from dataclasses import dataclass, field

from loopback import LoopbackServer, QuietHandler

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
class FakePubChem(LoopbackServer):
    compounds: dict[str, Compound]
    paths: list[str] = field(default_factory=list)
    # Bodies sent as they are (status 200) for these numbers, in place of the table's.
    raw: dict[str, bytes] = field(default_factory=dict)
    # Bodies announced 100 bytes longer than they are, the connection closed after them.
    cut: dict[str, bytes] = field(default_factory=dict)

    @property
    def environment(self) -> dict[str, str]:
        host, port = self.address
        return {"VORMELL_TEST_PUBCHEM_URL": f"http://{host}:{port}"}

    def cas_asked(self) -> list[str]:
        return [p[len(PREFIX):-len(SUFFIX)] for p in self.paths if p.startswith(PREFIX) and p.endswith(SUFFIX)]

    def __enter__(self) -> "FakePubChem":
        fake = self

        class Handler(QuietHandler):
            def do_GET(self) -> None:  # noqa: N802 - the server's name
                fake.paths.append(self.path)
                cas = self.path[len(PREFIX):-len(SUFFIX)] if self.path.endswith(SUFFIX) else ""
                if cas in fake.raw:
                    self.send_json(200, fake.raw[cas])
                    return
                if cas in fake.cut:
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(fake.cut[cas]) + 100))
                    self.end_headers()
                    self.wfile.write(fake.cut[cas])
                    self.close_connection = True
                    return
                compound = fake.compounds.get(cas)
                status, body = (200, compound.answer()) if compound else (404, NOT_FOUND)
                raw = json.dumps(body).encode()
                self.send_json(status, raw)

        self.serve(("127.0.0.1", 0), Handler)
        return self
