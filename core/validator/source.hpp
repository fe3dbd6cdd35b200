// Verification of a data sheet against the document text it was read from:
// trade names, CAS numbers and substance names that the text does not hold,
// and Japanese kana in names when the text holds none. Warnings begin with
// "[SourceVerify] ".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/warnings.hpp"
#include "core/schema/root.hpp"

namespace vormell::validator {

// `written_cas` are the CAS texts the correction pass wrote, which the source
// cannot be expected to hold. Never fails; reads only.
Warnings verify_against_source(const schema::SdsRoot& sheet, std::string_view source,
                               const std::vector<std::string>& written_cas);

// Whether `name` is taken to occur in `source`: verbatim, normalized, by the
// head of a long name, without a locant prefix or without stereo descriptors.
bool name_appears_in_source(std::string_view source, std::string_view name);

// Whether the trimmed `text` occurs in `source`, verbatim or normalized;
// texts under 3 bytes are too short to judge and count as found.
bool text_appears_in_source(std::string_view source, std::string_view text);

// White space dropped, full-width punctuation and Latin letters made ASCII,
// the Traditional characters of chemical names made Simplified, and case
// folded (Unicode's simple case folding); nothing else changes.
std::string normalize_for_compare(std::string_view text);

}  // namespace vormell::validator
