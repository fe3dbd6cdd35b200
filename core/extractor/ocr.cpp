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

[[nodiscard]] Result<MemoryFile> make_image_file() {
  auto file = make_memory_file("vormell-ocr-page");
  if (!file) return fail(ConvertError::extraction("OCR memory file: " + file.error()));
  return std::move(*file);
}

// `pdftoppm ARGS PDF`: with no output prefix it writes the images to its
// standard output, which `options` chooses. Its captured output, if any.
[[nodiscard]] Result<std::string> run_pdftoppm(const PdfSource& pdf, std::vector<std::string> args,
                                               programs::ChildOptions options) {
  args.push_back(pdf.argument().value_or(std::string()));
  options.document = pdf.descriptor();
  auto run = programs::run_program("pdftoppm", args, options);
  if (cancelled()) return fail(ConvertError::cancelled());
  if (!run) return fail(pdftoppm_not_started(run.error()));
  if (!run->success()) return fail(ConvertError::extraction(programs::failure_text("pdftoppm", *run, options.time_limit)));
  return std::move(run->output);
}

// The pixels of a page of `size` points rendered at `dpi`, each side
// rounded up as pdftoppm rounds it.
double pixels_at(const PageSize& size, int dpi) {
  return std::ceil(size.width * dpi / 72.0) * std::ceil(size.height * dpi / 72.0);
}

// How pdftoppm is to size the crop box of a page of `size` points within
// kMaxPixels: at 300 dpi, or at the highest resolution below that keeps it
// within; a page that even 1 dpi does not keep within, or whose size is not
// known, is scaled to fit a square of kMaxSide pixels a side.
std::vector<std::string> resolution_for(const PageSize& size) {
  if (!(size.width > 0 && size.height > 0)) return {"-scale-to", std::to_string(kMaxSide)};
  const double pixels = pixels_at(size, kResolution);
  if (!(pixels > kMaxPixels)) return {"-r", std::to_string(kResolution)};
  int dpi = static_cast<int>(std::floor(kResolution * std::sqrt(kMaxPixels / pixels)));
  while (dpi >= 1 && pixels_at(size, dpi) > kMaxPixels) --dpi;
  if (dpi < 1) return {"-scale-to", std::to_string(kMaxSide)};
  return {"-r", std::to_string(dpi)};
}

// What became of one page: its text, absent when it has none (it rendered
// as nothing, or tesseract's text is no UTF-8); and why tesseract could not
// read it, when it could not in either language set (its second attempt's
// failure).
struct PageRead {
  std::optional<std::string> text;
  std::optional<ConvertError> unread;
};

// Reads one page image. Each attempt's text is its own captured output, so a
// first attempt that fails midway leaves nothing in the second's, and each
// reads the image from its start.
Result<PageRead> read_page(const MemoryFile& image, std::atomic<bool>* running = nullptr) {
  auto text = run_tesseract(image, "jpn+eng", running);
  if (!text && !text.error().is_cancelled()) text = run_tesseract(image, "eng", running);
  if (!text) {
    if (text.error().is_cancelled()) return fail(std::move(text.error()));
    return PageRead{.text = std::nullopt, .unread = std::move(text.error())};
  }
  if (!unicode::is_valid_utf8(*text)) return PageRead{};
  return PageRead{.text = std::move(*text), .unread = std::nullopt};
}

// Whether tesseract read any page of a document, and why not when it read
// none: the failure on the first page, the pages taken in page order.
class PagesUnread {
 public:
  void add(const PageRead& page) {
    if (!page.unread) any_read_ = true;
    else if (!first_) first_ = *page.unread;
  }
  std::optional<ConvertError> reason() && {
    if (any_read_) return std::nullopt;
    return std::move(first_);
  }

