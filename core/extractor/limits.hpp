// Size limits per input kind, tested on the file's metadata before any byte
// is read; readers also stop at the limit while reading.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/error.hpp"
#include "core/base/size.hpp"
#include "core/extractor/kind.hpp"

namespace vormell::extractor {

// The largest file accepted for `kind`, in bytes.
std::uint64_t size_limit(InputKind kind) noexcept;

// "input file too large ({size} bytes, limit {limit} MB)".
ConvertError too_large(std::uint64_t size, InputKind kind);

// Reads the metadata of `path` (following links) and refuses a file larger
// than the kind's limit; a file of exactly the limit passes.
Result<void> check_file_size(const std::string& path, InputKind kind);

}  // namespace vormell::extractor
