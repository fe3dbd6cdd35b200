// Giving freed memory back to the system after a large piece of work.
#pragma once

#include <cstddef>

namespace vormell {

// After work that freed memory in proportion to `bytes` (a sheet read, a text
// printed): what the allocator kept of it goes back to the system, so that
// the next large allocation does not come on top of it. A trim walks the
// whole heap (about 2.5 ms, a third of validate_json's call on a 6 MB sheet),
// so below 32 MiB, where the memory is no matter, nothing is done.
void release_heap_after(std::size_t bytes) noexcept;

}  // namespace vormell
