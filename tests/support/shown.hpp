// A record as the tests show it: the compact writer's text with every
// object's keys in byte order and empty values kept, so that a case can
// state a record in one line whatever order its table has.
#pragma once

#include <cstdlib>
#include <string>

#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record.hpp"

namespace vormell::testing {

template <class R>
json::Value tree_of(const R& record) {
  std::string text;
  schema::write(record, text);
  auto tree = json::parse(text);
  if (!tree) std::abort();  // the writer's own text always reads
  return std::move(*tree);
}

template <class R>
std::string shown(const R& record) {
  return json::to_compact(tree_of(record));
}

// The printed writer's text of a record, "{}" when nothing is left of it.
template <class R>
std::string printed(const R& record) {
  std::string out;
  if (!schema::write_printed(record, out)) out = "{}";
  return out;
}

}  // namespace vormell::testing
