#include "core/extractor/pdf.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/left_behind.hpp"
#include "core/base/log.hpp"
#include "core/base/per_process.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"
#include "core/programs/process.hpp"

namespace vormell::extractor {

namespace {

constexpr std::chrono::milliseconds kPdftotextTimeLimit = std::chrono::seconds(120);

// Where poppler's complaints on this thread go while a `Complaints` lasts:
// what it found wrong with a file it cannot open ("Couldn't read xref
// table") or whose page tree it cannot read.
thread_local std::string* last_complaint = nullptr;

void forward_poppler_message(const std::string& message, void*) {
  log::trace(log::kExtractorTarget, "poppler: " + message);
  if (last_complaint == nullptr) return;
  // "error: TEXT" or "error (OFFSET): TEXT"
  const auto colon = message.find(": ");
  *last_complaint = colon == std::string::npos ? message : message.substr(colon + 2);
}

// Poppler's last complaint on this thread while it lasts; empty when it had none.
class Complaints {
 public:
  Complaints() noexcept : previous_(last_complaint) { last_complaint = &last_; }
  ~Complaints() { last_complaint = previous_; }
  Complaints(const Complaints&) = delete;
  Complaints& operator=(const Complaints&) = delete;

  const std::string& last() const noexcept { return last_; }

