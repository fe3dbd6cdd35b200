// Writers of value trees: compact text (no blanks) and the printed layout
// (two spaces per level, one element or member per line).
#pragma once

#include <cstddef>
#include <string>

#include "core/json/value.hpp"

namespace vormell::json {

void write_compact(const Value& value, std::string& out);
std::string to_compact(const Value& value);
std::string to_pretty(const Value& value);
// Appends `value` in the printed layout as if it stood `depth` levels deep:
// its inner lines indented by that many levels more.
void write_pretty(const Value& value, std::string& out, std::size_t depth);

}  // namespace vormell::json
