#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/extractor/ocr.hpp"
#include "extractor_test_support.hpp"

namespace vormell::extractor {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::ScratchDir;

// Stand-ins on PATH and a TMPDIR of the test's own, to see what is left there.
struct OcrBench {
  ScratchDir bin, tmp;
  std::string log = bin.file("calls.log");
  ScopedEnv path{"PATH", bin.path().string()};
  ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};

  // Each call is logged in one write, so that calls at once do not mix their lines.
  void pdftoppm(const std::string& body) { program("pdftoppm", body); }
  void tesseract(const std::string& body) { program("tesseract", body); }
  void program(const std::string& name, const std::string& body) {
    bin.write_program(name, "line=" + name + "; for a; do line=\"$line $a\"; done; echo \"$line\" >> " + log +
                                "\n" + body);
  }
  std::string calls() const { return read_file(log); }
  bool tmp_is_empty() const { return fs::is_empty(tmp.path()); }
};

// Sets $prefix to the last argument, where pdftoppm takes its output prefix.
#define PREFIX_IS_LAST_ARGUMENT "for prefix; do :; done; "
// Writes the page images named in $PAGES (relative to the prefix's directory).
constexpr const char* kWritePages = PREFIX_IS_LAST_ARGUMENT "dir=${prefix%/page}; for p in $PAGES; do : > \"$dir/$p\"; done";
// Reads a page: "text of <image name>".
constexpr const char* kReadPage = "printf 'text of %s' \"${1##*/}\" > \"$2.txt\"";

