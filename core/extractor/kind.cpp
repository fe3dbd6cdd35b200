#include "core/extractor/kind.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/base/ascii.hpp"
#include "core/base/unicode.hpp"

namespace vormell::extractor {

namespace {

constexpr std::array<std::pair<std::string_view, InputKind>, 8> kExtensions = {{
    {"pdf", InputKind::Pdf},
    {"docx", InputKind::Docx},
    {"txt", InputKind::Txt},
    {"xls", InputKind::Spreadsheet},
    {"xlsx", InputKind::Spreadsheet},
    {"xlsm", InputKind::Spreadsheet},
    {"htm", InputKind::Html},
    {"html", InputKind::Html},
}};

// The extension of the last path component: the text after its last ".",
// none for a component without a dot or a dot-file such as ".pdf".
std::optional<std::string_view> extension_of(std::string_view path) {
  // A trailing "/" or "/." names the same component as the path without it.
  for (;;) {
    if (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    else if (path.size() > 2 && path.ends_with("/.")) path.remove_suffix(2);
    else break;
  }
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // "." and ".." are directory names, not names with an extension.
  if (name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

[[nodiscard]] Result<InputKind> kind_of_extension(std::optional<std::string_view> extension) {
  if (!extension) return fail(ConvertError::unsupported_format("(no extension)"));
  std::string lowered = ascii::to_lower(*extension);
  for (const auto& [name, kind] : kExtensions)
    if (name == lowered) return kind;
  return fail(ConvertError::unsupported_format(std::move(lowered)));
}

}  // namespace

[[nodiscard]] Result<InputKind> detect_input_kind(std::string_view path) {
  if (path.starts_with("http://") || path.starts_with("https://")) return InputKind::Url;
  return kind_of_extension(extension_of(path));
}

[[nodiscard]] Result<InputKind> detect_input_kind_of_suffix(std::string_view suffix) {
  return kind_of_extension(suffix.empty() ? std::nullopt : std::optional(suffix.substr(1)));
}

[[nodiscard]] Result<InputKind> detect_input_kind_of_path(std::string_view path) {
  if (!unicode::is_valid_utf8(path)) return fail(ConvertError::unsupported_format("(invalid path)"));
  return detect_input_kind(path);
}

}  // namespace vormell::extractor
