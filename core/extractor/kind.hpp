// The kind of an input document, decided from its path alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell::extractor {

enum class InputKind : std::uint8_t { Pdf, Docx, Txt, Spreadsheet, Html, Url };

// "http://..." and "https://..." (case-sensitive) are URLs; otherwise the
// ASCII-lowered extension of the last path component decides. An unknown
// extension fails with `UnsupportedFormat` naming it, a missing one with
// "(no extension)".
[[nodiscard]] Result<InputKind> detect_input_kind(std::string_view path);

// As `detect_input_kind`, for a name's suffix alone: "" (no extension) or "."
// and the extension, as the in-memory route takes it from the caller's name.
[[nodiscard]] Result<InputKind> detect_input_kind_of_suffix(std::string_view suffix);

// As `detect_input_kind`, for a path that may not be valid UTF-8: such a path
// fails with `UnsupportedFormat` "(invalid path)".
[[nodiscard]] Result<InputKind> detect_input_kind_of_path(std::string_view path);

}  // namespace vormell::extractor
