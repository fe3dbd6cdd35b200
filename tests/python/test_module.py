"""The module's Python surface: names, signatures, documentation, and how
every argument is taken."""

import ast
import importlib
import importlib.metadata
import inspect
import os
import pathlib
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import _vormell

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from loopback import run_without_network  # noqa: E402

FUNCTIONS = [
    "extract_text",
    "to_json_with_report",
    "to_json_bytes_with_report",
    "to_json_url_with_report",
    "validate_json",
]

MODEL_DEFAULTS = (
    'backend="anthropic", api_key="", model="claude-haiku-4-5-20251001", lang=None, '
    "country=None, max_chars=80000, max_tokens=16384, correct=False"
)

SIGNATURES = {
    "extract_text": "extract_text(path, max_chars=80000)",
    "to_json_with_report": f"to_json_with_report(path, {MODEL_DEFAULTS}, enrich=False)",
    "to_json_bytes_with_report": f"to_json_bytes_with_report(data, filename, {MODEL_DEFAULTS})",
    "to_json_url_with_report": f"to_json_url_with_report(url, {MODEL_DEFAULTS})",
    "validate_json": "validate_json(json_text)",
}

TYPE_ERROR = "    TypeError: an argument of the wrong type (the message names it).\n"
CONVERSION_ERRORS = (
    "\n\nRaises:\n" + TYPE_ERROR
    + "    ValueError: backend is not one of 'anthropic', 'groq', 'local', 'gemini', 'openai', 'cohere', 'mistral'\n"
    "        (exact names; refused before anything is read or sent).\n"
    "    OverflowError: max_chars or max_tokens out of range (the message names it).\n"
    "    RuntimeError: the conversion failed; the message starts with the kind of failure."
)

# The descriptions, then the exceptions each call raises.
DOCS = {
    "extract_text": "Extract raw text from a PDF/DOCX/XLSX/HTML/TXT file.\n\nRaises:\n" + TYPE_ERROR
    + "    OverflowError: max_chars out of range (the message names it).\n"
    "    RuntimeError: the file could not be read; the message starts with the kind of failure.",
    "to_json_with_report": "Convert a file to MHLW standard JSON.\n"
    "Returns (sds_json, report_json) as JSON strings." + CONVERSION_ERRORS,
    "to_json_bytes_with_report": "Convert raw bytes to MHLW standard JSON (for API / in-memory use).\n"
    "Returns (sds_json, report_json)." + CONVERSION_ERRORS,
    "to_json_url_with_report": "Fetch an SDS from a URL and convert to MHLW standard JSON.\n"
    "Returns (sds_json, warnings_json): the second is a JSON array of the warning texts, not a report."
    + CONVERSION_ERRORS,
    "validate_json": "Validate a MHLW standard JSON (as a JSON string or Python dict serialised to string).\n"
    'Returns a JSON array of finding objects: [{"level": "HIGH", "rule": "...", "message": "..."}, ...]'
    "\n\nRaises:\n" + TYPE_ERROR
    + '    ValueError: the text is not JSON or does not read as a data sheet ("invalid JSON: ...").',
}

REPO = pathlib.Path(__file__).resolve().parents[2]
STUBS = ast.parse((REPO / "python" / "_vormell.pyi").read_text())


def test_all_lists_the_five_functions_in_order():
    assert _vormell.__all__ == FUNCTIONS
    assert [n for n in vars(_vormell) if n in FUNCTIONS] == FUNCTIONS


def test_module_defines_no_exception_class():
    assert not [v for v in vars(_vormell).values() if isinstance(v, type)]


def test_module_says_in_two_lines_what_it_does():
    assert [bool(line) for line in _vormell.__doc__.split("\n")] == [True, True]
    assert ast.get_docstring(STUBS, clean=False) == _vormell.__doc__


