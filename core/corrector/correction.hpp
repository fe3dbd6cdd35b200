// The correction pass over a freshly extracted data sheet: composition CAS
// numbers with a wrong check digit are repaired in place, and GHS hazard
// and precautionary codes that are not in the official tables go back to
// the model in one request, which names a replacement or none. Every change
// and every refusal is one note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/warnings.hpp"
#include "core/llm/client.hpp"
#include "core/schema/record.hpp"
#include "core/schema/root.hpp"
#include "core/validator/labelling.hpp"

namespace vormell::corrector {

using validator::PrecautionaryCategory;

// One defect to correct.
struct InvalidCode {
  enum class Kind : std::uint8_t { Hazard, Precautionary, CasCheckDigit };
  Kind kind;
  std::string code;                       // the code, or the CAS text, as written
  std::optional<std::string> full_text;   // the statement's wording (codes)
  std::size_t position = 0;               // in its list; the composition entry for a CAS text
  PrecautionaryCategory category{};       // Precautionary
  std::uint32_t expected_digit = 0;       // CasCheckDigit

  friend bool operator==(const InvalidCode&, const InvalidCode&) = default;
};

// One element of the model's answer. `original` is required; the reader
// refuses an entry without it.
struct CorrectionEntry {
  std::optional<schema::Text> original;
  std::optional<schema::Text> corrected;  // absent: no valid code can be determined
  std::optional<schema::Text> reason;
};

// The one model request: system text and user text in, the answer text or
// the call's error out.
using AskModel = std::function<Result<std::string>(std::string_view system, std::string_view user)>;

struct CorrectionOutcome {
  Warnings notes;                        // in the order they were made
  std::vector<std::string> written_cas;  // the CAS texts the repair wrote
};

// Hazard items, then precautionary items (Prevention, Response, Storage,
// Disposal), then CAS numbers whose check digit is wrong; empty when
// nothing needs correcting.
std::vector<InvalidCode> collect_invalid_codes(const schema::SdsRoot& sheet);

// Runs the pass for `codes` (as collected from `sheet`): the CAS repairs,
// then, when there are code items, the one request through `ask` and its
// answer applied. A failed request or an unreadable answer leaves a note
// and every code as it was; only a cancelled call fails it, with the
// cancellation, since its repairs may have stopped short.
Result<CorrectionOutcome> run_correction_pass(schema::SdsRoot& sheet, std::string_view source,
                                              const std::vector<InvalidCode>& codes, const AskModel& ask);

// The same with the conversion's client: the request goes through `call_llm`.
Result<CorrectionOutcome> run_correction_pass(schema::SdsRoot& sheet, std::string_view source,
                                      const std::vector<InvalidCode>& codes, const llm::LlmClient& client);

// The CAS text with its last character replaced by `digit`.
std::string replace_check_digit(std::string_view cas, std::uint32_t digit);

// The hazard-identification part of the source text, at most 500 bytes.
std::string section2_excerpt(std::string_view source);

// The request's system text and user text for the code items of `codes`.
struct CorrectionPrompt {
  std::string system;
  std::string user;
};
CorrectionPrompt build_correction_prompt(std::string_view excerpt, const std::vector<InvalidCode>& codes);

// The model's answer as entries, or the error text.
std::expected<std::vector<CorrectionEntry>, std::string> parse_correction_reply(std::string_view answer);

// Applies the entries to the statement lists that `codes` were collected
// from and appends a note per code item.
void apply_code_corrections(schema::SdsRoot& sheet, const std::vector<InvalidCode>& codes,
                            const std::vector<CorrectionEntry>& entries, Warnings& notes);

}  // namespace vormell::corrector

namespace vormell::schema {
template <>
inline constexpr auto record_of<corrector::CorrectionEntry> = record<corrector::CorrectionEntry>(
    "CorrectionEntry", member("original", &corrector::CorrectionEntry::original),
    member("corrected", &corrector::CorrectionEntry::corrected),
    member("reason", &corrector::CorrectionEntry::reason));
}  // namespace vormell::schema

VORMELL_EXTERN_RECORD(vormell::corrector::CorrectionEntry)
