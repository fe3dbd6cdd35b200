#include "core/base/warnings.hpp"

#include <cstring>
#include <utility>

namespace vormell {

Warnings::Warnings(std::initializer_list<std::string_view> texts) {
  views_.reserve(texts.size());
  for (const std::string_view text : texts) push_back(text);
}

Warnings::Warnings(const Warnings& other) {
  views_.reserve(other.size());
  for (const std::string_view text : other) push_back(text);
}

Warnings& Warnings::operator=(const Warnings& other) {
  if (this != &other) *this = Warnings(other);
  return *this;
}

void Warnings::push_back(std::string_view text) {
  if (text.empty()) {
    views_.emplace_back();
    return;
  }
  if (blocks_.empty()) blocks_.push_back(std::make_unique<Arena>());
  char* at = static_cast<char*>(blocks_.back()->allocate(text.size(), 1));
  std::memcpy(at, text.data(), text.size());
  views_.emplace_back(at, text.size());
}

void Warnings::append(Warnings other) {
  if (views_.empty()) {
    *this = std::move(other);
    return;
  }
  // Room made once: millions may come at once, and doubling would hold the
  // old views beside the new ones twice over.
  views_.reserve(views_.size() + other.views_.size());
  views_.insert(views_.end(), other.views_.begin(), other.views_.end());
  // Their blocks go before ours, so that new texts still go into ours.
  blocks_.insert(blocks_.begin(), std::make_move_iterator(other.blocks_.begin()),
                 std::make_move_iterator(other.blocks_.end()));
}

}  // namespace vormell
