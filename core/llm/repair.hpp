// Repairs of malformed model answers. Models wrap JSON in code fences, stop
// at the token cap in the middle of a text, leave trailing commas, put
// unescaped quotes inside texts, close an array twice or forget the comma
// between two records; each repair here mends one of these faults and never
// fails. `normalize_loose_values` then rewrites a few loose value shapes into
// the shapes the records expect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.hpp"
#include "core/schema/loose.hpp"

namespace vormell::llm {

// Trimmed, without a leading "```json" or "```" fence (and the spaces and
// line breaks after it) and without a trailing "```".
std::string strip_code_fences(std::string_view text);
// The same of a text known to be UTF-8, in place.
std::string_view without_code_fences(std::string_view text);

// Drops commas that stand before a closing bracket or brace (outside texts),
// then closes an open text and every open array and object at the end.
std::string repair_json(std::string_view text);

// Escapes a quote inside a text unless what follows it (past spaces and tabs)
// shows that it ends the text.
std::string escape_inner_quotes(std::string_view text);

// Drops a closing square bracket that closes nothing open. The second form
// sets `dropped_after_non_ascii` when one it dropped stood after a byte past
// ASCII, so that the bytes on either side of it might now form a character.
std::string drop_unmatched_brackets(std::string_view text);
std::string drop_unmatched_brackets(std::string_view text, bool& dropped_after_non_ascii);

// Puts a comma between a closing bracket or brace and an opening one.
std::string insert_missing_commas(std::string_view text);

// drop_unmatched_brackets(insert_missing_commas(text)), in one pass.
std::string insert_commas_and_drop_brackets(std::string_view text);
std::string insert_commas_and_drop_brackets(std::string_view text, bool& dropped_after_non_ascii);

// The loose value shapes are the records' own rules (core/schema/loose.hpp).
using schema::loose_value_text;
using schema::normalize_loose_values;

}  // namespace vormell::llm