@pytest.mark.parametrize("name", FUNCTIONS)
def test_text_signature_and_documentation(name):
    function = getattr(_vormell, name)
    assert f"{name}{function.__text_signature__}" == SIGNATURES[name]
    assert function.__doc__ == DOCS[name]
    stub = next(f for f in STUBS.body if isinstance(f, ast.FunctionDef) and f.name == name)
    assert inspect.cleandoc(ast.get_docstring(stub, clean=False) or "") == DOCS[name]
    signature = inspect.signature(function)
    assert f"{name}{signature}".replace("'", '"') == SIGNATURES[name]
    assert all(p.kind is p.POSITIONAL_OR_KEYWORD for p in signature.parameters.values())


# ---------------------------------------------------------------------------
# Argument rules. Every case calls with arguments that make the call fail
# before any file, byte or page is read, or get refused with a TypeError /
# OverflowError from the binding.

class PathLike:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class StrSub(str):
    pass


class BytesSub(bytes):
    pass


MISSING = "missing.unknown-kind"  # refused by kind before anything is read

# (function, keyword arguments, expected exception or None, parameter the message names)
ARGUMENT_CASES = [
    # paths: str, a subclass, or an os.PathLike giving a str; no bytes
    ("extract_text", dict(path=PathLike(MISSING)), None, None),
    ("extract_text", dict(path=pathlib.Path(MISSING)), None, None),
    ("to_json_with_report", dict(path=pathlib.PurePosixPath(MISSING)), None, None),
    ("extract_text", dict(path=PathLike(b"x.pdf")), TypeError, "path"),
    ("extract_text", dict(path=b"x.pdf"), TypeError, "path"),
    ("extract_text", dict(path=None), TypeError, "path"),
    ("to_json_with_report", dict(path=1), TypeError, "path"),
    ("extract_text", dict(path=StrSub(MISSING)), None, None),
    # other text parameters take str and subclasses only
    ("to_json_bytes_with_report", dict(data=b"", filename=pathlib.Path("a.txt")), TypeError, "filename"),
    ("to_json_url_with_report", dict(url=PathLike("x")), TypeError, "url"),
    ("to_json_with_report", dict(path=MISSING, backend=None), TypeError, "backend"),
    ("to_json_with_report", dict(path=MISSING, api_key=1), TypeError, "api_key"),
    ("to_json_with_report", dict(path=MISSING, model=b"m"), TypeError, "model"),
    ("to_json_with_report", dict(path=MISSING, backend="unknown "), ValueError, "backend"),
    ("to_json_with_report", dict(path=MISSING, backend=StrSub("local")), None, None),
    ("to_json_with_report", dict(path=1, backend="unknown"), TypeError, "path"),
    ("to_json_with_report", dict(path=MISSING, backend="unknown", lang=1), ValueError, "backend"),
    ("to_json_url_with_report", dict(url=None), TypeError, "url"),
    ("to_json_bytes_with_report", dict(data=b"", filename=None), TypeError, "filename"),
    ("validate_json", dict(json_text=None), TypeError, "json_text"),
    ("validate_json", dict(json_text={"Datasheet": {}}), TypeError, "json_text"),
    # lang and country: str, subclass or None
    ("to_json_with_report", dict(path=MISSING, lang=None, country=None), None, None),
    ("to_json_with_report", dict(path=MISSING, lang="JA", country="KR"), None, None),
    ("to_json_with_report", dict(path=MISSING, lang=1), TypeError, "lang"),
    ("to_json_with_report", dict(path=MISSING, country=b"jp"), TypeError, "country"),
    # data: bytes and subclasses only
    ("to_json_bytes_with_report", dict(data=bytearray(b"x"), filename="a.txt"), TypeError, "data"),
    ("to_json_bytes_with_report", dict(data=memoryview(b"x"), filename="a.txt"), TypeError, "data"),
    ("to_json_bytes_with_report", dict(data="x", filename="a.txt"), TypeError, "data"),
    ("to_json_bytes_with_report", dict(data=BytesSub(b"x"), filename=MISSING), None, None),
    # integers by the index protocol, unsigned, bounded; out of range names the parameter
    ("extract_text", dict(path=MISSING, max_chars=0), None, None),
    ("extract_text", dict(path=MISSING, max_chars=18446744073709551615), None, None),
    ("extract_text", dict(path=MISSING, max_chars=18446744073709551616), OverflowError, "max_chars"),
    ("extract_text", dict(path=MISSING, max_chars=-1), OverflowError, "max_chars"),
    ("extract_text", dict(path=MISSING, max_chars=Index(5)), None, None),
    ("extract_text", dict(path=MISSING, max_chars=Index(-5)), OverflowError, "max_chars"),
    ("extract_text", dict(path=MISSING, max_chars=1.0), TypeError, "max_chars"),
    ("extract_text", dict(path=MISSING, max_chars="10"), TypeError, "max_chars"),
    ("to_json_with_report", dict(path=MISSING, max_tokens=0), None, None),
    ("to_json_with_report", dict(path=MISSING, max_tokens=4294967295), None, None),
    ("to_json_with_report", dict(path=MISSING, max_tokens=4294967296), OverflowError, "max_tokens"),
    ("to_json_with_report", dict(path=MISSING, max_tokens=-1), OverflowError, "max_tokens"),
    ("to_json_url_with_report", dict(url="x", max_chars=-1, max_tokens=-1), OverflowError, "max_chars"),
    ("to_json_with_report", dict(path=MISSING, max_tokens=None), TypeError, "max_tokens"),
    # flags: True, False and NumPy booleans only
    ("to_json_with_report", dict(path=MISSING, correct=True, enrich=False), None, None),
    ("to_json_with_report", dict(path=MISSING, correct=np.bool_(True)), None, None),
    ("to_json_with_report", dict(path=MISSING, enrich=np.bool_(False)), None, None),
    ("to_json_with_report", dict(path=MISSING, correct=1), TypeError, "correct"),
    ("to_json_with_report", dict(path=MISSING, enrich=0), TypeError, "enrich"),
    ("to_json_with_report", dict(path=MISSING, correct=None), TypeError, "correct"),
    ("to_json_url_with_report", dict(url="x", correct=np.int64(1)), TypeError, "correct"),
    ("to_json_bytes_with_report", dict(data=b"", filename="a.txt", correct="yes"), TypeError, "correct"),
    # the earlier of two bad arguments is named
    ("to_json_with_report", dict(path=1, correct=1), TypeError, "path"),
    ("to_json_with_report", dict(path=MISSING, model=None, correct=1), TypeError, "model"),
    ("to_json_bytes_with_report", dict(data=bytearray(), filename=1), TypeError, "data"),
]


