// Document text: the entries of the extractor room used by the routes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.hpp"
#include "core/extractor/pdf.hpp"

namespace vormell::extractor {

// The text of the document at `path`, its kind taken from the path, cleaned
// and cut to `max_chars` characters. May be empty. `ocr_warning`, when
// given, gets the report's word on a text that OCR read only in part or
// not at all (`PdfReading::warning`).
[[nodiscard]] Result<std::string> extract_file_text(std::string_view path, std::uint64_t max_chars,
                                                    std::optional<std::string>* ocr_warning = nullptr);

// The same for a document held in memory, its kind taken from `suffix` ("" or
// "." and the extension as `detect_input_kind_of_suffix` reads it). The kind
// and the size limit are tested before anything is made of the bytes.
[[nodiscard]] Result<std::string> extract_bytes_text(std::string_view data, std::string_view suffix,
                                                     std::uint64_t max_chars,
                                                     std::optional<std::string>* ocr_warning = nullptr);

// The text of the PDF file `pdf`, not yet cleaned or cut: the better of its
// two text layers, or the OCR of its page images when it is a scan (which
// reads no page after the one that brings it past `max_chars`).
[[nodiscard]] Result<std::string> extract_pdf_text(const PdfSource& pdf, std::uint64_t max_chars,
                                                   std::optional<std::string>* ocr_warning = nullptr);

}  // namespace vormell::extractor
