// Web pages: fetch with the private-address refusal and the size cap.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/http.hpp"
#include "core/base/host.hpp"
#include "core/base/size.hpp"

namespace vormell::extractor {

// Bodies longer than this are refused ("50 MB").
inline constexpr std::uint64_t kMaxPageBytes = 50 * kMiB;

// Runs on a thread of its own, which goes on after a fetch has stopped
// waiting for it: it must own what it uses.
using Resolver = std::function<std::expected<std::vector<net::IpAddress>, std::string>(
    const std::string& host, std::uint16_t port)>;

// How a fetch may reach its page. The default is what every caller outside
// the tests gets: no loopback, the process-wide client, the system's resolver.
struct FetchPolicy {
  // Lets a test reach a server of its own on 127.0.0.0/8 or ::1 (and the
  // names "localhost" and those under it); every other private or reserved
  // address stays refused.
  bool allow_loopback = false;
  const http::Client* client = nullptr;  // none: `shared_http_client()`
  Resolver resolve;                      // none: the system's resolver
};

// The one client of the process for web pages: 60 seconds for a whole
// fetch (name look-up included), no redirects. Throws `Fatal` when it cannot be built (and is then
// tried again on the next call).
const http::Client& shared_http_client();

// The page's text (not yet cleaned or cut). Refuses hosts that name or
// resolve to this machine, a private network or a metadata service, and
// connects only to addresses that passed that test. The client's total
// time-out bounds the whole call, the name look-up included. An answer
// outside 200 to 299 fails; a PDF (by its type or its first bytes) is read as
// the file route reads one, `max_chars` bounding its OCR; anything else is
// HTML in the character set it declares. `ocr_warning`, when given, gets
// the report's word on a PDF whose text OCR read only in part or not at all.
Result<std::string> extract_text_from_url(std::string_view url, const FetchPolicy& policy = {},
                                          std::uint64_t max_chars = UINT64_MAX,
                                          std::optional<std::string>* ocr_warning = nullptr);

}  // namespace vormell::extractor
