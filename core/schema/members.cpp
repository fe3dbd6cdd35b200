/*
 * Reads record members on two routes: from JSON text at a cursor, and from an already parsed
 * json::Value. The strict readers take null as absent and treat any kind other than the expected
 * one as a type error. The tolerant text readers take one string or an array of strings, drop
 * empty texts, and either keep them as a list or join them by line feeds. Cursor readers allocate
 * texts in the cursor's arena when it has one, and check its budget and the call's cancellation
 * for each list element; value readers use the current BuildBudget. value_to_text and
 * string_or_mixed_list make texts of mixed arrays without failing on their shape.
 */
#include "core/schema/members.hpp"

#include <limits>

#include "core/base/ascii.hpp"
#include "core/base/size.hpp"
#include "core/json/budget.hpp"
#include "core/json/text.hpp"
#include "core/json/write.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

JsonError cancelled_reading() { return JsonError{json::JsonErrorCode::InvalidValue, "reading cancelled"}; }

namespace {

using json::Kind;
using json::Value;

// The value route's type error, naming what `v` holds and then what was expected.
std::unexpected<JsonError> fail_type(const Value& v, std::string_view expected) {
  return json::json_fail(json::JsonErrorCode::InvalidType, json::invalid_type(json::found_text(v), expected));
}

// A JSON number begins only with a minus or a digit, so any other byte is a type error before any
// number is parsed.
bool starts_number(char c) { return c == '-' || ascii::is_digit(c); }

// Lists of texts are mostly short: room for this many at the first one
// spares the list growing (and allocating) step by step.
constexpr std::size_t kFewTexts = 4;

std::unexpected<JsonError> eof(json::Cursor& in) {
  return std::unexpected(in.error_at_next(json::JsonErrorCode::EofInValue));
}

// The string step of the strict readers: a string, else a type error.
[[nodiscard]] JsonResult<std::string_view> text_step(json::Cursor& in, std::string_view expected) {
  auto c = in.peek_past_blanks();
  if (!c) return eof(in);
  // Every caller copies the view into a Text or a list at once.
  if (*c == '"') return in.string();
  return std::unexpected(in.invalid_type(expected));
}

// Signed numbers pass as they are, and unsigned ones only up to INT64_MAX, so 9223372036854775808
// is an InvalidValue; every float, even 3.0, is an InvalidType.
[[nodiscard]] JsonResult<std::optional<std::int64_t>> integer_of(const json::Number& n) {
  using F = json::Number::Form;
  if (n.form == F::Signed) return n.i;
  if (n.form == F::Unsigned) {
    if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(n.u);
    }
    return json::json_fail(json::JsonErrorCode::InvalidValue, json::invalid_value(json::found_unsigned(n.u), "i64"));
  }
  return json::json_fail(json::JsonErrorCode::InvalidType, json::invalid_type(json::found_float(n.f), "i64"));
}

}  // namespace

[[nodiscard]] JsonResult<bool> take_null(json::Cursor& in);

namespace {

// The literal null gives absent; anything else goes to `step`, which meets
// the value's first byte (or the end of the text).
template <class Step>
auto null_or(json::Cursor& in, Step&& step) -> decltype(step(char{})) {
  auto null = take_null(in);
  if (!null) return std::unexpected(null.error());
  // Null gives nullopt before `step` runs, so each step sees only non-null values.
  if (*null) return std::nullopt;
  auto c = in.peek_past_blanks();
  if (!c) return eof(in);
  return step(*c);
}

}  // namespace

[[nodiscard]] JsonResult<bool> take_null(json::Cursor& in) {
  auto c = in.peek_past_blanks();
  // Only a leading 'n' commits to the literal null; any other byte, or the end of the text, gives
  // false and leaves the value to the caller, while a text such as nil fails inside literal.
  if (!c || *c != 'n') return false;
  if (auto e = in.literal("null")) return std::unexpected(*e);
  return true;
}

[[nodiscard]] std::optional<JsonError> read_optional_text(json::Cursor& in, std::optional<Text>& out) {
  auto null = take_null(in);
  if (!null) return std::move(null.error());
  if (*null) {
    out.reset();
    return std::nullopt;
  }
  auto s = text_step(in, "a string");
  if (!s) return std::move(s.error());
  // A member that already holds a text is reassigned in place and keeps its allocator; only an
  // empty member is built in the cursor's text memory.
  if (out) {
    out->assign(*s);
  } else {
    out.emplace(*s, text_memory(in));
  }
  return std::nullopt;
}

