#include "core/base/pieced_text.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/base/fork_gate.hpp"
#include "core/base/size.hpp"

namespace vormell {
namespace {

// Pieces double from 64 KiB to 16 MiB: a short text takes one small
// mapping, a long one a mapping per 16 MiB.
constexpr std::size_t kFirstPiece = 64 * kKiB;
constexpr std::size_t kLargestPiece = 16 * kMiB;

// The system's page size is asked of the C library once, as a `Once`: a
// static with a guard could be caught held by a fork.
std::size_t page_rounded(std::size_t size) {
  static fork_gate::Once<std::size_t> page_size;
  const std::size_t page = page_size.get([] { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); });
  return (size + page - 1) / page * page;
}

}  // namespace

PiecedText::PiecedText(PiecedText&& other) noexcept
    : pieces_(std::exchange(other.pieces_, {})), size_(std::exchange(other.size_, 0)) {}

PiecedText& PiecedText::operator=(PiecedText&& other) noexcept {
  if (this != &other) {
    release_all();
    pieces_ = std::exchange(other.pieces_, {});
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

PiecedText::~PiecedText() { release_all(); }

void PiecedText::append(std::string_view text) {
  if (text.empty()) return;
  if (pieces_.empty() || pieces_.back().capacity - pieces_.back().size < text.size()) {
    const std::size_t next = pieces_.empty() ? kFirstPiece : std::min(2 * pieces_.back().capacity, kLargestPiece);
    const std::size_t capacity = page_rounded(std::max(next, text.size()));
    pieces_.reserve(pieces_.size() + 1);
    void* at = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    pieces_.push_back(Piece{static_cast<char*>(at), 0, capacity});
  }
  Piece& last = pieces_.back();
  std::memcpy(last.data + last.size, text.data(), text.size());
  last.size += text.size();
  size_ += text.size();
}

void PiecedText::release(std::size_t i) noexcept {
  Piece& piece = pieces_[i];
  if (piece.data) munmap(piece.data, piece.capacity);
  size_ -= piece.size;
  piece = Piece{};
}

void PiecedText::release_all() noexcept {
  for (std::size_t i = 0; i < pieces_.size(); ++i) release(i);
  pieces_.clear();
}

std::string PiecedText::str() const {
  std::string out;
  out.reserve(size_);
  for (const Piece& piece : pieces_) out.append(piece.data, piece.size);
  return out;
}

}  // namespace vormell
