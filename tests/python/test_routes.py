"""What the three conversion routes do before their LLM step."""

import os
import subprocess
import sys
import textwrap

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
    # Text is read and goes on to the model step; the request goes to the
    # tests' refusing port, so the call ends with the request's error.
    with pytest.raises(RuntimeError) as info:
        _vormell.to_json_bytes_with_report("製品名: テスト\n".encode(), "SDS.TXT", backend="local")
    assert str(info.value).startswith("HTTP error: ")
    assert os.listdir(private_tmpdir) == []


def test_bytes_route_refuses_by_kind_and_size_before_it_copies_or_writes_anything(private_tmpdir):
    # In a child, whose peak memory is its own: past the limit of every kind,
    # the bytes are neither copied nor written out before the refusal.
    code = textwrap.dedent("""
        import resource, _vormell
        data = b"x" * (500 * 1048576 + 1)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        for name in ("sds.exe", "SDS.PDF", "sds.docx", "sds.xlsx", "sds.txt"):
            try:
                _vormell.to_json_bytes_with_report(data, name)
            except RuntimeError as e:
                print(e)
        print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
    """)
    env = dict(os.environ, PYTHONPATH=os.path.dirname(_vormell.__file__))
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120, env=env)
    assert child.returncode == 0, child.stderr
    *messages, grown_kib = child.stdout.splitlines()
    too_large = "Extraction failed: input file too large (524288001 bytes, limit {} MB)"
    assert messages == ["Unsupported file format: exe"] + [too_large.format(500)] * 3 + [too_large.format(100)]
    assert int(grown_kib) < 64 * 1024
    assert os.listdir(private_tmpdir) == []


def test_document_route_refuses_blank_text(tmp_path):
    path = tmp_path / "blank.txt"
    path.write_text(" \t\n\u00a0\n")
    with pytest.raises(RuntimeError) as info:
        _vormell.to_json_with_report(str(path), enrich=True)
    assert str(info.value) == "Extraction failed: No text extracted — document may be image-only or empty"
