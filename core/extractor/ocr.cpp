#include "core/extractor/ocr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/redact.hpp"
#include "core/base/temp.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"
#include "core/extractor/pdf.hpp"
#include "core/programs/process.hpp"
#include "core/extractor/step.hpp"

namespace vormell::extractor {

// Page images and texts never touch the file system: an image lives in a
// memory file (a file without a name) that pdftoppm writes as its standard
// output and tesseract gets as its standard input, and tesseract's text comes
// back on its captured standard output. However the process ends, SIGKILL
// included, nothing of a call is left behind.

namespace {

constexpr std::string_view kPopplerDownloads = "https://github.com/oschwartz10612/poppler-windows/releases";
constexpr std::string_view kTesseractDownloads = "https://github.com/UB-Mannheim/tesseract/wiki";

constexpr std::chrono::milliseconds kPdftoppmTimeLimit = std::chrono::seconds(60);   // a page
constexpr std::chrono::milliseconds kTesseractTimeLimit = std::chrono::seconds(120);  // a page
std::atomic<std::int64_t> test_time_limit_ms{0};  // TesseractTimeLimitForTests; 0: none

std::chrono::milliseconds tesseract_time_limit() {
  const std::int64_t test = test_time_limit_ms.load();
  return test > 0 ? std::chrono::milliseconds(test) : kTesseractTimeLimit;
}

constexpr int kResolution = 300;
// A page is rendered with at most the pixels of an A3 page at 300 dpi.
constexpr double kMaxPixels = (297.0 / 25.4 * kResolution) * (420.0 / 25.4 * kResolution);
// The side of the square of kMaxPixels: a page whose longer side has this
// many pixels has at most kMaxPixels, whatever its shape.
constexpr int kMaxSide = 4171;
static_assert(double{kMaxSide} * kMaxSide <= kMaxPixels && double{kMaxSide + 1} * (kMaxSide + 1) > kMaxPixels);

ConvertError pdftoppm_not_started(const programs::StartFailure& failure) {
  return programs::start_error("pdftoppm", failure,
                     "Install poppler: `brew install poppler` / `apt install poppler-utils` / " +
                         std::string(kPopplerDownloads));
}

ConvertError tesseract_not_started(const programs::StartFailure& failure) {
  return programs::start_error("tesseract", failure,
                               "Install: `brew install tesseract tesseract-lang` / "
                               "`apt install tesseract-ocr tesseract-ocr-jpn` / " +
                                   std::string(kTesseractDownloads));
}

// Why OCR cannot read a page at all, before it renders one: pdftoppm or
// tesseract that would not start (not found, not executable), which every
// page would meet alike. A start that fails otherwise is still met at the
// page, and ends the OCR there.
std::optional<ConvertError> programs_not_startable() {
  if (const auto why = programs::unstartable("pdftoppm")) return pdftoppm_not_started(*why);
  if (const auto why = programs::unstartable("tesseract")) return tesseract_not_started(*why);
  return std::nullopt;
}

[[nodiscard]] Result<MemoryFile> make_image_file() {
  auto file = make_memory_file("vormell-ocr-page");
  if (!file) return fail(ConvertError::extraction("OCR memory file: " + file.error()));
  return std::move(*file);
}

// The most pixels tesseract takes on either side of an image: a page
// rendered past it is refused whole ("Image too large: (348, 50000)").
constexpr int kMaxTesseractSide = 32767;

// How a page that was not read failed, as far as the pages after it care:
// a program that outlived its time limit, or one that could not start at
// all, which every page would meet the same way.
enum class PageFailure : std::uint8_t { Other, OutOfTime, NotStarted };

// What became of one page: its text, when it was read (an empty text is a
// blank page); why it was not, when it was not: a failure of pdftoppm or of
// tesseract, named, and of which kind; and, for a page read with fewer
// languages than asked, which and why ("eng", "tesseract has no jpn data").
struct PageRead {
  std::optional<std::string> text;
  std::optional<ConvertError> unread;
  PageFailure failure = PageFailure::Other;
  std::optional<std::string> read_with;
  std::string fewer_why;
};

PageRead unread_page(ConvertError why, PageFailure failure = PageFailure::Other) {
  PageRead page;
  page.unread = std::move(why);
  page.failure = failure;
  return page;
}

// One run of tesseract on a page: its text, or what its failure is made of.
struct TesseractAttempt {
  std::optional<std::string> text;
  std::optional<ConvertError> not_started;  // its start failure, install advice included
  std::string what;       // "tesseract exited with exit status: 1", "... printed text that is not UTF-8"
  std::string cause;  // its own, quoted (`cause_of`)
  bool about_data = false;  // its standard error is about its language data
  bool may_be_data = false;  // a failure that another language set may not have
  PageFailure failure = PageFailure::Other;
  std::vector<std::string> missing;  // languages it said it could not load, read or not
};

// The languages tesseract said it could not load ("Failed loading language
// 'jpn'"), in the order it said so.
std::vector<std::string> languages_not_loaded(std::string_view error) {
  static constexpr std::string_view kFailed = "Failed loading language '";
  std::vector<std::string> missing;
  for (std::size_t at = error.find(kFailed); at != std::string_view::npos; at = error.find(kFailed, at)) {
    at += kFailed.size();
    const std::size_t end = error.find('\'', at);
    if (end == std::string_view::npos) break;
    std::string lang(error.substr(at, end - at));
    if (std::ranges::find(missing, lang) == missing.end()) missing.push_back(std::move(lang));
  }
  return missing;
}

// What a program that failed said of the cause, as it may be quoted: the
// last line of its standard error that says more than that it failed (the
// lines tesseract closes every failure with name no cause). None for a
// program that a signal ended or that was stopped, which is told by the
// signal or the stop, or that succeeded.
std::string cause_of(const programs::ProgramRun& run) {
  static constexpr std::string_view kClosing[] = {"Error during processing.", "Could not initialize tesseract.",
                                                  "Tesseract couldn't load any languages!"};
  if (run.stopped != programs::Stopped::No || run.status.signaled || run.status.success()) return {};
  std::string_view error = run.error_tail;
  while (!error.empty()) {
    const std::size_t cut = error.rfind('\n');
    const std::string_view line = unicode::trim(cut == std::string_view::npos ? error : error.substr(cut + 1));
    if (!line.empty() && std::ranges::find(kClosing, line) == std::end(kClosing))
      return quote_service_text(unicode::decode_lossy(line));
    if (cut == std::string_view::npos) break;
    error = error.substr(0, cut);
  }
  return {};
}

// The failure of a pdftoppm run that did not succeed, with its own cause
// quoted: "pdftoppm exited with exit status: 1: "Syntax Error: Couldn't
// read xref table"".
ConvertError pdftoppm_failure(const programs::ProgramRun& run, std::chrono::milliseconds time_limit) {
  std::string text = programs::failure_text("pdftoppm", run, time_limit);
  if (const std::string cause = cause_of(run); !cause.empty()) text += ": \"" + cause + "\"";
  return ConvertError::extraction(std::move(text));
}

// The failure of the last attempt at a page, with every language set tried
// ("jpn+eng, then eng"): the language-pack advice only where tesseract spoke
// of its data, and its own last word quoted, but for a crash or a kill,
// which its signal names.
ConvertError attempt_failure(const TesseractAttempt& last, std::string_view langs) {
  if (last.not_started) return *last.not_started;
  std::string text = last.what + " (lang=" + std::string(langs);
  if (last.about_data) text += "; ensure the language pack is installed";
  text += ")";
  if (!last.cause.empty()) text += ": \"" + last.cause + "\"";
  return ConvertError::extraction(std::move(text));
}

[[nodiscard]] Result<TesseractAttempt> attempt_tesseract(const MemoryFile& image, std::string_view lang,
                                                         std::atomic<bool>* running);

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

// Why a page was read with fewer languages: "tesseract has no jpn data".
std::string no_data_of(const std::vector<std::string>& missing) {
  return "tesseract has no " + joined(missing, "+") + " data";
}

// The languages of `asked` ("jpn+eng") but `missing`.
std::string languages_but(std::string_view asked, const std::vector<std::string>& missing) {
  std::vector<std::string> kept;
  for (std::size_t start = 0; start <= asked.size();) {
    std::size_t end = asked.find('+', start);
    if (end == std::string_view::npos) end = asked.size();
    std::string lang(asked.substr(start, end - start));
    if (std::ranges::find(missing, lang) == missing.end()) kept.push_back(std::move(lang));
    start = end + 1;
  }
  return joined(kept, "+");
}

// Reads one page image: in Japanese and English, and in English alone only
// when the first failure may be for want of Japanese data; never again
// after a time-out, a signal or a text that is no UTF-8, which another
// language set would meet the same way (and a hanging tesseract would cost
// twice its limit). Each attempt's text is its own captured output, so a
// first attempt that fails midway leaves nothing in the second's, and each
// reads the image from its start.
Result<PageRead> read_page(const MemoryFile& image, std::atomic<bool>* running = nullptr) {
  constexpr std::string_view kAsked = "jpn+eng";
  auto first = attempt_tesseract(image, kAsked, running);
  if (!first) return fail(std::move(first.error()));
  if (first->text) {
    PageRead page;
    page.text = std::move(first->text);
    // tesseract reads with the languages it has and says which it lacks.
    if (!first->missing.empty()) {
      page.read_with = languages_but(kAsked, first->missing);
      page.fewer_why = no_data_of(first->missing);
    }
    return page;
  }
  if (!first->may_be_data) return unread_page(attempt_failure(*first, kAsked), first->failure);
  auto second = attempt_tesseract(image, "eng", running);
  if (!second) return fail(std::move(second.error()));
  if (second->text) {
    PageRead page;
    page.text = std::move(second->text);
    page.read_with = "eng";
    page.fewer_why = first->missing.empty() ? attempt_failure(*first, kAsked).detail : no_data_of(first->missing);
    return page;
  }
  return unread_page(attempt_failure(*second, std::string(kAsked) + ", then eng"), second->failure);
}

std::string pages_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

// What became of a document's pages, taken in page order: whether any gave
// a text, and what the report is to say of those read with fewer languages
// than asked and of those not read.
class PageTally {
 public:
  void add(std::size_t number, const PageRead& page) {
    ++pages_;
    if (page.text) {
      if (!unicode::is_blank(*page.text)) ++with_text_;
      if (page.read_with) {
        if (fewer_ == 0) fewer_text_ = " read with " + *page.read_with + " only: " + page.fewer_why;
        ++fewer_;
      }
    } else {
      if (!first_unread_) {
        first_unread_ = *page.unread;
        first_unread_page_ = number;
      }
      ++unread_;
    }
  }
  // `count` pages after those added that the OCR gave up on once a page had
  // failed: they count as not read, for the failure of the first that was not.
  void left(std::size_t count) noexcept {
    if (!first_unread_) return;
    pages_ += count;
    unread_ += count;
  }
  // The OCR ended before the pages did, after page `number` (0: before any).
  void stopped(std::size_t number, ConvertError why) {
    if (stop_) return;
    stop_ = std::move(why);
    stopped_after_ = number;
  }

