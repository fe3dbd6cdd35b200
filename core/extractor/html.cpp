#include "core/extractor/html.hpp"

#include <gumbo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/unicode.hpp"
#include "core/extractor/html_guard.hpp"

namespace vormell::extractor {
namespace {

enum class ElementClass { Skipped, Table, Block, Inline };

ElementClass class_of(const GumboNode* node) {
  // Template contents are inert markup, not part of the page's text.
  if (node->type == GUMBO_NODE_TEMPLATE) return ElementClass::Skipped;
  switch (node->v.element.tag) {
    case GUMBO_TAG_NAV: case GUMBO_TAG_STYLE: case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_NOSCRIPT:
      return ElementClass::Skipped;
    case GUMBO_TAG_TABLE:
      return ElementClass::Table;
    case GUMBO_TAG_P: case GUMBO_TAG_LI: case GUMBO_TAG_DT: case GUMBO_TAG_DD:
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4:
    case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_BR: case GUMBO_TAG_HR:
    case GUMBO_TAG_DIV: case GUMBO_TAG_PRE: case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_BLOCKQUOTE:
      return ElementClass::Block;
    default:
      return ElementClass::Inline;
  }
}

bool is_element(const GumboNode* n) { return n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE; }
bool is_text(const GumboNode* n) {
  return n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA;
}
bool has_tag(const GumboNode* n, GumboTag tag) {
  return n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == tag;
}

const GumboVector& children_of(const GumboNode* n) {
  return n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
}

// A row repeats the cells of the tables nested in its cells, and a cell's
// text holds theirs, so each level of nesting copies the levels below once
// more. Beyond this many levels below a row nothing is repeated in it (those
// rows still come out as rows of their own), which keeps the output within a
// constant multiple of the document.
constexpr int kRepeatedTableLevels = 3;

// Visits the descendants of `root` in document order, without recursion
// (documents nest as deep as their author likes), telling each one how many
// tables stand between it and `root`, `tables_above` included; tables nested
// deeper than `max_tables` are not entered.
template <class Visit>
void for_each_descendant(const GumboNode* root, int tables_above, int max_tables, Visit&& visit) {
  struct Item {
    const GumboNode* node;
    int tables;
  };
  std::vector<Item> stack;
  const auto push_children = [&](const GumboNode* n, int tables) {
    const auto& kids = children_of(n);
    for (unsigned i = kids.length; i-- > 0;) stack.push_back({static_cast<const GumboNode*>(kids.data[i]), tables});
  };
  push_children(root, tables_above);
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    visit(item.node, item.tables);
    if (item.node->type != GUMBO_NODE_ELEMENT) continue;
    const int tables = item.tables + (item.node->v.element.tag == GUMBO_TAG_TABLE ? 1 : 0);
    if (tables <= max_tables) push_children(item.node, tables);
  }
}

template <class Visit>
void for_each_descendant(const GumboNode* root, Visit&& visit) {
  for_each_descendant(root, 0, std::numeric_limits<int>::max(), [&](const GumboNode* n, int) { visit(n); });
}

void append_line_break(std::string& out) {
  if (!out.ends_with('\n')) out += '\n';
}

void append_table_rows(const GumboNode* table, std::string& out, std::size_t limit) {
  for_each_descendant(table, [&](const GumboNode* row) {
    if (!has_tag(row, GUMBO_TAG_TR) || out.size() > limit) return;
    std::vector<std::string> cells;
    for_each_descendant(row, 0, kRepeatedTableLevels, [&](const GumboNode* cell, int tables) {
      if (!has_tag(cell, GUMBO_TAG_TD) && !has_tag(cell, GUMBO_TAG_TH)) return;
      std::string text;
      for_each_descendant(cell, tables, kRepeatedTableLevels, [&](const GumboNode* n, int) {
        if (is_text(n)) text += n->v.text.text;
      });
      const auto trimmed = unicode::trim(text);
      if (!trimmed.empty()) cells.emplace_back(trimmed);
    });
    if (cells.empty()) return;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out += '\t';
      out += cells[i];
    }
    out += '\n';
  });
}

