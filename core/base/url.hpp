// Absolute URLs read as browsers read them, so that the host we check is the
// host a browser would connect to, and the text we send is the one we checked.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/host.hpp"

namespace vormell::net {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;  // none for URLs such as "data:..." or "mailto:..."
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  bool opaque_path = false;
  std::string path;  // the opaque path, or the segments each after its "/"
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The port a connection goes to: the given one or the scheme's default.
  std::optional<std::uint16_t> port_or_default() const;
};

// Fixed texts of the failures that hosts do not cause.
inline constexpr std::string_view kInvalidPort = "invalid port number";
inline constexpr std::string_view kRelativeWithoutBase = "relative URL without a base";
inline constexpr std::string_view kUrlTooLong = "URLs more than 4 GB are not supported";

// Reads `input` as an absolute URL (no base). The error is one of the fixed
// texts here or in host.hpp.
[[nodiscard]] std::expected<Url, std::string_view> parse_url(std::string_view input);

// The URL's text in its one normal form; with `with_fragment` false the
// "#..." part, which never goes on the wire, is left out.
std::string serialize_url(const Url& url, bool with_fragment = true);

// `text` as one path segment of a URL we build: every byte other than an
// ASCII letter, a digit, "-", "_" or "~" percent-escaped, so that no text can
// add a segment, a query or a fragment, or end the request line. A text of
// dots alone ("..") still reads as a dot segment, escaped or not: callers
// check their text first.
std::string encode_path_segment(std::string_view text);

}  // namespace vormell::net
