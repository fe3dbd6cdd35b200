#include "core/llm/extract.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/redact.hpp"
#include "core/llm/prompt.hpp"
#include "core/llm/protocol.hpp"

namespace vormell::llm {
namespace {

constexpr std::string_view kGroupA =
    "Datasheet, Identification, HazardIdentification, Composition, FirstAidMeasures, "
    "FireFightingMeasures, AccidentalReleaseMeasures, HandlingAndStorage, "
    "ExposureControlPersonalProtection";
constexpr std::string_view kGroupB =
    "PhysicalChemicalProperties, StabilityReactivity, ToxicologicalInformation, EcologicalInformation, "
    "DisposalConsiderations, TransportInformation, RegulatoryInformation, OtherInformation";

std::string hint_of(SourceLanguage lang) {
  switch (lang) {
    case SourceLanguage::Japanese: return "This document is in Japanese. ";
    case SourceLanguage::English: return "This document is in English. ";
    case SourceLanguage::SimplifiedChinese: return "This document is in Simplified Chinese. ";
    case SourceLanguage::TraditionalChinese: return "This document is in Traditional Chinese. ";
    case SourceLanguage::Auto: break;
  }
  return {};
}

// The document must not be able to close the tag that encloses it.
std::string guard(std::string_view text) {
  constexpr std::string_view tag = "</document>";
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(tag, from)) != std::string_view::npos; from = at + tag.size()) {
    out.append(text, from, at - from);
    out += "</_document>";
  }
  out.append(text, from);
  return out;
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view key) {
  return std::ranges::find(list, key) != list.end();
}

bool present(const schema::SdsRoot& sheet, std::string_view key) {
  bool out = false;
  schema::for_each_member<schema::SdsRoot>([&](auto, const auto& m) {
    if (m.key == key) out = static_cast<bool>(sheet.*(m.field));
  });
  return out;
}

// After a read retry answer: what failed in it, and what was skipped before
// and is still absent (the retry left it out), each once, in member order.
std::vector<std::string> still_skipped(const schema::SdsRoot& sheet, const std::vector<std::string>& before,
                                       const std::vector<std::string>& retry) {
  std::vector<std::string> out;
  for (std::string_view key : schema::keys_of<schema::SdsRoot>) {
    if (contains(retry, key) || (contains(before, key) && !present(sheet, key))) out.emplace_back(key);
  }
  return out;
}

}  // namespace

std::string build_section_prompt(std::string_view hint, std::string_view keys, std::string_view guarded) {
  std::string out(hint);
  out += "Extract ONLY these sections: ";
  out += keys;
  out += ".\nOutput as JSON. Do not include any other sections.\n\n<document>\n";
  out += guarded;
  out += "\n</document>";
  return out;
}

std::string build_retry_prompt(std::string_view hint, std::string_view keys, std::string_view guarded) {
  std::string out(hint);
  out += "Extract ONLY these sections (previous extraction had schema issues — be especially precise about "
         "field types and nesting): ";
  out += keys;
  out += ".\nOutput as JSON.\n\n<document>\n";
  out += guarded;
  out += "\n</document>";
  return out;
}

std::pair<Result<std::string>, Result<std::string>> join_section_groups(const LlmClient& client,
                                                                         std::string_view system,
                                                                         std::string_view prompt_a,
                                                                         std::string_view prompt_b) {
  std::optional<Result<std::string>> b;
  std::exception_ptr b_failed;
  // Group B works for the same call: a cancelled call stops it too.
  auto run_b = [&]() noexcept {
    try {
      b.emplace(call_llm(client, system, prompt_b));
    } catch (...) {
      b_failed = std::current_exception();
    }
  };
  CallThread worker(run_b);
  std::optional<Result<std::string>> a;
  std::exception_ptr a_failed;
  try {
    a.emplace(call_llm(client, system, prompt_a));
  } catch (...) {
    a_failed = std::current_exception();
  }
  if (worker.started()) {
    worker.join();
  } else {
    run_b();  // no thread to be had: the two requests go one after the other
  }
  if (a_failed) std::rethrow_exception(a_failed);
  if (b_failed) std::rethrow_exception(b_failed);
  return {std::move(*a), std::move(*b)};
}

