/*
 * Reads JSON text through a cursor holding the text and a forward-only byte position `pos_`.
 * Low-level steps (blanks, strings, numbers, literals) serve two walkers: `parse_value` builds a
 * `Value` tree without recursion, weighing what it builds against the budget current when the
 * cursor was made, and `skip_value` checks a value's form and passes over it without building.
 * `next_element`, `next_entry`, `key`, `colon` and the `end_` steps move through a container one
 * member at a time. Each failure carries a line and column computed from where it was found.
 */
#include "core/json/cursor.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"
#include "core/json/budget.hpp"
#include "core/json/text.hpp"

namespace vormell::json {

// Integers above 2^53 may round when widened; the return after the switch covers a form outside
// the enum.
double Number::as_double() const {
  switch (form) {
    case Form::Unsigned: return static_cast<double>(u);
    case Form::Signed: return static_cast<double>(i);
    case Form::Float: return f;
  }
  return f;
}

std::string Number::found() const {
  switch (form) {
    case Form::Unsigned: return found_unsigned(u);
    case Form::Signed: return found_signed(i);
    case Form::Float: return found_float(f);
  }
  return found_float(f);
}

// Hands the Value the member `form` selects, so an integer reaches the tree as an integer rather
// than a double.
Value Number::to_value() const {
  switch (form) {
    case Form::Unsigned: return Value(u);
    case Form::Signed: return Value(i);
    case Form::Float: return Value(f);
  }
  return Value(f);
}

namespace {

using ascii::is_digit;

}  // namespace

// The budget is looked up once, here: one set up after the cursor is made does not weigh its
// reading.
Cursor::Cursor(std::string_view text, Utf8 utf8, Arena* arena)
    : text_(text), utf8_(utf8), arena_(arena), budget_(BuildBudget::current()) {}

// Returns the first index at or after `at` holding no space, line feed, tab or carriage return, or
// `text.size()`. Blocks are read only whole; the byte loop takes the tail, and is the only path
// without SSE2.
std::size_t past_blanks(std::string_view text, std::size_t at) noexcept {
#if defined(__SSE2__)
  // Indented text: a line break and a run of spaces, most often found whole
  // in one block of sixteen bytes.
  const __m128i space = _mm_set1_epi8(' '), newline = _mm_set1_epi8('\n'),
                tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r');
  while (at + 16 <= text.size()) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, newline)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)));
    // Set bits of the mask are blank lanes; inverted and cut to sixteen bits, they leave the
    // non-blank lanes, and the lowest is the stop. A line feed, four spaces and 'x' give at + 5.
    auto others = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
    if (others) return at + static_cast<std::size_t>(__builtin_ctz(others));
    at += 16;
  }
#endif
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

std::optional<char> Cursor::skip_blanks() {
  pos_ = past_blanks(text_, pos_);
  if (pos_ == text_.size()) return std::nullopt;
  return text_[pos_];
}

// Moves `pos_` to the first quote, backslash or byte below 0x20, or to the end, and returns
// whether any byte passed had its top bit set, which tells `scan_string` whether the run needs a
// UTF-8 check.
bool Cursor::skip_plain() {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  unsigned high = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  // Bytes below 0x20 are those below 0xA0 once the sign bit is flipped.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  // Example: 0x1F becomes 0x9F, signed -97, below 0xA0 (-96); 0x20 becomes exactly -96 and passes;
  // 0x80 and above become 0 to 127.
  const __m128i control = _mm_set1_epi8(static_cast<char>(0xA0));
  while (pos_ + 16 <= size) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos_));
    __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                _mm_cmplt_epi8(_mm_xor_si128(v, flip), control));
    auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
    auto highs = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (stops) {
      const int k = __builtin_ctz(stops);
      // Only the top bits of lanes before the stop count: a stop in lane 3 keeps 0b111.
      high |= highs & ((1u << k) - 1);
      pos_ += static_cast<std::size_t>(k);
      return high != 0;
    }
    high |= highs;
    pos_ += 16;
  }
