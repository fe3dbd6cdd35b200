// The options of one conversion, as the caller's codes map them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/language.hpp"

namespace vormell::converter {

using ::vormell::SourceLanguage;
using ::vormell::TargetCountry;

struct ConvertOptions {
  std::uint64_t max_chars = 80000;
  SourceLanguage lang = SourceLanguage::Auto;
  TargetCountry country = TargetCountry::Unset;
  bool correct = false;
};

// Exact, case-sensitive codes ("ja", "en", "zh-cn", "zh-tw"; "jp", "cn", "tw",
// "kr"); anything else, or nothing, means detect / derive. Never fails.
ConvertOptions parse_option_codes(const std::optional<std::string>& lang,
                                  const std::optional<std::string>& country,
                                  std::uint64_t max_chars, bool correct);

// What the caller said of the LLM service; the client is built from it.
struct LlmSettings {
  std::string backend = "anthropic";
  std::string api_key;
  std::string model = "claude-haiku-4-5-20251001";
  std::uint32_t max_tokens = 16384;
};

}  // namespace vormell::converter
