/*
 * Runs a fixed sequence of checks over a parsed safety data sheet and collects English findings as
 * strings. `validate_datasheet` calls each check in the order of `kChecks`, and every check
 * appends to the same `Findings` vector, so the output lists findings in check order and then in
 * entry order. The checks cover absent sections, unknown or repeated GHS codes, CAS format, dates,
 * placeholder names, concentration ranges, labelling completeness, name and CAS pairing, UN
 * transport details and units in section 9. Some findings carry a severity and rule tag such as
 * `[HIGH][S3-NAME-WITHOUT-CAS]`. The checks poll cancellation between themselves and between list
 * entries.
 */
#include "core/validator/validator.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "core/base/cancel.hpp"
#include "core/base/unicode.hpp"
#include "core/validator/case_mapping.hpp"
#include "core/validator/codes.hpp"
#include "core/validator/labelling.hpp"
#include "core/validator/tables.hpp"
#include "core/validator/walk.hpp"

namespace vormell::validator {
namespace {

using Findings = Warnings;

// Builds the shared "not extracted" finding; for example, section 4 with key FirstAidMeasures
// yields "Section 4 (FirstAidMeasures): section not extracted — check source document.". It
// returns void, so callers can write `return not_extracted(...)` to report and leave in one step.
void not_extracted(Findings& out, int section, std::string_view key) {
  std::string text = "Section " + std::to_string(section) + " (";
  text += key;
  text += "): section not extracted — check source document.";
  out.push_back(std::move(text));
}

// Puts the value between single quotes, with the prefix before and the suffix after. The value is
// not escaped, so a quote inside it appears as written.
std::string quoted(std::string_view prefix, std::string_view value, std::string_view suffix) {
  std::string text(prefix);
  text += '\'';
  text += value;
  text += '\'';
  text += suffix;
  return text;
}

// The index is the zero-based position in CompositionAndConcentration, so the third entry gives
// "Section 3 (Composition[2]): ".
std::string composition_prefix(std::size_t index) {
  return "Section 3 (Composition[" + std::to_string(index) + "]): ";
}

void identification(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.Identification) return not_extracted(out, 1, "Identification");
  const auto& id = *sheet.Identification;
  // A product name counts as present when either optional is set, even if it is blank. Its content
  // is judged separately by `placeholder_names`.
  if (!id.TradeProductIdentity || (!id.TradeProductIdentity->TradeNameJP && !id.TradeProductIdentity->TradeNameEN))
    out.push_back("Section 1 (Identification): no product name (TradeNameJP/TradeNameEN).");
  if (!id.SupplierInformation) out.push_back("Section 1 (Identification): SupplierInformation is missing.");
}

void hazard_codes(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.HazardIdentification) return not_extracted(out, 2, "HazardIdentification");
  const auto& hazard = *sheet.HazardIdentification;
  if (!hazard.HazardLabelling && !hazard.Classification) {
    out.push_back("Section 2 (HazardIdentification): neither Classification nor HazardLabelling extracted.");
    return;
  }
  if (!hazard.HazardLabelling) return;
  const auto& labelling = *hazard.HazardLabelling;
  if (labelling.HazardStatement) {
    const auto& list = *labelling.HazardStatement;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (cancelled_at(i)) return;
      const auto& statement = list[i];
      // Codes are upper-cased before the lookup, so "h315" is accepted, but the finding quotes the
      // code exactly as the source wrote it.
      if (statement.HazardStatementCode && !is_known_hazard_code(to_upper(*statement.HazardStatementCode)))
        out.push_back(quoted("Section 2 (HazardStatement): unknown H-code ", *statement.HazardStatementCode, ""));
    }
  }
  if (labelling.PrecautionaryStatements) {
    // The `return` on cancellation leaves only this category's lambda. Each remaining category
    // runs its own loop with its own `cancelled_at` test.
    for_each_precautionary_list(*labelling.PrecautionaryStatements, [&](PrecautionaryCategory, const auto& list) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (cancelled_at(i)) return;
        const auto& item = list[i];
        if (item.PrecautionaryStatementCode &&
            !is_known_precautionary_code(to_upper(*item.PrecautionaryStatementCode)))
          out.push_back(quoted("Section 2 (PrecautionaryStatement): unknown P-code ",
                               *item.PrecautionaryStatementCode, ""));
      }
    });
  }
}

