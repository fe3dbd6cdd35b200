// OCR of a scanned PDF: pdftoppm renders the pages, tesseract reads them.
#pragma once

#include <atomic>
#include <chrono>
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
// pdftoppm or tesseract failed on contributes nothing; when no page gave a
// text and one failed (the others, if any, read blank), why: the failure on
// the first page that failed, or of the one pdftoppm run ("tesseract not
// found (...). Install: ...", "pdftoppm exited with exit status: 1: "...
// Error: ..."", "tesseract exited with exit status: 1 (lang=jpn+eng, then
// eng; ensure the language pack is installed): "Could not initialize
// tesseract.""), so that a failure never reads as a blank scan; and what a
// reading that is not whole leaves out, for the report: "2 pages read with
// eng only: tesseract has no jpn data", "14 of 16 pages not read (page 2
// first): ..." (empty when every page was read in every language).
struct OcrText {
  std::string text;
  std::optional<ConvertError> unread;
  std::string degraded;
};

// The report's word on an OCR reading: what a reading that is not whole
// left out ("[OCR] 2 pages read with eng only: tesseract has no jpn data"),
// none for a whole one.
std::optional<std::string> ocr_warning(const OcrText& ocr);
// The report's word on a document whose own text goes on because OCR read
// no page (`why`): "[OCR] no page read: <why>; the document's own text<kept>".
std::string ocr_unread_warning(const ConvertError& why, std::string_view kept);

// The OCR of `pdf`. Reads the first kMaxOcrPages pages at most, and no page
// after the one whose text brings the total past `max_chars` characters.
// Makes no file that has a name: images and texts stay in memory and in the
// programs' standard streams. A program that fails is the failure of its
// page (`OcrText`); the call fails only for a failure of our own (a memory
// or temporary file), and a cancelled call gives the cancellation error.
// It gives up once, on what every page would meet: a program that cannot
// start ends it at the page that found so, and two pages that ran out of
// time end it once the pages under way have ended (after one, no page
// starts before those under way end); the pages left count as not read.
Result<OcrText> ocr_pdf(const PdfSource& pdf, std::uint64_t max_chars = UINT64_MAX);

// `ocr_pdf`, with a failure of our own (an exception) as an `Extraction` error.
Result<OcrText> ocr_task(const PdfSource& pdf, std::uint64_t max_chars = UINT64_MAX) noexcept;

// `tesseract stdin stdout -l LANG` with the file `image` as its standard
// input, which it reads whole whatever the descriptor's offset: the text it
// printed, or why not, its own last word quoted ("tesseract exited with
// exit status: 1 (lang=eng): "Image too large: (348, 50000)""). `running`:
// as `ChildOptions::running`.
[[nodiscard]] Result<std::string> run_tesseract(const MemoryFile& image, std::string_view lang,
                                                std::atomic<bool>* running = nullptr);

// For the tests: while one lasts, tesseract has `limit` as its time limit
// a page (120 s otherwise), so that one that hangs is shown without waiting
// for minutes.
class TesseractTimeLimitForTests {
 public:
  explicit TesseractTimeLimitForTests(std::chrono::milliseconds limit);
  ~TesseractTimeLimitForTests();
  TesseractTimeLimitForTests(const TesseractTimeLimitForTests&) = delete;
  TesseractTimeLimitForTests& operator=(const TesseractTimeLimitForTests&) = delete;
};

// The whole PNG images that `stream` begins with, one after the other, as
// pdftoppm writes a document's pages to one output; bytes after the last
// whole image are no page (yet: the start of the next one, while pdftoppm
// writes it).
std::vector<std::string_view> png_images_in_stream(std::string_view stream);

// The OCR step for a PDF whose chosen text is short: a non-blank OCR text
// replaces `chosen`, a blank one keeps it, and a reading that is not whole
// is told ("[OCR] ..."). A failure of our own is `OcrUnavailable` carrying
// the rendered inner error, and so is OCR that gave no text, a page having
// failed (`OcrText::unread`), of a document whose `chosen` text is blank (a
// scan would read as empty), while a short text of the document's own goes
// on with a warning that says why OCR read nothing; a cancellation stays one.
[[nodiscard]] Result<PdfReading> ocr_short_text(std::string chosen, const PdfSource& pdf,
                                                std::uint64_t max_chars = UINT64_MAX);

}  // namespace vormell::extractor
