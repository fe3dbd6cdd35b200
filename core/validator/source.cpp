#include "core/validator/source.hpp"

#include <algorithm>
#include <array>

#include "core/base/cancel.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/unicode.hpp"
#include "core/validator/codes.hpp"
#include "core/validator/labelling.hpp"
#include "core/validator/tables.hpp"
#include "core/validator/text_index.hpp"
#include "core/validator/validator.hpp"

namespace vormell::validator {
namespace {

// The document text in both forms, normalized once: every name and number of
// the sheet is sought in them several ways, most of them in vain, and a sheet
// may hold hundreds of thousands.
struct Source {
  explicit Source(std::string_view document)
      : text(document), normalized(normalize_for_compare(document)), in_text(text), in_normalized(normalized) {}
  // The searches point into `text` and `normalized`.
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  std::string_view text;
  std::string normalized;
  SoughtText in_text;
  SoughtText in_normalized;
};

bool text_appears(Source& source, std::string_view text) {
  const std::string_view t = unicode::trim(text);
  if (t.size() < 3) return true;
  if (source.in_text.contains(t)) return true;
  const std::string n = normalize_for_compare(t);
  return n.size() >= 3 && source.in_normalized.contains(n);
}

bool contains_long_enough(Source& source, std::string_view part) {
  return part.size() >= 8 && source.in_normalized.contains(part);
}

// The stereo descriptors in comparison form ("(R)" is "(r)" there), made at
// the first use (they are texts on the heap): a `Once`, since a static's
// guard could be caught held by a fork.
const std::array<std::string, kStereoPrefixes.size()>& stereo_prefixes() {
  static fork_gate::Once<std::array<std::string, kStereoPrefixes.size()>> prefixes;
  return prefixes.get([] {
    std::array<std::string, kStereoPrefixes.size()> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = normalize_for_compare(kStereoPrefixes[i]);
    return out;
  });
}

bool name_appears(Source& source, std::string_view name) {
  if (text_appears(source, name)) return true;
  if (unicode::char_count(name) > 40) {
    // A long name is often cut or reworded after its first bracket or comma.
    std::size_t cut = 25;
    std::size_t i = 0;
    for (std::size_t n = 0; n < 35 && i < name.size(); ++n) {
      const char32_t c = unicode::next_code_point(name, i);
      if (c == U'(' || c == U',' || c == U';' || c == U'\uFF08') {
        cut = std::max<std::size_t>(n, 8);
        break;
      }
    }
    if (text_appears(source, unicode::trim(name.substr(0, unicode::offset_of_char(name, cut))))) return true;
  }
  const std::string n = normalize_for_compare(name);
  // Locants such as 2,4- or 1,1,1- are written differently or left out.
  const std::size_t rest = n.find_first_not_of("0123456789,-");
  if (rest != std::string::npos && contains_long_enough(source, std::string_view(n).substr(rest))) return true;
  // Each descriptor dropped in one pass over the name (an erase at each would
  // take time in the square of a name made of descriptors).
  std::string bare = n, kept;
  for (const std::string& prefix : stereo_prefixes()) {
    kept.clear();
    for (std::size_t at = 0; at < bare.size();) {
      if (std::string_view(bare).substr(at).starts_with(prefix)) {
        at += prefix.size();
      } else {
        kept += bare[at++];
      }
    }
    bare.swap(kept);
  }
  return contains_long_enough(source, bare);
}

bool has_kana(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = unicode::next_code_point(text, i);
    if (c >= 0x3040 && c <= 0x30FF) return true;
  }
  return false;
}

// A value as warnings show it: its first 60 bytes at most, whole characters.
std::string shown(std::string_view value) {
  if (value.size() <= 60) return std::string(value);
  std::size_t end = 60;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return std::string(value.substr(0, end));
}

std::string with_full_width_hyphens(std::string_view cas) {
  std::string out;
  for (char c : cas) {
    if (c == '-') {
      out += "\uFF0D";
    } else {
      out += c;
    }
  }
  return out;
}

bool cas_found(Source& source, std::string_view cas) {
  return source.in_text.contains(cas) || source.in_text.contains(with_full_width_hyphens(cas)) ||
         source.in_normalized.contains(normalize_for_compare(cas));
}

using Names = schema::SubstanceIdentifiersSubstanceNames;
const std::pair<std::string_view, std::optional<schema::Text> Names::*> kNameMembers[] = {
    {"IupacName", &Names::IupacName}, {"GenericName", &Names::GenericName}};

}  // namespace

std::string normalize_for_compare(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!unicode::is_white_space(b)) out += static_cast<char>(unicode::simple_case_fold(b));
      ++i;
      continue;
    }
    char32_t c = unicode::next_code_point(text, i);
    if (unicode::is_white_space(c)) continue;
    switch (c) {
      case U'\u3001': case U'\uFF0C': out += ','; continue;
      case U'\u3002': case U'\uFF0E': out += '.'; continue;
      case U'\uFF08': out += '('; continue;
      case U'\uFF09': out += ')'; continue;
      case U'\uFF0D': out += '-'; continue;
      default: break;
    }
    for (const auto& [traditional, simplified] : kTraditionalToSimplified) {
      if (c == traditional) {
        c = simplified;
        break;
      }
    }
    unicode::append_utf8(out, unicode::simple_case_fold(c));
  }
  return out;
}