  std::size_t pages() const noexcept { return pages_; }
  // When no page gave a text: why, where a page failed or the OCR stopped
  // short (the first page's failure, or the stop's). None for pages that
  // were all read and blank: that is a blank scan, where a failure would
  // read as one.
  std::optional<ConvertError> reason() const {
    if (with_text_ > 0) return std::nullopt;
    if (first_unread_) return first_unread_;
    return stop_;
  }
  // What a reading that is not whole leaves out, for the report: empty when
  // every page was read with every language.
  std::string degraded() const {
    std::vector<std::string> parts;
    if (fewer_ > 0) parts.push_back(pages_text(fewer_) + fewer_text_);
    if (unread_ > 0)
      parts.push_back(std::to_string(unread_) + " of " + pages_text(pages_) + " not read (page " +
                      std::to_string(first_unread_page_) + " first): " + first_unread_->detail);
    if (stop_)
      parts.push_back((stopped_after_ == 0 ? std::string("no page read")
                                           : "no page read after page " + std::to_string(stopped_after_)) +
                      ": " + stop_->detail);
    return joined(parts, "; ");
  }

 private:
  std::size_t pages_ = 0;  // each either read (a text) or not (`unread`)
  std::size_t with_text_ = 0;  // read, and not blank
  std::size_t fewer_ = 0;
  std::string fewer_text_;
  std::size_t unread_ = 0;
  std::optional<ConvertError> first_unread_;
  std::size_t first_unread_page_ = 0;
  std::optional<ConvertError> stop_;
  std::size_t stopped_after_ = 0;
};

// Whether a page of `size` points rendered at `dpi`, each side rounded up
// as pdftoppm rounds it, stays within kMaxPixels and tesseract's side.
bool fits_at(const PageSize& size, int dpi) {
  const double width = std::ceil(size.width * dpi / 72.0), height = std::ceil(size.height * dpi / 72.0);
  return width * height <= kMaxPixels && width <= kMaxTesseractSide && height <= kMaxTesseractSide;
}

// How pdftoppm is to size a page of `size` points: at 300 dpi, or at the
// highest resolution below that keeps it within kMaxPixels and each side
// within tesseract's (a strip 100 pt wide and 14,400 pt tall is 60,000
// pixels tall at 300 dpi); a page that even 1 dpi does not keep within, or
// whose size is not known, is scaled to fit a square of kMaxSide pixels a
// side.
std::vector<std::string> resolution_for(const PageSize& size) {
  if (!(size.width > 0 && size.height > 0)) return {"-scale-to", std::to_string(kMaxSide)};
  if (fits_at(size, kResolution)) return {"-r", std::to_string(kResolution)};
  const double by_pixels = std::sqrt(kMaxPixels / (size.width * size.height)) * 72.0;
  const double by_side = kMaxTesseractSide * 72.0 / std::max(size.width, size.height);
  int dpi = static_cast<int>(std::min({by_pixels, by_side, double{kResolution}}));
  while (dpi >= 1 && !fits_at(size, dpi)) --dpi;
  if (dpi < 1) return {"-scale-to", std::to_string(kMaxSide)};
  return {"-r", std::to_string(dpi)};
}

// Pages that ran into a program's time limit: the OCR gives up at this many,
// whether pages were read before them or not, since a tesseract or pdftoppm
// that hangs on every page would otherwise cost its limit a page.
constexpr std::size_t kOutOfTimeBeforeGivingUp = 2;

// Whether the OCR of a document is to start more pages, from the pages that
// have ended, in whatever order they end. Once a page has run out of time,
// no page starts until those under way have ended: pages that hang as it
// did then cost the limit together, once, rather than one after another as
// seats come free. Once kOutOfTimeBeforeGivingUp pages have run out of time,
// or a program could not start at all (which every page would meet the same
// way), no page starts: the pages left are not read.
class GivingUp {
 public:
  void ended(const PageRead& page) noexcept {
    if (page.failure == PageFailure::OutOfTime) {
      ++out_of_time_;
      holding_ = true;
    }
    if (page.failure == PageFailure::NotStarted) not_started_ = true;
  }
  bool given_up() const noexcept { return not_started_ || out_of_time_ >= kOutOfTimeBeforeGivingUp; }
  // From a page that ran out of time until `resume`, which the caller makes
  // once no page is under way: no page is to start meanwhile.
  bool holding() const noexcept { return holding_; }
  void resume() noexcept { holding_ = false; }

