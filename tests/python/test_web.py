"""Web pages from Python: every address that would reach this machine, a
private network, a metadata service or any other special-purpose range is
refused before any connection, and the binding offers no way around it.
Listeners on 127.0.0.1 and ::1 show that nothing connected."""

from __future__ import annotations

import json
import os
import socket
from collections.abc import Iterator
from pathlib import Path

import pytest

import _vormell
from loopback import run_where_names_are_unknown
from unknown_names import told_at_each_spare_count

SUPPORT = str(Path(__file__).resolve().parents[1] / "support")

REFUSED = "Extraction failed: URL points to a private/reserved address"


def fetch(url: str) -> str:
    with pytest.raises(RuntimeError) as e:
        _vormell.to_json_url_with_report(url)
    return str(e.value)


class Listeners:
    """A listening socket on each loopback address. A connection attempt
    completes in the kernel's queue whether or not it is accepted, so an
    empty queue after a call proves that the call connected to neither."""

    def __init__(self) -> None:
        self.sockets: dict[str, socket.socket] = {}
        for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
            s = socket.socket(family, socket.SOCK_STREAM)
            s.bind((host, 0))
            s.listen(16)
            s.setblocking(False)
            self.sockets[host] = s
        self.v4 = self.sockets["127.0.0.1"].getsockname()[1]
        self.v6 = self.sockets["::1"].getsockname()[1]

    def connected(self) -> list[str]:
        seen: list[str] = []
        for host, s in self.sockets.items():
            try:
                s.accept()[0].close()
                seen.append(host)
            except BlockingIOError:
                pass
        return seen

    def close(self) -> None:
        for s in self.sockets.values():
            s.close()


@pytest.fixture(scope="module")
def listeners() -> Iterator[Listeners]:
    found = Listeners()
    # The probe sees a connection when there is one.
    for host, port in (("127.0.0.1", found.v4), ("::1", found.v6)):
        socket.create_connection((host, port)).close()
    assert sorted(found.connected()) == ["127.0.0.1", "::1"]
    yield found
    found.close()


# {v4} and {v6}: the ports of the listeners on 127.0.0.1 and ::1.
REFUSED_URLS = [
    # This machine, in every notation the parser reads.
    "http://127.0.0.1:{v4}/",
    "http://127.0.0.1:{v4}/sds",
    "http://127.1:{v4}/",
    "http://127.0.0.1.:{v4}/",
    "http://2130706433:{v4}/",
    "http://0x7f000001:{v4}/",
    "http://0x7f.1:{v4}/",
    "http://0177.0.0.1:{v4}/",
    "http://017700000001:{v4}/",
    "http://%31%32%37.0.0.1:{v4}/",
    "http://\uff11\uff12\uff17\uff0e\uff10\uff0e\uff10\uff0e\uff11:{v4}/",
    "https://user:secret@127.0.0.1:{v4}/",
    "http://0.0.0.0:{v4}/",
    "http://0:{v4}/",
    "http://[::ffff:127.0.0.1]:{v4}/",
    "http://[::ffff:7f00:1]:{v4}/",
    "http://[::127.0.0.1]:{v4}/",
    "http://[64:ff9b::127.0.0.1]:{v4}/",
    "http://[64:ff9b:1::7f00:1]:{v4}/",
    "http://[2002:7f00:1::]:{v4}/",
    "http://[2001::80ff:fffe]:{v4}/",
    "http://[::1]:{v6}/",
    "http://[0:0:0:0:0:0:0:1]:{v6}/",
    "http://[::]:{v6}/",
    # Names of this machine and of metadata services.
    "http://localhost:{v4}/",
    "http://localhost.:{v6}/",
    "http://LOCALHOST:{v4}/",
    "http://LocalHost.:{v4}/",
    "http://%6c%6fcalhost:{v4}/",
    "http://metadata.google.internal/computeMetadata/v1/",
    "http://metadata.google.internal./computeMetadata/v1/",
    "http://metadata.goog/",
    # Private, shared, link-local, documentation, benchmarking, multicast and
    # reserved networks, and the IPv6 forms that carry them.
    "http://10.0.0.5/",
    "http://172.31.255.255/",
    "http://192.168.1.1/",
    "http://100.100.100.200/latest/meta-data/",
    "http://169.254.169.254/latest/meta-data/",
    "http://0xa9fea9fe/",
    "http://192.0.0.8/",
    "http://192.0.2.1/",
    "http://0xc0000201/",
    "http://3221225985/",
    "http://192.0.513/",
    "http://192.88.99.1/",
    "http://198.18.0.1/",
    "http://198.51.100.1/",
    "http://203.0.113.1/",
    "http://224.0.0.251/",
    "http://240.0.0.1/",
    "http://255.255.255.255/",
    "http://[fe80::1]/",
    "http://[fd00::1]/",
    "http://[fec0::1]/",
    "http://[ff02::1]/",
    "http://[100::1]/",
    "http://[2001:db8::1]/",
    "http://[::ffff:192.168.0.1]/",
    "http://[::ffff:c000:201]/",
    "http://[::c000:201]/",
    "http://[64:ff9b::a9fe:a9fe]/",
    "http://[2002:c000:201::1]/",
    "http://[2001:0:4136:e378:8000:63bf:3fff:fdfe]/",
]


