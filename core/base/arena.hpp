// Memory for many small objects that all end together: taking a piece is a
// pointer bump, and the memory goes back in a few large blocks when the arena
// ends. Running the objects' destructors is their owners' business. As a
// memory resource it gives allocator-aware containers their memory and takes
// nothing back before it ends.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace vormell {

class Arena final : public std::pmr::memory_resource {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `align` is at most alignof(std::max_align_t).
  void* allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
    const std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (at > capacity_ || size > capacity_ - at) return grow(size);
    used_ = at + size;
    return block_ + at;
  }

 private:
  void* grow(std::size_t size);

  void* do_allocate(std::size_t size, std::size_t align) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* block_ = nullptr;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vormell
