/*
 * Repairs a data sheet in place after the model's extraction: CAS-number texts that hold several
 * numbers are split into one number per text, and a sheet with no hazard section gets a minimal
 * one. split_list_pieces does the splitting. split_joined_cas_numbers checks the call's
 * cancellation at each composition item and returns there, so items after that point stay unsplit.
 */
#include "core/converter/fixups.hpp"

#include "core/base/cancel.hpp"
#include "core/base/unicode.hpp"
#include "core/validator/labelling.hpp"

namespace vormell::converter {
namespace {

constexpr std::string_view kSeparators = "\n\r,;";

}  // namespace

std::vector<std::string> split_list_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // start may equal text.size() after a trailing separator, so the last piece is still taken.
  // Example: "a, b;" gives "a" at 0, then "b" from " b" at 2, then an empty piece at 5 that is
  // dropped; an empty text gives no pieces.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = unicode::trim(text.substr(start, end - start));
    if (!piece.empty()) pieces.emplace_back(piece);
    start = end + 1;
  }
  return pieces;
}

void split_joined_cas_numbers(schema::SdsRoot& sheet) {
  if (!sheet.Composition || !sheet.Composition->CompositionAndConcentration) return;
  auto& items = *sheet.Composition->CompositionAndConcentration;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (cancelled_at(i)) return;
    auto& item = items[i];
    if (!item.SubstanceIdentifiers) continue;
    auto* numbers = validator::cas_numbers(*item.SubstanceIdentifiers);
    if (numbers == nullptr) continue;
    auto& texts = *numbers;
    bool joined = false;
    // A list is rewritten only when some text holds a separator; otherwise its texts stay exactly
    // as they were, untrimmed.
    for (const auto& text : texts) joined = joined || text.find_first_of(kSeparators) != std::string::npos;
    if (!joined) continue;
    schema::TextList split;
    for (const auto& text : texts)
      for (const auto& piece : split_list_pieces(text)) split.emplace_back(piece);
    texts = std::move(split);
  }
}

void default_hazard_identification(schema::SdsRoot& sheet) {
  if (sheet.HazardIdentification) return;
  schema::HazardIdentificationHazardLabelling labelling;
  labelling.SignalWord = "N/A";
  labelling.HazardStatement.emplace();
  schema::HazardIdentification section;
  section.HazardLabelling = std::move(labelling);
  sheet.HazardIdentification = std::move(section);
}

}  // namespace vormell::converter
