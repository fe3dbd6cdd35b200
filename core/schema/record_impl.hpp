// The generic readers and writers of every record, driven by its member
// table. Included only by the .cpp files that instantiate records.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/cancel.hpp"
#include "core/base/size.hpp"
#include "core/base/unicode.hpp"
#include "core/json/budget.hpp"
#include "core/json/cursor.hpp"
#include "core/json/text.hpp"
#include "core/schema/loose.hpp"
#include "core/schema/members.hpp"
#include "core/schema/record.hpp"

namespace vormell::schema {

namespace detail {

template <class F>
struct list_of {
  static constexpr bool value = false;
};
template <class E, class A>
struct list_of<std::vector<E, A>> {
  static constexpr bool value = true;
  using element = E;
};

// Tolerant members may be missing at the end of the positional form.
template <class M>
constexpr bool tolerant = !std::is_same_v<typename M::kind, Plain>;

inline std::string length_message(std::size_t position, std::string_view name, std::size_t count) {
  std::string out = "invalid length " + std::to_string(position) + ", expected struct ";
  out += name;
  out += " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
  return out;
}

// A record made from a sentence: the sentence fills its first member.
template <class R>
R from_sentence(const std::string& text) {
  R rec;
  rec.*(member_at<R, 0>().field) = text;
  return rec;
}

template <class E>
[[nodiscard]] JsonResult<std::optional<std::vector<E>>> one_or_many(json::Value v) {
  if (v.is_null()) return std::nullopt;
  std::vector<E> out;
  json::BuildBudget* budget = json::BuildBudget::current();
  if (v.is_array()) {
    json::Array& items = v.as_array();
    if (!json::reserve(out, std::min(items.size(), std::size_t{kMiB} / sizeof(E)), budget))
      return std::unexpected(json::over_budget());
    for (json::Value& item : items) {
      auto r = read<E>(std::move(item));
      if (!r) return std::unexpected(r.error());
      if (!json::room_for_one(out, budget)) return std::unexpected(json::over_budget());
      out.push_back(std::move(*r));
    }
    return out;
  }
  if (v.is_object()) {
    auto r = read_object<E>(std::move(v.as_object()));
    if (!r) return std::unexpected(r.error());
    if (!json::reserve(out, 1, budget)) return std::unexpected(json::over_budget());
    out.push_back(std::move(*r));
    return out;
  }
  return json::json_fail(json::JsonErrorCode::InvalidType, json::invalid_type(json::found_text(v), expected_text<E>()));
}

template <class R>
[[nodiscard]] JsonResult<std::optional<R>> string_or_record(json::Value v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) {
    if (v.as_string().empty()) return std::nullopt;
    return from_sentence<R>(std::move(v.as_string()));
  }
  if (v.is_array() || v.is_object()) {
    auto r = read<R>(std::move(v));
    if (!r) return std::unexpected(r.error());
    return std::move(*r);
  }
  return json::json_fail(json::JsonErrorCode::InvalidType, json::invalid_type(json::found_text(v), expected_text<R>()));
}

// One member's value, by its reader, from either source (a cursor or a
// parsed value). Strict readers by type; tolerant ones by tag.
template <class M, class Source>
auto read_member(Source&& src) {
  using F = typename M::value_type;
  using K = typename M::kind;
  constexpr bool from_text = std::is_same_v<std::remove_cvref_t<Source>, json::Cursor>;
  if constexpr (std::is_same_v<K, Plain>) {
    if constexpr (std::is_same_v<F, Text>) {
      return read_optional_text(std::forward<Source>(src));
    } else if constexpr (std::is_same_v<F, double>) {
      return read_optional_number(std::forward<Source>(src));
    } else if constexpr (std::is_same_v<F, bool>) {
      return read_optional_flag(std::forward<Source>(src));
    } else if constexpr (std::is_same_v<F, std::int64_t>) {
      return read_optional_integer(std::forward<Source>(src));
    } else if constexpr (std::is_same_v<F, TextList>) {
      return read_optional_text_list(std::forward<Source>(src));
    } else if constexpr (list_of<F>::value) {
      return read_optional_list<typename list_of<F>::element>(std::forward<Source>(src));
    } else {
      static_assert(Recorded<F>, "a member must be text, number, flag, integer, a list or a record");
      return read_optional<F>(std::forward<Source>(src));
    }
  } else if constexpr (std::is_same_v<K, JoinedLines>) {
    static_assert(std::is_same_v<F, Text>);
    return string_or_joined_lines(std::forward<Source>(src));
  } else if constexpr (std::is_same_v<K, StringOrList>) {
    static_assert(std::is_same_v<F, TextList>);
    return string_or_list(std::forward<Source>(src));
  } else {
    // These three read the member as one whole value first, on the text
    // route too; their errors are placed by the record that holds them.
    JsonResult<std::optional<F>> out = std::nullopt;
    json::Value v;
    if constexpr (from_text) {
      auto parsed = src.parse_value();
      if (!parsed) return JsonResult<std::optional<F>>(std::unexpected(parsed.error()));
      v = std::move(*parsed);
    } else {
      v = std::move(src);
    }
    if constexpr (std::is_same_v<K, OneOrMany>) {
      static_assert(list_of<F>::value);
      out = one_or_many<typename list_of<F>::element>(std::move(v));
    } else if constexpr (std::is_same_v<K, StringOrMixedList>) {
      static_assert(std::is_same_v<F, TextList>);
      out = string_or_mixed_list(std::move(v));
    } else {
      static_assert(std::is_same_v<K, StringOrRecord> && Recorded<F>);
      static_assert(std::is_same_v<typename std::remove_cvref_t<decltype(member_at<F, 0>())>::value_type,
                                   Text>,
                    "a record read from a sentence needs a text as its first member");
      out = string_or_record<F>(std::move(v));
    }
    return out;
  }
}

// Loose reading: what a loose shape (core/schema/loose.hpp) gives, read
// from the text. `Loose::Usual` when the value at the cursor does not have
// the shape and reads as usual; an error (of a data family, when nothing is
// wrong with the text) when the shape would be rewritten into a value that
// the member's reader takes in a way this reading does not follow, so that
// the answer is read through its tree instead.
struct Loose {
  static constexpr std::optional<std::optional<JsonError>> Usual{};
  static std::optional<std::optional<JsonError>> done(std::optional<JsonError> e = std::nullopt) {
    return std::optional<std::optional<JsonError>>(std::in_place, std::move(e));
  }
  static std::optional<std::optional<JsonError>> refused() {
    return done(JsonError{json::JsonErrorCode::InvalidType, "a loose shape this reader does not follow"});
  }
};

template <LooseRole kRole, class M, class Field>
[[nodiscard]] std::optional<std::optional<JsonError>> read_loose(json::Cursor& in, Field& field) {
  using F = typename M::value_type;
  using K = typename M::kind;
  auto c = in.peek_past_blanks();
  if (!c) return Loose::Usual;
  if constexpr (kRole == LooseRole::JoinedText) {
    if (*c != '[') return Loose::Usual;
    if constexpr (std::is_same_v<K, JoinedLines>) {
      // The lines joined are the lines the reader joins.
      return Loose::Usual;
    } else if constexpr (std::is_same_v<K, Plain> && std::is_same_v<F, Text>) {
      auto joined = string_or_joined_lines(in);
      if (!joined) return Loose::done(std::move(joined.error()));
      // No line: an empty array, which stays an array, or only empty
      // lines, which join to an empty text; the tree tells them apart.
      if (!*joined) return Loose::refused();
      field = std::move(**joined);
      return Loose::done();
    } else if constexpr (std::is_same_v<K, StringOrList>) {
      auto lines = string_or_list(in);
      if (!lines) return Loose::done(std::move(lines.error()));
      if (!*lines) {
        field.reset();
        return Loose::done();
      }
      Text joined = join_lines(**lines);
      field.emplace(joined.get_allocator()).push_back(std::move(joined));
      return Loose::done();
    } else {
      return Loose::refused();
    }
  } else if constexpr (kRole == LooseRole::ObjectText) {
    if (*c != '{') return Loose::Usual;
    if constexpr (std::is_same_v<K, Plain> && std::is_same_v<F, Text>) {
      auto value = in.parse_value();
      if (!value) return Loose::done(std::move(value.error()));
      auto text = loose_value_text(*value);
      // Without a text the object stays, where a text is due.
      if (!text) return Loose::refused();
      field = std::move(*text);
      return Loose::done();
    } else {
      return Loose::refused();
    }
  } else {
    return Loose::Usual;
  }
}

template <class R, std::size_t I, bool kKeyed, bool kLoose, class Source>
[[nodiscard]] std::optional<JsonError> read_into(R& rec, Source&& src);

// A record read into the member that holds it. A boxed record takes memory
// of its own, weighed before it is taken (one step out of line per record
// type, not one in every member's reader); an optional's record sits in the
// record that holds it.
template <class F>
[[gnu::noinline]] [[nodiscard]] std::optional<JsonError> record_into(json::Cursor& in, Box<F>& box) {
  if (!json::take(in.budget(), sizeof(F))) return json::over_budget();
  return record_text(in, emplace_record(box, in.arena()));
}
template <class F>
[[nodiscard]] std::optional<JsonError> record_into(json::Cursor& in, std::optional<F>& field) {
  return record_text(in, field.emplace());
}

// A member's value read as a whole put in its place, by the same rule.
template <class F>
[[gnu::noinline]] [[nodiscard]] std::optional<JsonError> hold(Box<F>& box, std::optional<F>&& value) {
  if (value && !json::take(json::BuildBudget::current(), sizeof(F))) return json::over_budget();
  box = std::move(value);
  return std::nullopt;
}
template <class Field, class Value>
[[nodiscard]] std::optional<JsonError> hold(Field& field, Value&& value) {
  field = std::forward<Value>(value);
  return std::nullopt;
}

// What is read under a key keeps its shapes by that key alone; in an array,
// by the array's.
template <class R, std::size_t I>
[[nodiscard]] std::optional<JsonError> read_keyed_loosely(R& rec, json::Cursor& in) {
  const bool keeps = in.keeps_shapes();
  in.set_keeps_shapes(loose_role(member_at<R, I>().key) == LooseRole::KeepsShapes);
  auto e = read_into<R, I, false, true>(rec, in);
  in.set_keeps_shapes(keeps);
  return e;
}

template <class K>
constexpr bool read_as_tree = std::is_same_v<K, OneOrMany> || std::is_same_v<K, StringOrMixedList> ||
                              std::is_same_v<K, StringOrRecord>;

// Reads member I of `rec`; an error is returned as it came. `kKeyed`: the
// record is given as an object (by keys), not as an array. `kLoose`: the
// cursor is in loose mode; its `keeps_shapes` is then that of the record
// being read, again once each member has been read. The strict readers hold
// no trace of the loose ones.
template <class R, std::size_t I, bool kKeyed = true, bool kLoose = false, class Source>
[[nodiscard]] std::optional<JsonError> read_into(R& rec, Source&& src) {
  constexpr auto& m = member_at<R, I>();
  using M = std::remove_cvref_t<decltype(m)>;
  using F = typename M::value_type;
  constexpr bool from_text = std::is_same_v<std::remove_cvref_t<Source>, json::Cursor>;
  if constexpr (from_text) {
    constexpr LooseRole role = loose_role(m.key);
    if constexpr (kLoose && kKeyed && role != LooseRole::Other && role != LooseRole::KeepsShapes) {
      if (!src.keeps_shapes()) {
        if (auto done = read_loose<role, M>(src, rec.*(m.field))) return std::move(*done);
      }
    }
    if constexpr (kLoose && read_as_tree<typename M::kind>) {
      // The tree of the value, with the loose shapes inside it rewritten as
      // they are in a whole answer's tree.
      auto value = src.parse_value();
      if (!value) return std::move(value.error());
      if constexpr (kKeyed) {
        json::Object holder;
        holder.set(std::string(m.key), std::move(*value));
        json::Value entry(std::move(holder));
        normalize_loose_values(entry, src.keeps_shapes());
        *value = std::move(entry.as_object().entries().front().value);
      } else {
        normalize_loose_values(*value, src.keeps_shapes());
      }
      auto r = read_member<M>(std::move(*value));
      if (!r) return std::move(r.error());
      return hold(rec.*(m.field), std::move(*r));
    }
  }
  if constexpr (from_text && std::is_same_v<typename M::kind, Plain> &&
                (Recorded<F> || (list_of<F>::value && !std::is_same_v<F, TextList>))) {
    // Records and their lists are filled where they stand: large records are
    // never moved on this route.
    if constexpr (kLoose && kKeyed) return read_keyed_loosely<R, I>(rec, src);
    auto null = take_null(src);
    if (!null) return std::move(null.error());
    auto& field = rec.*(m.field);
    if (*null) {
      field.reset();
      return std::nullopt;
    }
    if constexpr (Recorded<F> && kLoose) {
      return record_into(src, field);
    } else if constexpr (Recorded<F>) {
      // The strict readers read no model answer: nothing to weigh.
      return record_text(src, emplace_record(field, src.arena()));
    } else {
      return list_text(src, field.emplace());
    }
  } else if constexpr (from_text && std::is_same_v<typename M::kind, Plain> && std::is_same_v<F, Text>) {
    // So are texts, the most common member: no result to move into place.
    return read_optional_text(src, rec.*(m.field));
  }
  auto r = read_member<std::remove_cvref_t<decltype(m)>>(std::forward<Source>(src));
  if (!r) return std::move(r.error());
  return hold(rec.*(m.field), std::move(*r));
}

// A record's keys in ascending byte order: the index of each in the table,
// and the place of each table key in that order.
template <std::size_t N>
struct KeyOrder {
  std::array<std::size_t, N> index{};
  std::array<std::size_t, N> rank{};
};
template <class R>
inline constexpr auto byte_order = [] {
  constexpr auto& keys = keys_of<R>;
  KeyOrder<keys.size()> order;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::size_t j = i;
    for (; j > 0 && keys[i] < keys[order.index[j - 1]]; --j) order.index[j] = order.index[j - 1];
    order.index[j] = i;
  }
  for (std::size_t j = 0; j < keys.size(); ++j) order.rank[order.index[j]] = j;
  for (std::size_t j = 1; j < keys.size(); ++j)
    if (keys[order.index[j - 1]] == keys[order.index[j]]) throw "a record's keys are unique";
  return order;
}();