bool text_appears_in_source(std::string_view source, std::string_view text) {
  Source searched(source);
  return text_appears(searched, text);
}

bool name_appears_in_source(std::string_view source, std::string_view name) {
  Source searched(source);
  return name_appears(searched, name);
}

Warnings verify_against_source(const schema::SdsRoot& sheet, std::string_view text,
                               const std::vector<std::string>& written_cas) {
  Source source(text);
  const bool source_has_kana = has_kana(text);
  // Sorted views, not a set: the repair may have written millions.
  std::vector<std::string_view> written(written_cas.begin(), written_cas.end());
  std::sort(written.begin(), written.end());
  Warnings out;

  const auto* trade = sheet.Identification && sheet.Identification->TradeProductIdentity
                          ? &*sheet.Identification->TradeProductIdentity
                          : nullptr;
  if (trade) {
    const std::pair<std::string_view, const std::optional<schema::Text>*> fields[] = {
        {"TradeNameJP", &trade->TradeNameJP}, {"TradeNameEN", &trade->TradeNameEN}};
    for (const auto& [field, value] : fields) {
      if (!*value || is_placeholder_name(**value) || name_appears(source, **value)) continue;
      const bool language = field == "TradeNameJP" && !source_has_kana;
      out.push_back("[SourceVerify] Section 1 (" + std::string(field) + "): '" + shown(**value) +
                    "' not found verbatim in source text" +
                    (language ? " (source has no Japanese — likely a language hallucination)" : " — possible hallucination") +
                    ".");
    }
  }

  const auto* items = sheet.Composition && sheet.Composition->CompositionAndConcentration
                          ? &*sheet.Composition->CompositionAndConcentration
                          : nullptr;
  // The cancellation is looked at before every entry and every number, not
  // every few thousand: a search here is a scan of the whole text until the
  // index is built, and again once a cancelled call has given up building it
  // (or for as long as the sort another cancelled call left behind still
  // runs), a millisecond or more for each over ten megabytes. What is left
  // behind is thrown away with the call.
  if (items) {
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (cancelled()) return out;
      const auto& ids = (*items)[i].SubstanceIdentifiers;
      const auto* numbers = ids ? cas_numbers(*ids) : nullptr;
      if (!numbers) continue;
      for (const std::string_view cas : *numbers) {
        if (cancelled()) return out;
        if (!is_valid_cas(cas)) continue;  // malformed numbers are the validator's
        if (std::binary_search(written.begin(), written.end(), cas)) continue;
        if (cas_found(source, cas)) continue;
        out.push_back("[SourceVerify] Section 3 (Composition[" + std::to_string(i) + "] CAS): '" + std::string(cas) +
                      "' not found in source text — possible hallucination.");
      }
    }
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (cancelled()) return out;
      const auto& ids = (*items)[i].SubstanceIdentifiers;
      if (!ids || !ids->SubstanceNames) continue;
      for (const auto& [member, field] : kNameMembers) {
        const auto& value = (*ids->SubstanceNames).*field;
        if (!value || unicode::trim(*value).size() < 3 || is_placeholder_name(*value) ||
            name_appears(source, *value))
          continue;
        out.push_back("[SourceVerify] Section 3 (Composition[" + std::to_string(i) + "]." + std::string(member) +
                      "): '" + shown(*value) + "' not found verbatim in source text.");
      }
    }
  }

  if (source_has_kana) return out;
  if (trade && trade->TradeNameJP && has_kana(*trade->TradeNameJP))
    out.push_back("[SourceVerify] Section 1 (TradeNameJP): '" + shown(*trade->TradeNameJP) +
                  "' contains Japanese kana but none appears in the source document — likely a transliteration "
                  "hallucination.");
  if (items) {
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (cancelled_at(i)) return out;
      const auto& ids = (*items)[i].SubstanceIdentifiers;
      if (!ids || !ids->SubstanceNames) continue;
      for (const auto& [member, field] : kNameMembers) {
        const auto& value = (*ids->SubstanceNames).*field;
        if (!value || !has_kana(*value)) continue;
        out.push_back("[SourceVerify] Section 3 (Composition[" + std::to_string(i) + "]." + std::string(member) +
                      "): '" + shown(*value) + "' contains Japanese kana but source has none — possible language "
                      "hallucination.");
      }
    }
  }
  if (sheet.Identification && sheet.Identification->SupplierInformation &&
      sheet.Identification->SupplierInformation->CompanyName &&
      has_kana(*sheet.Identification->SupplierInformation->CompanyName))
    out.push_back("[SourceVerify] Section 1 (SupplierInformation.CompanyName): '" +
                  shown(*sheet.Identification->SupplierInformation->CompanyName) +
                  "' contains Japanese kana but source has none — possible language hallucination.");
  return out;
}

}  // namespace vormell::validator
