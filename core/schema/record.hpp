// The record model's one mechanism: a record is a plain struct of optional
// members plus one member table, and every reader and writer is generic code
// driven by that table.
//
// Declaring a record, in a header of core/schema/, inside namespace
// vormell::schema:
//
//   struct ExampleSheet {
//     std::optional<Text> IssueDate;
//     std::optional<TextList> RevisionDate;
//     std::optional<Text> SDS_SchemaVersionNo;
//     std::optional<TextList> FullText;
//     Box<schema::AdditionalInfo> AdditionalInfo;
//   };
//   template <> inline constexpr auto record_of<ExampleSheet> = record<ExampleSheet>("ExampleSheet",
//       member("IssueDate", &ExampleSheet::IssueDate),
//       member("RevisionDate", &ExampleSheet::RevisionDate),
//       member("SDS-SchemaVersionNo", &ExampleSheet::SDS_SchemaVersionNo),
//       member<StringOrList>("FullText", &ExampleSheet::FullText),  // a tolerant reader
//       member("AdditionalInfo", &ExampleSheet::AdditionalInfo));
//
//   // The file's records, each named once, at the end of the header:
//   #define VORMELL_EXAMPLE_RECORDS(X) X(ExampleSheet)
//   VORMELL_EXAMPLE_RECORDS(VORMELL_EXTERN_RECORD)
//
// and the file's .cpp, after including core/schema/record_impl.hpp, says
// VORMELL_EXAMPLE_RECORDS(VORMELL_INSTANTIATE_RECORD) inside the same
// namespace, so the generic code is compiled once per record.
// (tests/unit/schema_record_example_test.cpp compiles this example.)
//
// A member holding a record is a Box of it (std::optional is accepted too).
// Table order is member order (the positional form's element order and the
// order of compact text). The kind of a plain member follows from its C++
// type: Text text, double number, bool flag, std::int64_t integer,
// TextList list of text, a record, std::vector<record>.
// A tolerant member names its reader as the template argument of member():
//   JoinedLines        Text, also from an array of lines
//   StringOrList       TextList, also from one string
//   OneOrMany          std::vector<R>, also from one object
//   StringOrMixedList  TextList, from strings and objects
//   StringOrRecord     R, also from a sentence, which fills R's first member
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/arena.hpp"
#include "core/json/error.hpp"
#include "core/json/text.hpp"
#include "core/json/value.hpp"

namespace vormell::json {
class Cursor;
}

namespace vormell::schema {

using json::JsonError;
using json::JsonResult;

// A record's texts and lists of texts take their memory from a resource: the
// heap, as std::string does, unless a reader was given an arena, whose
// records then hold their texts in it too. Copies are on the heap again;
// a move takes the source's memory along, so nothing read into an arena
// may be moved out of it (copy it instead) once the arena may end first.
using Text = std::pmr::string;
using TextList = std::pmr::vector<Text>;

// Reader tags. Plain is the strict reader chosen by the member's type.
struct Plain {};
struct JoinedLines {};
struct StringOrList {};
struct OneOrMany {};
struct StringOrMixedList {};
struct StringOrRecord {};

namespace detail {
// A boxed record's copy and its end, compiled once per record with its
// readers and writers. Inline, they would copy or end the whole tree of
// records below it in every file that copies or ends a sheet: a file that
// copies an SdsRoot took 150 MB and 9 s more for it, one that ends one 60 MB.
template <class R> [[nodiscard]] R* copy_record(const R& record);
template <class R> void end_record(R* record, bool in_arena) noexcept;
}  // namespace detail

// An optional record kept on the heap: it reads and writes like
// std::optional, but an absent record costs one pointer, so records made
// mostly of absent members (the common case) stay small, and so do the
// lists that hold them. A reader may place the record in an arena instead
// (`emplace_in`); the arena must then outlive the box, and the record's
// memory goes with the arena.
template <class T>
class Box {
 public:
  using value_type = T;

