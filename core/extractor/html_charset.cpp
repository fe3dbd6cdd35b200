#include "core/extractor/html_charset.hpp"

#include <cstddef>
#include <optional>

#include "core/base/ascii.hpp"
#include "core/base/charset.hpp"
#include "core/base/unicode.hpp"

namespace vormell::extractor {
namespace {

// Browsers look for a <meta> declaration this far into a document.
constexpr std::size_t kPrescanBytes = 1024;

bool starts_with_ignoring_case(std::string_view s, std::size_t at, std::string_view prefix) {
  return s.size() - at >= prefix.size() && ascii::equals_ignoring_case(s.substr(at, prefix.size()), prefix);
}

// The label a byte-order mark stands for, and the mark's length.
struct Bom {
  std::string_view label;
  std::size_t size = 0;
};
Bom bom_of(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {"utf-8", 3};
  if (bytes.starts_with("\xFF\xFE")) return {"utf-16le", 2};
  if (bytes.starts_with("\xFE\xFF")) return {"utf-16be", 2};
  return {};
}

// An attribute of a tag, read as a browser's pre-scan reads it: names and
// values lower-cased, a value quoted or up to white space or ">".
struct Attribute {
  std::string name;
  std::string value;
};

std::optional<Attribute> next_attribute(std::string_view s, std::size_t& at) {
  while (at < s.size() && (ascii::is_space(s[at]) || s[at] == '/')) ++at;
  if (at >= s.size() || s[at] == '>') return std::nullopt;
  Attribute a;
  // The first character may be "=", which then belongs to the name.
  do {
    a.name += ascii::to_lower(s[at++]);
  } while (at < s.size() && s[at] != '=' && s[at] != '/' && s[at] != '>' && !ascii::is_space(s[at]));
  while (at < s.size() && ascii::is_space(s[at])) ++at;
  if (at >= s.size() || s[at] != '=') return a;
  ++at;
  while (at < s.size() && ascii::is_space(s[at])) ++at;
  if (at >= s.size()) return a;
  if (s[at] == '"' || s[at] == '\'') {
    const char quote = s[at++];
    while (at < s.size() && s[at] != quote) a.value += ascii::to_lower(s[at++]);
    if (at < s.size()) ++at;
  } else {
    while (at < s.size() && s[at] != '>' && !ascii::is_space(s[at])) a.value += ascii::to_lower(s[at++]);
  }
  return a;
}

// The label after "charset=" in the content of an http-equiv declaration.
std::string charset_in_content(std::string_view content) {
  std::size_t at = 0;
  while (true) {
    const std::size_t found = content.find("charset", at);
    if (found == std::string_view::npos) return {};
    at = found + 7;
    while (at < content.size() && ascii::is_space(content[at])) ++at;
    if (at < content.size() && content[at] == '=') break;
  }
  ++at;
  while (at < content.size() && ascii::is_space(content[at])) ++at;
  if (at >= content.size()) return {};
  if (content[at] == '"' || content[at] == '\'') {
    const std::size_t end = content.find(content[at], at + 1);
    if (end == std::string_view::npos) return {};
    return std::string(content.substr(at + 1, end - at - 1));
  }
  std::size_t end = at;
  while (end < content.size() && content[end] != ';' && !ascii::is_space(content[end])) ++end;
  return std::string(content.substr(at, end - at));
}

// The label of a <meta> tag whose attributes start at `at`; `at` ends past
// the tag.
std::string meta_charset(std::string_view s, std::size_t& at) {
  bool pragma = false, need_pragma = false, seen_charset = false, seen_content = false, seen_pragma = false;
  std::string label;
  while (auto a = next_attribute(s, at)) {
    if (a->name == "http-equiv" && !seen_pragma) {
      seen_pragma = true;
      pragma = a->value == "content-type";
    } else if (a->name == "content" && !seen_content) {
      seen_content = true;
      if (label.empty()) {
        label = charset_in_content(a->value);
        need_pragma = !label.empty();
      }
    } else if (a->name == "charset" && !seen_charset) {
      seen_charset = true;
      label = a->value;
      need_pragma = false;
    }
  }
  if (at < s.size()) ++at;  // the ">"
  if (label.empty() || (need_pragma && !pragma)) return {};
  // A page that could be read this far as ASCII is not in UTF-16.
  const std::string_view name = charset::iconv_name_for_label(label);
  if (name == "UTF-16LE" || name == "UTF-16BE") return "utf-8";
  return label;
}

// The first <meta> declaration of a known set in the document's head bytes;
// comments and other tags are stepped over whole, so that a declaration in a
// comment or an attribute value does not count.
std::string prescan(std::string_view html) {
  const std::string_view s = html.substr(0, kPrescanBytes);
  std::size_t at = 0;
  while (at < s.size()) {
    if (s[at] != '<') {
      ++at;
    } else if (s.compare(at, 4, "<!--") == 0) {
      const std::size_t end = s.find("-->", at + 2);
      if (end == std::string_view::npos) return {};
      at = end + 3;
    } else if (starts_with_ignoring_case(s, at, "<meta") && at + 5 < s.size() &&
               (ascii::is_space(s[at + 5]) || s[at + 5] == '/')) {
      at += 5;
      std::string label = meta_charset(s, at);
      if (!label.empty() && charset::is_known_label(label)) return label;
    } else if (at + 1 < s.size() &&
               (ascii::is_alpha(s[at + 1]) || (s[at + 1] == '/' && at + 2 < s.size() && ascii::is_alpha(s[at + 2])))) {
      // Another tag: its name, then its attributes.
      ++at;
      while (at < s.size() && !ascii::is_space(s[at]) && s[at] != '>') ++at;
      while (next_attribute(s, at)) {
      }
      if (at < s.size()) ++at;
    } else if (s.compare(at, 2, "<!") == 0 || s.compare(at, 2, "</") == 0 || s.compare(at, 2, "<?") == 0) {
      const std::size_t end = s.find('>', at + 2);
      if (end == std::string_view::npos) return {};
      at = end + 1;
    } else {
      ++at;
    }
  }
  return {};
}

}  // namespace

std::string media_type_of(std::string_view content_type) {
  return ascii::to_lower(ascii::trim(content_type.substr(0, content_type.find(';'))));
}

std::string content_type_charset(std::string_view content_type) {
  std::size_t at = content_type.find(';');
  while (at != std::string_view::npos) {
    ++at;
    const std::size_t end = content_type.find(';', at);
    const std::string_view parameter = content_type.substr(at, end == std::string_view::npos ? end : end - at);
    at = end;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos || !ascii::equals_ignoring_case(ascii::trim(parameter.substr(0, equals)), "charset"))
      continue;
    std::string_view value = ascii::trim(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return {};
}

std::string declared_html_charset(std::string_view html, std::string_view content_type) {
  if (const Bom bom = bom_of(html); bom.size > 0) return std::string(bom.label);
  std::string header = content_type_charset(content_type);
  if (!header.empty() && charset::is_known_label(header)) return header;
  return prescan(html);
}

std::string decode_html(std::string_view html, std::string_view content_type) {
  const std::string label = declared_html_charset(html, content_type);
  html.remove_prefix(bom_of(html).size);
  return charset::decode_labelled(html, label);
}

}  // namespace vormell::extractor
