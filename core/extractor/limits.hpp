// Size limits per input kind, tested on the file's metadata before any byte
// is read, and the one read of a document's bytes, which stops at the limit.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "core/base/error.hpp"
#include "core/base/size.hpp"
#include "core/extractor/kind.hpp"

namespace vormell::extractor {

// The largest file accepted for `kind`, in bytes.
std::uint64_t size_limit(InputKind kind) noexcept;

// "input file too large ({size} bytes, limit {limit} MB)".
ConvertError too_large(std::uint64_t size, InputKind kind);

// Reads the metadata of `path` (following links) and refuses what is not a
// regular file ("not a regular file: {path}": a FIFO would block, a device
// never ends) and a file larger than the kind's limit; a file of exactly the
// limit passes.
[[nodiscard]] Result<void> check_file_size(const std::string& path, InputKind kind);

struct [[nodiscard]] FileFailure {
  enum class Reason : std::uint8_t { System, NotRegular, TooLarge } reason;
  // The system's error text, or the whole detail of the refusal.
  std::string text;
};

// The bytes of the regular file at `path`. The file is opened without
// blocking and checked on the open descriptor, so nothing that was swapped in
// after `check_file_size` is read either; reading stops at the kind's limit,
// so a file that grows or lies about its size cannot take more memory.
[[nodiscard]] std::expected<std::string, FileFailure> read_regular_file(const std::string& path, InputKind kind);

// `read_regular_file` of the file open as `fd`, read whole from its start
// whatever the descriptor's offset, which it leaves as it stands; `name`
// stands for the file in the refusal of one that is not regular.
[[nodiscard]] std::expected<std::string, FileFailure> read_regular_descriptor(int fd, const std::string& name,
                                                                              InputKind kind);

}  // namespace vormell::extractor