// Member `index` (a run-time value) of `rec`, given by its key, through a
// table of the members' readers: one indirect call, and the result made in
// place.
template <bool kLoose = false, class R, class Source>
[[nodiscard]] std::optional<JsonError> read_by_index(R& rec, std::size_t index, Source&& src) {
  using Reader = std::optional<JsonError> (*)(R&, Source&&);
  static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Reader, sizeof...(I)>{&read_into<R, I, true, kLoose, Source>...};
  }(std::make_index_sequence<member_count<R>>{});
  return readers[index](rec, std::forward<Source>(src));
}

template <class R, bool kLoose>
[[nodiscard]] std::optional<JsonError> object_text(json::Cursor& in, R& rec) {
  constexpr auto& keys = keys_of<R>;
  static_assert(std::ranges::all_of(keys, plain_key), "a member key holds a quote, backslash or control");
  std::array<bool, member_count<R>> met{};
  bool first = true;
  // Texts mostly give members in table order: the key after the last one
  // met is tried in place first, without reading the key as a string.
  std::size_t next = 0;
  while (true) {
    auto more = in.next_entry(first);
    if (!more) return std::move(more.error());
    if (!*more) return std::nullopt;
    std::size_t index;
    std::string_view name;
    if (next < keys.size() && in.take_key(keys[next])) {
      index = next;
      name = keys[next];
    } else {
      auto key = in.key();
      if (!key) return std::move(key.error());
      name = *key;
      index = match_key<R>(name);
    }
    if (index < member_count<R> && met[index]) {
      return JsonError{json::JsonErrorCode::DuplicateField, "duplicate field `" + std::string(name) + "`"};
    }
    next = index + 1;
    if (auto e = in.colon()) return e;
    if (index == member_count<R>) {
      if constexpr (kLoose) {
        // Read as the tree reader reads it, which refuses some values that
        // skipping passes: too deep ones and numbers out of range.
        auto skipped = in.parse_value();
        if (!skipped) return std::move(skipped.error());
      } else if (auto e = in.skip_value()) {
        return e;
      }
      continue;
    }
    met[index] = true;
    if (auto e = read_by_index<kLoose>(rec, index, in)) return e;
  }
}

