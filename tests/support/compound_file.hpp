// Builds legacy compound files (the container of .xls workbooks) for the C++
// tests and the fuzz target of the XLS reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vormell::testing {

namespace compound_detail {
inline std::string le16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
}  // namespace compound_detail

struct CompoundStream {
  std::u16string name;
  std::string bytes;
};

// A version 3 compound file holding `streams` in directory order: each in
// whole sectors, or in the mini stream when it is shorter than 4096 bytes.
// `loop` makes the first stream's first sector (in whole sectors) point to
// itself. Its one FAT sector maps 128 sectors: streams that need more give
// an empty file.
inline std::string compound_file(std::vector<CompoundStream> streams, bool loop = false) {
  using compound_detail::le16;
  using compound_detail::le32;
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
  std::vector<std::uint32_t> fat = {0xFFFFFFFD, kEnd};  // the FAT itself, the directory
  std::string sectors;
  auto add_chain = [&](std::string bytes) {
    const auto first = static_cast<std::uint32_t>(fat.size());
    const std::size_t count = (bytes.size() + 511) / 512;
    for (std::size_t i = 0; i < count; ++i)
      fat.push_back(i + 1 == count ? kEnd : first + static_cast<std::uint32_t>(i) + 1);
    bytes.resize(count * 512, '\0');
    sectors += bytes;
    return count == 0 ? kEnd : first;
  };
  // The mini stream holds the short streams one after the other, each from a
  // 64-byte sector of its own.
  std::string mini_stream, mini_fat;
  std::vector<std::uint32_t> starts;
  bool first_whole = true;
  for (const CompoundStream& stream : streams) {
    if (stream.bytes.size() < 4096) {
      const auto first = static_cast<std::uint32_t>(mini_stream.size() / 64);
      const std::size_t count = (stream.bytes.size() + 63) / 64;
      for (std::size_t i = 0; i < count; ++i)
        mini_fat += le32(i + 1 == count ? kEnd : first + static_cast<std::uint32_t>(i) + 1);
      std::string padded = stream.bytes;
      padded.resize(count * 64, '\0');
      mini_stream += padded;
      starts.push_back(count == 0 ? kEnd : first);
    } else {
      starts.push_back(add_chain(stream.bytes));
      if (loop && first_whole) fat[starts.back()] = starts.back();
      first_whole = false;
    }
  }
  std::uint32_t root_start = kEnd, mini_fat_start = kEnd;
  const std::size_t root_size = mini_stream.size();
  if (!mini_stream.empty()) {
    mini_fat_start = add_chain(mini_fat);
    root_start = add_chain(mini_stream);
  }
  if (fat.size() > 128) return {};
  auto entry = [](std::u16string_view name, std::uint8_t type, std::uint32_t start, std::size_t bytes) {
    std::string e(128, '\0');
    for (std::size_t i = 0; i < name.size(); ++i) e.replace(i * 2, 2, le16(name[i]));
    e.replace(0x40, 2, le16(static_cast<std::uint32_t>((name.size() + 1) * 2)));
    e[0x42] = static_cast<char>(type);
    e.replace(0x44, 12, le32(kFree) + le32(kFree) + le32(kFree));
    e.replace(0x74, 8, le32(start) + le32(static_cast<std::uint32_t>(bytes)));
    return e;
  };
  std::string directory = entry(u"Root Entry", 5, root_start, root_size);
  for (std::size_t i = 0; i < streams.size(); ++i) directory += entry(streams[i].name, 2, starts[i], streams[i].bytes.size());
  if (directory.size() > 512) return {};
  directory.resize(512, '\0');
  std::string header(512, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  header.replace(0x18, 8, le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9));
  header.replace(0x20, 2, le16(6));
  header.replace(0x2C, 8, le32(1) + le32(1));
  header.replace(0x38, 16, le32(4096) + le32(mini_fat_start) + le32(mini_fat.empty() ? 0 : 1) + le32(kEnd));
  for (std::size_t i = 0; i < 109; ++i) header.replace(0x4C + i * 4, 4, le32(i == 0 ? 0 : kFree));
  std::string fat_sector;
  for (const std::uint32_t v : fat) fat_sector += le32(v);
  fat_sector.resize(512, '\xFF');
  return header + fat_sector + directory + sectors;
}

// A compound file holding `stream` as "Workbook".
inline std::string compound_file(std::string stream, bool loop = false) {
  return compound_file({{u"Workbook", std::move(stream)}}, loop);
}

}  // namespace vormell::testing
