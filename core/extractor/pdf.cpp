#include "core/extractor/pdf.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"
#include "core/extractor/process.hpp"

namespace vormell::extractor {

namespace {

constexpr std::chrono::milliseconds kPdftotextTimeLimit = std::chrono::seconds(120);

// Poppler's last complaint on this thread while a document is opened: what
// it found wrong with a file it cannot open ("Couldn't read xref table").
thread_local std::string* last_complaint = nullptr;

void forward_poppler_message(const std::string& message, void*) {
  log::trace(log::kExtractorTarget, "poppler: " + message);
  if (last_complaint == nullptr) return;
  // "error: TEXT" or "error (OFFSET): TEXT"
  const auto colon = message.find(": ");
  *last_complaint = colon == std::string::npos ? message : message.substr(colon + 2);
}

// A page of one word, whose reading makes every lazily made object of
// poppler that a page's text needs.
constexpr std::string_view kOneWordPdf =
    "%PDF-1.4\n"
    "1 0 obj<</Type/Catalog/Pages 2 0 R>>\n"
    "endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>\n"
    "endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources<</Font<</F 4 0 R>>>>/Contents 5 0 R>>\n"
    "endobj\n"
    "4 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>\n"
    "endobj\n"
    "5 0 obj<</Length 17>>stream\n"
    "BT/F 1 Tf(x)Tj ET\n"
    "endstream\n"
    "endobj\n"
    "xref\n"
    "0 6\n"
    "0000000000 65535 f \n"
    "0000000009 00000 n \n"
    "0000000053 00000 n \n"
    "0000000103 00000 n \n"
    "0000000211 00000 n \n"
    "0000000273 00000 n \n"
    "trailer<</Size 6/Root 1 0 R>>\n"
    "startxref\n"
    "336\n"
    "%%EOF\n";

// Once per process, before any document is read: poppler prints its
// complaints about damaged files to standard error unless told otherwise,
// and they belong in our log, where they are dropped by default. And poppler
// makes some process-wide objects at their first use without a lock (the
// colour profiles every page's graphics state shares): two threads reading
// their first pages at once may both make one and free it twice. One page
// read here, on one thread, makes them before anything runs in parallel.
void prepare_poppler() {
  static const bool prepared = [] {
    poppler::set_debug_error_function(&forward_poppler_message, nullptr);
    try {
      std::unique_ptr<poppler::document> doc(
          poppler::document::load_from_raw_data(kOneWordPdf.data(), static_cast<int>(kOneWordPdf.size())));
      if (doc) {
        std::unique_ptr<poppler::page> page(doc->create_page(0));
        if (page) (void)page->text();
      }
    } catch (...) {
    }
    return true;
  }();
  (void)prepared;
}

void append_utf8_bytes(std::string& out, const poppler::byte_array& bytes) {
  std::string_view view(bytes.data(), bytes.size());
  if (unicode::is_valid_utf8(view)) out.append(view);
  else out += unicode::decode_lossy(view);
}

// Why the built-in extractor gave no text: the file is no document it can
// open (`reason` says why), it is locked or has no pages, or the extractor
// failed part way through the pages.
struct BuiltinFailure {
  enum class Kind : std::uint8_t { Unopenable, Locked, NoPages, Crashed } kind;
  std::string reason;
};

using Document = std::unique_ptr<poppler::document>;

// The document reads `pdf` in place: the bytes must outlive it. They are the
// file as the size-limited read gave it, never the path opened again, so the
// reader sees only what was checked.
Document open_document(std::string_view pdf) {
  if (pdf.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  return Document(poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
}

// The text of pages [first, last) of `doc`, each ended by a line break, and
// a form feed before every page but the document's first: the clean-up tells
// page furniture by the page breaks.
std::string pages_text(poppler::document& doc, int first, int last) {
  std::string out;
  for (int i = first; i < last; ++i) {
    if (i > 0) out += '\f';
    std::unique_ptr<poppler::page> page(doc.create_page(i));
    if (!page) continue;
    // Reading order without layout padding: the same layout pdftotext gives
    // by default, so the two candidates' lengths are comparable.
    append_utf8_bytes(out, page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8());
    if (!out.empty() && out.back() != '\n' && out.back() != '\f') out += '\n';
  }
  return out;
}

// Documents of four pages or more are read in page ranges on a few threads,
// each with its own copy of the document (one poppler document is not to be
// shared between threads), so the built-in pass ends well within the time
// pdftotext takes: read whole on one thread, it takes about as long, and
// any wait for a CPU then adds to the call.
constexpr int kPagesPerThread = 2;
constexpr std::size_t kMaxThreads = 4;

// Poppler and the allocator may still throw; the caller catches that.
[[nodiscard]] std::expected<std::string, BuiltinFailure> builtin_text(std::string_view pdf) {
  prepare_poppler();
  std::string complaint;
  last_complaint = &complaint;
  Document doc = open_document(pdf);
  last_complaint = nullptr;
  if (!doc) {
    if (complaint.empty()) complaint = "the file could not be opened as a PDF";
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Unopenable, std::move(complaint)});
  }
  if (doc->is_locked())
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Locked, "the document is locked by a password"});
  if (doc->pages() <= 0)
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::NoPages, "the document has no pages"});
  const int pages = doc->pages();
  const auto by_pages = static_cast<std::size_t>(std::max(1, pages / kPagesPerThread));
  const int ranges = static_cast<int>(std::min({kMaxThreads, allowed_cpus(), by_pages}));
  if (ranges <= 1) return pages_text(*doc, 0, pages);

  std::vector<std::string> parts(static_cast<std::size_t>(ranges));
  std::vector<char> failed(parts.size(), 0);
  const auto bounds = [&](int r) { return std::pair{pages * r / ranges, pages * (r + 1) / ranges}; };
  const auto read_range = [&](int r) {
    try {
      Document own = open_document(pdf);
      if (!own) {
        failed[static_cast<std::size_t>(r)] = 1;
        return;
      }
      const auto [first, last] = bounds(r);
      parts[static_cast<std::size_t>(r)] = pages_text(*own, first, last);
    } catch (...) {
      failed[static_cast<std::size_t>(r)] = 1;
    }
  };
  std::vector<CallThread> helpers;
  helpers.reserve(parts.size());
  for (int r = 1; r < ranges; ++r) {
    const auto one = [&read_range, r] { read_range(r); };
    helpers.emplace_back(one);
    if (!helpers.back().started()) read_range(r);  // no thread to be had: read it here
  }
  try {
    const auto [first, last] = bounds(0);
    parts[0] = pages_text(*doc, first, last);
  } catch (...) {
    failed[0] = 1;
  }
  for (auto& t : helpers) t.join();
  // A range that failed means the extractor failed on this document.
  if (std::find(failed.begin(), failed.end(), 1) != failed.end())
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Crashed, {}});

  std::string out;
  for (const auto& part : parts) out += part;
  return out;
}

}  // namespace

