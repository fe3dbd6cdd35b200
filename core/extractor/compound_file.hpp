// Streams of a compound file: the container of legacy .xls workbooks, and the
// one in which an office suite keeps a password-encrypted package (DOCX,
// XLSX) instead of its ZIP.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vormell::extractor {

// Whether `file` begins with the compound file signature.
bool is_compound_file(std::string_view file) noexcept;

class CompoundFile {
 public:
  // The sector tables and directory of `file`, which must outlive the
  // result; the error says what is broken ("invalid sector size").
  [[nodiscard]] static std::expected<CompoundFile, std::string> open(std::string_view file);

  // Whether the file holds a stream named `name`, compared without regard
  // to ASCII case as stream names are.
  bool has_stream(std::string_view name) const { return find(name) != nullptr; }

  enum class StreamFailure : std::uint8_t { Missing, BrokenChain, BrokenMiniStream };

  // The bytes of the stream `name` (without regard to ASCII case).
  [[nodiscard]] std::expected<std::string, StreamFailure> stream(std::string_view name) const;

 private:
  struct Entry {
    std::string name;  // its ASCII characters; any other stands as '\x7F', which no name looked up holds
    std::uint32_t start;
    std::size_t size;
  };
  const Entry* find(std::string_view name) const;

  std::string_view file_;
  std::size_t sector_size_ = 512;
  std::vector<std::uint32_t> fat_;
  std::vector<Entry> streams_;
  std::uint32_t root_start_ = 0;
  std::size_t root_size_ = 0;
};

// Whether `file` is an encrypted office package: a compound file holding an
// "EncryptedPackage" stream.
bool is_encrypted_package(std::string_view file);

}  // namespace vormell::extractor
