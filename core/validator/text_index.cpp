#include "core/validator/text_index.hpp"

#include <divsufsort.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "core/base/cancel.hpp"

namespace vormell::validator {
namespace {

bool scan(std::string_view text, std::string_view part) noexcept {
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

// divsufsort sorts in O(n log n) whatever the text repeats, but it cannot be
// stopped midway, and 10 MB take it about a second, 20 MB three: so it runs
// on a thread of its own while the call waits for it or for the call's
// cancellation. A cancelled call stops waiting and gets nothing; the sort
// goes on to its end with nobody waiting, on its own copy of the text (the
// caller's may be gone by then) and into its own array, and frees both.
std::vector<std::int32_t> sorted_suffixes(std::string_view text) {
  struct Sort {
    explicit Sort(std::string_view text) : text(text), suffixes(text.size()) {}
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool sorted = false;
    const std::string text;
    std::vector<saidx_t> suffixes;
  };
  static_assert(std::is_same_v<saidx_t, std::int32_t>);
  const auto sort = std::make_shared<Sort>(text);
  const auto run = [sort] {
    const bool sorted = divsufsort(reinterpret_cast<const sauchar_t*>(sort->text.data()), sort->suffixes.data(),
                                   static_cast<saidx_t>(sort->text.size())) == 0;
    const std::lock_guard lock(sort->mutex);
    sort->sorted = sorted;
    sort->finished = true;
    sort->done.notify_one();
  };
  // No cancellation for the thread: the sort never looks at one, and may
  // outlive the call whose cancellation it would name.
  CallThread thread(nullptr, run);
  if (!thread.started()) run();
  std::unique_lock lock(sort->mutex);
  const WaitEnd end = wait_unless_cancelled(sort->done, lock, std::chrono::steady_clock::time_point::max(),
                                            [&] { return sort->finished; });
  if (end != WaitEnd::Done) {
    thread.detach();
    return {};
  }
  if (!sort->sorted) return {};  // it could not get its working memory
  return std::move(sort->suffixes);
}

}  // namespace

TextIndex::TextIndex(std::string_view text) : text_(text) {
  if (!text.empty() && text.size() <= std::numeric_limits<saidx_t>::max() && !cancelled())
    suffixes_ = sorted_suffixes(text);
}

bool TextIndex::contains(std::string_view part) const noexcept {
  const std::size_t m = part.size(), n = text_.size();
  if (m == 0) return true;
  if (m > n) return false;
  if (suffixes_.size() != n) return scan(text_, part);
  // Binary search over the sorted suffixes. Every suffix between two that
  // share their first c bytes with `part` shares them too, so a comparison
  // starts after the shorter of the two bounds' common prefixes.
  std::size_t low = 0, high = n;      // the suffixes still in question
  std::size_t low_common = 0;         // bytes `part` shares with the suffix just below `low`
  std::size_t high_common = 0;        // and with the suffix at `high`
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const auto start = static_cast<std::size_t>(suffixes_[mid]);
    std::size_t k = std::min(low_common, high_common);
    while (k < m && start + k < n && text_[start + k] == part[k]) ++k;
    if (k == m) return true;
    if (start + k == n || static_cast<unsigned char>(text_[start + k]) < static_cast<unsigned char>(part[k])) {
      low = mid + 1;
      low_common = k;
    } else {
      high = mid;
      high_common = k;
    }
  }
  return false;
}

bool SoughtText::contains(std::string_view part) {
  constexpr std::size_t kScansBeforeIndex = 1024;
  if (!index_ && ++scans_ > kScansBeforeIndex) index_.emplace(text_);
  if (index_) return index_->contains(part);
  return scan(text_, part);
}

}  // namespace vormell::validator
