#include "core/converter/output.hpp"

#include <algorithm>

#include "core/base/unicode.hpp"
#include "core/json/write.hpp"

namespace vormell::converter {

namespace {

bool is_empty(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: return true;
    case json::Kind::String: return unicode::is_blank(v.as_string());
    case json::Kind::Array: return v.as_array().empty();
    case json::Kind::Object: return v.as_object().empty();
    default: return false;
  }
}

void prune(json::Value& v) {
  if (v.is_array()) {
    json::Array& items = v.as_array();
    for (json::Value& item : items) prune(item);
    items.erase(std::remove_if(items.begin(), items.end(), is_empty), items.end());
  } else if (v.is_object()) {
    auto& entries = v.as_object().entries();
    for (json::Entry& e : entries) prune(e.value);
    // Removing keeps the remaining keys in their order.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const json::Entry& e) { return is_empty(e.value); }),
                  entries.end());
  }
}

}  // namespace

json::Value prune_empty_values(json::Value value) {
  prune(value);
  return value;
}

std::string to_pretty_json(const json::Value& value) { return json::to_pretty(value); }

}  // namespace vormell::converter
