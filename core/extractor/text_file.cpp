#include "core/extractor/text_file.hpp"

#include "core/base/unicode.hpp"
#include "core/extractor/limits.hpp"

namespace vormell::extractor {

[[nodiscard]] Result<std::string> read_text_file(const std::string& path, InputKind kind) {
  auto bytes = read_regular_file(path, kind);
  if (!bytes) return fail(ConvertError::extraction(std::move(bytes.error().text)));
  if (!unicode::is_valid_utf8(*bytes)) return fail(ConvertError::extraction("stream did not contain valid UTF-8"));
  return std::move(*bytes);
}

}  // namespace vormell::extractor
