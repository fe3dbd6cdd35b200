#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/extractor/html.hpp"
#include "core/extractor/html_guard.hpp"

namespace vormell::extractor {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

int count_of(std::string_view text, std::string_view piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

struct Shape {
  int depth = 0;                // deepest element
  unsigned max_attributes = 0;  // most attributes on one element
};

// What the parser builds from a document, measured without recursion.
Shape shape_of(const std::string& html) {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  Shape shape;
  std::vector<std::pair<const GumboNode*, int>> stack{{output->document, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_DOCUMENT && node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
      continue;
    const GumboVector& kids = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    if (node->type != GUMBO_NODE_DOCUMENT) {
      shape.depth = std::max(shape.depth, depth);
      shape.max_attributes = std::max(shape.max_attributes, node->v.element.attributes.length);
    }
    for (unsigned i = 0; i < kids.length; ++i) stack.push_back({static_cast<const GumboNode*>(kids.data[i]), depth + 1});
  }
  // The library frees recursively; the shapes measured here are shallow.
  gumbo_destroy_output(&options, output);
  return shape;
}

// Each of these once held the parser for seconds to minutes on a document
// of a few hundred kilobytes: every tag walked an open-element stack as deep
// as the document, or every attribute was compared with all the others.
TEST(HtmlGuard, HostileMarkupParsesShallowAndWithoutAttributes) {
  std::string many_attributes = "<div";
  for (int i = 0; i < 100000; ++i) many_attributes += " a" + std::to_string(i);
  many_attributes += ">bottom</div>";
  std::string distinct_fonts;
  for (int i = 0; i < 20000; ++i) distinct_fonts += "<font face=" + std::to_string(i) + ">";
  std::string formatting_in_paragraphs;
  for (int i = 0; i < 5000; ++i) formatting_in_paragraphs += "<b class=" + std::to_string(i) + "><p>";

  const struct {
    const char* name;
    std::string html;
    bool visible = true;  // whether "bottom" is in the page's text
  } cases[] = {
      {"nested blocks", repeat("<div>", 100000) + "bottom"},
      {"nested lists", repeat("<ul><li>", 50000) + "bottom"},
      {"items through inline elements", repeat("<span><li></span><span><dd></span>", 20000) + "bottom"},
      {"ruby text without ruby", repeat("<rt>", 50000) + "bottom"},
      {"stray end tags in SVG", "<svg>" + repeat("<g>", 50000) + repeat("</x>", 50000) + "<p>bottom"},
      {"stray end tags in spans", repeat("<span>", 50000) + repeat("</x>", 50000) + "bottom"},
      {"forms closed around blocks", repeat("<form><div></form>", 50000) + "bottom"},
      {"columns in templates", repeat("<template><col><td><script>", 20000) + "<p>bottom", false},
      {"blocks in a table", "<table>" + repeat("<div>", 50000) + "bottom"},
      {"one tag with many attributes", many_attributes},
      {"formatting with distinct attributes", distinct_fonts + "bottom"},
      {"formatting reopened in paragraphs", formatting_in_paragraphs + "bottom"},
  };
  for (const auto& c : cases) {
    const Shape shape = shape_of(bound_markup(c.html));
    // Elements the parser supplies itself (a row for a cell, copies of open
    // formatting) and forms it takes out of the stack leave the rest open,
    // so the parser's depth may exceed the rewrite's count by a bounded
    // factor.
    EXPECT_LE(shape.depth, static_cast<int>(2 * kMaxMarkupDepth + 8)) << c.name;
    EXPECT_LE(shape.max_attributes, 1u) << c.name;  // a font may keep one
    EXPECT_EQ(html_to_text(c.html).find("bottom") != std::string::npos, c.visible) << c.name;
  }
}

TEST(HtmlGuard, RewriteWritesWhatTheParserWouldBuild) {
  const struct {
    const char* html;
    const char* rewritten;
  } cases[] = {
      // Attributes go, quoted '>' included; the parser never needs one.
      {"<p class=\"a>b\" id=x>T</p>", "<p>T</p>"},
      {"<svg><path d='M0 0'/><g></svg>", "<svg><path/><g></g></svg>"},
      // A font with a presentational attribute leaves SVG, so one is kept.
      {"<font color=red size=2>x</font>", "<font color>x</font>"},
      // The end tags the parser supplies are written out.
      {"<div><p>a</div>", "<div><p>a</p></div>"},
      {"<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
      {"<b><i>x</b>y", "<b><i>x</i></b>y"},
      {"<table><td>x</table>", "<table><tbody><tr><td>x</td></tr></tbody></table>"},
      {"<table><col><tr><td>x", "<table><colgroup><col></colgroup><tbody><tr><td>x"},
      {"<select><option>a<option>b</select>", "<select><option>a</option><option>b</option></select>"},
      // End tags the parser would pass over are dropped, save </p> (it
      // makes an empty paragraph) and those splitting text in a table.
      {"</span>stray", "stray"},
      {"<div>a</span></li>b</div>", "<div>ab</div>"},
      {"a</p>b", "a</p>b"},
      {"<table>cd</x>&amp;", "<table>cd<!---->&amp;"},
      // Raw text stands as it is and ends where the parser ends it.
      {"<script>if (a<b && c>d) {}</script>x", "<script>if (a<b && c>d) {}</script>x"},
      {"<script><!--<script></script><div>--></script>x", "<script><!--<script></script><div>--></script>x"},
      {"<textarea><b a=1>&amp;</textarea>", "<textarea><b a=1>&amp;</textarea>"},
      {"<style>p>a{}</STYLE foo=1>x", "<style>p>a{}</style>x"},
      // A comment never carries a tag, whatever reading of it is taken.
      {"<!-- <div a=1> -->x", "<!--  div a=1> -->x"},
      {"<!-->x", "<!-->x"},
      // A frameset page has no text: nothing after it is kept.
      {"<frameset><frame src=a></frameset><script><b a=1>", "<frameset>"},
      // A tag cut off by the end of the input is no tag.
      {"text<div class=", "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(bound_markup(c.html), c.rewritten) << c.html;
}

TEST(HtmlGuard, DeepStartTagsAreDroppedTheirTextKept) {
  const std::string html = repeat("<div>", static_cast<int>(kMaxMarkupDepth) + 10) + "deep";
  const std::string rewritten = bound_markup(html);
  EXPECT_EQ(rewritten, repeat("<div>", static_cast<int>(kMaxMarkupDepth)) + "deep");
  EXPECT_EQ(html_to_text(html), "\ndeep \n");
}

TEST(HtmlGuard, PastTheNodeLimitTagsGoAndTextStays) {
  const int pieces = static_cast<int>(kMaxMarkupNodes) + 1000;
  const std::string html = repeat("<b>x</b>", pieces);
  EXPECT_EQ(count_of(bound_markup(html), "<b>"), static_cast<int>(kMaxMarkupNodes));
  EXPECT_EQ(count_of(html_to_text(html), "x"), pieces);
}

// Text that the parser's own rules place oddly comes out as without the
// rewrite: the cases where the model of open elements matters most.
TEST(HtmlGuard, TextIsTheParsersOwn) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<table><tr><td>a<script>if (a<b) x();</script>y</td></tr></table>", "aif (a<b) x();y\n"},
      {"<table>cd</x>&amp;", "cd & "},
      {"<p>x<select><xmp><b>y</b></xmp></select>z", "\nx y z \n"},
      {"<b><p>x</b>y</p>", "\nx y \n"},
      {"<nav><b></nav>shown</b>", "shown "},
      {"<dl><noscript><p>a</noscript>b", ""},
      {"<p>a</p></p>b", "\na \nb "},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

// A row repeats the cells of tables nested in it up to three levels down;
// deeper nesting would make the output grow with the square of the depth.
TEST(HtmlText, NestedTablesRepeatOnlyNearLevels) {
  for (int depth = 1; depth <= 7; ++depth) {
    const std::string html = repeat("<table><tr><td>", depth) + "core" + repeat("</td></tr></table>", depth);
    const int seen = std::min(depth, 4);
    EXPECT_EQ(count_of(html_to_text(html), "core"), seen * (seen + 1) / 2) << depth;
  }
}

}  // namespace
}  // namespace vormell::extractor
