#include "core/llm/repair.hpp"

#include <array>
#include <vector>

#include "core/base/unicode.hpp"

namespace vormell::llm {
namespace {

bool json_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One scan of comma removal; whether it dropped anything.
bool drop_trailing_commas(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  bool changed = false;
  bool in_string = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < in.size()) {
        out += in[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == ',') {
      std::size_t j = i + 1;
      while (j < in.size() && json_blank(in[j])) ++j;
      if (j < in.size() && (in[j] == ']' || in[j] == '}')) {
        changed = true;
        continue;
      }
    }
    out += c;
  }
  return changed;
}

}  // namespace

std::string strip_code_fences(std::string_view text) {
  std::string lossy;
  if (!unicode::is_valid_utf8(text)) {
    lossy = unicode::decode_lossy(text);
    text = lossy;
  }
  std::string_view s = unicode::trim(text);
  std::size_t fence = 0;
  if (s.starts_with("```json")) {
    fence = 7;
  } else if (s.starts_with("```")) {
    fence = 3;
  }
  if (fence != 0) {
    s.remove_prefix(fence);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  }
  if (s.ends_with("```")) s.remove_suffix(3);
  return std::string(unicode::trim(s));
}

std::string repair_json(std::string_view text) {
  std::string current(text), next;
  for (int scan = 0; scan < 10; ++scan) {
    const bool changed = drop_trailing_commas(current, next);
    current.swap(next);
    if (!changed) break;
  }
  std::vector<char> closers;
  bool in_string = false;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const char c = current[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[') {
      closers.push_back(']');
    } else if (c == '{') {
      closers.push_back('}');
    } else if ((c == ']' || c == '}') && !closers.empty()) {
      closers.pop_back();
    }
  }
  if (in_string) current += '"';
  current.append(closers.rbegin(), closers.rend());
  return current;
}

std::string escape_inner_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  bool in_string = false;
  bool escape_pending = false;
  // The character just copied was the second backslash of a `\\` pair.
  bool after_escaped_backslash = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (escape_pending) {
      out += c;
      escape_pending = false;
      after_escaped_backslash = c == '\\';
      continue;
    }
    const bool follows_pair = after_escaped_backslash;
    after_escaped_backslash = false;
    if (c == '\\') {
      out += c;
      escape_pending = true;
    } else if (c == '"' && !in_string) {
      out += c;
      in_string = true;
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      bool ends = j == text.size();
      if (!ends) {
        const char n = text[j];
        ends = n == ',' || n == '}' || n == ']' || n == '\n' || n == '\r' || n == '\0' ||
               (n == ':' && !follows_pair);
      }
      if (ends) {
        out += c;
        in_string = false;
      } else {
        out += "\\\"";
      }
    } else {
      out += c;
    }
  }
  return out;
}

std::string drop_unmatched_brackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::vector<char> closers;
  bool in_string = false;
  bool escape_pending = false;
  for (const char c : text) {
    if (escape_pending) {
      escape_pending = false;
    } else if (in_string) {
      if (c == '\\') {
        escape_pending = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[') {
      closers.push_back(']');
    } else if (c == '{') {
      closers.push_back('}');
    } else if (c == ']') {
      if (closers.empty() || closers.back() != ']') continue;
      closers.pop_back();
    } else if (c == '}') {
      if (!closers.empty() && closers.back() == '}') closers.pop_back();
    }
    out += c;
  }
  return out;
}

std::string insert_missing_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_string = false;
  bool escape_pending = false;
  for (const char c : text) {
    if (escape_pending) {
      escape_pending = false;
    } else if (in_string) {
      if (c == '\\') {
        escape_pending = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      std::size_t last = out.size();
      while (last > 0 && json_blank(out[last - 1])) --last;
      if (last > 0 && (out[last - 1] == ']' || out[last - 1] == '}')) out.insert(last, 1, ',');
    }
    out += c;
  }
  return out;
}

std::optional<std::string> loose_value_text(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::String:
      if (unicode::is_blank(value.as_string())) return std::nullopt;
      return value.as_string();
    case json::Kind::Array: {
      std::optional<std::string> out;
      for (const json::Value& item : value.as_array()) {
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
      if (const json::Value* info = object.find("AdditionalInfo"); info && info->is_object()) {
        if (const json::Value* full = info->as_object().find("FullText")) return loose_value_text(*full);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

namespace {

constexpr std::array<std::string_view, 6> kJoinedTextKeys = {
    "FullText", "Substance", "ReactivityDescription", "StabilityDescription", "ConditionsToAvoid",
    "MaterialsToAvoid"};
constexpr std::array<std::string_view, 3> kObjectTextKeys = {"Colour", "Odour", "PhysicalState"};

void join_lines(json::Value& value) {
  if (!value.is_array() || value.as_array().empty()) return;
  std::string joined;
  bool first = true;
  for (const json::Value& item : value.as_array()) {
    if (!item.is_string()) return;
  }
  for (const json::Value& item : value.as_array()) {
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
  json::Object& object = value.as_object();
  if (!in_additional_info) {
    for (std::string_view key : kJoinedTextKeys) {
      if (json::Value* v = object.find(key)) join_lines(*v);
    }
    for (std::string_view key : kObjectTextKeys) {
      json::Value* v = object.find(key);
      if (v == nullptr || !v->is_object()) continue;
      if (auto text = loose_value_text(*v)) *v = json::Value(std::move(*text));
    }
  }
  for (json::Entry& entry : object.entries()) {
    normalize_loose_values(entry.value, entry.key == "AdditionalInfo");
  }
}

}  // namespace vormell::llm
