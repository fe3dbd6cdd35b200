// The last step of every route: empty values pruned, the tree printed.
#pragma once

#include <string>

#include "core/json/value.hpp"

namespace vormell::converter {

// Drops, children before parents, every element and member that is null, a
// blank string, an empty array or an empty object. The root always stays;
// for a cancelled call, whose result is thrown away, it is null.
json::Value prune_empty_values(json::Value value);

// Two spaces per level, one element or member per line, no final line feed.
std::string to_pretty_json(const json::Value& value);

}  // namespace vormell::converter