#else
  // Eight bytes at a time: `has_zero` flags a word holding a zero byte, so xoring with a repeated
  // quote or backslash zeroes those bytes, and the third term flags a byte below 0x20. A flagged
  // word is left to the byte loop, which finds the exact stop.
  constexpr std::uint64_t ones = 0x0101010101010101, top = 0x8080808080808080;
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & top; };
  while (pos_ + 8 <= size) {
    std::uint64_t w;
    std::memcpy(&w, data + pos_, 8);
    if (has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\')) | ((w - ones * 0x20) & ~w & top)) {
      break;
    }
    high |= (w & top) != 0;
    pos_ += 8;
  }
#endif
  while (pos_ < size) {
    auto c = static_cast<unsigned char>(data[pos_]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    high |= c & 0x80u;
    ++pos_;
  }
  return high != 0;
}

JsonError Cursor::error_at(std::size_t index, JsonErrorCode code, std::string message) const {
  index = std::min(index, text_.size());
  std::string_view before = text_.substr(0, index);
  auto lines = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  return JsonError{code, std::move(message), lines + 1, static_cast<std::uint32_t>(index - line_start)};
}

JsonError Cursor::error_here(JsonErrorCode code) const { return error_here(code, std::string(fixed_text(code))); }

JsonError Cursor::error_at_next(JsonErrorCode code) const {
  return error_at(next_index(), code, std::string(fixed_text(code)));
}

// `allowance_` counts the levels still allowed to open; the decrement that would reach zero is
// undone and fails with the bracket unconsumed, so the error points at it. `parse_value` calls
// `leave` when the container closes.
[[nodiscard]] std::optional<JsonError> Cursor::enter() {
  if (--allowance_ == 0) {
    ++allowance_;
    return error_at_next(JsonErrorCode::RecursionLimitExceeded);
  }
  eat();
  return std::nullopt;
}

// Tells whether another element follows, consuming neither it nor the closing ']'. The first call
// takes any byte as an element's start, so [,1] is left to the value reader; later calls need a
// comma, and a comma just before ']' is a trailing comma.
[[nodiscard]] JsonResult<bool> Cursor::next_element(bool& first) {
  auto c = peek_past_blanks();
  if (!c) return std::unexpected(error_at_next(JsonErrorCode::EofInList));
  if (*c == ']') return false;
  if (*c == ',' && !first) {
    eat();
    c = peek_past_blanks();
    if (!c) return std::unexpected(error_at_next(JsonErrorCode::EofInValue));
    if (*c == ']') return std::unexpected(error_at_next(JsonErrorCode::TrailingComma));
    return true;
  }
  if (first) {
    first = false;
    return true;
  }
  return std::unexpected(error_at_next(JsonErrorCode::ExpectedListCommaOrEnd));
}

// As `next_element` for objects, and the next byte must also start a key: true leaves `pos_` on
// its quote for `key`. {,} fails with KeyMustBeString, {"a":1,} with TrailingComma.
[[nodiscard]] JsonResult<bool> Cursor::next_entry(bool& first) {
  auto c = peek_past_blanks();
  if (!c) return std::unexpected(error_at_next(JsonErrorCode::EofInObject));
  if (*c == '}') return false;
  if (*c == ',' && !first) {
    eat();
    c = peek_past_blanks();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(error_at_next(JsonErrorCode::ExpectedObjectCommaOrEnd));
  }
  if (!c) return std::unexpected(error_at_next(JsonErrorCode::EofInValue));
  if (*c == '"') return true;
  if (*c == '}') return std::unexpected(error_at_next(JsonErrorCode::TrailingComma));
  return std::unexpected(error_at_next(JsonErrorCode::KeyMustBeString));
}

[[nodiscard]] JsonResult<std::string_view> Cursor::key() { return string(); }

[[nodiscard]] std::optional<JsonError> Cursor::colon() {
  auto c = peek_past_blanks();
  if (!c) return error_at_next(JsonErrorCode::EofInObject);
  if (*c != ':') return error_at_next(JsonErrorCode::ExpectedColon);
  eat();
  return std::nullopt;
}

// Closes an array after the last element a reader wants: [1,2,] read as two elements fails with
// TrailingComma, [1,2,3] with TrailingCharacters. After `next_element` has returned false the next
// byte is ']', which is only eaten.
[[nodiscard]] std::optional<JsonError> Cursor::end_array() {
  auto c = peek_past_blanks();
  if (!c) return error_at_next(JsonErrorCode::EofInList);
  if (*c == ']') {
    eat();
    return std::nullopt;
  }
  if (*c == ',') {
    eat();
    auto d = peek_past_blanks();
    return error_at_next(d && *d == ']' ? JsonErrorCode::TrailingComma : JsonErrorCode::TrailingCharacters);
  }
  // No element may follow the last wanted one, so whatever stands there
  // trails the array, a separator or not.
  return error_at_next(JsonErrorCode::TrailingCharacters);
}