[[nodiscard]] JsonResult<std::optional<Text>> read_optional_text(json::Cursor& in) {
  std::optional<Text> out;
  if (auto e = read_optional_text(in, out)) return std::unexpected(std::move(*e));
  return out;
}

[[nodiscard]] JsonResult<std::optional<double>> read_optional_number(json::Cursor& in) {
  return null_or(in, [&](char c) -> JsonResult<std::optional<double>> {
    if (!starts_number(c)) return std::unexpected(in.invalid_type("f64"));
    auto n = in.number();
    if (!n) return std::unexpected(n.error());
    // Every number form is accepted and converted by as_double.
    return n->as_double();
  });
}

[[nodiscard]] JsonResult<std::optional<bool>> read_optional_flag(json::Cursor& in) {
  return null_or(in, [&](char c) -> JsonResult<std::optional<bool>> {
    if (c != 't' && c != 'f') return std::unexpected(in.invalid_type("a boolean"));
    // The first byte picks the literal, so text such as tru or fals fails inside literal rather
    // than as a type error.
    if (auto e = in.literal(c == 't' ? "true" : "false")) return std::unexpected(*e);
    return c == 't';
  });
}

[[nodiscard]] JsonResult<std::optional<std::int64_t>> read_optional_integer(json::Cursor& in) {
  return null_or(in, [&](char c) -> JsonResult<std::optional<std::int64_t>> {
    if (!starts_number(c)) return std::unexpected(in.invalid_type("i64"));
    auto n = in.number();
    if (!n) return std::unexpected(n.error());
    auto v = integer_of(*n);
    // integer_of works on the number alone, so its error is handed to the cursor to place before
    // it is returned.
    if (!v) in.place(v.error());
    return v;
  });
}

[[nodiscard]] JsonResult<std::optional<TextList>> read_optional_text_list(json::Cursor& in) {
  return null_or(in, [&](char c) -> JsonResult<std::optional<TextList>> {
    // Unlike the tolerant readers, this one requires every element to be a string and keeps empty
    // strings.
    if (c != '[') return std::unexpected(in.invalid_type("a sequence"));
    TextList list(text_memory(in));
    auto e = read_sequence(in, [&]() -> std::optional<JsonError> {
      // The check runs before each element with the count read so far, so the first check comes at
      // element zero.
      if (list_reading_cancelled(in, list.size())) return cancelled_reading();
      auto s = text_step(in, "a string");
      if (!s) return s.error();
      // The first growth reserves room for kFewTexts texts, within the cursor's budget.
      if (!json::room_for_one(list, in.budget(), kFewTexts)) return json::over_budget();
      list.emplace_back(*s);
      return std::nullopt;
    });
    if (e) return std::unexpected(*e);
    return list;
  });
}

[[nodiscard]] JsonResult<std::optional<Text>> read_optional_text(Value v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return Text(v.as_string());
  return fail_type(v, "a string");
}

[[nodiscard]] JsonResult<std::optional<double>> read_optional_number(Value v) {
  switch (v.kind()) {
    case Kind::Null: return std::nullopt;
    // Integers are widened to double; above 2^53, not every integer has an exact double.
    case Kind::Unsigned: return static_cast<double>(v.as_unsigned());
    case Kind::Signed: return static_cast<double>(v.as_signed());
    case Kind::Float: return v.as_float();
    default: return fail_type(v, "f64");
  }
}

[[nodiscard]] JsonResult<std::optional<bool>> read_optional_flag(Value v) {
  if (v.is_null()) return std::nullopt;
  if (v.kind() == Kind::Bool) return v.as_bool();
  return fail_type(v, "a boolean");
}

[[nodiscard]] JsonResult<std::optional<std::int64_t>> read_optional_integer(Value v) {
  switch (v.kind()) {
    case Kind::Null: return std::nullopt;
    case Kind::Unsigned: return integer_of({json::Number::Form::Unsigned, v.as_unsigned()});
    case Kind::Signed: return v.as_signed();
    // A float goes through integer_of only for its error: 5.0 is refused as an InvalidType, as on
    // the cursor route.
    case Kind::Float: return integer_of({json::Number::Form::Float, 0, 0, v.as_float()});
    default: return fail_type(v, "i64");
  }
}

