#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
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
      // Each of these once lost or moved text.
      // A frameset after content is ignored, and the text goes on.
      {"x<frameset><p>y", "x \ny \n"},
      {"<input type=text><frameset>a", "a "},
      {"<table>a<frameset>b", "a b "},
      // The open form outlives an element that closes it, and an isindex
      // is ignored while it stands; an isindex closes a paragraph.
      {"<li><form></li><isindex>", "\n"},
      {"<p><isindex>x<form>y", "\nThis is a searchable index. Enter search keywords: \nx y "},
      // Any unknown end tag closes an unknown element.
      {"<x>a</y>b", "a b "},
      {"<marquee><applet>a</marquee>b", "a b "},
      // MathML that holds HTML: the template is a template.
      {"<math><annotation-xml encoding=text/html><template>x</template></annotation-xml></math>y", "y "},
      // Text in SVG inside a table is not parted by an ignored tag; text
      // beside it in the table is.
      {"<table><svg>a</th>b", "ab "},
      {"<table><</x>b", "< b "},
      // A script cut off by the end of the input stays cut off.
      {"<table><td><script><!--<script>x", "<!--<script>x\n"},
      // A select in a template ends at no table tag.
      {"<template><select><td><iframe></template>x", "x "},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

// Pages put together from pieces that steer the parser's tree building:
// implied and stray end tags, tables and their foster-parented text, select,
// raw text and its escapes, comments of every ending, foreign content and
// the attributes that end it, templates, framesets. Within the bounds the
// rewrite must leave the page's text exactly as the parser makes it.
std::vector<std::string> page_pieces(std::uint32_t seed, std::size_t count) {
  static constexpr std::string_view kTags[] = {
      "html", "head", "body", "title", "p", "div", "span", "b", "i", "a", "font", "nobr", "u", "em",
      "table", "tr", "td", "th", "tbody", "thead", "tfoot", "caption", "colgroup", "col", "ul", "ol",
      "li", "dl", "dt", "dd", "h1", "h2", "pre", "listing", "form", "select", "option", "optgroup",
      "textarea", "script", "style", "noscript", "nav", "header", "footer", "template", "svg", "math",
      "mi", "mtext", "foreignObject", "desc", "annotation-xml", "iframe", "xmp", "noembed", "noframes",
      "br", "hr", "img", "input", "button", "ruby", "rt", "rp", "rb", "rtc", "sub", "marquee", "object",
      "applet", "image", "menu", "fieldset", "details", "summary", "section", "address", "center",
      "blockquote", "figure", "x", "my-el", "frameset", "frame", "plaintext", "keygen", "isindex",
      "main", "article", "DIV", "ScRiPt", "TD", "Table"};
  static constexpr std::string_view kAttributes[] = {
      "", "", "", " class=\"a\"", " id=x", " title='>'", " a", "/", " type=hidden", " type=text",
      " color=red", " face=x", " size=3", " encoding=\"text/html\"", " encoding=application/xhtml+xml",
      " x=\"<b>\"", " a b=c"};
  static constexpr std::string_view kOthers[] = {
      "a", "b c", " ", "\n", "\t", "\r\n", "x&amp;y", "&nbsp;", "&lt;p&gt;", "\xC3\xA9", "\xE8\xA3\xBD\xE5\x93\x81",
      "<", "a<b", "&#0;", "&", "&notin", "1 > 0", "<!-- c -->", "<!---->", "<!-- a < b -->", "<!--x--!>",
      "<!-->", "<!--->", "<!--", "<!-- never closed", "<!DOCTYPE html>", "<!doctype x>", "<!x>",
      "<?php x ?>", "</ >", "< p>", "<3", "</>", "<![CDATA[ x ]]>", "<!--<script>", "-->", "</script >",
      "</SCRIPT>", "</style", "</textarea>", "</x y>", "<p", "<div class=", std::string_view("\0", 1)};
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < count; ++i) {
    std::string& piece = pieces.emplace_back();
    switch (pick(4)) {
      case 0:
      case 1:
        piece += '<';
        piece += kTags[pick(std::size(kTags))];
        piece += kAttributes[pick(std::size(kAttributes))];
        piece += '>';
        break;
      case 2:
        piece += "</";
        piece += kTags[pick(std::size(kTags))];
        piece += '>';
        break;
      default:
        piece += kOthers[pick(std::size(kOthers))];
    }
  }
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p;
  return out;
}

// The failing page with as many pieces taken out as still leave it failing,
// so that the report shows the few pieces that matter.
std::string smallest_failing(std::vector<std::string> pieces) {
  const auto fails = [](const std::string& page) { return html_to_text(page) != markup_text(page); };
  for (bool shrunk = true; shrunk;) {
    shrunk = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      auto fewer = pieces;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      if (fails(joined(fewer))) {
        pieces = std::move(fewer);
        shrunk = true;
        --i;
      }
    }
  }
  return joined(pieces);
}

TEST(HtmlGuard, RewriteKeepsTheTextOfGeneratedPages) {
  // Fixed seeds: a failure is the same page on every run.
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    const auto pieces = page_pieces(seed, 1 + seed % 60);
    const std::string page = joined(pieces);
    if (html_to_text(page) != markup_text(page)) {
      const std::string smallest = smallest_failing(pieces);
      ADD_FAILURE() << "seed " << seed << ": the rewrite changes the text of\n" << smallest << "\nrewritten as\n"
                    << bound_markup(smallest) << "\nguarded text: " << ::testing::PrintToString(html_to_text(smallest))
                    << "\nparser's text: " << ::testing::PrintToString(markup_text(smallest));
    }
  }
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
