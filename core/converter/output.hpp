// The last step of every route: the data sheet printed straight from its
// records (no tree of it), and long arrays (warnings, findings) printed into
// pieces element by element. The tree writer and its prune stay for a tree
// wanted where its size is no matter; every writer here that a cancelled call
// stops says so, and the route then gives the cancellation error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/cancel.hpp"
#include "core/base/error.hpp"
#include "core/base/pieced_text.hpp"
#include "core/json/value.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

// `outcome`, or `ConvertError::cancelled()` when the call was cancelled: what
// every route of a cancelled call gives, whatever its steps had done, and
// never the part a writer had when the cancellation stopped it short. A
// step of a room that the cancellation stopped with an error of that room's
// own (a program killed) is no cancellation to it.
template <class T>
[[nodiscard]] Result<T> unless_cancelled(Result<T> outcome) {
  if (cancelled()) return fail(ConvertError::cancelled());
  return outcome;
}

// Drops, children before parents, every element and member that is null, a
// blank string, an empty array or an empty object. The root always stays;
// for a cancelled call, whose result is thrown away, it is null.
json::Value prune_empty_values(json::Value value);

// Two spaces per level, one element or member per line, no final line feed.
std::string to_pretty_json(const json::Value& value);

// The data sheet as every route gives it: the text of
// to_pretty_json(prune_empty_values(schema::write(sheet))), printed straight
// from the records without the tree, which for a sheet of millions of
// entries would cost several times the sheet. For a cancelled call, whose
// printing may have stopped short, the cancellation error.
[[nodiscard]] Result<std::string> sheet_json(const schema::SdsRoot& sheet);

// An array of `count` elements printed into `out` as if it stood `depth`
// levels deep, `element(text, i)` appending element i (itself at depth + 1)
// to `text`: millions of elements go without a tree of them, each written
// whole into one piece. False when the call was cancelled, which stops it
// short, with what it had written left in `out`.
template <class Element>
[[nodiscard]] bool append_printed_array(PiecedText& out, std::size_t count, std::size_t depth, Element&& element) {
  if (count == 0) {
    out.append("[]");
    return true;
  }
  std::string item = ",\n";  // the separator and indentation, then one element at a time
  item.append(2 * (depth + 1), ' ');
  const std::size_t lead = item.size();
  out.append("[");
  for (std::size_t i = 0; i < count; ++i) {
    if (cancelled_at(i)) return false;
    item.resize(lead);
    element(item, i);
    out.append(std::string_view(item).substr(i == 0 ? 1 : 0));
  }
  std::string close = "\n";
  close.append(2 * depth, ' ');
  out.append(close += ']');
  return true;
}

}  // namespace vormell::converter
