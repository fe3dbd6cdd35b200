#include "core/extractor/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"
#include "core/extractor/process.hpp"

namespace vormell::extractor {

namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::string> read_text_file(const std::string& path, InputKind kind) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return fail(ConvertError::extraction(system_error_text(errno)));
  const std::uint64_t limit = size_limit(kind);

  std::string bytes;
  struct stat info {};
  if (::fstat(file.fd, &info) == 0 && info.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(info.st_size, limit) + 1));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ConvertError::extraction(system_error_text(errno)));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) return fail(too_large(bytes.size(), kind));
  }
  if (!unicode::is_valid_utf8(bytes))
    return fail(ConvertError::extraction("stream did not contain valid UTF-8"));
  return bytes;
}

}  // namespace vormell::extractor
