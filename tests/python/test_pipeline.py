"""The whole conversion of a document through a scripted local service: the
report's members, language and country, fix-ups and compliance gaps."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import pytest

import _vormell
from test_llm import Reply, group, serve

COMPOSITION = ('{"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {"SubstanceIdentity":'
               ' {"CASno": {"FullText": ["64-17-5, 7732-18-5"]}}}}]}}')


@pytest.mark.parametrize(
    "text, lang, country, code, detected, target",
    [
        ("製品名: テスト液\nエタノールを含む。ひらがなとカタカナ。" * 3, None, None, "ja", True, "Japan"),
        ("Product name: Test liquid containing ethanol and water. " * 3, None, None, "en", True, None),
        ("Product name: Test liquid containing ethanol and water. " * 3, "en", "cn", "en", False, "China"),
        ("Product name: Test liquid containing ethanol and water. " * 3, "zh-tw", None, "zh-TW", False, "Taiwan"),
        ("Product name: Test liquid containing ethanol and water. " * 3, "ja", "kr", "ja", False, "Korea"),
    ],
)
def test_the_report_follows_the_language_and_country(tmp_path: Path, text, lang, country, code, detected, target):
    path = tmp_path / "sds.txt"
    path.write_text(text)
    with serve({"A": Reply(COMPOSITION), "B": Reply("{}")}):
        sds, report = _vormell.to_json_with_report(str(path), backend="local", lang=lang, country=country)
    r = json.loads(report)
    assert list(r)[:6] == ["source_language", "language_auto_detected", "populated_sections", "empty_sections",
                           "standardization_notes", "warnings"]
    assert (r["source_language"], r["language_auto_detected"]) == (code, detected)
    assert r["populated_sections"] == ["HazardIdentification", "Composition"]
    assert len(r["empty_sections"]) == 14
    assert len(r["standardization_notes"]) == 1
    if target is None:
        assert "compliance_diff" not in r
    else:
        diff = r["compliance_diff"]
        assert list(diff) == ["target_country", "standard", "gap_count", "gaps"]
        assert diff["target_country"] == target and diff["gap_count"] == len(diff["gaps"])
    cas = json.loads(sds)["Composition"]["CompositionAndConcentration"][0]["SubstanceIdentifiers"]
    assert cas["SubstanceIdentity"]["CASno"]["FullText"] == ["64-17-5", "7732-18-5"]
    # Source verification comes last: the numbers are not in the text.
    assert r["warnings"][-1].startswith("[SourceVerify] ")


def test_china_without_any_of_the_checked_sections_has_four_gaps(tmp_path: Path):
    path = tmp_path / "sds.txt"
    path.write_text("Product name: Test liquid containing ethanol and water. " * 3)
    with serve({"A": Reply("{}"), "B": Reply("{}")}):
        _, report = _vormell.to_json_with_report(str(path), backend="local", country="cn")
    diff = json.loads(report)["compliance_diff"]
    assert [g["section"] for g in diff["gaps"]] == [1, 8, 11, 15]
    assert diff["gap_count"] == 4


@pytest.mark.parametrize("max_chars", [0])
def test_a_text_cut_to_nothing_is_blank(tmp_path: Path, max_chars):
    path = tmp_path / "sds.txt"
    path.write_text("text")
    with pytest.raises(RuntimeError, match="No text extracted — document may be image-only or empty"):
        _vormell.to_json_with_report(str(path), backend="local", max_chars=max_chars)


def wrong_cas_numbers(count: int) -> list[str]:
    """`count` different CAS numbers, each with a check digit one off."""
    numbers = []
    for i in range(count):
        first, second = str(100 + i // 100), f"{i % 100:02d}"
        due = sum(w * int(d) for w, d in enumerate(reversed(first + second), 1)) % 10
        numbers.append(f"{first}-{second}-{(due + 1) % 10}")
    return numbers


CTRL_C_CALLER = """
    import signal, sys, time
    sys.path.insert(0, sys.argv[1])
    import _vormell
    signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        _vormell.to_json_with_report(sys.argv[2], backend="local", correct=True)
        print("finished", time.monotonic())
    except KeyboardInterrupt:
        print("interrupted", time.monotonic())
"""


def big_sheet(work: Path) -> tuple[Path, str]:
    """A text whole to the model and an answer of 300,000 substances: the
    steps after the answer (correction, checks, report, output) take seconds."""
    items = [{"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": f"substance {i}"},
                                       "SubstanceIdentity": {"CASno": {"FullText": [cas]}}}}
             for i, cas in enumerate(wrong_cas_numbers(300_000))]
    answer = json.dumps({"Composition": {"CompositionAndConcentration": items}})
    path = work / "sds.txt"
    path.write_text("Product name: test liquid of many substances.\n" * 1600)
    return path, answer


def after_the_answer(path: Path, answer: str, interrupt: bool) -> tuple[str, float, str]:
    """Converts `path` in a child process and gives how the call ended, the
    seconds to that end and the child's standard error. With `interrupt`, the
    child gets SIGINT half a second after the model's answer went out, and the
    seconds run from the signal; without, they run from the answer."""
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    with serve({"A": Reply(answer), "B": Reply("{}")}) as fake:
        child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(CTRL_C_CALLER), module_dir, str(path)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 60
            while not any(group(r) == "A" for r in fake.requests) and time.monotonic() < deadline:
                time.sleep(0.01)
            asked = [r for r in fake.requests if group(r) == "A"]
            assert asked, "the model was never asked"
            since = asked[0].answered
            if interrupt:
                time.sleep(0.5)
                since = time.monotonic()
                child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=600)
        finally:
            child.kill()
    outcome, at = out.split()
    return outcome, float(at) - since, err


def interrupt_after_the_answer(path: Path, answer: str) -> tuple[str, float, str]:
    """`after_the_answer` with the signal: the seconds from it to the call's end."""
    return after_the_answer(path, answer, interrupt=True)


def test_ctrl_c_stops_a_conversion_soon_after_the_answer(tmp_path: Path):
    path, answer = big_sheet(tmp_path)
    # The same steps uninterrupted, on this machine as loaded as it is now:
    # a few seconds on an idle machine, and as many times longer as the load
    # makes them.
    outcome, steps, err = after_the_answer(path, answer, interrupt=False)
    assert outcome == "finished", err
    outcome, seconds, err = interrupt_after_the_answer(path, answer)
    assert outcome == "interrupted", err
    # Most signals end the call within a tenth of a second; one that comes
    # while the model's answer is read waits for that reading, which reads
    # on through a cancellation (see list_reading_cancelled): up to about a
    # third of the steps left. A step that never looked at the cancellation
    # would make the call wait for the rest of it.
    assert seconds < max(1.0, (steps - 0.5) / 2), f"{seconds:.2f} s after the signal, the steps taking {steps:.2f} s"
