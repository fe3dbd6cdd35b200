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
    import os, signal, sys
    sys.path.insert(0, sys.argv[1])
    import _vormell
    signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        _vormell.to_json_with_report(sys.argv[2], backend="local", correct=True)
        outcome = "finished"
    except KeyboardInterrupt:
        outcome = "interrupted"
    used = os.times()
    print(outcome, used.user + used.system)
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


def cpu_seconds(pid: int) -> float:
    """The CPU time a process has used so far, all its threads together."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def after_the_answer(path: Path, answer: str, interrupt: bool) -> tuple[str, float, float, str]:
    """Converts `path` in a child process and gives how the call ended, the
    CPU seconds the child used from the model's answer to that end, those it
    used after the signal, and its standard error. With `interrupt`, the
    child gets SIGINT half a second after the answer went out. CPU time, not
    wall time: the machine's other load changes how long the steps take, not
    how much work they are."""
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    with serve({"A": Reply(answer), "B": Reply("{}")}) as fake:
        child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(CTRL_C_CALLER), module_dir, str(path)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 60
            while not any(group(r) == "A" for r in fake.requests) and time.monotonic() < deadline:
                time.sleep(0.01)
            assert any(group(r) == "A" for r in fake.requests), "the model was never asked"
            at_answer = at_signal = cpu_seconds(child.pid)
            if interrupt:
                time.sleep(0.5)
                at_signal = cpu_seconds(child.pid)
                child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=600)
        finally:
            child.kill()
    outcome, at_end = out.split()
    return outcome, float(at_end) - at_answer, float(at_end) - at_signal, err


def interrupt_after_the_answer(path: Path, answer: str) -> tuple[str, float, float, str]:
    """`after_the_answer` with the signal."""
    return after_the_answer(path, answer, interrupt=True)


def test_ctrl_c_stops_a_conversion_soon_after_the_answer(tmp_path: Path):
    path, answer = big_sheet(tmp_path)
    # The same steps uninterrupted: a few seconds of CPU.
    outcome, steps, _, err = after_the_answer(path, answer, interrupt=False)
    assert outcome == "finished", err
    outcome, since_answer, seconds, err = interrupt_after_the_answer(path, answer)
    assert outcome == "interrupted", err
    left = steps - (since_answer - seconds)  # what the steps had left at the signal
    # Most signals end the call within a tenth of a second; one that comes
    # while the model's answer is read waits for that reading, which reads
    # on through a cancellation (see list_reading_cancelled): up to about a
    # third of the steps left. A step that never looked at the cancellation
    # would make the call wait for the rest of it.
    assert seconds < max(1.0, left / 2), f"{seconds:.2f} s of CPU after the signal, the steps {left:.2f} s from their end"
