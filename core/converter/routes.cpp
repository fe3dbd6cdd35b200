#include "core/converter/routes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"
#include "core/converter/extractor/cleanup.hpp"
#include "core/converter/extractor/extract.hpp"
#include "core/converter/extractor/web.hpp"

namespace vormell::converter {
namespace {

// The LLM step does not exist yet; the routes stop where their built parts end
// rather than invent a data sheet.
ConvertError llm_step_missing() {
  return ConvertError::config("LLM extraction is not built yet");
}

// The document's text, refused when blank; later steps get it unchanged.
Result<std::string> document_text(const std::string& path, const ConvertOptions& options) {
  auto text = extractor::extract_file_text(path, options.max_chars);
  if (!text) return text;
  if (unicode::is_blank(*text))
    return fail(ConvertError::extraction("No text extracted — document may be image-only or empty"));
  return text;
}

// The conversion of one document file, as far as its steps exist.
Result<ConversionOutput> convert_file(const std::string& path, const ConvertOptions& options) {
  auto text = document_text(path, options);
  if (!text) return fail(std::move(text.error()));
  return fail(llm_step_missing());
}

// A file of the call's own in the temporary directory, removed with the handle.
class TempFile {
 public:
  explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {}
  TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());  // a failed removal is ignored
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string random_name_part() {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string out(6, '\0');
  for (char& c : out) c = alphabet[pick(rng)];
  return out;
}

// Creates the file new and exclusively (never opening a name that exists, so
// nothing else's file or link is written through), owner-only, and writes `data`.
Result<TempFile> write_temp_file(const std::string& suffix, const std::string& data) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec)
    return fail(ConvertError::extraction("tempfile create: " + ec.message() + " at path \"\""));
  int fd = -1;
  std::filesystem::path path;
  for (int attempt = 0; attempt < 65536; ++attempt) {
    path = dir / (".tmp" + random_name_part() + suffix);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    const bool exhausted = errno == EEXIST;
    const std::string why = exhausted ? "too many temporary files exist" : std::strerror(errno);
    const std::string where = exhausted ? dir.string() : path.string();
    return fail(ConvertError::extraction("tempfile create: " + why + " at path \"" + where + "\""));
  }
  TempFile file(path);
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      return fail(ConvertError::extraction("tempfile write: " + why));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0)
    return fail(ConvertError::extraction(std::string("tempfile write: ") + std::strerror(errno)));
  return file;
}

}  // namespace

std::string temp_suffix_of(std::string_view filename) {
  // The last component, as the path rules give it: empty and "." components
  // play no part, ".." has no name.
  std::string_view last;
  std::size_t start = 0;
  while (start <= filename.size()) {
    std::size_t end = filename.find('/', start);
    if (end == std::string_view::npos) end = filename.size();
    const std::string_view component = filename.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  if (last.empty() || last == "..") return {};
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii::to_lower(last.substr(dot));
}

Result<std::string> extract_text(const std::string& path, std::uint64_t max_chars) {
  return extractor::extract_file_text(path, max_chars);
}

Result<ConversionOutput> convert_document(const std::string& path, const LlmSettings&,
                                          const ConvertOptions& options, bool) {
  return convert_file(path, options);
}

Result<ConversionOutput> convert_bytes(const std::string& data, const std::string& filename,
                                       const LlmSettings&, const ConvertOptions& options) {
  auto file = write_temp_file(temp_suffix_of(filename), data);
  if (!file) return fail(std::move(file.error()));
  return convert_file(file->path().string(), options);
}

Result<ConversionOutput> convert_url(const std::string& url, const LlmSettings&,
                                     const ConvertOptions& options) {
  auto page = extractor::extract_text_from_url(url);
  if (!page) return fail(std::move(page.error()));
  const std::string text = extractor::clean_and_truncate_text(*page, options.max_chars);
  if (unicode::is_blank(text))
    return fail(ConvertError::extraction(
        "No text extracted from URL — page may be empty or JavaScript-rendered"));
  return fail(llm_step_missing());
}

}  // namespace vormell::converter
