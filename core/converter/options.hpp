// The options of one conversion, as the caller's codes map them, and what the
// caller said of the LLM service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/language.hpp"
#include "core/llm/client.hpp"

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
  const llm::Service* service = llm::find_service("anthropic");
  std::string api_key;
  std::string model = "claude-haiku-4-5-20251001";
  std::uint32_t max_tokens = 16384;
  // Empty, or a test's loopback server that takes the service's address.
  std::string service_base;
};

// The address a test build takes from its tests in place of a service's own
// (the LLM services, PubChem): "http://127.x.x.x:{port}", perhaps with a "/"
// after it, in its plain form; nothing for anything else (a name, another
// scheme, a path, credentials), so such a setting can only ever point at this
// machine's loopback.
std::optional<std::string> test_service_base(std::string_view given);

}  // namespace vormell::converter
