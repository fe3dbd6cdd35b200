#include "core/converter/routes.hpp"

#include "core/converter/extractor/extract.hpp"

namespace vormell::converter {
namespace {

// The LLM step does not exist yet; the routes stop where their built parts end
// rather than invent a data sheet.
ConvertError llm_step_missing() {
  return ConvertError::config("LLM extraction is not built yet");
}

}  // namespace

Result<std::string> extract_text(const std::string& path, std::uint64_t max_chars) {
  return extractor::extract_file_text(path, max_chars);
}

Result<ConversionOutput> convert_document(const std::string& path, const LlmSettings&,
                                          const ConvertOptions& options, bool) {
  auto text = extractor::extract_file_text(path, options.max_chars);
  if (!text) return fail(std::move(text.error()));
  return fail(llm_step_missing());
}

Result<ConversionOutput> convert_bytes(const std::string&, const std::string&, const LlmSettings&,
                                       const ConvertOptions&) {
  return fail(llm_step_missing());
}

Result<ConversionOutput> convert_url(const std::string&, const LlmSettings&, const ConvertOptions&) {
  return fail(llm_step_missing());
}

}  // namespace vormell::converter
