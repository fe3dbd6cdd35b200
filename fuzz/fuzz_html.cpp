// Any page given to the HTML reader: it must give a text, never crash, and
// the rewrite it parses must keep the parser's open elements shallow and its
// tags without attribute lists, whatever the markup.
#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/unicode.hpp"
#include "core/extractor/html.hpp"
#include "core/extractor/html_guard.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pages reach the reader as UTF-8: files are checked, downloads decoded.
  const std::string page =
      vormell::unicode::decode_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)vormell::extractor::html_to_text(page);

  const std::string rewritten = vormell::extractor::bound_markup(page);
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, rewritten.data(), rewritten.size());
  std::vector<std::pair<const GumboNode*, std::size_t>> stack{{output->document, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_DOCUMENT && node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
      continue;
    if (node->type != GUMBO_NODE_DOCUMENT) {
      if (depth > 2 * vormell::extractor::kMaxMarkupDepth + 8) std::abort();
      if (node->v.element.attributes.length > 1) std::abort();
    }
    const GumboVector& kids = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) stack.push_back({static_cast<const GumboNode*>(kids.data[i]), depth + 1});
  }
  gumbo_destroy_output(&options, output);
  return 0;
}
