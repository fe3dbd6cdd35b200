/*
 * Finds and corrects defects in a freshly extracted data sheet: hazard and precautionary codes
 * missing from the GHS tables, and composition CAS numbers whose check digit does not match.
 * `collect_invalid_codes` records each defect with its position in the list it came from, and
 * every later step finds its target again by that position, so the sheet must not change between
 * collection and correction. CAS items are repaired locally through `CasPlaces`. Code items go to
 * the model in one prompt built from a section 2 excerpt, and the reply is read leniently and
 * applied through `StatementLists`, which holds back removals until the end. Cancellation is
 * checked throughout, and `run_correction_pass` discards a cancelled pass whole.
 */
#include "core/corrector/correction.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "core/base/arena.hpp"
#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/redact.hpp"
#include "core/base/unicode.hpp"
#include "core/json/cursor.hpp"
#include "core/json/value.hpp"
#include "core/json/write.hpp"
#include "core/llm/protocol.hpp"
#include "core/schema/members.hpp"
#include "core/schema/record_impl.hpp"
#include "core/validator/case_mapping.hpp"
#include "core/validator/codes.hpp"
#include "core/validator/tables.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::corrector::CorrectionEntry)

namespace vormell::corrector {
namespace {

// Target under which `correct_codes` logs a failed request.
constexpr std::string_view kLogTarget = "vormell_core::converter::corrector";

using Kind = InvalidCode::Kind;

// Only hazard and precautionary items go to the model and to `apply_code_corrections`; CAS items
// are repaired locally and never appear in the prompt.
bool is_code_item(const InvalidCode& item) { return item.kind != Kind::CasCheckDigit; }

// Moves `at` back to the start of the character it falls in.
std::size_t char_boundary(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  // `at` comes back unchanged when it is 0 or at or past the end. For example, in "aé" (bytes 61
  // C3 A9), at=2 lands on the continuation byte A9 and steps back to 1, so a cut there never
  // splits a character.
  return at;
}

// Where each text of one composition entry's CAS list stands, so that an
// entry with many numbers to repair is walked once, not once per number.
// The texts are copied as they were, back to back, and their places sorted
// by text: an entry may hold millions of numbers, and a map of strings would
// cost several times what they take.
class CasPlaces {
 public:
  // The places of `cas` in the list of entry `position`, which is then
  // taken as repaired there; null when the list lacks it.
  const std::vector<std::size_t>* take(const schema::TextList& numbers, std::size_t position,
                                       std::string_view cas) {
    // Re-indexes only for a new entry or list. CAS items are collected entry by entry, so each
    // entry's list is copied and sorted once.
    if (position != position_ || &numbers != numbers_) index(numbers, position);
    // `equal_range` needs `places_` sorted with this same comparator, which `index` guarantees;
    // the probe's index is never read.
    const auto run = std::equal_range(places_.begin(), places_.end(), Place{cas},
                                      [](const Place& a, const Place& b) { return a.text < b.text; });
    // A CAS text written twice gives two items. The first `take` marks both places and repairs
    // them, and the second finds the run taken and gets null, so each text is repaired and noted
    // once. Checking only the first place is enough because a run is always marked as a whole.
    if (run.first == run.second || run.first->taken) return nullptr;
    // `taken_` is reused, so the returned pointer holds only until the next `take`.
    taken_.clear();
    for (auto at = run.first; at != run.second; ++at) {
      at->taken = true;  // the repaired texts no longer read as `cas`
      taken_.push_back(at->index);
    }
    return &taken_;
  }

 private:
  struct Place {
    std::string_view text;
    std::size_t index = 0;
    bool taken = false;
  };

