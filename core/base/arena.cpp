#include "core/base/arena.hpp"

#include <algorithm>
#include <cstdint>

#include "core/base/size.hpp"

namespace vormell {

void* Arena::grow(std::size_t size) {
  // Blocks double from 16 KiB to 1 MiB: a small read takes little, a large
  // one few blocks. A piece larger than that has a block of its own.
  const std::size_t next = blocks_.empty() ? 16 * kKiB : std::min<std::size_t>(2 * capacity_, kMiB);
  const std::size_t capacity = std::max(next, size);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(capacity));
  block_ = blocks_.back().get();
  capacity_ = capacity;
  used_ = size;
  return block_;
}

void* Arena::do_allocate(std::size_t size, std::size_t align) {
  if (align <= alignof(std::max_align_t)) return allocate(size, align);
  // Over-aligned pieces are rare: room for the alignment, then rounded up.
  const auto at = reinterpret_cast<std::uintptr_t>(allocate(size + align, alignof(std::max_align_t)));
  return reinterpret_cast<void*>((at + align - 1) & ~(std::uintptr_t{align} - 1));
}

}  // namespace vormell
