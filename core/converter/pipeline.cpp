/*
 * Runs a document's text through language reading, the LLM extraction, fix-ups, the optional
 * correction pass, the checks and the report, and takes a shorter path for a web page.
 * convert_file and convert_document_bytes differ only in how the text is extracted and whether
 * PubChem is used; both hand it to convert_text. Every public entry wraps its result in
 * unless_cancelled, so a cancelled call gives the cancellation error even when a step returned a
 * result. Fix-ups run before the correction and the checks, so these see split CAS lists and a
 * section 2.
 */
#include "core/converter/pipeline.hpp"

#include <optional>
#include <utility>

#include "core/base/cancel.hpp"
#include "core/base/unicode.hpp"
#include "core/converter/fixups.hpp"
#include "core/converter/language.hpp"
#include "core/converter/output.hpp"
#include "core/corrector/correction.hpp"
#include "core/extractor/cleanup.hpp"
#include "core/extractor/extract.hpp"
#include "core/llm/extract.hpp"
#include "core/validator/country.hpp"
#include "core/validator/source.hpp"
#include "core/validator/validator.hpp"

namespace vormell::converter {
namespace {

// A text ending in this marker is judged by what comes before it.
constexpr std::string_view kTruncationMarker = "\n[テキスト省略]\n";

}  // namespace

bool is_blank_text(std::string_view cleaned) {
  // Only one trailing marker is removed; a text that is nothing but the marker counts as blank.
  if (cleaned.ends_with(kTruncationMarker)) cleaned.remove_suffix(kTruncationMarker.size());
  return unicode::is_blank(cleaned);
}

Reading reading_of(std::string_view text, const ConvertOptions& options) {
  // A language the caller named wins, and Auto means the text is counted. An Unset country follows
  // from that language, so English with no country stays Unset.
  const SourceLanguage language = options.lang == SourceLanguage::Auto ? detect_language(text) : options.lang;
  const TargetCountry country =
      options.country == TargetCountry::Unset ? country_for_language(language) : options.country;
  return {language, country};
}

namespace {

// The report's warnings begin with the text extraction's word on an OCR
// reading that is not whole, then the model's.
Warnings ocr_word_first(std::optional<std::string> ocr_warning, Warnings model) {
  Warnings warnings;
  if (ocr_warning) warnings.push_back(*ocr_warning);
  warnings.append(std::move(model));
  return warnings;
}

// Everything after the text extraction, the same for a file and for bytes.
// The steps after the model's answer look at the call's cancellation between
// entries and stop early, leaving partial results: the next step is not
// begun, and the caller gives the cancellation error.
// `ocr_warning`: the text extraction's word on an OCR reading that is not
// whole, the first warning of the report.
Result<Conversion> convert_text(Result<std::string> text, std::optional<std::string> ocr_warning,
                                const llm::LlmClient& client, const ConvertOptions& options,
                                const enrichment::PubChemSettings* pubchem) {
  if (!text) return fail(std::move(text.error()));
  if (is_blank_text(*text))
    return fail(ConvertError::extraction("No text extracted — document may be image-only or empty"));

  // Taken from the options, not the reading, so the report says whether detection chose the
  // language.
  const bool auto_detected = options.lang == SourceLanguage::Auto;
  const Reading reading = reading_of(*text, options);

  // The model gets the caller's language, Auto included, not the detected one; only the country
  // comes from the reading.
  auto extraction = llm::extract_with_llm(client, *text, options.lang, reading.country);
  if (!extraction) return fail(std::move(extraction.error()));
  schema::SdsRoot sheet = std::move(extraction->sheet);
  Warnings warnings = ocr_word_first(std::move(ocr_warning), std::move(extraction->warnings));

  split_joined_cas_numbers(sheet);
  default_hazard_identification(sheet);
  // The fix-ups stop short when cancelled; this check keeps a half-repaired sheet from reaching
  // the correction and the checks.
  if (cancelled()) return fail(ConvertError::cancelled());

  // CAS numbers the correction pass wrote, handed to the source check; empty when no correction
  // ran or no code was invalid.
  std::vector<std::string> written_cas;
  if (options.correct) {
    const auto codes = corrector::collect_invalid_codes(sheet);
    if (cancelled()) return fail(ConvertError::cancelled());
    // The correction pass, with its model call, runs only when some code was found invalid.
    if (!codes.empty()) {
      auto outcome = corrector::run_correction_pass(sheet, *text, codes, client);
      if (!outcome) return fail(std::move(outcome.error()));
      warnings.append(std::move(outcome->notes));
      written_cas = std::move(outcome->written_cas);
    }
    if (cancelled()) return fail(ConvertError::cancelled());
  }

  // Each check appends to the warnings in this fixed order and is followed by a cancellation
  // check, since a cancelled check stops short with partial warnings.
  warnings.append(validator::validate_datasheet(sheet));
  if (cancelled()) return fail(ConvertError::cancelled());
  warnings.append(validator::check_country_rules(sheet, reading.country));
  if (cancelled()) return fail(ConvertError::cancelled());
  warnings.append(validator::verify_against_source(sheet, *text, written_cas));
  if (cancelled()) return fail(ConvertError::cancelled());
  if (pubchem) warnings.append(enrichment::enrich_from_pubchem(sheet, *pubchem));
  if (cancelled()) return fail(ConvertError::cancelled());

  ConversionReport report = build_report(sheet, reading.language, auto_detected, std::move(warnings));
  // The compliance diff is built only when a country is known, from the caller or from the
  // language.
  if (reading.country != TargetCountry::Unset) report.compliance_diff = build_compliance_diff(sheet, reading.country);
  return Conversion{std::move(sheet), std::move(report)};
}

}  // namespace

Result<Conversion> convert_file(const std::string& path, const llm::LlmClient& client,
                                const ConvertOptions& options, const enrichment::PubChemSettings* pubchem) {
  std::optional<std::string> ocr_warning;
  auto text = extractor::extract_file_text(path, options.max_chars, &ocr_warning);
  return unless_cancelled(convert_text(std::move(text), std::move(ocr_warning), client, options, pubchem));
}

Result<Conversion> convert_document_bytes(std::string_view data, std::string_view suffix,
                                          const llm::LlmClient& client, const ConvertOptions& options) {
  std::optional<std::string> ocr_warning;
  auto text = extractor::extract_bytes_text(data, suffix, options.max_chars, &ocr_warning);
  return unless_cancelled(convert_text(std::move(text), std::move(ocr_warning), client, options, nullptr));
}

namespace {

Result<PageConversion> page_conversion(const std::string& url, const llm::LlmClient& client,
                                       const ConvertOptions& options, const extractor::FetchPolicy& policy) {
  std::optional<std::string> ocr_warning;
  auto page = extractor::extract_text_from_url(url, policy, options.max_chars, &ocr_warning);
  if (!page) return fail(std::move(page.error()));
  // The page's text is cleaned and cut to max_chars before the blank check and the language
  // reading.
  const std::string text = extractor::clean_and_truncate_text(*page, options.max_chars);
  if (is_blank_text(text))
    return fail(ConvertError::extraction("No text extracted from URL — page may be empty or JavaScript-rendered"));
  const Reading reading = reading_of(text, options);
  auto extraction = llm::extract_with_llm(client, text, options.lang, reading.country);
  if (!extraction) return fail(std::move(extraction.error()));
  Warnings warnings = ocr_word_first(std::move(ocr_warning), std::move(extraction->warnings));
  warnings.append(validator::validate_datasheet(extraction->sheet));
  if (cancelled()) return fail(ConvertError::cancelled());
  // No cancellation check follows here: convert_page's unless_cancelled gives the error instead of
  // this result.
  warnings.append(validator::check_country_rules(extraction->sheet, reading.country));
  return PageConversion{std::move(extraction->sheet), std::move(warnings)};
}

}  // namespace

Result<PageConversion> convert_page(const std::string& url, const llm::LlmClient& client,
                                    const ConvertOptions& options, const extractor::FetchPolicy& policy) {
  return unless_cancelled(page_conversion(url, client, options, policy));
}

}  // namespace vormell::converter