// Each page is followed by a line break, and pages are parted by a form feed.
TEST(OcrPdf, PagesInNameOrderEachFollowedByALineBreak) {
  const struct {
    const char* pages;
    const char* tesseract;
    const char* text;
  } cases[] = {
      {"page-2.png page-1.png page-3.png", kReadPage,
       "text of page-1.png\n\ftext of page-2.png\n\ftext of page-3.png\n"},
      // Any case of "png" counts, other extensions do not.
      {"page-1.png PAGE-2.PNG page-3.Png page-1.png.tmp page-4.pn page-5.pngx", kReadPage,
       "text of PAGE-2.PNG\n\ftext of page-1.png\n\ftext of page-3.Png\n"},
      // Pages tesseract cannot read in either language set are skipped.
      {"page-1.png page-2.png", "case $1 in *-2.png) exit 1;; esac; printf 'p1' > \"$2.txt\"", "p1\n"},
      {"page-1.png page-2.png", "exit 1", ""},
      // A page text that is not UTF-8 is skipped; one left unwritten does not
      // repeat the page before it.
      {"page-1.png page-2.png page-3.png",
       "case $1 in *-2.png) printf 'bad\\377' > \"$2.txt\";; *-3.png) ;; *) printf 'p1' > \"$2.txt\";; esac",
       "p1\n"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(kWritePages);
    bench.tesseract(c.tesseract);
    const ScopedEnv pages("PAGES", c.pages);
    auto text = ocr_pdf("scan.pdf");
    ASSERT_TRUE(text.has_value()) << c.pages << ": " << text.error().message();
    EXPECT_EQ(*text, c.text) << c.pages;
    EXPECT_TRUE(bench.tmp_is_empty()) << c.pages;
  }
}

TEST(OcrPdf, ProgramsGetTheirArgumentsAndJapaneseFallsBackToEnglish) {
  OcrBench bench;
  bench.pdftoppm(kWritePages);
  bench.tesseract(std::string("[ \"$4\" = eng ] || exit 1\n") + kReadPage);
  const ScopedEnv pages("PAGES", "page-1.png page-2.png");
  auto text = ocr_pdf("-scan.pdf");
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(*text, "text of page-1.png\n\ftext of page-2.png\n");

  // The work directory is a fresh ".tmp" and six characters in TMPDIR.
  const std::string calls = bench.calls();
  const std::string prefix = "pdftoppm -r 300 -png -l 100 ./-scan.pdf ";
  const std::string tmp = bench.tmp.path().string() + "/.tmp";
  ASSERT_TRUE(calls.starts_with(prefix + tmp)) << calls;
  const std::string work = calls.substr(prefix.size(), tmp.size() + 6);
  EXPECT_EQ(calls, prefix + work + "/page\n" +
                       "tesseract " + work + "/page-1.png " + work + "/ocr -l jpn+eng\n" +
                       "tesseract " + work + "/page-1.png " + work + "/ocr -l eng\n" +
                       "tesseract " + work + "/page-2.png " + work + "/ocr -l jpn+eng\n" +
                       "tesseract " + work + "/page-2.png " + work + "/ocr -l eng\n");
  EXPECT_TRUE(bench.tmp_is_empty());
}

// Documents the built-in reader lists are read page by page, several pages at
// once: each page rendered alone, by its number, and read as soon as it is.
constexpr const char* kRenderOnePage = PREFIX_IS_LAST_ARGUMENT ": > \"$prefix.tif\"";

std::string blank_pages(int count, int width = 612, int height = 842) {
  return testing::pdf_with_pages(std::vector<std::vector<std::string>>(static_cast<std::size_t>(count)), width,
                                 height);
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(OcrPdfPages, PagesAreJoinedInPageOrderWhateverOrderTheyEndIn) {
  const ScratchDir docs;
  const std::string pdf = docs.write("scan.pdf", blank_pages(3));
  OcrBench bench;
  bench.pdftoppm(kRenderOnePage);
  // The first page is read last.
  bench.tesseract(std::string("case $1 in *page-1.tif) /bin/sleep 0.3;; esac\n") + kReadPage);
  auto text = ocr_pdf(pdf);
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(*text, "text of page-1.tif\n\ftext of page-2.tif\n\ftext of page-3.tif\n");
  const std::string calls = bench.calls();
  for (const char* page : {"1", "2", "3"}) {
    const std::string args = std::string("pdftoppm -r 300 -tiff -tiffcompression none -f ") + page + " -l " + page +
                             " -singlefile " + pdf + " ";
    EXPECT_EQ(count_of(calls, args), 1u) << calls;
  }
  EXPECT_TRUE(bench.tmp_is_empty());
}

TEST(OcrPdfPages, BoundsOnPagesPixelsAndCharacters) {
  const struct {
    const char* name;
    std::string pdf;
    std::uint64_t max_chars;
    std::size_t renders;   // pdftoppm runs
    const char* resolution;
    std::size_t pages;     // page texts in the result
  } cases[] = {
      {"150 pages: the first 100 only", blank_pages(150), UINT64_MAX, 100, "-r 300 ", 100},
      // 6000 points square at 300 dpi would be 625 million pixels; A3 is 17.4 million.
      {"a huge page", blank_pages(1, 6000, 6000), UINT64_MAX, 1, "-r 50 ", 1},
      {"A3 itself at 300 dpi", blank_pages(1, 841, 1190), UINT64_MAX, 1, "-r 300 ", 1},
      // Each page gives 18 characters ("text of page-1.tif"): the second brings
      // the total past 20.
      {"no page after max_chars", blank_pages(8), 20, 0, "-r 300 ", 2},
  };
  for (const auto& c : cases) {
    const ScratchDir docs;  // before the bench, which points TMPDIR elsewhere
    const std::string pdf = docs.write("scan.pdf", c.pdf);
    OcrBench bench;
    bench.pdftoppm(kRenderOnePage);
    bench.tesseract(kReadPage);
    auto text = ocr_pdf(pdf, c.max_chars);
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(count_of(*text, "text of "), c.pages) << c.name;
    const std::string calls = bench.calls();
    if (c.renders > 0) {
      EXPECT_EQ(count_of(calls, "pdftoppm "), c.renders) << c.name;
    }
    EXPECT_EQ(count_of(calls, c.resolution), count_of(calls, "pdftoppm ")) << c.name;
    EXPECT_TRUE(bench.tmp_is_empty()) << c.name;
  }
}

TEST(OcrPdfPages, APageThatFailsToRenderFailsTheStep) {
  const ScratchDir docs;
  const std::string pdf = docs.write("scan.pdf", blank_pages(4));
  OcrBench bench;
  bench.pdftoppm(std::string("case \"$*\" in *'-f 3 '*) exit 1;; esac\n") + kRenderOnePage);
  bench.tesseract(kReadPage);
  auto text = ocr_pdf(pdf);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message(), "Extraction failed: pdftoppm exited with exit status: 1");
  EXPECT_TRUE(bench.tmp_is_empty());
}

TEST(OcrPdf, RenderingFailuresAreExtractionErrors) {
  const struct {
    const char* pdftoppm;  // nullptr: not installed
    const char* message;
  } cases[] = {
      {nullptr,
       "Extraction failed: pdftoppm not found (No such file or directory). Install poppler: `brew install "
       "poppler` / `apt install poppler-utils` / https://github.com/oschwartz10612/poppler-windows/releases"},
      {"exit 2", "Extraction failed: pdftoppm exited with exit status: 2"},
      {"kill -9 $$", "Extraction failed: pdftoppm exited with signal: 9 (SIGKILL)"},
      {PREFIX_IS_LAST_ARGUMENT ": > \"$prefix-1.ppm\"", "Extraction failed: pdftoppm produced no images"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    if (c.pdftoppm) bench.pdftoppm(c.pdftoppm);
    bench.tesseract(kReadPage);
    auto text = ocr_pdf("scan.pdf");
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(), c.message);
    EXPECT_TRUE(bench.tmp_is_empty());
  }
}

TEST(OcrPdf, UnusableTemporaryDirectoryIsReported) {
  const ScratchDir bin;
  const ScopedEnv path("PATH", bin.path().string());
  const ScopedEnv tmpdir("TMPDIR", bin.file("missing"));
  auto text = ocr_pdf("scan.pdf");
  ASSERT_FALSE(text.has_value());
  EXPECT_TRUE(text.error().message().starts_with("Extraction failed: OCR tmpdir: ")) << text.error().message();
}

TEST(RunTesseract, FailuresNameTheProgramAndTheLanguages) {
  const struct {
    const char* tesseract;  // nullptr: not installed
    const char* message;
  } cases[] = {
      {nullptr,
       "Extraction failed: tesseract not found (No such file or directory). Install: `brew install tesseract "
       "tesseract-lang` / `apt install tesseract-ocr tesseract-ocr-jpn` / "
       "https://github.com/UB-Mannheim/tesseract/wiki"},
      {"exit 1", "Extraction failed: tesseract exited with exit status: 1 (lang=jpn+eng; ensure the language "
                 "pack is installed)"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    if (c.tesseract) bench.tesseract(c.tesseract);
    auto done = run_tesseract("page-1.png", "ocr", "jpn+eng");
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message(), c.message);
  }
}

TEST(RunTesseract, RunsOnOneThreadWhenTheCallerSetsNoLimit) {
  OcrBench bench;
  bench.tesseract("printf '%s' \"${OMP_THREAD_LIMIT-unset}\" > \"$2.txt\"");
  const ScopedEnv restore("OMP_THREAD_LIMIT", "");  // put back whatever the run had
  ::unsetenv("OMP_THREAD_LIMIT");
  ASSERT_TRUE(run_tesseract("page-1.png", bench.tmp.file("ocr"), "eng").has_value());
  EXPECT_EQ(read_file(bench.tmp.file("ocr.txt")), "1");
}

TEST(OcrShortText, OcrTextReplacesTheShortTextUnlessBlank) {
  const struct {
    const char* tesseract;
    const char* text;
  } cases[] = {
      {"printf 'from the scan' > \"$2.txt\"", "from the scan\n"},
      {"printf ' \\n\\f' > \"$2.txt\"", "short"},
      {"exit 1", "short"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(kWritePages);
    bench.tesseract(c.tesseract);
    const ScopedEnv pages("PAGES", "page-1.png");
    auto text = ocr_short_text("short", "scan.pdf");
    ASSERT_TRUE(text.has_value()) << text.error().message();
    EXPECT_EQ(*text, c.text);
  }

  OcrBench broken;
  broken.pdftoppm("exit 1");
  auto failed = ocr_short_text("short", "scan.pdf");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, ErrorKind::OcrUnavailable);
  EXPECT_EQ(failed.error().message(),
            "PDF appears to be image-only (OCR unavailable): Extraction failed: pdftoppm exited with exit status: 1");
}

}  // namespace
}  // namespace vormell::extractor
