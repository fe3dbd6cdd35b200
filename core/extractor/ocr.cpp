#include "core/extractor/ocr.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/base/ascii.hpp"
#include "core/base/cancel.hpp"
#include "core/base/temp.hpp"
#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"
#include "core/extractor/pdf.hpp"
#include "core/extractor/process.hpp"
#include "core/extractor/step.hpp"
#include "core/extractor/text_file.hpp"

namespace vormell::extractor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPopplerDownloads = "https://github.com/oschwartz10612/poppler-windows/releases";
constexpr std::string_view kTesseractDownloads = "https://github.com/UB-Mannheim/tesseract/wiki";

// The working directory of one call, removed with its content when the call
// ends, whatever the way out.
[[nodiscard]] Result<TempDir> make_work_dir() {
  auto dir = make_temp_dir();
  if (!dir) return fail(ConvertError::extraction("OCR tmpdir: " + dir.error().why));
  return std::move(*dir);
}

// A path as a program argument: one that is not valid UTF-8 goes as an empty
// argument, one that looks like an option gets a "./" in front.
std::string program_path(const fs::path& path) {
  const std::string& text = path.native();
  return unicode::is_valid_utf8(text) ? path_argument(text) : std::string();
}

bool is_png(const fs::path& path) {
  return ascii::equals_ignoring_case(path.extension().string(), ".png");
}

constexpr std::chrono::milliseconds kPdftoppmTimeLimit = std::chrono::seconds(60);   // a page
constexpr std::chrono::milliseconds kTesseractTimeLimit = std::chrono::seconds(120);  // a page
constexpr int kResolution = 300;
// A page is rendered with at most the pixels of an A3 page at 300 dpi.
constexpr double kMaxPixels = (297.0 / 25.4 * kResolution) * (420.0 / 25.4 * kResolution);

ConvertError pdftoppm_not_started(const StartFailure& failure) {
  return start_error("pdftoppm", failure,
                     "Install poppler: `brew install poppler` / `apt install poppler-utils` / " +
                         std::string(kPopplerDownloads));
}

// `pdftoppm ARGS PDF PREFIX`.
[[nodiscard]] Result<void> run_pdftoppm(std::string_view pdf, std::vector<std::string> args, const fs::path& prefix,
                          std::chrono::milliseconds time_limit) {
  args.push_back(unicode::is_valid_utf8(pdf) ? path_argument(pdf) : std::string());
  args.push_back(program_path(prefix));
  auto run = run_program("pdftoppm", args, {.time_limit = time_limit});
  if (!run) return fail(pdftoppm_not_started(run.error()));
  if (!run->success()) return fail(ConvertError::extraction(failure_text("pdftoppm", *run, time_limit)));
  return {};
}

// The resolution that keeps a page of `size` points within kMaxPixels.
int resolution_for(const PageSize& size) {
  const double inches = (size.width / 72.0) * (size.height / 72.0);
  const double pixels = inches * kResolution * kResolution;
  if (!(pixels > kMaxPixels)) return kResolution;
  return std::max(1, static_cast<int>(std::floor(kResolution * std::sqrt(kMaxPixels / pixels))));
}

