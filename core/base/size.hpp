// Byte sizes, written in one style everywhere: `50 * kMiB`.
#pragma once

#include <cstdint>

namespace vormell {

inline constexpr std::uint64_t kKiB = 1024;
inline constexpr std::uint64_t kMiB = 1024 * kKiB;
inline constexpr std::uint64_t kGiB = 1024 * kMiB;

}  // namespace vormell