@pytest.mark.parametrize("name, kwargs, error, param", ARGUMENT_CASES)
def test_argument_rules(name, kwargs, error, param):
    function = getattr(_vormell, name)
    if error is None:
        # accepted: whatever happens next is the route's own error, never a
        # TypeError or OverflowError of the binding
        try:
            function(**kwargs)
        except RuntimeError:
            pass
        return
    with pytest.raises(error) as info:
        function(**kwargs)
    assert type(info.value) is error
    assert f"'{param}'" in str(info.value)


@pytest.mark.parametrize(
    "call",
    [
        lambda: _vormell.extract_text(),
        lambda: _vormell.extract_text("a", 1, 2),
        lambda: _vormell.extract_text("a", path="b"),
        lambda: _vormell.extract_text("a", unknown=1),
        lambda: _vormell.to_json_bytes_with_report(b""),
        lambda: _vormell.validate_json(),
        # matching comes before any value is looked at
        lambda: _vormell.to_json_with_report(1, correct=1, nonsense=True),
    ],
)
def test_argument_matching_errors_are_type_errors(call):
    with pytest.raises(TypeError):
        call()


def test_every_parameter_is_taken_by_position_too():
    with pytest.raises(TypeError, match="'enrich'"):
        _vormell.to_json_with_report(MISSING, "anthropic", "", "m", None, None, 10, 10, False, 1)
    with pytest.raises(TypeError, match="'correct'"):
        _vormell.to_json_bytes_with_report(b"", MISSING, "anthropic", "", "m", None, None, 1, 1, 1)


