/*
 * Turns a ConvertError into its user-facing text by putting a fixed prefix for its kind before the
 * detail. Also turns errno values into the system's text, alone or after the name of the failed
 * call.
 */
#include "core/base/error.hpp"

#include <cstring>

namespace vormell {

std::string ConvertError::message() const {
  const char* prefix = "";
  switch (kind) {
    case ErrorKind::Io: prefix = "IO error: "; break;
    case ErrorKind::Json: prefix = "JSON error: "; break;
    case ErrorKind::Http: prefix = "HTTP error: "; break;
    case ErrorKind::Extraction: prefix = "Extraction failed: "; break;
    case ErrorKind::Docx: prefix = "DOCX error: "; break;
    case ErrorKind::UnsupportedFormat: prefix = "Unsupported file format: "; break;
    case ErrorKind::Config: prefix = "Configuration error: "; break;
    // LlmApi builds its whole text here and returns. With status 0 (an answer not taken) no number
    // is shown. Otherwise it reads "LLM API error: 429 - body".
    case ErrorKind::LlmApi:
      if (status == 0) return "LLM API error: " + detail;
      return "LLM API error: " + std::to_string(status) + " - " + detail;
    case ErrorKind::LlmParse: prefix = "LLM response parse error: "; break;
    case ErrorKind::OcrUnavailable: prefix = "PDF appears to be image-only (OCR unavailable): "; break;
    case ErrorKind::Cancelled: prefix = "Cancelled: "; break;
  }
  // Every kind other than LlmApi ends here. Each case above sets a prefix, so none is left empty.
  return prefix + detail;
}

std::string convert_error_message(const ConvertError& error) { return error.message(); }

std::string system_error_text(int error) {
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not live in `buffer`.
  return ::strerror_r(error, buffer, sizeof buffer);
}

std::string call_error_text(std::string_view call, int error) {
  return std::string(call) + ": " + system_error_text(error);
}

}  // namespace vormell
