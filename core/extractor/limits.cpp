/*
 * Holds the size limit for each input kind, checks a path's metadata against it, and reads a
 * regular file's bytes. `read_regular_file` opens the path without blocking and passes the
 * descriptor to `read_regular_descriptor`. That function checks the file type again on the open
 * descriptor and reads in 64 KiB chunks from offset zero. It stops once the bytes pass the kind's
 * limit.
 */
#include "core/extractor/limits.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vormell::extractor {

namespace {

std::string not_regular(const std::string& path) { return "not a regular file: " + path; }

// Closes the descriptor on every return from `read_regular_file`, failed reads included; a
// negative `fd` from a failed open is left alone.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::uint64_t size_limit(InputKind kind) noexcept {
  switch (kind) {
    case InputKind::Txt:
    case InputKind::Html:
      // Text and HTML are capped at 100 MiB; every other kind falls through to the 500 MiB below.
      return 100 * kMiB;
    case InputKind::Pdf:
    case InputKind::Docx:
    case InputKind::Spreadsheet:
    case InputKind::Url:
      break;
  }
  return 500 * kMiB;
}

ConvertError too_large(std::uint64_t size, InputKind kind) {
  return ConvertError::extraction("input file too large (" + std::to_string(size) + " bytes, limit " +
                                  std::to_string(size_limit(kind) / kMiB) + " MB)");
}

[[nodiscard]] Result<void> check_file_size(const std::string& path, InputKind kind) {
  // The system would read the path only up to a NUL byte, a different file.
  if (path.find('\0') != std::string::npos)
    return fail(ConvertError::extraction("file stat failed: file name contained an unexpected NUL byte"));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail(ConvertError::extraction("file stat failed: " + system_error_text(errno)));
  if (!S_ISREG(info.st_mode)) return fail(ConvertError::extraction(not_regular(path)));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > size_limit(kind)) return fail(too_large(size, kind));
  return {};
}

std::expected<std::string, FileFailure> read_regular_file(const std::string& path, InputKind kind) {
  if (path.find('\0') != std::string::npos)
    return std::unexpected(FileFailure{FileFailure::Reason::System, "file name contained an unexpected NUL byte"});
  // Without O_NONBLOCK the open itself would wait for a FIFO's writer.
  const Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return std::unexpected(FileFailure{FileFailure::Reason::System, system_error_text(errno)});
  return read_regular_descriptor(file.fd, path, kind);
}

std::expected<std::string, FileFailure> read_regular_descriptor(int fd, const std::string& name, InputKind kind) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return std::unexpected(FileFailure{FileFailure::Reason::System, system_error_text(errno)});
  if (!S_ISREG(info.st_mode)) return std::unexpected(FileFailure{FileFailure::Reason::NotRegular, not_regular(name)});

  const std::uint64_t limit = size_limit(kind);
  std::string bytes;
  // The reservation is capped at the limit, so an `st_size` that lies cannot make it large.
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(info.st_size, limit) + 1));
  char buffer[65536];
  for (;;) {
    // Reading at `bytes.size()` rather than with read() takes the file from its start and leaves
    // the descriptor's offset unmoved; EINTR retries the same offset.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileFailure{FileFailure::Reason::System, system_error_text(errno)});
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The check follows the append, so a file of exactly the limit passes, while a file of limit +
    // 1 bytes is refused with its full size.
    if (bytes.size() > limit)
      return std::unexpected(FileFailure{FileFailure::Reason::TooLarge, too_large(bytes.size(), kind).detail});
  }
  return bytes;
}

}  // namespace vormell::extractor
