/*
 * Reads the sector-based container behind legacy Office files from a byte view that `CompoundFile`
 * keeps and does not copy, so the viewed bytes must outlive it. `open` checks the sector size,
 * gathers the allocation table from the header and any further table-listing sectors, and walks
 * the directory chain to record the root entry and every stream entry. `stream` then finds an
 * entry by name and follows its chain through `chain`, either in regular sectors or, below the
 * header's size cutoff, in 64-byte sectors of the mini stream. `chain` refuses loops, ids outside
 * the table and chains shorter than the stated size.
 */
#include "core/extractor/compound_file.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/base/ascii.hpp"
#include "core/extractor/spreadsheet.hpp"

namespace vormell::extractor {

namespace {

// The table value that ends a chain.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// The bytes of the chain starting at `start` in `source`, whose sectors of
// `unit` bytes begin at `base`: `size` of them at most (all when `size` is
// zero); nullopt when the chain is broken or loops.
std::optional<std::string> chain(std::uint32_t start, std::size_t size, const std::vector<std::uint32_t>& table,
                                 std::size_t unit, std::string_view source, std::size_t base) {
  std::string out;
  std::uint32_t id = start;
  // A sector seen twice is a loop: without this a crafted table could make
  // one sector repeat until memory runs out.
  std::vector<bool> seen(table.size());
  // With `size` zero the walk runs to the end marker; otherwise it stops once enough bytes are
  // gathered, so a longer chain is never read in full.
  while (id != kEndOfChain && (size == 0 || out.size() < size)) {
    if (id >= table.size() || seen[id]) return std::nullopt;
    seen[id] = true;
    const std::size_t at = base + std::size_t{id} * unit;
    // Only the file's final sector may be partial; a sector starting at or past the end fails the
    // chain.
    if (at + unit > source.size()) {
      if (at >= source.size()) return std::nullopt;
      out.append(source, at, source.size() - at);  // a short last sector
    } else {
      out.append(source, at, unit);
    }
    id = table[id];
  }
  // Sectors come whole, so the bytes are cut back to `size`: a 700-byte stream in 512-byte sectors
  // reads 1024 bytes and keeps 700.
  if (size != 0) {
    if (out.size() < size) return std::nullopt;
    out.resize(size);
  }
  return out;
}

}  // namespace

bool is_compound_file(std::string_view file) noexcept {
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Under 512 bytes there is no full header, so such a file never counts.
  return file.size() >= 512 && std::memcmp(file.data(), kSignature, 8) == 0;
}

[[nodiscard]] std::expected<CompoundFile, std::string> CompoundFile::open(std::string_view file) {
  CompoundFile cfb;
  cfb.file_ = file;
  const unsigned shift = le_u16(file, 0x1E);
  // Shift 9 gives 512-byte sectors and 12 gives 4096; any other is refused.
  if (shift != 9 && shift != 12) return std::unexpected("invalid sector size");
  cfb.sector_size_ = std::size_t{1} << shift;
  const std::size_t sector_size = cfb.sector_size_;
  // Sector ids count from the sector after the header: with 512-byte sectors, id 0 begins at
  // offset 512.
  const auto sector_offset = [sector_size](std::uint32_t id) { return (std::size_t{id} + 1) * sector_size; };
  const std::size_t per_sector = sector_size / 4;
  const std::size_t sectors = file.size() / sector_size;  // header counts as one

  std::vector<std::uint32_t> fat_sectors;
  // The header lists up to 109 table sectors; any id from 0xFFFFFFFA up ends that list.
  for (std::size_t i = 0; i < 109; ++i) {
    const std::uint32_t id = le_u32(file, 0x4C + i * 4);
    if (id >= 0xFFFFFFFA) break;
    fat_sectors.push_back(id);
  }
  std::uint32_t difat = le_u32(file, 0x44);
  // Each further listing sector holds ids in all but its last slot, which names the next such
  // sector. Because `guard` cannot outgrow the file's sector count, a looping list fails.
  for (std::size_t guard = 0; difat < 0xFFFFFFFA; ++guard) {
    if (guard > sectors || sector_offset(difat) + sector_size > file.size())
      return std::unexpected("broken sector allocation table");
    const std::size_t at = sector_offset(difat);
    for (std::size_t i = 0; i + 1 < per_sector; ++i) {
      const std::uint32_t id = le_u32(file, at + i * 4);
      if (id < 0xFFFFFFFA) fat_sectors.push_back(id);
    }
    difat = le_u32(file, at + (per_sector - 1) * 4);
  }
  for (const std::uint32_t id : fat_sectors) {
    if (sector_offset(id) + sector_size > file.size()) return std::unexpected("broken sector allocation table");
    const std::size_t at = sector_offset(id);
    for (std::size_t i = 0; i < per_sector; ++i) cfb.fat_.push_back(le_u32(file, at + i * 4));
  }

  const auto directory = chain(le_u32(file, 0x30), 0, cfb.fat_, sector_size, file, sector_size);
  if (!directory) return std::unexpected("broken directory");
  for (std::size_t at = 0; at + 128 <= directory->size(); at += 128) {
    const std::uint8_t type = static_cast<std::uint8_t>((*directory)[at + 0x42]);
    const std::size_t name_bytes = std::min<std::size_t>(le_u16(*directory, at + 0x40), 64);
    std::string name;
    // The length counts bytes including the terminating UTF-16 unit, which the loop skips: 10
    // bytes give 4 characters. Non-ASCII units become 0x7F, so `find` can match only names that
    // are ASCII.
    for (std::size_t i = 0; i + 3 < name_bytes + 1; i += 2) {
      const std::uint16_t unit = le_u16(*directory, at + i);
      name += unit < 0x80 ? static_cast<char>(unit) : '\x7F';
    }
    const std::uint32_t start = le_u32(*directory, at + 0x74);
    const std::size_t size = le_u32(*directory, at + 0x78);
    // Type 5 is the root, whose chain is the mini stream; type 2 entries are streams; every other
    // type is skipped.
    if (type == 5) {
      cfb.root_start_ = start;
      cfb.root_size_ = size;
    } else if (type == 2) {
      cfb.streams_.push_back({std::move(name), start, size});
    }
  }
  return cfb;
}

const CompoundFile::Entry* CompoundFile::find(std::string_view name) const {
  for (const Entry& entry : streams_)
    if (ascii::equals_ignoring_case(entry.name, name)) return &entry;
  return nullptr;
}

[[nodiscard]] std::expected<std::string, CompoundFile::StreamFailure> CompoundFile::stream(std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return std::unexpected(StreamFailure::Missing);
  // The header's cutoff decides: streams at or above it use regular sectors.
  if (entry->size >= le_u32(file_, 0x38)) {
    auto bytes = chain(entry->start, entry->size, fat_, sector_size_, file_, sector_size_);
    if (!bytes) return std::unexpected(StreamFailure::BrokenChain);
    return std::move(*bytes);
  }
  // Small streams live in the mini stream, in 64-byte sectors of their own table.
  const auto mini_stream = chain(root_start_, root_size_, fat_, sector_size_, file_, sector_size_);
  const auto mini_fat_bytes = chain(le_u32(file_, 0x3C), 0, fat_, sector_size_, file_, sector_size_);
  if (!mini_stream || !mini_fat_bytes) return std::unexpected(StreamFailure::BrokenMiniStream);
  std::vector<std::uint32_t> mini_fat;
  for (std::size_t at = 0; at + 4 <= mini_fat_bytes->size(); at += 4) mini_fat.push_back(le_u32(*mini_fat_bytes, at));
  // Mini sector ids are offsets into the mini stream itself, hence base 0.
  auto bytes = chain(entry->start, entry->size, mini_fat, 64, *mini_stream, 0);
  if (!bytes) return std::unexpected(StreamFailure::BrokenChain);
  return std::move(*bytes);
}

bool is_encrypted_package(std::string_view file) {
  if (!is_compound_file(file)) return false;
  // A file that fails to open is not an encrypted package.
  const auto cfb = CompoundFile::open(file);
  return cfb && cfb->has_stream("EncryptedPackage");
}

}  // namespace vormell::extractor
