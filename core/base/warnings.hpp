// The warnings of a call, which may be millions: their texts lie back to
// back in a few large blocks, so that each costs its bytes and a view rather
// than a string and an allocation of its own. Texts are added at the end and
// read as views that live as long as the list (moving the list keeps them).
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/arena.hpp"

namespace vormell {

class Warnings {
 public:
  using value_type = std::string_view;
  using const_iterator = std::vector<std::string_view>::const_iterator;
  using iterator = const_iterator;

  Warnings() = default;
  Warnings(std::initializer_list<std::string_view> texts);
  Warnings(const Warnings& other);
  Warnings& operator=(const Warnings& other);
  Warnings(Warnings&&) noexcept = default;
  Warnings& operator=(Warnings&&) noexcept = default;

  void push_back(std::string_view text);
  // Takes `other`'s texts over at the end, without copying them.
  void append(Warnings other);

  std::size_t size() const noexcept { return views_.size(); }
  bool empty() const noexcept { return views_.empty(); }
  std::string_view operator[](std::size_t i) const noexcept { return views_[i]; }
  std::string_view back() const noexcept { return views_.back(); }
  const_iterator begin() const noexcept { return views_.begin(); }
  const_iterator end() const noexcept { return views_.end(); }

  friend bool operator==(const Warnings& a, const Warnings& b) noexcept { return a.views_ == b.views_; }
  // The same texts in the same order as `texts`.
  friend bool operator==(const Warnings& a, const std::vector<std::string>& texts) noexcept {
    return std::ranges::equal(a.views_, texts);
  }

 private:
  std::vector<std::unique_ptr<Arena>> blocks_;  // the last one takes new texts
  std::vector<std::string_view> views_;
};

}  // namespace vormell
