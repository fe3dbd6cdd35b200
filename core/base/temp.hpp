// Private temporary files and directories: created new under the system's
// temporary directory (the first of TMPDIR, TMP, TEMP and TEMPDIR that is set
// and not empty, else /tmp), never opening a name that exists, so nothing
// else's file or link is written through; owner-only, and removed with their
// handle. A file whose content is handed to programs has no name at all, and
// neither has a memory file: a process killed outright (SIGKILL, or a signal
// it does not handle) runs no destructor, and only what has no name is sure
// to go with it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell {

// Why a temporary file or directory could not be made, and the path the
// failure concerns: the file's, or the temporary directory's when that is
// missing or no directory.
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
  // Appends `data` at the offset; 0, or the errno value of a failed write.
  int write(std::string_view data) const;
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
// process, whatever ends it (SIGKILL included). It is reached through its
// descriptor alone (its path is empty), by this process and by the programs
// it is given to as a descriptor of their own. Its failures are extraction
// errors ("tempfile create: ...", "tempfile write: ..."), naming the
// temporary directory when that is what failed.
[[nodiscard]] Result<TempFile> write_temp_file(std::string_view data);

// ".tmpXXXXXX", mode 0700.
[[nodiscard]] std::expected<TempDir, TempFailure> make_temp_dir();

// A file without a name, in memory (swapped out like any other memory under
// pressure), private to its descriptors: it is gone once the last one closes,
// however the process ends. Not inherited across exec; a child gets it only
// as one of its standard streams.
class MemoryFile {
 public:
  explicit MemoryFile(int fd) noexcept : fd_(fd) {}
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&&) = delete;
  ~MemoryFile();

  int fd() const { return fd_; }
  // Its size in bytes; the errno value when the system cannot tell.
  std::expected<std::uint64_t, int> size() const;
  // Appends `data` at the offset; 0, or the errno value of a failed write.
  int write(std::string_view data) const;
  // Back to the start, where a child given the descriptor reads from; 0, or
  // the errno value.
  int rewind() const;

 private:
  int fd_ = -1;
};

// A new, empty memory file; `name` shows only in the process's descriptor
// list. A failure is the system's text for the cause.
[[nodiscard]] std::expected<MemoryFile, std::string> make_memory_file(const char* name);

}  // namespace vormell
