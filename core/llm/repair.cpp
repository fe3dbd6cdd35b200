#include "core/llm/repair.hpp"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/unicode.hpp"

namespace vormell::llm {
namespace {

// The bytes a scan has to look at; runs of other bytes are copied whole.
struct ByteSet {
  std::array<bool, 256> has{};
  std::array<char, 8> bytes{};
  int count = 0;
  constexpr explicit ByteSet(std::string_view list) {
    for (const char c : list) {
      has[static_cast<unsigned char>(c)] = true;
      bytes[static_cast<std::size_t>(count++)] = c;
    }
  }
};

constexpr ByteSet kStringStops("\"\\");

// The first byte of `set` at or after `i`, or the end. Sixteen bytes at a
// time: the runs between the bytes that matter are most of an answer.
inline std::size_t next_of(std::string_view s, std::size_t i, const ByteSet& set) {
#if defined(__SSE2__)
  while (i + 16 <= s.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(set.bytes[0]));
    for (int k = 1; k < set.count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(set.bytes[static_cast<std::size_t>(k)])));
    if (const auto found = static_cast<unsigned>(_mm_movemask_epi8(hit))) return i + static_cast<std::size_t>(__builtin_ctz(found));
    i += 16;
  }
#endif
  while (i < s.size() && !set.has[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

// A pass's output: its input but for the few places a repair changes, so
// the unchanged stretches between them are copied whole.
class Edited {
 public:
  explicit Edited(std::string_view in) : in_(in) { out_.reserve(in.size() + 16); }
  // Input bytes before `at` are kept; `at` is at or past every earlier edit.
  void insert(std::size_t at, char c) {
    keep_to(at);
    out_ += c;
  }
  void drop(std::size_t at) {
    keep_to(at);
    copied_ = at + 1;
  }
  std::string& finish() {
    keep_to(in_.size());
    return out_;
  }

 private:
  void keep_to(std::size_t at) {
    out_.append(in_.data() + copied_, at - copied_);
    copied_ = at;
  }
  std::string_view in_;
  std::string out_;
  std::size_t copied_ = 0;
};

bool json_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr int kCommaScans = 10;

}  // namespace

std::string strip_code_fences(std::string_view text) {
  if (unicode::is_valid_utf8(text)) return std::string(without_code_fences(text));
  return std::string(without_code_fences(unicode::decode_lossy(text)));
}

std::string_view without_code_fences(std::string_view text) {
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
  return unicode::trim(s);
}

// Comma removal repeats its scan until nothing changes, at most ten times;
// each scan takes the last comma off every run of commas (white space
// between them) that a closer follows. One pass does the same by dropping
// the last ten commas of such a run. Dropping commas changes neither the
// texts nor the brackets, so the closing scan shares the pass.
std::string repair_json(std::string_view s) {
  static constexpr ByteSet kOutside("\",[]{}");
  Edited out(s);
  std::vector<char> closers;
  bool in_string = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (in_string) {
      i = next_of(s, i, kStringStops);
      if (i == s.size()) break;
      if (s[i] == '\\') {
        i += 2;
      } else {
        in_string = false;
        ++i;
      }
      continue;
    }
    i = next_of(s, i, kOutside);
    if (i == s.size()) break;
    const char c = s[i];
    if (c != ',') {
      if (c == '"') {
        in_string = true;
      } else if (c == '[') {
        closers.push_back(']');
      } else if (c == '{') {
        closers.push_back('}');
      } else if (!closers.empty()) {
        closers.pop_back();
      }
      ++i;
      continue;
    }
    std::size_t end = i;
    int commas = 0;
    while (end < s.size() && (s[end] == ',' || json_blank(s[end]))) commas += s[end++] == ',';
    const bool closed = end < s.size() && (s[end] == ']' || s[end] == '}');
    const int keep = closed ? std::max(0, commas - kCommaScans) : commas;
    for (int seen = 0; keep < commas && i < end; ++i) {
      if (s[i] == ',' && seen++ >= keep) out.drop(i);
    }
    i = end;
  }
  std::string& text = out.finish();
  if (in_string) text += '"';
  text.append(closers.rbegin(), closers.rend());
  return std::move(text);
}

std::string escape_inner_quotes(std::string_view text) {
  static constexpr ByteSet kStops("\"\\");
  Edited out(text);
  bool in_string = false;
  // The last byte passed was the second backslash of a `\\` pair.
  bool after_escaped_backslash = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t j = next_of(text, i, kStops);
    if (j != i) after_escaped_backslash = false;
    if (j == text.size()) break;
    i = j;
    if (text[i] == '\\') {
      after_escaped_backslash = i + 1 < text.size() && text[i + 1] == '\\';
      i += 2;
      continue;
    }
    const bool follows_pair = after_escaped_backslash;
    after_escaped_backslash = false;
    if (!in_string) {
      in_string = true;
      ++i;
      continue;
    }
    std::size_t k = i + 1;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    bool ends = k == text.size();
    if (!ends) {
      const char n = text[k];
      ends = n == ',' || n == '}' || n == ']' || n == '\n' || n == '\r' || n == '\0' || (n == ':' && !follows_pair);
    }
    if (ends) {
      in_string = false;
    } else {
      out.insert(i, '\\');
    }
    ++i;
  }
  return std::move(out.finish());
}

