// The last step of every text extraction: clean the raw text line by line and
// cut it to the caller's character budget.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vormell::extractor {

// Appended after a cut; not counted toward `max_chars`.
inline constexpr std::string_view kTruncationMarker = "\n[テキスト省略]\n";

// `text` without U+0000..U+001F other than TAB.
std::string strip_control_chars(std::string_view text);

// Every line trimmed and rid of control characters, runs of blank lines kept
// to one, rule lines of separator characters dropped, page furniture (a short
// line at the head or foot of four pages or more and of half the pages,
// pages parted by form feeds) kept where it first occurs and dropped at those
// places after that, each line ended by "\n"; then cut after `max_chars`
// characters with the marker.
// `raw` must be valid UTF-8. Never fails.
std::string clean_and_truncate_text(std::string_view raw, std::uint64_t max_chars);

}  // namespace vormell::extractor