 private:
  std::string last_;
  std::string* previous_;
};

// Every call into poppler is made under the fork gate, its ends included:
// poppler takes locks of the process in them (its global parameters', and
// iconv's for the texts it converts), which a process forked meanwhile would
// find held for good.
struct EndUnderGate {
  void operator()(poppler::document* doc) const noexcept {
    const fork_gate::Hold hold;
    delete doc;
  }
};

using Document = std::unique_ptr<poppler::document, EndUnderGate>;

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
// Under the gate from before the once-only guard: a process forked while
// another thread ran the page would find the guard taken for good.
void prepare_poppler() {
  const fork_gate::Hold hold;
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

void append_utf8_bytes(std::string& out, std::string_view bytes) {
  if (unicode::is_valid_utf8(bytes)) out.append(bytes);
  else out += unicode::decode_lossy(bytes);
}

// Why the built-in extractor gave no text: the file is no document it can
// open, or one whose trailer or page tree is broken so that it has no page to
// read (`reason` says why), it is locked or has no pages, the extractor
// failed part way through the pages, or its call was cancelled between two
// pages.
struct BuiltinFailure {
  enum class Kind : std::uint8_t { Unopenable, Damaged, Locked, NoPages, Crashed, Cancelled } kind;
  std::string reason;
};

// The document reads `pdf` in place: the bytes must outlive it. They are the
// file as the size-limited read gave it, never the path opened again, so the
// reader sees only what was checked.
Document open_document(std::string_view pdf) {
  if (pdf.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  const fork_gate::Hold hold;
  return Document(poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
}

// A document as the built-in reader first sees it. `complained_opening`:
// poppler complained while reading the trailer and the cross-reference table
// (it then rebuilds what it can by a scan of the file); `complaint`: its last
// complaint, while opening the file or counting its pages.
struct OpenedDocument {
  Document doc;
  bool locked = false;
  int pages = 0;
  bool complained_opening = false;
  std::string complaint;
};

OpenedDocument open_and_count(std::string_view pdf) {
  OpenedDocument opened;
  const Complaints complaints;
  opened.doc = open_document(pdf);
  opened.complained_opening = !complaints.last().empty();
  if (opened.doc) {
    const fork_gate::Hold hold;
    opened.locked = opened.doc->is_locked();
    if (!opened.locked) opened.pages = opened.doc->pages();
  }
  opened.complaint = complaints.last();
  return opened;
}

bool is_pdf_white_space(char c) noexcept {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_pdf_delimiter(char c) noexcept { return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }

// Whether the file holds a page object ("/Type /Page"), as a document without
// pages does not. What lies in compressed object streams is not seen.
bool holds_a_page_object(std::string_view pdf) noexcept {
  constexpr std::string_view kType = "/Type", kPage = "/Page";
  for (std::size_t at = pdf.find(kType); at != std::string_view::npos; at = pdf.find(kType, at + 1)) {
    std::size_t i = at + kType.size();
    while (i < pdf.size() && is_pdf_white_space(pdf[i])) ++i;
    if (pdf.substr(i, kPage.size()) != kPage) continue;
    i += kPage.size();
    if (i == pdf.size() || is_pdf_white_space(pdf[i]) || is_pdf_delimiter(pdf[i])) return true;
  }
  return false;
}

// The text of some pages: how many of them poppler could make at all, its
// last complaint on the way, and whether the call was cancelled before the
// last (the text then stops short).
struct PagesRead {
  std::string text;
  int made = 0;
  std::string complaint;
  bool stopped = false;
};

// The text of pages [first, last) of `doc`, each ended by a line break, and
// a form feed before every page but the document's first: the clean-up tells
// page furniture by the page breaks. A page is one call of poppler that
// cannot be stopped, so the cancellation is looked at before each.
PagesRead pages_text(poppler::document& doc, int first, int last) {
  PagesRead read;
  const Complaints complaints;
  std::string& out = read.text;
  for (int i = first; i < last; ++i) {
    if (cancelled()) {
      read.stopped = true;
      break;
    }
    if (i > 0) out += '\f';
    poppler::byte_array utf8;
    {
      // One page under one hold: a fork waits for a page at most.
      const fork_gate::Hold hold;
      std::unique_ptr<poppler::page> page(doc.create_page(i));
      if (!page) continue;
      ++read.made;
      // Reading order without layout padding: the same layout pdftotext
      // gives by default, so the two candidates' lengths are comparable.
      utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    }
    append_utf8_bytes(out, {utf8.data(), utf8.size()});
    if (!out.empty() && out.back() != '\n' && out.back() != '\f') out += '\n';
  }
  read.complaint = complaints.last();
  return read;
}

// Documents of four pages or more are read in page ranges on a few threads,
// each with its own copy of the document (one poppler document is not to be
// shared between threads), so the built-in pass ends well within the time
// pdftotext takes: read whole on one thread, it takes about as long, and
// any wait for a CPU then adds to the call.
constexpr int kPagesPerThread = 2;
constexpr std::size_t kMaxThreads = 4;

// A document that the reader opens but finds no page in, as its page tree
// lists them: well-formed and without pages, or damaged. Damaged when poppler
// had to look for its trailer (a cut download keeps only the start of the
// file), or when the file holds pages that its tree does not count.
BuiltinFailure without_pages(const OpenedDocument& opened, std::string_view pdf) {
  if (!opened.complained_opening && !holds_a_page_object(pdf))
    return {BuiltinFailure::Kind::NoPages, "the document has no pages"};
  return {BuiltinFailure::Kind::Damaged,
          opened.complaint.empty() ? "its page tree lists none of its pages" : opened.complaint};
}

// Poppler and the allocator may still throw; the caller catches that.
[[nodiscard]] std::expected<std::string, BuiltinFailure> builtin_text(std::string_view pdf) {
  prepare_poppler();
  OpenedDocument opened = open_and_count(pdf);
  if (!opened.doc) {
    if (opened.complaint.empty()) opened.complaint = "the file could not be opened as a PDF";
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Unopenable, std::move(opened.complaint)});
  }
  if (opened.locked)
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Locked, "the document is locked by a password"});
  if (opened.pages <= 0) return std::unexpected(without_pages(opened, pdf));
  const int pages = opened.pages;
  const auto by_pages = static_cast<std::size_t>(std::max(1, pages / kPagesPerThread));
  const int ranges = static_cast<int>(std::min({kMaxThreads, programs::allowed_cpus(), by_pages}));

  std::vector<PagesRead> parts(static_cast<std::size_t>(ranges));
  std::vector<char> failed(parts.size(), 0);
  const auto bounds = [&](int r) { return std::pair{pages * r / ranges, pages * (r + 1) / ranges}; };
  const auto read_range = [&](int r) {
    try {
      if (cancelled()) {
        parts[static_cast<std::size_t>(r)].stopped = true;
        return;
      }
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
    parts[0] = pages_text(*opened.doc, first, last);
  } catch (...) {
    failed[0] = 1;
  }
  for (auto& t : helpers) t.join();
  if (std::any_of(parts.begin(), parts.end(), [](const PagesRead& p) { return p.stopped; }))
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Cancelled, {}});
  // A range that failed means the extractor failed on this document.
  if (std::find(failed.begin(), failed.end(), 1) != failed.end())
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Crashed, {}});

  // A page tree that lists pages of which poppler can make none is broken.
  const auto made = [](const PagesRead& part) { return part.made > 0; };
  if (std::none_of(parts.begin(), parts.end(), made)) {
    const auto said = std::find_if(parts.begin(), parts.end(), [](const PagesRead& p) { return !p.complaint.empty(); });
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Damaged,
                                          said == parts.end() ? "none of its pages can be read" : said->complaint});
  }
  if (parts.size() == 1) return std::move(parts[0].text);
  std::string out;
  for (const auto& part : parts) out += part.text;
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
      else if (got.error().kind != BuiltinFailure::Kind::Cancelled) log_failure(got.error().reason);
    }
    return got;
  } catch (...) {
    log_crash();
    return std::unexpected(BuiltinFailure{BuiltinFailure::Kind::Crashed, {}});
  }
}

