// The entry points of the conversion routes, one per Python function.
// Each runs on the calling thread and touches no Python object. Each gives
// `ConvertError::cancelled()` when its call was cancelled, whatever it had
// done by then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/error.hpp"
#include "core/base/pieced_text.hpp"
#include "core/converter/options.hpp"
#include "core/enrichment/pubchem.hpp"
#include "core/json/cursor.hpp"

namespace vormell::converter {

// The second text, the report or a page's warnings, may run to hundreds of
// MiB: it comes in pieces that the caller frees as it copies them.
struct ConversionOutput {
  std::string sds_json;
  PiecedText report_json;
};

// A document file to data-sheet JSON and its report; with `enrich`, the
// composition's CAS numbers are looked up at `pubchem_base` (PubChem itself
// outside the tests).
[[nodiscard]] Result<ConversionOutput> convert_document(const std::string& path, const LlmSettings& llm,
                                          const ConvertOptions& options, bool enrich,
                                          std::string_view pubchem_base = enrichment::kPubChemBase);

// A document held in memory, named by `filename` for its kind: read where it
// lies, and written to a private file only for a PDF, after its kind and size
// have passed.
[[nodiscard]] Result<ConversionOutput> convert_bytes(std::string_view data, std::string_view filename,
                                                     const LlmSettings& llm, const ConvertOptions& options);

// A web page.
[[nodiscard]] Result<ConversionOutput> convert_url(const std::string& url, const LlmSettings& llm,
                                     const ConvertOptions& options);

// The suffix that gives the in-memory route its kind (and a PDF's private file
// its name): "." and the extension of `filename`'s last component with A to Z
// lowered, or empty without one.
std::string temp_suffix_of(std::string_view filename);

// The plain text of a document, cleaned and cut to `max_chars` characters.
[[nodiscard]] Result<std::string> extract_text(const std::string& path, std::uint64_t max_chars);

// Findings for a data-sheet JSON text, printed; on a text that does not read
// as a data sheet, a JSON error whose detail is the reader's message.
[[nodiscard]] Result<PiecedText> validate_json(std::string_view json_text, json::Utf8 utf8 = json::Utf8::Check);

}  // namespace vormell::converter