std::size_t trimmed_char_count(std::string_view text) noexcept {
  return unicode::char_count(unicode::trim(text));
}

bool text_layer_unreadable(std::string_view text) noexcept {
  std::size_t visible = 0, control = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = unicode::next_code_point(text, i);
    if (unicode::is_white_space(c)) continue;
    ++visible;
    if (c < 0x20) ++control;
  }
  return control * 20 > visible;
}

namespace {

void log_crash() noexcept {
  try {
    log::debug(log::kExtractorTarget,
               "built-in PDF extractor crashed (likely a font with an unsupported encoding); "
               "trying pdftotext and OCR");
  } catch (...) {
  }
}

void log_failure(const std::string& reason) noexcept {
  try {
    log::debug(log::kExtractorTarget, "built-in PDF extractor failed: " + reason + "; trying pdftotext and OCR");
  } catch (...) {
  }
}

// `builtin_text`, with anything it throws as a crash, each failure logged.
std::expected<std::string, BuiltinFailure> builtin_outcome(std::string_view pdf) noexcept {
  try {
    auto got = builtin_text(pdf);
    if (!got) {
      if (got.error().kind == BuiltinFailure::Kind::Crashed) log_crash();
      else log_failure(got.error().reason);
    }
    return got;
  } catch (...) {
    log_crash();
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Crashed, {}});
  }
}

}  // namespace

std::string builtin_pdf_text(std::string_view pdf) noexcept {
  auto got = builtin_outcome(pdf);
  return got ? std::move(*got) : std::string();
}

std::string builtin_pdf_text_task(const std::string& path) noexcept {
  try {
    const auto pdf = read_regular_file(path, InputKind::Pdf);
    if (!pdf) {
      log_failure(pdf.error().text);
      return {};
    }
    return builtin_pdf_text(*pdf);
  } catch (...) {
    log_crash();
    return {};
  }
}

std::optional<std::vector<PageSize>> pdf_page_sizes(std::string_view pdf) noexcept {
  try {
    prepare_poppler();
    Document doc = open_document(pdf);
    if (!doc || doc->is_locked()) return std::nullopt;
    std::vector<PageSize> sizes(static_cast<std::size_t>(std::max(0, doc->pages())));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      std::unique_ptr<poppler::page> page(doc->create_page(static_cast<int>(i)));
      if (!page) continue;
      const poppler::rectf box = page->page_rect();
      sizes[i] = {box.width(), box.height()};
    }
    return sizes;
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// pdftotext started on `path`; absent when the path is no UTF-8 text or the
// program cannot be started (the built-in pass reads the file alone then);
// the cancellation when the call was cancelled first.
Result<std::optional<StartedProgram>> start_pdftotext(std::string_view path) noexcept {
  try {
    if (!unicode::is_valid_utf8(path)) return std::nullopt;
    auto started = start_program("pdftotext", {path_argument(path), "-"},
                                 {.capture_output = true, .time_limit = kPdftotextTimeLimit});
    if (started) return std::optional<StartedProgram>(std::move(*started));
    if (started.error().reason == StartFailure::Reason::Cancelled) return fail(ConvertError::cancelled());
    log::debug(log::kExtractorTarget, start_failure_text("pdftotext", started.error()));
  } catch (...) {
  }
  return std::nullopt;
}

// What pdftotext made of a file: whether it opened it (it exits with 0
// only then), and its text when that is not blank.
struct PdftotextRun {
  bool opened = false;
  std::optional<std::string> text;
};

PdftotextRun pdftotext_output(StartedProgram& program) {
  ProgramRun run = program.finish();
  if (!run.success()) return {};
  std::string text = unicode::is_valid_utf8(run.output) ? std::move(run.output) : unicode::decode_lossy(run.output);
  if (unicode::is_blank(text)) return {.opened = true, .text = std::nullopt};
  return {.opened = true, .text = std::move(text)};
}

}  // namespace

