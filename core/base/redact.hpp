// What a call may pass on of an outside service's text: never the caller's
// secret, in any spelling a service might echo it in, and never more than a
// reader can use of a text that can be as long as the service likes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vormell {

// Characters of a service's text that an error, a warning or a log event
// quotes; the rest is counted, not shown.
inline constexpr std::size_t kQuotedChars = 2000;

// Secrets shorter than this are left alone: so short a text is too likely
// to be an ordinary word of the answer ("local" in "local regulations").
inline constexpr std::size_t kRedactedSecretSize = 8;

// `text` with every spelling of `secret` replaced by "[redacted]": as it is,
// JSON-escaped (any escape form, "\/" and "\u00XX" in either case among
// them) and percent-encoded (either case of hex digits), or a mix of the
// two. An empty or short secret (above) changes nothing.
std::string redact(std::string text, std::string_view secret);

// `text` (UTF-8, or some bytes of it) cut to its first kQuotedChars
// characters, followed by "… (N bytes left out)" when it is longer.
std::string quote_service_text(std::string_view text);

}  // namespace vormell