// The text of one page image, or nothing when tesseract cannot read it in
// either language set or leaves no UTF-8 text.
std::optional<std::string> read_page(const fs::path& image, const fs::path& base) {
  fs::path output = base;
  output += ".txt";
  if (!run_tesseract(image, base, "jpn+eng")) {
    // A page that tesseract reports as read but leaves no text for must not
    // pick up the text of the first attempt.
    std::error_code ec;
    fs::remove(output, ec);
    if (!run_tesseract(image, base, "eng")) return std::nullopt;
  }
  auto text = read_text_file(output, InputKind::Txt);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Page texts joined in page order, pages parted by form feeds (as pdftotext
// parts them, for the clean-up), each followed by "\n".
void append_page(std::string& text, bool& first, const std::string& page) {
  if (!first) text += '\f';
  first = false;
  text += page;
  text += '\n';
}

// A document the built-in reader cannot list: pdftoppm renders its first
// pages in one run and tesseract reads them one after the other.
[[nodiscard]] Result<std::string> ocr_unlisted(std::string_view path, const TempDir& work) {
  if (auto rendered = run_pdftoppm(path, {"-r", std::to_string(kResolution), "-png", "-l", std::to_string(kMaxOcrPages)},
                                   work.path() / "page", kPdftoppmTimeLimit * kMaxOcrPages);
      !rendered)
    return fail(std::move(rendered.error()));
  std::error_code ec;
  fs::directory_iterator listing(work.path(), ec);
  if (ec) return fail(ConvertError::extraction(ec.message()));
  std::vector<fs::path> pages = png_pages_in_dir(std::move(listing));
  if (pages.empty()) return fail(ConvertError::extraction("pdftoppm produced no images"));
  std::sort(pages.begin(), pages.end());
  std::string text;
  bool first = true;
  for (const auto& page : pages) {
    if (cancelled()) return fail(ConvertError::extraction("OCR cancelled"));
    if (auto page_text = read_page(page, work.path() / "ocr")) append_page(text, first, *page_text);
  }
  return text;
}

// What became of one page: its text (absent when tesseract could not read
// it), or the failure to render it.
using PageOutcome = Result<std::optional<std::string>>;

PageOutcome ocr_page(std::string_view path, const TempDir& work, std::size_t index, const PageSize& size) {
  const std::string number = std::to_string(index + 1);
  const fs::path prefix = work.path() / ("page-" + number);
  // Uncompressed TIFF: compressing a PNG was most of the rendering time, and
  // TIFF, unlike PPM, tells tesseract the resolution, so the text is the
  // same as from the PNG.
  if (auto rendered = run_pdftoppm(path,
                                   {"-r", std::to_string(resolution_for(size)), "-tiff", "-tiffcompression", "none",
                                    "-f", number, "-l", number, "-singlefile"},
                                   prefix, kPdftoppmTimeLimit);
      !rendered)
    return fail(std::move(rendered.error()));
  fs::path image = prefix;
  image += ".tif";
  std::error_code ec;
  if (!fs::exists(image, ec)) return std::optional<std::string>();
  std::optional<std::string> text = read_page(image, work.path() / ("ocr-" + number));
  // Only the pages being read take disk space.
  fs::remove(image, ec);
  return text;
}

// The pages of a listed document, read by workers that each take the next
// page, render it and read it: rendering and reading overlap, and the images
// on disk are at most one per worker. The texts are joined in page order,
// whatever order the pages end in, up to the page whose text brings the
// total past `max_chars`.
[[nodiscard]] Result<std::string> ocr_listed(std::string_view path, const TempDir& work, const std::vector<PageSize>& sizes,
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
      } else if (*done) {
        chars += unicode::char_count(**done);
        if (chars > max_chars) end = counted;
      }
    }
  };
  const auto worker = [&] {
    while (const auto i = take()) {
      PageOutcome outcome = fail(ConvertError::extraction("OCR cancelled"));
      try {
        outcome = ocr_page(path, work, *i, sizes[*i]);
      } catch (const std::exception& e) {
        outcome = fail(ConvertError::extraction(std::string("OCR worker failed: ") + e.what()));
      } catch (...) {
        outcome = fail(ConvertError::extraction("OCR worker failed"));
      }
      finish(*i, std::move(outcome));
    }
  };

  // One worker per seat of the pool at most; fewer when threads are short,
  // since each takes the next page.
  const std::size_t workers = std::min(count, program_pool().seats());
  {
    std::vector<CallThread> threads;
    threads.reserve(workers);
    for (std::size_t w = 1; w < workers; ++w) {
      threads.emplace_back(worker);
      if (!threads.back().started()) break;
    }
    worker();
  }

  if (cancelled()) return fail(ConvertError::extraction("OCR cancelled"));
  std::string text;
  bool first = true;
  for (std::size_t i = 0; i < end; ++i) {
    PageOutcome& done = *outcomes[i];
    if (!done) return fail(std::move(done.error()));
    if (*done) append_page(text, first, **done);
  }
  return text;
}

}  // namespace

[[nodiscard]] Result<void> run_tesseract(const std::string& image, const std::string& output_base, std::string_view lang) {
  // Left alone, tesseract starts a thread per core for every page; pages are
  // read in parallel instead, each on one thread, within the process-wide
  // limit on children.
  auto run = run_program("tesseract",
                         {program_path(image), program_path(output_base), "-l", std::string(lang)},
                         {.time_limit = kTesseractTimeLimit, .env_defaults = {{"OMP_THREAD_LIMIT", "1"}}});
  if (!run)
    return fail(start_error("tesseract", run.error(),
                            "Install: `brew install tesseract tesseract-lang` / "
                            "`apt install tesseract-ocr tesseract-ocr-jpn` / " +
                                std::string(kTesseractDownloads)));
  if (!run->success())
    return fail(ConvertError::extraction(failure_text("tesseract", *run, kTesseractTimeLimit) +
                                         " (lang=" + std::string(lang) +
                                         "; ensure the language pack is installed)"));
  return {};
}

std::vector<fs::path> png_pages_in_dir(fs::directory_iterator dir) {
  std::vector<fs::path> pages;
  std::error_code ec;
  for (auto end = fs::directory_iterator(); dir != end; dir.increment(ec)) {
    if (ec) break;
    if (is_png(dir->path())) pages.push_back(dir->path());
  }
  return pages;
}

[[nodiscard]] Result<std::string> ocr_pdf(std::string_view path, std::uint64_t max_chars) {
  std::optional<std::vector<PageSize>> sizes;
  {
    // The programs get the path; they run only on what the size-limited read
    // found to be a regular file within the limit.
    const auto pdf = read_regular_file(std::string(path), InputKind::Pdf);
    if (!pdf && pdf.error().reason != FileFailure::Reason::System)
      return fail(ConvertError::extraction(pdf.error().text));
    if (pdf) sizes = pdf_page_sizes(*pdf);
  }
  auto made = make_work_dir();
  if (!made) return fail(std::move(made.error()));
  if (!sizes || sizes->empty()) return ocr_unlisted(path, *made);
  return ocr_listed(path, *made, *sizes, max_chars);
}

[[nodiscard]] Result<std::string> ocr_task(const std::string& path, std::uint64_t max_chars) noexcept {
  return guarded_step("OCR", [&] { return ocr_pdf(path, max_chars); });
}

[[nodiscard]] Result<std::string> ocr_short_text(std::string chosen, const std::string& path, std::uint64_t max_chars) {
  auto ocr = ocr_task(path, max_chars);
  if (!ocr) return fail(ConvertError::ocr_unavailable(ocr.error().message()));
  if (unicode::is_blank(*ocr)) return chosen;
  return std::move(*ocr);
}

}  // namespace vormell::extractor