namespace {

// The bracket repairs share one scan: the comma insertion looks only at the
// input and the dropping of brackets never sees a comma, so both at once
// give the one applied after the other.
template <bool kDrop, bool kCommas>
std::string mend_brackets(std::string_view text) {
  static constexpr ByteSet kOutside(kDrop ? "\"[]{}" : "\"[{");
  Edited out(text);
  std::vector<char> closers;
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    i = next_of(text, i, in_string ? kStringStops : kOutside);
    if (i == text.size()) break;
    const char c = text[i++];
    if (in_string) {
      if (c == '"') {
        in_string = false;
      } else {
        ++i;  // the escaped character
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if constexpr (kCommas) {
        // What stands before the bracket is the input itself: the comma
        // put in before an earlier bracket lies before that bracket.
        std::size_t last = i - 1;
        while (last > 0 && json_blank(text[last - 1])) --last;
        if (last > 0 && (text[last - 1] == ']' || text[last - 1] == '}')) out.insert(last, ',');
      }
      if constexpr (kDrop) closers.push_back(c == '[' ? ']' : '}');
    } else if constexpr (kDrop) {
      if (c == ']') {
        if (closers.empty() || closers.back() != ']') {
          out.drop(i - 1);
          continue;
        }
        closers.pop_back();
      } else if (!closers.empty() && closers.back() == '}') {
        closers.pop_back();
      }
    }
  }
  return std::move(out.finish());
}

}  // namespace

std::string drop_unmatched_brackets(std::string_view text) { return mend_brackets<true, false>(text); }

std::string insert_missing_commas(std::string_view text) { return mend_brackets<false, true>(text); }

std::string insert_commas_and_drop_brackets(std::string_view text) { return mend_brackets<true, true>(text); }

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

enum class KeyRole { Other, JoinedText, ObjectText, AdditionalInfo };

// Every member key of every answer comes through here: most are told apart
// by their length alone.
KeyRole role_of(std::string_view key) {
  auto is = [&](const auto& keys) {
    for (std::string_view k : keys)
      if (k.size() == key.size() && k == key) return true;
    return false;
  };
  switch (key.size()) {
    case 8: case 9: case 16: case 17: case 20: case 21:
      return is(kJoinedTextKeys) ? KeyRole::JoinedText : KeyRole::Other;
    case 5: case 6: case 13:
      return is(kObjectTextKeys) ? KeyRole::ObjectText : KeyRole::Other;
    case 14:
      return key == "AdditionalInfo" ? KeyRole::AdditionalInfo : KeyRole::Other;
    default:
      return KeyRole::Other;
  }
}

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
  for (json::Entry& entry : value.as_object().entries()) {
    const KeyRole role = role_of(entry.key);
    if (!in_additional_info) {
      if (role == KeyRole::JoinedText) {
        join_lines(entry.value);
      } else if (role == KeyRole::ObjectText && entry.value.is_object()) {
        if (auto text = loose_value_text(entry.value)) entry.value = json::Value(std::move(*text));
      }
    }
    if (entry.value.is_array() || entry.value.is_object())
      normalize_loose_values(entry.value, role == KeyRole::AdditionalInfo);
  }
}

}  // namespace vormell::llm
