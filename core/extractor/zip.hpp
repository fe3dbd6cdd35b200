// Reading parts out of a ZIP package (DOCX, XLSX, XLSB, ODS).
//
// Declared sizes in a ZIP directory are whatever the writer put there, so the
// bounds count the bytes actually inflated: one part may inflate to at most
// `kMaxPartBytes`, and all parts read from one package to `kMaxPackageBytes`
// together. A part that goes past either bound is refused, not cut.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/size.hpp"

struct zip;

namespace vormell::extractor {

inline constexpr std::uint64_t kMaxPartBytes = 256 * kMiB;
inline constexpr std::uint64_t kMaxPackageBytes = 1 * kGiB;

// Why a package or one of its parts could not be read: the file, the
// container, or (for the XML helpers) the contents of a part.
struct [[nodiscard]] PackageFailure {
  enum class Layer : std::uint8_t { Io, Zip, Xml } layer;
  std::string detail;
  // A bound or a DOCTYPE, as against damage: readers that pass over a
  // damaged part still stop at a refused one.
  bool refused = false;
};

struct InflateBounds {
  std::uint64_t part = kMaxPartBytes;
  std::uint64_t package = kMaxPackageBytes;
};

class ZipPackage {
 public:
  // A package over the bytes of a whole file, which must outlive it.
  static std::expected<ZipPackage, PackageFailure> open(std::string_view file, InflateBounds bounds = {});

  // The inflated bytes of the part named `name` (found exactly, else without
  // regard to ASCII case, as package part names are), or nullopt when the
  // package has no such part.
  [[nodiscard]] std::expected<std::optional<std::string>, PackageFailure> read(std::string_view name);

  // As `read`, handing the bytes to `sink` as they are inflated instead of
  // keeping them; reading stops early when `sink` returns false. False when
  // the package has no such part.
  std::expected<bool, PackageFailure> read(std::string_view name,
                                           const std::function<bool(std::string_view)>& sink);

  bool contains(std::string_view name) const;

 private:
  struct Closer {
    void operator()(::zip* z) const noexcept;
  };
  ZipPackage(::zip* z, InflateBounds bounds) : zip_(z), bounds_(bounds) {}
  std::int64_t locate(std::string_view name) const;

  std::unique_ptr<::zip, Closer> zip_;
  // Entries whose names hold "\", by their names written with "/".
  std::vector<std::pair<std::string, std::int64_t>> slashed_;
  InflateBounds bounds_;
  std::uint64_t inflated_ = 0;
};

// Joins a relationship target to the folder of the part that names it
// ("xl/workbook.xml" + "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml";
// a target beginning with "/" is taken from the package root; ".." steps up).
std::string resolve_part_target(std::string_view source_part, std::string_view target);

}  // namespace vormell::extractor
