#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/extractor/cleanup.hpp"

namespace vormell::extractor {
namespace {

std::string repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line + "\n";
  return out;
}

TEST(CleanAndTruncateText, CleansLineByLine) {
  const std::string footer20 = "Page footer 20 bytes";
  const struct {
    std::string raw;
    std::string cleaned;
  } cases[] = {
      {"", ""},
      {"  \n\t\n \u3000\n", "\n"},
      {"\n\n\nA", "\nA\n"},
      {"A\n\n----\n\nB", "A\n\nB\n"},
      {"--\n", "--\n"},
      {"x\n---\ny", "x\ny\n"},
      {"x\n──────\ny", "x\ny\n"},
      {"x\n#*+-/=\\_|~·•━┄┅┈┉╌╍╴╶╸\ny", "x\ny\n"},
      {"- - -\n", "- - -\n"},
      {"*** word ***\n", "*** word ***\n"},
      {"a\fb\n", "ab\n"},
      {"\fabc\n", "abc\n"},
      {"\x01 abc \x02\n", "abc\n"},
      {"a\tb\n", "a\tb\n"},
      {"a\x7f\u0080b\n", "a\x7f\u0080b\n"},
      {"\u0085 line \u00a0\n", "line\n"},
      {"\u3000見出し\n", "見出し\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"no final break", "no final break\n"},
      // Without page breaks nothing is furniture, however often it repeats.
      {"A\n" + repeat(footer20, 4), "A\n" + repeat(footer20, 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_and_truncate_text(c.raw, 80000), c.cleaned) << c.raw;
}

// Page i of a document, as the PDF readers give it: `head`, three lines of
// its own, `middle`, three more of its own and `foot`; an empty part is left
// out.
std::string page_text(int i, const std::string& head, const std::string& middle, const std::string& foot) {
  std::string out;
  for (const char* part : {"head", "a", "b", "c", "middle", "d", "e", "f", "foot"}) {
    const std::string_view name = part;
    const std::string& fixed = name == "head" ? head : name == "middle" ? middle : foot;
    if (name.size() > 1) {
      if (fixed.empty()) continue;
      out += fixed;
    } else {
      out.append("p").append(std::to_string(i)).append(" ").append(name);
    }
    out += '\n';
  }
  return out;
}

// A document of `pages` pages parted by form feeds, page i as `page(i)` gives it.
template <class Page>
std::string pages_of(int pages, Page page) {
  std::string out;
  for (int i = 0; i < pages; ++i) {
    if (i > 0) out += "\f";
    out += page(i);
  }
  return out;
}

// `pages` pages alike but for their own lines.
std::string paged(int pages, const std::string& head, const std::string& middle, const std::string& foot) {
  return pages_of(pages, [&](int i) { return page_text(i, head, middle, foot); });
}

TEST(CleanAndTruncateText, DropsPageFurnitureOnly) {
  const std::string footer20 = "Page footer 20 bytes";
  const std::string line81(81, 'x');
  const std::string ja26 = std::string("あ") + std::string(75, 'a');    // 78 bytes: short
  const std::string ja27 = std::string("あいう") + std::string(72, 'a');  // 81 bytes: not short
  // The text as it comes out when `dropped` is kept once, where it first stands.
  const auto once = [](std::string text, const std::string& dropped) {
    const std::string line = dropped + "\n";
    const std::size_t first = text.find(line) + line.size();
    for (std::size_t at; (at = text.find(line, first)) != std::string::npos;) text.erase(at, line.size());
    std::erase(text, '\f');
    return text;
  };
  const auto all = [](std::string text) {
    std::erase(text, '\f');
    return text;
  };
  // `footer20` at the foot of the first `n` of `pages` pages.
  const auto footer_on = [&](int pages, int n) {
    return pages_of(pages, [&](int i) { return page_text(i, "", "", i < n ? footer20 : ""); });
  };
  // "Yes" mid-page on every page, and at the foot of the first `n`.
  const auto yes_rows = [](int pages, int n) {
    return pages_of(pages, [&](int i) { return page_text(i, "", "Yes", i < n ? "Yes" : ""); });
  };
  const struct {
    std::string raw;
    std::string cleaned;
  } cases[] = {
      // A footer or a head on four pages is written once.
      {paged(4, "", "", footer20), once(paged(4, "", "", footer20), footer20)},
      {paged(4, "Revision Date 11-Apr-2018", "", ""),
       once(paged(4, "Revision Date 11-Apr-2018", "", ""), "Revision Date 11-Apr-2018")},
      // On three pages it is not furniture.
      {paged(3, "", "", footer20), all(paged(3, "", "", footer20))},
      // A value repeated in the middle of every page stays.
      {paged(5, "", "Not listed", ""), all(paged(5, "", "Not listed", ""))},
      // A value repeated within one page stays.
      {"h\n" + repeat("n/a", 6) + "\fnext", "h\n" + repeat("n/a", 6) + "next\n"},
      // Only short lines are furniture: 80 bytes of UTF-8 at most.
      {paged(10, line81, "", ""), all(paged(10, line81, "", ""))},
      {paged(4, "", "", ja26), once(paged(4, "", "", ja26), ja26)},
      {paged(4, "", "", ja27), all(paged(4, "", "", ja27))},
      // A form feed before a line's text opens the line's page; one after it, the next line's.
      {"x\nF\n\fF\n\fF\n\fF\n", "x\nF\n"},
      {"F\fF\nF\fF\n", "FF\nFF\n"},
      {"F\n\fF\f\nF\f\nF", "F\n"},
      // Furniture stands at the edge of half the pages that hold text at least.
      {footer_on(8, 4), once(footer_on(8, 4), footer20)},
      {footer_on(9, 4), all(footer_on(9, 4))},
      {footer_on(9, 5), once(footer_on(9, 5), footer20)},
      {paged(4, "", "", footer20) + "\f\f\f\f\f\f", once(paged(4, "", "", footer20), footer20) + "\n"},
      // A table value that ends a few pages of many stays in every row.
      {yes_rows(10, 4), all(yes_rows(10, 4))},
      // Where it ends enough pages it is furniture: kept where it first
      // stands, mid-page here, and dropped at the page edges after that.
      {yes_rows(8, 5), all(yes_rows(8, 0))},
      // A line at the head and the foot of a page stands at its edges twice.
      {paged(4, "Head", "", "Head"),
       all(pages_of(4, [](int i) { return page_text(i, i == 0 ? "Head" : "", "", ""); }))},
      // A removed footer may leave two blank lines side by side.
      {"F\n\nX\n\f\nF\n\n\fF\n\n\fF\n", "F\n\nX\n\n\n\n"},
  };
  for (const auto& c : cases) {
    const std::string cleaned = clean_and_truncate_text(c.raw, 80000);
    EXPECT_EQ(cleaned, c.cleaned) << c.raw;
    EXPECT_EQ(cleaned.find('\f'), std::string::npos) << c.raw;
  }
}

// Form feeds in more places than a document has pages (a workbook's cells can
// hold them) are not page breaks, and cost nothing per line.
TEST(CleanAndTruncateText, TooManyPagesMeanNoPages) {
  std::string raw;
  for (int i = 0; i < 100001; ++i) raw += "F\n\f";
  EXPECT_EQ(clean_and_truncate_text(raw, UINT64_MAX).size(), 100001u * 2 + 1);  // every F kept, and the last form feed as a blank line
}

TEST(CleanAndTruncateText, CutsAfterMaxCharsCharacters) {
  const struct {
    std::string raw;
    std::uint64_t max_chars;
    std::string result;
  } cases[] = {
      {"abc", 0, std::string(kTruncationMarker)},
      {"abc", 4, "abc\n"},  // exactly max_chars characters: no marker
      {"abc", 3, "abc" + std::string(kTruncationMarker)},
      {"安全データシート", 5, "安全データ" + std::string(kTruncationMarker)},
      {"", 0, ""},
      {"abc", UINT64_MAX, "abc\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_and_truncate_text(c.raw, c.max_chars), c.result) << c.raw;
}

TEST(CleanAndTruncateText, MarkerIsTenCharactersOutsideTheBudget) {
  EXPECT_EQ(kTruncationMarker.size(), 22u);
  const std::string cut = clean_and_truncate_text(std::string(100, 'z'), 7);
  EXPECT_EQ(cut, std::string(7, 'z') + "\n[テキスト省略]\n");
}

TEST(StripControlChars, KeepsTabAndEveryCharacterFromSpaceOn) {
  EXPECT_EQ(strip_control_chars(std::string("a\0b\x1f\tc\x7f日", 10)), "ab\tc\x7f日");
}

}  // namespace
}  // namespace vormell::extractor
