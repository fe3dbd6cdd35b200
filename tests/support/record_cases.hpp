// Tables of record-reading cases run on both routes: each case reads one
// record from JSON text and from a parsed value. A record that reads is
// shown by what the writer makes of it (compact text, keys in byte order), a
// failure by its message.
//
// A case states what the text route gives. The parsed-value route must give
// the same without the position; where the routes are meant to differ
// (repeated keys, reading order, too many elements, syntax) the case states
// the parsed-value result as well.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record.hpp"
#include "tests/support/shown.hpp"

namespace vormell::testing {

template <class R>
std::string via_text(std::string_view text) {
  json::Cursor in(text);
  auto record = schema::read<R>(in);
  if (!record) return record.error().text();
  if (auto e = in.finish()) return e->text();
  return testing::shown(*record);
}

template <class R>
std::string via_tree(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "not JSON: " + value.error().text();
  auto record = schema::read<R>(std::move(*value));
  if (!record) return record.error().text();
  return testing::shown(*record);
}

struct Routes {
  std::string (*text)(std::string_view);
  std::string (*tree)(std::string_view);
};
template <class R>
constexpr Routes routes{via_text<R>, via_tree<R>};

// A text-route message without its " at line L column C".
inline std::string without_position(std::string_view message) {
  const std::size_t at = message.rfind(" at line ");
  if (at == std::string_view::npos) return std::string(message);
  const std::string_view place = message.substr(at + 9);
  const std::size_t column = place.find(" column ");
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (column == std::string_view::npos || !digits(place.substr(0, column)) || !digits(place.substr(column + 8))) {
    return std::string(message);
  }
  return std::string(message.substr(0, at));
}

// `text` is what the JSON-text route gives; `tree` what the parsed-value
// route gives, or nullptr when it gives `text` without its position.
struct Case {
  Routes read;
  const char* json;
  const char* text;
  const char* tree = nullptr;
};

template <std::size_t N>
void check(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    EXPECT_EQ(c.read.text(c.json), c.text) << "text route: " << c.json;
    EXPECT_EQ(c.read.tree(c.json), c.tree ? std::string(c.tree) : without_position(c.text))
        << "tree route: " << c.json;
  }
}

}  // namespace vormell::testing