template <class R, bool kLoose>
[[nodiscard]] std::optional<JsonError> array_text(json::Cursor& in, R& rec) {
  bool first = true;
  std::optional<JsonError> failure;
  for_each_member<R>([&](auto i, const auto& m) {
    auto more = in.next_element(first);
    if (!more) {
      failure = more.error();
      return false;
    }
    if (!*more) {
      if constexpr (tolerant<std::remove_cvref_t<decltype(m)>>) return true;
      failure = JsonError{json::JsonErrorCode::InvalidLength, length_message(i, record_of<R>.name, member_count<R>)};
      return false;
    }
    failure = read_into<R, i, false, kLoose>(rec, in);
    return !failure;
  });
  return failure;
}

template <class R>
[[nodiscard]] std::optional<JsonError> record_text(json::Cursor& in, R& rec) {
  auto c = in.peek_past_blanks();
  if (!c) return in.error_at_next(json::JsonErrorCode::EofInValue);
  if (*c != '{' && *c != '[') return in.invalid_type(expected_text<R>());
  const bool object = *c == '{';
  if (auto e = in.enter()) return e;
  auto failure = !in.loose() ? (object ? object_text<R, false>(in, rec) : array_text<R, false>(in, rec))
                             : (object ? object_text<R, true>(in, rec) : array_text<R, true>(in, rec));
  in.leave();
  if (!failure) return object ? in.end_object() : in.end_array();
  // A failure that has no place yet takes the place after this step.
  if (object) {
    in.close_quietly('}');
  } else {
    in.close_array_quietly();
  }
  in.place(*failure);
  return failure;
}

