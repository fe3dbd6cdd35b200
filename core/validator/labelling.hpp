// Paths into a data sheet that the checks and the correction pass share:
// the four precautionary lists in their order, and the CAS numbers of a
// substance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/root.hpp"

namespace vormell::validator {

enum class PrecautionaryCategory : std::uint8_t { Prevention, Response, Storage, Disposal };

// The display text, which is also the list's JSON key.
constexpr std::string_view category_text(PrecautionaryCategory c) {
  switch (c) {
    case PrecautionaryCategory::Prevention: return "Prevention";
    case PrecautionaryCategory::Response: return "Response";
    case PrecautionaryCategory::Storage: return "Storage";
    case PrecautionaryCategory::Disposal: return "Disposal";
  }
  return {};
}

// Calls `fn(category, list)` for each present list, Prevention, Response,
// Storage, Disposal; `Statements` may be const or not.
template <class Statements, class Fn>
void for_each_precautionary_list(Statements& ps, Fn&& fn) {
  if (ps.Prevention) fn(PrecautionaryCategory::Prevention, *ps.Prevention);
  if (ps.Response) fn(PrecautionaryCategory::Response, *ps.Response);
  if (ps.Storage) fn(PrecautionaryCategory::Storage, *ps.Storage);
  if (ps.Disposal) fn(PrecautionaryCategory::Disposal, *ps.Disposal);
}

// The CAS-number texts of a substance, or null when any record on the way
// (or the list itself) is absent.
template <class Identifiers>
auto* cas_numbers(Identifiers& ids) {
  decltype(&*ids.SubstanceIdentity->CASno->FullText) none = nullptr;
  if (!ids.SubstanceIdentity || !ids.SubstanceIdentity->CASno || !ids.SubstanceIdentity->CASno->FullText)
    return none;
  return &*ids.SubstanceIdentity->CASno->FullText;
}

}  // namespace vormell::validator