def test_a_path_object_names_the_file_read(tmp_path):
    (tmp_path / "a.txt").write_text("Product: test\n", encoding="utf-8")
    assert _vormell.extract_text(tmp_path / "a.txt") == "Product: test\n"
    assert _vormell.extract_text(PathLike(str(tmp_path / "a.txt"))) == "Product: test\n"


def test_an_error_of_fspath_itself_passes_unchanged():
    class Broken:
        def __fspath__(self):
            raise KeyError("no path")

    with pytest.raises(KeyError):
        _vormell.extract_text(Broken())


def test_lone_surrogate_raises_the_encoding_error():
    with pytest.raises(UnicodeEncodeError):
        _vormell.extract_text("\ud800.txt")


def test_route_errors_are_runtime_errors_with_the_error_text():
    with pytest.raises(RuntimeError) as info:
        _vormell.extract_text("document")
    assert str(info.value) == "Unsupported file format: (no extension)"


# ---------------------------------------------------------------------------
# Process-wide behaviour, each in a fresh interpreter.

def run_python(code):
    env = dict(os.environ)
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        capture_output=True, text=True, timeout=120, env=env,
    )


def test_second_initialisation_raises_import_error():
    result = run_python(
        """
        import sys, importlib
        import _vormell
        del sys.modules["_vormell"]
        try:
            importlib.import_module("_vormell")
        except ImportError:
            print("refused")
        """
    )
    assert result.stdout.strip() == "refused", result.stderr


def test_reimport_without_removal_gives_the_same_module():
    assert importlib.import_module("_vormell") is _vormell


def test_calls_release_the_interpreter_lock(tmp_path):
    # One thread blocks in extract_text opening a FIFO for reading; the other
    # can only open it for writing if the first released the lock.
    fifo = tmp_path / "blocked.txt"
    os.mkfifo(fifo)
    result = run_python(
        f"""
        import errno, os, threading, time, _vormell
        outcome = []
        def reader():
            try:
                outcome.append(_vormell.extract_text({str(fifo)!r}))
            except RuntimeError as e:
                outcome.append(e)
        t = threading.Thread(target=reader)
        t.start()
        deadline = time.monotonic() + 30
        while t.is_alive() and time.monotonic() < deadline:
            try:
                fd = os.open({str(fifo)!r}, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno != errno.ENXIO:
                    raise
                time.sleep(0.01)
                continue
            os.write(fd, "Product: test\\n".encode())
            os.close(fd)
            break
        t.join(30)
        print("finished" if not t.is_alive() else "stuck")
        """
    )
    assert result.stdout.strip() == "finished", result.stderr


def test_two_threads_call_at_once():
    errors = []
    results = []

    def work(i):
        try:
            for _ in range(50):
                try:
                    _vormell.extract_text(f"file{i}.unknown")
                except RuntimeError as e:
                    results.append(str(e))
                try:
                    results.append(_vormell.validate_json("{}"))
                except ValueError as e:
                    results.append(str(e))
        except BaseException as e:  # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(60)
    assert not errors
    assert len(results) == 200
    assert {r for r in results if r.startswith("Unsupported")} == {
        "Unsupported file format: unknown"
    }