std::optional<std::string> run_pdftotext(std::string_view path) {
  auto program = start_pdftotext(path);
  if (!program || !*program) return std::nullopt;
  return pdftotext_output(**program).text;
}

std::string choose_pdf_text(std::string builtin, std::size_t builtin_chars, std::string pdftotext) {
  const std::uint64_t b = builtin_chars;
  const std::uint64_t p = trimmed_char_count(pdftotext);
  const bool builtin_wins = b >= kShortPdfText && (p < kShortPdfText || p * 100 < b * 75);
  const log::Field fields[] = {{"builtin_chars", std::to_string(b)}, {"pt_chars", std::to_string(p)}};
  if (builtin_wins) {
    log::debug(log::kExtractorTarget, "built-in PDF extractor preferred: pdftotext output insufficient",
               {fields[0], fields[1]});
    return builtin;
  }
  log::debug(log::kExtractorTarget, "pdftotext preferred over the built-in PDF extractor", {fields[0], fields[1]});
  return pdftotext;
}

namespace {

// A PDF file holds "%PDF-" within its first 1024 bytes (a few may come
// first). Both readers open many files without it, so it decides nothing
// about reading: it only tells a damaged PDF from a file that is none.
bool has_pdf_signature(std::string_view bytes) noexcept {
  return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

}  // namespace

[[nodiscard]] Result<PdfText> chosen_pdf_text(const std::string& path) {
  auto pdf = read_regular_file(path, InputKind::Pdf);
  // What is not a regular file within the limit reaches neither reader
  // (pdftotext would wait on a FIFO), and what cannot be read is said so
  // instead of leaving it to the readers and OCR to fail on.
  if (!pdf) return fail(ConvertError::extraction(std::move(pdf.error().text)));
  const bool signed_as_pdf = has_pdf_signature(*pdf);

  // pdftotext reads the file in a child process while the built-in extractor
  // reads it on a thread of its own: the two passes cost about the same, and
  // overlapping them keeps a PDF's text close to the cost of one pass. The
  // program is started first, so it never waits for a thread to be
  // scheduled, and the built-in pass goes to a new thread, which the system
  // places on a free CPU (on the thread that had just started the program,
  // the two overlapped less).
  auto started = start_pdftotext(path);
  if (!started) return fail(std::move(started.error()));
  std::optional<StartedProgram> program = std::move(*started);
  std::optional<std::expected<std::string, BuiltinFailure>> builtin;
  const auto read_builtin = [&] { builtin.emplace(builtin_outcome(*pdf)); };
  CallThread reader(read_builtin);
  if (!reader.started()) read_builtin();
  PdftotextRun external;
  if (program) {
    try {
      external = pdftotext_output(*program);
    } catch (...) {
    }
  }
  reader.join();
  pdf->clear();
  pdf->shrink_to_fit();

  PdfText chosen;
  if (!*builtin) {
    // Neither reader opens such a file, nor renders it for OCR.
    switch (builtin->error().kind) {
      case BuiltinFailure::Kind::Locked:
        return fail(ConvertError::extraction("the PDF is encrypted (a password is required)"));
      case BuiltinFailure::Kind::NoPages:
        return fail(ConvertError::extraction("the PDF has no pages"));
      case BuiltinFailure::Kind::Unopenable:
        if (external.opened) break;
        // Opened by neither pass and without the signature, the file is no
        // PDF, and OCR would only fail on it with a reason of its own.
        if (!signed_as_pdf) return fail(ConvertError::extraction("not a PDF file"));
        chosen.unreadable = std::move(builtin->error().reason);
        break;
      case BuiltinFailure::Kind::Crashed:
        break;
    }
  }
  std::string builtin_text = *builtin ? std::move(**builtin) : std::string();
  if (!external.text) {
    chosen.text = std::move(builtin_text);
    return chosen;
  }
  const std::size_t builtin_chars = trimmed_char_count(builtin_text);
  chosen.text = choose_pdf_text(std::move(builtin_text), builtin_chars, std::move(*external.text));
  return chosen;
}

}  // namespace vormell::extractor