using BuiltinOutcome = std::expected<std::string, BuiltinFailure>;

// What the process's built-in readings share, made at its first use.
struct Readings : LeftBehindWork {
  std::size_t waiting = 0;  // calls whose reading waits for the one left behind
};

// A forked child runs none of its parent's readings, so none of them may
// keep it waiting.
PerProcess<Readings> process_readings;

Readings& readings() { return process_readings.get(); }

[[maybe_unused]] const int readings_fork_handler =
    ::pthread_atfork(nullptr, nullptr, [] { process_readings.forget(); });

// One built-in reading on a thread of its own. It owns what it reads (the
// bytes, and the documents it opens of them, one a page range), since it may
// outlive the call that started it, and it stops at its own cancellation,
// which that call sets when it is cancelled. The flags and the outcome are
// guarded by the mutex of `readings()`.
struct Reading {
  explicit Reading(std::string bytes) noexcept : pdf(std::move(bytes)) {}
  std::string pdf;
  Cancellation stop;
  std::optional<BuiltinOutcome> outcome;
  bool finished = false;
  bool left_behind = false;
};

void run_reading(Reading& reading) {
  Readings& all = readings();
  all.wait_while_held();
  bool left_behind = false;
  {
    BuiltinOutcome outcome = builtin_outcome(reading.pdf);
    std::string().swap(reading.pdf);
    const std::lock_guard lock(all.mutex);
    left_behind = reading.left_behind;
    if (!left_behind) reading.outcome.emplace(std::move(outcome));
    reading.finished = true;
    all.changed.notify_all();
  }  // a text that nobody waits for is given back here, before the reading counts as ended
  const std::lock_guard lock(all.mutex);
  --all.running;
  if (left_behind) all.one_left_behind = false;
  all.changed.notify_all();
}

// A page's text is one call of poppler that cannot be stopped, and one
// crafted page can take it seconds or minutes: so the built-in pass runs on a
// thread of its own while the call waits for it or for its cancellation. A
// cancelled call stops waiting and gives the cancellation; its reading stops
// after the page each of its threads is in, with nobody waiting, and frees
// what it holds.
//
// Only one reading may be left so. A call that would read while one is left
// behind first waits for that one to end (its pages of the moment), or for
// its own call's cancellation, before anything of its own starts (pdftotext
// included, which would hold a seat and see its time limit run out while it
// waits): so a call cancelled from the main thread, one at a time, always
// returns at once. A call cancelled while another's reading is left behind,
// its own having started before, may not leave its own too: it waits for the
// page each of its threads is in.
class BuiltinReading {
 public:
  // Returns once no reading is left behind; the cancellation when the call
  // is cancelled first.
  [[nodiscard]] static Result<void> wait_for_one_left_behind() {
    if (cancelled()) return fail(ConvertError::cancelled());
    Readings& all = readings();
    std::unique_lock lock(all.mutex);
    if (!all.one_left_behind) return {};
    ++all.waiting;
    const WaitEnd end = wait_unless_cancelled(all.changed, lock, std::chrono::steady_clock::time_point::max(),
                                              [&] { return !all.one_left_behind; });
    --all.waiting;
    if (end != WaitEnd::Done) return fail(ConvertError::cancelled());
    return {};
  }