// Any comma here is a TrailingComma, whatever follows it, unlike `end_array`.
[[nodiscard]] std::optional<JsonError> Cursor::end_object() {
  auto c = peek_past_blanks();
  if (!c) return error_at_next(JsonErrorCode::EofInObject);
  if (*c == '}') {
    eat();
    return std::nullopt;
  }
  return error_at_next(*c == ',' ? JsonErrorCode::TrailingComma : JsonErrorCode::TrailingCharacters);
}

void Cursor::close_quietly(char bracket) {
  auto c = peek_past_blanks();
  if (c && *c == bracket) eat();
}

// Eats a closing ']', or a comma and the blanks after it; any other byte or the end is left in
// place, and nothing is reported.
void Cursor::close_array_quietly() {
  auto c = peek_past_blanks();
  if (!c) return;
  if (*c == ']') {
    eat();
  } else if (*c == ',') {
    eat();
    peek_past_blanks();
  }
}

// Decodes one escape with `pos_` just past the backslash; decoded bytes go to `scratch_` only when
// `keep` is set, but the escape is checked in full either way. A letter `json_escaped` maps to 0
// is invalid unless it is 'u'.
[[nodiscard]] std::optional<JsonError> Cursor::parse_escape(bool keep) {
  if (at_end()) return error_here(JsonErrorCode::EofInString);
  char c = text_[pos_++];
  const char plain = ascii::json_escaped(c);
  if (plain == 0 && c != 'u') return error_here(JsonErrorCode::InvalidEscape);
  if (plain) {
    if (keep) scratch_ += plain;
    return std::nullopt;
  }
  auto hex4 = [&](std::uint32_t& out) -> std::optional<JsonError> {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return error_here(JsonErrorCode::EofInString);
      int h = ascii::hex_value(text_[pos_++]);
      if (h < 0) return error_here(JsonErrorCode::InvalidEscape);
      out = out * 16 + static_cast<std::uint32_t>(h);
    }
    return std::nullopt;
  };
  std::uint32_t cp;
  if (auto e = hex4(cp)) return e;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return error_here(JsonErrorCode::InvalidUnicodeCodePoint);
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (at_end()) return error_here(JsonErrorCode::EofInString);
    if (text_[pos_] != '\\') return error_at_next(JsonErrorCode::LoneLeadingSurrogate);
    ++pos_;
    if (at_end()) return error_here(JsonErrorCode::EofInString);
    if (text_[pos_++] != 'u') return error_here(JsonErrorCode::UnexpectedEndOfHexEscape);
    std::uint32_t low;
    if (auto e = hex4(low)) return e;
    if (low < 0xDC00 || low > 0xDFFF) return error_here(JsonErrorCode::LoneLeadingSurrogate);
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  if (keep) unicode::append_utf8(scratch_, static_cast<char32_t>(cp));
  return std::nullopt;
}

// Reads a string from its opening quote at `pos_` to past its closing one. `run` marks where
// uncopied bytes begin; they are copied to `scratch_` only when an escape interrupts them or,
// after an earlier escape, at the closing quote. The result, in `last_data_` and `last_size_`,
// views the text when nothing was escaped or `keep` is false, else `scratch_`, which the next
// string read clears.
[[nodiscard]] std::optional<JsonError> Cursor::scan_string(bool keep) {
  eat();  // the opening quote
  scratch_.clear();
  std::size_t run = pos_;
  bool escaped = false;
  while (true) {
    const std::size_t from = pos_;
    // A run ends only at an ASCII byte or the end of the text, so no multibyte character is split
    // between runs and each run can be checked alone.
    if (skip_plain() && utf8_ == Utf8::Check) {
      // Non-ASCII bytes are checked as whole characters once the run they
      // stand in is known; the first bad one is the failure.
      std::size_t bad = unicode::first_invalid_utf8(text_.substr(from, pos_ - from));
      if (from + bad < pos_) {
        pos_ = from + bad + 1;
        return error_here(JsonErrorCode::InvalidUnicodeCodePoint);
      }
    }
    if (at_end()) return error_here(JsonErrorCode::EofInString);
    auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      if (keep && escaped) {
        scratch_.append(text_.substr(run, pos_ - run));
        last_data_ = scratch_.data();
        last_size_ = scratch_.size();
      } else {
        // Texts without escapes are the common case: view them in place.
        last_data_ = text_.data() + run;
        last_size_ = pos_ - run;
      }
      ++pos_;
      return std::nullopt;
    }
    if (c == '\\') {
      if (keep) scratch_.append(text_.substr(run, pos_ - run));
      escaped = true;
      ++pos_;
      if (auto e = parse_escape(keep)) return e;
      run = pos_;
    } else {
      // The control character itself is not consumed: the place is the
      // end of the text before it.
      return error_here(JsonErrorCode::ControlCharacterInString);
    }
  }
}

