#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/extractor/kind.hpp"
#include "core/extractor/limits.hpp"
#include "extractor_test_support.hpp"

namespace vormell::extractor {
namespace {

using testing::ScratchDir;
using testing::sparse_file;

TEST(DetectInputKind, KindsFromThePathAlone) {
  const struct {
    const char* path;
    InputKind kind;
  } cases[] = {
      {"a.pdf", InputKind::Pdf},
      {"Report.PDF", InputKind::Pdf},
      {"archive.tar.pdf", InputKind::Pdf},
      {"..pdf", InputKind::Pdf},
      {"dir.d/b.TXT", InputKind::Txt},
      {"x.docx", InputKind::Docx},
      {"x.XLS", InputKind::Spreadsheet},
      {"x.xlsx", InputKind::Spreadsheet},
      {"x.xlsm", InputKind::Spreadsheet},
      {"x.Htm", InputKind::Html},
      {"x.html", InputKind::Html},
      {"folder/file.pdf/", InputKind::Pdf},
      {"http://example.com/sds", InputKind::Url},
      {"https://example.com/a.txt", InputKind::Url},
      {"https://", InputKind::Url},
      {"HTTP://example.com/a.pdf", InputKind::Pdf},  // the URL test is case-sensitive
  };
  for (const auto& c : cases) {
    auto kind = detect_input_kind(c.path);
    // ASSERT leaves the whole test at the first path that fails, and prints the refusal's message.
    ASSERT_TRUE(kind.has_value()) << c.path << ": " << kind.error().message();
    EXPECT_EQ(*kind, c.kind) << c.path;
  }
}

// The extension in a refusal is lowercased, so "XLSB" is reported as "xlsb". A name that starts
// with a dot has no extension, and "name." gives an empty one, which differs from "(no
// extension)". An ftp path has no prefix match, and its last part "a" has no extension.
TEST(DetectInputKind, RefusalsNameTheExtension) {
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {".pdf", "Unsupported file format: (no extension)"},
      {"dir/.pdf", "Unsupported file format: (no extension)"},
      {"README", "Unsupported file format: (no extension)"},
      {"dir.d/README", "Unsupported file format: (no extension)"},
      {"..", "Unsupported file format: (no extension)"},
      {"", "Unsupported file format: (no extension)"},
      {"name.", "Unsupported file format: "},
      {"data.ods", "Unsupported file format: ods"},
      {"data.XLSB", "Unsupported file format: xlsb"},
      {"old.doc", "Unsupported file format: doc"},
      {"ftp://host/a", "Unsupported file format: (no extension)"},
  };
  for (const auto& c : cases) {
    auto kind = detect_input_kind(c.path);
    ASSERT_FALSE(kind.has_value()) << c.path;
    EXPECT_EQ(kind.error().kind, ErrorKind::UnsupportedFormat);
    EXPECT_EQ(kind.error().message(), c.message) << c.path;
  }
}

TEST(DetectInputKind, PathThatIsNotUtf8IsInvalid) {
  // detect_input_kind_of_path takes a filesystem path and refuses one whose bytes are not UTF-8,
  // while the same name in valid UTF-8 passes.
  auto kind = detect_input_kind_of_path("caf\xe9.pdf");
  ASSERT_FALSE(kind.has_value());
  EXPECT_EQ(kind.error().message(), "Unsupported file format: (invalid path)");
  EXPECT_EQ(*detect_input_kind_of_path("café.pdf"), InputKind::Pdf);
}

// Sparse files: their size is in the metadata, no disk space is used.
TEST(CheckFileSize, LimitIsInclusivePerKind) {
  // Txt and Html allow 100 MiB (104857600 bytes), and Pdf, Docx and Spreadsheet allow 500 MiB
  // (524288000). Each limit is inclusive: exactly the limit passes, and one byte more is refused.
  // The message gives the size in bytes and the limit in MB; for example, 200 * kMiB is reported
  // as 209715200.
  const ScratchDir dir;
  const struct {
    const char* name;
    InputKind kind;
    std::uint64_t size;
    const char* refusal;  // nullptr: passes
  } cases[] = {
      {"exact.txt", InputKind::Txt, 104857600, nullptr},
      {"over.txt", InputKind::Txt, 104857601,
       "Extraction failed: input file too large (104857601 bytes, limit 100 MB)"},
      {"big.html", InputKind::Html, 200 * kMiB,
       "Extraction failed: input file too large (209715200 bytes, limit 100 MB)"},
      {"big.pdf", InputKind::Pdf, 200 * kMiB, nullptr},
      {"exact.pdf", InputKind::Pdf, 500 * kMiB, nullptr},
      {"over.docx", InputKind::Docx, 500 * kMiB + 1,
       "Extraction failed: input file too large (524288001 bytes, limit 500 MB)"},
      {"over.xlsx", InputKind::Spreadsheet, 500 * kMiB + 1,
       "Extraction failed: input file too large (524288001 bytes, limit 500 MB)"},
      {"empty.txt", InputKind::Txt, 0, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh sparse file is made under dir for each case, with the case's size.
    const std::string path = sparse_file(dir, c.name, c.size);
    auto checked = check_file_size(path, c.kind);
    if (!c.refusal) {
      EXPECT_TRUE(checked.has_value()) << c.name;
    } else {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error().message(), c.refusal);
    }
  }
}

TEST(CheckFileSize, UnreadableMetadataIsAStatFailure) {
  // A missing file or a missing parent directory reports the system's error text. A path with an
  // embedded NUL is refused outright, because cutting it at the NUL would name the real a.txt.
  const ScratchDir dir;
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir.file("missing.pdf"), "Extraction failed: file stat failed: No such file or directory"},
      {dir.file("missing/inner.txt"), "Extraction failed: file stat failed: No such file or directory"},
      // Cut at the NUL byte the path would name another file.
      {dir.write("a.txt", "x") + std::string("\0.pdf", 5),
       "Extraction failed: file stat failed: file name contained an unexpected NUL byte"},
  };
  for (const auto& c : cases) {
    auto checked = check_file_size(c.path, InputKind::Pdf);
    ASSERT_FALSE(checked.has_value()) << c.path;
    EXPECT_EQ(checked.error().message(), c.message);
  }
}

