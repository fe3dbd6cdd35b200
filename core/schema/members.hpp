// The member readers that do not depend on a record type: strict scalars and
// lists of text, and the tolerant readers of texts, on both routes.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

#include "core/base/cancel.hpp"
#include "core/json/cursor.hpp"
#include "core/json/value.hpp"
#include "core/schema/record.hpp"

namespace vormell::schema {

using json::JsonError;
using json::JsonResult;

// Where the texts read at `in` take their memory: the cursor's arena, else
// the heap.
inline std::pmr::memory_resource* text_memory(const json::Cursor& in) {
  if (Arena* arena = in.arena()) return arena;
  return std::pmr::get_default_resource();
}

// The expected text of the two tolerant text readers' type errors.
inline constexpr std::string_view kTextOrLines = "a string, an array of strings, or null";

// From JSON text: the literal null gives absent, anything else is read
// strictly as the kind.
[[nodiscard]] JsonResult<std::optional<Text>> read_optional_text(json::Cursor& in);
// The same into a record's member in place; on failure `out` is left as it was.
[[nodiscard]] std::optional<JsonError> read_optional_text(json::Cursor& in, std::optional<Text>& out);
[[nodiscard]] JsonResult<std::optional<double>> read_optional_number(json::Cursor& in);
[[nodiscard]] JsonResult<std::optional<bool>> read_optional_flag(json::Cursor& in);
[[nodiscard]] JsonResult<std::optional<std::int64_t>> read_optional_integer(json::Cursor& in);
[[nodiscard]] JsonResult<std::optional<TextList>> read_optional_text_list(json::Cursor& in);

// From a parsed value, which the reader takes over.
[[nodiscard]] JsonResult<std::optional<Text>> read_optional_text(json::Value value);
[[nodiscard]] JsonResult<std::optional<double>> read_optional_number(json::Value value);
[[nodiscard]] JsonResult<std::optional<bool>> read_optional_flag(json::Value value);
[[nodiscard]] JsonResult<std::optional<std::int64_t>> read_optional_integer(json::Value value);
[[nodiscard]] JsonResult<std::optional<TextList>> read_optional_text_list(json::Value value);

// The lines joined by line feeds, in the list's memory.
Text join_lines(const TextList& lines);

// Tolerant readers of texts, on both routes.
[[nodiscard]] JsonResult<std::optional<Text>> string_or_joined_lines(json::Cursor& in);
[[nodiscard]] JsonResult<std::optional<Text>> string_or_joined_lines(json::Value value);
[[nodiscard]] JsonResult<std::optional<TextList>> string_or_list(json::Cursor& in);
[[nodiscard]] JsonResult<std::optional<TextList>> string_or_list(json::Value value);
// Never fails on the value's shape.
std::optional<TextList> string_or_mixed_list(json::Value value);
std::string value_to_text(const json::Object& object);

// What the reading of a cancelled call ends with: the call gives its
// cancellation in its place.
[[gnu::cold]] JsonError cancelled_reading();

// Whether a list's reading stops at its element `n` for the call's
// cancellation. A sheet's reading looks at every list's first element and
// every few thousand more, so lists of many short lists are looked at too. A
// model answer's loose reading reads on: its reader would take the stop for a
// shape to read through the answer's tree, which takes longer than the rest
// of the reading.
[[nodiscard]] inline bool list_reading_cancelled(const json::Cursor& in, std::size_t n) {
  return !in.loose() && cancelled_at(n);
}

// Reads `[ ... ]` at the cursor (blanks skipped, `[` next), each element by
// `element`, within one nesting level; the closing bracket is taken.
template <class Element>
[[nodiscard]] std::optional<JsonError> read_sequence(json::Cursor& in, Element&& element) {
  if (auto e = in.enter()) return e;
  bool first = true;
  while (true) {
    auto more = in.next_element(first);
    if (!more) {
      in.leave();
      return more.error();
    }
    if (!*more) break;
    if (auto e = element()) {
      in.leave();
      in.close_quietly(']');
      in.place(*e);
      return e;
    }
  }
  in.leave();
  return in.end_array();
}

}  // namespace vormell::schema