// A view of `scratch_`, for a string with escapes, lasts only until the next string is read; a
// caller keeping it must copy it first, as `parse_value` does.
[[nodiscard]] JsonResult<std::string_view> Cursor::string() {
#if defined(__SSE2__)
  // Keys and short texts end within the first sixteen bytes: when the first
  // byte that needs attention there is the closing quote, the text is viewed
  // in place at once (ASCII, or UTF-8 known to be valid).
  const std::size_t start = pos_ + 1;
  if (start + 16 <= text_.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + start));
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                     _mm_cmplt_epi8(_mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))),
                                    _mm_set1_epi8(static_cast<char>(0xA0))));
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (stops) {
      const int k = __builtin_ctz(stops);
      // For "id" the stop is the quote in lane 2 with no high byte before it, so the view is the
      // two bytes. Otherwise `pos_` is unchanged and `scan_string` starts again from the opening
      // quote.
      const auto before = static_cast<unsigned>(_mm_movemask_epi8(v)) & ((1u << k) - 1);
      if (text_[start + static_cast<std::size_t>(k)] == '"' && (before == 0 || utf8_ == Utf8::Valid)) {
        pos_ = start + static_cast<std::size_t>(k) + 1;
        return std::string_view(text_.data() + start, static_cast<std::size_t>(k));
      }
    }
  }
#endif
  if (auto e = scan_string(true)) return std::unexpected(std::move(*e));
  return std::string_view(last_data_, last_size_);
}

[[nodiscard]] std::optional<JsonError> Cursor::skip_string() { return scan_string(false); }