 private:
  std::size_t out_of_time_ = 0;
  bool not_started_ = false;
  bool holding_ = false;
};

// Page texts joined in page order, pages parted by form feeds (as pdftotext
// parts them, for the clean-up), each followed by "\n".
void append_page(std::string& text, bool& first, const std::string& page) {
  if (!first) text += '\f';
  first = false;
  text += page;
  text += '\n';
}

// Where an image of a pdftoppm stream waits on disk.
struct ImageOnDisk {
  std::uint64_t offset = 0;
  std::size_t length = 0;
};

// The page images of one pdftoppm stream that wait for the reader, and what
// the reader made of those it read. They wait in stream order: the first
// ones in memory, kImagesAhead at most, and any after them in a file that no
// folder names (see `ocr_unlisted`).
struct StreamPages {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::string> images;
  std::optional<TempFile> disk;  // made for the first image that waits there
  std::deque<ImageOnDisk> on_disk;
  std::uint64_t disk_end = 0;
  std::size_t most_in_memory = 0;  // for the debug event: the bound held
  std::size_t put_on_disk = 0;
  bool rendered = false;  // pdftoppm has ended: no image comes after these
  bool enough = false;    // the reader wants no more: past max_chars, or failed
  std::atomic<bool> reading{false};  // the reader's tesseract runs (has its seat)
  std::optional<ConvertError> failure;
  std::string text;
  bool first = true;
  std::uint64_t chars = 0;
  PageTally tally;  // the images the reader has taken, in stream order
  GivingUp giving_up;

