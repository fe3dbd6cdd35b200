// Any text given to the data-sheet reader: it must answer with a sheet or an
// error, never crash, hang or exhaust the stack. Beyond that, three promises
// are held on every input:
// - the two reading routes (the cursor over the text, and the parsed tree)
//   give the same sheet, or the same message without its position, wherever
//   they are meant to; where they are meant to differ, the difference must be
//   the intended one;
// - a sheet that reads, written out and read again, writes the same text
//   (for the compact table-order writer, the tree writer and the printed,
//   pruned output);
// - every text-route error has a place;
// - reading with the records (boxes, texts, lists of texts) in an arena, as validate_json does,
//   gives what the plain reading gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/arena.hpp"
#include "core/converter/output.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"
#include "tests/support/shown.hpp"

namespace {

using vormell::json::JsonError;
using vormell::json::JsonErrorCode;
using vormell::json::JsonResult;
using vormell::schema::SdsRoot;

// Two sheets are the same record when these texts are equal.
std::string shown(const SdsRoot& sheet) { return vormell::testing::shown(sheet); }

std::string table_order(const SdsRoot& sheet) {
  std::string out;
  vormell::schema::write(sheet, out);
  return out;
}

// How the keys of the text's objects stand: in ascending byte order
// everywhere (document order is then the tree's order), out of order, or
// with a key given twice in one object.
enum class Keys { Ascending, Unordered, Repeated };

// Walks one value of a text that is known to parse: counts the keys as
// written and notes whether each object gives them in ascending order.
void scan_keys(vormell::json::Cursor& in, std::size_t& count, bool& ascending) {
  auto c = in.peek_past_blanks();
  if (!c) return;
  if (*c != '[' && *c != '{') {
    (void)in.skip_value();
    return;
  }
  const bool object = *c == '{';
  if (in.enter()) return;
  bool first = true;
  std::optional<std::string> previous;
  while (true) {
    auto more = object ? in.next_entry(first) : in.next_element(first);
    if (!more || !*more) break;
    if (object) {
      auto key = in.key();
      if (!key) return;
      std::string name(*key);
      if (previous && name <= *previous) ascending = false;
      previous = std::move(name);
      ++count;
      if (in.colon()) return;
    }
    scan_keys(in, count, ascending);
  }
  in.leave();
  (void)(object ? in.end_object() : in.end_array());
}

std::size_t tree_keys(const vormell::json::Value& v) {
  std::size_t count = 0;
  if (v.is_array()) {
    for (const auto& e : v.as_array()) count += tree_keys(e);
  } else if (v.is_object()) {
    for (const auto& e : v.as_object().entries()) count += 1 + tree_keys(e.value);
  }
  return count;
}

// The tree holds each key of an object once, so fewer keys in the tree than
// in the text means a key was repeated.
Keys keys_of_text(std::string_view text, const vormell::json::Value& tree) {
  vormell::json::Cursor in(text);
  std::size_t count = 0;
  bool ascending = true;
  scan_keys(in, count, ascending);
  if (count != tree_keys(tree)) return Keys::Repeated;
  return ascending ? Keys::Ascending : Keys::Unordered;
}

// Too many elements for a record given as an array: the two routes say so
// in their own words.
bool extra_elements(const JsonError& text, const JsonError& tree) {
  return (text.code == JsonErrorCode::TrailingCharacters || text.code == JsonErrorCode::TrailingComma) &&
         tree.code == JsonErrorCode::InvalidLength && tree.message.ends_with(", expected fewer elements in array");
}

// The full promise: same sheet, or same message apart from its position
// (and apart from the wording of too many elements).
void same_answer(const JsonResult<SdsRoot>& text, const JsonResult<SdsRoot>& tree) {
  if (text.has_value() != tree.has_value()) std::abort();
  if (text) {
    if (shown(*text) != shown(*tree)) std::abort();
    return;
  }
  if (text.error().message == tree.error().message && text.error().code == tree.error().code) return;
  if (extra_elements(text.error(), tree.error())) return;
  std::abort();
}

// Written, read again and written again: the same text, for each writer.
void fixed_point(const SdsRoot& sheet) {
  const std::string compact = table_order(sheet);
  auto again = vormell::schema::read_sds(compact);
  if (!again || table_order(*again) != compact) std::abort();

  const std::string printed = vormell::testing::printed(sheet);
  auto from_printed = vormell::schema::read_sds(printed);
  if (!from_printed || vormell::testing::printed(*from_printed) != printed) std::abort();
  // Printed straight from the records: the tree's text once pruned and printed.
  if (printed != vormell::converter::to_pretty_json(vormell::converter::prune_empty_values(
                     vormell::schema::write(sheet))))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto by_text = vormell::schema::read_sds(text);
  if (by_text) {
    fixed_point(*by_text);
  } else if (!by_text.error().placed()) {
    std::abort();
  }
  {
    vormell::Arena arena;
    const auto in_arena = vormell::schema::read_sds(text, vormell::json::Utf8::Check, &arena);
    if (in_arena.has_value() != by_text.has_value()) std::abort();
    if (in_arena ? shown(*in_arena) != shown(*by_text) : in_arena.error().text() != by_text.error().text()) {
      std::abort();
    }
  }

  // The tree route needs the text parsed first. The parser has the nesting
  // allowance that the text route spends only on values it reads, so deep
  // values under unknown keys read on the text route and fail to parse.
  auto parsed = vormell::json::parse(text);
  if (!parsed) return 0;
  const std::string canonical = vormell::json::to_compact(*parsed);
  const Keys keys = keys_of_text(text, *parsed);
  const auto by_tree = vormell::schema::read<SdsRoot>(vormell::json::Value(*parsed));
  if (by_tree) fixed_point(*by_tree);

  switch (keys) {
    case Keys::Ascending:
      // Document order is key order: every answer must agree.
      same_answer(by_text, by_tree);
      break;
    case Keys::Unordered:
      // Members are read in another order, so with several faults the two
      // routes may name different ones; but a sheet reads on both or on
      // neither, and when it reads it is the same sheet.
      if (by_text.has_value() != by_tree.has_value()) std::abort();
      if (by_text && shown(*by_text) != shown(*by_tree)) std::abort();
      break;
    case Keys::Repeated:
      // The text route refuses a repeated member key; the tree holds only
      // the last value. A sheet that reads from the text reads the same from
      // the tree, since a repeated key that names no member changes nothing.
      if (by_text && (!by_tree || shown(*by_text) != shown(*by_tree))) std::abort();
      break;
  }

  // The tree written out is a text without repeated keys, in key order: over
  // it the routes agree in everything.
  same_answer(vormell::schema::read_sds(canonical), vormell::schema::read<SdsRoot>(std::move(*parsed)));
  return 0;
}
