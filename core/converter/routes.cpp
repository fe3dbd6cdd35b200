#include "core/converter/routes.hpp"

#include <utility>

#include "core/base/ascii.hpp"
#include "core/base/heap.hpp"
#include "core/base/unicode.hpp"
#include "core/converter/output.hpp"
#include "core/converter/pipeline.hpp"
#include "core/converter/report.hpp"
#include "core/extractor/extract.hpp"

namespace vormell::converter {
namespace {

// Every route builds its client before it reads anything, so a client that
// cannot be built stops the call before any input error.
llm::LlmClient client_for(const LlmSettings& llm) {
  return llm::build_llm_client(*llm.service, llm.api_key, llm.model, llm.max_tokens, llm.service_base);
}

// The data sheet printed, and its report. The sheet is gone before the
// report is printed, and the report's warnings before the caller copies the
// texts, each given back to the system when large, so that the next big
// text never comes on top of them.
Result<ConversionOutput> print(Conversion conversion) {
  ConversionOutput out;
  auto sheet = sheet_json(conversion.sheet);
  if (!sheet) return fail(std::move(sheet.error()));
  out.sds_json = std::move(*sheet);
  conversion.sheet = schema::SdsRoot();
  release_heap_after(out.sds_json.size());
  auto report = report_to_json(conversion.report);
  if (!report) return fail(std::move(report.error()));
  out.report_json = std::move(*report);
  conversion.report = ConversionReport();
  release_heap_after(out.report_json.size());
  return out;
}

}  // namespace

std::string temp_suffix_of(std::string_view filename) {
  // The last component, as the path rules give it: empty and "." components
  // play no part, ".." has no name.
  std::string_view last;
  std::size_t start = 0;
  while (start <= filename.size()) {
    std::size_t end = filename.find('/', start);
    if (end == std::string_view::npos) end = filename.size();
    const std::string_view component = filename.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  if (last.empty() || last == "..") return {};
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii::to_lower(last.substr(dot));
}

[[nodiscard]] Result<std::string> extract_text(const std::string& path, std::uint64_t max_chars) {
  return unless_cancelled(extractor::extract_file_text(path, max_chars));
}

[[nodiscard]] Result<ConversionOutput> convert_document(const std::string& path, const LlmSettings& llm,
                                          const ConvertOptions& options, bool enrich,
                                          std::string_view pubchem_base) {
  const llm::LlmClient client = client_for(llm);
  const auto pubchem = enrich ? std::optional(enrichment::pubchem_settings(std::string(pubchem_base))) : std::nullopt;
  auto conversion = convert_file(path, client, options, pubchem ? &*pubchem : nullptr);
  if (!conversion) return fail(std::move(conversion.error()));
  return print(std::move(*conversion));
}

[[nodiscard]] Result<ConversionOutput> convert_bytes(std::string_view data, std::string_view filename,
                                                     const LlmSettings& llm, const ConvertOptions& options) {
  const llm::LlmClient client = client_for(llm);
  auto conversion = convert_document_bytes(data, temp_suffix_of(filename), client, options);
  if (!conversion) return fail(std::move(conversion.error()));
  return print(std::move(*conversion));
}

[[nodiscard]] Result<ConversionOutput> convert_url(const std::string& url, const LlmSettings& llm,
                                     const ConvertOptions& options) {
  const llm::LlmClient client = client_for(llm);
  auto page = convert_page(url, client, options);
  if (!page) return fail(std::move(page.error()));
  ConversionOutput out;
  auto sheet = sheet_json(page->sheet);
  if (!sheet) return fail(std::move(sheet.error()));
  out.sds_json = std::move(*sheet);
  page->sheet = schema::SdsRoot();
  if (!append_texts_json(out.report_json, page->warnings, 0)) return fail(ConvertError::cancelled());
  return out;
}

}  // namespace vormell::converter
