#include "core/validator/text_index.hpp"

#include <string.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/base/cancel.hpp"

namespace vormell::validator {
namespace {

bool scan(std::string_view text, std::string_view part) noexcept {
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

// Prefix doubling: suffixes sorted by their first k bytes, then by their
// first 2k, each round a stable counting sort of the previous order by the
// rank of the first half, until no two suffixes share a rank. A text whose
// longest repeat is r bytes long takes about log2(r) rounds. A round over
// ten megabytes takes a tenth of a second or more: a cancelled call stops
// between rounds, and gets nothing.
std::vector<std::uint32_t> sorted_suffixes(std::string_view text) {
  const std::size_t n = text.size();
  std::vector<std::uint32_t> order(n), rank(n), scratch(n);
  std::vector<std::uint32_t> count(std::max<std::size_t>(n, 256) + 1);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };

  for (std::size_t i = 0; i < n; ++i) ++count[byte(i) + 1];
  for (std::size_t c = 1; c <= 256; ++c) count[c] += count[c - 1];
  for (std::size_t i = 0; i < n; ++i) order[count[byte(i)]++] = static_cast<std::uint32_t>(i);
  std::uint32_t classes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && byte(order[i]) != byte(order[i - 1])) ++classes;
    rank[order[i]] = classes;
  }
  ++classes;

  for (std::size_t k = 1; classes < n; k *= 2) {
    if (cancelled()) return {};
    // By the second half: suffixes too short to have one come first, then
    // the others in the order of the suffix that starts k bytes later.
    std::size_t at = 0;
    for (std::size_t i = n > k ? n - k : 0; i < n; ++i) scratch[at++] = static_cast<std::uint32_t>(i);
    for (std::size_t i = 0; i < n; ++i)
      if (order[i] >= k) scratch[at++] = static_cast<std::uint32_t>(order[i] - k);
    // Then, stably, by the first half.
    std::fill(count.begin(), count.begin() + classes + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++count[rank[i] + 1];
    for (std::size_t c = 1; c <= classes; ++c) count[c] += count[c - 1];
    for (std::size_t i = 0; i < n; ++i) order[count[rank[scratch[i]]]++] = scratch[i];
    // A suffix whose second half is missing ranks below every one that has it.
    const auto second = [&](std::size_t i) -> std::int64_t { return i + k < n ? rank[i + k] : -1; };
    std::uint32_t next = 0;
    scratch[order[0]] = 0;
    for (std::size_t i = 1; i < n; ++i) {
      const std::size_t a = order[i - 1], b = order[i];
      if (rank[a] != rank[b] || second(a) != second(b)) ++next;
      scratch[b] = next;
    }
    rank.swap(scratch);
    classes = next + 1;
  }
  return order;
}

}  // namespace

TextIndex::TextIndex(std::string_view text) : text_(text) {
  if (text.size() < std::numeric_limits<std::uint32_t>::max()) suffixes_ = sorted_suffixes(text);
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
    const std::size_t start = suffixes_[mid];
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