  std::size_t waiting() const noexcept { return images.size() + on_disk.size(); }
};

// How many whole images wait for the reader in memory at most, besides the
// one it reads and what the pipe holds; while its tesseract runs, the stream
// is not read on past them.
constexpr std::size_t kImagesAhead = 2;

// The `length` bytes at `offset` of `fd`, or the errno value.
std::expected<std::string, int> read_at(int fd, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t got = 0; got < length;) {
    const ssize_t n = ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(n < 0 ? errno : EIO);
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

// Puts `image` behind those that wait, under the lock: in memory while fewer
// than kImagesAhead wait there and none on disk, else on disk.
[[nodiscard]] Result<void> queue_image(StreamPages& pages, std::string_view image) {
  if (pages.on_disk.empty() && pages.images.size() < kImagesAhead) {
    pages.images.emplace_back(image);
    pages.most_in_memory = std::max(pages.most_in_memory, pages.images.size());
    return {};
  }
  if (!pages.disk) {
    auto file = write_temp_file({});
    if (!file) return fail(std::move(file.error()));
    pages.disk.emplace(std::move(*file));
  }
  // Written at the file's end, where its offset stands: only these writes move it.
  if (const int error = pages.disk->write(image); error != 0)
    return fail(ConvertError::extraction("tempfile write: " + system_error_text(error)));
  pages.on_disk.push_back({pages.disk_end, image.size()});
  pages.disk_end += image.size();
  ++pages.put_on_disk;
  return {};
}

// Reads the images as they come, each from a memory file of its own, until
// the stream has ended and every image is read, or the text is long enough.
void read_stream_images(StreamPages& pages, std::uint64_t max_chars) {
  const auto stop = [&](std::optional<ConvertError> failure) {
    const std::lock_guard guard(pages.lock);
    if (failure) pages.failure = std::move(failure);
    pages.enough = true;
    pages.changed.notify_all();
  };
  for (;;) {
    std::string image;
    std::optional<ImageOnDisk> on_disk;
    {
      std::unique_lock lock(pages.lock);
      const WaitEnd end =
          wait_unless_cancelled(pages.changed, lock, std::chrono::steady_clock::time_point::max(),
                                [&] { return pages.waiting() > 0 || pages.rendered || pages.enough; });
      if (end == WaitEnd::Cancelled) pages.enough = true;
      if (pages.enough || pages.waiting() == 0) {
        pages.changed.notify_all();
        return;
      }
      if (!pages.images.empty()) {
        image = std::move(pages.images.front());
        pages.images.pop_front();
      } else {
        on_disk = pages.on_disk.front();
        pages.on_disk.pop_front();
      }
      pages.changed.notify_all();
    }
    if (on_disk) {
      // Its bytes stay where they are until the end: `disk` is set before
      // the first image goes there and kept until the reader has ended.
      const int fd = pages.disk->fd();
      auto bytes = read_at(fd, on_disk->offset, on_disk->length);
      if (!bytes) return stop(ConvertError::extraction("tempfile read: " + system_error_text(bytes.error())));
      image = std::move(*bytes);
      // The room goes back to the file system at once (where it can).
      (void)::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(on_disk->offset),
                        static_cast<off_t>(on_disk->length));
    }
    auto file = make_image_file();
    if (!file) return stop(std::move(file.error()));
    if (const int error = file->write(image); error != 0)
      return stop(ConvertError::extraction("OCR memory file: " + system_error_text(error)));
    std::string().swap(image);
    auto page = read_page(*file, &pages.reading);
    if (!page) return stop(std::move(page.error()));
    const std::lock_guard guard(pages.lock);
    // Its tesseract has ended: the stream may be read on.
    pages.changed.notify_all();
    pages.tally.add(pages.tally.pages() + 1, *page);
    // One reader reads one page at a time: nothing else is under way.
    pages.giving_up.ended(*page);
    if (pages.giving_up.given_up()) {
      pages.enough = true;
      return;
    }
    if (!page->text) continue;
    append_page(pages.text, pages.first, *page->text);
    pages.chars += unicode::char_count(*page->text);
    if (pages.chars > max_chars) {
      pages.enough = true;
      return;
    }
  }
}

// `read_stream_images`, with a failure of our own (an exception) as the
// reader's failure: nothing is thrown out of its thread.
void read_stream_pages(StreamPages& pages, std::uint64_t max_chars) noexcept {
  try {
    read_stream_images(pages, max_chars);
  } catch (const std::exception& e) {
    const std::lock_guard guard(pages.lock);
    pages.failure = ConvertError::extraction(std::string("OCR worker failed: ") + e.what());
    pages.enough = true;
    pages.changed.notify_all();
  } catch (...) {
    const std::lock_guard guard(pages.lock);
    pages.failure = ConvertError::extraction("OCR worker failed");
    pages.enough = true;
    pages.changed.notify_all();
  }
}

// A document the built-in reader cannot list, so neither its page count nor
// its page sizes are known: pdftoppm renders its first pages in one run, as
// one stream of PNG images on its standard output, and a reader thread has
// tesseract read each image as soon as it is whole, while pdftoppm renders
// the next, up to the page whose text brings the total past `max_chars`;
// pdftoppm is then stopped. One run, rather than a run a page until one
// fails: pdftoppm tells a page past the last one only by the status it gives
// any other error (99), and each run would open the document anew. Each
// page is scaled to fit a square of kMaxSide pixels a side, which holds
// kMaxPixels: the one bound of its pixels that needs no page size (an A4
// page comes out at about 350 dpi).
//
// pdftoppm waits on its full pipe once kImagesAhead images wait, but only
// while the reader's tesseract runs: while tesseract waits for its seat, the
// stream is read on, since that seat may be the one pdftoppm holds (a
// machine of one seat, or every seat held by such a render), and a render
// blocked for a reader that waits for its seat would never end. The images
// read on past kImagesAhead wait on disk, in a file that no folder names,
// rather than in memory: a hundred pages rendered while the reader waits
// would otherwise all be held at once.
[[nodiscard]] Result<OcrText> ocr_unlisted(const PdfSource& pdf, std::uint64_t max_chars) {
  auto started = programs::start_program(
      "pdftoppm",
      {"-scale-to", std::to_string(kMaxSide), "-cropbox", "-png", "-l", std::to_string(kMaxOcrPages),
       pdf.argument().value_or(std::string())},
      {.capture_output = true, .time_limit = kPdftoppmTimeLimit * kMaxOcrPages, .document = pdf.descriptor()});
  if (cancelled()) return fail(ConvertError::cancelled());
  if (!started) {
    ConvertError why = pdftoppm_not_started(started.error());
    if (why.is_cancelled()) return fail(std::move(why));
    PageTally tally;
    tally.stopped(0, std::move(why));
    return OcrText{.text = {}, .unread = tally.reason(), .degraded = tally.degraded()};
  }
  std::optional<programs::StartedProgram> program(std::move(*started));

  StreamPages pages;
  bool any_image = false;
  std::string pending;  // the start of the next image
  std::optional<programs::ProgramRun> run;  // how pdftoppm ended, when it was not stopped
  {
    CallThread reader([&] { read_stream_pages(pages, max_chars); });
    const bool overlapped = reader.started();
    {
      // On every way out, pdftoppm's seat is given up (pdftoppm stopped, if
      // it has not ended) and the reader told that no image comes after
      // those it has, before the reader is waited for: its tesseract may be
      // waiting for that very seat.
      struct Rendered {
        std::optional<programs::StartedProgram>& program;
        StreamPages& pages;
        ~Rendered() {
          program.reset();
          const std::lock_guard guard(pages.lock);
          pages.rendered = true;
          pages.changed.notify_all();
        }
      } const rendered{program, pages};
      for (bool more = true; more;) {
        {
          std::unique_lock lock(pages.lock);
          const WaitEnd end = wait_unless_cancelled(
              pages.changed, lock, std::chrono::steady_clock::time_point::max(), [&] {
                return pages.enough || !overlapped || pages.waiting() < kImagesAhead || !pages.reading.load();
              });
          if (end == WaitEnd::Cancelled || pages.enough) break;
        }
        more = program->read_output(pending);
        std::size_t taken = 0;
        const std::lock_guard guard(pages.lock);
        for (const std::string_view image : png_images_in_stream(pending)) {
          if (auto queued = queue_image(pages, image); !queued) {
            if (!pages.failure) pages.failure = std::move(queued.error());
            pages.enough = true;
            break;
          }
          taken += image.size();
          any_image = true;
        }
        pending.erase(0, taken);
        pages.changed.notify_all();
      }
      bool stopped_early = cancelled();
      {
        const std::lock_guard guard(pages.lock);
        stopped_early = stopped_early || pages.enough;
      }
      if (!stopped_early) run = program->finish();
    }
    if (!overlapped) read_stream_pages(pages, max_chars);
  }
  if (cancelled()) return fail(ConvertError::cancelled());
  if (pages.failure) return fail(std::move(*pages.failure));
  // Given up, the images rendered and not read are pages left unread;
  // pdftoppm was stopped before it rendered any more.
  if (pages.giving_up.given_up()) pages.tally.left(pages.waiting());
  // pdftoppm failing is OCR that cannot go on, as tesseract failing is: the
  // pages read before stand, and the rest is told.
  if (run && !run->success())
    pages.tally.stopped(pages.tally.pages(), pdftoppm_failure(*run, kPdftoppmTimeLimit * kMaxOcrPages));
  else if (!any_image)
    pages.tally.stopped(0, ConvertError::extraction("pdftoppm produced no images"));
  if (run && !pending.empty())
    log::debug(log::kExtractorTarget, "pdftoppm's images end in bytes that are no whole PNG image; they are not read",
               {{"bytes", std::to_string(pending.size())}});
  if (pages.put_on_disk > 0)
    log::debug(log::kExtractorTarget, "pdftoppm's images waited on disk while tesseract waited for its seat",
               {{"on_disk", std::to_string(pages.put_on_disk)},
                {"most_in_memory", std::to_string(pages.most_in_memory)}});
  return OcrText{.text = std::move(pages.text), .unread = pages.tally.reason(), .degraded = pages.tally.degraded()};
}

// What became of one page, or the failure to render it.
using PageOutcome = Result<PageRead>;

PageOutcome ocr_page(const PdfSource& pdf, std::size_t index, const PageSize& size) {
  const std::string number = std::to_string(index + 1);
  auto image = make_image_file();
  if (!image) return fail(std::move(image.error()));
  // TIFF: compressing a PNG was most of the rendering time, and TIFF, unlike
  // PPM, tells tesseract the resolution, so the text is the same as from the
  // PNG. PackBits costs nothing next to the rendering and, a page being
  // mostly white, keeps the image that waits in memory twenty times smaller
  // than the raw pixels (about 1 MB for A4 at 300 dpi, not 25), the pixels
  // being the same. A TIFF is written with a seek back to its header, which a
  // pipe cannot take and a memory file can.
  // The crop box, the page as a viewer shows it, is what is sized and what
  // is rendered: pdftoppm renders the media box otherwise, which a page may
  // make as large as it likes around a small crop box.
  // A crop box that shows nothing of the media box leaves the media box,
  // as a viewer shows it then (`pdf_page_sizes`).
  std::vector<std::string> args = resolution_for(size);
  if (size.crop) args.push_back("-cropbox");
  args.insert(args.end(), {"-tiff", "-tiffcompression", "packbits", "-f", number, "-l", number, "-singlefile",
                           pdf.argument().value_or(std::string())});
  const programs::ChildOptions options{
      .time_limit = kPdftoppmTimeLimit, .output = image->fd(), .document = pdf.descriptor()};
  auto run = programs::run_program("pdftoppm", args, options);
  if (cancelled()) return fail(ConvertError::cancelled());
  // A failure of pdftoppm is the page's, as one of tesseract is.
  if (!run) return unread_page(pdftoppm_not_started(run.error()), PageFailure::NotStarted);
  if (!run->success())
    return unread_page(pdftoppm_failure(*run, options.time_limit), run->stopped == programs::Stopped::TimedOut
                                                                        ? PageFailure::OutOfTime
                                                                        : PageFailure::Other);
  const auto bytes = image->size();
  if (!bytes) return fail(ConvertError::extraction("OCR memory file: " + system_error_text(bytes.error())));
  if (*bytes == 0) return unread_page(ConvertError::extraction("pdftoppm produced no image"));
  return read_page(*image);
}

// The pages of a listed document, read by workers that each take the next
// page, render it and read it: rendering and reading overlap, and the images
// held are at most one per worker. The texts are joined in page order,
// whatever order the pages end in, up to the page whose text brings the
// total past `max_chars`. Pages that the OCR gave up before (`GivingUp`)
// count as not read.
[[nodiscard]] Result<OcrText> ocr_listed(const PdfSource& pdf, const std::vector<PageSize>& sizes,
                                             std::uint64_t max_chars) {
  const std::size_t count = std::min(sizes.size(), kMaxOcrPages);
  std::vector<std::optional<PageOutcome>> outcomes(count);
  std::mutex lock;
  std::condition_variable ended;  // a page has ended
  std::size_t next = 0;         // the next page to take
  std::size_t end = count;      // pages past this one are not wanted
  std::size_t under_way = 0;    // pages taken that have not ended
  std::size_t counted = 0;      // pages whose characters are in `chars`
  std::uint64_t chars = 0;
  GivingUp giving_up;

  const auto take = [&]() -> std::optional<std::size_t> {
    std::unique_lock guard(lock);
    const WaitEnd waited = wait_unless_cancelled(ended, guard, std::chrono::steady_clock::time_point::max(),
                                                 [&] { return !giving_up.holding() || under_way == 0; });
    if (waited == WaitEnd::Cancelled) return std::nullopt;
    if (under_way == 0) giving_up.resume();
    if (giving_up.given_up() || next >= end || cancelled()) return std::nullopt;
    ++under_way;
    return next++;
  };
  const auto finish = [&](std::size_t i, PageOutcome outcome) {
    std::lock_guard guard(lock);
    outcomes[i] = std::move(outcome);
    --under_way;
    if (const PageOutcome& done = *outcomes[i]; done) giving_up.ended(*done);
    ended.notify_all();
    // Count the pages that stand in order now, and stop at the first failure
    // or once the text is long enough.
    while (counted < end && outcomes[counted]) {
      const PageOutcome& done = *outcomes[counted];
      ++counted;
      if (!done) {
        end = counted;
      } else if (done->text) {
        chars += unicode::char_count(*done->text);
        if (chars > max_chars) end = counted;
      }
    }
  };
  const auto read = [&](std::size_t i) -> PageOutcome {
    try {
      return ocr_page(pdf, i, sizes[i]);
    } catch (const std::exception& e) {
      return fail(ConvertError::extraction(std::string("OCR worker failed: ") + e.what()));
    } catch (...) {
      return fail(ConvertError::extraction("OCR worker failed"));
    }
  };
  const auto worker = [&] {
    while (const auto i = take()) finish(*i, read(*i));
  };

  // One worker per seat of the pool at most; fewer when threads are short,
  // since each takes the next page.
  const std::size_t workers = std::min(count, programs::program_pool().seats());
  {
    std::vector<CallThread> threads;
    threads.reserve(workers);
    for (std::size_t w = 1; w < workers; ++w) {
      threads.emplace_back(worker);
      if (!threads.back().started()) break;
    }
    worker();
  }

  if (cancelled()) return fail(ConvertError::cancelled());
  OcrText ocr;
  bool first = true;
  PageTally tally;
  for (std::size_t i = 0; i < end; ++i) {
    // Pages are taken in page order: those never taken are all after the last one taken.
    if (!outcomes[i]) {
      tally.left(end - i);
      break;
    }
    PageOutcome& done = *outcomes[i];
    if (!done) return fail(std::move(done.error()));
    tally.add(i + 1, *done);
    if (done->text) append_page(ocr.text, first, *done->text);
  }
  ocr.unread = tally.reason();
  ocr.degraded = tally.degraded();
  return ocr;
}

// A whole PNG image at the start of `stream`: its length, or 0 when the
// stream does not begin with one. The chunks are walked by their lengths up
// to IEND, since the bytes "IEND" may well stand inside compressed data.
std::size_t png_image_length(std::string_view stream) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (!stream.starts_with(kSignature)) return 0;
  // A chunk: its data's length (4 bytes, big-endian), its type (4), the data
  // and a CRC (4).
  constexpr std::size_t kFrame = 12;
  std::size_t at = kSignature.size();
  while (stream.size() - at >= kFrame) {
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(stream[at + i]);
    if (length > stream.size() - at - kFrame) return 0;
    const bool last = stream.substr(at + 4, 4) == "IEND";
    at += kFrame + length;
    if (last) return at;
  }
  return 0;
}

}  // namespace

