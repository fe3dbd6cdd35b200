#include "core/extractor/cleanup.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/base/unicode.hpp"

namespace vormell::extractor {

namespace {

constexpr std::size_t kMinSeparatorChars = 3;
constexpr std::size_t kShortLineMaxBytes = 80;
constexpr std::uint32_t kFurniturePages = 4;
constexpr std::size_t kEdgeLines = 3;
// More pages than a document has: past it a text's form feeds are not page breaks.
constexpr std::size_t kMaxPages = 100000;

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

// The first pass's text and where its pages begin. A page break is a form
// feed: pdftotext and the PDF readers part their pages with one. A line
// belongs to the page on which its first visible character stands. The
// breaks cost a few bytes a page, not a line; a text of more pages than any
// document has (a workbook's cells can hold form feeds) has no pages.
struct CleanedText {
  std::string text;
  std::vector<std::uint32_t> page_starts;  // the first line of each page after the first
  bool paged = false;
};

CleanedText clean_lines(std::string_view raw, std::uint64_t max_chars) {
  CleanedText out;
  const std::uint64_t budget = max_chars > UINT64_MAX - 1024 ? UINT64_MAX : max_chars + 1024;
  out.text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(raw.size(), budget)));
  bool paged = raw.find('\f') != std::string_view::npos;
  std::uint32_t page = 0, last_page = 0, lines = 0;
  std::string stripped;
  int blanks = 0;
  const auto keep = [&](std::string_view line, std::uint32_t line_page) {
    // A line longer than the whole result is cut inside itself whatever
    // comes around it (no long line is ever dropped), so the rest of it
    // would only take memory: a workbook row can be a gigabyte.
    if (line.size() > kShortLineMaxBytes && line.size() - 1 > max_chars) {
      std::size_t cut = std::max(unicode::offset_of_char(line, static_cast<std::size_t>(max_chars) + 1), kShortLineMaxBytes + 1);
      while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
      line = line.substr(0, cut);
    }
    out.text += line;
    out.text += '\n';
    if (paged && line_page != last_page) {
      last_page = line_page;
      if (out.page_starts.size() >= kMaxPages) {
        paged = false;
        out.page_starts = {};
      } else {
        out.page_starts.push_back(lines);
      }
    }
    ++lines;
  };
  for_each_line(raw, [&](std::string_view line) {
    std::uint32_t line_page = page;
    if (paged && line.find('\f') != std::string_view::npos) {
      // Form feeds before the first visible character open this line's page;
      // the ones after it open the next line's.
      std::size_t first = 0;
      while (first < line.size() && static_cast<unsigned char>(line[first]) <= ' ') ++first;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\f') continue;
        ++page;
        if (i < first) line_page = page;
      }
    }
    line = unicode::trim(line);
    if (std::any_of(line.begin(), line.end(), [](char b) { return is_control(static_cast<unsigned char>(b)); })) {
      stripped = strip_control_chars(line);
      line = unicode::trim(stripped);
    }
    if (line.empty()) {
      if (++blanks < 2) keep({}, line_page);
      return;
    }
    if (is_separator_line(line)) return;  // leaves the blank run open
    keep(line, line_page);
    blanks = 0;
  });
  out.paged = paged && !out.page_starts.empty();
  return out;
}

// Second and third passes: page furniture (running heads and footers) is kept
// where it first occurs and dropped where it stands at a page's edge after
// that. A short line is furniture when it stands among the first or the last
// three non-blank lines of four pages or more, and of half the pages that
// hold text at least; its occurrences anywhere else on a page are content and
// stay. So a table value that happens to end a few pages ("Yes", "No data
// available") keeps every row. A text without page breaks has no furniture.
std::string drop_furniture(CleanedText cleaned) {
  if (!cleaned.paged) return std::move(cleaned.text);
  struct Seen {
    std::uint32_t pages = 0;      // pages whose edge the line stands at
    std::uint32_t last_page = 0;  // the last of them, +1 (0: none yet)
    bool written = false;
  };
  // The short lines among the first and the last three non-blank lines of
  // each page, with the pages they stand at, and where those lines stand
  // (line numbers in ascending order).
  std::unordered_map<std::string_view, Seen> edge_lines;
  std::vector<std::uint32_t> edges;
  std::uint32_t most_pages = 0;
  const auto at_edge = [&](std::string_view line, std::uint32_t page, std::uint32_t index) {
    if (!is_short(line)) return;
    edges.push_back(index);
    Seen& seen = edge_lines[line];
    if (seen.last_page == page + 1) return;
    seen.last_page = page + 1;
    most_pages = std::max(most_pages, ++seen.pages);
  };
  struct Line {
    std::string_view text;
    std::uint32_t index;
  };
  std::uint32_t page = 0, index = 0, head = 0, text_pages = 0;
  Line tail[kEdgeLines];  // the page's last non-blank lines so far, oldest first
  std::size_t tail_size = 0;
  const auto end_page = [&] {
    if (head > 0) ++text_pages;
    // A line among both the first and the last three stands there once.
    const std::uint32_t after_head = edges.empty() ? 0 : edges.back() + 1;
    for (std::size_t i = 0; i < tail_size; ++i) {
      if (tail[i].index >= after_head) at_edge(tail[i].text, page, tail[i].index);
    }
    tail_size = 0;
    head = 0;
  };
  for_each_line(cleaned.text, [&](std::string_view line) {
    while (page < cleaned.page_starts.size() && cleaned.page_starts[page] == index) {
      end_page();
      ++page;
    }
    const std::uint32_t at = index++;
    if (line.empty()) return;
    if (head < kEdgeLines) {
      ++head;
      at_edge(line, page, at);
    }
    if (tail_size == kEdgeLines) {
      std::move(tail + 1, tail + kEdgeLines, tail);
      --tail_size;
    }
    tail[tail_size++] = {line, at};
  });
  end_page();
  const auto furniture = [&](std::uint32_t pages) {
    return pages >= kFurniturePages && 2 * static_cast<std::uint64_t>(pages) >= text_pages;
  };
  if (!furniture(most_pages)) return std::move(cleaned.text);

  std::string out;
  out.reserve(cleaned.text.size());
  auto next_edge = edges.begin();
  index = 0;
  for_each_line(cleaned.text, [&](std::string_view line) {
    const std::uint32_t at = index++;
    const bool edge = next_edge != edges.end() && *next_edge == at;
    if (edge) ++next_edge;
    if (is_short(line)) {
      const auto found = edge_lines.find(line);
      if (found != edge_lines.end() && furniture(found->second.pages)) {
        if (edge && found->second.written) return;
        found->second.written = true;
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
  std::string text = drop_furniture(clean_lines(raw, max_chars));
  if (unicode::char_count(text) <= max_chars) return text;
  text.resize(unicode::offset_of_char(text, static_cast<std::size_t>(max_chars)));
  text += kTruncationMarker;
  return text;
}

}  // namespace vormell::extractor
