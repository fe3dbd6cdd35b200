// The conversion of one document file: text, language and country, the LLM
// step, fix-ups, the optional correction pass, every check, and the report.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"
#include "core/converter/options.hpp"
#include "core/converter/report.hpp"
#include "core/enrichment/pubchem.hpp"
#include "core/llm/client.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

struct Conversion {
  schema::SdsRoot sheet;
  ConversionReport report;
};

// Fails only for the text extraction, a blank text or the LLM step. With
// `pubchem`, the composition's CAS numbers are looked up there and what the
// look-ups find closes the warnings.
Result<Conversion> convert_file(const std::string& path, const llm::LlmClient& client,
                                const ConvertOptions& options,
                                const enrichment::PubChemSettings* pubchem = nullptr);

// Whether nothing but white space stands before the truncation marker: a
// text cut to nothing is as blank as an empty one.
bool is_blank_text(std::string_view cleaned);

// The language the text is read as, and the country it is held to.
struct Reading {
  SourceLanguage language;
  TargetCountry country;
};
Reading reading_of(std::string_view text, const ConvertOptions& options);

// The country rules of the validator for a set target country.
std::vector<std::string> country_findings(const schema::SdsRoot& sheet, TargetCountry country);

}  // namespace vormell::converter
