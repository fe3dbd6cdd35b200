"""Safety Data Sheets to MHLW standard JSON, and validation of such JSON."""

__all__ = [
    "extract_text",
    "to_json_with_report",
    "to_json_bytes_with_report",
    "to_json_url_with_report",
    "validate_json",
]

def extract_text(path: str, max_chars: int = 80000) -> str:
    """Extract raw text from a PDF/DOCX/XLSX/HTML/TXT file."""

def to_json_with_report(
    path: str,
    backend: str = "anthropic",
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
    Returns (sds_json, report_json) as JSON strings."""

def to_json_bytes_with_report(
    data: bytes,
    filename: str,
    backend: str = "anthropic",
    api_key: str = "",
    model: str = "claude-haiku-4-5-20251001",
    lang: str | None = None,
    country: str | None = None,
    max_chars: int = 80000,
    max_tokens: int = 16384,
    correct: bool = False,
) -> tuple[str, str]:
    """Convert raw bytes to MHLW standard JSON (for API / in-memory use).
    Returns (sds_json, report_json)."""

def to_json_url_with_report(
    url: str,
    backend: str = "anthropic",
    api_key: str = "",
    model: str = "claude-haiku-4-5-20251001",
    lang: str | None = None,
    country: str | None = None,
    max_chars: int = 80000,
    max_tokens: int = 16384,
    correct: bool = False,
) -> tuple[str, str]:
    """Fetch an SDS from a URL and convert to MHLW standard JSON.
    Returns (sds_json, report_json)."""

def validate_json(json_text: str) -> str:
    """Validate a MHLW standard JSON (as a JSON string or Python dict serialised to string).
    Returns a JSON array of finding objects: [{"level": "HIGH", "rule": "...", "message": "..."}, ...]"""