def test_the_guard_follows_the_test_variables_call_by_call():
    # A test build holds a call to loopback while a VORMELL_TEST_* variable is
    # set, and acts as the release build while none is. The proxy named here
    # lies outside loopback, so the guard refuses it; unguarded, the call
    # tries to reach it, and fails, in a network namespace of its own that has
    # no network at all: nothing can leave the machine either way.
    code = """
        import os, _vormell
        for name in ("no_proxy", "NO_PROXY"):
            os.environ.pop(name, None)
        os.environ["https_proxy"] = "http://192.0.2.1:9"
        def attempt():
            try:
                _vormell.to_json_bytes_with_report(b"Product: test", "sds.txt", backend="openai", api_key="sk-x")
            except RuntimeError as e:
                return str(e)
        for name in [n for n in os.environ if n.startswith("VORMELL_TEST_")]:
            del os.environ[name]
        print(attempt())
        os.environ["VORMELL_TEST_ANYTHING"] = ""
        print(attempt())
        del os.environ["VORMELL_TEST_ANYTHING"]
        print(attempt())
        """
    result = run_without_network(code, dict(os.environ, PYTHONPATH=os.path.dirname(_vormell.__file__)))
    assert result.returncode == 0, result.stderr
    guarded = "HTTP error: a test build connects to loopback addresses only"
    unguarded, held, again = result.stdout.splitlines()
    assert held == guarded
    for line in (unguarded, again):
        assert line.startswith("HTTP error: ") and "192.0.2.1" in line and guarded not in line, line


@pytest.mark.skipif("VORMELL_MODULE_DIR" in os.environ, reason="module not from an installed wheel")
def test_the_installed_test_build_says_so_by_its_version():
    assert importlib.metadata.version("vormell").endswith("+tests")


STUB_USE = """
import pathlib
import _vormell
text: str = _vormell.extract_text("a.pdf")
text = _vormell.extract_text(pathlib.Path("a.pdf"))
pair: tuple[str, str] = _vormell.to_json_with_report("a.pdf", lang=None, correct=True)
pair = _vormell.to_json_bytes_with_report(b"", "a.pdf", max_tokens=10)
pair = _vormell.to_json_url_with_report("https://example.com/", backend="local")
found: str = _vormell.validate_json("{}")
"""

STUB_MISUSE = """
import _vormell
_vormell.extract_text(b"a.pdf")
_vormell.to_json_bytes_with_report(bytearray(), "a.pdf")
n: int = _vormell.validate_json("{}")
_vormell.to_json_with_report("a.pdf", backend="Local")
"""


def test_type_stubs_check_with_mypy(tmp_path):
    stubs = tmp_path / "stubs"
    stubs.mkdir()
    (stubs / "_vormell.pyi").write_text((REPO / "python" / "_vormell.pyi").read_text())
    good, bad = tmp_path / "good.py", tmp_path / "bad.py"
    good.write_text(STUB_USE)
    bad.write_text(STUB_MISUSE)
    env = dict(os.environ, MYPYPATH=str(stubs))
    mypy = [sys.executable, "-m", "mypy", "--strict", "--no-incremental",
            "--cache-dir", str(tmp_path / "cache")]
    ok = subprocess.run(mypy + [str(good)], capture_output=True, text=True, cwd=tmp_path, env=env)
    assert ok.returncode == 0, ok.stdout + ok.stderr
    refused = subprocess.run(mypy + [str(bad)], capture_output=True, text=True, cwd=tmp_path, env=env)
    assert refused.stdout.count("error:") == 4, refused.stdout


@pytest.mark.skipif("VORMELL_MODULE_DIR" in os.environ, reason="module not from an installed wheel")
def test_installed_wheel_carries_the_stubs():
    site = pathlib.Path(_vormell.__file__).parent
    for name in ("_vormell.pyi", "_vormell-stubs/__init__.pyi"):
        assert (site / name).is_file(), name
    # In the root of site-packages such a marker belongs to no package, and
    # another wheel that did the same would clash with it.
    assert not (site / "py.typed").exists()
    assert (site / "_vormell.pyi").read_text() == (REPO / "python" / "_vormell.pyi").read_text()
