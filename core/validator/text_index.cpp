#include "core/validator/text_index.hpp"

#include <divsufsort.h>
#include <pthread.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/base/left_behind.hpp"
#include "core/base/per_process.hpp"

namespace vormell::validator {
namespace {

bool scan(std::string_view text, std::string_view part) noexcept {
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

// What the process's sorts share, made at its first use.
using Sorts = LeftBehindWork;

// A forked child runs none of its parent's sorts, so none of them may keep
// it from indexing.
PerProcess<Sorts> process_sorts;

Sorts& sorts() { return process_sorts.get(); }

[[maybe_unused]] const int sorts_fork_handler =
    ::pthread_atfork(nullptr, nullptr, [] { process_sorts.forget(); });

// One sort: its own copy of the text (the caller's may be gone before it
// ends) and its own array. The flags are guarded by the mutex of `sorts()`.
struct Sort {
  explicit Sort(std::string_view text) : text(text), suffixes(text.size()) {}
  std::string text;
  std::vector<saidx_t> suffixes;
  bool finished = false;
  bool sorted = false;
  bool left_behind = false;
};

void run_sort(Sort& sort) {
  Sorts& all = sorts();
  all.wait_while_held();
  const bool sorted = divsufsort(reinterpret_cast<const sauchar_t*>(sort.text.data()), sort.suffixes.data(),
                                 static_cast<saidx_t>(sort.text.size())) == 0;
  std::string().swap(sort.text);
  bool left_behind = false;
  {
    const std::lock_guard lock(all.mutex);
    sort.sorted = sorted;
    sort.finished = true;
    left_behind = sort.left_behind;
    all.changed.notify_all();
  }
  // Given back before the sort counts as ended, so that no sort running
  // means none of their memory held either.
  if (left_behind) std::vector<saidx_t>().swap(sort.suffixes);
  const std::lock_guard lock(all.mutex);
  --all.running;
  if (left_behind) all.one_left_behind = false;
  all.changed.notify_all();
}

// divsufsort sorts in O(n log n) whatever the text repeats, but it cannot be
// stopped midway, and 10 MB take it about a second, 20 MB three: so it runs
// on a thread of its own while the call waits for it or for the call's
// cancellation. A cancelled call stops waiting and gets nothing; the sort
// goes on to its end with nobody waiting and frees what it holds.
//
// Only one sort may be left so: while it runs, an index asked for anywhere
// in the process gets nothing either, so repeated cancelled calls cannot
// pile up sorts, threads and five bytes per byte of text each. A call
// cancelled while another's sort is left behind (its own sort had started
// before) may not leave its own too: it waits for it and keeps the index.
// Nothing, and no error, is also what a sort that cannot get its memory
// gives: the questions are then scanned, with the same answers.
std::vector<std::int32_t> sorted_suffixes(std::string_view text) {
  static_assert(std::is_same_v<saidx_t, std::int32_t>);
  Sorts& all = sorts();
  {
    const std::lock_guard lock(all.mutex);
    if (all.one_left_behind) return {};
    ++all.running;
  }
  std::shared_ptr<Sort> sort;
  try {
    sort = std::make_shared<Sort>(text);
  } catch (const std::bad_alloc&) {
    const std::lock_guard lock(all.mutex);
    --all.running;
    all.changed.notify_all();
    return {};
  }
  // No cancellation for the thread: the sort never looks at one, and may
  // outlive the call whose cancellation it would name.
  CallThread thread(nullptr, [sort] { run_sort(*sort); });
  if (!thread.started()) run_sort(*sort);
  std::unique_lock lock(all.mutex);
  const WaitEnd end = wait_unless_cancelled(all.changed, lock, std::chrono::steady_clock::time_point::max(),
                                            [&] { return sort->finished; });
  if (end != WaitEnd::Done) {
    if (!all.one_left_behind) {
      all.one_left_behind = sort->left_behind = true;
      lock.unlock();
      thread.detach();
      return {};
    }
    all.changed.wait(lock, [&] { return sort->finished; });
  }
  if (!sort->sorted) return {};  // it could not get its working memory
  return std::move(sort->suffixes);
}

}  // namespace

std::size_t sorts_running() noexcept { return sorts().running_now(); }

SortHold::SortHold() : LeftBehindHold(sorts()) {}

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