// Failures here carry a reason and text without the "Extraction failed: " prefix that
// check_file_size's messages have. The 104857601-byte file is refused as TooLarge, while exactly
// 104857600 bytes are read whole.
TEST(ReadRegularFile, StopsAtTheLimitAndReadsOnlyRegularFiles) {
  const ScratchDir dir;
  // The metadata is not asked: a file that grew since it was measured stops
  // at the limit all the same.
  const auto over = read_regular_file(sparse_file(dir, "over.txt", 104857601), InputKind::Txt);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().reason, FileFailure::Reason::TooLarge);
  EXPECT_EQ(over.error().text, "input file too large (104857601 bytes, limit 100 MB)");
  const auto exact = read_regular_file(sparse_file(dir, "exact.txt", 104857600), InputKind::Txt);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->size(), 104857600u);

  // /dev/zero is a character device with no end, and it is refused as NotRegular.
  const auto device = read_regular_file("/dev/zero", InputKind::Spreadsheet);
  ASSERT_FALSE(device.has_value());
  EXPECT_EQ(device.error().reason, FileFailure::Reason::NotRegular);
  EXPECT_EQ(device.error().text, "not a regular file: /dev/zero");
  // A missing file gives reason System, with the system's error text alone.
  const auto missing = read_regular_file(dir.file("missing.docx"), InputKind::Docx);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().reason, FileFailure::Reason::System);
  EXPECT_EQ(missing.error().text, "No such file or directory");
}

}  // namespace
}  // namespace vormell::extractor