@pytest.mark.parametrize("url", REFUSED_URLS)
def test_private_and_reserved_hosts_are_refused_before_any_connection(url: str, listeners: Listeners) -> None:
    assert fetch(url.format(v4=listeners.v4, v6=listeners.v6)) == REFUSED
    assert listeners.connected() == []


@pytest.mark.parametrize(
    ("url", "message"),
    [
        ("example.com/sds.html", "Extraction failed: Invalid URL: relative URL without a base"),
        ("http://exa mple.com/", "Extraction failed: Invalid URL: invalid domain character"),
        ("http://example.com:99999/", "Extraction failed: Invalid URL: invalid port number"),
        ("http://1.2.3.4.5/", "Extraction failed: Invalid URL: invalid IPv4 address"),
        ("http://[::1/", "Extraction failed: Invalid URL: invalid IPv6 address"),
        ("http://", "Extraction failed: Invalid URL: empty host"),
        ("data:text/html,<p>SDS</p>", "Extraction failed: URL has no host"),
        ("file:///etc/passwd", "Extraction failed: URL has no host"),
        (
            "ftp://files.example/sds.html",
            "Extraction failed: HTTP GET failed: builder error for url (ftp://files.example/sds.html)",
        ),
    ],
)
def test_urls_that_cannot_be_fetched_say_why(url: str, message: str) -> None:
    assert fetch(url) == message


def test_file_route_sends_urls_to_the_web_route() -> None:
    with pytest.raises(RuntimeError) as e:
        _vormell.extract_text("http://127.0.0.1/sds.html")
    assert str(e.value) == "Extraction failed: Use extract_text_from_url() for URL inputs"


def fetched_where_a_name_server_notes_every_query(urls: list[str]) -> dict[str, object]:
    """The errors of fetching `urls` in a network and mount namespace of
    their own: loopback up, an empty /etc/hosts, and a name server on that
    namespace's 127.0.0.1:53 that notes every name asked and answers that
    there is no such name. The build is held: the test variables are set."""
    code = f"""
        import json, sys
        sys.path.insert(0, {SUPPORT!r})
        import _vormell
        from unknown_names import UnknownNames

        names = UnknownNames()
        errors = {{}}
        for url in {urls!r}:
            try:
                _vormell.to_json_url_with_report(url)
                errors[url] = ""
            except RuntimeError as e:
                errors[url] = str(e)
        print(json.dumps({{"errors": errors, "asked": names.names()}}))
        """
    result = run_where_names_are_unknown(code, dict(os.environ, PYTHONPATH=os.path.dirname(_vormell.__file__)))
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def test_this_machines_names_are_refused_without_a_look_up() -> None:
    urls = ["http://localhost/", "http://foo.localhost/", "http://a.b.localhost:8080/sds", "http://foo.localhost./"]
    outcome = fetched_where_a_name_server_notes_every_query(urls)
    assert outcome == {"errors": {url: REFUSED for url in urls}, "asked": []}


def test_a_name_answered_unknown_is_never_taken_for_a_shortage_of_descriptors() -> None:
    # As the release build fetches (no test variable): the look-up is the
    # system's, its one query answered at once. It says that descriptors ran
    # short exactly where it could not ask, whatever number is left free.
    outcomes = told_at_each_spare_count('_vormell.to_json_url_with_report("http://no-such-host.invalid/")',
                                        os.path.dirname(_vormell.__file__))
    for o in outcomes:
        assert o["told"].startswith(
            "RuntimeError: Extraction failed: HTTP GET failed: error sending request for url"
            " (http://no-such-host.invalid/): could not resolve host: Name or service not known"), o
        assert o["told"].endswith(" (Too many open files)") == (o["answered"] == 0), o
    assert outcomes[0]["answered"] == 0 and outcomes[-1]["answered"] == 1, outcomes
