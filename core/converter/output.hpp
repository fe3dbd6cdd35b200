// The last step of every route: empty values pruned, the tree printed.
#pragma once

#include <string>

#include "core/json/value.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

// Drops, children before parents, every element and member that is null, a
// blank string, an empty array or an empty object. The root always stays;
// for a cancelled call, whose result is thrown away, it is null.
json::Value prune_empty_values(json::Value value);

// Two spaces per level, one element or member per line, no final line feed.
std::string to_pretty_json(const json::Value& value);

// The data sheet as every route gives it: the text of
// to_pretty_json(prune_empty_values(schema::write(sheet))), printed straight
// from the records without the tree, which for a sheet of millions of
// entries would cost several times the sheet. A cancelled call's text, which
// is thrown away, may stop short.
std::string sheet_json(const schema::SdsRoot& sheet);

}  // namespace vormell::converter