void composition_cas(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.Composition) return not_extracted(out, 3, "Composition");
  const auto& items = sheet.Composition->CompositionAndConcentration;
  // A missing list and an empty one give the same finding; only a missing list ends the check,
  // because the loop below cannot run over it.
  if (!items || items->empty()) out.push_back("Section 3 (Composition): CompositionAndConcentration is empty.");
  if (!items) return;
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (cancelled_at(i)) return;
    const auto& ids = (*items)[i].SubstanceIdentifiers;
    // Entries without identifiers, or whose identifiers yield no CAS list, are skipped without a
    // finding. The pairing of names and numbers is judged in `names_and_numbers`.
    const auto* numbers = ids ? cas_numbers(*ids) : nullptr;
    if (!numbers) continue;
    for (const schema::Text& cas : *numbers) {
      const CasCheck check = check_cas(cas);
      if (check.kind == CasCheck::Kind::BadFormat) {
        out.push_back(quoted(composition_prefix(i) + "invalid CAS format ", cas,
                             " (expected \\d{2,7}-\\d{2}-\\d)"));
      } else if (check.kind == CasCheck::Kind::CheckDigitMismatch) {
        // The digit shown as the source's is the last character of the CAS text, next to the digit
        // `check_cas` expected.
        out.push_back(quoted(composition_prefix(i) + "CAS check digit mismatch ", cas,
                             " (expected check digit " + std::to_string(check.expected) + ", source has " +
                                 cas.back() + ")"));
      }
    }
  }
}

// Flags the section only when both descriptions are absent; one of the two is enough.
void stability(const schema::StabilityReactivity& section, Findings& out) {
  if (!section.ReactivityDescription && !section.StabilityDescription)
    out.push_back(
        "Section 10 (StabilityReactivity): neither StabilityDescription nor ReactivityDescription extracted.");
}

// The two sections given as one record per substance.
template <class List>
void per_substance(const List& list, int section, std::string_view key, Findings& out) {
  // An absent array is reported by the caller as not extracted, so this reports only an array that
  // is present and empty. A non-empty list gets no further check here.
  if (list.empty()) {
    std::string text = "Section " + std::to_string(section) + " (";
    text += key;
    text += "): array is present but empty.";
    out.push_back(std::move(text));
  }
}

// Every section is tested on its own with no early return, so a sheet lacking all of sections 4 to
// 16 gets 13 findings in section order.
void sections_4_to_16(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.FirstAidMeasures) not_extracted(out, 4, "FirstAidMeasures");
  if (!sheet.FireFightingMeasures) not_extracted(out, 5, "FireFightingMeasures");
  if (!sheet.AccidentalReleaseMeasures) not_extracted(out, 6, "AccidentalReleaseMeasures");
  if (!sheet.HandlingAndStorage) not_extracted(out, 7, "HandlingAndStorage");
  if (!sheet.ExposureControlPersonalProtection) not_extracted(out, 8, "ExposureControlPersonalProtection");
  if (!sheet.PhysicalChemicalProperties) not_extracted(out, 9, "PhysicalChemicalProperties");
  if (!sheet.StabilityReactivity) {
    not_extracted(out, 10, "StabilityReactivity");
  } else {
    stability(*sheet.StabilityReactivity, out);
  }
  if (!sheet.ToxicologicalInformation) {
    not_extracted(out, 11, "ToxicologicalInformation");
  } else {
    per_substance(*sheet.ToxicologicalInformation, 11, "ToxicologicalInformation", out);
  }
  if (!sheet.EcologicalInformation) {
    not_extracted(out, 12, "EcologicalInformation");
  } else {
    per_substance(*sheet.EcologicalInformation, 12, "EcologicalInformation", out);
  }
  if (!sheet.DisposalConsiderations) not_extracted(out, 13, "DisposalConsiderations");
  if (!sheet.TransportInformation) not_extracted(out, 14, "TransportInformation");
  if (!sheet.RegulatoryInformation) not_extracted(out, 15, "RegulatoryInformation");
  if (!sheet.OtherInformation) not_extracted(out, 16, "OtherInformation");
}

// A sheet without a Datasheet header gets no finding at all, not even one for a missing header.
void dates(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.Datasheet) return;
  const auto& header = *sheet.Datasheet;
  if (header.IssueDate && !looks_like_date(*header.IssueDate))
    out.push_back(quoted("Datasheet.IssueDate ", *header.IssueDate, " does not look like a valid date."));
  if (header.RevisionDate) {
    for (const schema::Text& date : *header.RevisionDate) {
      if (!looks_like_date(date))
        out.push_back(quoted("Datasheet.RevisionDate ", date, " does not look like a valid date."));
    }
  }
}

