/*
 * Checks html_to_text, which turns an HTML string into plain text, against tables of inputs and
 * the exact text each must give. In the cases, a block element puts a line break before and after
 * its text, and a run of text is followed by a space. Table rows become tab-separated lines, and
 * some elements give nothing at all. Further cases check that very deep nesting still keeps its
 * text and that broken markup is repaired rather than refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/extractor/html.hpp"

namespace vormell::extractor {
namespace {

// Taking "<p>Hello</p>" as an example, the result is "\nHello \n". The leading spaces of a
// paragraph's first line are trimmed, but later lines keep their indentation. Entities are
// decoded, and &nbsp; becomes the UTF-8 bytes of U+00A0. Full-width spaces at the edges are
// trimmed, while an empty input or a frameset gives "".
TEST(HtmlText, WalkGivesLinesSpacesAndTabs) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<body><p>Hello</p></body>", "\nHello \n"},
      {"<p>Hello<br><br>World</p>", "\nHello \nWorld \n"},
      {"<p>a</p><p>b</p>", "\na \nb \n"},
      {"<div><div><p>deep</p></div></div>", "\ndeep \n"},
      {"<p>H<sub>2</sub>O</p>", "\nH 2 O \n"},
      {"<span>a</span><span>b</span>", "a b "},
      {"<p>  line one\n   line two  </p>", "\nline one\n   line two \n"},
      {"<p>x&amp;y&nbsp;&lt;z&gt;</p>", "\nx&y\xC2\xA0<z> \n"},
      {"<ul><li>one</li><li>two</li></ul>", "\none \ntwo \n"},
      {"<h1>T</h1><hr><pre>code</pre>", "\nT \ncode \n"},
      {"<p>a<!-- note -->b</p>", "\na b \n"},
      {"<P CLASS=x>Upper</P>", "\nUpper \n"},
      {"<p>\xE3\x80\x80\xE5\x85\xA8\xE8\xA7\x92\xE3\x80\x80</p>", "\n\xE5\x85\xA8\xE8\xA7\x92 \n"},
      // Text standing directly in the body is content too.
      {"<body>Product: X<br>CAS 64-17-5</body>", "Product: X \nCAS 64-17-5 "},
      {"<body>before<div>in</div>after</body>", "before \nin \nafter "},
      {"just text", "just text "},
      {"", ""},
      {"<frameset><frame src=a></frameset>", ""},
  };
  // Every case runs under one test, so the message names the input that failed.
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

// These elements are dropped together with their contents. Inside svg, a script is still dropped,
// but the text of a text element is kept.
TEST(HtmlText, SkippedElementsGiveNothing) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>a<script>var x = 1;</script>b</p>", "\na b \n"},
      {"<p>a<style>p{}</style><noscript>enable js</noscript></p>", "\na \n"},
      {"<article><header>Site</header><p>body</p><footer>(c)</footer></article>", "\nbody \n"},
      {"<nav><a href=/>Home</a></nav><p>x</p>", "\nx \n"},
      {"<head><title>T</title><script>s()</script></head><body><p>x</p></body>", "\nx \n"},
      {"<p>a<template><p>hidden</p></template></p>", "\na \n"},
      {"<p>a<svg><script>bad()</script><text>pic</text></svg></p>", "\na pic \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

// Inside a table, empty or whitespace-only cells and rows give no tab or line. Paragraphs in a
// cell join with no break, a caption gives nothing, and a script's text in a cell is kept, as
// "as\n" shows.
TEST(HtmlText, TableRowsBecomeTabSeparatedLines) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<table><tr><th>A</th><th>B</th></tr><tr><td></td><td>C</td></tr></table>", "A\tB\nC\n"},
      {"<p>x</p><table><tr><td>1</td></tr></table>", "\nx \n1\n"},
      {"<span>x</span><table><tr><td>1</td></tr></table>", "x 1\n"},
      {"<table><tr><td><p>A</p><p>B</p></td></tr></table>", "AB\n"},
      {"<table><tr><td> A <b>b</b>\n c </td></tr></table>", "A b\n c\n"},
      {"<table><tr><td> </td><td>\n</td></tr><tr><td>z</td></tr></table>", "z\n"},
      {"<table><caption>Cap</caption><tr><td>v</td></tr></table>", "v\n"},
      {"<table><tr><td>Ethanol</td><td>64-17-5</td><td>&gt;99 %</td></tr></table>",
       "Ethanol\t64-17-5\t>99 %\n"},
      // A nested table's rows come inside the outer row and again on their own.
      {"<table><tr><td>o<table><tr><td>i1</td><td>i2</td></tr></table></td></tr></table>",
       "oi1i2\ti1\ti2\ni1\ti2\n"},
      {"<table><tr><td>a<script>s</script></td></tr></table>", "as\n"},
      {"<div><table><tr><td>t</td></tr></table></div><p>after</p>", "\nt\nafter \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

// Only the innermost text is checked: the run must survive with its trailing space, whatever the
// output is around it.
TEST(HtmlText, DeepNestingNeitherCrashesNorLosesText) {
  // Deep enough to take a recursive walk or a recursive free past the stack.
  const struct {
    const char* open;
    int depth;
  } cases[] = {{"<span>", 600000}, {"<div>", 2000}, {"<b>", 20000}};
  for (const auto& c : cases) {
    std::string html;
    for (int i = 0; i < c.depth; ++i) html += c.open;
    html += "bottom";
    const auto text = html_to_text(html);
    EXPECT_NE(text.find("bottom "), std::string::npos) << c.open;
  }
}

// An unclosed p is closed by the next one, and a td with no tr still forms a row. Stray end tags
// are ignored, a U+FFFD character passes through, and bare angle brackets are treated as text.
TEST(HtmlText, MalformedMarkupIsRepairedNotRefused) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>unclosed<p>next", "\nunclosed \nnext \n"},
      {"<table><td>no row tag", "no row tag\n"},
      {"</p></div>stray", "stray "},
      {"<p>a\xEF\xBF\xBD" "b</p>", "\na\xEF\xBF\xBD" "b \n"},
      {"<<<>>>", "<<<>>> "},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace vormell::extractor
