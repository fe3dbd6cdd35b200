#include "core/base/temp.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>

#include "core/base/error.hpp"

namespace vormell {
namespace {

namespace fs = std::filesystem;

std::string random_name_part() {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string out(6, '\0');
  for (char& c : out) c = alphabet[pick(rng)];
  return out;
}

// The system's temporary directory, from the first of the variables the
// standard library reads that is set and not empty; "/tmp" without one. A set
// but empty TMPDIR means no choice at all (as Python's tempfile reads it),
// not the current directory or a failure.
[[nodiscard]] std::expected<fs::path, TempFailure> temp_directory() {
  fs::path dir = "/tmp";
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = ::secure_getenv(name);
    if (value != nullptr && *value != '\0') {
      dir = value;
      break;
    }
  }
  std::error_code ec;
  const bool is_dir = fs::is_directory(dir, ec);
  if (ec) return std::unexpected(TempFailure{ec.message(), dir.string()});
  if (!is_dir) return std::unexpected(TempFailure{system_error_text(ENOTDIR), dir.string()});
  return dir;
}

// Tries fresh names until `create` makes one (it returns a descriptor or 0 on
// success, -1 with errno set on failure); a name that exists is never reused.
template <class Create>
[[nodiscard]] std::expected<std::pair<fs::path, int>, TempFailure> create_new(std::string_view suffix, Create create) {
  const auto found = temp_directory();
  if (!found) return std::unexpected(found.error());
  const fs::path& dir = *found;
  fs::path path;
  for (int attempt = 0; attempt < 65536; ++attempt) {
    path = dir / (".tmp" + random_name_part() + std::string(suffix));
    const int made = create(path);
    if (made >= 0) return std::pair{std::move(path), made};
    if (errno != EEXIST) return std::unexpected(TempFailure{system_error_text(errno), path.string()});
  }
  return std::unexpected(TempFailure{"too many temporary files exist", dir.string()});
}

}  // namespace

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)), named_(other.named_) {}

TempFile::~TempFile() {
  close();
  if (named_ && !path_.empty()) ::unlink(path_.c_str());  // a failed removal is ignored
}

int TempFile::close() noexcept {
  if (fd_ < 0) return 0;
  const int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 ? 0 : errno;
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;  // errors of the removal are of no use to anyone
  fs::remove_all(path_, ignored);
}

[[nodiscard]] std::expected<TempFile, TempFailure> make_temp_file(std::string_view suffix) {
  auto made = create_new(suffix, [](const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  });
  if (!made) return std::unexpected(std::move(made.error()));
  return TempFile(std::move(made->first), made->second);
}

[[nodiscard]] std::expected<TempDir, TempFailure> make_temp_dir() {
  auto made = create_new({}, [](const fs::path& path) { return ::mkdir(path.c_str(), 0700); });
  if (!made) return std::unexpected(std::move(made.error()));
  return TempDir(std::move(made->first));
}

namespace {

// Writes all of `data` at the descriptor's offset: 0, or the errno value of
// the write that failed (EIO for one that wrote nothing).
int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A file of the temporary directory's file system that no folder names. One
// without unnamed files (O_TMPFILE) gets a new name that is taken away at
// once: only a death in between those two steps could leave it behind.
[[nodiscard]] std::expected<TempFile, TempFailure> make_nameless_temp_file() {
  const auto found = temp_directory();
  if (!found) return std::unexpected(found.error());
  // O_EXCL: the file can never be given a name later either.
  int fd = ::open(found->c_str(), O_RDWR | O_TMPFILE | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    auto made = create_new({}, [](const fs::path& path) {
      return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    });
    if (!made) return std::unexpected(std::move(made.error()));
    ::unlink(made->first.c_str());
    fd = made->second;
  } else if (fd < 0) {
    return std::unexpected(TempFailure{system_error_text(errno), found->string()});
  }
  return TempFile({}, fd, TempFile::Name::None);
}

}  // namespace

[[nodiscard]] Result<TempFile> write_temp_file(std::string_view data) {
  auto file = make_nameless_temp_file();
  if (!file)
    return fail(ConvertError::extraction("tempfile create: " + file.error().why + " at path \"" +
                                         file.error().path + "\""));
  if (const int error = write_all(file->fd(), data); error != 0)
    return fail(ConvertError::extraction("tempfile write: " + system_error_text(error)));
  // The descriptor stays open: it is all that keeps the file.
  return std::move(*file);
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::uint64_t, int> MemoryFile::size() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) return std::unexpected(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

int MemoryFile::write(std::string_view data) const { return write_all(fd_, data); }

int TempFile::write(std::string_view data) const { return write_all(fd_, data); }

int MemoryFile::rewind() const { return ::lseek(fd_, 0, SEEK_SET) == 0 ? 0 : errno; }

[[nodiscard]] std::expected<MemoryFile, std::string> make_memory_file(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  return MemoryFile(fd);
}

}  // namespace vormell