// Reads a number from '-' or a digit at `pos_` to past its end. A leading 0 may not be followed by
// a digit, so 01 fails; '.' needs a digit after it, as does an exponent after its sign. Integers
// become Unsigned, or Signed when negative; all else, including integers beyond 64 bits, is read
// by `from_chars` as a double.
[[nodiscard]] JsonResult<Number> Cursor::number() {
  std::size_t start = pos_;
  bool negative = false;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
    if (at_end()) return std::unexpected(error_here(JsonErrorCode::EofInValue));
  }
  char c = text_[pos_];
  if (c == '0') {
    ++pos_;
    if (!at_end() && is_digit(text_[pos_])) return std::unexpected(error_at_next(JsonErrorCode::InvalidNumber));
  } else if (is_digit(c)) {
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
  } else {
    ++pos_;
    return std::unexpected(error_here(JsonErrorCode::InvalidNumber));
  }
  std::size_t int_begin = start + (negative ? 1 : 0), int_end = pos_;
  bool is_float = false;
  if (!at_end() && text_[pos_] == '.') {
    ++pos_;
    if (at_end()) return std::unexpected(error_at_next(JsonErrorCode::EofInValue));
    if (!is_digit(text_[pos_])) return std::unexpected(error_at_next(JsonErrorCode::InvalidNumber));
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
    is_float = true;
  }
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (at_end()) return std::unexpected(error_here(JsonErrorCode::EofInValue));
    if (!is_digit(text_[pos_])) {
      ++pos_;
      return std::unexpected(error_here(JsonErrorCode::InvalidNumber));
    }
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
    is_float = true;
  }
  std::string_view lexeme = text_.substr(start, pos_ - start);
  Number n{Number::Form::Float};
  if (!is_float) {
    std::uint64_t u = 0;
    auto r = std::from_chars(text_.data() + int_begin, text_.data() + int_end, u);
    if (r.ec == std::errc()) {
      if (!negative) {
        n.form = Number::Form::Unsigned;
        n.u = u;
        return n;
      }
      // -0 has magnitude 0 and becomes the double -0.0 below; 2^63 is the largest magnitude that
      // fits, and 0 - u, converted, yields the int64 minimum for it.
      if (u != 0 && u <= (std::uint64_t{1} << 63)) {
        n.form = Number::Form::Signed;
        n.i = static_cast<std::int64_t>(0 - u);
        return n;
      }
    }
  }
  auto r = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), n.f);
  // Out of range is too large or too small for a double. The loop finds the decimal position of
  // the first non-zero digit (0 for units, -1 for tenths) and adds the exponent: 1e400 gives 400 >
  // 0 and fails, 1e-400 gives -400 and becomes zero. The 2^40 cap keeps a long run of exponent
  // digits from overflowing.
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is an error; too small becomes zero. Decide by the decimal
    // exponent of the first significant digit.
    std::size_t p = int_begin;
    long long position = 0;  // exponent of the digit at p
    long long first = std::numeric_limits<long long>::min();
    position = static_cast<long long>(int_end - int_begin) - 1;
    for (; p < lexeme.size() + start; ++p) {
      char d = text_[p];
      if (d == '.') continue;
      if (d == 'e' || d == 'E') break;
      if (d != '0') {
        first = position;
        break;
      }
      --position;
    }
    long long exponent = 0;
    std::size_t e_at = lexeme.find_first_of("eE");
    if (e_at != std::string_view::npos) {
      std::string_view digits = lexeme.substr(e_at + 1);
      bool minus = !digits.empty() && digits[0] == '-';
      if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
      for (char d : digits) exponent = std::min<long long>(exponent * 10 + (d - '0'), 1LL << 40);
      if (minus) exponent = -exponent;
    }
    if (first != std::numeric_limits<long long>::min() && first + exponent > 0) {
      return std::unexpected(error_here(JsonErrorCode::NumberOutOfRange));
    }
    n.f = negative ? -0.0 : 0.0;
  }
  return n;
}

// Checks the rest of `word` past the first letter, which the caller matched: nul at the end of the
// text fails with EofInValue, nulx with ExpectedIdent. What follows the word is left to the
// caller's next step.
[[nodiscard]] std::optional<JsonError> Cursor::literal(std::string_view word) {
  ++pos_;
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (at_end()) return error_here(JsonErrorCode::EofInValue);
    if (text_[pos_++] != word[k]) return error_here(JsonErrorCode::ExpectedIdent);
  }
  return std::nullopt;
}

