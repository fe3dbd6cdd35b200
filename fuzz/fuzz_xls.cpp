// Legacy workbooks given to the XLS reader: the input is the workbook
// stream (BIFF records), put into a compound file made here, in whole
// sectors or in the mini stream by its size. With the first byte's high bit
// set the rest is taken as the whole file instead, for the compound file's
// own tables. Any result is fine; a crash, a sanitizer report, a hang or a
// runaway allocation is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/extractor/spreadsheet.hpp"

namespace {

std::string le16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A version 3 compound file whose one stream "Workbook" holds `stream`.
std::string compound_file(std::string stream) {
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
  const std::size_t size = stream.size();
  const bool mini = size < 4096;
  std::vector<std::uint32_t> fat = {0xFFFFFFFD, kEnd};  // the FAT itself, the directory
  std::string sectors;
  auto add_chain = [&](std::string bytes) {
    const auto first = static_cast<std::uint32_t>(fat.size());
    const std::size_t count = (bytes.size() + 511) / 512;
    for (std::size_t i = 0; i < count; ++i) fat.push_back(i + 1 == count ? kEnd : first + static_cast<std::uint32_t>(i) + 1);
    bytes.resize(count * 512, '\0');
    sectors += bytes;
    return count == 0 ? kEnd : first;
  };
  std::uint32_t stream_start = 0, root_start = kEnd, mini_fat_start = kEnd;
  std::size_t root_size = 0;
  if (mini) {
    std::string mini_fat;
    const std::size_t count = (size + 63) / 64;
    for (std::size_t i = 0; i < count; ++i) mini_fat += le32(i + 1 == count ? kEnd : static_cast<std::uint32_t>(i) + 1);
    stream.resize(count * 64, '\0');
    mini_fat_start = add_chain(mini_fat);
    root_size = stream.size();
    root_start = add_chain(stream);
  } else {
    stream_start = add_chain(stream);
  }
  // One FAT sector holds 128 entries; inputs past that are cut to fit.
  if (fat.size() > 128) return {};
  auto entry = [](std::u16string_view name, std::uint8_t type, std::uint32_t start, std::size_t bytes) {
    std::string e(128, '\0');
    for (std::size_t i = 0; i < name.size(); ++i) e[i * 2] = static_cast<char>(name[i]);
    e.replace(0x40, 2, le16(static_cast<std::uint32_t>((name.size() + 1) * 2)));
    e[0x42] = static_cast<char>(type);
    e.replace(0x44, 12, le32(kFree) + le32(kFree) + le32(kFree));
    e.replace(0x74, 8, le32(start) + le32(static_cast<std::uint32_t>(bytes)));
    return e;
  };
  std::string directory = entry(u"Root Entry", 5, root_start, root_size) + entry(u"Workbook", 2, stream_start, size);
  directory.resize(512, '\0');
  std::string header(512, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  header.replace(0x18, 8, le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9));
  header.replace(0x20, 2, le16(6));
  header.replace(0x2C, 8, le32(1) + le32(1));
  header.replace(0x38, 16, le32(4096) + le32(mini_fat_start) + le32(mini ? 1 : 0) + le32(kEnd));
  for (std::size_t i = 0; i < 109; ++i) header.replace(0x4C + i * 4, 4, le32(i == 0 ? 0 : kFree));
  std::string fat_sector;
  for (const std::uint32_t v : fat) fat_sector += le32(v);
  fat_sector.resize(512, '\xFF');
  return header + fat_sector + directory + sectors;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string file = (data[0] & 0x80) != 0 ? std::string(rest) : compound_file(std::string(rest));
  (void)vormell::extractor::spreadsheet_text(file, "xls");
  return 0;
}
