// Hostile documents: each is generated here, small on disk, and read in a
// child process under an address-space cap and a limit of processor time,
// watched for a reader that stops working, so that a crash, a runaway
// allocation, a runaway loop or a hang fails its case instead of the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/base/sanitizer.hpp"
#include "core/extractor/cleanup.hpp"
#include "core/extractor/extract.hpp"
#include "tests/support/zip_writer.hpp"

namespace vormell::extractor {
namespace {

using vormell::testing::ScratchDir;
using vormell::testing::write_zip;
using vormell::testing::ZipEntries;

// Depth of each nesting case: a million open elements, then the inner content, then a million
// closes, so a reader that used a stack frame per level would need a million of them.
constexpr std::size_t kDeep = 1'000'000;
// 3 shifted left by 30 bits is 3 GiB of address space for the reading child; run_in_child sets it
// only in builds without VORMELL_UNDER_ASAN.
constexpr rlim_t kAddressCap = rlim_t{3} << 30;
// A case's bound in time is processor time, which the kernel counts for the
// reader alone: on a loaded machine the same work takes longer by the clock,
// never by this. The sanitizers make the same work cost more: the heaviest
// case here takes 4.8 s built plain and 17.4 s under them.
#ifdef VORMELL_UNDER_ASAN
constexpr rlim_t kCpuSeconds = 90;
#else
// This is the soft limit given to RLIMIT_CPU; run_in_child sets the hard limit one second higher.
constexpr rlim_t kCpuSeconds = 30;
#endif
// A reader that waits for something (a FIFO's writer) uses no processor time
// at all; one that has used none for this long while not waiting to run is
// taken to wait forever.
constexpr std::chrono::seconds kIdleLimit{10};

// ---- Builders ----

std::string repeat(std::string_view piece, std::size_t times) {
  // The whole size is reserved up front because several cases build hundreds of megabytes. For
  // example, "<c/>" repeated 250u << 18 = 65,536,000 times is 262,144,000 bytes, and without the
  // reservation the string would reallocate many times on the way.
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// `open` `depth` times, then `inner`, then `close` as often.
std::string nest(std::string_view open, std::string_view inner, std::string_view close, std::size_t depth = kDeep) {
  // The size is exact, so one allocation serves the build: nest("<x>", "", "</x>") at kDeep is
  // 3,000,000 + 4,000,000 = 7,000,000 bytes.
  std::string out;
  out.reserve((open.size() + close.size()) * depth + inner.size());
  for (std::size_t i = 0; i < depth; ++i) out += open;
  out += inner;
  for (std::size_t i = 0; i < depth; ++i) out += close;
  return out;
}

const std::string kWordNs = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
const std::string kRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
const std::string kOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Package relationships whose only Relationship, rId1, points the office document at `target`.
// `extra` goes inside the Relationships element, which is how the deep-relationships case hides a
// million nested elements there.
std::string root_rels(const std::string& target, const std::string& extra = "") {
  return kRels + "<Relationship Id=\"rId1\" Type=\"" + kOfficeDocument + "\" Target=\"" + target + "\"/>" + extra +
         "</Relationships>";
}

// Text goes in as it stands, without escaping, so callers can pass markup on purpose. Plain text
// must hold no '<' or '&'.
std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
std::string para(const std::string& text) { return "<w:p>" + run(text) + "</w:p>"; }

// Always writes hostile.docx in `dir`, holding only the relationships part and word/document.xml.
// `body` is wrapped in w:document and w:body with the word namespace.
std::string docx(const ScratchDir& dir, const std::string& body, const std::string& rels = root_rels("word/document.xml")) {
  const std::string path = dir.file("hostile.docx");
  write_zip(path, {{"_rels/.rels", rels}, {"word/document.xml", "<w:document" + kWordNs + "><w:body>" + body + "</w:body></w:document>"}});
  return path;
}

const std::string kSheetNs = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

// A one-sheet workbook; `shared` is the content of the shared string table.
std::string xlsx(const ScratchDir& dir, const std::string& sheet_data, const std::string& shared = "") {
  // This prefix is joined with "worksheet" and "sharedStrings" to make the two relationship types
  // below.
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  ZipEntries entries{
      {"_rels/.rels", root_rels("xl/workbook.xml")},
      {"xl/workbook.xml", "<workbook" + kSheetNs +
                              R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
                              R"(<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", kRels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                         "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                                         rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", "<worksheet" + kSheetNs + "><sheetData>" + sheet_data + "</sheetData></worksheet>"},
  };
  // The shared string part is written only for a non-empty `shared`. The workbook's relationships
  // name sharedStrings.xml either way.
  if (!shared.empty()) entries.push_back({"xl/sharedStrings.xml", "<sst" + kSheetNs + ">" + shared + "</sst>"});
  const std::string path = dir.file("hostile.xlsx");
  write_zip(path, entries);
  return path;
}

// An OpenDocument spreadsheet under an upper-case .XLSX name, which the
// spreadsheet reader opens by trying each format.
std::string ods(const ScratchDir& dir, const std::string& tables) {
  // The mimetype entry comes first and names an OpenDocument spreadsheet, while the extension
  // claims XLSX.
  const std::string path = dir.file("hostile.XLSX");
  write_zip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                   {"content.xml",
                    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
                    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>)" +
                        tables + "</office:spreadsheet></office:body></office:document-content>"}});
  return path;
}