template <class R>
[[nodiscard]] std::optional<JsonError> list_text(json::Cursor& in, std::vector<R>& list) {
  auto c = in.peek_past_blanks();
  if (!c) return in.error_at_next(json::JsonErrorCode::EofInValue);
  if (*c != '[') return in.invalid_type("a sequence");
  return read_sequence(in, [&]() -> std::optional<JsonError> {
    if (list_reading_cancelled(in, list.size())) return cancelled_reading();
    if (!json::room_for_one(list, in.budget())) return json::over_budget();
    return record_text(in, list.emplace_back());
  });
}

// One list or record being printed at `depth`: an element or member stays
// only when its value wrote something, and the whole goes, leaving `out` as
// it was, when none did. Compiled once, not per record.
class PrintedGroup {
 public:
  PrintedGroup(std::string& out, std::size_t depth, char open);
  // Before a member's value under `key`, or an element's when `key` is
  // empty; gives where the member began.
  std::size_t begin(std::string_view key);
  // After the value: whether it wrote anything.
  void end(std::size_t began, bool wrote);
  bool close(char end);

 private:
  void new_line(std::size_t depth);

  std::string& out_;
  std::size_t depth_;
  std::size_t start_;
  bool any_ = false;
};

// The value printed at `depth`, or nothing at all (and `out` as it was) when
// it is empty: null, a blank text, or a list or record with nothing left
// once its own empty values are gone. Gives whether it wrote anything.
template <class F>
bool to_printed(const F& v, std::string& out, std::size_t depth) {
  if constexpr (std::is_same_v<F, Text>) {
    if (unicode::is_blank(v)) return false;
    json::append_quoted(out, v);
  } else if constexpr (std::is_same_v<F, double>) {
    if (!std::isfinite(v)) return false;  // printed as null, which is empty
    json::append_float(out, v);
  } else if constexpr (std::is_same_v<F, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<F, std::int64_t>) {
    out += std::to_string(v);
  } else if constexpr (list_of<F>::value) {
    PrintedGroup list(out, depth, '[');
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A cancelled call's text is thrown away: it may stop anywhere.
      if (cancelled_at(i)) break;
      const std::size_t began = list.begin({});
      list.end(began, to_printed(v[i], out, depth + 1));
    }
    return list.close(']');
  } else {
    return write_printed<F>(v, out, depth);
  }
  return true;
}

