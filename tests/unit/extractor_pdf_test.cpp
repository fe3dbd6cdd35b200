#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/size.hpp"
#include "core/extractor/extract.hpp"
#include "core/extractor/ocr.hpp"
#include "core/extractor/pdf.hpp"
#include "core/programs/program_pool.hpp"
#include "extractor_test_support.hpp"
#include "tests/support/corpus.hpp"

namespace vormell::extractor {
namespace {

using testing::count_of;
using testing::numbered_lines;
using testing::pdf_with_lines;
using testing::read_file;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::sparse_file;

std::vector<log::Event> choice_events(const log::ScopedLogCapture& capture) {
  std::vector<log::Event> out;
  for (auto& e : capture.events())
    if (e.field("pt_chars")) out.push_back(e);
  return out;
}

TEST(ChoosePdfText, LongBuiltinTextWinsOnlyOverAShortOrMuchShorterPdftotextText) {
  const struct {
    std::size_t builtin_chars;
    std::size_t pdftotext_chars;
    bool builtin_wins;
  } cases[] = {
      {400, 299, true},   // 29900 < 30000
      {400, 300, false},  // a tie goes to pdftotext
      {1000, 150, true},
      {1000, 749, true},
      {1000, 750, false},
      {199, 5, false},  // a short built-in text never wins
      {200, 199, true},
      {0, 0, false},
      {200, 5000, false},
  };
  for (const auto& c : cases) {
    const log::ScopedLogCapture capture;
    // White space around the pdftotext text does not count.
    const std::string pdftotext = " \f" + std::string(c.pdftotext_chars, 'p') + "\n\f";
    const std::string chosen = choose_pdf_text(std::string(c.builtin_chars, 'b'), c.builtin_chars, pdftotext);
    EXPECT_EQ(chosen, c.builtin_wins ? std::string(c.builtin_chars, 'b') : pdftotext)
        << c.builtin_chars << " vs " << c.pdftotext_chars;
    const auto events = choice_events(capture);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, log::Level::Debug);
    EXPECT_EQ(events[0].target, "vormell_core::converter::extractor");
    EXPECT_EQ(*events[0].field("pt_chars"), std::to_string(c.pdftotext_chars));
    EXPECT_EQ(*events[0].field("builtin_chars"), std::to_string(c.builtin_chars));
    EXPECT_NE(events[0].message.find(c.builtin_wins ? "insufficient" : "pdftotext preferred"),
              std::string::npos);
  }
}

TEST(TrimmedCharCount, CountsCharactersInsideTheWhiteSpace) {
  EXPECT_EQ(trimmed_char_count("\u3000 安全データ \f\n"), 5u);
  EXPECT_EQ(trimmed_char_count(" \f "), 0u);
}

TEST(TextLayerUnreadable, GlyphNumbersInsteadOfTextGiveThemselvesAway) {
  const struct {
    std::string text;
    bool unreadable;
  } cases[] = {
      // "SAFETY DATA SHEET" printed as glyph numbers of a font without a map.
      {"6$)(7<\x03'$7$\x036+((7", true},
      {std::string(19, 'x') + "\x03", false},  // one in twenty: still text
      {std::string(18, 'x') + "\x03\x03", true},
      {"SAFETY DATA SHEET\f\n\tpage 2\r\n", false},
      {"安全データシート", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(text_layer_unreadable(c.text), c.unreadable) << c.text;
}

TEST(RunPdftotext, AbsentUnlessTheProgramPrintsText) {
  const struct {
    const char* body;
    std::optional<std::string> text;
  } cases[] = {
      {"printf '  text\\n\\f'", "  text\n\f"},  // passed on untrimmed
      {"printf 'ab\\377cd'", "ab\uFFFDcd"},
      {"printf 'text'; exit 3", std::nullopt},
      {"printf '\\f \\f  \\n'", std::nullopt},
      {"exit 0", std::nullopt},
      {"kill -9 $$", std::nullopt},
  };
  for (const auto& c : cases) {
    const ScratchDir bin;
    bin.write_program("pdftotext", c.body);
    const ScopedEnv path("PATH", bin.path().string());
    EXPECT_EQ(run_pdftotext("any.pdf"), c.text) << c.body;
  }
  const ScratchDir empty;
  const ScopedEnv path("PATH", empty.path().string());
  EXPECT_EQ(run_pdftotext("any.pdf"), std::nullopt);
}

TEST(RunPdftotext, PathGoesAsAFileNeverAsAnOption) {
  const ScratchDir bin;
  bin.write_program("pdftotext", "printf '[%s]' \"$@\"");
  const ScopedEnv path("PATH", bin.path().string());
  EXPECT_EQ(run_pdftotext("-layout.pdf"), "[./-layout.pdf][-]");
  EXPECT_EQ(run_pdftotext("/data/sds.pdf"), "[/data/sds.pdf][-]");
  EXPECT_EQ(run_pdftotext("bad\xff.pdf"), std::nullopt);
}

TEST(BuiltinPdfText, ReadsTheTextLayer) {
  const ScratchDir dir;
  const std::string pdf = dir.write("two.pdf", pdf_with_lines({"Product name: Ethanol", "CAS 64-17-5"}));
  const std::string text = builtin_pdf_text_task(pdf);
  EXPECT_NE(text.find("Product name: Ethanol"), std::string::npos) << text;
  EXPECT_NE(text.find("CAS 64-17-5"), std::string::npos) << text;
}

TEST(BuiltinPdfText, LongDocumentsKeepTheirPageOrder) {
  const ScratchDir dir;
  for (int count : {1, 7, 8, 9, 23}) {  // read whole or in page ranges
    std::vector<std::vector<std::string>> pages;
    for (int i = 1; i <= count; ++i)
      pages.push_back({"Page " + std::to_string(i) + " heading", "body of page " + std::to_string(i) + "."});
    const std::string text = builtin_pdf_text_task(dir.write("doc.pdf", testing::pdf_with_pages(pages)));
    std::size_t at = 0;
    for (int i = 1; i <= count; ++i) {
      const std::size_t found = text.find("Page " + std::to_string(i) + " heading\nbody of page " +
                                          std::to_string(i) + ".\n", at);
      ASSERT_NE(found, std::string::npos) << "page " << i << " of " << count << " in order: " << text;
      at = found + 1;
    }
  }
}

TEST(BuiltinPdfText, DamagedFilesGiveAnEmptyTextAndADebugEvent) {
  const ScratchDir dir;
  std::vector<std::vector<std::string>> pages(12, numbered_lines(40));
  const std::string sample = testing::pdf_with_pages(pages);
  const struct {
    const char* name;
    std::string bytes;
    bool may_recover;  // poppler rebuilds what it can of a cut file
  } cases[] = {
      {"empty.pdf", "", false},
      {"text.pdf", "this is a plain text file, not a PDF\n", false},
      {"header.pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type", false},
      {"half.pdf", sample.substr(0, sample.size() / 2), true},
      {"tail.pdf", sample.substr(sample.size() / 2), true},
  };
  for (const auto& c : cases) {
    const log::ScopedLogCapture capture;
    const std::string text = builtin_pdf_text_task(dir.write(c.name, c.bytes));
    if (c.may_recover) continue;  // no crash and no hang is the point
    EXPECT_EQ(text, "") << c.name;
    bool reported = false;
    for (const auto& e : capture.events())
      reported |= e.level == log::Level::Debug && e.message.find("built-in PDF extractor failed") != std::string::npos;
    EXPECT_TRUE(reported) << c.name;
  }
  EXPECT_EQ(builtin_pdf_text_task(dir.file("missing.pdf")), "");
}

// A supplier's file carries compressed object and cross-reference streams,
// which the generated PDFs do not; cut in two, it must still read or fail.
TEST(BuiltinPdfText, CutSupplierDocumentNeitherCrashesNorHangs) {
  VORMELL_SKIP_WITHOUT_CORPUS();
  const ScratchDir dir;
  const std::string sample = read_file((vormell::testing::corpus_dir() / "en" / "fisher_1.pdf").string());
  ASSERT_FALSE(sample.empty());
  // Whatever text comes out, coming back at all is the point.
  static_cast<void>(builtin_pdf_text_task(dir.write("half.pdf", sample.substr(0, sample.size() / 2))));
  static_cast<void>(builtin_pdf_text_task(dir.write("tail.pdf", sample.substr(sample.size() / 2))));
}

// What extract_file_text makes of `bytes` as a PDF with the real readers:
// its text's start, or its error.
std::string read_as_pdf(const ScratchDir& dir, const std::string& bytes) {
  const auto text = extract_file_text(dir.write("doc.pdf", bytes), 80000);
  if (text) return "text: " + text->substr(0, 40);
  EXPECT_EQ(text.error().kind, ErrorKind::Extraction) << text.error().message();
  return text.error().message();
}

// An interrupted download keeps the start of the file: poppler either cannot
// open it at all or opens the first part of a linearized file, whose page
// tree lies in the part that is missing. Neither is a document without pages.
TEST(ExtractFileTextPdf, CutDocumentsReadAsDamaged) {
  VORMELL_SKIP_WITHOUT_CORPUS();
  constexpr const char* kNoTrailer = "Extraction failed: the PDF is damaged: Couldn't read xref table";
  constexpr const char* kNoPageTree =
      "Extraction failed: the PDF is damaged: Top-level pages object is wrong type (null)";
  const struct {
    const char* name;
    const char* whole_starts;
    const char* cut;
  } cases[] = {
      {"en/fisher_1.pdf", "text: SAFETY DATA SHEET", kNoPageTree},  // linearized
      {"en/kerry_1.pdf", "text: Page:1/19", kNoPageTree},
      {"en/basf_1.pdf", "text: Safety Data Sheet", kNoTrailer},
      {"ja/sds-ja-01.pdf", "text: 安全データシート", kNoTrailer},
  };
  const ScratchDir dir;
  for (const auto& c : cases) {
    const std::string whole = read_file((vormell::testing::corpus_dir() / c.name).string());
    ASSERT_FALSE(whole.empty()) << c.name;
    EXPECT_TRUE(read_as_pdf(dir, whole).starts_with(c.whole_starts)) << c.name;
    for (const std::size_t kept : {whole.size() * 9 / 10, whole.size() / 2, whole.size() / 10, std::size_t{1024}})
      EXPECT_EQ(read_as_pdf(dir, whole.substr(0, kept)), c.cut) << c.name << " cut to " << kept << " bytes";
  }
}

// Only a well-formed document whose page tree is empty has no pages; a page
// tree that counts none of the file's pages, or lists pages that are not
// there, is damaged.
TEST(ExtractFileTextPdf, OnlyAnEmptyPageTreeReadsAsNoPages) {
  const std::string one_page = pdf_with_lines(numbered_lines(8));
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string pdf = one_page;
    const std::size_t at = pdf.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(from.size(), to.size());  // the cross-reference table stays right
    return at == std::string::npos ? pdf : pdf.replace(at, from.size(), to);
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* read;
  } cases[] = {
      {"one page", one_page, "text: line 1 of the sample text.....\nline 2 of"},
      {"no pages", testing::pdf_with_pages({}), "Extraction failed: the PDF has no pages"},
      {"a page the tree does not count", edited("/Count 1", "/Count 0"),
       "Extraction failed: the PDF is damaged: Invalid page count 0"},
      {"a page tree whose page is missing", edited("/Kids [4 0 R ]", "/Kids [9 0 R ]"),
       "Extraction failed: the PDF is damaged: Kid object (page 1) is wrong type (null)"},
  };
  const ScratchDir dir;
  for (const auto& c : cases) EXPECT_EQ(read_as_pdf(dir, c.bytes), c.read) << c.what;
}

TEST(ChosenPdfText, WithoutPdftotextTheBuiltinTextIsTakenWithoutAChoice) {
  const ScratchDir dir, bin;
  const std::string pdf = dir.write("a.pdf", pdf_with_lines(numbered_lines(3)));
  const ScopedEnv path("PATH", bin.path().string());
  const log::ScopedLogCapture capture;
  EXPECT_NE(chosen_pdf_text(pdf).value_or(PdfText{}).text.find("line 3 of the sample text"), std::string::npos);
  EXPECT_TRUE(choice_events(capture).empty());
}

TEST(ChosenPdfText, BothCandidatesAreReadAndCompared) {
  const ScratchDir dir, bin;
  const std::string pdf = dir.write("a.pdf", pdf_with_lines(numbered_lines(20)));  // 600 characters
  bin.write_program("pdftotext", "printf 'short'");
  const ScopedEnv path("PATH", bin.path().string());
  const log::ScopedLogCapture capture;
  EXPECT_NE(chosen_pdf_text(pdf).value_or(PdfText{}).text.find("line 20 of the sample text"), std::string::npos);
  const auto events = choice_events(capture);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(*events[0].field("pt_chars"), "5");
}

// Whether `holds` comes to hold within a deadline that only a fault reaches.
template <class Holds>
bool eventually(Holds holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// `chosen_pdf_text(path)` on a thread of its own, for the call `call` when given.
std::future<Result<PdfText>> read_on_thread(const std::string& path, const Cancellation* call) {
  return std::async(std::launch::async, [path, call] {
    const CancellationScope scope(call);
    return chosen_pdf_text(path);
  });
}

bool returned(std::future<Result<PdfText>>& read) {
  return read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

// "cancelled", the text's first line, or the error.
std::string outcome(Result<PdfText> read) {
  if (!read) return read.error().is_cancelled() ? "cancelled" : read.error().message();
  return read->text.substr(0, read->text.find('\n'));
}

// A call cancelled while its page is read returns with the cancellation,
// its reading left running. A call made meanwhile starts nothing of its own
// until that one has ended, not even pdftotext (whose time limit would run
// meanwhile, and whose seat others wait for), so its own cancellation ends it
// at once too; one that is not cancelled reads as ever once the one left
// behind is over, and then none runs. A process forked meanwhile does not
// wait for its parent's reading.
TEST(ChosenPdfText, ACancelledCallLeavesItsPageBehind) {
  const ScratchDir dir, bin;
  const std::string pdf = dir.write("a.pdf", pdf_with_lines(numbered_lines(3)));
  const std::string started = bin.file("pdftotext.started");
  bin.write_program("pdftotext", ": > " + started + "; printf 'text by pdftotext\\n'");
  const ScopedEnv path("PATH", bin.path().string());
  const auto alone = chosen_pdf_text(pdf);  // the text, as read with no reading left behind
  ASSERT_TRUE(alone.has_value()) << alone.error().message();
  ASSERT_EQ(alone->text, "text by pdftotext\n");
  BuiltinReadingHold hold;
  Cancellation first_call;
  auto first = read_on_thread(pdf, &first_call);
  ASSERT_TRUE(eventually([] { return builtin_readings_running() == 1; }));
  first_call.cancel();
  if (!returned(first)) {
    hold.release();
    FAIL() << "a cancelled call waits for its page";
  }
  EXPECT_EQ(outcome(first.get()), "cancelled");
  EXPECT_EQ(builtin_readings_running(), 1u);

  std::filesystem::remove(started);
  Cancellation meanwhile_call, waiting_call;
  auto meanwhile = read_on_thread(pdf, &meanwhile_call);
  auto waiting = read_on_thread(pdf, &waiting_call);
  if (!eventually([] { return builtin_readings_waiting() == 2; })) {
    hold.release();
    FAIL() << "a call made while a reading is left behind starts its own at once";
  }
  EXPECT_EQ(programs::program_pool().jobs(&meanwhile_call), programs::ProgramPool::Jobs{});
  EXPECT_EQ(programs::program_pool().jobs(&waiting_call), programs::ProgramPool::Jobs{});
  EXPECT_FALSE(std::filesystem::exists(started)) << "pdftotext started while its call waits";
  waiting_call.cancel();
  if (!returned(waiting)) {
    hold.release();
    FAIL() << "a call made while a reading is left behind waits for a page of its own";
  }
  EXPECT_EQ(outcome(waiting.get()), "cancelled");
  EXPECT_EQ(builtin_readings_waiting(), 1u);
  EXPECT_EQ(builtin_readings_running(), 1u);
  EXPECT_EXIT(std::_Exit(outcome(chosen_pdf_text(pdf)) == "text by pdftotext" ? 0 : 1), ::testing::ExitedWithCode(0),
              "");

  hold.release();
  ASSERT_TRUE(returned(meanwhile));
  const auto read_after_the_wait = meanwhile.get();
  ASSERT_TRUE(read_after_the_wait.has_value()) << read_after_the_wait.error().message();
  EXPECT_EQ(read_after_the_wait->text, alone->text);
  EXPECT_TRUE(eventually([] { return builtin_readings_running() == 0; }));
}

// Two calls read at once and both are cancelled: the first leaves its
// reading behind, the second, which may not, waits for its own pages.
TEST(ChosenPdfText, OneReadingLeftBehindWhenTwoCallsAreCancelled) {
  const ScratchDir dir, bin;
  const std::string pdf = dir.write("a.pdf", pdf_with_lines(numbered_lines(3)));
  const ScopedEnv path("PATH", bin.path().string());
  BuiltinReadingHold hold;
  Cancellation first_call, second_call;
  auto first = read_on_thread(pdf, &first_call);
  auto second = read_on_thread(pdf, &second_call);
  ASSERT_TRUE(eventually([] { return builtin_readings_running() == 2; }));
  first_call.cancel();
  if (!returned(first)) {
    hold.release();
    FAIL() << "a cancelled call waits for its page";
  }
  EXPECT_EQ(outcome(first.get()), "cancelled");
  second_call.cancel();
  // Only the end of the hold lets the second call go.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "a second reading was left behind";
  hold.release();
  ASSERT_TRUE(returned(second));
  EXPECT_EQ(outcome(second.get()), "cancelled");
  EXPECT_TRUE(eventually([] { return builtin_readings_running() == 0; }));
}

// A call cancelled before its reading starts, or between two pages, gets the
// cancellation, never the text of the pages read so far.
TEST(ChosenPdfText, ACallCancelledBeforeItsPagesGetsNoText) {
  const ScratchDir dir, bin;
  const ScopedEnv path("PATH", bin.path().string());
  for (const int pages : {1, 9}) {
    const std::string pdf = dir.write("doc.pdf", testing::pdf_with_pages(
                                                     std::vector<std::vector<std::string>>(pages, numbered_lines(3))));
    Cancellation call;
    call.cancel();
    const CancellationScope scope(&call);
    EXPECT_EQ(outcome(chosen_pdf_text(pdf)), "cancelled") << pages;
    EXPECT_EQ(builtin_pdf_text(read_file(pdf)), "") << pages;
  }
}

// Both readers open many files whose "%PDF-" is missing or comes after
// more than 1024 bytes of junk; the signature only tells a damaged PDF,
// which goes on to OCR, from a file that is no PDF at all, which does not.
TEST(ChosenPdfText, WhatEitherReaderOpensIsReadWhereverItsSignatureIs) {
  const std::string sample = pdf_with_lines(numbered_lines(8));  // 240 characters
  const std::string header = "%PDF-1.4\n";
  ASSERT_TRUE(sample.starts_with(header));
  std::string plain_text;
  for (int i = 0; i < 20; ++i) plain_text += "this is plain text, not a PDF\n";
  constexpr const char* kRead = "line 8 of the sample text";
  const struct {
    const char* what;
    std::string bytes;
    const char* builtin_alone;  // text found, or the error, when pdftotext cannot open the file
    bool sent_to_ocr;
  } cases[] = {
      {"whole", sample, kRead, false},
      {"its %PDF-1.4 line removed", sample.substr(header.size()), kRead, false},
      {"2 KB of junk first", std::string(2048, 'x') + sample, kRead, false},
      {"1000 bytes of junk first", std::string(1000, '\0') + sample, kRead, false},
      {"a text file", plain_text, "Extraction failed: not a PDF file", false},
      {"empty", "", "Extraction failed: not a PDF file", false},
      {"a signature and nothing after", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type",
       "Extraction failed: the PDF is damaged: Couldn't read xref table", true},
  };
  const ScratchDir dir;
  const std::string pdftotext_text(300, 'p');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = dir.write("doc.pdf", c.bytes);
    {
      const ScratchDir bin;
      bin.write_program("pdftotext", "exit 1");
      bin.write_program("pdftoppm", ": > " + bin.file("pdftoppm.started") + "; exit 1");
      bin.write_program("tesseract", "exit 1");
      const ScopedEnv path("PATH", bin.path().string());
      const auto text = extract_file_text(pdf, 80000);
      if (text) EXPECT_NE(text->find(c.builtin_alone), std::string::npos) << *text;
      else EXPECT_EQ(text.error().message(), c.builtin_alone);
      EXPECT_EQ(std::filesystem::exists(bin / "pdftoppm.started"), c.sent_to_ocr);
    }
    // A text that pdftotext reads is taken whether or not the built-in
    // reader opens the file.
    const ScratchDir bin;
    bin.write_program("pdftotext", "printf '" + pdftotext_text + "'");
    const ScopedEnv path("PATH", bin.path().string());
    const auto chosen = chosen_pdf_text(pdf);
    if (!chosen) {
      ADD_FAILURE() << chosen.error().message();
      continue;
    }
    EXPECT_EQ(chosen->text, pdftotext_text);
    EXPECT_FALSE(chosen->unreadable);
  }
}

// Each PDF reader reads the file through the size-limited read, also when
// it is called without the size check in front: what is not a regular file,
// or passes the limit while it is read, reaches neither the built-in reader
// nor the programs given the path.
TEST(PdfReaders, ReadOnlyRegularFilesWithinTheLimit) {
  const ScratchDir dir, bin;
  for (const char* program : {"pdftotext", "pdftoppm"})
    bin.write_program(program, std::string(": > ") + bin.file(std::string(program) + ".started"));
  const ScopedEnv path("PATH", bin.path().string());
  const std::string fifo = dir.file("fifo.pdf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.pdf");
  const struct {
    std::string path;
    std::string refusal;
  } cases[] = {
      {fifo, "not a regular file: " + fifo},  // opened as before, it would wait for a writer
      {dir.file("zero.pdf"), "not a regular file: " + dir.file("zero.pdf")},
      {sparse_file(dir, "over.pdf", 500 * kMiB + 1), "input file too large (524288001 bytes, limit 500 MB)"},
  };
  for (const auto& c : cases) {
    const log::ScopedLogCapture capture;
    EXPECT_EQ(builtin_pdf_text_task(c.path), "") << c.path;
    bool reported = false;
    for (const auto& e : capture.events())
      reported |= e.message == "built-in PDF extractor failed: " + c.refusal + "; trying pdftotext and OCR";
    EXPECT_TRUE(reported) << c.path;

    const auto chosen = chosen_pdf_text(c.path);
    ASSERT_FALSE(chosen.has_value()) << c.path;
    EXPECT_EQ(chosen.error().message(), "Extraction failed: " + c.refusal);
    const auto scanned = ocr_pdf(c.path);
    ASSERT_FALSE(scanned.has_value()) << c.path;
    EXPECT_EQ(scanned.error().message(), "Extraction failed: " + c.refusal);
  }
  EXPECT_FALSE(std::filesystem::exists(bin / "pdftotext.started"));
  EXPECT_FALSE(std::filesystem::exists(bin / "pdftoppm.started"));
}

// pdftoppm rendering one page of a document the built-in reader lists: the
// image goes to its standard output.
constexpr const char* kRenderPage = "printf 'page image'";
// The same, writing "page-N" for the page numbered N ("-f N").
constexpr const char* kRenderNumberedPage =
    "while [ $# -gt 0 ]; do [ \"$1\" = -f ] && n=$2; shift; done; printf 'page-%s' \"$n\"";

// The whole chain, with pdftoppm and tesseract stood in for on PATH.
TEST(ExtractFileTextPdf, ShortTextGoesToOcrWhoseFailureIsReported) {
  const ScratchDir dir;
  const std::string pdf = dir.write("short.pdf", pdf_with_lines(numbered_lines(5)));  // 150 characters
  const struct {
    const char* pdftoppm;  // nullptr: not installed
    const char* tesseract;
    const char* result_start;  // text or rendered error
    const char* warning_start;
  } cases[] = {
      // Without pdftoppm or tesseract, or with one that fails, the short
      // text is kept, and the warning says why OCR read nothing.
      {nullptr, nullptr, "line 1 of the sample text.....\nline 2",
       "[OCR] no page read: pdftoppm not found (No such file or directory). Install poppler: "},
      {"exit 1", "exit 1", "line 1 of the sample text.....\nline 2",
       "[OCR] no page read: pdftoppm exited with exit status: 1; the document's own text of 154 characters is used "
       "alone"},
      {kRenderPage, nullptr, "line 1 of the sample text.....\nline 2", "[OCR] no page read: tesseract not found"},
      {kRenderPage, "exit 1", "line 1 of the sample text.....\nline 2",
       "[OCR] no page read: tesseract exited with exit status: 1 (lang=jpn+eng, then eng)"},
      {kRenderPage, "printf ' \\n'", "line 1 of the sample text.....\nline 2", ""},
      {kRenderPage, "printf 'SCANNED TEXT'", "SCANNED TEXT\n", ""},
  };
  for (const auto& c : cases) {
    const ScratchDir bin;
    if (c.pdftoppm) bin.write_program("pdftoppm", c.pdftoppm);
    if (c.tesseract) bin.write_program("tesseract", c.tesseract);
    const ScopedEnv path("PATH", bin.path().string());
    std::optional<std::string> warning;
    auto text = extract_file_text(pdf, 80000, &warning);
    const std::string got = text ? *text : text.error().message();
    EXPECT_TRUE(got.starts_with(c.result_start)) << got;
    EXPECT_TRUE(warning.value_or("").starts_with(c.warning_start)) << warning.value_or("none");
    EXPECT_EQ(warning.has_value(), *c.warning_start != '\0') << got;
  }
}

// A scan, which has no text of its own, is not read as blank when
// tesseract reads no text of its pages, failing on one: the call says why.
// A page that fails among pages read is left out.
TEST(ExtractFileTextPdf, AScanThatTesseractReadsNoPageOfSaysWhy) {
  const ScratchDir dir;
  const std::string scan = dir.write("scan.pdf", testing::pdf_with_pages(std::vector<std::vector<std::string>>(3)));
  constexpr const char* kUnavailable = "PDF appears to be image-only (OCR unavailable): Extraction failed: ";
  const struct {
    const char* tesseract;  // nullptr: not installed
    std::string result;     // the text, or the error
  } cases[] = {
      {"page=$(/usr/bin/tr -cd 'a-z0-9-'); [ $page != page-2 ] || exit 1; printf 'text of %s' $page",
       "text of page-1\ntext of page-3\n"},
      {"exit 1", std::string(kUnavailable) + "tesseract exited with exit status: 1 (lang=jpn+eng, then eng)"},
      // Pages read blank beside one that failed are no blank scan either.
      {"page=$(/usr/bin/tr -cd 'a-z0-9-'); [ $page != page-2 ] || exit 1",
       std::string(kUnavailable) + "tesseract exited with exit status: 1 (lang=jpn+eng, then eng)"},
      {nullptr, std::string(kUnavailable) + "tesseract not found (No such file or directory). Install: `brew install "
                                            "tesseract tesseract-lang` / `apt install tesseract-ocr "
                                            "tesseract-ocr-jpn` / https://github.com/UB-Mannheim/tesseract/wiki"},
  };
  for (const auto& c : cases) {
    const ScratchDir bin;
    bin.write_program("pdftoppm", kRenderNumberedPage);
    if (c.tesseract) bin.write_program("tesseract", c.tesseract);
    const ScopedEnv path("PATH", bin.path().string());
    auto text = extract_file_text(scan, 80000);
    EXPECT_EQ(text ? *text : text.error().message(), c.result) << (c.tesseract ? c.tesseract : "no tesseract");
  }
}

TEST(ExtractFileTextPdf, UnreadableTextLayerIsReadFromThePageImages) {
  const ScratchDir dir;
  const std::string pdf = dir.write("short.pdf", testing::pdf_with_pages({{"line 1"}, {"line 2"}}));
  std::string garbage;
  for (int i = 0; i < 100; ++i) garbage += "6$)(7<\x03'$7$\x03";
  const std::string layer = dir.write("layer.txt", garbage);
  const struct {
    const char* pdftoppm;
    const char* tesseract;
    const char* result;
    const char* warning;
  } cases[] = {
      {kRenderPage, "printf 'SAFETY DATA SHEET'", "SAFETY DATA SHEET\n", ""},
      // Without OCR the layer is all there is; it is kept, cleaned, and told.
      {"exit 1", "printf 'SAFETY DATA SHEET'", "6$)(7<'$7$6$)(7<'$7$",
       "[OCR] no page read: pdftoppm exited with exit status: 1; the document's own text, which looks unreadable, "
       "is used"},
      // And so when OCR read one page blank and failed on the other.
      {kRenderNumberedPage, "page=$(/usr/bin/tr -cd 'a-z0-9-'); [ $page != page-2 ] || exit 1",
       "6$)(7<'$7$6$)(7<'$7$",
       "[OCR] no page read: tesseract exited with exit status: 1 (lang=jpn+eng, then eng); the document's own text, "
       "which looks unreadable, is used"},
  };
  for (const auto& c : cases) {
    const ScratchDir bin;
    bin.write_program("pdftotext", "/bin/cat " + layer);
    bin.write_program("pdftoppm", c.pdftoppm);
    bin.write_program("tesseract", c.tesseract);
    const ScopedEnv path("PATH", bin.path().string());
    std::optional<std::string> warning;
    auto text = extract_file_text(pdf, 80000, &warning);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    EXPECT_TRUE(text->starts_with(c.result)) << *text;
    EXPECT_EQ(warning.value_or(""), c.warning);
  }
}

// A text layer of control characters alone (a font without a character
// map), short or long, would clean to nothing: the document is a scan,
// which says why when OCR cannot read it.
TEST(ExtractFileTextPdf, ATextLayerOfControlCharactersAloneIsAScan) {
  const ScratchDir dir;
  const std::string pdf = dir.write("short.pdf", pdf_with_lines(numbered_lines(1)));
  const auto controls = [](int n) {
    std::string layer;
    for (int i = 0; i < n; ++i) layer += "\x03\x11\x05 \n";
    return layer;
  };
  const std::string not_found =
      "PDF appears to be image-only (OCR unavailable): Extraction failed: tesseract not found (No such file or "
      "directory). Install: `brew install tesseract tesseract-lang` / `apt install tesseract-ocr "
      "tesseract-ocr-jpn` / https://github.com/UB-Mannheim/tesseract/wiki";
  const struct {
    const char* name;
    std::string layer;
    const char* tesseract;  // nullptr: not installed
    std::string result;     // the text, or the error
  } cases[] = {
      {"short, no tesseract", controls(10), nullptr, not_found},
      {"long, no tesseract", controls(200), nullptr, not_found},
      {"long, read by tesseract", controls(200), "printf 'SAFETY DATA SHEET'", "SAFETY DATA SHEET\n"},
  };
  for (const auto& c : cases) {
    const ScratchDir bin;
    const std::string layer = dir.write("layer.txt", c.layer);
    bin.write_program("pdftotext", "/bin/cat " + layer);
    bin.write_program("pdftoppm", kRenderPage);
    if (c.tesseract) bin.write_program("tesseract", c.tesseract);
    const ScopedEnv path("PATH", bin.path().string());
    std::optional<std::string> warning;
    auto text = extract_file_text(pdf, 80000, &warning);
    EXPECT_EQ(text ? *text : text.error().message(), c.result) << c.name;
    EXPECT_EQ(warning.value_or(""), "") << c.name;
  }
}

// A scan gives up once, by its path and as bytes alike: a tesseract that
// hangs runs on the pages the seats take at once and no more (on two pages
// where one seat takes them), and one that is not there renders no page
// after those. Runs are counted from the stand-ins' own log, not timed.
TEST(ExtractFileTextPdf, AScanGivesUpOnceByPathAndAsBytes) {
  const TesseractTimeLimitForTests limit(std::chrono::seconds(1));
  const std::size_t seats = programs::program_pool().seats();
  const std::size_t count = 2 * seats + 4;
  const ScratchDir dir;
  const std::string scan = dir.write(
      "scan.pdf", testing::pdf_with_pages(std::vector<std::vector<std::string>>(count)));
  constexpr const char* kUnavailable = "PDF appears to be image-only (OCR unavailable): Extraction failed: ";
  const struct {
    const char* name;
    bool as_bytes;
    bool hangs;  // else not installed
  } cases[] = {
      {"by path, hanging", false, true},
      {"as bytes, hanging", true, true},
      {"by path, no tesseract", false, false},
      {"as bytes, no tesseract", true, false},
  };
  for (const auto& c : cases) {
    const ScratchDir bin;
    const std::string log = bin.file("calls.log");
    bin.write_program("pdftoppm", "echo pdftoppm >> " + log + "\n" + kRenderNumberedPage);
    if (c.hangs) bin.write_program("tesseract", "echo tesseract >> " + log + "\nwhile :; do :; done");
    const ScopedEnv path("PATH", bin.path().string());
    auto text = c.as_bytes ? extract_bytes_text(read_file(scan), ".pdf", 80000) : extract_file_text(scan, 80000);
    ASSERT_FALSE(text.has_value()) << c.name;
    const std::string calls = read_file(log);
    if (c.hangs) {
      EXPECT_TRUE(text.error().message().starts_with(std::string(kUnavailable) +
                                                     "tesseract was stopped after its time limit of 1 s"))
          << c.name << ": " << text.error().message();
      EXPECT_LE(count_of(calls, "tesseract\n"), std::max<std::size_t>(2, seats)) << c.name << ": " << calls;
    } else {
      EXPECT_TRUE(text.error().message().starts_with(std::string(kUnavailable) + "tesseract not found"))
          << c.name << ": " << text.error().message();
      EXPECT_LE(count_of(calls, "pdftoppm\n"), seats) << c.name << ": " << calls;
    }
  }
}

TEST(ExtractFileTextPdf, LongTextNeedsNoOcr) {
  const ScratchDir dir, bin;
  const std::string pdf = dir.write("long.pdf", pdf_with_lines(numbered_lines(7)));  // 210 characters
  bin.write_program("pdftoppm", "exit 1");
  const ScopedEnv path("PATH", bin.path().string());
  auto text = extract_file_text(pdf, 80000);
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_NE(text->find("line 7 of the sample text"), std::string::npos);
}

}  // namespace
}  // namespace vormell::extractor