  void index(const schema::TextList& numbers, std::size_t position) {
    position_ = position;
    numbers_ = &numbers;
    // A fresh arena frees the copies of the previous entry.
    texts_ = std::make_unique<Arena>();
    places_.clear();
    places_.reserve(numbers.size());
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const std::string_view text = numbers[k];
      // Copies are needed because `fix_cas_check_digits` overwrites list texts after `take`. Views
      // into the list itself would change under the sorted order or dangle.
      char* copy = static_cast<char*>(texts_->allocate(text.size(), 1));
      std::copy(text.begin(), text.end(), copy);
      places_.push_back(Place{{copy, text.size()}, k});
    }
    // Stable: the places of one text stay in list order.
    std::stable_sort(places_.begin(), places_.end(), [](const Place& a, const Place& b) { return a.text < b.text; });
  }

  std::size_t position_ = 0;
  // Null at first, so the first `take` always indexes.
  const schema::TextList* numbers_ = nullptr;
  std::unique_ptr<Arena> texts_;
  std::vector<Place> places_;
  std::vector<std::size_t> taken_;
};

void fix_cas_check_digits(schema::SdsRoot& sheet, const std::vector<InvalidCode>& codes,
                          CorrectionOutcome& outcome) {
  CasPlaces places;
  for (std::size_t n = 0; n < codes.size(); ++n) {
    // On cancellation the repairs made so far stay in the sheet; `run_correction_pass` then fails
    // the whole pass.
    if (cancelled_at(n)) return;
    const InvalidCode& item = codes[n];
    if (item.kind != Kind::CasCheckDigit) continue;
    if (!sheet.Composition || !sheet.Composition->CompositionAndConcentration) continue;
    auto& entries = *sheet.Composition->CompositionAndConcentration;
    // For a CAS item, `position` is the composition entry. These guards skip an item whose entry
    // or list is no longer there.
    if (item.position >= entries.size() || !entries[item.position].SubstanceIdentifiers) continue;
    auto* numbers = validator::cas_numbers(*entries[item.position].SubstanceIdentifiers);
    if (!numbers) continue;
    const auto* at = places.take(*numbers, item.position, item.code);
    if (!at) continue;
    for (const std::size_t k : *at) {
      schema::Text& cas = (*numbers)[k];
      // For example, "50-00-1" with expected digit 0 becomes "50-00-0". The note below quotes the
      // old text because `cas` is only overwritten after it.
      std::string repaired = replace_check_digit(cas, item.expected_digit);
      outcome.notes.push_back("CAS corrected: '" + std::string(cas) + "' → '" + repaired + "' (composition[" +
                              std::to_string(item.position) + "])");
      outcome.written_cas.push_back(repaired);
      cas = repaired;
    }
  }
}

std::string code_kind_text(const InvalidCode& item) {
  // Only called for code items, so anything that is not Hazard is a P-code.
  return item.kind == Kind::Hazard ? "H-code" : "P-code";
}

// "HazardStatement[i]" or "PrecautionaryStatements.{category}[i]".
std::string place_text(const InvalidCode& item) {
  // For example, a hazard item at position 2 gives "HazardStatement[2]".
  if (item.kind == Kind::Hazard) return "HazardStatement[" + std::to_string(item.position) + "]";
  return "PrecautionaryStatements." + std::string(validator::category_text(item.category)) + "[" +
         std::to_string(item.position) + "]";
}

// The statement lists as the codes were collected from them, changed in
// place; removals wait until every item has been applied so that positions
// stay those of the collection.
class StatementLists {
 public:
  explicit StatementLists(schema::SdsRoot& sheet) {
    if (!sheet.HazardIdentification || !sheet.HazardIdentification->HazardLabelling) return;
    // Without hazard labelling `labelling_` stays null; every `visit` then does nothing, so
    // `code_of` gives null and no removals happen.
    labelling_ = &*sheet.HazardIdentification->HazardLabelling;
  }

  // The code member of the statement an item names, or null.
  std::optional<schema::Text>* code_of(const InvalidCode& item) {
    std::optional<schema::Text>* found = nullptr;
    visit(item, [&](auto& list) {
      // A position past the end of the list gives null rather than touching another statement.
      if (item.position < list.size()) found = &code_member(list[item.position]);
    });
    return found;
  }

