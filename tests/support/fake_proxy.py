"""A loopback fake of an HTTP proxy for the Python tests: it listens on a free
port of 127.0.0.1, records the request line of everything it is asked to
carry (a "CONNECT host:443" tunnel or a plain request with its whole URL),
and refuses it with 403, so that nothing it is asked goes any further."""

from __future__ import annotations

from dataclasses import dataclass, field

from loopback import LoopbackServer, QuietHandler


@dataclass
class FakeProxy(LoopbackServer):
    asked: list[str] = field(default_factory=list)

    def __enter__(self) -> "FakeProxy":
        fake = self

        class Handler(QuietHandler):
            def refuse(self) -> None:
                fake.asked.append(self.requestline)
                self.rfile.read(int(self.headers.get("Content-Length", "0")))
                self.close_connection = True
                self.send_json(403, b'{"error": "a test proxy carries nothing"}')

            do_CONNECT = do_GET = do_POST = refuse  # noqa: N815 - the server's names

        self.serve(("127.0.0.1", 0), Handler)
        return self
