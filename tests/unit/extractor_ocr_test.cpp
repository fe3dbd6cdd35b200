#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/temp.hpp"
#include "core/extractor/ocr.hpp"
#include "core/programs/program_pool.hpp"
#include "extractor_test_support.hpp"

namespace vormell::extractor {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::read_file;
using testing::ScopedEnv;
using testing::ScratchDir;

// Stand-ins on PATH and a TMPDIR of the test's own, to see that nothing is
// left there (nor ever made: OCR keeps its images and texts in memory).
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

// Why no page was read, as the call would fail: empty when one was.
std::string unread_of(const OcrText& ocr) { return ocr.unread ? ocr.unread->message() : ""; }

// A document the built-in reader cannot list comes from pdftoppm as one
// stream of PNG images on its standard output: this writes one image per
// name in $PAGES, each holding its name in a chunk, then the bytes of $TAIL.
constexpr const char* kPngFunction =
    "png() { printf '\\211PNG\\r\\n\\032\\n'; "
    "printf \"\\\\000\\\\000\\\\000\\\\$(printf %03o ${#1})DATA%s\\\\000\\\\000\\\\000\\\\000\" \"$1\"; "
    "printf '\\000\\000\\000\\000IEND\\256B`\\202'; }\n";
const std::string kWritePages =
    std::string(kPngFunction) + "for p in $PAGES; do png \"$p\"; done; printf '%s' \"$TAIL\"";
// Sets $page to the name the image holds (its lowercase letters, digits, dots
// and dashes), read as tesseract reads it: from its standard input.
constexpr const char* kPageOnInput = "page=$(LC_ALL=C /usr/bin/tr -cd 'a-z0-9.-')\n";
// Reads a page: "text of <image name>".
const std::string kReadPage = std::string(kPageOnInput) + "printf 'text of %s' \"$page\"";

// Each page is followed by a line break, and pages are parted by a form feed.
// A page that tesseract cannot read is skipped, and told; when no page
// gives a text and one failed, the step says why.
TEST(OcrPdf, UnlistedPagesInStreamOrderEachFollowedByALineBreak) {
  const struct {
    const char* pages;
    const char* tail;
    std::string tesseract;
    const char* text;
    const char* unread;  // "": some page read
    const char* degraded;
  } cases[] = {
      {"page-1.png page-2.png page-3.png", "", kReadPage,
       "text of page-1.png\n\ftext of page-2.png\n\ftext of page-3.png\n", "", ""},
      // Bytes after the last whole image are no page.
      {"page-1.png page-2.png", "\x89PNG-cut", kReadPage, "text of page-1.png\n\ftext of page-2.png\n", "", ""},
      // Pages tesseract cannot read in either language set are skipped.
      {"page-1.png page-2.png", "", std::string(kPageOnInput) + "case $page in *-2.png) exit 1;; esac; printf 'p1'",
       "p1\n", "",
       "1 of 2 pages not read (page 2 first): tesseract exited with exit status: 1 (lang=jpn+eng, then eng)"},
      {"page-1.png page-2.png", "", "exit 1", "",
       "Extraction failed: tesseract exited with exit status: 1 (lang=jpn+eng, then eng)",
       "2 of 2 pages not read (page 1 first): tesseract exited with exit status: 1 (lang=jpn+eng, then eng)"},
      // Pages read blank beside one that failed are no blank scan: the
      // failure is why no text came.
      {"page-1.png page-2.png page-3.png", "", std::string(kPageOnInput) + "case $page in *-2.png) exit 1;; esac",
       "\n\f\n", "Extraction failed: tesseract exited with exit status: 1 (lang=jpn+eng, then eng)",
       "1 of 3 pages not read (page 2 first): tesseract exited with exit status: 1 (lang=jpn+eng, then eng)"},
      // A page text that is not UTF-8 is no text, and no blank page either;
      // an empty one (a blank page) is a page.
      {"page-1.png page-2.png page-3.png", "",
       std::string(kPageOnInput) + "case $page in *-2.png) printf 'bad\\377';; *-3.png) ;; *) printf 'p1';; esac",
       "p1\n\f\n", "", "1 of 3 pages not read (page 2 first): tesseract printed text that is not UTF-8 (lang=jpn+eng)"},
      {"page-1.png", "", "printf 'bad\\377'", "",
       "Extraction failed: tesseract printed text that is not UTF-8 (lang=jpn+eng)",
       "1 of 1 page not read (page 1 first): tesseract printed text that is not UTF-8 (lang=jpn+eng)"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(kWritePages);
    bench.tesseract(c.tesseract);
    const ScopedEnv pages("PAGES", c.pages);
    const ScopedEnv tail("TAIL", c.tail);
    auto text = ocr_pdf("scan.pdf");
    ASSERT_TRUE(text.has_value()) << c.pages << ": " << text.error().message();
    EXPECT_EQ(text->text, c.text) << c.pages;
    EXPECT_EQ(unread_of(*text), c.unread) << c.pages;
    EXPECT_EQ(text->degraded, c.degraded) << c.pages;
    EXPECT_TRUE(bench.tmp_is_empty()) << c.pages;
  }
}

TEST(OcrPdf, ProgramsGetTheirArgumentsAndJapaneseFallsBackToEnglish) {
  OcrBench bench;
  bench.pdftoppm(kWritePages);
  // The first attempt reads the image and prints part of a text before it
  // fails: none of it may reach the page, and the second attempt reads the
  // image whole, from its start.
  bench.tesseract("[ \"$4\" = eng ] || { /bin/cat > /dev/null; printf 'half read'; exit 1; }\n" + kReadPage);
  const ScopedEnv pages("PAGES", "page-1.png page-2.png");
  auto text = ocr_pdf("-scan.pdf");
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(text->text, "text of page-1.png\n\ftext of page-2.png\n");
  EXPECT_EQ(text->degraded, "2 pages read with eng only: tesseract exited with exit status: 1 (lang=jpn+eng)");
  EXPECT_EQ(bench.calls(),
            "pdftoppm -scale-to 4171 -cropbox -png -l 100 ./-scan.pdf\n"
            "tesseract stdin stdout -l jpn+eng\n"
            "tesseract stdin stdout -l eng\n"
            "tesseract stdin stdout -l jpn+eng\n"
            "tesseract stdin stdout -l eng\n");
  EXPECT_TRUE(bench.tmp_is_empty());
}

TEST(OcrPdf, NeedsNoTemporaryDirectory) {
  OcrBench bench;
  bench.pdftoppm(kWritePages);
  bench.tesseract(kReadPage);
  const ScopedEnv pages("PAGES", "page-1.png");
  const ScopedEnv tmpdir("TMPDIR", bench.tmp.file("missing"));
  auto text = ocr_pdf("scan.pdf");
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(text->text, "text of page-1.png\n");
}

// In a process forked for a test, before its first program: the machine's
// slots become a folder of its own, so that no program of another process
// holds a seat it waits for. False where that cannot be made (it needs root).
bool slots_of_our_own() {
  const std::string slots = "/tmp/vormell-seats-" + std::to_string(::geteuid());
  ::mkdir(slots.c_str(), 0700);
  return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", slots.c_str(), "tmpfs", 0, "mode=0700") == 0;
}

// An unlisted document's images are read as they come, while pdftoppm
// renders the next: here it writes a page only once tesseract has read the
// one before (and gives up, failing, after a generous 30 s). Once the text
// is past max_chars, no page is read and pdftoppm is stopped.
TEST(OcrPdf, UnlistedPagesAreReadAsTheyComeUpToMaxChars) {
  const struct {
    std::uint64_t max_chars;
    const char* text;
  } cases[] = {
      {UINT64_MAX, "text of page-1.png\n\ftext of page-2.png\n\ftext of page-3.png\n"},
      // 18 characters a page: the second brings the text past 20.
      {20, "text of page-1.png\n\ftext of page-2.png\n"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    const std::string marks = bench.bin.file("read-");
    bench.pdftoppm(std::string(kPngFunction) +
                   "for p in page-1.png page-2.png page-3.png; do png \"$p\"; n=0; "
                   "while [ ! -e " + marks + "$p ]; do n=$((n + 1)); [ $n -lt 3000 ] || exit 1; /bin/sleep 0.01; done; "
                   "done");
    bench.tesseract(std::string(kPageOnInput) + ": > " + marks + "$page; printf 'text of %s' \"$page\"");
    // Two seats at least (pdftoppm's and tesseract's), of this process alone.
    const std::string answer = testing::answer_of_forked([&]() -> std::string {
      if (!slots_of_our_own() || programs::program_pool().seats() < 2) return "not made";
      auto text = ocr_pdf("scan.pdf", c.max_chars);
      return text ? text->text : text.error().message();
    });
    if (answer == "not made") GTEST_SKIP() << "needs root and two CPUs";
    EXPECT_EQ(answer, c.text) << c.max_chars;
    EXPECT_TRUE(bench.tmp_is_empty());
  }
}

// With a single seat, tesseract waits for the one pdftoppm holds: the stream
// is read on meanwhile, even past what the pipe holds, so that pdftoppm ends
// and gives its seat up rather than waiting for ever on a full pipe; and the
// images read on wait on disk, all but the first two, and come back in
// stream order. Without a temporary directory they cannot wait there, and
// the step says why.
TEST(OcrPdf, UnlistedPagesLargerThanThePipeAreReadWithASingleSeat) {
  OcrBench bench;
  // Eight images of 700 000 bytes each, several times what the pipe holds,
  // each holding its name in a chunk of its own.
  bench.pdftoppm("for p in 1 2 3 4 5 6 7 8; do printf '\\211PNG\\r\\n\\032\\n'; "
                 "printf '\\000\\000\\000\\006NAMEpage-%s\\000\\000\\000\\000' $p; "
                 "printf '\\000\\012\\256\\140DATA'; /usr/bin/head -c 700000 /dev/zero; "
                 "printf '\\000\\000\\000\\000\\000\\000\\000\\000IEND\\256B`\\202'; "
                 "done");
  bench.tesseract(std::string(kPageOnInput) + "printf '%s' \"$page\"");
  const std::string missing = bench.tmp.file("missing");
  const struct {
    std::string tmpdir;
    std::string answer;
  } cases[] = {
      {bench.tmp.path().string(),
       "page-1\n\fpage-2\n\fpage-3\n\fpage-4\n\fpage-5\n\fpage-6\n\fpage-7\n\fpage-8\n| bounded"},
      {missing, "Extraction failed: tempfile create: No such file or directory at path \"" + missing + "\""},
  };
  for (const auto& c : cases) {
    const ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    const std::string answer = testing::answer_of_forked([]() -> std::string {
      if (!slots_of_our_own()) return "not made";
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(::sched_getcpu(), &one);
      if (::sched_setaffinity(0, sizeof one, &one) != 0) return "not made";
      if (programs::program_pool().seats() != 1) return "seats: " + std::to_string(programs::program_pool().seats());
      const log::ScopedLogCapture capture;
      auto text = ocr_pdf("scan.pdf");
      std::string answer = text ? text->text : text.error().message();
      for (const auto& e : capture.events()) {
        const auto in_memory = e.field("most_in_memory"), on_disk = e.field("on_disk");
        if (!in_memory || !on_disk || !text) continue;
        // The reader takes the first image at once or once pdftoppm has ended.
        const bool bounded = std::stoul(*in_memory) <= 2 && std::stoul(*on_disk) >= 5;
        answer += bounded ? "| bounded" : "| in memory at most " + *in_memory + ", on disk " + *on_disk;
      }
      return answer;
    });
    if (answer == "not made") GTEST_SKIP() << "a private folder of slots and one CPU need root";
    EXPECT_EQ(answer, c.answer);
  }
  EXPECT_TRUE(bench.tmp_is_empty());
}

// A PNG image whose one chunk before IEND holds `data`.
std::string png_image(const std::string& data) {
  const auto size = static_cast<unsigned>(data.size());
  std::string chunk = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk + "IDAT" + data + std::string(4, '\0') +
         std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
}

TEST(PngImagesInStream, SplitsAtTheEndOfEachWholeImage) {
  const std::string one = png_image("first");
  const std::string two = png_image("second page");
  // The bytes of an IEND chunk inside an image's data do not end it.
  const std::string inner = png_image(std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12) + "more");
  const struct {
    const char* name;
    std::string stream;
    std::vector<std::string> images;
  } cases[] = {
      {"two images", one + two, {one, two}},
      {"IEND within the data", inner + one, {inner, one}},
      {"nothing", "", {}},
      {"no PNG signature", "P6\n1 1\n255\n...", {}},
      {"a last image cut short", one + two.substr(0, two.size() - 3), {one}},
      {"a chunk longer than the rest", one + two.substr(0, 20), {one}},
      {"bytes after the last image", one + "trailing", {one}},
  };
  for (const auto& c : cases) {
    const auto images = png_images_in_stream(c.stream);
    EXPECT_EQ(std::vector<std::string>(images.begin(), images.end()), c.images) << c.name;
  }
}

// Documents the built-in reader lists are read page by page, several pages at
// once: each page rendered alone, by its number, to standard output, and read
// as soon as it is. This writes "page-N.tif", N from "-f N".
constexpr const char* kRenderOnePage =
    "while [ $# -gt 0 ]; do [ \"$1\" = -f ] && n=$2; shift; done; printf 'page-%s.tif' \"$n\"";

std::string blank_pages(int count, int width = 612, int height = 842) {
  return testing::pdf_with_pages(std::vector<std::vector<std::string>>(static_cast<std::size_t>(count)), width,
                                 height);
}

TEST(OcrPdfPages, PagesAreJoinedInPageOrderWhateverOrderTheyEndIn) {
  const ScratchDir docs;
  const std::string pdf = docs.write("scan.pdf", blank_pages(4));
  OcrBench bench;
  // Page 4 is rendered as nothing: that is pdftoppm failing on it, and
  // tesseract is not run for it.
  bench.pdftoppm(std::string("case \"$*\" in *'-f 4 '*) exit 0;; esac\n") + kRenderOnePage);
  // The first page is read last.
  bench.tesseract(std::string(kPageOnInput) + "case $page in page-1.tif) /bin/sleep 0.3;; esac\n" +
                  "printf 'text of %s' \"$page\"");
  auto text = ocr_pdf(pdf);
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(text->text, "text of page-1.tif\n\ftext of page-2.tif\n\ftext of page-3.tif\n");
  EXPECT_EQ(text->degraded, "1 of 4 pages not read (page 4 first): pdftoppm produced no image");
  const std::string calls = bench.calls();
  for (const char* page : {"1", "2", "3", "4"}) {
    const std::string args = std::string("pdftoppm -r 300 -cropbox -tiff -tiffcompression packbits -f ") + page +
                             " -l " + page + " -singlefile " + pdf + "\n";
    EXPECT_EQ(count_of(calls, args), 1u) << calls;
  }
  EXPECT_EQ(count_of(calls, "tesseract stdin stdout -l jpn+eng\n"), 3u) << calls;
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
    EXPECT_EQ(count_of(text->text, "text of "), c.pages) << c.name;
    const std::string calls = bench.calls();
    if (c.renders > 0) {
      EXPECT_EQ(count_of(calls, "pdftoppm "), c.renders) << c.name;
    }
    EXPECT_EQ(count_of(calls, c.resolution), count_of(calls, "pdftoppm ")) << c.name;
    EXPECT_TRUE(bench.tmp_is_empty()) << c.name;
  }
}

// The width and height of the first image of a TIFF file.
std::pair<std::uint32_t, std::uint32_t> tiff_size(const std::string& tiff) {
  const bool little = tiff.starts_with("II");
  const auto number = [&](std::size_t at, std::size_t bytes) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < bytes; ++i)
      n = (n << 8) | static_cast<unsigned char>(tiff.at(at + (little ? bytes - 1 - i : i)));
    return n;
  };
  const std::uint32_t directory = number(4, 4);
  std::uint32_t width = 0, height = 0;
  for (std::uint32_t i = 0, entries = number(directory, 2); i < entries; ++i) {
    const std::size_t entry = directory + 2 + 12 * std::size_t{i};
    const std::uint32_t tag = number(entry, 2);
    const std::uint32_t value = number(entry + 2, 2) == 3 ? number(entry + 8, 2) : number(entry + 8, 4);  // SHORT or LONG
    if (tag == 256) width = value;
    if (tag == 257) height = value;
  }
  return {width, height};
}