  // Takes the code off the statement an item names. The statement keeps its
  // wording, the document's own; one left with no text at all goes.
  void remove_code(const InvalidCode& item) {
    visit(item, [&](auto& list) {
      if (item.position >= list.size()) return;
      auto& statement = list[item.position];
      code_member(statement).reset();
      // Only statements left blank are queued, as pointers to the items, so `codes` must outlive
      // `apply_removals`, as it does within `apply_code_corrections`.
      if (!statement.FullText || unicode::is_blank(*statement.FullText)) removals_.push_back(&item);
    });
  }

  void apply_removals() {
    // Each list is compacted once, whatever the number of its removals.
    std::stable_sort(removals_.begin(), removals_.end(), [](const InvalidCode* a, const InvalidCode* b) {
      // Sorting by (list, position) puts each list's removals together and in ascending order,
      // which the single compaction pass below relies on.
      return std::pair(list_key(*a), a->position) < std::pair(list_key(*b), b->position);
    });
    for (std::size_t first = 0; first < removals_.size();) {
      std::size_t end = first;
      while (end < removals_.size() && list_key(*removals_[end]) == list_key(*removals_[first])) ++end;
      visit(*removals_[first], [&](auto& list) {
        std::size_t next = first, kept = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
          // `next` walks the sorted positions in step with `k`. The inner loop also skips
          // duplicate positions, so one slot is never counted twice. For example, removing 1 and 3
          // from five statements moves 2 and 4 down to 1 and 2, and the erase drops the last two.
          if (next < end && removals_[next]->position == k) {
            while (next < end && removals_[next]->position == k) ++next;
            continue;
          }
          if (kept != k) list[kept] = std::move(list[k]);
          ++kept;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
      });
      first = end;
    }
  }

 private:
  template <class Statement>
  static std::optional<schema::Text>& code_member(Statement& statement) {
    // The member is chosen by which field the statement type has, so the same lambdas serve the
    // hazard list and every precautionary list.
    if constexpr (requires { statement.HazardStatementCode; }) {
      return statement.HazardStatementCode;
    } else {
      return statement.PrecautionaryStatementCode;
    }
  }

  // The hazard list first, then the precautionary lists in category order.
  static int list_key(const InvalidCode& item) {
    // Hazard is 0, and each precautionary category gets its own key from 1 up, so no two lists
    // share a key.
    return item.kind == Kind::Hazard ? 0 : 1 + static_cast<int>(item.category);
  }

  template <class Fn>
  void visit(const InvalidCode& item, Fn&& fn) {
    if (!labelling_) return;
    if (item.kind == Kind::Hazard) {
      if (labelling_->HazardStatement) fn(*labelling_->HazardStatement);
      return;
    }
    if (!labelling_->PrecautionaryStatements) return;
    // Every category is walked, but `fn` runs only on the list the item was collected from.
    validator::for_each_precautionary_list(*labelling_->PrecautionaryStatements,
                                           [&](PrecautionaryCategory category, auto& list) {
                                             if (category == item.category) fn(list);
                                           });
  }

