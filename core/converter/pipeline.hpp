// The conversion of one document file: text, language and country, the LLM
// step, fix-ups, the optional correction pass, every check, and the report;
// and the shorter road of a web page.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.hpp"
#include "core/base/warnings.hpp"
#include "core/converter/options.hpp"
#include "core/converter/report.hpp"
#include "core/enrichment/pubchem.hpp"
#include "core/extractor/web.hpp"
#include "core/llm/client.hpp"
#include "core/schema/root.hpp"

namespace vormell::converter {

struct Conversion {
  schema::SdsRoot sheet;
  ConversionReport report;
};

// Fails only for the text extraction, a blank text, the LLM step or the
// call's cancellation (its error, whatever the step it stopped). With
// `pubchem`, the composition's CAS numbers are looked up there and what the
// look-ups find closes the warnings.
Result<Conversion> convert_file(const std::string& path, const llm::LlmClient& client,
                                const ConvertOptions& options,
                                const enrichment::PubChemSettings* pubchem = nullptr);

// The same for a document held in memory, its kind given by `suffix` (".pdf",
// ".docx", ...), with no PubChem look-up.
Result<Conversion> convert_document_bytes(std::string_view data, std::string_view suffix,
                                          const llm::LlmClient& client, const ConvertOptions& options);

// A web page's data sheet and its warnings, in the order of the steps that
// made them (the model's, the validator's, the country rules'). No fix-ups,
// correction pass, source check or report: the page is not a document the
// caller holds. `policy` is how the page may be reached.
struct PageConversion {
  schema::SdsRoot sheet;
  Warnings warnings;
};
Result<PageConversion> convert_page(const std::string& url, const llm::LlmClient& client,
                                    const ConvertOptions& options, const extractor::FetchPolicy& policy = {});

// Whether nothing but white space stands before the truncation marker: a
// text cut to nothing is as blank as an empty one.
bool is_blank_text(std::string_view cleaned);

// The language the text is read as, and the country it is held to.
struct Reading {
  SourceLanguage language;
  TargetCountry country;
};
Reading reading_of(std::string_view text, const ConvertOptions& options);

}  // namespace vormell::converter
