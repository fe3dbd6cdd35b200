// Reading one model answer into a partial data sheet: the fence removed, the
// text parsed as it is or after each chain of repairs, loose values
// normalised, then every section of the data sheet read on its own, so that
// a section that does not fit its records costs only that section.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/size.hpp"
#include "core/schema/root.hpp"

namespace vormell::llm {

// Where an answer that stays unparsable is kept for a look by hand.
inline constexpr std::string_view kRawDumpPath = "/tmp/sds_llm_raw_error.json";

struct ParsedSections {
  schema::SdsRoot sheet;
  // The keys of the sections that the answer had but that did not read, in
  // the data sheet's member order.
  std::vector<std::string> skipped;
  // What the reading had taken of its memory when it ended; the answers of
  // one call share one allowance, so the next answer is read with less.
  std::size_t memory_used = 0;
};

// What reading one answer may build (json/budget.hpp): a real answer, at
// most some thousands of tokens, builds a few megabytes; this keeps the
// reading of any answer under the size cap within about 1 GiB.
inline constexpr std::size_t kAnswerMemory = 768 * kMiB;

// Fails only with LlmParse: an answer that no repair makes JSON (it is then
// written to `dump_path`), JSON that is not an object, or an answer whose
// reading would build more than `memory` (whole MiB) less the `held` bytes
// that earlier answers of the call still use.
Result<ParsedSections> parse_llm_sections(std::string_view answer, std::string_view dump_path = kRawDumpPath,
                                          std::size_t memory = kAnswerMemory, std::size_t held = 0);

// The two ways of reading an answer (fence removed, UTF-8) that
// parse_llm_sections takes: straight from the text and its repaired forms,
// which gives a sheet only when it is the one the tree of the answer gives
// with nothing skipped, and else through that tree, which gives every
// outcome, its warnings and its dump.
std::optional<ParsedSections> read_answer_text(std::string_view text, std::size_t memory = kAnswerMemory,
                                              std::size_t held = 0);
Result<ParsedSections> read_answer_tree(std::string_view text, std::string_view dump_path = kRawDumpPath,
                                        std::size_t memory = kAnswerMemory, std::size_t held = 0);

// Writes `text` to a new owner-only file beside `path` and renames it over
// `path`, so a link planted there is replaced, never followed, and two
// writers never mix their texts. Anything at `path` other than a file or a
// link (a device, a directory) is left alone and the dump is not written.
// Gives the error's description on failure.
std::expected<void, std::string> write_raw_dump(std::string_view path, std::string_view text);

}  // namespace vormell::llm