  schema::HazardIdentificationHazardLabelling* labelling_ = nullptr;
  std::vector<const InvalidCode*> removals_;
};

bool accepted(const InvalidCode& item, const std::string& code) {
  // The upper-cased suggestion is checked against the table of the item's own kind, so an H-code
  // suggested for a P item is refused.
  return item.kind == Kind::Hazard ? validator::is_known_hazard_code(code)
                                   : validator::is_known_precautionary_code(code);
}

// Drops a code fence around the answer: its first line, and everything from
// the next line that opens with three back-ticks.
std::string without_fence(std::string_view text) {
  // For example, "```json\n[1]\n```" splits into "```json", "[1]" and "```", giving "[1]". Without
  // a closing fence, every line after the first is kept.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A trailing '\r' is dropped only from lines that ended in '\n', which turns CRLF endings into
    // LF.
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  std::string out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with("```")) break;
    if (i > 1) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

// Codes are upper-cased only for the table lookup and stored as written. `position` is the index
// in the list at collection time, which later steps use to find the statement again.
std::vector<InvalidCode> collect_invalid_codes(const schema::SdsRoot& sheet) {
  std::vector<InvalidCode> out;
  if (sheet.HazardIdentification && sheet.HazardIdentification->HazardLabelling) {
    const auto& labelling = *sheet.HazardIdentification->HazardLabelling;
    if (labelling.HazardStatement) {
      const auto& list = *labelling.HazardStatement;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (cancelled_at(i)) return out;  // thrown away with the call
        const auto& code = list[i].HazardStatementCode;
        if (code && !validator::is_known_hazard_code(validator::to_upper(*code)))
          out.push_back({Kind::Hazard, std::string(*code), std::optional<std::string>(list[i].FullText), i});
      }
    }
    if (labelling.PrecautionaryStatements) {
      validator::for_each_precautionary_list(
          *labelling.PrecautionaryStatements, [&](PrecautionaryCategory category, const auto& list) {
            for (std::size_t i = 0; i < list.size(); ++i) {
              // This `return` only leaves the current category's lambda; the caller's loops go on.
              if (cancelled_at(i)) return;
              const auto& code = list[i].PrecautionaryStatementCode;
              if (code && !validator::is_known_precautionary_code(validator::to_upper(*code)))
                out.push_back({Kind::Precautionary, std::string(*code), std::optional<std::string>(list[i].FullText), i,
                               category});
            }
          });
    }
  }
  if (sheet.Composition && sheet.Composition->CompositionAndConcentration) {
    const auto& entries = *sheet.Composition->CompositionAndConcentration;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (cancelled_at(i)) return out;
      const auto* numbers = entries[i].SubstanceIdentifiers ? validator::cas_numbers(*entries[i].SubstanceIdentifiers)
                                                            : nullptr;
      if (!numbers) continue;
      for (const schema::Text& cas : *numbers) {
        const validator::CasCheck check = validator::check_cas(cas);
        // Only a check digit mismatch is collected; any other result from `check_cas` leaves the
        // text alone.
        if (check.kind == validator::CasCheck::Kind::CheckDigitMismatch)
          out.push_back({Kind::CasCheckDigit, std::string(cas), std::nullopt, i, {}, check.expected});
      }
    }
  }
  return out;
}

std::string replace_check_digit(std::string_view cas, std::uint32_t digit) {
  // An empty text gives just the digit. For example, "7732-18-4" with 5 gives "7732-18-5".
  std::string out(cas.substr(0, cas.empty() ? 0 : cas.size() - 1));
  out += std::to_string(digit);
  return out;
}

std::string section2_excerpt(std::string_view source) {
  std::size_t start = std::string_view::npos;
  // `npos` is the largest value, so `min` keeps the earliest heading found; with none found, the
  // excerpt starts at 0.
  for (std::string_view heading : validator::kSection2Headings) start = std::min(start, source.find(heading));
  if (start == std::string_view::npos) start = 0;
  std::size_t end = std::string_view::npos;
  for (std::string_view heading : validator::kSection3Headings) {
    const std::size_t at = source.find(heading, start);
    // A section 3 heading within 10 bytes of the start is ignored, and `at >= start` holds because
    // the search begins at `start`.
    if (at != std::string_view::npos && at - start > 10) end = std::min(end, at);
  }
  // Without a section 3 end, the excerpt runs at most 1000 bytes, backed up to a character
  // boundary.
  if (end == std::string_view::npos) end = char_boundary(source, std::min(start + 1000, source.size()));
  std::string_view excerpt = source.substr(start, end - start);
  // For example, start 200 and end 900 give 700 bytes, which are cut to the first 500 at a
  // character boundary.
  if (excerpt.size() > 500) excerpt = excerpt.substr(0, char_boundary(excerpt, 500));
  return std::string(excerpt);
}

