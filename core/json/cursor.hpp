// The reader over one UTF-8 JSON text. Record readers drive it step by step
// (the text route); it also builds value trees. Errors carry their line and
// column: `error_at_next` designates the next character (1-based column),
// `error_here` the place after what has been consumed.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/json/error.hpp"
#include "core/json/value.hpp"

namespace vormell {
class Arena;
}

namespace vormell::json {

class BuildBudget;

struct Number {
  enum class Form : std::uint8_t { Unsigned, Signed, Float } form;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  double as_double() const;
  std::string found() const;
  Value to_value() const;
};

// Whether the text still has to be checked for UTF-8, or is known to be
// well-formed already (a Python str's UTF-8 form is).
enum class Utf8 : bool { Check, Valid };

// JSON's white space: space, tab, line feed and carriage return.
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The first byte of `text` at or after `at` that is not white space, or its
// size. Indented text is long runs of it: they are passed sixteen bytes at a
// time.
std::size_t past_blanks(std::string_view text, std::size_t at) noexcept;

class Cursor {
 public:
  static constexpr int kNesting = 128;

  // Records read through this cursor keep their boxed members, texts and
  // lists of texts in `arena` when it is given; it must outlive them. What
  // is read through it is weighed against the budget of the thread that
  // made it (budget.hpp), if there is one.
  explicit Cursor(std::string_view text, Utf8 utf8 = Utf8::Check, Arena* arena = nullptr);