  // The reading of `pdf` under way, started without waiting: the call has
  // waited for the one left behind before its programs started. One left
  // behind since, by a call cancelled meanwhile, only keeps this one from
  // being left behind too.
  [[nodiscard]] static BuiltinReading start(std::string pdf) {
    auto reading = std::make_shared<Reading>(std::move(pdf));
    Readings& all = readings();
    {
      const std::lock_guard lock(all.mutex);
      ++all.running;
    }
    BuiltinReading started(reading);
    started.thread_ = CallThread(&reading->stop, [reading] { run_reading(*reading); });
    if (!started.thread_.started()) run_reading(*reading);  // no thread to be had: read it here
    return started;
  }

  // Its outcome; the cancellation when the call is cancelled first. Once.
  [[nodiscard]] Result<BuiltinOutcome> wait() {
    Readings& all = readings();
    std::unique_lock lock(all.mutex);
    const WaitEnd end = wait_unless_cancelled(all.changed, lock, std::chrono::steady_clock::time_point::max(),
                                              [&] { return reading_->finished; });
    if (end == WaitEnd::Done) return std::move(*reading_->outcome);
    reading_->stop.cancel();
    if (!all.one_left_behind) {
      all.one_left_behind = reading_->left_behind = true;
      lock.unlock();
      thread_.detach();
      return fail(ConvertError::cancelled());
    }
    all.changed.wait(lock, [&] { return reading_->finished; });
    return fail(ConvertError::cancelled());
  }

 private:
  explicit BuiltinReading(std::shared_ptr<Reading> reading) noexcept : reading_(std::move(reading)) {}

  std::shared_ptr<Reading> reading_;
  CallThread thread_;
};

}  // namespace

std::size_t builtin_readings_running() noexcept { return readings().running_now(); }

std::size_t builtin_readings_waiting() noexcept {
  Readings& all = readings();
  const std::lock_guard lock(all.mutex);
  return all.waiting;
}

BuiltinReadingHold::BuiltinReadingHold() : LeftBehindHold(readings()) {}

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
    const OpenedDocument opened = open_and_count(pdf);
    if (!opened.doc || opened.locked) return std::nullopt;
    std::vector<PageSize> sizes(static_cast<std::size_t>(std::max(0, opened.pages)));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const fork_gate::Hold hold;
      std::unique_ptr<poppler::page> page(opened.doc->create_page(static_cast<int>(i)));
      if (!page) continue;
      const poppler::rectf box = page->page_rect(poppler::crop_box);
      sizes[i] = {box.width(), box.height()};
      // A crop box outside the media box is cut to nothing by it; a viewer
      // then shows the media box, and so is the page rendered.
      if (!(box.width() > 0 && box.height() > 0)) {
        const poppler::rectf media = page->page_rect(poppler::media_box);
        if (media.width() > 0 && media.height() > 0) sizes[i] = {media.width(), media.height(), false};
      }
    }
    return sizes;
  } catch (...) {
    return std::nullopt;
  }
}

std::expected<std::string, FileFailure> PdfSource::read() const {
  if (fd_ >= 0) return read_regular_descriptor(fd_, programs::kDocumentPath, InputKind::Pdf);
  return read_regular_file(path_, InputKind::Pdf);
}