schema::SdsRoot merge_sections(schema::SdsRoot first, schema::SdsRoot second) {
  schema::for_each_member<schema::SdsRoot>([&](auto, const auto& m) {
    if (!(first.*(m.field))) first.*(m.field) = std::move(second.*(m.field));
  });
  return first;
}

Warnings skipped_section_warnings(const std::vector<std::string>& skipped) {
  Warnings out;
  for (const auto& name : skipped) out.push_back(name + ": skipped (schema mismatch — check logs for details)");
  return out;
}

Result<LlmExtraction> extract_with_llm(const LlmClient& client, std::string_view text, SourceLanguage lang,
                                       TargetCountry country, std::string_view dump_path) {
  const std::string system = build_system_prompt(lang, country);
  const std::string hint = hint_of(lang);
  const std::string guarded = guard(text);
  auto [answer_a, answer_b] = join_section_groups(client, system, build_section_prompt(hint, kGroupA, guarded),
                                                  build_section_prompt(hint, kGroupB, guarded));
  // The other group's failure may be what the cancellation made of it.
  if (!answer_b && answer_b.error().is_cancelled()) return fail(std::move(answer_b.error()));
  if (!answer_a) return fail(std::move(answer_a.error()));
  if (!answer_b) return fail(std::move(answer_b.error()));
  log::trace(log::kLlmTarget, "Group A JSON:\n" + quote_service_text(*answer_a));
  log::trace(log::kLlmTarget, "Group B JSON:\n" + quote_service_text(*answer_b));
  // The answers of the call share one allowance: what one answer's sheet
  // keeps is held while the next is read.
  auto parsed_a = parse_llm_sections(*answer_a, dump_path);
  if (!parsed_a) return fail(std::move(parsed_a.error()));
  auto parsed_b = parse_llm_sections(*answer_b, dump_path, kAnswerMemory, parsed_a->memory_used);
  if (!parsed_b) return fail(std::move(parsed_b.error()));

  schema::SdsRoot current = merge_sections(std::move(parsed_a->sheet), std::move(parsed_b->sheet));
  std::vector<std::string> skipped = std::move(parsed_a->skipped);
  skipped.insert(skipped.end(), std::make_move_iterator(parsed_b->skipped.begin()),
                 std::make_move_iterator(parsed_b->skipped.end()));
  if (!skipped.empty()) {
    const std::string list = join(skipped);
    log::warn(log::kLlmTarget, "Retrying " + std::to_string(skipped.size()) + " skipped sections: " + list);
    auto retry = call_llm(client, system, build_retry_prompt(hint, list, guarded));
    if (!retry && retry.error().is_cancelled()) return fail(std::move(retry.error()));
    if (!retry) {
      log::warn(log::kLlmTarget, "LLM retry call failed: " + retry.error().message());
    } else {
      log::trace(log::kLlmTarget, "Retry JSON:\n" + quote_service_text(*retry));
      auto parsed = parse_llm_sections(*retry, dump_path, kAnswerMemory,
                                       parsed_a->memory_used + parsed_b->memory_used);
      if (!parsed && parsed.error().is_cancelled()) return fail(std::move(parsed.error()));
      if (!parsed) {
        log::warn(log::kLlmTarget, "Retry JSON parse failed: " + parsed.error().message());
      } else {
        current = merge_sections(std::move(current), std::move(parsed->sheet));
        skipped = still_skipped(current, skipped, parsed->skipped);
      }
    }
  }
  return LlmExtraction{std::move(current), skipped_section_warnings(skipped)};
}

}  // namespace vormell::llm
