#include "core/extractor/web.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "core/base/ascii.hpp"
#include "core/base/cancel.hpp"
#include "core/base/error.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/temp.hpp"
#include "core/base/url.hpp"
#include "core/extractor/extract.hpp"
#include "core/extractor/html.hpp"
#include "core/extractor/html_charset.hpp"

namespace vormell::extractor {
namespace {

ConvertError private_address() {
  return ConvertError::extraction("URL points to a private/reserved address");
}

ConvertError get_failed(std::string what) { return ConvertError::extraction("HTTP GET failed: " + what); }

using Addresses = std::expected<std::vector<net::IpAddress>, std::string>;
using Clock = std::chrono::steady_clock;

Addresses system_resolve(const std::string& host, std::uint16_t) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int short_of = 0;
  const int rc = http::look_up(host.c_str(), nullptr, &hints, &found, short_of);
  if (rc != 0) {
    // "... Name or service not known (Too many open files)", as the other
    // texts of a process short of descriptors say.
    std::string text = std::string("could not resolve host: ") + gai_strerror(rc);
    if (short_of != 0) text += " (" + system_error_text(short_of) + ")";
    return std::unexpected(std::move(text));
  }
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  std::vector<net::IpAddress> addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    auto address = net::address_of(a->ai_addr);
    if (address && std::find(addresses.begin(), addresses.end(), *address) == addresses.end())
      addresses.push_back(*address);
  }
  return addresses;
}

// The look-up, waited for until `deadline` at most or until the call is
// cancelled. A blocking resolver cannot be interrupted, so it runs on a
// thread of its own that shares what it works on with the waiter: an
// abandoned look-up goes on to its end and then frees it, with nobody
// waiting. That thread's cancellation is the look-up's own, since it may
// outlive the call; the waiter sets it when it gives up.
Addresses resolve_until(const Resolver& resolve, const std::string& host, std::uint16_t port,
                        Clock::time_point deadline) {
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<Addresses> answer;
    std::exception_ptr failure;
    Cancellation abandoned;
  };
  const auto lookup = std::make_shared<Lookup>();
  const auto look_up = [lookup, resolve, host, port] {
    std::optional<Addresses> answer;
    std::exception_ptr failure;
    try {
      answer = resolve(host, port);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard lock(lookup->mutex);
    lookup->answer = std::move(answer);
    lookup->failure = failure;
    lookup->finished = true;
    lookup->done.notify_one();
  };
  CallThread thread(&lookup->abandoned, look_up);
  if (!thread.started()) return std::unexpected(std::string("could not resolve host: no thread to be had"));
  thread.detach();
  std::unique_lock lock(lookup->mutex);
  switch (wait_unless_cancelled(lookup->done, lock, deadline, [&] { return lookup->finished; })) {
    case WaitEnd::Done:
      break;
    case WaitEnd::TimedOut:
      lookup->abandoned.cancel();
      return std::unexpected(std::string("could not resolve host: timed out"));
    case WaitEnd::Cancelled:
      lookup->abandoned.cancel();
      return std::unexpected(std::string("could not resolve host: cancelled"));
  }
  // A resolver that threw fails the fetch as it would have on this thread.
  if (lookup->failure) std::rethrow_exception(lookup->failure);
  return std::move(*lookup->answer);
}

std::string pin_text(const std::string& host, std::uint16_t port, const std::vector<net::IpAddress>& addresses) {
  std::string pin = host + ':' + std::to_string(port) + ':';
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) pin += ',';
    if (std::holds_alternative<net::Ipv6Address>(addresses[i])) {
      pin += '[' + net::to_string(addresses[i]) + ']';
    } else {
      pin += net::to_string(addresses[i]);
    }
  }
  return pin;
}

// The answer's Content-Type; of several, the last one counts.
std::string content_type_of(const http::Response& response) {
  std::string type;
  for (const auto& h : response.headers)
    if (ascii::equals_ignoring_case(h.name, "content-type")) type = h.value;
  return type;
}

// Most data sheets online are PDF files: they are read as the file route
// reads one, from a private file that goes on every way out.
[[nodiscard]] Result<std::string> pdf_body_text(std::string body, std::uint64_t max_chars,
                                               std::optional<std::string>* ocr_warning) {
  auto file = write_temp_file(body);
  if (!file) return fail(std::move(file.error()));
  std::string().swap(body);  // the file holds it now; the readers may need the memory
  return extract_pdf_text(PdfSource::of_descriptor(file->fd()), max_chars, ocr_warning);
}

}  // namespace

// Its making starts libcurl and takes a handle, both under the library's
// lock: made under the fork gate.
const http::Client& shared_http_client() {
  static fork_gate::Once<http::Client> client;
  return client.get(
      [] { return http::Client(http::ClientSettings{std::chrono::seconds(60), {}}, "shared HTTP client"); });
}

