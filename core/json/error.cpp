/*
 * Gives each failure family its message and a failure its shown text. The syntax families each map
 * to one constant string. The data and memory families map to an empty view, because the readers
 * that find those faults build their own message.
 */
#include "core/json/error.hpp"

namespace vormell::json {

std::string_view fixed_text(JsonErrorCode code) noexcept {
  using enum JsonErrorCode;
  // Every enumerator is named and there is no default. The data and memory families fall through
  // together to the empty result below.
  switch (code) {
    case EofInValue: return "EOF while parsing a value";
    case EofInList: return "EOF while parsing a list";
    case EofInObject: return "EOF while parsing an object";
    case EofInString: return "EOF while parsing a string";
    case ExpectedValue: return "expected value";
    case ExpectedIdent: return "expected ident";
    case ExpectedColon: return "expected `:`";
    case ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case KeyMustBeString: return "key must be a string";
    case TrailingComma: return "trailing comma";
    case TrailingCharacters: return "trailing characters";
    case InvalidNumber: return "invalid number";
    case NumberOutOfRange: return "number out of range";
    case InvalidEscape: return "invalid escape";
    case InvalidUnicodeCodePoint: return "invalid unicode code point";
    case LoneLeadingSurrogate: return "lone leading surrogate in hex escape";
    case UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case ControlCharacterInString: return "control character (\\u0000-\\u001F) found while parsing a string";
    case RecursionLimitExceeded: return "recursion limit exceeded";
    case InvalidType:
    case InvalidValue:
    case InvalidLength:
    case DuplicateField:
    case MissingField:
    case OverBudget: break;
  }
  // Reached by the data and memory families, or by a code outside the enum. JsonError::of would
  // then carry an empty message.
  return {};
}

std::string JsonError::text() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace vormell::json