void placeholder_names(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.Identification || !sheet.Identification->TradeProductIdentity) return;
  const auto& trade = *sheet.Identification->TradeProductIdentity;
  // Pairs each field's name with a pointer to its value, so one loop reports both names under
  // their own keys. An unset optional is skipped, while a set but blank one counts as a
  // placeholder.
  const std::pair<std::string_view, const std::optional<schema::Text>*> fields[] = {
      {"TradeNameJP", &trade.TradeNameJP}, {"TradeNameEN", &trade.TradeNameEN}};
  for (const auto& [field, value] : fields) {
    if (*value && is_placeholder_name(**value)) {
      std::string prefix = "Section 1 (Identification.";
      prefix += field;
      prefix += "): value ";
      out.push_back(quoted(prefix, **value, " looks like a placeholder."));
    }
  }
}

// The shortest digits that read back as `value`, never with an exponent,
// and without ".0" on whole numbers.
std::string plain_number(double value) {
  // Fixed notation of the largest double needs about 310 characters, so 400 bytes are enough.
  // Without a precision, `to_chars` gives the shortest digits that round-trip: 150.5 gives
  // "150.5", -5 gives "-5" and 1e20 gives "100000000000000000000".
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return std::to_string(value);
  return std::string(buffer, result.ptr);
}

void concentrations(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.Composition || !sheet.Composition->CompositionAndConcentration) return;
  const auto& items = *sheet.Composition->CompositionAndConcentration;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (cancelled_at(i)) return;
    const auto& concentration = items[i].Concentration;
    if (!concentration || !concentration->NumericRangeWithUnitAndQualifier) continue;
    const auto& range = *concentration->NumericRangeWithUnitAndQualifier;
    // Only units containing a percent sign are range-checked, so "wt%" is checked and "ppm" is
    // skipped.
    if (!range.Unit || range.Unit->find('%') == std::string::npos) continue;
    // Each bound that is present contributes a pointer to its optional value, so one loop covers
    // all three. Each bound outside the range gives its own finding: a lower value of -1 with an
    // upper value of 120 gives two.
    const std::optional<double>* values[] = {range.ExactValue ? &range.ExactValue->Value : nullptr,
                                             range.LowerValue ? &range.LowerValue->Value : nullptr,
                                             range.UpperValue ? &range.UpperValue->Value : nullptr};
    for (const auto* value : values) {
      if (!value || !*value) continue;
      const double v = **value;
      if (v >= 0 && v <= 100) continue;
      out.push_back(composition_prefix(i) + "concentration " + plain_number(v) +
                    "% is outside the valid range 0-100.");
    }
  }
}

// Finds the first text that, trimmed and lower-cased, is neither empty nor
// holds one of the no-data words.
struct ContentSearch {
  template <class R>
  bool record(const R&) {
    return false;
  }
  // A text with no content is either blank after trimming or contains a no-data word anywhere in
  // it. For example, "Flammable liquids: Not classified" lower-cases to a text containing "not
  // classified" and counts as no content.
  bool text(std::string_view value) {
    const std::string folded = to_lower(unicode::trim(value));
    if (folded.empty()) return false;
    for (std::string_view word : kNoDataWords) {
      if (folded.find(word) != std::string::npos) return false;
    }
    return true;
  }
};

// `classification_has_content` returns whatever `walk_record` gives back for this visitor, and
// false at once when Classification is absent.
bool classification_has_content(const schema::HazardIdentification& hazard) {
  if (!hazard.Classification) return false;
  ContentSearch search;
  return walk_record(*hazard.Classification, search);
}