[[nodiscard]] JsonResult<std::optional<TextList>> read_optional_text_list(Value v) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_array()) return fail_type(v, "a sequence");
  json::Array& items = v.as_array();
  TextList list;
  json::BuildBudget* budget = json::BuildBudget::current();
  // Up front no more than 1 MiB of element storage, however long the array.
  if (!json::reserve(list, std::min(items.size(), std::size_t{kMiB} / sizeof(Text)), budget))
    return std::unexpected(json::over_budget());
  for (Value& item : items) {
    // The first non-string item fails the whole list, and none of it is returned.
    if (!item.is_string()) return fail_type(item, "a string");
    if (!json::room_for_one(list, budget)) return std::unexpected(json::over_budget());
    list.emplace_back(item.as_string());
  }
  return list;
}

// No line feed trails: ["a", "b"] gives "a\nb", and an empty list gives an empty Text, built with
// the list's allocator so the text shares its memory.
Text join_lines(const TextList& lines) {
  Text out(lines.get_allocator());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

namespace {

// A list of one text, in `memory`.
TextList one_text(std::string_view text, std::pmr::memory_resource* memory) {
  TextList list(memory);
  list.emplace_back(text);
  return list;
}

// A list left with no texts, from [] or from ["", ""], is absent rather than empty.
std::optional<TextList> lines_or_absent(TextList lines) {
  if (lines.empty()) return std::nullopt;
  return lines;
}

// The non-empty texts of a value read by the two tolerant text readers:
// one string, or the strings of an array.
[[nodiscard]] JsonResult<std::optional<TextList>> lines_of(json::Cursor& in) {
  auto c = in.peek_past_blanks();
  if (!c) return eof(in);
  switch (*c) {
    case 'n':
      if (auto e = in.literal("null")) return std::unexpected(*e);
      return std::nullopt;
    case 't':
    case 'f':
      // A boolean is read through before the error, so the error stands after the literal and
      // names the boolean found.
      if (auto e = in.literal(*c == 't' ? "true" : "false")) return std::unexpected(*e);
      return std::unexpected(in.error_here(json::JsonErrorCode::InvalidType, json::invalid_type(json::found_bool(*c == 't'), kTextOrLines)));
    case '"': {
      auto s = in.string();
      if (!s) return std::unexpected(s.error());
      // An empty string is absent, like an array of empty strings.
      if (s->empty()) return std::nullopt;
      return one_text(*s, text_memory(in));
    }
    case '[': {
      TextList lines(text_memory(in));
      auto e = read_sequence(in, [&]() -> std::optional<JsonError> {
        if (list_reading_cancelled(in, lines.size())) return cancelled_reading();
        auto s = text_step(in, "a string");
        if (!s) return s.error();
        // Empty elements are skipped, but a non-string element still fails the list.
        if (s->empty()) return std::nullopt;
        if (!json::room_for_one(lines, in.budget(), kFewTexts)) return json::over_budget();
        lines.emplace_back(*s);
        return std::nullopt;
      });
      if (e) return std::unexpected(*e);
      return lines_or_absent(std::move(lines));
    }
    case '{': {
      // The refused object is entered before the error is placed.
      if (auto e = in.enter()) return std::unexpected(*e);
      in.leave();
      in.close_quietly('}');
      return std::unexpected(in.error_here(json::JsonErrorCode::InvalidType, json::invalid_type("map", kTextOrLines)));
    }
    default:
      if (starts_number(*c)) {
        // A number is also parsed through, so the message names the number found.
        auto n = in.number();
        if (!n) return std::unexpected(n.error());
        return std::unexpected(in.error_here(json::JsonErrorCode::InvalidType, json::invalid_type(n->found(), kTextOrLines)));
      }
      return std::unexpected(in.error_at_next(json::JsonErrorCode::ExpectedValue));
  }
}

[[nodiscard]] JsonResult<std::optional<TextList>> lines_of(Value v) {
  switch (v.kind()) {
    case Kind::Null: return std::nullopt;
    case Kind::String:
      if (v.as_string().empty()) return std::nullopt;
      return one_text(v.as_string(), std::pmr::get_default_resource());
    case Kind::Array: {
      TextList lines;
      json::BuildBudget* budget = json::BuildBudget::current();
      for (Value& item : v.as_array()) {
        if (!item.is_string()) return fail_type(item, "a string");
        if (item.as_string().empty()) continue;
        if (!json::room_for_one(lines, budget)) return std::unexpected(json::over_budget());
        lines.emplace_back(item.as_string());
      }
      return lines_or_absent(std::move(lines));
    }
    default: return fail_type(v, kTextOrLines);
  }
}

// A single remaining line is moved out without a join, and several are joined: ["a", "", "b"]
// keeps a and b and gives "a\nb", while [""] gives nullopt.
template <class Source>
[[nodiscard]] JsonResult<std::optional<Text>> joined(Source&& source) {
  auto lines = lines_of(std::forward<Source>(source));
  if (!lines) return std::unexpected(lines.error());
  if (!*lines) return std::nullopt;
  if ((*lines)->size() == 1) return std::move((*lines)->front());
  return join_lines(**lines);
}

}  // namespace

[[nodiscard]] JsonResult<std::optional<Text>> string_or_joined_lines(json::Cursor& in) {
  // One string, the common case, is taken as it is, without a list of lines
  // around it.
  if (auto c = in.peek_past_blanks(); c && *c == '"') {
    auto s = in.string();
    if (!s) return std::unexpected(s.error());
    if (s->empty()) return std::nullopt;
    return Text(*s, text_memory(in));
  }
  return joined(in);
}
[[nodiscard]] JsonResult<std::optional<Text>> string_or_joined_lines(Value v) {
  if (v.is_string()) {
    if (v.as_string().empty()) return std::nullopt;
    return Text(v.as_string());
  }
  return joined(std::move(v));
}
[[nodiscard]] JsonResult<std::optional<TextList>> string_or_list(json::Cursor& in) { return lines_of(in); }
[[nodiscard]] JsonResult<std::optional<TextList>> string_or_list(Value v) { return lines_of(std::move(v)); }

// An object among the texts: the text of its note, else its item name, else
// the object itself as compact JSON. The keys are the note record's own.
std::string value_to_text(const json::Object& object) {
  // The keys come from the note record's own table, so a key renamed there is followed here.
  static constexpr std::string_view kNote = record_of<AdditionalInfo>.name;
  static constexpr std::string_view kFullText = key_of(&AdditionalInfo::FullText);
  static constexpr std::string_view kItemName = key_of(&AdditionalInfo::ItemName);
  if (const Value* info = object.find(kNote); info && info->is_object()) {
    if (const Value* full = info->as_object().find(kFullText)) {
      // A string FullText is returned even when it is empty, so ItemName is not tried, and
      // string_or_mixed_list then drops the item.
      if (full->is_string()) return full->as_string();
      if (full->is_array()) {
        std::string out;
        bool any = false;
        for (const Value& item : full->as_array()) {
          if (!item.is_string()) continue;
          // Array texts are joined by " / " rather than line feeds, skipping non-strings: ["a", 1,
          // "b"] gives "a / b"; with no string at all, ItemName is tried next.
          if (any) out += " / ";
          out += item.as_string();
          any = true;
        }
        if (any) return out;
      }
    }
  }
  if (const Value* name = object.find(kItemName);
      name && name->is_string() && !name->as_string().empty()) {
    return name->as_string();
  }
  std::string out;
  json::write_compact(Value(object), out);
  return out;
}

std::optional<TextList> string_or_mixed_list(Value v) {
  if (v.is_string()) {
    if (v.as_string().empty()) return std::nullopt;
    return one_text(v.as_string(), std::pmr::get_default_resource());
  }
  // Any kind other than a string or an array gives absent rather than an error.
  if (!v.is_array()) return std::nullopt;
  TextList out;
  json::BuildBudget* budget = json::BuildBudget::current();
  for (Value& item : v.as_array()) {
    std::string text;
    if (item.is_string()) {
      // Strings are moved out of the taken-over value, and objects become texts through
      // value_to_text.
      text = std::move(item.as_string());
    } else if (item.is_object()) {
      text = value_to_text(item.as_object());
    }
    // Empty strings are dropped, and so are numbers, booleans and nulls, which leave `text` empty.
    if (text.empty()) continue;
    // Past the budget the list ends: whoever set the budget up sees it spent.
    if (!json::room_for_one(out, budget)) break;
    out.emplace_back(text);
  }
  return lines_or_absent(std::move(out));
}

}  // namespace vormell::schema