  // Skips blanks; the next byte, or nothing at the end.
  std::optional<char> peek_past_blanks() {
    // Most values follow their comma or colon directly; indented text goes
    // the long way.
    if (pos_ + 1 < text_.size()) {
      if (static_cast<unsigned char>(text_[pos_]) > ' ') return text_[pos_];
      // One space, as after a colon.
      if (text_[pos_] == ' ' && static_cast<unsigned char>(text_[pos_ + 1]) > ' ') return text_[++pos_];
#if defined(__SSE2__)
      // A line break and its indentation, spaces only, within sixteen bytes.
      if (text_[pos_] == '\n' && pos_ + 17 <= text_.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + pos_ + 1));
        const auto others = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xFFFFu;
        if (others) {
          const std::size_t at = pos_ + 1 + static_cast<std::size_t>(__builtin_ctz(others));
          if (static_cast<unsigned char>(text_[at]) > ' ') {
            pos_ = at;
            return text_[at];
          }
        }
      }
#endif
    }
    return skip_blanks();
  }
  void eat() { ++pos_; }
  Arena* arena() const { return arena_; }
  BuildBudget* budget() const { return budget_; }
  // Set for reading a model answer: the record readers then take the loose
  // shapes of core/schema/loose.hpp as the records' own. `keeps_shapes`:
  // whether the record being read keeps its members' shapes (it is one
  // under an AdditionalInfo key, or an item of an array that is); the
  // readers set it for what they read under a key and put it back after.
  bool loose() const { return loose_; }
  void set_loose(bool on) { loose_ = on; }
  bool keeps_shapes() const { return keeps_shapes_; }
  void set_keeps_shapes(bool keeps) { keeps_shapes_ = keeps; }
  bool at_end() const { return pos_ >= text_.size(); }
  std::size_t offset() const { return pos_; }

  // A failure of a syntax family (its fixed text), or of a data family with
  // the text made by the caller.
  // Out of line and cold: the steps that may fail stay small on their way
  // through sound text.
  [[gnu::cold]] JsonError error_here(JsonErrorCode code) const;
  JsonError error_here(JsonErrorCode code, std::string message) const {
    return error_at(pos_, code, std::move(message));
  }
  [[gnu::cold]] JsonError error_at_next(JsonErrorCode code) const;
  // Gives an unplaced error the current place.
  void place(JsonError& e) const {
    if (!e.placed()) e = error_at(pos_, e.code, std::move(e.message));
  }

  // One nesting level for an array or object about to be entered (the
  // bracket is the next byte and is consumed on success).
  [[nodiscard]] std::optional<JsonError> enter();
  void leave() { ++allowance_; }

  // After `[` (or `{`): whether another element (entry) follows. `first` is
  // true before the first one. On an entry, the cursor stands at its key.
  [[nodiscard]] JsonResult<bool> next_element(bool& first);
  [[nodiscard]] JsonResult<bool> next_entry(bool& first);
  // Reads a key string (the cursor at its quote) and the colon after it is
  // left for `colon`.
  [[nodiscard]] JsonResult<std::string_view> key();
  // Takes the key at the cursor if it is `expected` written plainly (no
  // escapes; `expected` holds none of `"`, `\\` or control characters);
  // otherwise leaves the cursor where it was.
  bool take_key(std::string_view expected) {
    const std::size_t n = expected.size();
    if (text_.size() - pos_ < n + 2 || text_[pos_ + 1 + n] != '"') return false;
    // Keys are short: compared here eight bytes at a time, not by a call.
    const char* at = text_.data() + pos_ + 1;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, at + k, 8);
      std::memcpy(&b, expected.data() + k, 8);
      if (a != b) return false;
    }
    for (; k < n; ++k) {
      if (at[k] != expected[k]) return false;
    }
    pos_ += n + 2;
    return true;
  }
  [[nodiscard]] std::optional<JsonError> colon();

  // The closing steps of an array or object whose content has been read;
  // errors here are syntax faults after the last wanted element.
  [[nodiscard]] std::optional<JsonError> end_array();
  [[nodiscard]] std::optional<JsonError> end_object();
  // After a failure inside: blanks, and the closing bracket if it is next.
  void close_quietly(char bracket);
  // After a failure inside a record given as an array: blanks, then the
  // closing bracket if it is next, or else a comma and the blanks after it.
  void close_array_quietly();

  // Value steps. Each expects blanks skipped and the value's first byte next.
  [[nodiscard]] JsonResult<std::string_view> string();  // at `"`; valid until the next string
  [[nodiscard]] JsonResult<Number> number();            // at `-` or a digit
  [[nodiscard]] std::optional<JsonError> literal(std::string_view word);  // at its first letter
  // The type error for the value at the cursor, which is read so as to name it
  // (an array or object is named from its bracket, unconsumed).
  JsonError invalid_type(std::string_view expected);

  // Any value, not kept, at any depth, without recursion.
  [[nodiscard]] std::optional<JsonError> skip_value();
  // Any value into a tree, within the nesting allowance.
  [[nodiscard]] JsonResult<Value> parse_value();
  // Only blanks may follow the root value.
  [[nodiscard]] std::optional<JsonError> finish();

 private:
  JsonError error_at(std::size_t index, JsonErrorCode code, std::string message) const;
  std::size_t next_index() const { return pos_ + 1 < text_.size() ? pos_ + 1 : text_.size(); }
  std::optional<char> skip_blanks();
  // Moves past bytes that need no attention inside a string: stops at a
  // quote, a backslash, a control character or the end. Whether any byte
  // passed was part of a multi-byte character.
  bool skip_plain();
  [[nodiscard]] std::optional<JsonError> skip_string();
  [[nodiscard]] std::optional<JsonError> scan_string(bool keep);
  [[nodiscard]] std::optional<JsonError> parse_escape(bool keep);

  std::string_view text_;
  Utf8 utf8_;
  Arena* arena_;
  BuildBudget* budget_;
  std::size_t pos_ = 0;
  int allowance_ = kNesting;
  bool loose_ = false;
  bool keeps_shapes_ = false;
  std::string scratch_;
  // The text the last string step read, kept as two words: written and read
  // back one word at a time, so the read is served from the writes at once
  // (a view read back whole just after being written stalls).
  const char* last_data_ = nullptr;
  std::size_t last_size_ = 0;
};

// A whole text as one value: what model answers are parsed with.
[[nodiscard]] JsonResult<Value> parse(std::string_view text, Utf8 utf8 = Utf8::Check);

}  // namespace vormell::json
