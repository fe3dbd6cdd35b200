// Tables of record-reading cases run on both routes: each case reads one
// record from JSON text and from a parsed value. A record that reads is
// shown by what the writer makes of it (compact text, keys in byte order), a
// failure by its message.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record.hpp"

namespace vormell::testing {

template <class R>
std::string via_text(std::string_view text) {
  json::Cursor in(text);
  auto record = schema::read<R>(in);
  if (!record) return record.error().text();
  if (auto e = in.finish()) return e->text();
  return json::to_compact(schema::write(*record));
}

template <class R>
std::string via_tree(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "not JSON: " + value.error().text();
  auto record = schema::read<R>(std::move(*value));
  if (!record) return record.error().text();
  return json::to_compact(schema::write(*record));
}

struct Routes {
  std::string (*text)(std::string_view);
  std::string (*tree)(std::string_view);
};
template <class R>
constexpr Routes routes{via_text<R>, via_tree<R>};

// `tree` is what the parsed-value route gives; `text` what the JSON-text
// route gives, or nullptr when it gives the same (a record that reads).
struct Case {
  Routes read;
  const char* json;
  const char* tree;
  const char* text = nullptr;
};

template <std::size_t N>
void check(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    EXPECT_EQ(c.read.tree(c.json), c.tree) << "tree route: " << c.json;
    EXPECT_EQ(c.read.text(c.json), c.text ? c.text : c.tree) << "text route: " << c.json;
  }
}

}  // namespace vormell::testing
