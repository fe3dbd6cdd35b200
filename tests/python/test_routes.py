"""What the three conversion routes do before their LLM step."""

import os
import socket

import pytest

import _vormell


@pytest.fixture
def private_tmpdir(tmp_path, monkeypatch):
    """The system temporary directory, pointed at an empty folder of the test's."""
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    return tmp_path


@pytest.mark.parametrize(
    "filename, data, message",
    [
        ("README", b"x", "Unsupported file format: (no extension)"),
        (".pdf", b"x", "Unsupported file format: (no extension)"),
        ("data.tar.gz", b"x", "Unsupported file format: gz"),
        ("name.", b"x", "Unsupported file format: "),
        ("a.txt", b"", "Extraction failed: No text extracted — document may be image-only or empty"),
        ("A.TXT", " \n\u3000\n".encode(), "Extraction failed: No text extracted — document may be image-only or empty"),
        ("../../outside/a.txt", b"", "Extraction failed: No text extracted — document may be image-only or empty"),
        ("..", b"x", "Unsupported file format: (no extension)"),
        ("a.txt/..", b"x", "Unsupported file format: (no extension)"),
        ("dir.txt/README", b"x", "Unsupported file format: (no extension)"),
        ("/home/user/.bashrc", b"x", "Unsupported file format: (no extension)"),
        ("", b"x", "Unsupported file format: (no extension)"),
        ("x.ÄBC", b"x", "Unsupported file format: Äbc"),
        ("x.PDF/../y.EXE", b"x", "Unsupported file format: exe"),
    ],
)
def test_bytes_route_errors_and_no_file_left_behind(private_tmpdir, filename, data, message):
    with pytest.raises(RuntimeError) as info:
        _vormell.to_json_bytes_with_report(data, filename)
    assert str(info.value) == message
    assert os.listdir(private_tmpdir) == []


def test_bytes_route_reads_the_document_by_its_suffix(private_tmpdir):
    # Text is read and goes on to the model step; nothing listens where the
    # request goes, so the call ends with the request's error.
    with socket.socket() as probe:
        if probe.connect_ex(("127.0.0.1", 11434)) == 0:
            pytest.skip("a server listens on 127.0.0.1:11434")
    with pytest.raises(RuntimeError) as info:
        _vormell.to_json_bytes_with_report("製品名: テスト\n".encode(), "SDS.TXT", backend="local")
    assert str(info.value).startswith("HTTP error: ")
    assert os.listdir(private_tmpdir) == []


def test_document_route_refuses_blank_text(tmp_path):
    path = tmp_path / "blank.txt"
    path.write_text(" \t\n\u00a0\n")
    with pytest.raises(RuntimeError) as info:
        _vormell.to_json_with_report(str(path), enrich=True)
    assert str(info.value) == "Extraction failed: No text extracted — document may be image-only or empty"
