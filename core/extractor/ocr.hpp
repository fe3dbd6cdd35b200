// OCR of a scanned PDF: pdftoppm renders the pages, tesseract reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"

namespace vormell::extractor {

// OCR reads at most this many pages of a document.
inline constexpr std::size_t kMaxOcrPages = 100;

// The text of the pages, in page order, each followed by "\n" and pages
// parted by form feeds; a page that tesseract cannot read in either language
// set contributes nothing. Reads the first kMaxOcrPages pages at most, and no
// page after the one whose text brings the total past `max_chars`
// characters. Works in a temporary directory of its own, removed on every
// way out.
Result<std::string> ocr_pdf(std::string_view path, std::uint64_t max_chars = UINT64_MAX);

// `ocr_pdf`, with a failure of our own (an exception) as an `Extraction` error.
Result<std::string> ocr_task(const std::string& path, std::uint64_t max_chars = UINT64_MAX) noexcept;

// `tesseract IMAGE BASE -l LANG`, which writes BASE.txt.
[[nodiscard]] Result<void> run_tesseract(const std::string& image, const std::string& output_base, std::string_view lang);

// The page images (extension "png", any case) among the entries of `dir`,
// in listing order; entries that cannot be read are passed over.
std::vector<std::filesystem::path> png_pages_in_dir(std::filesystem::directory_iterator dir);

// The OCR step for a PDF whose chosen text is short: a non-blank OCR text
// replaces `chosen`, a blank one keeps it; a failure is `OcrUnavailable`
// carrying the rendered inner error.
[[nodiscard]] Result<std::string> ocr_short_text(std::string chosen, const std::string& path,
                                   std::uint64_t max_chars = UINT64_MAX);

}  // namespace vormell::extractor
