#include "core/converter/findings.hpp"

#include "core/base/arena.hpp"
#include "core/base/cancel.hpp"
#include "core/base/heap.hpp"
#include "core/base/unicode.hpp"
#include "core/json/text.hpp"
#include "core/converter/output.hpp"
#include "core/converter/routes.hpp"
#include "core/validator/validator.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

Finding warning_to_finding(std::string_view w) {
  std::size_t close = w.empty() || w.front() != '[' ? std::string_view::npos : w.find(']');
  if (close == std::string_view::npos) return {"WARN", w, "STRUCTURAL"};
  std::string_view first = w.substr(1, close - 1);
  std::string_view rest = w.substr(close + 1);
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close2 = rest.find(']');
    if (close2 != std::string_view::npos) return {first, unicode::trim(rest.substr(close2 + 1)), rest.substr(1, close2 - 1)};
  }
  while (!rest.empty() && rest.front() == ']') rest.remove_prefix(1);
  return {"WARN", unicode::trim(rest), first};
}

namespace {

// One element of the printed array, at depth one.
constexpr std::string_view kLevel = "{\n    \"level\": ";
constexpr std::string_view kMessage = ",\n    \"message\": ";
constexpr std::string_view kRule = ",\n    \"rule\": ";
constexpr std::string_view kEnd = "\n  }";

void append_finding(std::string& out, const Finding& f) {
  out += kLevel;
  json::append_quoted(out, f.level);
  out += kMessage;
  json::append_quoted(out, f.message);
  out += kRule;
  json::append_quoted(out, f.rule);
  out += kEnd;
}

}  // namespace

Result<PiecedText> findings_json(const Warnings& warnings) {
  PiecedText out;
  const bool whole = append_printed_array(out, warnings.size(), 0, [&](std::string& text, std::size_t i) {
    append_finding(text, warning_to_finding(warnings[i]));
  });
  if (!whole) return fail(ConvertError::cancelled());
  return out;
}

[[nodiscard]] Result<PiecedText> validate_json(std::string_view json_text, json::Utf8 utf8) {
  // The sheet lives only until its warnings are made: its records' boxes,
  // texts and lists of texts come from one arena and go back together,
  // instead of one by one, and before the findings text is written, so that
  // the two never take memory at the same time.
  Warnings warnings;
  {
    Arena arena;
    auto sheet = schema::read_sds(json_text, utf8, &arena);
    // The reader and the validator stop short for a cancelled call, the
    // reader with an error of its own.
    if (cancelled()) return fail(ConvertError::cancelled());
    if (!sheet) return fail(ConvertError::json(sheet.error().text()));
    warnings = validator::validate_datasheet(*sheet);
  }
  // The sheet's memory goes back before the findings text and then the
  // caller's copy of it are made.
  release_heap_after(json_text.size());
  if (cancelled()) return fail(ConvertError::cancelled());
  return findings_json(warnings);
}

}  // namespace vormell::converter
