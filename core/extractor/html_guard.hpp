// Keeps HTML parsing linear in the size of the document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vormell::extractor {

// Elements open at once, counted the way the parser nests them; start tags
// that would open an element deeper are dropped (their text stays). Real
// pages stay far below this.
inline constexpr std::size_t kMaxMarkupDepth = 256;

// Elements and comments written. With the text between them a page costs
// the parser about 700 bytes for each, so past this start tags and comments
// are dropped (the text stays, joined) and a page never takes much more
// than 350 MB to read, whatever its size.
inline constexpr std::size_t kMaxMarkupNodes = 500'000;

// Rewrites a document into one the HTML parser reads in linear time and that
// gives the same text. The parser spends time in proportion to the depth of
// its open-element stack on most tags, and in proportion to the square of a
// tag's attribute count, so a small hostile file could hold a call for
// minutes. The rewrite therefore
// - drops every attribute (the text never depends on one);
// - follows how the parser opens and closes elements, writes out the end
//   tags (and the table sections and rows) the parser would supply, drops
//   end tags it would pass over, and drops start tags beyond kMaxMarkupDepth
//   open elements or kMaxMarkupNodes written ones;
// - copies raw-text content (script, style, textarea, ...) as it stands,
//   ending it where the parser does, and keeps '<' out of comments;
// - stops at a frameset, after which a page has no text.
std::string bound_markup(std::string_view html);

}  // namespace vormell::extractor
