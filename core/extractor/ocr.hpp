// OCR of a scanned PDF: pdftoppm renders the pages, tesseract reads them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/temp.hpp"
#include "core/extractor/pdf.hpp"

namespace vormell::extractor {

// OCR reads at most this many pages of a document.
inline constexpr std::size_t kMaxOcrPages = 100;

// What OCR read of a document: the text of its pages, in page order, each
// followed by "\n" and pages parted by form feeds, where a page that
// tesseract cannot read in either language set contributes nothing; and,
// when it read none of them, why (its failure on the first page: "tesseract
// not found (...). Install: ...", "tesseract could not be started (...)",
// "tesseract exited with ... (lang=eng; ...)").
struct OcrText {
  std::string text;
  std::optional<ConvertError> unread;
};

// The OCR of `pdf`. Reads the first kMaxOcrPages pages at most, and no page
// after the one whose text brings the total past `max_chars` characters.
// Makes no file that has a name: images and texts stay in memory and in the
// programs' standard streams. Fails when a page cannot be rendered; a
// cancelled call gives the cancellation error.
Result<OcrText> ocr_pdf(const PdfSource& pdf, std::uint64_t max_chars = UINT64_MAX);

// `ocr_pdf`, with a failure of our own (an exception) as an `Extraction` error.
Result<OcrText> ocr_task(const PdfSource& pdf, std::uint64_t max_chars = UINT64_MAX) noexcept;

// `tesseract stdin stdout -l LANG` with the file `image` as its standard
// input, which it reads whole whatever the descriptor's offset: the text it
// printed. `running`: as `ChildOptions::running`.
[[nodiscard]] Result<std::string> run_tesseract(const MemoryFile& image, std::string_view lang,
                                                std::atomic<bool>* running = nullptr);

// The whole PNG images that `stream` begins with, one after the other, as
// pdftoppm writes a document's pages to one output; bytes after the last
// whole image are no page (yet: the start of the next one, while pdftoppm
// writes it).
std::vector<std::string_view> png_images_in_stream(std::string_view stream);

// The OCR step for a PDF whose chosen text is short: a non-blank OCR text
// replaces `chosen`, a blank one keeps it. A failure is `OcrUnavailable`
// carrying the rendered inner error, and so is a tesseract that read no page
// of a document whose `chosen` text is blank (a scan would read as empty);
// but a cancellation stays one.
[[nodiscard]] Result<std::string> ocr_short_text(std::string chosen, const PdfSource& pdf,
                                   std::uint64_t max_chars = UINT64_MAX);

}  // namespace vormell::extractor
