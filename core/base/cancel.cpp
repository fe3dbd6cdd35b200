/*
 * Each thread keeps its current cancellation in a thread-local pointer that scopes set and
 * restore. A process-wide counter numbers each cancellation. Sleeps poll the current one.
 */
#include "core/base/cancel.hpp"

#include <algorithm>
#include <thread>

namespace vormell {

namespace {
thread_local const Cancellation* current = nullptr;
std::atomic<std::uint64_t> calls_so_far{0};
}  // namespace

// The counter starts at 0, so the first number is 1. Relaxed order is enough, since only
// uniqueness counts.
Cancellation::Cancellation() noexcept : number_(calls_so_far.fetch_add(1, std::memory_order_relaxed) + 1) {}

const Cancellation* current_cancellation() noexcept { return current; }

CancellationScope::CancellationScope(const Cancellation* c) noexcept : previous_(current) { current = c; }

CancellationScope::~CancellationScope() { current = previous_; }

bool sleep_unless_cancelled(std::chrono::milliseconds d) {
  const auto until = std::chrono::steady_clock::now() + d;
  for (;;) {
    if (cancelled()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    // Each nap lasts at most kCancelPoll, so a cancel is seen within about 50 ms.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kCancelPoll));
  }
}

}  // namespace vormell
