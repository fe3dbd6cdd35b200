// A walk over a record and everything it holds, in member order, reaching
// the same records and texts that its writer would put into a JSON tree,
// without building the tree. The visitor has
//   template <class R> bool record(const R&);   every record, before its members
//   bool text(std::string_view);                every text, also of text lists
// and either may return true to end the walk.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "core/schema/record.hpp"

namespace vormell::validator {

template <class F, class Visitor>
bool walk_value(const F& value, Visitor& visit);

template <schema::Recorded R, class Visitor>
bool walk_record(const R& rec, Visitor& visit) {
  if (visit.record(rec)) return true;
  return !schema::for_each_member<R>(
      [&](auto, const auto& m) { return !(rec.*(m.field) && walk_value(*(rec.*(m.field)), visit)); });
}

namespace detail {
template <class F>
inline constexpr bool is_list = false;
template <class E, class A>
inline constexpr bool is_list<std::vector<E, A>> = true;
}  // namespace detail

template <class F, class Visitor>
bool walk_value(const F& value, Visitor& visit) {
  if constexpr (std::is_same_v<F, schema::Text>) {
    return visit.text(value);
  } else if constexpr (detail::is_list<F>) {
    for (const auto& item : value) {
      if (walk_value(item, visit)) return true;
    }
    return false;
  } else if constexpr (schema::Recorded<F>) {
    return walk_record(value, visit);
  } else {
    return false;  // numbers and flags hold no text
  }
}

// Whether R has a member at table index I (a `schema::match_key` result) and it is present.
template <std::size_t I, class R>
bool member_present(const R& rec) {
  if constexpr (I >= schema::member_count<R>) {
    return false;
  } else {
    return static_cast<bool>(rec.*(schema::member_at<R, I>().field));
  }
}

}  // namespace vormell::validator