  Box() noexcept = default;
  Box(std::nullopt_t) noexcept {}
  Box(const T& value) : p_(heap(detail::copy_record(value))) {}
  Box(T&& value) : p_(heap(new T(std::move(value)))) {}
  Box(std::optional<T> value) {
    if (value) p_ = heap(new T(std::move(*value)));
  }
  Box(const Box& other) : p_(other ? heap(detail::copy_record(*other)) : 0) {}
  Box(Box&& other) noexcept : p_(std::exchange(other.p_, 0)) {}
  Box& operator=(const Box& other) {
    if (this != &other) {
      if (other) {
        std::uintptr_t made = heap(detail::copy_record(*other));
        reset();
        p_ = made;
      } else {
        reset();
      }
    }
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, 0);
    }
    return *this;
  }
  Box& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  Box& operator=(const T& value) {
    std::uintptr_t made = heap(detail::copy_record(value));
    reset();
    p_ = made;
    return *this;
  }
  Box& operator=(T&& value) {
    emplace(std::move(value));
    return *this;
  }
  Box& operator=(std::optional<T>&& value) {
    if (value) {
      emplace(std::move(*value));
    } else {
      reset();
    }
    return *this;
  }
  ~Box() { reset(); }

  template <class... Args>
  T& emplace(Args&&... args) {
    std::uintptr_t made = heap(new T(std::forward<Args>(args)...));
    reset();
    p_ = made;
    return *get();
  }
  // A new empty record, in `arena` when there is one.
  T& emplace_in(Arena* arena) {
    if (!arena) return emplace();
    static_assert(alignof(T) >= 2 && alignof(T) <= alignof(std::max_align_t));
    T* made = ::new (arena->allocate(sizeof(T), alignof(T))) T();
    reset();
    p_ = reinterpret_cast<std::uintptr_t>(made) | kInArena;
    return *made;
  }
  void reset() noexcept {
    if (!p_) return;
    T* t = get();
    const bool in_arena = p_ & kInArena;
    p_ = 0;
    detail::end_record(t, in_arena);
  }

  bool has_value() const noexcept { return p_ != 0; }
  explicit operator bool() const noexcept { return p_ != 0; }
  T& operator*() & { return *get(); }
  const T& operator*() const& { return *get(); }
  T&& operator*() && { return std::move(*get()); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  T& value() & {
    if (!p_) throw std::bad_optional_access();
    return *get();
  }
  const T& value() const& {
    if (!p_) throw std::bad_optional_access();
    return *get();
  }

  friend bool operator==(const Box& a, std::nullopt_t) noexcept { return !a.p_; }

 private:
  // The low bit marks a record in an arena: records are aligned to at least
  // two bytes, so the bit is free.
  static constexpr std::uintptr_t kInArena = 1;
  static std::uintptr_t heap(T* t) noexcept { return reinterpret_cast<std::uintptr_t>(t); }
  T* get() const noexcept { return reinterpret_cast<T*>(p_ & ~kInArena); }

  std::uintptr_t p_ = 0;
};

// A record member made present and empty, ready to be read into; a boxed
// one in `arena` when there is one.
template <class T>
T& emplace_record(Box<T>& box, Arena* arena) {
  return box.emplace_in(arena);
}
template <class T>
T& emplace_record(std::optional<T>& field, Arena*) {
  return field.emplace();
}

// `Holder` is how the record holds the member: std::optional<F> or Box<F>.
template <class Kind, class T, class F, class Holder = std::optional<F>>
struct Member {
  using kind = Kind;
  using owner = T;
  using value_type = F;
  std::string_view key;
  Holder T::*field;
};

template <class Kind = Plain, class T, class F>
constexpr Member<Kind, T, F> member(std::string_view key, std::optional<F> T::*field) {
  return {key, field};
}

template <class Kind = Plain, class T, class F>
constexpr Member<Kind, T, F, Box<F>> member(std::string_view key, Box<F> T::*field) {
  return {key, field};
}

