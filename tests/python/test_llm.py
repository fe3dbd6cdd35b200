"""The LLM step end to end from Python: the backend "local" against a fake
OpenAI-compatible service on a free loopback port."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time
import urllib.parse
from collections.abc import Callable
from pathlib import Path
from typing import Any

import pytest

import _vormell
from fake_llm import FakeLlm, Reply, Request, answer_body
from fake_proxy import FakeProxy
from loopback import run_without_network
from unknown_names import told_at_each_spare_count

SKIPPED = ": skipped (schema mismatch — check logs for details)"


def group(request: Request) -> str:
    if request.system.startswith("You are a GHS hazard/precautionary code validator."):
        return "correct"
    if "previous extraction had schema issues" in request.user:
        return "retry"
    return "A" if "sections: Datasheet," in request.user else "B"


@pytest.fixture
def sds_file(tmp_path: Path) -> Path:
    path = tmp_path / "sds.txt"
    path.write_text("製品名: テスト液\n発行日 2024-04-01")
    return path


def serve(answers: dict[str, Reply]) -> FakeLlm:
    """A fake that answers each request by its group; it runs in a `with` block."""
    return FakeLlm(lambda r: answers[group(r)])


def test_a_document_becomes_the_models_data_sheet(sds_file: Path) -> None:
    answers = {
        "A": Reply('```json\n{"Datasheet": {"IssueDate": "2024-04-01", "VersionNo": []},'
                   ' "Identification": {"TradeProductIdentity": {"TradeNameJP": "テスト液"}},}\n```', delay=0.3),
        "B": Reply('{"Datasheet": {"IssueDate": "from B"}}', delay=0.3),
    }
    with serve(answers) as fake:
        sds, report = _vormell.to_json_with_report(
            str(sds_file), backend="local", api_key="sk-local", model="local-model", max_tokens=1000, lang="ja"
        )
    assert json.loads(report)["source_language"] == "ja"
    assert sds == (
        "{\n"
        '  "Datasheet": {\n'
        '    "IssueDate": "2024-04-01"\n'
        "  },\n"
        '  "HazardIdentification": {\n'
        '    "HazardLabelling": {\n'
        '      "SignalWord": "N/A"\n'
        "    }\n"
        "  },\n"
        '  "Identification": {\n'
        '    "TradeProductIdentity": {\n'
        '      "TradeNameJP": "テスト液"\n'
        "    }\n"
        "  }\n"
        "}"
    )
    assert len(fake.requests) == 2
    first, second = sorted(fake.requests, key=lambda r: r.received)
    assert second.received < first.answered  # the two groups were asked at once
    for r in fake.requests:
        assert r.path == "/v1/chat/completions"
        assert r.headers["authorization"] == "Bearer sk-local"
        assert r.body["model"] == "local-model"
        assert r.body["max_tokens"] == 1000
        assert r.body["temperature"] == 0
        assert r.user.startswith("This document is in Japanese. Extract ONLY these sections: ")
        # The cleaned text ends its last line with a line feed.
        assert r.user.endswith("<document>\n製品名: テスト液\n発行日 2024-04-01\n\n</document>")


def test_a_section_that_never_fits_is_a_warning(sds_file: Path) -> None:
    answers = {
        "A": Reply('{"Datasheet": null, "Identification": {"TradeProductIdentity": {"TradeNameEN": "X"}}}'),
        "B": Reply("{}"),
        "retry": Reply('{"Datasheet": "still not a record"}'),
    }
    with serve(answers) as fake:
        sds, report = _vormell.to_json_bytes_with_report(sds_file.read_bytes(), "sds.txt", backend="local")
    assert json.loads(report)["warnings"][0] == "Datasheet" + SKIPPED
    assert json.loads(sds)["Identification"] == {"TradeProductIdentity": {"TradeNameEN": "X"}}
    assert [group(r) for r in sorted(fake.requests, key=lambda r: r.received)][2] == "retry"


def test_a_refused_request_ends_the_call(sds_file: Path) -> None:
    answers = {"A": Reply("{}"), "B": Reply(status=401, body='{"error":"bad key"}')}
    with serve(answers):
        with pytest.raises(RuntimeError) as info:
            _vormell.to_json_with_report(str(sds_file), backend="local", api_key="sk-secret")
    assert str(info.value) == 'LLM API error: 401 - {"error":"bad key"}'


def test_other_python_threads_run_while_the_model_answers(sds_file: Path) -> None:
    # The model answers only once another Python thread has run 20 times
    # since it was asked: a call that held the interpreter lock while it
    # waits would keep that thread from ever doing so (the answer then comes
    # after a minute, and says so).
    asked, ticked, done = threading.Event(), threading.Event(), threading.Event()
    released_by_ticks: list[bool] = []

    def answer_once_ticked(request: Request) -> Reply:
        asked.set()
        released_by_ticks.append(ticked.wait(60))
        return Reply("{}")

    def tick() -> None:
        ticks = 0
        while not done.is_set():
            if asked.is_set():
                ticks += 1
            if ticks == 20:
                ticked.set()
            time.sleep(0.01)

    with FakeLlm(answer_once_ticked):
        ticker = threading.Thread(target=tick)
        ticker.start()
        try:
            _vormell.to_json_with_report(str(sds_file), backend="local")
        finally:
            done.set()
            ticker.join()
    assert released_by_ticks == [True, True]


SERVICE_NAMES = "'anthropic', 'groq', 'local', 'gemini', 'openai', 'cohere', 'mistral'"


@pytest.mark.parametrize("backend, path", [
    ("anthropic", "/v1/messages"),
    ("groq", "/openai/v1/chat/completions"),
    ("local", "/v1/chat/completions"),
    ("gemini", "/v1beta/openai/chat/completions"),
    ("openai", "/v1/chat/completions"),
    ("cohere", "/v2/chat"),
    ("mistral", "/v1/chat/completions"),
])
def test_every_backend_goes_to_the_test_address_on_its_own_path(sds_file: Path, backend: str, path: str) -> None:
    with FakeLlm(lambda r: Reply(status=400, body='{"error":"refused"}')) as fake:
        with pytest.raises(RuntimeError, match=r"^LLM API error: 400 - "):
            _vormell.to_json_with_report(str(sds_file), backend=backend, api_key="sk-x")
    assert fake.requests and {r.path for r in fake.requests} == {path}


@pytest.mark.parametrize("backend", ["Local", "ollama", "local ", " openai", "", "claude", "anthropic\n"])
def test_a_backend_outside_the_table_is_refused_before_anything_is_read_or_sent(sds_file: Path, backend: str) -> None:
    calls = [
        lambda: _vormell.to_json_with_report(str(sds_file), backend=backend),
        lambda: _vormell.to_json_bytes_with_report(sds_file.read_bytes(), "sds.txt", backend),
        lambda: _vormell.to_json_url_with_report("http://127.0.0.1:9/sds.html", backend=backend),
    ]
    with FakeLlm(lambda r: Reply("{}")) as fake:
        for call in calls:
            with pytest.raises(ValueError) as info:
                call()
            assert str(info.value) == f"argument 'backend': {backend!r} is not an LLM service; expected one of {SERVICE_NAMES}"
    assert fake.requests == []


# The proxy variables libcurl reads; each test sets one and clears the rest.
PROXY_VARIABLES = ["http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"]


def use_proxy(monkeypatch: pytest.MonkeyPatch, variable: str, proxy: FakeProxy) -> None:
    for name in PROXY_VARIABLES:
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv(variable, proxy.url)


@pytest.mark.parametrize("variable", ["http_proxy", "all_proxy", "ALL_PROXY"])
def test_the_local_model_is_reached_directly_whatever_proxy_the_environment_names(
        sds_file: Path, monkeypatch: pytest.MonkeyPatch, variable: str) -> None:
    # The fake takes the place of 127.0.0.1:11434 as a loopback base of its own:
    # the same rule keeps both off the proxy.
    with FakeProxy() as proxy, serve({"A": Reply("{}"), "B": Reply("{}")}) as fake:
        use_proxy(monkeypatch, variable, proxy)
        _vormell.to_json_with_report(str(sds_file), backend="local")
    assert len(fake.requests) == 2
    assert proxy.asked == []


def ask_openai_through_a_proxy(variable: str, test_variables: dict[str, str]) -> dict[str, Any]:
    """A conversion with the service's own address, the fake proxy named in
    `variable` and exactly `test_variables` of the test ones set, run where
    only loopback exists: were the proxy passed over, neither the name's
    look-up nor a connection could leave this machine. Gives the call's
    error and the request lines the proxy was sent."""
    code = f"""
        import json, os, sys
        sys.path.insert(0, {str(Path(__file__).resolve().parents[1] / "support")!r})
        import _vormell
        from fake_proxy import FakeProxy
        for name in {PROXY_VARIABLES!r} + [n for n in os.environ if n.startswith("VORMELL_TEST_")]:
            os.environ.pop(name, None)
        os.environ.update({test_variables!r})
        with FakeProxy() as proxy:
            os.environ[{variable!r}] = proxy.url
            try:
                _vormell.to_json_bytes_with_report(b"Product: test", "sds.txt", backend="openai", api_key="sk-x")
                error = ""
            except RuntimeError as e:
                error = str(e)
        print(json.dumps({{"error": error, "asked": proxy.asked}}))
        """
    result = run_without_network(code, dict(os.environ, PYTHONPATH=os.path.dirname(_vormell.__file__)))
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


@pytest.mark.parametrize("variable", ["https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"])
def test_a_remote_service_follows_the_proxy_the_environment_names(variable: str) -> None:
    # No test variable: the build acts as the release build does.
    outcome = ask_openai_through_a_proxy(variable, {})
    assert outcome["error"].startswith("HTTP error: "), outcome
    assert set(outcome["asked"]) == {"CONNECT api.openai.com:443 HTTP/1.1"}


@pytest.mark.parametrize("variable", ["https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"])
def test_while_a_test_variable_is_set_no_proxy_is_sent_a_remote_service_request(
        variable: str, refusing_address: str) -> None:
    # The proxy is on loopback, so a guard that looked only at the address
    # it connects to would let the request, and its key, through to it.
    outcome = ask_openai_through_a_proxy(variable, {"VORMELL_TEST_PUBCHEM_URL": refusing_address})
    assert outcome == {"error": "HTTP error: a test build connects to loopback addresses only", "asked": []}


# A key with a character of each kind that one of its spellings escapes, and
# those spellings: as it is, JSON-escaped and percent-encoded.
ECHOED_KEY = 'sk-echo/ab+c"d\\é=0123'
SPELLINGS = [ECHOED_KEY, json.dumps(ECHOED_KEY)[1:-1], json.dumps(ECHOED_KEY, ensure_ascii=False)[1:-1],
             urllib.parse.quote(ECHOED_KEY, safe="")]
ECHO = " ".join(SPELLINGS)
# The answer of a sound data sheet whose names the service filled with the
# key: JSON-escaped within its texts (they read as the key), and encoded.
NAMED_BY_KEY = (
    '{"Identification": {"TradeProductIdentity": {"TradeNameEN": "' + SPELLINGS[1] + " " + SPELLINGS[3] + '"}},'
    ' "HazardIdentification": {"HazardLabelling": {"HazardStatement": [{"HazardStatementCode": "H999"}]}},'
    ' "Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {'
    '"SubstanceNames": {"IupacName": "' + SPELLINGS[2] + '"}}}]}}'
)
RAW_DUMP = Path("/tmp/sds_llm_raw_error.json")


def shows_key(text: str) -> bool:
    return "sk-echo" in text or any(s in text for s in SPELLINGS)


@pytest.mark.parametrize("answers, error", [
    ({"A": Reply("not JSON at all: " + ECHO), "B": Reply("{}")}, "LLM response parse error: Invalid JSON: "),
    ({"A": Reply("{}"), "B": Reply(status=401, body='{"error": "bad key ' + ECHO + '"}')}, "LLM API error: 401 - "),
    ({"A": Reply(NAMED_BY_KEY), "B": Reply("{}"), "correct": Reply("[" + ECHO + "]")}, None),
], ids=["unparsable 200", "refusal", "names and correction of a sound 200"])
def test_the_key_is_shown_nowhere_in_any_spelling(sds_file: Path, answers: dict[str, Reply], error: str | None) -> None:
    with serve(answers):
        if error is None:
            sds, report = _vormell.to_json_with_report(str(sds_file), backend="local", api_key=ECHOED_KEY,
                                                       correct=True)
        else:
            with pytest.raises(RuntimeError) as info:
                _vormell.to_json_with_report(str(sds_file), backend="local", api_key=ECHOED_KEY)
    if error is not None:
        assert str(info.value).startswith(error)
        assert "[redacted]" in str(info.value)
        assert not shows_key(str(info.value))
        if error.startswith("LLM response parse error"):
            dump = RAW_DUMP.read_text()
            assert dump.startswith("not JSON at all: [redacted]")
            assert not shows_key(dump)
        return
    warnings = json.loads(report)["warnings"]
    assert any(w.startswith("Correction pass: LLM call failed (parse correction JSON: ") for w in warnings), warnings
    assert any(w.startswith("[SourceVerify] ") and "[redacted]" in w for w in warnings), warnings
    sheet = json.loads(sds)
    assert sheet["Identification"]["TradeProductIdentity"]["TradeNameEN"] == "[redacted] [redacted]"
    for text in [sds, report, *warnings]:
        assert not shows_key(text), text


# One conversion in a child process held to 3 GiB of address space; what it
# gave and its peak of resident memory above where it began.
CHILD = r"""
import json, os, resource, sys
if os.environ.get("VORMELL_MODULE_DIR"):
    sys.path.insert(0, os.path.abspath(os.environ["VORMELL_MODULE_DIR"]))