CorrectionPrompt build_correction_prompt(std::string_view excerpt, const std::vector<InvalidCode>& codes) {
  json::Array invalid;
  for (const InvalidCode& item : codes) {
    if (!is_code_item(item)) continue;
    json::Object entry;
    entry.set("type", item.kind == Kind::Hazard
                          ? std::string("H-code")
                          : "P-code (" + std::string(validator::category_text(item.category)) + ")");
    entry.set("invalid", item.code);
    // A missing wording is sent as an empty string.
    entry.set("full_text", item.full_text.value_or(""));
    invalid.emplace_back(std::move(entry));
  }
  CorrectionPrompt prompt;
  prompt.system =
      "You are a GHS hazard/precautionary code validator. Respond ONLY with a valid JSON array — no markdown, no "
      "prose, no code fences.";
  prompt.user = "Source document excerpt (Section 2, ≤500 chars):\n<excerpt>\n";
  prompt.user += excerpt;
  prompt.user +=
      "\n</excerpt>\n\nThe following GHS codes were extracted but are not in the official GHS code list:\n";
  // The invalid codes go in as one compact JSON array of objects with "type", "invalid" and
  // "full_text".
  prompt.user += json::to_compact(json::Value(std::move(invalid)));
  prompt.user +=
      "\n\nFor each invalid code, reply with exactly one JSON object:\n"
      "{\"original\": \"<invalid>\", \"corrected\": \"<valid GHS code>\", \"reason\": \"<brief>\"}\n"
      "If no valid GHS code can be determined from the document, use null for \"corrected\".\n"
      "Reply ONLY with the JSON array.";
  return prompt;
}

std::expected<std::vector<CorrectionEntry>, std::string> parse_correction_reply(std::string_view answer) {
  std::string text(unicode::trim(answer));
  if (text.starts_with("```")) text = without_fence(text);
  // Taking the text from the first '[' to the last ']' ignores any prose the model puts around the
  // array.
  const std::size_t first = text.find('[');
  if (first == std::string::npos) return std::unexpected("no '[' in LLM response");
  const std::size_t last = text.rfind(']');
  if (last == std::string::npos) return std::unexpected("no ']' in LLM response");
  // For example, "] ... [" has both brackets but in the wrong order.
  if (last < first) return std::unexpected("malformed JSON array in LLM response");
  const std::string_view slice = std::string_view(text).substr(first, last - first + 1);

  std::vector<CorrectionEntry> entries;
  json::Cursor in(slice);
  auto error = schema::read_sequence(in, [&]() -> std::optional<json::JsonError> {
    // The entry is added before it is read, but on any error all entries are thrown away.
    CorrectionEntry& entry = entries.emplace_back();
    if (auto e = schema::detail::record_text(in, entry)) return e;
    if (!entry.original) return in.error_here(json::JsonErrorCode::MissingField, "missing field `original`");
    return std::nullopt;
  });
  // `finish` refuses anything but whitespace after the array inside the slice.
  if (!error) error = in.finish();
  if (error) return std::unexpected("parse correction JSON: " + error->text() + " — raw: " + std::string(slice));
  return entries;
}