void labelling_completeness(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.HazardIdentification) return;
  const auto& hazard = *sheet.HazardIdentification;
  const auto* labelling = hazard.HazardLabelling ? &*hazard.HazardLabelling : nullptr;
  // An empty HazardStatement list counts as absent.
  const bool statements = labelling && labelling->HazardStatement && !labelling->HazardStatement->empty();
  // Without statements, only the Classification content is judged, and the pictogram and signal
  // word are not checked.
  if (!statements) {
    if (classification_has_content(hazard))
      out.push_back(
          "Section 2 (HazardIdentification): Classification is present but HazardStatement is absent — verify "
          "labelling completeness.");
    return;
  }
  if (!labelling->HazardPictogram || labelling->HazardPictogram->empty())
    out.push_back(
        "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but HazardPictogram is empty — GHS "
        "labelling incomplete.");
  if (!labelling->SignalWord || unicode::is_blank(*labelling->SignalWord))
    out.push_back(
        "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but SignalWord is missing — GHS "
        "labelling incomplete.");
  // Only the presence of Classification is tested here, not its content.
  if (!hazard.Classification)
    out.push_back(
        "[HIGH][S2-GHS-INCOMPLETE] Section 2: HazardStatement present but Classification is missing — MHLW "
        "format requires both.");
}

// `given` is true for a set, non-blank text.
bool given(const std::optional<schema::Text>& text) { return text && !unicode::is_blank(*text); }

// `any_given` is false for a null list, an empty list or a list of blank texts, so it can take
// `cas_numbers`' possible null directly.
bool any_given(const schema::TextList* texts) {
  if (!texts) return false;
  for (const schema::Text& t : *texts) {
    if (!unicode::is_blank(t)) return true;
  }
  return false;
}

void names_and_numbers(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.Composition || !sheet.Composition->CompositionAndConcentration) return;
  const auto& items = *sheet.Composition->CompositionAndConcentration;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (cancelled_at(i)) return;
    if (!items[i].SubstanceIdentifiers) continue;
    const auto& ids = *items[i].SubstanceIdentifiers;
    // A name is any non-blank IUPAC or generic name, or any non-blank other name. A number is any
    // non-blank CAS text, whatever its format. An entry with neither gets no finding.
    const bool name = (ids.SubstanceNames && (given(ids.SubstanceNames->IupacName) ||
                                              given(ids.SubstanceNames->GenericName))) ||
                      (ids.CommonName && ids.CommonName->OtherName && any_given(&*ids.CommonName->OtherName));
    const bool number = any_given(cas_numbers(ids));
    if (name && !number)
      out.push_back("[HIGH][S3-NAME-WITHOUT-CAS] " + composition_prefix(i) +
                    "substance name present but CAS number is missing.");
    if (number && !name)
      out.push_back("[HIGH][S3-CAS-WITHOUT-NAME] " + composition_prefix(i) +
                    "CAS number present but substance name is missing.");
  }
}

void un_numbers(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.TransportInformation || !sheet.TransportInformation->InternationalRegulations) return;
  const auto& regulations = *sheet.TransportInformation->InternationalRegulations;
  for (std::size_t i = 0; i < regulations.size(); ++i) {
    if (cancelled_at(i)) return;
    const auto& regulation = regulations[i];
    if (!regulation.RegulationName) continue;
    for (const auto& name : *regulation.RegulationName) {
      // Only shipping names carrying a non-blank UN number are judged. Each can give up to two
      // findings, quoting the UN number as written.
      if (!given(name.UnNo)) continue;
      if (!given(name.ProperShippingName))
        out.push_back(quoted("[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. ", *name.UnNo,
                             " present but ProperShippingName is missing."));
      if (!given(name.PackingGroup))
        out.push_back(quoted("[HIGH][S14-UN-INCOMPLETE] Section 14: UN No. ", *name.UnNo,
                             " present but PackingGroup is missing."));
    }
  }
}

void repeated_codes(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.HazardIdentification || !sheet.HazardIdentification->HazardLabelling) return;
  const auto& labelling = *sheet.HazardIdentification->HazardLabelling;
  // H-codes and P-codes get separate sets because of the `clear` below. The P-code set spans all
  // precautionary categories, so a code listed under two categories is reported as repeated.
  std::unordered_set<std::string> seen;
  if (labelling.HazardStatement) {
    const auto& list = *labelling.HazardStatement;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Cancellation in the H-code loop ends the whole check, and the P-codes are not examined.
      if (cancelled_at(i)) return;
      const auto& statement = list[i];
      if (!statement.HazardStatementCode) continue;
      // Codes are compared and reported upper-cased, so "h315" after "H315" is a repeat and the
      // finding shows "H315".
      std::string code = to_upper(*statement.HazardStatementCode);
      if (!seen.insert(code).second)
        out.push_back(quoted("[MED][S2-DUPLICATE-HCODE] Section 2: H-code ", code, " appears more than once."));
    }
  }
  if (!labelling.PrecautionaryStatements) return;
  seen.clear();
  for_each_precautionary_list(*labelling.PrecautionaryStatements, [&](PrecautionaryCategory, const auto& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (cancelled_at(i)) return;
      const auto& item = list[i];
      if (!item.PrecautionaryStatementCode) continue;
      std::string code = to_upper(*item.PrecautionaryStatementCode);
      if (!seen.insert(code).second)
        out.push_back(quoted("[MED][S2-DUPLICATE-PCODE] Section 2: P-code ", code, " appears more than once."));
    }
  });
}

