/*
 * Keeps Object entries sorted by key bytes and frees deep Value trees without deep recursion. set
 * and find use binary search with lower_bound. from_entries sorts a whole batch once and drops
 * repeated keys. The destructor recurses normally up to a per-thread depth and past it moves
 * nested containers onto an explicit stack. Equality compares kinds first and then contents, and
 * floats also by sign.
 */
#include "core/json/value.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vormell::json {

Object::Object() = default;
Object::Object(const Object&) = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(Object&&) noexcept = default;
Object& Object::operator=(const Object&) = default;
Object::~Object() = default;

// The binary search keeps entries_ sorted. Inserting a new key shifts every later entry one place,
// so filling a large object key by key moves entries many times over, whereas from_entries sorts
// once.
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
  // The non-const find never modifies the object, so casting away const only reuses its search.
  return const_cast<Object*>(this)->find(key);
}

Object Object::from_entries(std::vector<Entry> entries) {
  // std::string compares as unsigned bytes, which is the order we promise.
  // Keys mostly differ in their first byte, which is compared here.
  const auto before = [](const Entry& a, const Entry& b) {
    if (!a.key.empty() && !b.key.empty() && a.key[0] != b.key[0])
      return static_cast<unsigned char>(a.key[0]) < static_cast<unsigned char>(b.key[0]);
    return a.key < b.key;
  };
  const std::size_t n = entries.size();
  // This is an insertion sort of indices: after it, order[k] is the index of the entry that
  // belongs at place k. An entry passes an earlier one only when strictly before it, which keeps
  // equal keys in input order. sorted stays true only if no entry left its own place.
  if (n <= 16) {
    // Most objects are small: their places are sorted, stably, and each
    // entry then moves once, along the cycles of the permutation.
    std::array<std::uint8_t, 16> order;
    bool sorted = true;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t j = i;
      for (; j > 0 && before(entries[i], entries[order[j - 1]]); --j) order[j] = order[j - 1];
      order[j] = static_cast<std::uint8_t>(i);
      sorted = sorted && j == i;
    }
    if (!sorted) {
      std::array<bool, 16> placed{};
      // Each cycle saves the entry at k and pulls into each place the entry it wants. The saved
      // entry goes to the place that wants k. With keys b,a, order is [1,0]: a moves to place 0
      // and b to place 1. placed stops a cycle from being walked twice.
      for (std::size_t k = 0; k < n; ++k) {
        if (placed[k] || order[k] == k) continue;
        Entry first = std::move(entries[k]);
        std::size_t j = k;
        for (; order[j] != k; j = order[j]) {
          entries[j] = std::move(entries[order[j]]);
          placed[j] = true;
        }
        entries[j] = std::move(first);
        placed[j] = true;
      }
    }
  } else {
    std::stable_sort(entries.begin(), entries.end(), before);
  }
  // The sort is stable, so the last of each run of equal keys comes last and is the one kept. A
  // run a,a,a keeps its third entry. Survivors are compacted to the front in place.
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

constexpr int kPlainDepth = 128;

// Empty containers free without going deeper, so only non-empty ones need moving out.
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
  // Trees as deep as the reader makes them free by plain recursion, which
  // needs no look at the children first; only deeper ones take the long way.
  if (kind() < Kind::Array) return;
  // depth counts nested destructor frames on this thread. Below 128, resetting data_ destroys the
  // children recursively, and each child's destructor adds one level.
  static thread_local int depth = 0;
  if (depth < kPlainDepth) {
    ++depth;
    data_ = std::monostate();
    --depth;
    return;
  }
  // When no child is a non-empty container, the members free with at most one shallow level.
  if (!has_nested(*this)) return;
  std::vector<Value> pending;
  move_nested(*this, pending);
  while (!pending.empty()) {
    // The value is taken off the stack before its own children go on. It is then freed at the end
    // of each pass, holding no full containers, so the stack grows with the tree's width rather
    // than its depth.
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
      // Both values must also share a sign, so 0.0 and -0.0 differ. NaN never equals itself,
      // because x == y fails.
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case Kind::String: return a.as_string() == b.as_string();
    case Kind::Array: return a.as_array() == b.as_array();
    // Entries are kept sorted, so two objects with the same keys compare place by place, key and
    // value together.
    case Kind::Object: return a.as_object().entries() == b.as_object().entries();
  }
  return false;
}

}  // namespace vormell::json