// The walk over a record's members in the byte order of their keys.
template <class R, class Visit>
void for_each_member_by_key(Visit&& visit) {
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (visit(member_at<R, byte_order<R>.index[K]>()), ...);
  }(std::make_index_sequence<member_count<R>>{});
}

template <class F>
void to_text(const F& v, std::string& out) {
  if constexpr (std::is_same_v<F, Text>) {
    json::append_quoted(out, v);
  } else if constexpr (std::is_same_v<F, double>) {
    if (std::isfinite(v)) {
      json::append_float(out, v);
    } else {
      out += "null";
    }
  } else if constexpr (std::is_same_v<F, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<F, std::int64_t>) {
    out += std::to_string(v);
  } else if constexpr (list_of<F>::value) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      to_text(v[i], out);
    }
    out += ']';
  } else {
    write<F>(v, out);
  }
}

}  // namespace detail

template <class R>
[[nodiscard]] JsonResult<R> read_object(json::Object object) {
  constexpr auto& keys = keys_of<R>;
  constexpr auto& sorted = detail::byte_order<R>;
  R rec;
  // An object's keys come in ascending byte order: the table's key after
  // the last one met, in that order, is tried first, before the table is
  // searched.
  std::size_t next = 0;
  for (json::Entry& entry : object.entries()) {
    const std::string_view key = entry.key;
    std::size_t index;
    if (next < keys.size() && keys[sorted.index[next]].size() == key.size() && keys[sorted.index[next]] == key) {
      index = sorted.index[next];
    } else {
      index = match_key<R>(key);
      if (index == member_count<R>) continue;
    }
    next = sorted.rank[index] + 1;
    if (auto e = detail::read_by_index(rec, index, std::move(entry.value))) {
      return std::unexpected(*e);
    }
  }
  return rec;
}