import _vormell

def high_water() -> int:
    # The peak of this program alone: ru_maxrss would carry the parent's over from before exec.
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM:"))

def utf8_size(text: str) -> int:
    # In slices: encoding a long text whole would take up to three bytes a
    # character at once, more than the call itself may have taken.
    step = 1 << 20
    return sum(len(text[i:i + step].encode()) for i in range(0, len(text), step))

resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))
before = high_water()
try:
    sds, report = _vormell.to_json_with_report(sys.argv[1], backend="local", correct=sys.argv[2] == "True")
    peak = high_water() - before
    outcome, output = "converted", utf8_size(sds) + utf8_size(report)
except BaseException as e:
    peak = high_water() - before
    outcome, output = f"{type(e).__name__}: {str(e)[:200]}", 0
print(json.dumps({"outcome": outcome, "output": output, "peak": peak}))
"""

MIB = 1 << 20
GIB = 1 << 30


TOO_MUCH = "RuntimeError: LLM response parse error: the answer needs more than 768 MiB of memory to read"


def composition(entries: str) -> str:
    return '{"Composition": {"CompositionAndConcentration": [' + entries + "]}}"


def wrong_cas_numbers(count: int) -> str:
    """`count` (a multiple of 100) distinct CAS numbers "FFFFF-SS-C", each with a wrong check digit, as JSON texts."""
    def weighted(n: int, first_weight: int, width: int) -> int:
        return sum((first_weight + k) * int(d) for k, d in enumerate(reversed(f"{n:0{width}d}")))
    seconds = [weighted(n, 1, 2) for n in range(100)]
    numbers: list[str] = []
    for first in range(10_000, 10_000 + count // 100):
        due = weighted(first, 3, 5)
        numbers.extend(f'"{first}-{n:02d}-{(due + seconds[n] + 1) % 10}"' for n in range(100))
    return ",".join(numbers)


# Each case's answers are made when it runs: together they would hold
# hundreds of MB from the moment the tests are collected.
def big_answers() -> list[tuple[str, Callable[[], dict[str, Reply]], str]]:
    def beside() -> dict[str, Reply]:
        body = '{"junk":[' + "0," * (25 * MIB) + '0],' + answer_body("{}")[1:]
        return {"A": Reply(body=body), "B": Reply(body=body)}

    def many() -> str:
        # A million entries of 57 bytes, the body still under the cap.
        return composition(",".join(['{"SMILES":"' + "C" * 43 + '"}'] * 1_000_000))

    def only_a(answer: Callable[[], str]) -> Callable[[], dict[str, Reply]]:
        return lambda: {"A": Reply(answer()), "B": Reply("{}")}

    def repairs() -> dict[str, Reply]:
        # One entry of four million numbers for the correction pass to repair,
        # a note each; with a correction reply scripted, the call asks for the pass.
        numbers = '{"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": [' + \
            wrong_cas_numbers(4_000_000) + "]}}}}"
        return {"A": Reply("{}"), "B": Reply(composition(numbers)), "correct": Reply("[]")}

    return [
        ("a 50 MB body with one big array beside the answer", beside, "converted"),
        ("a 57 MB answer of a million entries", only_a(many), "converted"),
        ("two answers of a million entries each", lambda: {"A": Reply(many()), "B": Reply(many())}, TOO_MUCH),
        # Three million records from 9 MB, read from the text.
        ("a 9 MB answer of three million empty entries", only_a(lambda: composition("{}," * 3_000_000 + "{}")),
         TOO_MUCH),
        # Values that are no records send the answer through its tree: 30 million of them from 60 MB.
        ("a 60 MB answer of thirty million zeros", only_a(lambda: composition("0," * 30_000_000 + "0")), TOO_MUCH),
        # Four million dates that are none, each a warning of the report.
        ("a 16 MB answer of four million warnings",
         only_a(lambda: '{"Datasheet": {"RevisionDate": [' + '"a",' * 4_000_000 + '"a"]}}'), "converted"),
        # Ten million blank dates from 30 MB: a warning each, a 660 MB report,
        # and nothing of them in the data sheet.
        ("a 30 MB answer of ten million blank dates",
         only_a(lambda: '{"Datasheet": {"RevisionDate": [' + '"",' * 10_000_000 + '""]}}'), "converted"),
        ("a 52 MB answer of four million CAS numbers to repair", repairs, "converted"),
    ]


@pytest.mark.parametrize("what, answers, outcome", big_answers(),
                         ids=["array beside", "million entries", "two answers", "empty entries", "zeros", "warnings",
                              "blank dates", "repairs"])
def test_a_large_answer_costs_at_most_a_gib_above_the_output(sds_file: Path, what: str,
                                                             answers: Callable[[], dict[str, Reply]],
                                                             outcome: str) -> None:
    replies = answers()
    correct = "correct" in replies
    with serve(replies):
        child = subprocess.run([sys.executable, "-c", CHILD, str(sds_file), str(correct)], capture_output=True,
                               text=True, timeout=300, check=False)
    assert child.returncode == 0, child.stderr
    measured = json.loads(child.stdout)
    assert measured["outcome"] == outcome, (what, measured)
    assert measured["peak"] < GIB + measured["output"], (what, measured)


def test_a_long_report_comes_whole_whatever_characters_its_pieces_hold(sds_file: Path) -> None:
    # The report reaches Python piece by piece, and a character wider than
    # any before it may first come in a late piece (here one beyond the BMP).
    dates = ["a"] * 300_000 + ["日付"] + ["b"] * 300_000 + ["\U0001F600"] + ["c"] * 10
    answer = json.dumps({"Datasheet": {"RevisionDate": dates}})
    with serve({"A": Reply(answer), "B": Reply("{}")}):
        _, report = _vormell.to_json_with_report(str(sds_file), backend="local", lang="en")
    assert len(report.encode()) > 32 * MIB
    warnings = [w for w in json.loads(report)["warnings"] if w.startswith("Datasheet.RevisionDate ")]
    assert warnings == [f"Datasheet.RevisionDate '{d}' does not look like a valid date." for d in dates]


def test_long_service_texts_are_quoted_cut(sds_file: Path) -> None:
    with serve({"A": Reply("{}"), "B": Reply(status=500, body="e" * (5 * MIB))}):
        with pytest.raises(RuntimeError) as info:
            _vormell.to_json_with_report(str(sds_file), backend="local")
    assert str(info.value) == "LLM API error: 500 - " + "e" * 2000 + f"… ({5 * MIB - 2000} bytes left out)"

    answer = json.dumps({"HazardIdentification": {"HazardLabelling": {"HazardStatement": [
        {"HazardStatementCode": "H999"}]}}})
    with serve({"A": Reply(answer), "B": Reply("{}"), "correct": Reply("[" + "r" * (5 * MIB) + "]")}):
        _, report = _vormell.to_json_with_report(str(sds_file), backend="local", correct=True)
    notes = [w for w in json.loads(report)["warnings"] if w.startswith("Correction pass: ")]
    assert len(notes) == 1 and len(notes[0]) < 2200, notes[0][:300]
    assert notes[0].endswith(" bytes left out)); H/P-code corrections skipped.")


@pytest.mark.parametrize("answer, held", [
    pytest.param(Reply(status=529, body='{"error": "busy"}'), False, id="a busy service, asked again after a pause"),
    pytest.param(Reply("{}"), True, id="an answer that does not come"),
])
def test_ctrl_c_during_a_request_raises_keyboard_interrupt(sds_file: Path, answer: Reply, held: bool) -> None:
    code = """
        import signal, sys
        sys.path.insert(0, sys.argv[1])
        import _vormell
        signal.signal(signal.SIGINT, signal.default_int_handler)
        try:
            _vormell.to_json_with_report(sys.argv[2], backend="local")
            print("finished")
        except KeyboardInterrupt:
            print("interrupted")
        except RuntimeError as e:
            print("failed:", e)
    """
    module_dir = os.path.dirname(os.path.abspath(_vormell.__file__))
    asked, released = threading.Event(), threading.Event()

    def script(request: Request) -> Reply:
        if group(request) != "A":
            return Reply("{}")
        asked.set()
        if held:
            released.wait(60)
        return answer

    with FakeLlm(script):
        child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(code), module_dir, str(sds_file)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            assert asked.wait(60), "the model was never asked"
            child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=60)
        finally:
            child.kill()
            released.set()
    assert out.strip() == "interrupted", err


def test_a_model_host_answered_unknown_is_never_taken_for_a_shortage_of_descriptors() -> None:
    # As the release build calls the service (no test variable): both groups
    # look its host up at once, each its own look-up, on a thread of the
    # library's. A group whose look-up was answered does not say that
    # descriptors ran short, whatever the other's did; one whose look-up
    # could not ask says so.
    outcomes = told_at_each_spare_count(
        '_vormell.to_json_bytes_with_report(b"Product: test", "sds.txt", backend="openai", api_key="sk-x")',
        os.path.dirname(_vormell.__file__))
    for o in outcomes:
        assert o["told"].startswith("RuntimeError: HTTP error: "), o
        short = o["told"].endswith(" (Too many open files)")
        if o["answered"] == 2:
            assert not short, o
        if o["answered"] == 0:
            assert short, o
    assert outcomes[0]["answered"] == 0, outcomes
    assert outcomes[-1] == {"spare": 12, "told": "RuntimeError: HTTP error: Could not resolve host: api.openai.com",
                            "answered": 2}, outcomes
