// Writers of value trees: compact text (no blanks) and the printed layout
// (two spaces per level, one element or member per line).
#pragma once

#include <string>

#include "core/json/value.hpp"

namespace vormell::json {

void write_compact(const Value& value, std::string& out);
std::string to_compact(const Value& value);
std::string to_pretty(const Value& value);

}  // namespace vormell::json
