/*
 * Trims malloc's free memory back to the system after large work.
 */
#include "core/base/heap.hpp"

#include <malloc.h>

#include "core/base/size.hpp"

namespace vormell {

void release_heap_after(std::size_t bytes) noexcept {
  if (bytes >= 32 * kMiB) malloc_trim(0);
}

}  // namespace vormell
