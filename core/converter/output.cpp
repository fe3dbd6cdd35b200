#include "core/converter/output.hpp"

#include "core/json/write.hpp"

namespace vormell::converter {

std::string sheet_json(const schema::SdsRoot& sheet) {
  std::string out;
  if (!schema::write_printed(sheet, out)) out = "{}";
  return out;
}

std::string to_pretty_json(const json::Value& value) { return json::to_pretty(value); }

}  // namespace vormell::converter