// The members of a table, each in a slot of its own index. A plain
// aggregate, not std::tuple: every header that declares records holds some
// two hundred tables, and std::tuple's constrained constructors made up most
// of the cost of including them.
template <std::size_t I, class M>
struct MemberSlot {
  M member;
};
template <class Indices, class... Ms>
struct MemberSlots;
template <std::size_t... I, class... Ms>
struct MemberSlots<std::index_sequence<I...>, Ms...> : MemberSlot<I, Ms>... {};

template <std::size_t I, class M>
constexpr const M& slot_member(const MemberSlot<I, M>& slot) {
  return slot.member;
}

template <class T, class... Ms>
struct Record {
  static constexpr std::size_t size = sizeof...(Ms);
  std::string_view name;
  MemberSlots<std::index_sequence_for<Ms...>, Ms...> members;
};

// Whether a table of `Tabled` members names every member of record T,
// counted as brace initialisation counts an aggregate's members: T takes
// `Tabled` initialisers and not one more. A member left out of its table
// would be read from nothing and written nowhere, and nothing else would
// tell. The initialiser converts only to the two holders, std::optional and
// Box, which is all a table can name; converting to anything (and so asking
// each member type's constructors whether it could be made from one) cost
// every file that includes the sections' headers 30 MB.
namespace detail {
template <class U>
inline constexpr bool holder_type = false;
template <class U>
inline constexpr bool holder_type<std::optional<U>> = true;
template <class U>
inline constexpr bool holder_type<Box<U>> = true;
struct AnyHolder {
  template <class U>
    requires holder_type<U>
  operator U() const;  // never called: only asked whether it converts
};
template <class T, std::size_t... I>
constexpr bool brace_initializable(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), AnyHolder{})...}; };
}
}  // namespace detail

template <class T, std::size_t Tabled>
inline constexpr bool names_every_member =
    detail::brace_initializable<T>(std::make_index_sequence<Tabled>{}) &&
    !detail::brace_initializable<T>(std::make_index_sequence<Tabled + 1>{});

// Fails the build naming the record and its table's count (g++ shows this
// instantiation) when the table leaves a member out or names one too many.
template <class T, std::size_t Tabled>
struct TableNamesEveryMember {
  static_assert(names_every_member<T, Tabled>,
                "the record's table must name every member of its struct");
  static constexpr bool value = true;
};

template <class T, class... Ms>
constexpr Record<T, Ms...> record(std::string_view name, Ms... members) {
  static_assert((std::is_same_v<typename Ms::owner, T> && ...),
                "every member of a record's table must belong to that record");
  static_assert(TableNamesEveryMember<T, sizeof...(Ms)>::value);
  return {name, {{members}...}};
}

// The member table of record type T; only the specialisations are tables.
template <class T>
inline constexpr int record_of = 0;

template <class T>
concept Recorded = !std::is_same_v<std::remove_cv_t<decltype(record_of<T>)>, int>;

template <class T>
inline constexpr std::size_t member_count = std::remove_cv_t<decltype(record_of<T>)>::size;

// Member I of T's table.
template <Recorded T, std::size_t I>
constexpr const auto& member_at() {
  return slot_member<I>(record_of<T>.members);
}

namespace detail {
template <class T, std::size_t I, class Visit>
constexpr bool visit_member(Visit& visit) {
  using Index = std::integral_constant<std::size_t, I>;
  const auto& m = member_at<T, I>();
  if constexpr (std::is_void_v<decltype(visit(Index{}, m))>) {
    visit(Index{}, m);
    return true;
  } else {
    return visit(Index{}, m);
  }
}
}  // namespace detail

// The one walk over a record's table, in table order: `visit(index, member)`
// is called for each member, the index as a std::integral_constant so that
// it can name the member in a template argument. A visit that returns false
// ends the walk; the walk gives whether it reached the end.
template <Recorded T, class Visit>
constexpr bool for_each_member(Visit&& visit) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (detail::visit_member<T, I>(visit) && ...);
  }(std::make_index_sequence<member_count<T>>{});
}

