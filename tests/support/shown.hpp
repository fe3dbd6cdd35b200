// A record as the tests show it: the tree writer's value in compact text
// (keys in byte order, empty values kept), so that a case can state a record
// in one line whatever order its table has; and the printed writer's text.
#pragma once

#include <string>

#include "core/json/write.hpp"
#include "core/schema/record.hpp"

namespace vormell::testing {

template <class R>
std::string shown(const R& record) {
  return json::to_compact(schema::write(record));
}

// The printed writer's text of a record, "{}" when nothing is left of it.
template <class R>
std::string printed(const R& record) {
  std::string out;
  if (!schema::write_printed(record, out)) out = "{}";
  return out;
}

}  // namespace vormell::testing
