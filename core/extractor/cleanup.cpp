#include "core/extractor/cleanup.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/base/unicode.hpp"

namespace vormell::extractor {

namespace {

constexpr std::size_t kMinSeparatorChars = 3;
constexpr std::size_t kShortLineMaxBytes = 80;
constexpr std::uint32_t kRepeatCount = 4;

bool is_control(unsigned char b) noexcept { return b < 0x20 && b != '\t'; }

bool is_separator(char32_t c) noexcept {
  switch (c) {
    case '#': case '*': case '+': case '-': case '/': case '=': case '\\': case '_':
    case '|': case '~': case 0x00B7: case 0x2022: case 0x2500: case 0x2501: case 0x2504:
    case 0x2505: case 0x2508: case 0x2509: case 0x254C: case 0x254D: case 0x2574:
    case 0x2576: case 0x2578:
      return true;
    default:
      return false;
  }
}

bool is_separator_line(std::string_view line) noexcept {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (!is_separator(unicode::next_code_point(line, i))) return false;
    ++chars;
  }
  return chars >= kMinSeparatorChars;
}

// Calls `f` with each line of `text`: the pieces between "\n", the last piece
// only when it is not empty. A "\r" before the "\n" stays on the piece; every
// caller trims it away as white space.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, end - start));
    start = end + 1;
  }
}

bool is_short(std::string_view line) noexcept {
  return !line.empty() && line.size() <= kShortLineMaxBytes;
}

// First pass: trimmed lines without control characters, at most one blank
// line in a row, rule lines gone.
std::string clean_lines(std::string_view raw, std::uint64_t max_chars) {
  std::string out;
  const std::uint64_t budget = max_chars > UINT64_MAX - 1024 ? UINT64_MAX : max_chars + 1024;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(raw.size(), budget)));
  std::string stripped;
  int blanks = 0;
  for_each_line(raw, [&](std::string_view line) {
    line = unicode::trim(line);
    if (std::any_of(line.begin(), line.end(), [](char b) { return is_control(static_cast<unsigned char>(b)); })) {
      stripped = strip_control_chars(line);
      line = unicode::trim(stripped);
    }
    if (line.empty()) {
      if (++blanks < 2) out += '\n';
      return;
    }
    if (is_separator_line(line)) return;  // leaves the blank run open
    out += line;
    out += '\n';
    blanks = 0;
  });
  return out;
}

// Second and third passes: a short line seen four times or more is kept where
// it first occurs only.
std::string drop_repeats(std::string cleaned) {
  struct Seen {
    std::uint32_t count = 0;
    bool written = false;
  };
  std::unordered_map<std::string_view, Seen> short_lines;
  bool any_repeat = false;
  for_each_line(cleaned, [&](std::string_view line) {
    if (is_short(line) && ++short_lines[line].count >= kRepeatCount) any_repeat = true;
  });
  if (!any_repeat) return cleaned;

  std::string out;
  out.reserve(cleaned.size());
  for_each_line(cleaned, [&](std::string_view line) {
    if (is_short(line)) {
      Seen& seen = short_lines.find(line)->second;
      if (seen.count >= kRepeatCount) {
        if (seen.written) return;
        seen.written = true;
      }
    }
    out += line;
    out += '\n';
  });
  return out;
}

}  // namespace

std::string strip_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Control characters are single bytes in UTF-8 and never part of a longer
  // sequence, so a byte filter keeps every other character whole.
  for (char b : text)
    if (!is_control(static_cast<unsigned char>(b))) out += b;
  return out;
}

std::string clean_and_truncate_text(std::string_view raw, std::uint64_t max_chars) {
  std::string text = drop_repeats(clean_lines(raw, max_chars));
  if (unicode::char_count(text) <= max_chars) return text;
  text.resize(unicode::offset_of_char(text, static_cast<std::size_t>(max_chars)));
  text += kTruncationMarker;
  return text;
}

}  // namespace vormell::extractor
