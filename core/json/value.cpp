#include "core/json/value.hpp"

#include <algorithm>
#include <cmath>

namespace vormell::json {

Object::Object() = default;
Object::Object(const Object&) = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(Object&&) noexcept = default;
Object& Object::operator=(const Object&) = default;
Object::~Object() = default;

void Object::set(std::string key, Value value) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, const std::string& k) { return e.key < k; });
  if (at != entries_.end() && at->key == key) {
    at->value = std::move(value);
  } else {
    entries_.insert(at, Entry{std::move(key), std::move(value)});
  }
}

Value* Object::find(std::string_view key) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, std::string_view k) { return e.key < k; });
  return at != entries_.end() && at->key == key ? &at->value : nullptr;
}

const Value* Object::find(std::string_view key) const {
  return const_cast<Object*>(this)->find(key);
}

Object Object::from_entries(std::vector<Entry> entries) {
  // std::string compares as unsigned bytes, which is the order we promise.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  Object out;
  out.entries_ = std::move(entries);
  return out;
}

namespace {

bool is_full_container(const Value& v) {
  return (v.is_array() && !v.as_array().empty()) || (v.is_object() && !v.as_object().empty());
}

// Moves every non-empty container child of `v` onto `pending`, leaving `v`
// with children that free without going deeper.
void move_nested(Value& v, std::vector<Value>& pending) {
  if (v.is_array()) {
    for (Value& c : v.as_array()) {
      if (is_full_container(c)) pending.push_back(std::move(c));
    }
  } else if (v.is_object()) {
    for (Entry& e : v.as_object().entries()) {
      if (is_full_container(e.value)) pending.push_back(std::move(e.value));
    }
  }
}

bool has_nested(const Value& v) {
  if (v.is_array()) {
    return std::any_of(v.as_array().begin(), v.as_array().end(), is_full_container);
  }
  if (v.is_object()) {
    const auto& es = v.as_object().entries();
    return std::any_of(es.begin(), es.end(),
                       [](const Entry& e) { return is_full_container(e.value); });
  }
  return false;
}

}  // namespace

Value::~Value() {
  if (!has_nested(*this)) return;
  std::vector<Value> pending;
  move_nested(*this, pending);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    move_nested(v, pending);
  }
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    case Kind::Signed: return a.as_signed() == b.as_signed();
    case Kind::Unsigned: return a.as_unsigned() == b.as_unsigned();
    case Kind::Float: {
      double x = a.as_float(), y = b.as_float();
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case Kind::String: return a.as_string() == b.as_string();
    case Kind::Array: return a.as_array() == b.as_array();
    case Kind::Object: return a.as_object().entries() == b.as_object().entries();
  }
  return false;
}

}  // namespace vormell::json
