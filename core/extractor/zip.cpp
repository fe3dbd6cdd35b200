/*
 * Opens an office package held in memory through libzip, finds its parts by name, streams them out
 * in chunks while counting inflated bytes against per-part and per-package bounds, and turns
 * relationship targets into part names. `open` also records the entries whose names use "\" so
 * that `locate` can still match them once libzip's exact and case-insensitive lookups both fail.
 * Both `read` overloads go through `locate`, and the string form gathers the chunks of the
 * streaming one. `inflated_` is kept across reads, so the package bound covers every part read
 * from the same `ZipPackage`.
 */
#include "core/extractor/zip.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/base/ascii.hpp"
#include "core/base/error.hpp"

namespace vormell::extractor {

namespace {

// These libzip codes count as the Io layer, and every other code counts as the Zip layer.
bool is_io_error(int code) {
  return code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_NOENT;
}

PackageFailure from_zip_error(zip_error_t* error) {
  const int code = zip_error_code_zip(error);
  return {is_io_error(code) ? PackageFailure::Layer::Io : PackageFailure::Layer::Zip, zip_error_strerror(error)};
}

}  // namespace

void ZipPackage::Closer::operator()(::zip* z) const noexcept { zip_discard(z); }

[[nodiscard]] std::expected<ZipPackage, PackageFailure> ZipPackage::open(std::string_view file, InflateBounds bounds) {
  zip_error_t error;
  zip_error_init(&error);
  // A flag of 0 means the source does not free the buffer, so the bytes behind `file` must outlive
  // the package.
  zip_source_t* source = zip_source_buffer_create(file.data(), file.size(), 0, &error);
  ::zip* z = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  if (z == nullptr) {
    // When opening fails, the source still belongs to the caller and is freed here; when it
    // succeeds, the archive owns it.
    if (source != nullptr) zip_source_free(source);
    PackageFailure failure = from_zip_error(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(failure));
  }
  zip_error_fini(&error);
  ZipPackage package(z, bounds);
  // Some writers separate the folders of entry names with "\"; such names are
  // looked up as written with "/".
  const zip_int64_t entries = zip_get_num_entries(z, 0);
  // Only names that contain a backslash are stored, each with its index, so `slashed_` stays empty
  // for ordinary packages.
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (raw == nullptr || std::strchr(raw, '\\') == nullptr) continue;
    std::string name(raw);
    std::replace(name.begin(), name.end(), '\\', '/');
    package.slashed_.emplace_back(std::move(name), i);
  }
  return package;
}

std::int64_t ZipPackage::locate(std::string_view name) const {
  const std::string n(name);
  std::int64_t index = zip_name_locate(zip_.get(), n.c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0) index = zip_name_locate(zip_.get(), n.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
  // The early return skips the scans below whenever libzip found the name or no entry had a
  // backslash.
  if (index >= 0 || slashed_.empty()) return index;
  for (const auto& [slashed, at] : slashed_)
    if (slashed == name) return at;
  // Exact matches are tried first, so a case-insensitive match is used only when no name matches
  // exactly.
  for (const auto& [slashed, at] : slashed_)
    if (ascii::equals_ignoring_case(slashed, name)) return at;
  return -1;
}

bool ZipPackage::contains(std::string_view name) const { return locate(name) >= 0; }

[[nodiscard]] std::expected<std::optional<std::string>, PackageFailure> ZipPackage::read(std::string_view name) {
  std::string out;
  auto found = read(name, [&out](std::string_view chunk) {
    out.append(chunk);
    return true;
  });
  if (!found) return std::unexpected(std::move(found.error()));
  // A missing part gives an empty optional, while a present part of zero bytes gives an empty
  // string.
  if (!*found) return std::optional<std::string>{};
  return std::optional<std::string>(std::move(out));
}

[[nodiscard]] std::expected<bool, PackageFailure> ZipPackage::read(std::string_view name,
                                                     const std::function<bool(std::string_view)>& sink) {
  const std::int64_t index = locate(name);
  // A missing part is reported as false, not as a failure.
  if (index < 0) return false;
  // Closed however the reading ends, a sink that throws included.
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> opened(
      zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0), zip_fclose);
  zip_file_t* const file = opened.get();
  if (file == nullptr) {
    PackageFailure failure = from_zip_error(zip_get_error(zip_.get()));
    failure.detail = "part " + std::string(name) + ": " + failure.detail;
    return std::unexpected(std::move(failure));
  }
  // Declared sizes are not trusted: the bounds count the bytes inflated.
  std::uint64_t part = 0;
  char buffer[64 * kKiB];
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      PackageFailure failure = from_zip_error(zip_file_get_error(file));
      failure.detail = "part " + std::string(name) + ": " + failure.detail;
      return std::unexpected(std::move(failure));
    }
    if (n == 0) break;
    const auto got = static_cast<std::uint64_t>(n);
    // The bounds are checked before the counters grow and before the sink sees the chunk. With a
    // part bound of 100, 90 bytes read and a 20-byte chunk, none of that chunk is passed on.
    if (part + got > bounds_.part || inflated_ + got > bounds_.package) {
      // When both bounds are exceeded, the message names the part bound.
      const bool one = part + got > bounds_.part;
      return std::unexpected(PackageFailure{
          PackageFailure::Layer::Zip,
          "part " + std::string(name) +
              (one ? " inflates beyond the " + std::to_string(bounds_.part) + " bytes allowed for one part"
                   : " takes the package beyond the " + std::to_string(bounds_.package) +
                         " bytes allowed for all its parts"),
          true});
    }
    part += got;
    inflated_ += got;
    // A sink that returns false ends the reading early, and the result is still true.
    if (!sink(std::string_view(buffer, static_cast<std::size_t>(n)))) break;
  }
  return true;
}

// The result has no leading slash. "." and empty segments are dropped, and ".." removes the
// previous segment or does nothing at the root. For example, "../media/a.png" from
// "xl/drawings/d.xml" gives "xl/media/a.png".
std::string resolve_part_target(std::string_view source_part, std::string_view target) {
  std::vector<std::string_view> parts;
  auto push_path = [&parts](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view seg = path.substr(0, slash);
      if (seg == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!seg.empty() && seg != ".") {
        parts.push_back(seg);
      }
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  };
  // A relative target starts from the folder of `source_part`, while a target starting with "/"
  // starts from the package root.
  if (!target.starts_with('/')) {
    const std::size_t slash = source_part.rfind('/');
    if (slash != std::string_view::npos) push_path(source_part.substr(0, slash));
  }
  push_path(target);
  std::string out;
  for (const std::string_view seg : parts) {
    if (!out.empty()) out += '/';
    out += seg;
  }
  return out;
}

}  // namespace vormell::extractor
