// The conversion report returned beside the data sheet: the language read,
// which sections came out, the heading standard, every warning in order and,
// with a target country, the gaps against that country's SDS standard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/language.hpp"
#include "core/base/pieced_text.hpp"
#include "core/base/warnings.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

struct ComplianceGap {
  std::uint32_t section = 0;
  std::string field;
  std::string severity;  // "Critical", "Major" or "Advisory"
  std::string requirement;
  std::string recommendation;
};

struct ComplianceDiff {
  std::string target_country;
  std::string standard;
  std::uint64_t gap_count = 0;
  std::vector<ComplianceGap> gaps;
};

struct ConversionReport {
  std::string source_language;
  bool language_auto_detected = false;
  std::vector<std::string> populated_sections;
  std::vector<std::string> empty_sections;
  std::vector<std::string> standardization_notes;
  Warnings warnings;
  std::optional<ComplianceDiff> compliance_diff;
};

// `language` is the effective one, never Auto; no compliance_diff yet.
ConversionReport build_report(const schema::SdsRoot& sheet, SourceLanguage language, bool auto_detected,
                              Warnings warnings);

// Members in declared order, printed; compliance_diff only when present.
// The cancellation error when the call's cancellation stopped it short.
[[nodiscard]] Result<PiecedText> report_to_json(const ConversionReport& report);

// `list` as a printed array of texts standing `depth` levels deep; false
// when the call was cancelled, which stops it short.
[[nodiscard]] bool append_texts_json(PiecedText& out, const Warnings& list, std::size_t depth);

// `country` is set (not Unset). Looks only at the data sheet.
ComplianceDiff build_compliance_diff(const schema::SdsRoot& sheet, TargetCountry country);

}  // namespace vormell::converter
