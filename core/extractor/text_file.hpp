// Reading a TXT or HTML document whole as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"
#include "core/extractor/kind.hpp"

namespace vormell::extractor {

// The file's bytes, which must be valid UTF-8 ("stream did not contain valid
// UTF-8" otherwise); a read failure gives the system's text. Reading stops at
// the kind's size limit, so a file that grew since it was measured (or a
// device behind a link) cannot take more memory than the limit allows.
[[nodiscard]] Result<std::string> read_text_file(const std::string& path, InputKind kind);

// The same for a document held in memory: `bytes` itself, once it is found
// to be valid UTF-8.
[[nodiscard]] Result<std::string_view> text_of_bytes(std::string_view bytes);

}  // namespace vormell::extractor
