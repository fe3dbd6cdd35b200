#include "core/converter/findings.hpp"

#include "core/base/arena.hpp"
#include "core/base/unicode.hpp"
#include "core/converter/output.hpp"
#include "core/converter/routes.hpp"
#include "core/validator/validator.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

Finding warning_to_finding(std::string_view w) {
  std::size_t close = w.empty() || w.front() != '[' ? std::string_view::npos : w.find(']');
  if (close == std::string_view::npos) return {"WARN", std::string(w), "STRUCTURAL"};
  std::string_view first = w.substr(1, close - 1);
  std::string_view rest = w.substr(close + 1);
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close2 = rest.find(']');
    if (close2 != std::string_view::npos) {
      return {std::string(first), std::string(unicode::trim(rest.substr(close2 + 1))),
              std::string(rest.substr(1, close2 - 1))};
    }
  }
  while (!rest.empty() && rest.front() == ']') rest.remove_prefix(1);
  return {"WARN", std::string(unicode::trim(rest)), std::string(first)};
}

json::Value finding_to_value(const Finding& f) {
  json::Object o;
  o.set("level", f.level);
  o.set("message", f.message);
  o.set("rule", f.rule);
  return json::Value(std::move(o));
}

[[nodiscard]] std::expected<std::string, std::string> validate_json(std::string_view json_text, json::Utf8 utf8) {
  // The sheet lives only for this call: its records' boxes, texts and lists
  // of texts come from one arena and go back together at the end, instead
  // of one by one. Only the findings, texts of their own, leave the call.
  Arena arena;
  auto sheet = schema::read_sds(json_text, utf8, &arena);
  if (!sheet) return std::unexpected(sheet.error().text());
  json::Array findings;
  for (const std::string& w : validator::validate_datasheet(*sheet)) {
    findings.push_back(finding_to_value(warning_to_finding(w)));
  }
  return to_pretty_json(json::Value(std::move(findings)));
}

}  // namespace vormell::converter