std::string ods_table(const std::string& rows) { return "<table:table table:name=\"T\">" + rows + "</table:table>"; }

// `attributes` must begin with a space, as in " table:number-columns-repeated=\"16384\"". ods_row
// uses the same convention.
std::string ods_string_cell(const std::string& paragraph, const std::string& attributes = "") {
  return "<table:table-cell office:value-type=\"string\"" + attributes + "><text:p>" + paragraph +
         "</text:p></table:table-cell>";
}

std::string ods_row(const std::string& cells, const std::string& attributes = "") {
  return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// ---- Running a case in a child ----

struct Outcome {
  // Set only when the child's report began with 'T', meaning the reader returned text.
  bool ok = false;
  std::string text;  // the text, or the error message, or what went wrong with the child
};

// How long the child at `pid` has gone without using processor time while
// it was not waiting for a processor, read from /proc/PID/stat (the state,
// and the user and system time of all its threads).
class ChildProgress {
 public:
  // The path is built once. Each idle_for call rereads the file, so every call sees the child's
  // current counters.
  explicit ChildProgress(pid_t pid) : stat_("/proc/" + std::to_string(pid) + "/stat") {}

  // Returns how long since the child last made progress. Progress means its user plus system ticks
  // changed, or it was found running or runnable (state R). A child blocked in open() on a FIFO
  // keeps the same ticks in state S, so after ten one-second polls this returns at least
  // kIdleLimit.
  std::chrono::steady_clock::duration idle_for() {
    const auto now = std::chrono::steady_clock::now();
    std::ifstream in(stat_);
    std::string line;
    std::getline(in, line);
    // The name in parentheses may hold spaces; the fields after it do not.
    const std::size_t name_end = line.rfind(')');
    // An exited or reaped child leaves no readable line and no ')'. The time since the last
    // progress is then returned, and the read loop ends on the pipe's end of file.
    if (name_end == std::string::npos) return now - since_;  // gone: the pipe tells the rest
    std::istringstream fields(line.substr(name_end + 1));
    std::string state, skipped;
    unsigned long long user = 0, system = 0;
    fields >> state;
    // After the state come ten fields, ppid through cmajflt. The next two are utime and stime.
    for (int i = 0; i < 10; ++i) fields >> skipped;  // ppid .. cmajflt
    fields >> user >> system;
    if (user + system != used_ || state == "R") {
      used_ = user + system;
      since_ = now;
    }
    return now - since_;
  }

 private:
  std::string stat_;
  // Starts at zero and at construction time, so the child counts as making progress from the
  // moment the parent starts watching.
  unsigned long long used_ = 0;
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// Forks a child that caps its own memory and processor time, runs extract_file_text, and sends a
// one-letter-tagged report through a pipe. The parent reads the pipe in one-second polls and asks
// ChildProgress whether the child is stuck; if it is, the parent kills the child. Every exit is
// then turned into an Outcome, either the reader's result or a message naming what went wrong.
Outcome run_in_child(const std::string& path, std::uint64_t max_chars = 80000) {
  int fds[2];
  if (::pipe(fds) != 0) return {false, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid < 0) return {false, "fork failed"};
  if (pid == 0) {
    ::close(fds[0]);
#ifndef VORMELL_UNDER_ASAN
    const rlimit cap{kAddressCap, kAddressCap};
    ::setrlimit(RLIMIT_AS, &cap);
#endif
    // SIGXCPU ends it at the limit (SIGKILL a second later, were it caught).
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // Whatever happens, the child must not return into the test framework.
    std::string report;
    try {
      const auto text = extract_file_text(path, max_chars);
      // The first byte tags the report: 'T' for text, 'E' for the reader's error, 'X' for an
      // exception. The parent treats every tag but 'T' as not ok.
      report = (text ? "T" : "E") + (text ? *text : text.error().message());
    } catch (const std::exception& e) {
      report = std::string("Xthe reader threw ") + e.what();
    } catch (...) {
      report = "Xthe reader threw";
    }
    // write may take only part of the buffer, so the loop resumes from `at`. Any failed write ends
    // the child with status 2, which the parent reports as no result.
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      // Here _exit skips destructors and atexit handlers. It also leaves unflushed the stdio
      // buffers the child inherited from the test process.
      if (n <= 0) ::_exit(2);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  bool idle = false;
  ChildProgress progress(pid);
  // The parent closed its own write end, so read returns 0 once the child exits. Without that
  // close the loop would only end through the idle check.
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    // A timeout, or a poll interrupted by a signal, leads to the idle check and not to a read.
    if (::poll(&p, 1, 1000) <= 0) {
      if (progress.idle_for() >= kIdleLimit) {
        idle = true;
        break;
      }
      continue;
    }
    char buffer[65536];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    // Zero is the child closing the pipe on exit; a negative value is a read error. Both end the
    // loop, and waitpid below tells which case it was.
    if (n <= 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // The kill happens only when the child is idle, but waitpid reaps the child on every path, so no
  // zombie is left behind.
  if (idle) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (idle)
    return {false, "the reader did no work for " + std::to_string(kIdleLimit.count()) + " s: it waits on something"};
  // SIGXCPU is checked first so that hitting the processor-time limit gets its own message. A
  // child killed at the hard limit falls to the next line as signal 9.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
    return {false, "the reader used more than " + std::to_string(kCpuSeconds) + " s of processor time"};
  if (WIFSIGNALED(status)) return {false, "the reader died of signal " + std::to_string(WTERMSIG(status))};
  // This catches a write failure (status 2), and also a clean exit with nothing written.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) return {false, "the reader gave no result"};
  // The tag byte is dropped, so `text` holds the text or error message exactly as the reader gave
  // it.
  return {report[0] == 'T', report.substr(1)};
}

struct HostileCase {
  const char* name;
  std::function<std::string(const ScratchDir&)> make;  // writes the file, gives its path
  bool ok;                                              // a text is expected, else an error
  std::string expected;                                 // the text or the whole error message
};

// Each case gets a fresh ScratchDir, so the fixed file names of the builders never collide.
void expect_outcomes(const std::vector<HostileCase>& cases) {
  for (const HostileCase& c : cases) {
    const ScratchDir dir;
    // The builder's strings are gone before the child starts, so the cap
    // measures the reader alone.
    const std::string path = c.make(dir);
    // This uses the default limit of 80,000 characters, which the truncated expectations below
    // depend on.
    const Outcome outcome = run_in_child(path);
    EXPECT_EQ(outcome.ok, c.ok) << c.name << ": " << outcome.text.substr(0, 300);
    // Short texts are compared with EXPECT_EQ for a readable diff. Long ones are compared as one
    // boolean, so a failure prints only the size and the first 100 bytes, not megabytes of text.
    if (outcome.text.size() < 1000 && c.expected.size() < 1000) {
      EXPECT_EQ(outcome.text, c.expected) << c.name;
    } else {
      EXPECT_TRUE(outcome.text == c.expected) << c.name << ": " << outcome.text.size() << " bytes, first "
                                              << outcome.text.substr(0, 100);
    }
  }
}

// The expected result when the reader stops at the character limit: the text it kept, followed by
// kTruncationMarker.
std::string truncated(const std::string& text) { return text + std::string(kTruncationMarker); }

TEST(ExtractorHostile, DeepDocxNestingIsWalkedWithoutRecursion) {
  expect_outcomes({
      {"custom XML around paragraphs", [](const ScratchDir& d) { return docx(d, nest("<w:customXml>", para("deep"), "</w:customXml>")); },
       true, "deep\n"},
      {"block content controls",
       [](const ScratchDir& d) { return docx(d, nest("<w:sdt><w:sdtContent>", para("deep"), "</w:sdtContent></w:sdt>")); }, true,
       "deep\n"},
      {"hyperlinks in a paragraph",
       [](const ScratchDir& d) { return docx(d, "<w:p>" + nest("<w:hyperlink>", run("deep"), "</w:hyperlink>") + "</w:p>"); }, true,
       "deep\n"},
      {"inline content controls",
       [](const ScratchDir& d) {
         return docx(d, "<w:p>" + nest("<w:sdt><w:sdtContent>", run("deep"), "</w:sdtContent></w:sdt>") + "</w:p>");
       },
       true, "deep\n"},
      {"insertions and smart tags",
       [](const ScratchDir& d) { return docx(d, "<w:p>" + nest("<w:ins><w:smartTag>", run("deep"), "</w:smartTag></w:ins>") + "</w:p>"); },
       true, "deep\n"},
      {"tables in table cells",
       [](const ScratchDir& d) { return docx(d, nest("<w:tbl><w:tr><w:tc>", para("deep"), "</w:tc></w:tr></w:tbl>") + para("after")); },
       true, "deep\nafter\n"},
      {"content controls around table rows",
       [](const ScratchDir& d) {
         return docx(d, "<w:tbl>" + nest("<w:sdt><w:sdtContent>", "<w:tr><w:tc>" + para("deep") + "</w:tc></w:tr>", "</w:sdtContent></w:sdt>") +
                            "</w:tbl>");
       },
       true, "deep\n"},
      {"custom XML around cells",
       [](const ScratchDir& d) {
         return docx(d, "<w:tbl><w:tr>" + nest("<w:customXml>", "<w:tc>" + para("deep") + "</w:tc>", "</w:customXml>") + "</w:tr></w:tbl>");
       },
       true, "deep\n"},
      {"fields and moves in a paragraph",
       [](const ScratchDir& d) { return docx(d, "<w:p>" + nest("<w:fldSimple><w:moveTo>", run("deep"), "</w:moveTo></w:fldSimple>") + "</w:p>"); },
       true, "deep\n"},
      {"custom XML around table rows",
       [](const ScratchDir& d) {
         return docx(d, "<w:tbl>" + nest("<w:customXml>", "<w:tr><w:tc>" + para("deep") + "</w:tc></w:tr>", "</w:customXml>") + "</w:tbl>");
       },
       true, "deep\n"},
      {"content controls around and inside cells",
       [](const ScratchDir& d) {
         // Two nests of 500,000 levels each, one around the cell and one inside it, make a million
         // levels in total with a w:tc between the halves.
         return docx(d, "<w:tbl><w:tr>" +
                            nest("<w:sdt><w:sdtContent>", "<w:tc>" + nest("<w:sdt><w:sdtContent>", para("deep"), "</w:sdtContent></w:sdt>", 500'000) + "</w:tc>",
                                 "</w:sdtContent></w:sdt>", 500'000) +
                            "</w:tr></w:tbl>");
       },
       true, "deep\n"},
      {"markup the reader passes over",
       [](const ScratchDir& d) { return docx(d, "<w:p>" + run("a") + "<w:r><w:drawing>" + nest("<a>", "<w:t>no</w:t>", "</a>") + "</w:drawing></w:r></w:p>"); },
       true, "a\n"},
      {"deep relationships part",
       [](const ScratchDir& d) { return docx(d, para("x"), root_rels("word/document.xml", nest("<x>", "", "</x>"))); }, true, "x\n"},
  });
}

TEST(ExtractorHostile, DeepWorkbookNestingIsWalkedWithoutRecursion) {
  expect_outcomes({
      {"spans in an ODS paragraph",
       [](const ScratchDir& d) { return ods(d, ods_table(ods_row(ods_string_cell(nest("<text:span>", "deep", "</text:span>"))))); }, true,
       "deep\n"},
      {"ODS row groups",
       [](const ScratchDir& d) {
         return ods(d, ods_table(nest("<table:table-row-group>", ods_row(ods_string_cell("deep")), "</table:table-row-group>")));
       },
       true, "deep\n"},
      {"ODS header rows and row lists",
       [](const ScratchDir& d) {
         return ods(d, ods_table(nest("<table:table-header-rows><table:table-rows>", ods_row(ods_string_cell("deep")),
                                      "</table:table-rows></table:table-header-rows>")));
       },
       true, "deep\n"},
      {"markup inside an XLSX cell",
       [](const ScratchDir& d) { return xlsx(d, "<row><c><v>1</v>" + nest("<x>", "", "</x>") + "</c><c><v>2</v></c></row>"); }, true,
       "1\t2\n"},
      {"markup inside a shared string",
       [](const ScratchDir& d) {
         return xlsx(d, R"(<row><c t="s"><v>0</v></c></row>)", "<si><t>s</t>" + nest("<r>", "<t>no</t>", "</r>") + "</si>");
       },
       true, "s\n"},
  });
}

TEST(ExtractorHostile, MemoryFollowsTheText) {
  // Both ODS cases that would expand past the limit expect this same message.
  const std::string bound = "Extraction failed: xlsx open failed: Ods error: the workbook's text passes 1 GiB";
  std::string row_of_ones;  // one row of the six and a half million cells
  // One "1" plus 39,999 of "\t1" is 79,999 characters. With the newline that makes exactly the
  // 80,000-character limit, so the truncated text of all 162 rows is just the first row.
  for (int i = 0; i < 40000; ++i) row_of_ones += i ? "\t1" : "1";
  expect_outcomes({
      {"ODS repeats to billions of cells",
       [](const ScratchDir& d) {
         // Four billion columns times four billion rows of "x" would be about 1.6e19 cells. The
         // reader must refuse by arithmetic, before it allocates anything.
         return ods(d, ods_table(ods_row(ods_string_cell("x", " table:number-columns-repeated=\"4000000000\""),
                                         " table:number-rows-repeated=\"4000000000\"")));
       },
       false, bound},
      {"ODS empty repeats of a whole sheet cost nothing",
       [](const ScratchDir& d) {
         // A thousand groups of 1,000 rows times 1,024 empty cells is about a billion cells. None
         // holds text, so only "end" comes out.
         return ods(d, ods_table(repeat(ods_row("<table:table-cell table:number-columns-repeated=\"1024\"/>",
                                                " table:number-rows-repeated=\"1000\""),
                                        1000) +
                                 ods_row(ods_string_cell("end"))));
       },
       true, "end\n"},
      {"ODS spaces repeated across a sheet",
       [](const ScratchDir& d) {
         // Each cell holds "a", four runs of four billion spaces, and "b". That cell is repeated
         // across 16,384 columns and 1,048,576 rows.
         return ods(d, ods_table(ods_row(ods_string_cell("a" + repeat("<text:s text:c=\"4000000000\"/>", 4) + "b",
                                                         " table:number-columns-repeated=\"16384\""),
                                         " table:number-rows-repeated=\"1048576\"")));
       },
       false, bound},
      {"one long shared string in a thousand cells",
       [](const ScratchDir& d) {
         // A 1 MiB string shown in a thousand cells would be a gigabyte of text. The expected
         // result stops at the 80,000-character limit.
         return xlsx(d, "<row>" + repeat(R"(<c t="s"><v>0</v></c>)", 1000) + "</row>", "<si><t>" + std::string(1u << 20, 'a') + "</t></si>");
       },
       true, truncated(std::string(80000, 'a'))},
      {"a quarter GiB of empty XLSX cells",
       [](const ScratchDir& d) { return xlsx(d, "<row>" + repeat("<c/>", 250u << 18) + "</row><row><c><v>7</v></c></row>"); }, true,
       "7\n"},
      {"six and a half million XLSX cells",
       [](const ScratchDir& d) { return xlsx(d, repeat("<row>" + repeat("<c><v>1</v></c>", 40000) + "</row>", 162)); }, true,
       truncated(row_of_ones + "\n")},
      {"a quarter GiB of empty DOCX elements",
       [](const ScratchDir& d) { return docx(d, para("a") + repeat("<w:bookmarkEnd/>", (250u << 20) / 16) + para("b")); }, true,
       "a\nb\n"},
      {"millions of empty DOCX paragraphs",
       [](const ScratchDir& d) { return docx(d, para("a") + repeat("<w:p/>", 40'000'000) + para("b")); }, true, "a\n\nb\n"},
      {"millions of distinct attribute names",
       [](const ScratchDir& d) {
         std::string attributes;
         // Eight million attribute names, all different, on one element. The expected error
         // reports that the parser's memory limit of 536,870,912 bytes (512 MiB) was passed.
         for (int i = 0; i < 8'000'000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
         return docx(d, "<w:p" + attributes + ">" + run("x") + "</w:p>");
       },
       false, "DOCX error: parse failed: Xml(part word/document.xml: the markup needs more than 536870912 bytes of parser memory)"},
  });
}

TEST(ExtractorHostile, OnlyRegularFilesAreRead) {
  // Every case here is a non-regular file given a name with a reader's extension. Each must be
  // refused with a message naming its path, and refused before any reader opens it.
  const auto fifo = [](const std::string& name) {
    return [name](const ScratchDir& d) {
      const std::string path = d.file(name);
      // A FIFO with no writer makes a reading open() block. If a reader opened it, only the idle
      // watch would end the case.
      EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
      return path;
    };
  };
  const auto refusal = [](const ScratchDir& d, const std::string& name) {
    return "Extraction failed: not a regular file: " + d.file(name);
  };
  const struct {
    const char* name;
    std::function<std::string(const ScratchDir&)> make;
  } cases[] = {
      {"fifo.txt", fifo("fifo.txt")},
      {"fifo.html", fifo("fifo.html")},
      {"fifo.pdf", fifo("fifo.pdf")},
      {"fifo.xls", fifo("fifo.xls")},
      {"fifo.docx", fifo("fifo.docx")},
      {"zero.xls",
       [](const ScratchDir& d) {
         // A symbolic link to an endless character device. The refusal message names the link's
         // path, not /dev/zero.
         std::filesystem::create_symlink("/dev/zero", d / "zero.xls");
         return d.file("zero.xls");
       }},
      {"folder.pdf",
       [](const ScratchDir& d) {
         std::filesystem::create_directory(d / "folder.pdf");
         return d.file("folder.pdf");
       }},
      {"socket.txt",
       [](const ScratchDir& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = d.file("socket.txt");
         // The address was zeroed, and one byte is kept back, so sun_path always ends in a NUL.
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         // bind creates the socket file at the path. Closing the descriptor leaves the file there
         // for the reader to find.
         EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(s);
         return path;
       }},
  };
  for (const auto& c : cases) {
    const ScratchDir dir;
    // The path is passed straight to the child. Unlike expect_outcomes, this loop checks only the
    // refusal text and that the result is not ok.
    const Outcome outcome = run_in_child(c.make(dir));
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.text, refusal(dir, c.name)) << c.name;
  }
}

}  // namespace
}  // namespace vormell::extractor
