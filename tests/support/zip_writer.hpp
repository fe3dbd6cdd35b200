// Writes small ZIP packages for the C++ tests of the document readers.
#pragma once

#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace vormell::testing {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Writes `entries` in order as the archive at `path`, replacing any file there; on any libzip
// failure it discards the open archive and throws std::runtime_error.
inline void write_zip(const std::filesystem::path& path, const ZipEntries& entries) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : entries) {
    // With flag 0, libzip neither copies nor frees `content` and reads it at zip_close, so
    // `entries` must outlive this call.
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    // A name given twice replaces its earlier entry instead of failing.
    const zip_int64_t index = src == nullptr ? -1 : zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(src);
      zip_discard(z);
      throw std::runtime_error("zip_file_add failed");
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  // After a failed close libzip keeps the handle open, so it is discarded here.
  if (zip_close(z) != 0) {
    zip_discard(z);
    throw std::runtime_error("zip_close failed");
  }
}


}  // namespace vormell::testing