void apply_code_corrections(schema::SdsRoot& sheet, const std::vector<InvalidCode>& codes,
                            const std::vector<CorrectionEntry>& entries, Warnings& notes) {
  std::map<std::string_view, const std::optional<schema::Text>*, std::less<>> replies;
  // Keys are views into `entries`, which outlive this call. A later entry with the same `original`
  // replaces an earlier one.
  for (const CorrectionEntry& entry : entries) replies[*entry.original] = &entry.corrected;
  StatementLists lists(sheet);
  for (std::size_t n = 0; n < codes.size(); ++n) {
    if (cancelled_at(n)) return;  // the sheet is thrown away with the call
    const InvalidCode& item = codes[n];
    if (!is_code_item(item)) continue;
    const std::string kind = code_kind_text(item);
    // Matching is exact and case-sensitive, on the code as written, which is what the prompt sent
    // as "invalid".
    const auto reply = replies.find(item.code);
    if (reply == replies.end()) {
      notes.push_back(kind + " '" + item.code + "': not in LLM correction response; kept as-is.");
      continue;
    }
    const std::optional<schema::Text>& suggestion = *reply->second;
    if (!suggestion) {
      lists.remove_code(item);
      notes.push_back(kind + " '" + item.code + "' deleted from " + place_text(item) +
                      " (LLM: no valid replacement found)");
      continue;
    }
    std::string upper = validator::to_upper(*suggestion);
    if (!accepted(item, upper)) {
      notes.push_back(kind + " '" + item.code + "': LLM suggested '" + std::string(*suggestion) +
                      "' which is also invalid; kept original.");
      continue;
    }
    // If the statement is gone, the note is still written but nothing changes.
    if (auto* code = lists.code_of(item)) *code = upper;
    notes.push_back(kind + " corrected: '" + item.code + "' → '" + upper + "' at " + place_text(item));
  }
  // Removals run only after every item is applied, so earlier positions stay valid; a cancelled
  // return above skips them.
  lists.apply_removals();
}

namespace {

// The pass, which stops short where the call is cancelled.
CorrectionOutcome correct_codes(schema::SdsRoot& sheet, std::string_view source,
                                const std::vector<InvalidCode>& codes, const AskModel& ask) {
  CorrectionOutcome outcome;
  if (codes.empty()) return outcome;
  // CAS repairs run before, and whatever happens to, the model request.
  fix_cas_check_digits(sheet, codes, outcome);
  // No request is made when every item is a CAS item.
  if (cancelled() || std::none_of(codes.begin(), codes.end(), is_code_item)) return outcome;

  const CorrectionPrompt prompt = build_correction_prompt(section2_excerpt(source), codes);
  std::string failure;
  auto answer = ask(prompt.system, prompt.user);
  // A cancelled request leaves no failure note; the caller reports the cancellation instead.
  if (!answer && answer.error().is_cancelled()) return outcome;  // no failure of the service
  if (answer) {
    auto entries = parse_correction_reply(*answer);
    if (entries) {
      apply_code_corrections(sheet, codes, *entries, outcome.notes);
      return outcome;
    }
    failure = std::move(entries.error());
  } else {
    failure = answer.error().message();
  }
  // The reply's text may be as long as the service made it.
  failure = quote_service_text(failure);
  log::warn(kLogTarget, "correction pass: LLM call failed — " + failure);
  outcome.notes.push_back("Correction pass: LLM call failed (" + failure + "); H/P-code corrections skipped.");
  return outcome;
}

}  // namespace

Result<CorrectionOutcome> run_correction_pass(schema::SdsRoot& sheet, std::string_view source,
                                              const std::vector<InvalidCode>& codes, const AskModel& ask) {
  auto outcome = correct_codes(sheet, source, codes, ask);
  // What a cancelled pass made may be part of it, and its notes may tell of
  // the cancellation as a failure: none of it goes on.
  if (cancelled()) return fail(ConvertError::cancelled());
  return outcome;
}

Result<CorrectionOutcome> run_correction_pass(schema::SdsRoot& sheet, std::string_view source,
                                              const std::vector<InvalidCode>& codes, const llm::LlmClient& client) {
  // The lambda captures `client` by reference, which is enough since it lives only for this call.
  return run_correction_pass(sheet, source, codes, [&client](std::string_view system, std::string_view user) {
    return llm::call_llm(client, system, user);
  });
}

}  // namespace vormell::corrector
