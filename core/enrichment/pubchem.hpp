// CAS numbers of the composition looked up in PubChem's PUG REST service,
// one at a time: whether PubChem knows each number, and whether the name it
// gives the compound matches the entry's own name. What it finds becomes
// warning texts of the report, each beginning "[PubChem] ".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/http.hpp"
#include "core/base/warnings.hpp"
#include "core/schema/root.hpp"

namespace vormell::enrichment {

inline constexpr std::string_view kPubChemBase = "https://pubchem.ncbi.nlm.nih.gov";

// A wait between requests; false when the call was cancelled meanwhile.
using Pause = std::function<bool(std::chrono::milliseconds)>;

struct PubChemSettings {
  // Scheme, host and port, without a trailing "/". Tests give a loopback fake.
  std::string base{kPubChemBase};
  // A sleep that watches the call's cancellation; tests record instead.
  Pause pause;
  // What the look-ups of one call may take together, pauses included.
  std::chrono::milliseconds budget{std::chrono::seconds(120)};
};

// The settings every caller outside the tests uses.
PubChemSettings pubchem_settings(std::string base = std::string(kPubChemBase));

struct PubChemProperties {
  std::optional<std::string> iupac_name;
  std::optional<std::string> molecular_formula;
  std::optional<std::uint64_t> cid;
};

// The properties of the compound with CAS number `cas`, or none when PubChem
// does not know it (404), or an Extraction error: a text that is no valid
// CAS number (no request made), a request that failed before an answer
// ("PubChem request failed: ..."), ran past the client's time-out ("the
// request timed out after 30 s") or broke off in the answer's body ("the
// transfer broke off: ..."), another failing status (429 is asked once more
// after a second, and a failure of that second request is marked
// " (retry)"), an answer past 1 MiB, a whole answer that is not JSON
// ("PubChem JSON parse failed: ..."), or `deadline` reached before the
// answer was in; `ConvertError::cancelled()` when the call was cancelled
// during the request or the pause before its repeat.
[[nodiscard]] Result<std::optional<PubChemProperties>> pubchem_lookup(
    const http::Client& client, const PubChemSettings& settings, std::string_view cas,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// Every distinct CAS number of the composition looked up once, in order,
// with a pause of 250 ms after each, all within the settings' budget; gives
// one warning per entry whose number PubChem does not know, whose name does
// not match PubChem's IUPAC name or whose number could not be looked up (the
// budget spent among them). Stops when the call is cancelled, with no
// warning made of the cancellation. Throws `Fatal`
// when the HTTP client cannot be built.
Warnings enrich_from_pubchem(const schema::SdsRoot& sheet, const PubChemSettings& settings);

// Adds the words of `text`, split at Unicode white space, to `words`.
void word_set(std::string_view text, std::set<std::string>& words);

// Compared without case, word by word (punctuation stays part of a word): at
// least half of the words of either text are words of both. A text without
// words is similar to nothing.
bool names_similar(std::string_view a, std::string_view b);

}  // namespace vormell::enrichment
