// UTF-8 helpers shared by every room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vormell::unicode {

// Characters with the Unicode White_Space property (U+00A0 and U+3000 among them).
bool is_white_space(char32_t c) noexcept;

// `text` without White_Space characters at either end, for valid UTF-8; of
// other bytes, some part of `text`.
std::string_view trim(std::string_view text) noexcept;

// Empty after trimming White_Space from both ends.
bool is_blank(std::string_view text) noexcept;

bool is_valid_utf8(std::string_view bytes) noexcept;

// Where the first byte of `bytes` that starts no valid UTF-8 character
// stands, or bytes.size(). A character cut off by the end is invalid.
std::size_t first_invalid_utf8(std::string_view bytes) noexcept;

// Decodes `bytes` as UTF-8, replacing every maximal invalid subsequence by U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Number of code points of valid UTF-8 `text`.
std::size_t char_count(std::string_view text) noexcept;

// Byte offset just past the first `n` code points of valid UTF-8 `text`
// (`text.size()` when it holds fewer).
std::size_t offset_of_char(std::string_view text, std::size_t n) noexcept;

// Decodes the code point starting at `text[i]` of valid UTF-8 and advances `i`;
// of other bytes, some value, and `i` advanced by at least one but never past
// the end.
char32_t next_code_point(std::string_view text, std::size_t& i) noexcept;

// Unicode's simple case folding: the one character that `c` is taken as when
// case is not to count ("K" and the Kelvin sign are "k", "Ｅ" is "ｅ", "Σ" and
// "ς" are "σ"). A character without a fold, or whose fold is several
// characters ("ß"), is itself.
char32_t simple_case_fold(char32_t c) noexcept;

// Appends the UTF-8 form of `c` to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace vormell::unicode