std::optional<std::string> PdfSource::argument() const {
  if (fd_ >= 0) return std::string(programs::kDocumentPath);
  if (!unicode::is_valid_utf8(path_)) return std::nullopt;
  return programs::path_argument(path_);
}

namespace {

// pdftotext started on `pdf`; absent when its path is no UTF-8 text or the
// program cannot be started (the built-in pass reads the file alone then);
// the cancellation when the call was cancelled first.
Result<std::optional<programs::StartedProgram>> start_pdftotext(const PdfSource& pdf) noexcept {
  try {
    const auto argument = pdf.argument();
    if (!argument) return std::nullopt;
    auto started = programs::start_program("pdftotext", {*argument, "-"},
                                 {.capture_output = true, .time_limit = kPdftotextTimeLimit,
                                  .document = pdf.descriptor()});
    if (started) return std::optional<programs::StartedProgram>(std::move(*started));
    if (started.error().reason == programs::StartFailure::Reason::Cancelled) return fail(ConvertError::cancelled());
    log::debug(log::kExtractorTarget, programs::start_failure_text("pdftotext", started.error()) + "; the built-in text is used");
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

PdftotextRun pdftotext_output(programs::StartedProgram& program) {
  programs::ProgramRun run = program.finish();
  if (!run.success()) {
    log::debug(log::kExtractorTarget,
               programs::failure_text("pdftotext", run, kPdftotextTimeLimit) + "; the built-in text is used");
    return {};
  }
  std::string text = unicode::is_valid_utf8(run.output) ? std::move(run.output) : unicode::decode_lossy(run.output);
  if (unicode::is_blank(text)) return {.opened = true, .text = std::nullopt};
  return {.opened = true, .text = std::move(text)};
}

}  // namespace

std::optional<std::string> run_pdftotext(const PdfSource& pdf) {
  auto program = start_pdftotext(pdf);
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

// Whether `text` holds nothing but control characters and white space, which
// the clean-up takes away whole: the glyph numbers of a font without a
// character map, which say nothing of the document's text.
bool only_control_characters(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = unicode::next_code_point(text, i);
    if (c >= 0x20 && !unicode::is_white_space(c)) return false;
  }
  return true;
}

}  // namespace

[[nodiscard]] Result<PdfText> chosen_pdf_text(const PdfSource& source) {
  auto pdf = source.read();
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
  // the two overlapped less). Neither starts while a cancelled call's reading
  // is left behind (see `BuiltinReading`).
  if (auto waited = BuiltinReading::wait_for_one_left_behind(); !waited) return fail(std::move(waited.error()));
  auto started = start_pdftotext(source);
  if (!started) return fail(std::move(started.error()));
  std::optional<programs::StartedProgram> program = std::move(*started);
  if (cancelled()) return fail(ConvertError::cancelled());
  auto reading = BuiltinReading::start(std::move(*pdf));
  PdftotextRun external;
  if (program) {
    try {
      external = pdftotext_output(*program);
    } catch (...) {
    }
  }
  auto builtin = reading.wait();
  if (!builtin) return fail(std::move(builtin.error()));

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
      case BuiltinFailure::Kind::Damaged:
        // Opened, but without a page to read: damaged, unless pdftotext
        // read a text of it all the same.
        if (!external.text) chosen.unreadable = std::move(builtin->error().reason);
        break;
      case BuiltinFailure::Kind::Crashed:
        break;
      case BuiltinFailure::Kind::Cancelled:
        return fail(ConvertError::cancelled());
    }
  }
  std::string builtin_text = *builtin ? std::move(**builtin) : std::string();
  if (!external.text) {
    chosen.text = std::move(builtin_text);
  } else {
    const std::size_t builtin_chars = trimmed_char_count(builtin_text);
    chosen.text = choose_pdf_text(std::move(builtin_text), builtin_chars, std::move(*external.text));
  }
  // A text that would clean to nothing is no text of the document's own:
  // the document is read as a scan, which says why where OCR fails.
  if (only_control_characters(chosen.text)) chosen.text.clear();
  return chosen;
}

}  // namespace vormell::extractor
