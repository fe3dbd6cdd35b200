"""`enrich` end to end: the composition's CAS numbers looked up in a loopback
fake of PubChem, and what the look-ups find added to the report's warnings
after every other warning; without `enrich` no look-up at all."""

from __future__ import annotations

import json
import sys
from pathlib import Path

import pytest

import _vormell
from test_llm import Reply, serve

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from fake_pubchem import Compound, FakePubChem  # noqa: E402


def entry(name: str, cas: str) -> dict:
    return {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": name},
                                     "SubstanceIdentity": {"CASno": {"FullText": [cas]}}}}


COMPOSITION = json.dumps({"Composition": {"CompositionAndConcentration": [
    entry("Ethanol", "64-17-5"), entry("water", "7732-18-5"), entry("formalin", "50-00-0")]}})
KNOWN = {"64-17-5": Compound("ethanol", 702, "C2H6O"), "7732-18-5": Compound("oxidane", 962, "H2O")}
FOUND = [
    "[PubChem] Section 3 (Composition[1] CAS): '7732-18-5' is 'oxidane' in PubChem, which does not match the"
    " entry's name 'water'.",
    "[PubChem] Section 3 (Composition[2] CAS): '50-00-0' is not known to PubChem — check the number against the"
    " source document.",
]


def test_enrich_adds_what_pubchem_finds_after_every_other_warning(tmp_path: Path,
                                                                  monkeypatch: pytest.MonkeyPatch) -> None:
    path = tmp_path / "sds.txt"
    # Names and numbers absent from the text, so that the source check warns.
    path.write_text("Product name: Test liquid. Contains a solvent and a preservative. " * 3)
    with FakePubChem(KNOWN) as pubchem:
        for name, value in pubchem.environment.items():
            monkeypatch.setenv(name, value)
        # Were the address not taken, the look-ups would go to PubChem itself:
        # a dead proxy keeps them on this machine.
        monkeypatch.setenv("https_proxy", "http://127.0.0.1:9")
        monkeypatch.setenv("HTTPS_PROXY", "http://127.0.0.1:9")
        with serve({"A": Reply(COMPOSITION), "B": Reply("{}")}):
            plain = _vormell.to_json_with_report(str(path), backend="local")
            assert pubchem.paths == [], "without enrich nothing is looked up"
            enriched = _vormell.to_json_with_report(str(path), backend="local", enrich=True)
    assert pubchem.cas_asked() == ["64-17-5", "7732-18-5", "50-00-0"], (
        "the module reads VORMELL_TEST_PUBCHEM_URL only when built with VORMELL_TESTS=ON")

    assert enriched[0] == plain[0]
    before, after = json.loads(plain[1]), json.loads(enriched[1])
    assert before["warnings"][-1].startswith("[SourceVerify] ")
    assert after["warnings"] == before["warnings"] + FOUND
    assert {k: v for k, v in after.items() if k != "warnings"} == {k: v for k, v in before.items() if k != "warnings"}


def test_enrich_looks_nothing_up_when_the_conversion_fails(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    path = tmp_path / "sds.txt"
    path.write_text(" \n\u3000")
    with FakePubChem(KNOWN) as pubchem:
        for name, value in pubchem.environment.items():
            monkeypatch.setenv(name, value)
        with pytest.raises(RuntimeError, match="No text extracted"):
            _vormell.to_json_with_report(str(path), backend="local", enrich=True)
    assert pubchem.paths == []


@pytest.mark.parametrize("address", [
    "http://localhost:{port}",
    "http://10.0.0.1:{port}",
    "https://127.0.0.1:{port}",
    "http://127.0.0.1:{port}/elsewhere",
    "http://user@127.0.0.1:{port}",
])
def test_the_test_address_is_taken_only_as_a_loopback_http_server(tmp_path: Path, monkeypatch: pytest.MonkeyPatch,
                                                                 address: str) -> None:
    path = tmp_path / "sds.txt"
    path.write_text("Product name: Test liquid. Contains a solvent and a preservative. " * 3)
    with FakePubChem(KNOWN) as pubchem:
        port = pubchem.environment["VORMELL_TEST_PUBCHEM_URL"].rsplit(":", 1)[1]
        monkeypatch.setenv("VORMELL_TEST_PUBCHEM_URL", address.format(port=port))
        # The address is ignored, so the look-ups go to PubChem itself: into a dead proxy.
        monkeypatch.setenv("https_proxy", "http://127.0.0.1:9")
        monkeypatch.setenv("HTTPS_PROXY", "http://127.0.0.1:9")
        with serve({"A": Reply(COMPOSITION), "B": Reply("{}")}):
            _, report = _vormell.to_json_with_report(str(path), backend="local", enrich=True)
    assert pubchem.paths == []
    failed = [w for w in json.loads(report)["warnings"] if w.startswith("[PubChem] ")]
    assert [w.split("'")[1] for w in failed] == ["64-17-5", "7732-18-5", "50-00-0"]
    assert all("could not be looked up: PubChem request failed: " in w for w in failed)


def test_what_pubchem_cannot_answer_soundly_is_a_warning_and_each_number_is_asked_once(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    path = tmp_path / "sds.txt"
    path.write_text("Product name: Test liquid. Contains a solvent and a preservative. " * 3)
    long_name = "x" * 900_000
    composition = json.dumps({"Composition": {"CompositionAndConcentration": [
        entry("ethanol", "64-17-5"), entry("water", "7732-18-5"), entry("formalin", "50-00-0"),
        entry("formaldehyde", "50-00-0"), entry("methanol", "67-56-1"), entry("acetone", "67-64-1")]}})
    raw = {
        "64-17-5": json.dumps(Compound("y" * (2 << 20), 702).answer()).encode(),
        "7732-18-5": b"<html><body>Service busy</body></html>",
        "67-56-1": json.dumps(Compound(long_name, 887).answer()).encode(),
    }
    cut = {"67-64-1": json.dumps(Compound("propan-2-one", 180).answer()).encode()[:20]}
    with FakePubChem({}, raw=raw, cut=cut) as pubchem:
        for name, value in pubchem.environment.items():
            monkeypatch.setenv(name, value)
        with serve({"A": Reply(composition), "B": Reply("{}")}):
            _, report = _vormell.to_json_with_report(str(path), backend="local", enrich=True)
    assert pubchem.cas_asked() == ["64-17-5", "7732-18-5", "50-00-0", "67-56-1", "67-64-1"]
    found = [w for w in json.loads(report)["warnings"] if w.startswith("[PubChem] ")]
    assert found == [
        "[PubChem] Section 3 (Composition[0] CAS): '64-17-5' could not be looked up: response body exceeds 1 MiB.",
        "[PubChem] Section 3 (Composition[1] CAS): '7732-18-5' could not be looked up: PubChem JSON parse failed:"
        " expected value at line 1 column 1.",
        "[PubChem] Section 3 (Composition[2] CAS): '50-00-0' is not known to PubChem — check the number against the"
        " source document.",
        "[PubChem] Section 3 (Composition[3] CAS): '50-00-0' is not known to PubChem — check the number against the"
        " source document.",
        "[PubChem] Section 3 (Composition[4] CAS): '67-56-1' is '" + "x" * 2000 + "… (898000 bytes left out)' in"
        " PubChem, which does not match the entry's name 'methanol'.",
        # Broken off, the body is not taken for one that is no JSON.
        "[PubChem] Section 3 (Composition[5] CAS): '67-64-1' could not be looked up: the transfer broke off: transfer"
        " closed with 100 bytes remaining to read.",
    ]
