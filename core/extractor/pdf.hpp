// PDF text from two independent readers, the built-in extractor and the
// pdftotext program, and the choice between them by length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/left_behind.hpp"
#include "core/extractor/limits.hpp"

namespace vormell::extractor {

// A PDF as its readers get it: the caller's file by its path, which the
// programs are given as it stands, or a file of ours that no folder names,
// by a descriptor we hold, which each program gets as a descriptor of its
// own (`ChildOptions::document`) and the built-in reader reads directly.
class PdfSource {
 public:
  // Not explicit: wherever a PDF is asked for, a path names one.
  PdfSource(std::string path) : path_(std::move(path)) {}
  PdfSource(const char* path) : path_(path) {}
  // The descriptor stays the caller's and open for as long as the source is used.
  static PdfSource of_descriptor(int fd) {
    PdfSource source("");
    source.fd_ = fd;
    return source;
  }

  // Its bytes, through the size-limited read.
  [[nodiscard]] std::expected<std::string, FileFailure> read() const;
  // How a program names it on its command line: the path (made safe from
  // reading as an option), or where the program finds its own descriptor;
  // absent for a path that is no UTF-8 text.
  [[nodiscard]] std::optional<std::string> argument() const;
  // What `ChildOptions::document` takes: -1 for a path.
  int descriptor() const noexcept { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Below this many characters (trimmed) a candidate text is short.
inline constexpr std::size_t kShortPdfText = 200;

// The characters of `text` after trimming white space at both ends.
std::size_t trimmed_char_count(std::string_view text) noexcept;

// True when the text layer is not the document's text: fonts without a
// character map make readers print glyph numbers, which turn spaces into
// control characters (U+0003) and letters into other letters. More than one
// in twenty visible characters being such a control character gives it away;
// real text has none.
bool text_layer_unreadable(std::string_view text) noexcept;

// The whole document's text from the built-in extractor, pages in order,
// read from the document's bytes. Empty when the extractor fails or throws;
// the process always goes on.
std::string builtin_pdf_text(std::string_view pdf) noexcept;

// `builtin_pdf_text` of the file at `path`, read through the size-limited
// read: a file that is not regular, or that passes the limit while it is
// read, gives the empty text as a damaged one does.
std::string builtin_pdf_text_task(const std::string& path) noexcept;

// The output of `pdftotext PATH -`, decoded leniently; absent when the
// program cannot be started, exits unsuccessfully or prints only white space
// (a debug event says which).
std::optional<std::string> run_pdftotext(const PdfSource& pdf);

// The built-in text wins only when it is long (200 characters or more) and
// the pdftotext text is short or under three quarters of its length.
std::string choose_pdf_text(std::string builtin, std::size_t builtin_chars, std::string pdftotext);

// The size of each page of the document `pdf` (its bytes) in points (1/72
// inch), in page order: of its crop box, the part of the page a viewer
// shows, within its media box (what `pdftoppm -cropbox` renders), or of the
// media box where the crop box shows nothing of it (`crop` false: as a
// viewer shows such a page); 0 by 0 for a page the reader cannot make.
// Absent when the built-in reader cannot open the document.
struct PageSize {
  double width = 0;
  double height = 0;
  bool crop = true;
};
std::optional<std::vector<PageSize>> pdf_page_sizes(std::string_view pdf) noexcept;

// How many built-in readings (the built-in pass of `chosen_pdf_text`) run in
// the process, a reading left behind by its cancelled call included.
std::size_t builtin_readings_running() noexcept;

// How many calls wait for the reading left behind to end before their own
// reading starts.
std::size_t builtin_readings_waiting() noexcept;

// For the tests: while one lasts, every built-in reading, once it is counted,
// waits before its first page as it would inside a page that cannot be
// stopped, so that a call can be cancelled while its reading runs however
// fast the machine reads.
class BuiltinReadingHold : public LeftBehindHold {
 public:
  BuiltinReadingHold();
};

// A PDF's text and, where OCR read it with fewer languages than asked, left
// pages unread or read no page, the report's one word on it ("[OCR] 2 pages
// read with eng only: tesseract has no jpn data").
struct PdfReading {
  std::string text;
  std::optional<std::string> warning;
};

// The chosen text of a PDF, and why no reader could read it when none did
// (the built-in reader's reason: "Couldn't read xref table"): set for a file
// that holds a PDF's signature and that neither reader opens, or that the
// built-in reader opens without a page to read ("Top-level pages object is
// wrong type (null)": its trailer or page tree is broken, as in a cut
// download) while pdftotext gives no text.
struct PdfText {
  std::string text;
  std::optional<std::string> unreadable;
};

// Both candidates of `pdf` and the choice between them (the built-in text
// alone when pdftotext gives none); a chosen text of nothing but control
// characters and white space (the glyph numbers of a font without a
// character map), which would clean to nothing, is the empty text of a
// scan. The file is read once through the size-limited read, and pdftotext
// is started only on a file that read found to be a regular file within the
// limit; both readers then run, whether or not the file starts as a PDF. Fails with "not a regular file: {path}", the
// size refusal or the system's reason for a file that cannot be read, "not a
// PDF file" for one that neither reader opens and that holds no "%PDF-" in
// its first 1024 bytes, "the PDF is encrypted (a password is required)" or,
// for a well-formed document whose page tree is empty, "the PDF has no pages".
// Cancelled within a look at the cancellation (50 ms) in any page, its
// reading then left to end by itself (see `builtin_readings_running`).
[[nodiscard]] Result<PdfText> chosen_pdf_text(const PdfSource& pdf);

}  // namespace vormell::extractor
