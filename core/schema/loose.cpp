/*
 * Brings a model answer's loose values to the shapes the records read. loose_value_text finds the
 * text that a string, an array or an object stands for. normalize_loose_values rewrites a parsed
 * tree in place, joining line lists or replacing objects by their text according to each member
 * key's role.
 */
#include "core/schema/loose.hpp"

#include "core/base/unicode.hpp"

namespace vormell::schema {

std::optional<std::string> loose_value_text(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::String:
      if (unicode::is_blank(value.as_string())) return std::nullopt;
      return value.as_string();
    case json::Kind::Array: {
      std::optional<std::string> out;
      for (const json::Value& item : value.as_array()) {
        // Non-string and blank items are skipped, not refused: ["a", 3, " ", "b"] gives "a\nb",
        // and an array with nothing left gives nullopt.
        if (!item.is_string() || unicode::is_blank(item.as_string())) continue;
        if (out) {
          *out += '\n';
          *out += item.as_string();
        } else {
          out = item.as_string();
        }
      }
      return out;
    }
    case json::Kind::Object: {
      const json::Object& object = value.as_object();
      if (const json::Value* full = object.find("FullText")) {
        if (auto text = loose_value_text(*full)) return text;
      }
      if (const json::Value* info = object.find(kKeepsShapesKey); info && info->is_object()) {
        if (const json::Value* full = info->as_object().find("FullText")) return loose_value_text(*full);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

namespace {

void join_lines(json::Value& value) {
  if (!value.is_array() || value.as_array().empty()) return;
  std::string joined;
  bool first = true;
  for (const json::Value& item : value.as_array()) {
    if (!item.is_string()) return;
  }
  for (const json::Value& item : value.as_array()) {
    // Only empty strings are dropped, not blank ones: ["a", "", "b"] becomes "a\nb", and ["", ""]
    // becomes an empty string, not null.
    if (item.as_string().empty()) continue;
    if (!first) joined += '\n';
    joined += item.as_string();
    first = false;
  }
  value = json::Value(std::move(joined));
}

}  // namespace

void normalize_loose_values(json::Value& value, bool in_additional_info) {
  if (value.is_array()) {
    for (json::Value& item : value.as_array()) normalize_loose_values(item, in_additional_info);
    return;
  }
  if (!value.is_object()) return;
  for (json::Entry& entry : value.as_object().entries()) {
    const LooseRole role = loose_role(entry.key);
    if (!in_additional_info) {
      if (role == LooseRole::JoinedText) {
        join_lines(entry.value);
      } else if (role == LooseRole::ObjectText && entry.value.is_object()) {
        if (auto text = loose_value_text(entry.value)) entry.value = json::Value(std::move(*text));
      }
    }
    // Children are visited after the rewrite, with the flag set only under the AdditionalInfo key,
    // so only that object's direct members keep their shapes.
    if (entry.value.is_array() || entry.value.is_object())
      normalize_loose_values(entry.value, role == LooseRole::KeepsShapes);
  }
}

}  // namespace vormell::schema
