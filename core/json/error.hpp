// The failure value of every JSON reading operation.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace vormell::json {

// The family of a failure. Code that reacts to a failure asks its code, never
// its text. The syntax families have one fixed text each (`fixed_text`); the
// data families carry a text made from what was found and what was expected.
enum class JsonErrorCode : std::uint8_t {
  // Syntax.
  EofInValue,
  EofInList,
  EofInObject,
  EofInString,
  ExpectedValue,
  ExpectedIdent,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  KeyMustBeString,
  TrailingComma,
  TrailingCharacters,
  InvalidNumber,
  NumberOutOfRange,
  InvalidEscape,
  InvalidUnicodeCodePoint,
  LoneLeadingSurrogate,
  UnexpectedEndOfHexEscape,
  ControlCharacterInString,
  RecursionLimitExceeded,
  // Data: the text is made by the reader that found the fault.
  InvalidType,
  InvalidValue,
  InvalidLength,
  DuplicateField,
  MissingField,
  // Memory: the reading would build more than its budget (budget.hpp).
  OverBudget,
};

// The one text of a syntax family; empty for the data families.
std::string_view fixed_text(JsonErrorCode code) noexcept;

// A failure and, on the text route, where it was found. Line 0 means "not
// placed yet": the record that holds the failing member places it when it
// has taken its own closing bracket.
struct [[nodiscard]] JsonError {
  JsonErrorCode code;
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  // An unplaced failure of a syntax family, with its fixed text.
  static JsonError of(JsonErrorCode code) { return {code, std::string(fixed_text(code))}; }

  bool placed() const { return line != 0; }
  // The message alone while unplaced, else with " at line L column C".
  std::string text() const;
};

// A JSON step's result; `[[nodiscard]]` on the type, as `Result` has it.
template <class T>
class [[nodiscard]] JsonResult : public std::expected<T, JsonError> {
 public:
  using std::expected<T, JsonError>::expected;
  JsonResult() = default;
  JsonResult(std::expected<T, JsonError> base) : std::expected<T, JsonError>(std::move(base)) {}
};

inline std::unexpected<JsonError> json_fail(JsonErrorCode code, std::string message) {
  return std::unexpected(JsonError{code, std::move(message)});
}

}  // namespace vormell::json
