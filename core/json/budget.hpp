// What reading one text from outside may build. A few megabytes of tiny
// values (`[0,0,...]`, `[{},{},...]`) become tree values, records and list
// slots tens of times the size of their text, so the size of a text bounds
// nothing of what its reading builds; a budget does. While a budget lasts on
// a thread, the readers on that thread weigh what they build against it: the
// tree's containers and the stacks their values wait on, the boxes of
// records (on the text route only in the loose mode model answers are read
// in), the lists of records and of texts by the room they take. Texts
// are not weighed: a text never takes much more than the bytes it comes
// from. A reading the budget refuses fails with `over_budget()`, and the
// budget stays spent, so whoever set it up knows even when a reader on the
// way gave up the failure for a fallback of its own.
#pragma once

#include <cstddef>

#include "core/json/error.hpp"

namespace vormell::json {

class BuildBudget {
 public:
  // The budget of the calling thread until it ends; a budget set up while
  // another lasts stands in for it.
  explicit BuildBudget(std::size_t bytes) noexcept;
  ~BuildBudget();
  BuildBudget(const BuildBudget&) = delete;
  BuildBudget& operator=(const BuildBudget&) = delete;

  // The calling thread's budget, or none.
  static BuildBudget* current() noexcept;

  std::size_t bytes() const noexcept { return bytes_; }
  std::size_t used() const noexcept { return used_; }
  bool spent() const noexcept { return spent_; }
  // Takes `n` bytes, or gives false and is spent from then on.
  bool take(std::size_t n) noexcept {
    if (spent_ || n > bytes_ - used_) {
      spent_ = true;
      return false;
    }
    used_ += n;
    return true;
  }
  // Gives back what was taken for memory that is gone.
  void give(std::size_t n) noexcept { used_ -= n < used_ ? n : used_; }

 private:
  std::size_t bytes_;
  std::size_t used_ = 0;
  bool spent_ = false;
  BuildBudget* outer_;
};

// What reads with no budget is not weighed.
inline bool take(BuildBudget* budget, std::size_t n) noexcept { return budget == nullptr || budget->take(n); }

// Room for `n` elements in `list`, the room added weighed first.
template <class List>
[[nodiscard]] bool reserve(List& list, std::size_t n, BuildBudget* budget) {
  if (n <= list.capacity()) return true;
  if (!take(budget, (n - list.capacity()) * sizeof(typename List::value_type))) return false;
  list.reserve(n);
  return true;
}

// Room for one more element at the end of `list`, which grows as a vector
// does, by doubling, from `first` elements. Weighing the room, not the
// elements, covers the moment of growth, when the old room and the new are
// both held.
template <class List>
[[nodiscard]] bool room_for_one(List& list, BuildBudget* budget, std::size_t first = 1) {
  if (list.size() < list.capacity()) return true;
  return reserve(list, list.empty() ? first : 2 * list.size(), budget);
}

// The failure of a reading that its budget refused.
JsonError over_budget();

}  // namespace vormell::json
