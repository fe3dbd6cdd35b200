// Full Unicode case mapping of UTF-8 text, as the rules compare and report
// codes and names: one character may become several (ß gives SS).
#pragma once

#include <string>
#include <string_view>

namespace vormell::validator {

std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

}  // namespace vormell::validator
