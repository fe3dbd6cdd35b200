"""A loopback fake of an OpenAI-compatible chat-completions service for the
Python tests: it listens on a free port of 127.0.0.1, answers each request
from the test's script, serves requests at once on threads of their own, and
records what it was sent.

A module built for the tests sends the requests of every backend to the
address in VORMELL_TEST_LLM_URL, each on its service's own path; while the
fake runs (its `with` block), that setting names it. Nothing needs port 11434,
where the backend "local" goes outside the tests."""

from __future__ import annotations

import json
import os
import time
from dataclasses import dataclass, field
from typing import Callable

from loopback import LoopbackServer, QuietHandler

LLM_URL = "VORMELL_TEST_LLM_URL"


@dataclass
class Request:
    path: str
    headers: dict[str, str]
    body: dict
    received: float
    answered: float = 0.0

    @property
    def system(self) -> str:
        return self.body["messages"][0]["content"]

    @property
    def user(self) -> str:
        return self.body["messages"][1]["content"]


@dataclass
class Reply:
    content: str | None = None  # the model's text, or None for the raw body below
    status: int = 200
    body: str = ""
    delay: float = 0.0


def answer_body(content: str) -> str:
    return json.dumps(
        {"choices": [{"index": 0, "message": {"role": "assistant", "content": content}, "finish_reason": "stop"}]}
    )


@dataclass
class FakeLlm(LoopbackServer):
    script: Callable[[Request], Reply]
    requests: list[Request] = field(default_factory=list)

    def __enter__(self) -> "FakeLlm":
        fake = self

        class Handler(QuietHandler):
            def do_POST(self) -> None:  # noqa: N802 - the server's name
                length = int(self.headers.get("Content-Length", "0"))
                raw = self.rfile.read(length)
                request = Request(self.path, {k.lower(): v for k, v in self.headers.items()}, json.loads(raw), time.monotonic())
                reply = fake.script(request)
                time.sleep(reply.delay)
                body = (answer_body(reply.content) if reply.content is not None else reply.body).encode()
                request.answered = time.monotonic()
                fake.requests.append(request)
                self.send_json(reply.status, body)

        self.serve(("127.0.0.1", 0), Handler)
        self._outer = os.environ.get(LLM_URL)
        os.environ[LLM_URL] = self.url
        return self

    def __exit__(self, *exc: object) -> None:
        if self._outer is None:
            os.environ.pop(LLM_URL, None)
        else:
            os.environ[LLM_URL] = self._outer
        super().__exit__(*exc)
