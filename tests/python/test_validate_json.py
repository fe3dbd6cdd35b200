"""validate_json through the built module: findings text or ValueError."""
import json
import os
import subprocess
import sys
import textwrap
import threading

import pytest

import _vormell


@pytest.mark.parametrize(
    "text, message",
    [
        ("", "invalid JSON: EOF while parsing a value at line 1 column 0"),
        ("null", "invalid JSON: invalid type: null, expected struct SdsRoot at line 1 column 4"),
        ("[]", "invalid JSON: invalid length 0, expected struct SdsRoot with 17 elements at line 1 column 2"),
        ("{} []", "invalid JSON: trailing characters at line 1 column 4"),
        ('{"Datasheet": "x"}', 'invalid JSON: invalid type: string "x", expected struct Datasheet at line 1 column 17'),
        ('{"Datasheet": {}, "Datasheet": null}', "invalid JSON: duplicate field `Datasheet` at line 1 column 29"),
        ("[" * 200 + "]" * 200, "invalid JSON: invalid type: sequence, expected a string at line 1 column 2"),
        ('{"Datasheet": {"IssueDate": "\u65e5", "VersionNo": "1"}}',
         'invalid JSON: invalid type: string "1", expected a sequence at line 1 column 51'),
    ],
)
def test_refused_texts_raise_value_error(text, message):
    with pytest.raises(ValueError) as info:
        _vormell.validate_json(text)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "text",
    [
        "{}",
        " \n{}\t\r\n",
        "[" + ",".join(["null"] * 17) + "]",
        '{"Datasheet": {"IssueDate": "2024-04-01", "RevisionDate": ["2024-05-01"],'
        ' "AdditionalInfo": ["note", "a"]}, "Unknown": [[[[{"deep": 1}]]]]}',
    ],
)
def test_readable_sheets_give_a_findings_array(text):
    assert _vormell.validate_json(text) == _vormell.validate_json("{}")


def test_an_empty_sheet_lacks_all_sixteen_sections():
    findings = json.loads(_vormell.validate_json("{}"))
    assert [f["message"] for f in findings] == [
        f"Section {n} ({key}): section not extracted \u2014 check source document."
        for n, key in enumerate(
            ["Identification", "HazardIdentification", "Composition", "FirstAidMeasures",
             "FireFightingMeasures", "AccidentalReleaseMeasures", "HandlingAndStorage",
             "ExposureControlPersonalProtection", "PhysicalChemicalProperties", "StabilityReactivity",
             "ToxicologicalInformation", "EcologicalInformation", "DisposalConsiderations",
             "TransportInformation", "RegulatoryInformation", "OtherInformation"], start=1)
    ]
    assert {(f["level"], f["rule"]) for f in findings} == {("WARN", "STRUCTURAL")}
    assert list(findings[0]) == ["level", "message", "rule"]


def test_unknown_keys_nest_without_limit():
    text = '{"X": ' + "[" * 200000 + "]" * 200000 + "}"
    assert _vormell.validate_json(text) == _vormell.validate_json("{}")


def test_json_text_must_be_a_str():
    with pytest.raises(TypeError, match="json_text"):
        _vormell.validate_json({})


def test_threads_read_at_once():
    errors = []
    expected = _vormell.validate_json('{"Datasheet": {}}')

    def work():
        try:
            for _ in range(50):
                assert _vormell.validate_json('{"Datasheet": {}}') == expected
        except Exception as exc:  # noqa: BLE001 - reported below
            errors.append(exc)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []


def test_a_large_sheet_gives_the_same_findings_every_time():
    entry = {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "ethanol " * 20},
                                      "SubstanceIdentity": {"CASno": {"FullText": ["64-17-6"]}}}}
    text = json.dumps({"Composition": {"CompositionAndConcentration": [entry] * 4000}})
    assert len(text) > 1 << 20
    first = _vormell.validate_json(text)
    messages = [f["message"] for f in json.loads(first)]
    assert messages.count(
        "Section 3 (Composition[3999]): CAS check digit mismatch '64-17-6' (expected check digit 5, source has 6)"
    ) == 1
    assert len(messages) == 15 + 4000
    for _ in range(5):
        assert _vormell.validate_json(text) == first


@pytest.mark.parametrize("entries", [1, 1200, 12000])
def test_small_and_large_sheets_give_every_finding_of_their_entries(entries):
    # A few bytes, about a hundred kilobytes and about a megabyte: the small
    # are read on the calling thread, the large on a thread of the call.
    entry = '{"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":["64-17-6"]}}}}'
    text = '{"Composition":{"CompositionAndConcentration":[' + ",".join([entry] * entries) + "]}}"
    messages = [f["message"] for f in json.loads(_vormell.validate_json(text))]
    assert len(messages) == 2 * entries + 15
    assert [m for m in messages if "check digit" in m] == [
        f"Section 3 (Composition[{i}]): CAS check digit mismatch '64-17-6' (expected check digit 5, source has 6)"
        for i in range(entries)
    ]


def test_a_million_findings_take_little_memory_beside_their_text():
    # Measured in a fresh interpreter, whose peak is this call's alone.
    code = """
        import resource, sys
        sys.path.insert(0, sys.argv[1])
        import _vormell
        entry = '{"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":["64-17-6"]}}}}'
        text = '{"Composition":{"CompositionAndConcentration":[' + ",".join([entry] * 1_000_000) + "]}}"
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        out = _vormell.validate_json(text)
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print(out.count('"rule": '), len(out.encode()), (peak - before) * 1024)
    """
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    run = subprocess.run([sys.executable, "-c", textwrap.dedent(code), module_dir],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    findings, size, grown = map(int, run.stdout.split())
    # Each entry gives two findings: its check digit and its missing name.
    assert findings == 2 * 1_000_000 + 15
    assert grown <= size + (1 << 30), f"{grown / 1e6:.0f} MB for {size / 1e6:.0f} MB of findings"


def test_ctrl_c_stops_a_long_call_with_keyboard_interrupt_and_no_findings():
    # In a fresh interpreter that interrupts itself a tenth of a second into a
    # call that takes most of a second. Python's own allocations are traced:
    # the findings text the call would give is over 100 MB, and a call that
    # finishes before the interrupt acts makes it whole before raising.
    code = """
        import os, signal, sys, threading, tracemalloc
        sys.path.insert(0, sys.argv[1])
        import _vormell
        entry = '{"SubstanceIdentifiers":{"SubstanceIdentity":{"CASno":{"FullText":["64-17-6"]}}}}'
        text = '{"Composition":{"CompositionAndConcentration":[' + ",".join([entry] * 300_000) + "]}}"
        signal.signal(signal.SIGINT, signal.default_int_handler)
        tracemalloc.start()
        threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT)).start()
        try:
            _vormell.validate_json(text)
            print("finished", 0)
        except KeyboardInterrupt:
            print("interrupted", tracemalloc.get_traced_memory()[1])
    """
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    run = subprocess.run([sys.executable, "-c", textwrap.dedent(code), module_dir],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    outcome, traced = run.stdout.split()
    assert outcome == "interrupted"
    assert int(traced) < 1 << 20, f"{int(traced) / 1e6:.0f} MB made by Python during the interrupted call"