// The member keys in table order.
template <Recorded T>
inline constexpr auto keys_of = [] {
  std::array<std::string_view, member_count<T>> keys{};
  for_each_member<T>([&](auto i, const auto& m) { keys[i] = m.key; });
  return keys;
}();

// The key of the member that `field` names in its record's table.
template <Recorded T, class Holder>
consteval std::string_view key_of(Holder T::*field) {
  std::string_view key;
  for_each_member<T>([&](auto, const auto& m) {
    if constexpr (std::is_same_v<decltype(m.field), Holder T::*>) {
      if (m.field == field) {
        key = m.key;
        return false;
      }
    }
    return true;
  });
  if (key.empty()) throw "the field is not in its record's table";
  return key;
}

// Member keys are matched against the raw text of a key, so they must read
// the same escaped or not.
constexpr bool plain_key(std::string_view key) {
  for (char c : key) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// Member index of a key by exact byte comparison, or member_count<T> when the
// key names no member.
template <Recorded T>
constexpr std::size_t match_key(std::string_view key) {
  constexpr auto& keys = keys_of<T>;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].size() == key.size() && keys[i] == key) return i;
  }
  return keys.size();
}

// Appends "struct " and the record's name: how messages name a record.
template <Recorded T>
void expected_text(std::string& out) {
  out += "struct ";
  out += record_of<T>.name;
}

template <Recorded T>
std::string expected_text() {
  std::string out;
  expected_text<T>(out);
  return out;
}

// A record's readers and writers. Each record has seven compiled entry
// points (the text-route readers of a record and of a list, the two
// parsed-value forms and the list of them, the compact and the printed
// writer), made once in
// the file that instantiates the record, with its boxed copy and end; every
// other reading form is a short inline template over them, compiled where it
// is used.

namespace detail {
// The text-route readers that fill a record or list in place.
template <class R> [[nodiscard]] std::optional<JsonError> record_text(json::Cursor& in, R& out);
template <class R> [[nodiscard]] std::optional<JsonError> list_text(json::Cursor& in, std::vector<R>& out);
}  // namespace detail

// From a parsed value, which the reader takes over.
template <class R> [[nodiscard]] JsonResult<R> read_object(json::Object object);
template <class R> [[nodiscard]] JsonResult<R> read_array(json::Array array);
template <class R> [[nodiscard]] JsonResult<std::vector<R>> read_list(json::Value value);

// Writers: into compact text (table order) and into a value tree (keys in
// byte order). Absent members are left out, empty ones written. The tree is
// the compact text read back, so that no record compiles a tree writer of its
// own: the routes print a sheet without a tree (write_printed), and a tree of
// a record is wanted only where its size is no matter.
template <class R> void write(const R& record, std::string& out);
namespace detail {
json::Value tree_of_compact(std::string_view text);
}  // namespace detail
template <class R>
json::Value write(const R& record) {
  std::string text;
  write(record, text);
  return detail::tree_of_compact(text);
}
// Printed as the output shows a sheet, as if it stood `depth` levels deep:
// the tree writer's value with its empty values pruned, printed, but without
// the tree (keys in byte order, two spaces a level, one member or element a
// line, and nothing that is absent or empty: null, a blank text, a list or
// record left with nothing). Gives false, with nothing written, when nothing
// is left.
template <class R> bool write_printed(const R& record, std::string& out, std::size_t depth = 0);

// Takes the literal null and gives true, or gives false and leaves any other
// value in place.
[[nodiscard]] JsonResult<bool> take_null(json::Cursor& in);

// From JSON text, at the cursor.
template <class R>
[[nodiscard]] JsonResult<R> read(json::Cursor& in) {
  R rec;
  if (auto e = detail::record_text(in, rec)) return std::unexpected(std::move(*e));
  return rec;
}

