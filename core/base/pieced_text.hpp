// A long text, such as a report of millions of warnings, written as pieces of
// up to 16 MiB, each a mapping of its own. The text is written without ever
// being moved, and whoever takes it over gives each piece back to the system
// as soon as it has read it: the text and the reader's copy of it are never
// held whole at the same time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vormell {

class PiecedText {
 public:
  PiecedText() = default;
  PiecedText(const PiecedText&) = delete;
  PiecedText& operator=(const PiecedText&) = delete;
  PiecedText(PiecedText&& other) noexcept;
  PiecedText& operator=(PiecedText&& other) noexcept;
  ~PiecedText();

  // `text` lies whole within one piece, so a piece never ends inside a
  // character written by one call. Throws std::bad_alloc when no room can
  // be mapped.
  void append(std::string_view text);

  std::size_t size() const noexcept { return size_; }
  std::size_t piece_count() const noexcept { return pieces_.size(); }
  std::string_view piece(std::size_t i) const noexcept { return {pieces_[i].data, pieces_[i].size}; }
  // Gives piece `i` back; it reads as empty from then on.
  void release(std::size_t i) noexcept;

  // The whole text in one string.
  std::string str() const;

 private:
  struct Piece {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };
  void release_all() noexcept;

  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace vormell
