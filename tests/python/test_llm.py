"""The LLM step end to end from Python: the backend "local" against a fake
OpenAI-compatible service on a free loopback port."""

from __future__ import annotations

import json
import threading
import time
from pathlib import Path

import pytest

import _vormell
from fake_llm import FakeLlm, Reply, Request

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
    answers = {"A": Reply("{}", delay=0.8), "B": Reply("{}", delay=0.8)}
    ticks = 0
    done = threading.Event()

    def tick() -> None:
        nonlocal ticks
        while not done.is_set():
            ticks += 1
            time.sleep(0.01)

    with serve(answers):
        ticker = threading.Thread(target=tick)
        ticker.start()
        try:
            _vormell.to_json_with_report(str(sds_file), backend="local")
        finally:
            done.set()
            ticker.join()
    assert ticks > 20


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
