"""Web pages from Python: every address that would reach this machine, a
private network or a metadata service is refused before any connection, and
the binding offers no way around it. Nothing here opens a connection."""

from __future__ import annotations

import pytest

import _vormell

REFUSED = "Extraction failed: URL points to a private/reserved address"


def fetch(url: str) -> str:
    with pytest.raises(RuntimeError) as e:
        _vormell.to_json_url_with_report(url)
    return str(e.value)


@pytest.mark.parametrize(
    "url",
    [
        "http://127.0.0.1/",
        "http://127.0.0.1:8080/sds",
        "http://127.1/",
        "http://2130706433/",
        "http://0x7f000001/",
        "http://localhost/",
        "http://LOCALHOST:5000/",
        "http://%6c%6fcalhost/",
        "http://10.0.0.5/",
        "http://172.31.255.255/",
        "http://192.168.1.1/",
        "http://169.254.169.254/latest/meta-data/",
        "http://metadata.google.internal/computeMetadata/v1/",
        "http://metadata.goog/",
        "http://0.0.0.0/",
        "http://[::1]/",
        "http://[::]/",
        "http://[fe80::1]/",
        "http://[fd00::1]/",
        "http://[::ffff:192.168.0.1]/",
        "http://[::ffff:127.0.0.1]:8080/",
        "https://user:secret@127.0.0.1/",
    ],
)
def test_private_and_reserved_hosts_are_refused(url: str) -> None:
    assert fetch(url) == REFUSED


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