namespace {

[[nodiscard]] Result<TesseractAttempt> attempt_tesseract(const MemoryFile& image, std::string_view lang,
                                                         std::atomic<bool>* running) {
  // The image is tesseract's standard input, which it reads as "stdin" from
  // the offset of our descriptor, which is the child's too: so the offset
  // goes back to the start first (pdftoppm, or a first attempt, leaves it at
  // the end). That needs no /proc, which a sandbox, or a PID namespace whose
  // /proc is another's, may not show; the price is the copy of the image that
  // tesseract makes first (0.04 s of CPU and 1 MB for an A4 page at 300 dpi,
  // about 1.5 % of its reading), which opening /proc/self/fd/0 by name saved.
  // Left alone, tesseract starts a thread per core for every page; pages are
  // read in parallel instead, each on one thread, within the process-wide
  // limit on children.
  if (const int error = image.rewind(); error != 0)
    return fail(ConvertError::extraction("OCR memory file: " + system_error_text(error)));
  const std::chrono::milliseconds time_limit = tesseract_time_limit();
  auto run = programs::run_program("tesseract", {"stdin", "stdout", "-l", std::string(lang)},
                         {.capture_output = true,
                          .time_limit = time_limit,
                          .env_defaults = {{"OMP_THREAD_LIMIT", "1"}},
                          .input = image.fd(),
                          .running = running});
  if (cancelled()) return fail(ConvertError::cancelled());
  TesseractAttempt attempt;
  if (!run) {
    attempt.not_started = tesseract_not_started(run.error());
    if (attempt.not_started->is_cancelled()) return fail(std::move(*attempt.not_started));
    attempt.failure = PageFailure::NotStarted;
    return attempt;
  }
  attempt.missing = languages_not_loaded(run->error_tail);
  if (run->success()) {
    // Bytes that are no text are no blank page either.
    if (unicode::is_valid_utf8(run->output)) {
      attempt.text = std::move(run->output);
      return attempt;
    }
    attempt.what = "tesseract printed text that is not UTF-8";
    return attempt;
  }
  attempt.what = programs::failure_text("tesseract", *run, time_limit);
  if (run->stopped == programs::Stopped::TimedOut) attempt.failure = PageFailure::OutOfTime;
  // A crash or a kill is its signal; a time-out or a stop is ours.
  if (run->stopped != programs::Stopped::No || run->status.signaled) return attempt;
  attempt.about_data = !attempt.missing.empty() || run->error_tail.find(".traineddata") != std::string::npos;
  attempt.cause = cause_of(*run);
  attempt.may_be_data = attempt.about_data || attempt.cause.empty();
  return attempt;
}

}  // namespace

