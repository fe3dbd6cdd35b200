// Private temporary files and directories: created new under the system's
// temporary directory (the first of TMPDIR, TMP, TEMP and TEMPDIR that is set
// and not empty, else /tmp), never opening a name that exists, so nothing
// else's file or link is written through; owner-only, and removed with their
// handle. A file whose content is handed to programs has no name at all.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell {

// Why a temporary file or directory could not be made, and the path the
// failure concerns (empty when the temporary directory itself is unknown).
struct [[nodiscard]] TempFailure {
  std::string why;
  std::string path;
};

// A new file, open for writing; closed and removed when the handle ends.
class TempFile {
 public:
  enum class Name : bool { Kept, None };
  TempFile(std::filesystem::path path, int fd, Name name = Name::Kept)
      : path_(std::move(path)), fd_(fd), named_(name == Name::Kept) {}
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_; }
  // Closes the descriptor; 0, or the errno value of a failed close.
  int close() noexcept;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool named_ = true;
};

// A new directory; removed with its content when the handle ends.
class TempDir {
 public:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// ".tmpXXXXXX" followed by `suffix`, mode 0600.
[[nodiscard]] std::expected<TempFile, TempFailure> make_temp_file(std::string_view suffix = {});

// A private temporary file holding `data` that has no name in any folder:
// its content goes with its last descriptor, so nothing of it outlives the
// process, whatever ends it (SIGKILL included). Its path,
// "/proc/<pid>/fd/<n>", opens it in this process and in the programs it
// starts for as long as the handle lives. Its failures are extraction errors
// ("tempfile create: ...", "tempfile write: ...").
[[nodiscard]] Result<TempFile> write_temp_file(std::string_view data);

// ".tmpXXXXXX", mode 0700.
[[nodiscard]] std::expected<TempDir, TempFailure> make_temp_dir();

}  // namespace vormell
