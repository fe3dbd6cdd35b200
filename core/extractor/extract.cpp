/*
 * Routes a document, given by path or as bytes with a suffix, to the reader for its kind and
 * returns its text cleaned and cut to max_chars. Both entries find the kind and test its size
 * limit before any reader runs, and a URL kind always ends in an error. raw_text and
 * raw_bytes_text dispatch, wrapping every reader but the PDF one in guarded_step with a label
 * naming the step. extract_pdf_text chooses between a PDF's text layer and OCR of its page images,
 * reporting through the optional ocr_warning pointer.
 */
#include "core/extractor/extract.hpp"

#include <utility>

#include "core/base/log.hpp"
#include "core/base/temp.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/cleanup.hpp"
#include "core/extractor/docx.hpp"
#include "core/extractor/html.hpp"
#include "core/extractor/kind.hpp"
#include "core/extractor/limits.hpp"
#include "core/extractor/ocr.hpp"
#include "core/extractor/pdf.hpp"
#include "core/extractor/spreadsheet.hpp"
#include "core/extractor/step.hpp"
#include "core/extractor/text_file.hpp"

namespace vormell::extractor {

namespace {

[[nodiscard]] Result<std::string> raw_text(const std::string& path, InputKind kind, std::uint64_t max_chars,
                                           std::optional<std::string>* ocr_warning) {
  switch (kind) {
    case InputKind::Docx:
      return guarded_step("DOCX reading", [&] { return extract_docx_text(path); });
    case InputKind::Spreadsheet:
      return guarded_step("spreadsheet reading", [&] { return extract_spreadsheet_text(path); });
    case InputKind::Txt:
      return guarded_step("text file reading", [&] { return read_text_file(path, kind); });
    case InputKind::Html:
      return guarded_step("HTML reading", [&]() -> Result<std::string> {
        auto html = read_text_file(path, kind);
        if (!html) return html;
        return html_to_text(*html);
      });
    case InputKind::Pdf:
      // The PDF reader runs outside guarded_step; extract_pdf_text catches exceptions from
      // choosing the text layer itself.
      return extract_pdf_text(path, max_chars, ocr_warning);
    case InputKind::Url:
      break;
  }
  return fail(ConvertError::extraction("Use extract_text_from_url() for URL inputs"));
}

// As `raw_text`, for a document held in memory. Only the PDF programs need
// a file: for them alone the bytes go to a private one, removed when read.
[[nodiscard]] Result<std::string> raw_bytes_text(std::string_view data, std::string_view suffix, InputKind kind,
                                                 std::uint64_t max_chars, std::optional<std::string>* ocr_warning) {
  switch (kind) {
    case InputKind::Docx:
      return guarded_step("DOCX reading", [&] { return docx_text(data); });
    case InputKind::Spreadsheet:
      // The spreadsheet reader is given the extension without its leading dot, "xlsx" for ".xlsx".
      return guarded_step("spreadsheet reading", [&] { return spreadsheet_text(data, suffix.substr(1)); });
    case InputKind::Txt:
      return guarded_step("text file reading", [&]() -> Result<std::string> {
        auto text = text_of_bytes(data);
        if (!text) return fail(std::move(text.error()));
        return std::string(*text);
      });
    case InputKind::Html:
      return guarded_step("HTML reading", [&]() -> Result<std::string> {
        auto html = text_of_bytes(data);
        if (!html) return fail(std::move(html.error()));
        return html_to_text(*html);
      });
    case InputKind::Pdf: {
      auto file = write_temp_file(data);
      if (!file) return fail(std::move(file.error()));
      return extract_pdf_text(PdfSource::of_descriptor(file->fd()), max_chars, ocr_warning);
    }
    case InputKind::Url:
      break;
  }
  return fail(ConvertError::extraction("Use extract_text_from_url() for URL inputs"));
}

}  // namespace

[[nodiscard]] Result<std::string> extract_pdf_text(const PdfSource& pdf, std::uint64_t max_chars,
                                                   std::optional<std::string>* ocr_warning) {
  PdfText chosen;
  // An exception while choosing leaves `chosen` default-constructed, and its text goes through the
  // checks below as it is.
  try {
    auto got = chosen_pdf_text(pdf);
    if (!got) return fail(std::move(got.error()));
    chosen = std::move(*got);
  } catch (...) {
    // Both candidates are lost; the scan reader may still find the text.
  }
  const auto told = [&](std::optional<std::string> warning) {
    if (ocr_warning) *ocr_warning = std::move(warning);
  };
  // A short text layer goes to OCR, which receives the layer's text too. A cancellation is passed
  // on at once, ahead of the damage test, so a cancelled read is never reported as a damaged file.
  if (trimmed_char_count(chosen.text) < kShortPdfText) {
    auto reading = ocr_short_text(std::move(chosen.text), pdf, max_chars);
    if (!reading && reading.error().is_cancelled()) return fail(std::move(reading.error()));
    // OCR failing on a file that no reader could read, or seeing nothing in
    // it (poppler renders a page it cannot find blank), says nothing about
    // OCR: the file is damaged.
    if (chosen.unreadable && (!reading || unicode::is_blank(reading->text)))
      return fail(ConvertError::extraction("the PDF is damaged: " + *chosen.unreadable));
    if (!reading) return fail(std::move(reading.error()));
    told(std::move(reading->warning));
    return std::move(reading->text);
  }
  if (!text_layer_unreadable(chosen.text)) return std::move(chosen.text);
  // The page images still show the text. Without OCR the layer is all there
  // is, so it is kept rather than failing a document that has text.
  auto ocr = ocr_task(pdf, max_chars);
  // Here too a cancellation stops the read; any other OCR failure, or a blank OCR result, keeps
  // the text layer.
  if (!ocr && ocr.error().is_cancelled()) return fail(std::move(ocr.error()));
  if (ocr && !unicode::is_blank(ocr->text)) {
    told(extractor::ocr_warning(*ocr));
    return std::move(ocr->text);
  }
  // The reason reported is OCR's own note on what it could not read when it ran, or its error when
  // it failed; when OCR ran with no such note, no warning is set.
  const std::optional<ConvertError>& why = ocr ? ocr->unread : std::optional<ConvertError>(ocr.error());
  log::debug(log::kExtractorTarget, "PDF text layer looks unreadable and OCR gave no text; keeping the text layer",
             {{"error", why ? why->message() : std::string()}});
  if (why) told(ocr_unread_warning(*why, ", which looks unreadable, is used"));
  return std::move(chosen.text);
}

[[nodiscard]] Result<std::string> extract_file_text(std::string_view path_text, std::uint64_t max_chars,
                                                    std::optional<std::string>* ocr_warning) {
  auto kind = detect_input_kind_of_path(path_text);
  if (!kind) return fail(std::move(kind.error()));
  // Refused before the file system is touched: a URL is never a file name here.
  if (*kind == InputKind::Url) return fail(ConvertError::extraction("Use extract_text_from_url() for URL inputs"));

  const std::string path(path_text);
  // The size is checked on the file before any reader opens it, with a limit that depends on the
  // kind.
  if (auto size = check_file_size(path, *kind); !size) return fail(std::move(size.error()));
  auto text = raw_text(path, *kind, max_chars, ocr_warning);
  if (!text) return fail(std::move(text.error()));
  // Cleaning and cutting happen once here, after the reader, so the raw PDF text from
  // extract_pdf_text is cut as well.
  return clean_and_truncate_text(*text, max_chars);
}

[[nodiscard]] Result<std::string> extract_bytes_text(std::string_view data, std::string_view suffix,
                                                     std::uint64_t max_chars, std::optional<std::string>* ocr_warning) {
  auto kind = detect_input_kind_of_suffix(suffix);
  if (!kind) return fail(std::move(kind.error()));
  // The bytes in memory face the same per-kind limit as a file, before any parsing.
  if (data.size() > size_limit(*kind)) return fail(too_large(data.size(), *kind));
  auto text = raw_bytes_text(data, suffix, *kind, max_chars, ocr_warning);
  if (!text) return fail(std::move(text.error()));
  return clean_and_truncate_text(*text, max_chars);
}

}  // namespace vormell::extractor