// Fails for a value of the wrong type. The value at `pos_` is read only to name it: a scalar is
// consumed and the error falls past it, a container is named by its bracket and left unconsumed,
// and a fault met reading the scalar is returned instead.
JsonError Cursor::invalid_type(std::string_view expected) {
  if (at_end()) return error_at_next(JsonErrorCode::EofInValue);
  std::string found;
  switch (text_[pos_]) {
    case 'n':
      if (auto e = literal("null")) return *e;
      found = "null";
      break;
    case 't':
      if (auto e = literal("true")) return *e;
      found = found_bool(true);
      break;
    case 'f':
      if (auto e = literal("false")) return *e;
      found = found_bool(false);
      break;
    case '"': {
      auto s = string();
      if (!s) return s.error();
      found = found_string(*s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default:
      if (text_[pos_] == '-' || is_digit(text_[pos_])) {
        auto n = number();
        if (!n) return n.error();
        found = n->found();
        break;
      }
      return error_at_next(JsonErrorCode::ExpectedValue);
  }
  return error_here(JsonErrorCode::InvalidType, json::invalid_type(found, expected));
}

// Checks and passes one value without building it. The outer loop reads a value where one is due;
// the inner loop eats closers and separators until another is due or nothing is open. An object's
// key and colon are eaten as it opens or after each comma, so the next value read is an entry's.
// In [[]] the inner array opens and closes at once, then the inner loop closes the outer.
[[nodiscard]] std::optional<JsonError> Cursor::skip_value() {
  // One byte per open container: '[' or '{'. Depth costs heap, not stack.
  std::vector<char> open;
  while (true) {
    // A value is expected here.
    auto c = peek_past_blanks();
    if (!c) return error_at_next(JsonErrorCode::EofInValue);
    switch (*c) {
      case 'n':
        if (auto e = literal("null")) return e;
        break;
      case 't':
        if (auto e = literal("true")) return e;
        break;
      case 'f':
        if (auto e = literal("false")) return e;
        break;
      case '"':
        if (auto e = skip_string()) return e;
        break;
      case '[': {
        eat();
        auto d = peek_past_blanks();
        if (!d) return error_at_next(JsonErrorCode::EofInList);
        if (*d == ']') {
          eat();
        } else {
          open.push_back('[');
          continue;
        }
        break;
      }
      case '{': {
        eat();
        auto d = peek_past_blanks();
        if (d && *d == '}') {
          eat();
          break;
        }
        if (!d) return error_at_next(JsonErrorCode::EofInObject);
        if (*d != '"') return error_at_next(JsonErrorCode::KeyMustBeString);
        if (auto e = skip_string()) return e;
        if (auto e = colon()) return e;
        open.push_back('{');
        continue;
      }
      default:
        if (*c == '-' || is_digit(*c)) {
          auto n = number();
          // A skipped number is only checked for its form, not its range.
          if (!n && n.error().code != JsonErrorCode::NumberOutOfRange) return n.error();
          break;
        }
        return error_at_next(JsonErrorCode::ExpectedValue);
    }
    // After a value: close containers or move to the next element.
    while (!open.empty()) {
      auto d = peek_past_blanks();
      if (open.back() == '[') {
        if (!d) return error_at_next(JsonErrorCode::EofInList);
        if (*d == ']') {
          eat();
          open.pop_back();
          continue;
        }
        if (*d != ',') return error_at_next(JsonErrorCode::ExpectedListCommaOrEnd);
        eat();
        auto e = peek_past_blanks();
        if (e && *e == ']') return error_at_next(JsonErrorCode::TrailingComma);
        break;
      }
      if (!d) return error_at_next(JsonErrorCode::EofInObject);
      if (*d == '}') {
        eat();
        open.pop_back();
        continue;
      }
      if (*d != ',') return error_at_next(JsonErrorCode::ExpectedObjectCommaOrEnd);
      eat();
      auto e = peek_past_blanks();
      if (!e) return error_at_next(JsonErrorCode::EofInValue);
      if (*e == '}') return error_at_next(JsonErrorCode::TrailingComma);
      if (*e != '"') return error_at_next(JsonErrorCode::KeyMustBeString);
      if (auto err = skip_string()) return err;
      if (auto err = colon()) return err;
      break;
    }
    if (open.empty()) return std::nullopt;
  }
}

[[nodiscard]] JsonResult<Value> Cursor::parse_value() {
  // Without recursion. The elements of the open containers wait on two
  // stacks shared by every level and move into a vector of their exact size
  // when their container closes, so no container grows element by element
  // and the stacks' room serves the whole text. Each value is made in the
  // place it is kept: the stack of its container, or the entry whose key
  // came before it.
  struct Open {
    std::size_t start;  // of its elements on `items` or `entries`
    bool object;
    bool first = true;
  };
  std::vector<Open> open;
  std::vector<Value> items;
  std::vector<Entry> entries;
  // What the tree takes is weighed as it is taken: the stacks' room as they
  // grow, and each container's exact vector as it closes. The stacks go
  // with this call, and what they took goes back with them.
  struct GiveBack {
    BuildBudget* budget;
    const std::vector<Value>& items;
    const std::vector<Entry>& entries;
    ~GiveBack() {
      if (budget) budget->give(items.capacity() * sizeof(Value) + entries.capacity() * sizeof(Entry));
    }
  } give_back{budget_, items, entries};
  if (!reserve(items, 64, budget_) || !reserve(entries, 64, budget_)) return std::unexpected(over_budget());
  Value root;
  // Stores a finished value as the root when nothing is open, into the entry just pushed for an
  // object, or on `items` for an array, whose room was made before the value was read.
  auto put = [&](auto&&... made) {
    if (open.empty()) {
      root = Value(std::forward<decltype(made)>(made)...);
    } else if (open.back().object) {
      entries.back().value = Value(std::forward<decltype(made)>(made)...);
    } else {
      items.emplace_back(std::forward<decltype(made)>(made)...);
    }
  };
  while (true) {
    // An array's element waits on `items`: its room is made before it is
    // read, and is still there when a container element closes.
    if (!open.empty() && !open.back().object && !room_for_one(items, budget_)) return std::unexpected(over_budget());
    auto c = peek_past_blanks();
    if (!c) return std::unexpected(error_at_next(JsonErrorCode::EofInValue));
    switch (*c) {
      case 'n':
        if (auto e = literal("null")) return std::unexpected(*e);
        put();
        break;
      case 't':
        if (auto e = literal("true")) return std::unexpected(*e);
        put(true);
        break;
      case 'f':
        if (auto e = literal("false")) return std::unexpected(*e);
        put(false);
        break;
      case '"': {
        auto s = string();
        if (!s) return std::unexpected(s.error());
        put(std::string(*s));
        break;
      }
      case '[':
      case '{':
        if (auto e = enter()) return std::unexpected(*e);
        // Each container notes where its members begin. For [1,[2,3]] the outer starts at 0 and
        // the inner at 1; when the inner closes, 2 and 3 move into its own Array, are erased from
        // `items`, and that Array is put at index 1.
        open.push_back(Open{*c == '{' ? entries.size() : items.size(), *c == '{'});
        break;
      default:
        if (*c == '-' || is_digit(*c)) {
          auto n = number();
          if (!n) return std::unexpected(n.error());
          put(n->to_value());
          break;
        }
        return std::unexpected(error_at_next(JsonErrorCode::ExpectedValue));
    }
    // Close the containers that end, until another value is due.
    while (true) {
      // With nothing open the root is whole: a top-level scalar returns at once, a container when
      // its outermost bracket closes.
      if (open.empty()) return root;
      Open& o = open.back();
      if (!o.object) {
        auto next = next_element(o.first);
        if (!next) return std::unexpected(next.error());
        if (*next) break;
        leave();
        if (auto e = end_array()) return std::unexpected(*e);
        // The Array's exact room is weighed and stays taken as part of the tree; only the stacks'
        // room goes back through `give_back`.
        if (!take(budget_, (items.size() - o.start) * sizeof(Value))) return std::unexpected(over_budget());
        const auto from = items.begin() + static_cast<std::ptrdiff_t>(o.start);
        Array array(std::make_move_iterator(from), std::make_move_iterator(items.end()));
        items.erase(from, items.end());
        open.pop_back();
        put(std::move(array));
      } else {
        auto next = next_entry(o.first);
        if (!next) return std::unexpected(next.error());
        if (*next) {
          // Copied into the entry at once: a key with escapes is only a view of `scratch_`.
          auto k = key();
          if (!k) return std::unexpected(k.error());
          if (!room_for_one(entries, budget_)) return std::unexpected(over_budget());
          entries.push_back(Entry{std::string(*k), Value()});
          if (auto e = colon()) return std::unexpected(*e);
          break;
        }
        leave();
        if (auto e = end_object()) return std::unexpected(*e);
        // A large object is sorted with a buffer as large again.
        const std::size_t n = entries.size() - o.start;
        // Example: 10 entries weigh 10 entries' room, 20 weigh 40.
        if (!take(budget_, (n > 16 ? 2 : 1) * n * sizeof(Entry))) return std::unexpected(over_budget());
        const auto from = entries.begin() + static_cast<std::ptrdiff_t>(o.start);
        std::vector<Entry> members(std::make_move_iterator(from), std::make_move_iterator(entries.end()));
        entries.erase(from, entries.end());
        open.pop_back();
        put(Object::from_entries(std::move(members)));
      }
    }
  }
}

// Only blanks may follow the value: 1 2 fails with TrailingCharacters at the 2.
[[nodiscard]] std::optional<JsonError> Cursor::finish() {
  if (peek_past_blanks()) return error_at_next(JsonErrorCode::TrailingCharacters);
  return std::nullopt;
}

// Reads one value filling the whole text; the budget weighing it is the one current on the thread
// when this is called.
[[nodiscard]] JsonResult<Value> parse(std::string_view text, Utf8 utf8) {
  Cursor in(text, utf8);
  auto v = in.parse_value();
  if (!v) return v;
  if (auto e = in.finish()) return std::unexpected(*e);
  return v;
}

}  // namespace vormell::json