// Counts the records that hold a bound (ExactValue, UpperValue or
// LowerValue) but neither a note (AdditionalInfo) nor a non-blank unit text.
struct UnitCheck {
  std::size_t missing = 0;

  // A record is counted once, however many of its bounds are present. A note in AdditionalInfo
  // excuses the missing unit.
  template <class R>
  bool record(const R& rec) {
    const bool holds_value = member_present<schema::match_key<R>("ExactValue")>(rec) ||
                             member_present<schema::match_key<R>("UpperValue")>(rec) ||
                             member_present<schema::match_key<R>("LowerValue")>(rec);
    if (holds_value && !member_present<schema::match_key<R>("AdditionalInfo")>(rec) && !unit_given(rec)) ++missing;
    return false;
  }
  bool text(std::string_view) { return false; }

  template <class R>
  static bool unit_given(const R& rec) {
    // A record type without a Unit member, or with one that is not a text, counts as having no
    // unit.
    constexpr std::size_t i = schema::match_key<R>("Unit");
    if constexpr (i >= schema::member_count<R>) {
      return false;
    } else {
      const auto& m = schema::member_at<R, i>();
      using F = typename std::remove_cvref_t<decltype(m)>::value_type;
      if constexpr (!std::is_same_v<F, schema::Text>) {
        return false;
      } else {
        const auto& unit = rec.*(m.field);
        return unit && !unicode::is_blank(*unit);
      }
    }
  }
};

void value_units(const schema::SdsRoot& sheet, Findings& out) {
  if (!sheet.PhysicalChemicalProperties) return;
  UnitCheck check;
  walk_record(*sheet.PhysicalChemicalProperties, check);
  // The findings are identical, one per counted record, and do not name the property.
  for (std::size_t n = 0; n < check.missing; ++n)
    out.push_back(
        "[MED][S9-VALUE-WITHOUT-UNIT] Section 9: numeric physical property value present without a Unit — "
        "add unit (e.g. \"°C\", \"kPa\", \"g/cm³\").");
}

}  // namespace

// Unlike the no-data test, this compares whole texts. After trimming and lower-casing, "Product"
// and a blank name are placeholders, but "Product X" is not.
bool is_placeholder_name(std::string_view name) {
  const std::string folded = to_lower(unicode::trim(name));
  if (folded.empty()) return true;
  for (std::string_view word : kPlaceholderWords) {
    if (folded == word) return true;
  }
  return false;
}

// Scans runs of ASCII digits and accepts the first run of 4 or 8 digits beginning with 1 or 2.
// "1234-56-78" passes on the run 1234, while "12/34/56" and "12345" do not. Otherwise a text
// passes only if it holds some digit and the character 年.
bool looks_like_date(std::string_view text) {
  const std::string_view t = unicode::trim(text);
  bool digit = false;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] < '0' || t[i] > '9') {
      ++i;
      continue;
    }
    digit = true;
    std::size_t end = i;
    while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
    const std::size_t run = end - i;
    if ((run == 4 || run == 8) && (t[i] == '1' || t[i] == '2')) return true;
    i = end;
  }
  return digit && t.find("年") != std::string_view::npos;
}

Warnings validate_datasheet(const schema::SdsRoot& sheet) {
  // A conversion that is cancelled stops between checks, and within a check
  // between entries; what it found by then is thrown away with the call.
  using Check = void (*)(const schema::SdsRoot&, Findings&);
  // The findings appear in this order. Adding a check means adding a function with this signature
  // here.
  static constexpr Check kChecks[] = {identification,    hazard_codes,   composition_cas,  sections_4_to_16,
                                      dates,             placeholder_names, concentrations, labelling_completeness,
                                      names_and_numbers, un_numbers,     repeated_codes,   value_units};
  Findings out;
  for (const Check check : kChecks) {
    if (cancelled()) break;
    check(sheet, out);
  }
  return out;
}

}  // namespace vormell::validator