[[nodiscard]] Result<std::string> run_tesseract(const MemoryFile& image, std::string_view lang,
                                                std::atomic<bool>* running) {
  auto attempt = attempt_tesseract(image, lang, running);
  if (!attempt) return fail(std::move(attempt.error()));
  if (!attempt->text) return fail(attempt_failure(*attempt, lang));
  return std::move(*attempt->text);
}

TesseractTimeLimitForTests::TesseractTimeLimitForTests(std::chrono::milliseconds limit) {
  test_time_limit_ms = limit.count();
}
TesseractTimeLimitForTests::~TesseractTimeLimitForTests() { test_time_limit_ms = 0; }

std::vector<std::string_view> png_images_in_stream(std::string_view stream) {
  std::vector<std::string_view> images;
  while (const std::size_t length = png_image_length(stream)) {
    images.push_back(stream.substr(0, length));
    stream.remove_prefix(length);
  }
  return images;
}

[[nodiscard]] Result<OcrText> ocr_pdf(const PdfSource& pdf, std::uint64_t max_chars) {
  std::optional<std::vector<PageSize>> sizes;
  {
    // The programs get the file; they run only on what the size-limited read
    // found to be a regular file within the limit.
    const auto bytes = pdf.read();
    if (!bytes && bytes.error().reason != FileFailure::Reason::System)
      return fail(ConvertError::extraction(bytes.error().text));
    if (bytes) sizes = pdf_page_sizes(*bytes);
  }
  // Found before a page is rendered: a hundred renders would otherwise
  // come before "tesseract not found".
  if (auto why = programs_not_startable()) {
    PageTally tally;
    if (sizes && !sizes->empty()) {
      tally.add(1, unread_page(std::move(*why), PageFailure::NotStarted));
      tally.left(std::min(sizes->size(), kMaxOcrPages) - 1);
    } else {
      tally.stopped(0, std::move(*why));
    }
    return OcrText{.text = {}, .unread = tally.reason(), .degraded = tally.degraded()};
  }
  if (!sizes || sizes->empty()) return ocr_unlisted(pdf, max_chars);
  return ocr_listed(pdf, *sizes, max_chars);
}

