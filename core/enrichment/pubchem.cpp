#include "core/enrichment/pubchem.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/redact.hpp"
#include "core/base/size.hpp"
#include "core/base/unicode.hpp"
#include "core/base/url.hpp"
#include "core/json/cursor.hpp"
#include "core/json/text.hpp"
#include "core/validator/case_mapping.hpp"
#include "core/validator/codes.hpp"
#include "core/validator/labelling.hpp"

namespace vormell::enrichment {
namespace {

using namespace std::chrono_literals;

constexpr auto kRequestTimeout = 30s;
constexpr auto kRetryWait = 1s;
// Keeps us to about four look-ups a second, within PubChem's usage policy.
constexpr auto kPauseAfterLookup = 250ms;
// No property record comes near this; a body past it is refused unread.
constexpr std::uint64_t kMaxBody = 1 * kMiB;

using Clock = std::chrono::steady_clock;

const json::Value* member(const json::Value* v, std::string_view key) {
  if (v == nullptr || !v->is_object()) return nullptr;
  return v->as_object().find(key);
}

std::optional<std::string> text_member(const json::Value* record, std::string_view key) {
  const json::Value* v = member(record, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->as_string();
}

std::optional<std::uint64_t> cid_member(const json::Value* record) {
  const json::Value* v = member(record, "CID");
  if (v == nullptr) return std::nullopt;
  if (v->kind() == json::Kind::Unsigned) return v->as_unsigned();
  if (v->kind() == json::Kind::Signed && v->as_signed() >= 0) return static_cast<std::uint64_t>(v->as_signed());
  return std::nullopt;
}

PubChemProperties properties_of(const json::Value& answer) {
  const json::Value* list = member(member(&answer, "PropertyTable"), "Properties");
  const json::Value* first =
      list != nullptr && list->is_array() && !list->as_array().empty() ? &list->as_array().front() : nullptr;
  return {text_member(first, "IUPACName"), text_member(first, "MolecularFormula"), cid_member(first)};
}

ConvertError failed(std::string detail) { return ConvertError::extraction(std::move(detail)); }

std::string whole_seconds(std::chrono::milliseconds d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

ConvertError budget_spent(const PubChemSettings& settings) {
  return failed("time budget of " + whole_seconds(settings.budget) + " spent");
}

// Why a request gave no response: the client's failure, which of its
// transport failures was the client's time-out, or neither when the call's
// budget ran out.
struct NoResponse {
  std::optional<http::Failure> failure;
  bool timed_out = false;
};

// The name the entry gives its substance: the first of its names that is
// there at all, even when empty.
std::string entry_name(const schema::CompositionCompositionAndConcentration& entry) {
  if (!entry.SubstanceIdentifiers || !entry.SubstanceIdentifiers->SubstanceNames) return {};
  const auto& names = *entry.SubstanceIdentifiers->SubstanceNames;
  if (names.IupacName) return std::string(*names.IupacName);
  if (names.CasInventoryName) return std::string(*names.CasInventoryName);
  if (names.GenericName) return std::string(*names.GenericName);
  return {};
}

// What one look-up says of entry `index`, if anything. The names and the
// number are the model's and PubChem's texts, of any length: they are cut.
std::optional<std::string> finding(std::size_t index, const std::string& name, const std::string& cas,
                                   const Result<std::optional<PubChemProperties>>& found) {
  const std::string prefix =
      "[PubChem] Section 3 (Composition[" + std::to_string(index) + "] CAS): '" + quote_service_text(cas) + "' ";
  if (!found) {
    const std::string& why = found.error().detail;
    return prefix + "could not be looked up: " + why + (why.ends_with('.') ? "" : ".");
  }
  if (!*found) return prefix + "is not known to PubChem — check the number against the source document.";
  // An empty name of the entry says nothing to compare; an empty IUPAC name
  // matches nothing.
  const auto& iupac = (*found)->iupac_name;
  if (!iupac || name.empty() || names_similar(*iupac, name)) return std::nullopt;
  return prefix + "is '" + quote_service_text(*iupac) + "' in PubChem, which does not match the entry's name '" +
         quote_service_text(name) + "'.";
}

}  // namespace

PubChemSettings pubchem_settings(std::string base) {
  return {std::move(base), [](std::chrono::milliseconds d) { return sleep_unless_cancelled(d); }};
}

Result<std::optional<PubChemProperties>> pubchem_lookup(const http::Client& client, const PubChemSettings& settings,
                                                        std::string_view cas, Clock::time_point deadline) {
  if (!validator::is_valid_cas(cas))
    return fail(failed("Invalid CAS number: " + quote_service_text(json::quoted_literal(cas))));
  http::Request request;
  // A valid number holds only digits and hyphens; the escaping keeps it one
  // path segment whatever the check lets through.
  request.url = settings.base + "/rest/pug/compound/name/" + net::encode_path_segment(cas) +
                "/property/IUPACName,MolecularFormula,CID/JSON";
  request.max_body = kMaxBody;

  // Each request gets what is left of the budget when that is less than the
  // client's own limit; one that ran into it failed for the budget.
  const std::chrono::milliseconds limit = client.settings().total_timeout;
  const auto send = [&]() -> std::expected<http::Response, NoResponse> {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::unexpected(NoResponse{});
    // Rounded up: a request stopped by its limit ends at the deadline, not before.
    request.timeout = left < Clock::duration(kRequestTimeout)
                          ? std::chrono::ceil<std::chrono::milliseconds>(left)
                          : std::chrono::milliseconds(0);
    auto response = client.send(request);
    if (response) return std::move(*response);
    if (request.timeout.count() > 0 && Clock::now() >= deadline) return std::unexpected(NoResponse{});
    const bool timed_out = response.error().kind == http::Failure::Kind::TimedOut;
    return std::unexpected(NoResponse{std::move(response.error()), timed_out});
  };
  // Only a body that arrived whole is parsed: one that broke off after the
  // headers or ran out of time is said so, not taken for a bad answer.
  const auto transport = [&](const NoResponse& no, bool retry) {
    const std::string_view again = retry ? " (retry)" : "";
    if (!no.failure) return budget_spent(settings);
    const http::Failure& f = *no.failure;
    if (f.kind == http::Failure::Kind::TooLarge) return failed(f.message);
    if (no.timed_out) return failed("the request timed out after " + whole_seconds(limit) + std::string(again));
    const std::string what = f.in_body ? "the transfer broke off" : "PubChem request failed";
    return failed(what + std::string(again) + ": " + quote_service_text(f.message));
  };
  const auto cancelled_transfer = [](const NoResponse& no) {
    return no.failure && no.failure->kind == http::Failure::Kind::Cancelled;
  };
  auto response = send();
  if (!response && cancelled_transfer(response.error())) return fail(ConvertError::cancelled());
  if (!response) return fail(transport(response.error(), false));
  if (response->status == 429) {
    if (Clock::now() + kRetryWait >= deadline) return fail(budget_spent(settings));
    if (!settings.pause(kRetryWait)) return fail(ConvertError::cancelled());
    response = send();
    if (!response && cancelled_transfer(response.error())) return fail(ConvertError::cancelled());
    if (!response) return fail(transport(response.error(), true));
  }
  const long status = response->status;
  if (status == 404) return std::optional<PubChemProperties>();
  if (status < 200 || status > 299)
    return fail(failed("PubChem returned HTTP " + std::to_string(status) + " " +
                       std::string(http::reason_phrase(status))));
  auto answer = json::parse(response->body);
  if (!answer) return fail(failed("PubChem JSON parse failed: " + answer.error().text()));
  return std::optional(properties_of(*answer));
}

Warnings enrich_from_pubchem(const schema::SdsRoot& sheet, const PubChemSettings& settings) {
  http::ClientSettings client_settings;
  client_settings.total_timeout = kRequestTimeout;
  const http::Client client(client_settings, "PubChem HTTP client");

  Warnings warnings;
  if (!sheet.Composition || !sheet.Composition->CompositionAndConcentration) return warnings;
  const auto& entries = *sheet.Composition->CompositionAndConcentration;
  const Clock::time_point deadline = Clock::now() + settings.budget;
  // Each number is asked once; every entry that gives it gets its finding.
  std::map<std::string, Result<std::optional<PubChemProperties>>, std::less<>> looked_up;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].SubstanceIdentifiers) continue;
    const auto* numbers = validator::cas_numbers(*entries[i].SubstanceIdentifiers);
    if (numbers == nullptr) continue;
    const std::string name = entry_name(entries[i]);
    for (const schema::Text& text : *numbers) {
      const std::string cas(text);
      auto known = looked_up.find(cas);
      const bool asked = known == looked_up.end();
      // Numbers past the budget are not asked and not paused after.
      const bool in_time = asked && Clock::now() < deadline;
      if (asked) {
        auto found = in_time ? pubchem_lookup(client, settings, cas, deadline)
                             : Result<std::optional<PubChemProperties>>(fail(budget_spent(settings)));
        // The warnings go with the call: none is made of its cancellation.
        if (!found && found.error().is_cancelled()) return warnings;
        if (!found)
          log::warn(log::kPubChemTarget, "PubChem lookup error for CAS " + quote_service_text(cas) + ": " +
                                             convert_error_message(found.error()));
        known = looked_up.emplace(cas, std::move(found)).first;
      }
      if (auto warning = finding(i, name, cas, known->second)) warnings.push_back(std::move(*warning));
      if (in_time && Clock::now() < deadline && !settings.pause(kPauseAfterLookup)) return warnings;
    }
  }
  return warnings;
}

void word_set(std::string_view text, std::set<std::string>& words) {
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    if (unicode::is_white_space(unicode::next_code_point(text, i))) {
      if (at > start) words.emplace(text.substr(start, at - start));
      start = i;
    }
  }
  if (text.size() > start) words.emplace(text.substr(start));
}

bool names_similar(std::string_view a, std::string_view b) {
  std::set<std::string> words_a;
  std::set<std::string> words_b;
  word_set(validator::to_lower(a), words_a);
  word_set(validator::to_lower(b), words_b);
  if (words_a.empty() || words_b.empty()) return false;
  const auto shared = static_cast<double>(std::count_if(
      words_a.begin(), words_a.end(), [&](const std::string& w) { return words_b.contains(w); }));
  const double either = static_cast<double>(words_a.size() + words_b.size()) - shared;
  return shared / either >= 0.5;
}

}  // namespace vormell::enrichment
