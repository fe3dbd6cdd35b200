#include "core/extractor/ocr.hpp"

#include <algorithm>
#include <system_error>

#include "core/base/ascii.hpp"
#include "core/base/temp.hpp"
#include "core/base/unicode.hpp"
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
Result<TempDir> make_work_dir() {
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

Result<void> run_pdftoppm(std::string_view pdf, const fs::path& prefix) {
  const std::string pdf_arg = unicode::is_valid_utf8(pdf) ? path_argument(pdf) : std::string();
  auto run = run_program("pdftoppm", {"-r", "300", "-png", pdf_arg, program_path(prefix)},
                         ChildStreams::Inherit);
  if (!run)
    return fail(ConvertError::extraction(
        "pdftoppm not found (" + run.error() +
        "). Install poppler: `brew install poppler` / `apt install poppler-utils` / " +
        std::string(kPopplerDownloads)));
  if (!run->status.success())
    return fail(ConvertError::extraction("pdftoppm exited with " + describe_exit(run->status)));
  return {};
}

}  // namespace

Result<void> run_tesseract(const std::string& image, const std::string& output_base, std::string_view lang) {
  // Left alone, tesseract starts a thread per core for every page, and a few
  // conversions that OCR at once oversubscribe the machine many times over;
  // a call reads one page at a time, and parallelism comes from concurrent
  // calls.
  auto run = run_program("tesseract",
                         {program_path(image), program_path(output_base), "-l", std::string(lang)},
                         ChildStreams::Inherit, {{"OMP_THREAD_LIMIT", "1"}});
  if (!run)
    return fail(ConvertError::extraction(
        "tesseract not found (" + run.error() +
        "). Install: `brew install tesseract tesseract-lang` / "
        "`apt install tesseract-ocr tesseract-ocr-jpn` / " +
        std::string(kTesseractDownloads)));
  if (!run->status.success())
    return fail(ConvertError::extraction("tesseract exited with " + describe_exit(run->status) +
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

Result<std::string> ocr_pdf(std::string_view path) {
  auto made = make_work_dir();
  if (!made) return fail(std::move(made.error()));
  const TempDir& work = *made;

  if (auto rendered = run_pdftoppm(path, work.path() / "page"); !rendered)
    return fail(std::move(rendered.error()));

  std::error_code ec;
  fs::directory_iterator listing(work.path(), ec);
  if (ec) return fail(ConvertError::extraction(ec.message()));
  std::vector<fs::path> pages = png_pages_in_dir(std::move(listing));
  if (pages.empty()) return fail(ConvertError::extraction("pdftoppm produced no images"));
  std::sort(pages.begin(), pages.end());

  const fs::path base = work.path() / "ocr";
  fs::path output = base;
  output += ".txt";
  std::string text;
  bool first_page = true;
  for (const auto& page : pages) {
    // A page that tesseract reports as read but leaves no text for must not
    // pick up the text of the page before it.
    fs::remove(output, ec);
    if (!run_tesseract(page, base, "jpn+eng") && !run_tesseract(page, base, "eng")) continue;
    auto page_text = read_text_file(output, InputKind::Txt);
    if (!page_text) continue;
    // Pages parted by form feeds, as pdftotext parts them, for the clean-up.
    if (!first_page) text += '\f';
    first_page = false;
    text += *page_text;
    text += '\n';
  }
  return text;
}

Result<std::string> ocr_task(const std::string& path) noexcept {
  return guarded_step("OCR", [&] { return ocr_pdf(path); });
}

Result<std::string> ocr_short_text(std::string chosen, const std::string& path) {
  auto ocr = ocr_task(path);
  if (!ocr) return fail(ConvertError::ocr_unavailable(ocr.error().message()));
  if (unicode::is_blank(*ocr)) return chosen;
  return std::move(*ocr);
}

}  // namespace vormell::extractor