[[nodiscard]] Result<OcrText> ocr_task(const PdfSource& pdf, std::uint64_t max_chars) noexcept {
  return guarded_step("OCR", [&] { return ocr_pdf(pdf, max_chars); });
}

[[nodiscard]] Result<PdfReading> ocr_short_text(std::string chosen, const PdfSource& pdf, std::uint64_t max_chars) {
  auto ocr = ocr_task(pdf, max_chars);
  if (!ocr && ocr.error().is_cancelled()) return fail(std::move(ocr.error()));
  if (!ocr) return fail(ConvertError::ocr_unavailable(ocr.error().message()));
  if (ocr->unread) {
    // A scan that OCR got no text of, a page having failed, would read as
    // empty: why is said instead. A text of the document's own, however
    // short, goes on, and the report says that it goes on alone.
    if (unicode::is_blank(chosen)) return fail(ConvertError::ocr_unavailable(ocr->unread->message()));
    std::string warning = ocr_unread_warning(
        *ocr->unread, " of " + std::to_string(trimmed_char_count(chosen)) + " characters is used alone");
    return PdfReading{.text = std::move(chosen), .warning = std::move(warning)};
  }
  PdfReading reading;
  reading.warning = ocr_warning(*ocr);
  reading.text = unicode::is_blank(ocr->text) ? std::move(chosen) : std::move(ocr->text);
  return reading;
}

std::optional<std::string> ocr_warning(const OcrText& ocr) {
  if (ocr.degraded.empty()) return std::nullopt;
  return "[OCR] " + ocr.degraded;
}

std::string ocr_unread_warning(const ConvertError& why, std::string_view kept) {
  return "[OCR] no page read: " + why.detail + "; the document's own text" + std::string(kept);
}

}  // namespace vormell::extractor