template <class R>
[[nodiscard]] JsonResult<R> read_array(json::Array array) {
  R rec;
  std::optional<JsonError> failure;
  for_each_member<R>([&](auto i, const auto& m) {
    if (i >= array.size()) {
      if constexpr (detail::tolerant<std::remove_cvref_t<decltype(m)>>) return true;
      failure = JsonError{json::JsonErrorCode::InvalidLength, detail::length_message(i, record_of<R>.name, member_count<R>)};
      return false;
    }
    failure = detail::read_into<R, i>(rec, std::move(array[i]));
    return !failure;
  });
  if (failure) return std::unexpected(std::move(*failure));
  if (array.size() > member_count<R>) {
    return json::json_fail(json::JsonErrorCode::InvalidLength, "invalid length " + std::to_string(array.size()) +
                           ", expected fewer elements in array");
  }
  return rec;
}

template <class R>
[[nodiscard]] JsonResult<std::vector<R>> read_list(json::Value value) {
  if (!value.is_array()) {
    return json::json_fail(json::JsonErrorCode::InvalidType, json::invalid_type(json::found_text(value), "a sequence"));
  }
  json::Array& items = value.as_array();
  std::vector<R> list;
  json::BuildBudget* budget = json::BuildBudget::current();
  // Up front no more than 1 MiB of element storage, however long the array.
  if (!json::reserve(list, std::min(items.size(), std::size_t{kMiB} / sizeof(R)), budget))
    return std::unexpected(json::over_budget());
  for (json::Value& item : items) {
    auto r = read<R>(std::move(item));
    if (!r) return std::unexpected(r.error());
    if (!json::room_for_one(list, budget)) return std::unexpected(json::over_budget());
    list.push_back(std::move(*r));
  }
  return list;
}

template <class R>
bool write_printed(const R& rec, std::string& out, std::size_t depth) {
  detail::PrintedGroup record(out, depth, '{');
  detail::for_each_member_by_key<R>([&](const auto& m) {
    const auto& field = rec.*(m.field);
    if (!field) return;
    const std::size_t began = record.begin(m.key);
    record.end(began, detail::to_printed(*field, out, depth + 1));
  });
  return record.close('}');
}

template <class R>
void write(const R& rec, std::string& out) {
  out += '{';
  bool first = true;
  for_each_member<R>([&](auto, const auto& m) {
    const auto& field = rec.*(m.field);
    if (!field) return;
    if (!first) out += ',';
    first = false;
    json::append_quoted(out, m.key);
    out += ':';
    detail::to_text(*field, out);
  });
  out += '}';
}

}  // namespace vormell::schema

namespace vormell::schema::detail {

template <class R>
R* copy_record(const R& record) {
  return new R(record);
}

template <class R>
void end_record(R* record, bool in_arena) noexcept {
  if (in_arena) {
    record->~R();
  } else {
    delete record;
  }
}

}  // namespace vormell::schema::detail