 private:
  bool any_read_ = false;
  std::optional<ConvertError> first_;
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
  PagesUnread unread;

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
    pages.unread.add(*page);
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
  if (!started) return fail(pdftoppm_not_started(started.error()));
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
  if (run && !run->success())
    return fail(ConvertError::extraction(programs::failure_text("pdftoppm", *run, kPdftoppmTimeLimit * kMaxOcrPages)));
  if (run && !pending.empty())
    log::debug(log::kExtractorTarget, "pdftoppm's images end in bytes that are no whole PNG image; they are not read",
               {{"bytes", std::to_string(pending.size())}});
  if (pages.put_on_disk > 0)
    log::debug(log::kExtractorTarget, "pdftoppm's images waited on disk while tesseract waited for its seat",
               {{"on_disk", std::to_string(pages.put_on_disk)},
                {"most_in_memory", std::to_string(pages.most_in_memory)}});
  if (!any_image) return fail(ConvertError::extraction("pdftoppm produced no images"));
  if (pages.failure) return fail(std::move(*pages.failure));
  return OcrText{.text = std::move(pages.text), .unread = std::move(pages.unread).reason()};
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
  std::vector<std::string> args = resolution_for(size);
  args.insert(args.end(), {"-cropbox", "-tiff", "-tiffcompression", "packbits", "-f", number, "-l", number,
                           "-singlefile"});
  if (auto rendered = run_pdftoppm(pdf, std::move(args), {.time_limit = kPdftoppmTimeLimit, .output = image->fd()});
      !rendered)
    return fail(std::move(rendered.error()));
  const auto bytes = image->size();
  if (!bytes) return fail(ConvertError::extraction("OCR memory file: " + system_error_text(bytes.error())));
  if (*bytes == 0) return PageRead{};
  return read_page(*image);
}

// The pages of a listed document, read by workers that each take the next
// page, render it and read it: rendering and reading overlap, and the images
// held are at most one per worker. The texts are joined in page order,
// whatever order the pages end in, up to the page whose text brings the
// total past `max_chars`.
[[nodiscard]] Result<OcrText> ocr_listed(const PdfSource& pdf, const std::vector<PageSize>& sizes,
                                             std::uint64_t max_chars) {
  const std::size_t count = std::min(sizes.size(), kMaxOcrPages);
  std::vector<std::optional<PageOutcome>> outcomes(count);
  std::mutex lock;
  std::size_t next = 0;         // the next page to take
  std::size_t end = count;      // pages past this one are not wanted
  std::size_t counted = 0;      // pages whose characters are in `chars`
  std::uint64_t chars = 0;

  const auto take = [&]() -> std::optional<std::size_t> {
    std::lock_guard guard(lock);
    if (next >= end || cancelled()) return std::nullopt;
    return next++;
  };
  const auto finish = [&](std::size_t i, PageOutcome outcome) {
    std::lock_guard guard(lock);
    outcomes[i] = std::move(outcome);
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
  PagesUnread unread;
  for (std::size_t i = 0; i < end; ++i) {
    PageOutcome& done = *outcomes[i];
    if (!done) return fail(std::move(done.error()));
    unread.add(*done);
    if (done->text) append_page(ocr.text, first, *done->text);
  }
  ocr.unread = std::move(unread).reason();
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

[[nodiscard]] Result<std::string> run_tesseract(const MemoryFile& image, std::string_view lang,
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
  auto run = programs::run_program("tesseract", {"stdin", "stdout", "-l", std::string(lang)},
                         {.capture_output = true,
                          .time_limit = kTesseractTimeLimit,
                          .env_defaults = {{"OMP_THREAD_LIMIT", "1"}},
                          .input = image.fd(),
                          .running = running});
  if (cancelled()) return fail(ConvertError::cancelled());
  if (!run)
    return fail(programs::start_error("tesseract", run.error(),
                            "Install: `brew install tesseract tesseract-lang` / "
                            "`apt install tesseract-ocr tesseract-ocr-jpn` / " +
                                std::string(kTesseractDownloads)));
  if (!run->success())
    return fail(ConvertError::extraction(programs::failure_text("tesseract", *run, kTesseractTimeLimit) +
                                         " (lang=" + std::string(lang) +
                                         "; ensure the language pack is installed)"));
  return std::move(run->output);
}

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
  if (!sizes || sizes->empty()) return ocr_unlisted(pdf, max_chars);
  return ocr_listed(pdf, *sizes, max_chars);
}

[[nodiscard]] Result<OcrText> ocr_task(const PdfSource& pdf, std::uint64_t max_chars) noexcept {
  return guarded_step("OCR", [&] { return ocr_pdf(pdf, max_chars); });
}

[[nodiscard]] Result<std::string> ocr_short_text(std::string chosen, const PdfSource& pdf, std::uint64_t max_chars) {
  auto ocr = ocr_task(pdf, max_chars);
  if (!ocr && ocr.error().is_cancelled()) return fail(std::move(ocr.error()));
  if (!ocr) return fail(ConvertError::ocr_unavailable(ocr.error().message()));
  if (!unicode::is_blank(ocr->text)) return std::move(ocr->text);
  // A scan that tesseract read no page of would read as empty: its failure
  // is said instead. A text of the document's own, however short, is kept.
  if (ocr->unread && unicode::is_blank(chosen)) return fail(ConvertError::ocr_unavailable(ocr->unread->message()));
  return chosen;
}

}  // namespace vormell::extractor