[[nodiscard]] Result<std::string> extract_text_from_url(std::string_view text, const FetchPolicy& policy,
                                                       std::uint64_t max_chars,
                                                       std::optional<std::string>* ocr_warning) {
  const auto started = Clock::now();
  auto url = net::parse_url(text);
  if (!url) return fail(ConvertError::extraction("Invalid URL: " + std::string(url.error())));
  const auto* domain = url->host ? std::get_if<net::Domain>(&*url->host) : nullptr;
  if (!url->host || (domain != nullptr && domain->text.empty()))
    return fail(ConvertError::extraction("URL has no host"));

  const auto refused = [&](const net::IpAddress& a) {
    return net::is_private_address(a) && !(policy.allow_loopback && net::is_loopback_address(a));
  };
  if (domain != nullptr) {
    if (net::is_private_host(domain->text) && !(policy.allow_loopback && net::is_localhost_name(domain->text)))
      return fail(private_address());
  } else {
    const net::IpAddress address = std::holds_alternative<net::Ipv4Address>(*url->host)
                                  ? net::IpAddress(std::get<net::Ipv4Address>(*url->host))
                                  : net::IpAddress(std::get<net::Ipv6Address>(*url->host));
    if (refused(address)) return fail(private_address());
  }

  const http::Client& client = policy.client != nullptr ? *policy.client : shared_http_client();
  // What goes on the wire is the URL as read and checked here, never the
  // caller's text, which another parser might read differently.
  const std::string wire = net::serialize_url(*url, false);
  if (url->scheme != "http" && url->scheme != "https")
    return fail(get_failed("builder error for url (" + wire + ")"));
  const std::string sending = "error sending request for url (" + wire + "): ";

  http::Request request;
  request.url = wire;
  request.max_body = kMaxPageBytes;
  request.direct = true;  // a proxy would hide the address we connect to
  request.allow_address = [&](const sockaddr* sa) {
    const auto address = net::address_of(sa);
    return address && !refused(*address);
  };
  // The client's time-out is the budget of the whole fetch: the name look-up
  // spends from it, and the request gets what is left.
  const std::chrono::milliseconds budget = client.settings().total_timeout;
  const auto deadline = started + budget;
  if (domain != nullptr) {
    // A name is as private as any address it resolves to; the connection is
    // then held to the addresses checked, so a second answer cannot differ.
    const std::uint16_t port = url->port_or_default().value_or(0);
    Addresses addresses;
    if (net::is_localhost_name(domain->text)) {
      // This machine's names are loopback without a look-up, which could
      // leave the machine.
      addresses = std::vector<net::IpAddress>{net::Ipv4Address{0x7F000001u},
                                              net::Ipv6Address{{0, 0, 0, 0, 0, 0, 0, 1}}};
    } else {
      // A test's fetch asks no resolver of the machine's: the query for an
      // outside name would leave it even though the connection never would.
      if (!policy.resolve && http::refused_while_held(request))
        return fail(get_failed(sending + std::string(http::kOutsideLoopback)));
      const Resolver resolve = policy.resolve ? policy.resolve : Resolver(system_resolve);
      addresses =
          resolve_until(resolve, domain->text, port, budget.count() > 0 ? deadline : Clock::time_point::max());
    }
    if (!addresses) return fail(cancelled() ? ConvertError::cancelled() : get_failed(sending + addresses.error()));
    if (addresses->empty()) return fail(get_failed(sending + "could not resolve host: no address"));
    if (std::any_of(addresses->begin(), addresses->end(), refused)) return fail(private_address());
    request.pinned_addresses.push_back(pin_text(domain->text, port, *addresses));
  }
  if (budget.count() > 0) {
    // Whole milliseconds: a time-out of 0 would mean none at all.
    request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (request.timeout.count() <= 0) return fail(get_failed(sending + "could not resolve host: timed out"));
  }

  auto response = client.send(request);
  if (!response) {
    const auto& f = response.error();
    using Kind = http::Failure::Kind;
    switch (f.kind) {
      case Kind::AddressRefused:
        return fail(private_address());
      case Kind::Cancelled:
        return fail(ConvertError::cancelled());
      case Kind::TooLarge:
        return fail(ConvertError::extraction("URL response too large (" + std::to_string(f.size) +
                                             " bytes, limit 50 MB)"));
      case Kind::Unsupported:
        return fail(get_failed("builder error for url (" + wire + "): " + f.message));
      case Kind::Transport:
      case Kind::TimedOut:
        if (f.in_body)
          return fail(ConvertError::extraction("response body failed: error reading body for url (" +
                                               wire + "): " + f.message));
        return fail(get_failed(sending + f.message));
    }
  }
  // An error page or a redirect is not the document asked for.
  if (response->status < 200 || response->status > 299)
    return fail(get_failed("status " + std::to_string(response->status)));
  const std::string content_type = content_type_of(*response);
  if (media_type_of(content_type) == "application/pdf" || response->body.starts_with("%PDF-"))
    return pdf_body_text(std::move(response->body), max_chars, ocr_warning);
  return html_to_text(decode_html(response->body, content_type));
}

}  // namespace vormell::extractor
