#include "core/extractor/text_file.hpp"

#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"

namespace vormell::extractor {

[[nodiscard]] Result<std::string> read_text_file(const std::string& path, InputKind kind) {
  auto bytes = read_regular_file(path, kind);
  if (!bytes) return fail(ConvertError::extraction(std::move(bytes.error().text)));
  if (auto text = text_of_bytes(*bytes); !text) return fail(std::move(text.error()));
  return std::move(*bytes);
}

[[nodiscard]] Result<std::string_view> text_of_bytes(std::string_view bytes) {
  if (!unicode::is_valid_utf8(bytes)) return fail(ConvertError::extraction("stream did not contain valid UTF-8"));
  return bytes;
}

}  // namespace vormell::extractor
