// The LLM step of a conversion: the header and the sixteen sections asked for
// in two groups at the same time, each answer read section by section, the
// halves merged, and one more request for the sections that did not fit.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/warnings.hpp"
#include "core/base/language.hpp"
#include "core/llm/client.hpp"
#include "core/llm/sections.hpp"
#include "core/schema/root.hpp"

namespace vormell::llm {

struct LlmExtraction {
  schema::SdsRoot sheet;
  // "{key}: skipped (schema mismatch — check logs for details)" for each
  // section that still did not fit after the retry.
  Warnings warnings;
};

// `lang` as the caller gave it; `country` after derivation. Fails with the
// first of: group A's request, group B's request, A's answer, B's answer.
// The retry never fails the step.
Result<LlmExtraction> extract_with_llm(const LlmClient& client, std::string_view text, SourceLanguage lang,
                                       TargetCountry country, std::string_view dump_path = kRawDumpPath);

// Both requests at once, each on its own thread; both results, A's first.
std::pair<Result<std::string>, Result<std::string>> join_section_groups(const LlmClient& client,
                                                                         std::string_view system,
                                                                         std::string_view prompt_a,
                                                                         std::string_view prompt_b);

// Each member from `first` when it has it, else from `second`.
schema::SdsRoot merge_sections(schema::SdsRoot first, schema::SdsRoot second);

Warnings skipped_section_warnings(const std::vector<std::string>& skipped);

// `hint` is "This document is in {name}. " or empty; `guarded` the text
// with "</document>" defused.
std::string build_section_prompt(std::string_view hint, std::string_view keys, std::string_view guarded);
std::string build_retry_prompt(std::string_view hint, std::string_view keys, std::string_view guarded);

}  // namespace vormell::llm