namespace detail {
// Null as nothing, anything else as `read` takes it.
template <class T, class Read>
[[nodiscard]] JsonResult<std::optional<T>> null_or(json::Cursor& in, Read read) {
  auto null = take_null(in);
  if (!null) return std::unexpected(null.error());
  if (*null) return std::nullopt;
  auto r = read(in);
  if (!r) return std::unexpected(r.error());
  return std::move(*r);
}
}  // namespace detail

template <class R>
[[nodiscard]] JsonResult<std::optional<R>> read_optional(json::Cursor& in) {
  return detail::null_or<R>(in, [](json::Cursor& c) { return read<R>(c); });
}

template <class R>
[[nodiscard]] JsonResult<std::vector<R>> read_list(json::Cursor& in) {
  std::vector<R> list;
  if (auto e = detail::list_text(in, list)) return std::unexpected(std::move(*e));
  return list;
}

template <class R>
[[nodiscard]] JsonResult<std::optional<std::vector<R>>> read_optional_list(json::Cursor& in) {
  return detail::null_or<std::vector<R>>(in, [](json::Cursor& c) { return read_list<R>(c); });
}

// From a parsed value: either form of the record.
template <class R>
[[nodiscard]] JsonResult<R> read(json::Value value) {
  if (value.is_array()) return read_array<R>(std::move(value.as_array()));
  if (value.is_object()) return read_object<R>(std::move(value.as_object()));
  return json::json_fail(json::JsonErrorCode::InvalidType,
                         json::invalid_type(json::found_text(value), expected_text<R>()));
}

template <class R>
[[nodiscard]] JsonResult<std::optional<R>> read_optional(json::Value value) {
  if (value.is_null()) return std::nullopt;
  auto r = read<R>(std::move(value));
  if (!r) return std::unexpected(r.error());
  return std::move(*r);
}

template <class R>
[[nodiscard]] JsonResult<std::optional<std::vector<R>>> read_optional_list(json::Value value) {
  if (value.is_null()) return std::nullopt;
  auto r = read_list<R>(std::move(value));
  if (!r) return std::unexpected(r.error());
  return std::move(*r);
}

}  // namespace vormell::schema

#define VORMELL_RECORD_OPS_(PREFIX, R)                                                          \
  PREFIX template std::optional<::vormell::json::JsonError>                                     \
  vormell::schema::detail::record_text<R>(::vormell::json::Cursor&, R&);                      \
  PREFIX template std::optional<::vormell::json::JsonError>                                     \
  vormell::schema::detail::list_text<R>(::vormell::json::Cursor&, std::vector<R>&);           \
  PREFIX template ::vormell::json::JsonResult<R> vormell::schema::read_object<R>(             \
      ::vormell::json::Object);                                                                 \
  PREFIX template ::vormell::json::JsonResult<R> vormell::schema::read_array<R>(              \
      ::vormell::json::Array);                                                                  \
  PREFIX template ::vormell::json::JsonResult<std::vector<R>> vormell::schema::read_list<R>(  \
      ::vormell::json::Value);                                                                  \
  PREFIX template void vormell::schema::write<R>(const R&, std::string&);                     \
  PREFIX template bool vormell::schema::write_printed<R>(const R&, std::string&, std::size_t); \
  PREFIX template R* vormell::schema::detail::copy_record<R>(const R&);                       \
  PREFIX template void vormell::schema::detail::end_record<R>(R*, bool) noexcept;

// A record's seven entry points and its box's copy and end, declared in its
// header and compiled in one .cpp through its file's list of records (see the
// example at the top). A record of another namespace may be named at global
// scope, fully qualified.
#define VORMELL_EXTERN_RECORD(R) VORMELL_RECORD_OPS_(extern, R)
#define VORMELL_INSTANTIATE_RECORD(R) VORMELL_RECORD_OPS_(, R)