// Whatever a page's boxes, pdftoppm renders its crop box, the part of the
// page a viewer shows (its media box when the crop box shows nothing of
// it), within the pixels of A3 at 300 dpi and each side within tesseract's
// limit: a small crop box in a huge media box at 300 dpi, a huge page or a
// long strip at the resolution that keeps it within, whatever its shape. The real pdftoppm renders here; the
// stand-in tesseract keeps the image it is given.
TEST(OcrPdfPages, ThePageRenderedIsTheBoxSizedWithinThePixelsOfA3) {
  if (!fs::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "needs /usr/bin/pdftoppm";
  constexpr double kA3At300Dpi = (297.0 / 25.4 * 300) * (420.0 / 25.4 * 300);
  const struct {
    const char* name;
    const char* boxes;
    std::uint32_t width, height;
  } cases[] = {
      {"A4", "/MediaBox [0 0 595 842]", 2480, 3509},
      {"a small crop box in a huge media box", "/MediaBox [0 0 3000 3000] /CropBox [100 100 300 300]", 834, 834},
      {"a huge crop box in a small media box", "/MediaBox [0 0 200 200] /CropBox [0 0 3000 3000]", 834, 834},
      {"a huge media box", "/MediaBox [0 0 6000 6000]", 4167, 4167},
      {"a huge crop box in a larger media box", "/MediaBox [0 0 9000 9000] /CropBox [0 0 5000 5000]", 4167, 4167},
      // Each side within tesseract's 32,767 pixels too: 163 dpi.
      {"a long strip", "/MediaBox [0 0 200 14400]", 453, 32600},
      {"a strip 100 pt wide", "/MediaBox [0 0 100 14400]", 227, 32600},
      {"a crop box 150 pt wide", "/MediaBox [0 0 612 14400] /CropBox [0 0 150 14400]", 340, 32600},
      {"a strip 0.01 pt wide", "/MediaBox [0 0 0.01 14400]", 1, 32600},
      {"a wide strip", "/MediaBox [0 0 14400 100]", 32600, 227},
      // A crop box that shows nothing of the media box leaves the media box.
      {"a crop box outside the media box", "/MediaBox [0 0 612 792] /CropBox [1000 1000 1600 1800]", 2550, 3300},
  };
  for (const auto& c : cases) {
    const ScratchDir docs;
    const std::string pdf = docs.write("scan.pdf", testing::pdf_with_pages({{}}, 0, 0, c.boxes));
    OcrBench bench;
    bench.pdftoppm("exec /usr/bin/pdftoppm \"$@\"");
    const std::string image = bench.bin.file("page.tif");
    bench.tesseract("/bin/cat > " + image + "; printf 'page'");
    auto text = ocr_pdf(pdf);
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    const auto [width, height] = tiff_size(read_file(image));
    EXPECT_LE(static_cast<double>(width) * height, kA3At300Dpi) << c.name;
    EXPECT_LE(std::max(width, height), 32767u) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
}

// The real programs read what the boxes show: a page as tall as a PDF page
// may be, narrow or a mere line, and a page whose crop box is outside its
// media box, each with its text where the box shows it.
TEST(OcrPdfPages, TallPagesAndStrayCropBoxesAreReadByTheRealPrograms) {
  if (!fs::exists("/usr/bin/pdftoppm") || !fs::exists("/usr/bin/tesseract"))
    GTEST_SKIP() << "needs /usr/bin/pdftoppm and /usr/bin/tesseract";
  const struct {
    const char* boxes;
    std::size_t ethanol;  // times the text is read
  } cases[] = {
      {"/MediaBox [0 0 100 14400]", 1},
      {"/MediaBox [0 0 612 14400] /CropBox [0 0 150 14400]", 1},
      {"/MediaBox [0 0 0.01 14400]", 0},
      {"/MediaBox [0 0 612 792] /CropBox [1000 1000 1600 1800]", 1},
  };
  for (const auto& c : cases) {
    const ScratchDir docs;
    const std::string pdf = docs.write("scan.pdf", testing::pdf_with_pages({{"ETHANOL"}}, 0, 0, c.boxes));
    const ScopedEnv path("PATH", "/usr/bin");
    auto text = ocr_pdf(pdf);
    ASSERT_TRUE(text.has_value()) << c.boxes << ": " << text.error().message();
    EXPECT_FALSE(text->unread.has_value()) << c.boxes << ": " << text->unread->message();
    EXPECT_EQ(text->degraded, "") << c.boxes;
    EXPECT_EQ(count_of(text->text, "ETHANOL"), c.ethanol) << c.boxes << ": " << text->text;
  }
}

// A page that pdftoppm fails on is left out, and told with pdftoppm's own
// cause, as one tesseract fails on is; the pages around it are read.
TEST(OcrPdfPages, APageThatFailsToRenderIsLeftOutAndTold) {
  const ScratchDir docs;
  const std::string pdf = docs.write("scan.pdf", blank_pages(4));
  OcrBench bench;
  bench.pdftoppm(std::string("case \"$*\" in *'-f 3 '*) echo 'Syntax Error: Bad page' >&2; exit 1;; esac\n") +
                 kRenderOnePage);
  bench.tesseract(kReadPage);
  auto text = ocr_pdf(pdf);
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(text->text, "text of page-1.tif\n\ftext of page-2.tif\n\ftext of page-4.tif\n");
  EXPECT_EQ(text->degraded,
            "1 of 4 pages not read (page 3 first): pdftoppm exited with exit status: 1: \"Syntax Error: Bad page\"");
  EXPECT_TRUE(bench.tmp_is_empty());
}

// pdftoppm that cannot render an unlisted document is why OCR read nothing,
// as tesseract's failure is, its own cause quoted but for a signal.
TEST(OcrPdf, RenderingFailuresAreWhyNoPageWasRead) {
  const struct {
    const char* pdftoppm;  // nullptr: not installed
    const char* message;
  } cases[] = {
      {nullptr,
       "Extraction failed: pdftoppm not found (No such file or directory). Install poppler: `brew install "
       "poppler` / `apt install poppler-utils` / https://github.com/oschwartz10612/poppler-windows/releases"},
      {"exit 2", "Extraction failed: pdftoppm exited with exit status: 2"},
      // Its own cause quoted, as tesseract's is: the last line that says one.
      {"printf 'Syntax Warning: May not be a PDF file\\nSyntax Error: Couldn'\\''t read xref table\\n\\n' >&2; "
       "exit 1",
       "Extraction failed: pdftoppm exited with exit status: 1: \"Syntax Error: Couldn't read xref table\""},
      {"echo 'Syntax Error: something' >&2; kill -9 $$", "Extraction failed: pdftoppm exited with signal: 9 (SIGKILL)"},
      {"printf 'P6\\n1 1\\n255\\nabc'", "Extraction failed: pdftoppm produced no images"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    if (c.pdftoppm) bench.pdftoppm(c.pdftoppm);
    bench.tesseract(kReadPage);
    auto text = ocr_pdf("scan.pdf");
    ASSERT_TRUE(text.has_value()) << text.error().message();
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(unread_of(*text), c.message);
    EXPECT_TRUE(bench.tmp_is_empty());
  }
}

// tesseract's own cause, with every language set tried: English alone only
// after a failure that may be for want of the Japanese data, the advice
// only where tesseract spoke of its data, its last word quoted but for a
// signal; and a page read without some of its languages is told.
TEST(OcrPdf, TesseractSaysWhyAndIsTriedAgainOnlyForItsData) {
  // What tesseract 5 says for each language of "-l" it has no data for.
  const std::string no_data =
      "IFS=+; for l in $4; do case \" $MISSING \" in *\" $l \"*) printf 'Error opening data file /td/%s.traineddata\\n"
      "Failed loading language '\\''%s'\\''\\n' $l $l >&2;; esac; done\n";
  const std::string cannot_load =
      "printf \"Tesseract couldn't load any languages!\\nCould not initialize tesseract.\\n\" >&2; exit 1\n";
  const struct {
    const char* name;
    std::string tesseract;
    const char* missing;
    std::size_t runs;
    const char* text;
    const char* unread;
    const char* degraded;
  } cases[] = {
      {"no jpn data: tesseract reads in eng and says so", no_data + "printf 'read'", "jpn", 1, "read\n", "",
       "1 page read with eng only: tesseract has no jpn data"},
      {"no jpn data: jpn+eng fails, eng reads",
       no_data + "[ \"$4\" = eng ] || { " + cannot_load + "}\nprintf 'read'", "jpn", 2, "read\n", "",
       "1 page read with eng only: tesseract has no jpn data"},
      {"no data at all", no_data + cannot_load, "jpn eng", 2, "",
       "Extraction failed: tesseract exited with exit status: 1 (lang=jpn+eng, then eng; ensure the language pack "
       "is installed): \"Failed loading language 'eng'\"",
       "1 of 1 page not read (page 1 first): tesseract exited with exit status: 1 (lang=jpn+eng, then eng; ensure "
       "the language pack is installed): \"Failed loading language 'eng'\""},
      {"an image too large", "printf 'Image too large: (348, 50000)\\nError during processing.\\n' >&2; exit 1",
       "", 1, "",
       "Extraction failed: tesseract exited with exit status: 1 (lang=jpn+eng): \"Image too large: (348, 50000)\"",
       "1 of 1 page not read (page 1 first): tesseract exited with exit status: 1 (lang=jpn+eng): \"Image too large: "
       "(348, 50000)\""},
      {"a crash", "echo 'Warning: something' >&2; kill -SEGV $$", "", 1, "",
       "Extraction failed: tesseract exited with signal: 11 (SIGSEGV) (lang=jpn+eng)",
       "1 of 1 page not read (page 1 first): tesseract exited with signal: 11 (SIGSEGV) (lang=jpn+eng)"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(kWritePages);
    bench.tesseract(c.tesseract);
    const ScopedEnv pages("PAGES", "page-1.png");
    const ScopedEnv missing("MISSING", c.missing);
    auto text = ocr_pdf("scan.pdf");
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(text->text, c.text) << c.name;
    EXPECT_EQ(unread_of(*text), c.unread) << c.name;
    EXPECT_EQ(text->degraded, c.degraded) << c.name;
    EXPECT_EQ(count_of(bench.calls(), "tesseract "), c.runs) << c.name << ": " << bench.calls();
  }
}

// A tesseract that hangs: it never ends by itself, and it spends CPU time
// all the while, so that it runs out of its time however that is counted.
constexpr const char* kHang = "while :; do :; done";

// Either kind of document: a listed one is rendered page by page, an
// unlisted one ("scan.pdf", which is not there) as one stream of $PAGES.
const std::string kRenderEither =
    std::string("case \"$*\" in *-png*) ") + kWritePages + ";; *) " + kRenderOnePage + ";; esac";

// A program that hangs costs its limit once a page, never again in another
// language. Once a page has run out of time, no page starts until those
// under way have ended, and once two have run out of time, read pages
// before them or not, the OCR gives up: the pages left are not read, and
// the tally says so. A page that hangs among pages read is left out, and
// told, and the OCR goes on. The runs are counted, not timed: a machine of
// many seats takes as many pages at once, each of which may hang.
TEST(OcrPdf, AHangingProgramCostsItsLimitOnceAndTwoPagesEndTheOcr) {
  const TesseractTimeLimitForTests limit(std::chrono::seconds(1));
  const std::string stopped = "tesseract was stopped after its time limit of 1 s";
  const std::size_t seats = programs::program_pool().seats();
  // More pages than every seat could take twice over.
  const std::size_t count = 2 * seats + 4;
  const std::string all = std::to_string(count);
  const ScratchDir docs;
  const std::string listed = docs.write("scan.pdf", blank_pages(static_cast<int>(count)));
  const std::string first_read =
      std::string(kPageOnInput) + "case $page in page-1.*) printf 'text of %s' \"$page\"; exit 0;; esac\n" + kHang;
  const std::string first_hangs =
      std::string(kPageOnInput) + "case $page in page-1.*) " + kHang + ";; esac\nprintf 'text of %s' \"$page\"";
  const char* five = "page-1.png page-2.png page-3.png page-4.png page-5.png";
  const struct {
    const char* name;
    std::string pdf;
    const char* pages;  // of an unlisted one
    std::string tesseract;
    std::size_t fewest_runs, most_runs;  // of tesseract
    std::string text;
    bool none_read;            // the OCR says why no text came: the first time-out
    std::size_t first_unread;  // the page the tally names first
    std::string counted;       // how the tally begins: what it counts of the pages
  } cases[] = {
      // One reader of a stream: the pages rendered and waiting count too,
      // however many pdftoppm had rendered by then.
      {"unlisted, every page hangs", "scan.pdf", five, kHang, 2, 2, "", true, 1, ""},
      {"unlisted, pages hang after one read", "scan.pdf", five, first_read, 3, 3, "text of page-1.png\n", false, 2,
       ""},
      {"unlisted, one page hangs", "scan.pdf", "page-1.png page-2.png page-3.png", first_hangs, 3, 3,
       "text of page-2.png\n\ftext of page-3.png\n", false, 1, "1 of 3 pages not read"},
      // Each seat takes a page at once, and no page starts once one has
      // run out of time until they have all ended.
      {"listed, every page hangs", listed, "", kHang, 2, std::max<std::size_t>(2, seats), "", true, 1,
       all + " of " + all + " pages not read"},
      {"listed, pages hang after one read", listed, "", first_read, 3, seats + 2, "text of page-1.tif\n", false, 2,
       std::to_string(count - 1) + " of " + all + " pages not read"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(kRenderEither);
    bench.tesseract(c.tesseract);
    const ScopedEnv pages("PAGES", c.pages);
    auto text = ocr_pdf(c.pdf);
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    const std::string calls = bench.calls();
    EXPECT_GE(count_of(calls, "tesseract "), c.fewest_runs) << c.name << ": " << calls;
    EXPECT_LE(count_of(calls, "tesseract "), c.most_runs) << c.name << ": " << calls;
    EXPECT_EQ(count_of(calls, "-l eng"), 0u) << c.name << ": " << calls;
    EXPECT_EQ(text->text, c.text) << c.name;
    if (c.none_read) {
      EXPECT_TRUE(unread_of(*text).starts_with("Extraction failed: " + stopped)) << c.name << ": " << unread_of(*text);
    } else {
      EXPECT_EQ(unread_of(*text), "") << c.name;
    }
    const std::string& degraded = text->degraded;
    EXPECT_TRUE(degraded.starts_with(c.counted)) << c.name << ": " << degraded;
    EXPECT_NE(degraded.find(" not read (page " + std::to_string(c.first_unread) + " first): " + stopped),
              std::string::npos)
        << c.name << ": " << degraded;
    EXPECT_TRUE(degraded.ends_with("(lang=jpn+eng)")) << c.name << ": " << degraded;
  }
}

// A program that cannot start (not found, not executable) would fail every
// page alike: OCR finds so before it renders a page, listed or not, and
// tells every page as not read.
TEST(OcrPdf, AProgramThatCannotStartEndsTheOcrAtOnce) {
  const std::string not_found =
      "Extraction failed: tesseract not found (No such file or directory). Install: `brew install tesseract "
      "tesseract-lang` / `apt install tesseract-ocr tesseract-ocr-jpn` / "
      "https://github.com/UB-Mannheim/tesseract/wiki";
  const std::string not_executable = "Extraction failed: tesseract could not be started (Permission denied)";
  const std::size_t count = 2 * programs::program_pool().seats() + 2;
  const std::string all = std::to_string(count);
  const ScratchDir docs;
  const std::string listed = docs.write("scan.pdf", blank_pages(static_cast<int>(count)));
  const struct {
    const char* name;
    std::string pdf;
    bool executable;  // tesseract is there, but cannot be run; else not there
    std::string unread;
    std::string degraded;
  } cases[] = {
      {"listed, no tesseract", listed, false, not_found, all + " of " + all + " pages not read (page 1 first): "},
      {"listed, tesseract not executable", listed, true, not_executable,
       all + " of " + all + " pages not read (page 1 first): "},
      {"unlisted, no tesseract", "scan.pdf", false, not_found, "no page read: "},
      {"unlisted, tesseract not executable", "scan.pdf", true, not_executable, "no page read: "},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(kRenderOnePage);
    if (c.executable) bench.bin.write("tesseract", "#!/bin/sh\n");
    auto text = ocr_pdf(c.pdf);
    ASSERT_TRUE(text.has_value()) << c.name << ": " << text.error().message();
    EXPECT_EQ(text->text + unread_of(*text), c.unread) << c.name;
    EXPECT_TRUE(text->degraded.starts_with(c.degraded)) << c.name << ": " << text->degraded;
    EXPECT_EQ(count_of(bench.calls(), "pdftoppm "), 0u) << c.name << ": " << bench.calls();
  }
}

// A memory file holding `data`, as OCR gives tesseract its image.
MemoryFile image_holding(const std::string& data) {
  auto image = make_memory_file("test-image");
  if (!image || image->write(data) != 0) throw std::runtime_error("memory file");
  return std::move(*image);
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
      {"exit 1", "Extraction failed: tesseract exited with exit status: 1 (lang=jpn+eng)"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    if (c.tesseract) bench.tesseract(c.tesseract);
    const MemoryFile image = image_holding("page-1.png");
    auto done = run_tesseract(image, "jpn+eng");
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message(), c.message);
  }
}

TEST(RunTesseract, ReadsTheWholeImageOnOneThreadWhenTheCallerSetsNoLimit) {
  OcrBench bench;
  bench.tesseract("printf '%s %s' \"${OMP_THREAD_LIMIT-unset}\" \"$(/bin/cat)\"");
  const ScopedEnv restore("OMP_THREAD_LIMIT", "");  // put back whatever the run had
  ::unsetenv("OMP_THREAD_LIMIT");
  // The descriptor's offset stands at the end of what was written.
  const MemoryFile image = image_holding("page-1.png");
  auto text = run_tesseract(image, "eng");
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(*text, "1 page-1.png");
}

// A text of the scan replaces the short text. When OCR gets no text and a
// page failed (for want of tesseract or of pdftoppm alike, or beside pages
// read blank), a short text of the document's own is kept and the warning
// says why, but a document without one is a scan that would read as blank:
// the step says why OCR read nothing. A reading that is not whole is told.
TEST(OcrShortText, OcrTextReplacesTheShortTextUnlessBlank) {
  constexpr const char* kUnavailable = "PDF appears to be image-only (OCR unavailable): Extraction failed: ";
  const std::string exited = std::string(kUnavailable) + "tesseract exited with ";
  const std::string not_found =
      "tesseract not found (No such file or directory). Install: `brew install tesseract tesseract-lang` / `apt "
      "install tesseract-ocr tesseract-ocr-jpn` / https://github.com/UB-Mannheim/tesseract/wiki";
  const std::string own = "; the document's own text of 5 characters is used alone";
  // Page 1 is read blank, page 2 not read.
  constexpr const char* kSecondFails =
      "page=$(LC_ALL=C /usr/bin/tr -cd 'a-z0-9.-'); case $page in *-2.png) exit 1;; esac";
  const struct {
    const char* chosen;
    const char* tesseract;  // nullptr: not installed; "": not executable
    std::string result;     // the text, or the error
    std::string warning;
    std::string pdftoppm = kWritePages;
  } cases[] = {
      {"short", "printf 'from the scan'", "from the scan\n\ffrom the scan\n", ""},
      {"short", "echo \"Failed loading language 'jpn'\" >&2; printf 'from the scan'",
       "from the scan\n\ffrom the scan\n", "[OCR] 2 pages read with eng only: tesseract has no jpn data"},
      {"short", "printf ' \\n\\f'", "short", ""},
      {"short", "exit 1", "short",
       "[OCR] no page read: tesseract exited with exit status: 1 (lang=jpn+eng, then eng)" + own},
      {"short", nullptr, "short", "[OCR] no page read: " + not_found + own},
      {"short", "printf 'p'", "short", "[OCR] no page read: pdftoppm exited with exit status: 1" + own, "exit 1"},
      {" \n", "printf ' \\n\\f'", " \n", ""},  // read, and blank
      {" \n", "exit 1", exited + "exit status: 1 (lang=jpn+eng, then eng)", ""},
      // A page read blank beside one that failed: no text came, for the failure.
      {"", kSecondFails, exited + "exit status: 1 (lang=jpn+eng, then eng)", ""},
      {"short", kSecondFails, "short",
       "[OCR] no page read: tesseract exited with exit status: 1 (lang=jpn+eng, then eng)" + own},
      {"", "kill -9 $$", exited + "signal: 9 (SIGKILL) (lang=jpn+eng)", ""},
      {"", nullptr, std::string(kUnavailable) + not_found, ""},
      {"", "", std::string(kUnavailable) + "tesseract could not be started (Permission denied)", ""},
      {"", "printf 'p'", std::string(kUnavailable) + "pdftoppm exited with exit status: 1", "", "exit 1"},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(c.pdftoppm);
    if (c.tesseract && *c.tesseract) bench.tesseract(c.tesseract);
    if (c.tesseract && !*c.tesseract) bench.bin.write("tesseract", "#!/bin/sh\n");
    const ScopedEnv pages("PAGES", "page-1.png page-2.png");
    auto text = ocr_short_text(c.chosen, "scan.pdf");
    const std::string what = std::string(c.tesseract ? c.tesseract : "no tesseract") + " after '" + c.chosen + "'";
    EXPECT_EQ(text ? text->text : text.error().message(), c.result) << what;
    EXPECT_EQ(text ? text->warning.value_or("") : "", c.warning) << what;
    if (!text) {
      EXPECT_EQ(text.error().kind, ErrorKind::OcrUnavailable) << what;
    }
  }
}

// Waits, with a deadline as a guard only, until `path` exists.
bool appears(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A cancelled call ends as cancelled on either route, whether it was cancelled
// before OCR began or while tesseract reads a page, and no layer calls it
// something else.
TEST(OcrShortText, ACancellationStaysACancellation) {
  const ScratchDir docs;
  const std::string listed = docs.write("scan.pdf", blank_pages(3));
  const struct {
    const char* name;
    std::string pdf;
    bool while_reading;
  } cases[] = {
      {"listed, before", listed, false},
      {"listed, while reading", listed, true},
      {"unlisted, before", "missing.pdf", false},
      {"unlisted, while reading", "missing.pdf", true},
  };
  for (const auto& c : cases) {
    OcrBench bench;
    bench.pdftoppm(kRenderEither);
    const std::string reading = bench.bin.file("reading");
    bench.tesseract(": > " + reading + "; exec /bin/sleep 30");
    const ScopedEnv pages("PAGES", "page-1.png page-2.png");
    Cancellation call;
    const CancellationScope scope(&call);
    if (!c.while_reading) call.cancel();
    std::thread canceller([&] {
      if (c.while_reading && appears(reading)) call.cancel();
    });
    auto text = ocr_short_text("short", c.pdf);
    call.cancel();  // should the program never have started
    canceller.join();
    ASSERT_FALSE(text.has_value()) << c.name;
    EXPECT_EQ(text.error().kind, ErrorKind::Cancelled) << c.name << ": " << text.error().message();
    EXPECT_EQ(fs::exists(reading), c.while_reading) << c.name;
    EXPECT_TRUE(bench.tmp_is_empty()) << c.name;
  }
}

}  // namespace
}  // namespace vormell::extractor
