#include "core/extractor/limits.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "core/extractor/process.hpp"

namespace vormell::extractor {

std::uint64_t size_limit(InputKind kind) noexcept {
  switch (kind) {
    case InputKind::Txt:
    case InputKind::Html:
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

Result<void> check_file_size(const std::string& path, InputKind kind) {
  // The system would read the path only up to a NUL byte, a different file.
  if (path.find('\0') != std::string::npos)
    return fail(ConvertError::extraction("file stat failed: file name contained an unexpected NUL byte"));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail(ConvertError::extraction("file stat failed: " + system_error_text(errno)));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > size_limit(kind)) return fail(too_large(size, kind));
  return {};
}

}  // namespace vormell::extractor