// `limit` bounds what repeated table cells may add: a page made of tables
// nested in tables would otherwise yield many times its own size.
void collect_html_text(const GumboNode* element, std::string& out, std::size_t limit) {
  struct Frame {
    const GumboNode* element;
    unsigned next;
    bool block;
  };
  std::vector<Frame> stack;
  const auto enter = [&](const GumboNode* e) {
    switch (class_of(e)) {
      case ElementClass::Skipped:
        return;
      case ElementClass::Table:
        append_table_rows(e, out, limit);
        return;
      case ElementClass::Block:
        append_line_break(out);
        stack.push_back({e, 0, true});
        return;
      case ElementClass::Inline:
        stack.push_back({e, 0, false});
        return;
    }
  };
  enter(element);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const auto& kids = top.element->v.element.children;
    if (top.next == kids.length) {
      if (top.block) append_line_break(out);
      stack.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(kids.data[top.next++]);
    if (is_text(child)) {
      const auto trimmed = unicode::trim(child->v.text.text);
      if (!trimmed.empty()) {
        out += trimmed;
        out += ' ';
      }
    } else if (is_element(child)) {
      enter(child);  // may grow the stack: `top` is not used after this
    }
  }
}

void* allocate(void*, std::size_t size) { return std::malloc(size); }
void deallocate(void*, void* p) { std::free(p); }

// The parsed tree. The library frees nodes by recursion, which a deeply
// nested document would take past the end of the stack; before freeing,
// every node is made a direct child of the document, so the recursion is one
// level deep. This relies on the library freeing a node's child array and
// then its children by the array's length, with the allocator given here.
class Document {
 public:
  explicit Document(std::string_view html) {
    options_ = kGumboDefaultOptions;
    options_.allocator = &allocate;
    options_.deallocator = &deallocate;
    options_.max_errors = 0;  // each kept error copies the open-element stack
    output_ = gumbo_parse_with_options(&options_, html.data(), html.size());
  }
  ~Document() {
    if (output_ == nullptr) return;
    flatten();
    gumbo_destroy_output(&options_, output_);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const GumboNode* root() const { return output_ ? output_->document : nullptr; }

 private:
  void flatten() {
    GumboNode* document = output_->document;
    std::vector<GumboNode*> all;  // template contents included, unlike the walks
    const auto add_children = [&](const GumboNode* parent) {
      const auto& kids = children_of(parent);
      for (unsigned k = 0; k < kids.length; ++k) all.push_back(static_cast<GumboNode*>(kids.data[k]));
    };
    add_children(document);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (is_element(all[i])) add_children(all[i]);
    }
    auto** data = static_cast<void**>(std::malloc(std::max<std::size_t>(all.size(), 1) * sizeof(void*)));
    if (data == nullptr) return;
    for (GumboNode* n : all) {
      if (is_element(n)) n->v.element.children.length = 0;
    }
    std::memcpy(data, all.data(), all.size() * sizeof(void*));
    auto& kids = document->v.document.children;
    std::free(kids.data);
    kids.data = data;
    kids.length = kids.capacity = static_cast<unsigned>(all.size());
  }

  GumboOptions options_;
  GumboOutput* output_ = nullptr;
};

// `page_size` is the size of the page as given, which bounds what repeated
// table cells may add.
std::string text_of(std::string_view markup, std::size_t page_size) {
  const Document document(markup);
  if (document.root() == nullptr) return {};
  const GumboNode* body = nullptr;
  for_each_descendant(document.root(), [&](const GumboNode* n) {
    if (body == nullptr && has_tag(n, GUMBO_TAG_BODY)) body = n;
  });
  std::string out;
  // The body is walked as an inline element: text standing directly in it
  // ("<body>Product: X<br>CAS 64-17-5</body>") is part of the page.
  if (body != nullptr) collect_html_text(body, out, 4 * page_size + (std::size_t{1} << 20));
  return out;
}

}  // namespace

std::string html_to_text(std::string_view html) { return text_of(bound_markup(html), html.size()); }

std::string markup_text(std::string_view html) { return text_of(html, html.size()); }

}  // namespace vormell::extractor
