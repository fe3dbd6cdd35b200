"""Reads chemical Safety Data Sheets (PDF, DOCX, XLS/XLSX/XLSM, HTML, text, web pages)
into MHLW standard JSON with a compliance report, through an LLM service; validates such JSON."""

import os
from typing import Literal

# The seven services by their exact names; any other text raises ValueError.
# A name for annotations only: the module has no such attribute at run time.
Backend = Literal["anthropic", "openai", "groq", "mistral", "cohere", "gemini", "local"]

__all__ = [
    "extract_text",
    "to_json_with_report",
    "to_json_bytes_with_report",
    "to_json_url_with_report",
    "validate_json",
]

def extract_text(path: str | os.PathLike[str], max_chars: int = 80000) -> str:
    """Extract raw text from a PDF/DOCX/XLSX/HTML/TXT file.

    Raises:
        TypeError: an argument of the wrong type (the message names it).
        OverflowError: max_chars out of range (the message names it).
        RuntimeError: the file could not be read; the message starts with the kind of failure.
    """

def to_json_with_report(
    path: str | os.PathLike[str],
    backend: Backend = "anthropic",
    api_key: str = "",
    model: str = "claude-haiku-4-5-20251001",
    lang: str | None = None,
    country: str | None = None,
    max_chars: int = 80000,
    max_tokens: int = 16384,
    correct: bool = False,
    enrich: bool = False,
) -> tuple[str, str]:
    """Convert a file to MHLW standard JSON.
    Returns (sds_json, report_json) as JSON strings.

    Raises:
        TypeError: an argument of the wrong type (the message names it).
        ValueError: backend is not one of 'anthropic', 'groq', 'local', 'gemini', 'openai', 'cohere', 'mistral'
            (exact names; refused before anything is read or sent).
        OverflowError: max_chars or max_tokens out of range (the message names it).
        RuntimeError: the conversion failed; the message starts with the kind of failure.
    """

def to_json_bytes_with_report(
    data: bytes,
    filename: str,
    backend: Backend = "anthropic",
    api_key: str = "",
    model: str = "claude-haiku-4-5-20251001",
    lang: str | None = None,
    country: str | None = None,
    max_chars: int = 80000,
    max_tokens: int = 16384,
    correct: bool = False,
) -> tuple[str, str]:
    """Convert raw bytes to MHLW standard JSON (for API / in-memory use).
    Returns (sds_json, report_json).

    Raises:
        TypeError: an argument of the wrong type (the message names it).
        ValueError: backend is not one of 'anthropic', 'groq', 'local', 'gemini', 'openai', 'cohere', 'mistral'
            (exact names; refused before anything is read or sent).
        OverflowError: max_chars or max_tokens out of range (the message names it).
        RuntimeError: the conversion failed; the message starts with the kind of failure.
    """

def to_json_url_with_report(
    url: str,
    backend: Backend = "anthropic",
    api_key: str = "",
    model: str = "claude-haiku-4-5-20251001",
    lang: str | None = None,
    country: str | None = None,
    max_chars: int = 80000,
    max_tokens: int = 16384,
    correct: bool = False,
) -> tuple[str, str]:
    """Fetch an SDS from a URL and convert to MHLW standard JSON.
    Returns (sds_json, warnings_json): the second is a JSON array of the warning texts, not a report.

    Raises:
        TypeError: an argument of the wrong type (the message names it).
        ValueError: backend is not one of 'anthropic', 'groq', 'local', 'gemini', 'openai', 'cohere', 'mistral'
            (exact names; refused before anything is read or sent).
        OverflowError: max_chars or max_tokens out of range (the message names it).
        RuntimeError: the conversion failed; the message starts with the kind of failure.
    """

def validate_json(json_text: str) -> str:
    """Validate a MHLW standard JSON (as a JSON string or Python dict serialised to string).
    Returns a JSON array of finding objects: [{"level": "HIGH", "rule": "...", "message": "..."}, ...]

    Raises:
        TypeError: an argument of the wrong type (the message names it).
        ValueError: the text is not JSON or does not read as a data sheet ("invalid JSON: ...").
    """
