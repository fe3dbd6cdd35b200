// The failure value of every JSON reading operation.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace vormell::json {

// A message and, on the text route, where it was found. Line 0 means "not
// placed yet": the record that holds the failing member places it when it
// has taken its own closing bracket.
struct JsonError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  bool placed() const { return line != 0; }
  // The message alone while unplaced, else with " at line L column C".
  std::string text() const;
};

template <class T>
using JsonResult = std::expected<T, JsonError>;

inline std::unexpected<JsonError> json_fail(std::string message) {
  return std::unexpected(JsonError{std::move(message)});
}

}  // namespace vormell::json
