// The last step of every route: the data sheet and other trees printed.
#pragma once

#include <string>

#include "core/json/value.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

// The data sheet as every route gives it: two spaces a level, keys in byte
// order, and nothing that is null, a blank text, or a list or record left
// with nothing ("{}" when nothing is left at all). Printed straight from the
// records: a tree of a sheet of millions of entries would cost several
// times the sheet. A cancelled call's text, which is thrown away, may stop
// short.
std::string sheet_json(const schema::SdsRoot& sheet);

// Two spaces per level, one element or member per line, no final line feed.
std::string to_pretty_json(const json::Value& value);

}  // namespace vormell::converter
