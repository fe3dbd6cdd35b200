// A small HTTP client over libcurl, shared by the web-page fetch, the LLM
// services and PubChem.
//
// A `Client` is immutable once built and may be used from several threads at
// once; it keeps idle connection handles so that later requests can reuse
// their connections. Only http and https are ever spoken.
//
// Requests follow libcurl's proxy variables (https_proxy, all_proxy, no_proxy
// and their upper-case forms; http_proxy in lower case only), except a request
// to a loopback address (127.0.0.0/8, ::1): that server is on this machine,
// and a proxy would only carry the request, the document and the key in it,
// off the machine and back, or nowhere. A transfer held to loopback (below)
// uses no proxy at all.
//
// "localhost" and every name under it (a final dot or not) are 127.0.0.1
// and ::1, unless the request pins the name itself: no resolver is asked.
//
// An HTTPS connection trusts the system's authorities, those libcurl is built
// with (its file, and its folder beside it). Each new connection looks at the
// file and reads it again once it changed, so that an authority taken out is
// refused from the next connection on and one put in is trusted; a file that
// holds no certificate, or cannot be read, fails each new connection with
// "error setting certificate file: {path}", and nothing else is trusted in
// its place.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct addrinfo;
struct sockaddr;

namespace vormell {
class Cancellation;
}

namespace vormell::http {

struct ClientSettings {
  std::chrono::milliseconds total_timeout{0};    // whole exchange, body included; 0: none
  std::chrono::milliseconds connect_timeout{0};  // 0: the library's default
};

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;
  // Refuse a body longer than this, announced or received (0: no limit).
  std::uint64_t max_body = 0;
  // Connect straight to the host, never through a proxy named by the
  // environment (a loopback address always is).
  bool direct = false;
  // Addresses the host name is to be taken as, instead of asking the
  // resolver ("host:port:addr[,addr...]" entries).
  std::vector<std::string> pinned_addresses;
  // When set, a connection is opened only to an address it allows.
  std::function<bool(const sockaddr*)> allow_address;
  // Whole exchange of this request (0: the client's alone). It can only
  // shorten the client's total time-out, never lengthen it.
  std::chrono::milliseconds timeout{0};
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // of the final response, in order
  std::string body;
};

struct [[nodiscard]] Failure {
  enum class Kind {
    Unsupported,     // the URL or its scheme was refused before sending
    Transport,       // connection, TLS, broken transfer
    TimedOut,        // the request's time limit (or the client's) passed
    AddressRefused,  // `allow_address` refused every address it was shown
    TooLarge,        // body beyond `max_body`; `size` says how large
    Cancelled,       // the call the transfer works for was cancelled
  };
  Kind kind;
  // True once the response's headers had arrived: the failure is the body's.
  bool in_body = false;
  std::string message;
  std::uint64_t size = 0;
  // With `in_body`: the status of the response whose body failed.
  long status = 0;
};

// For tests: from now on every transfer of the process is held to loopback.
// A held transfer goes ahead only when its URL's host is this machine: a
// loopback address (127.0.0.0/8, ::1 and its IPv4-mapped form, in any
// notation a URL may write them), "localhost" or a name under it, or a name
// the request pins to addresses of its own (`pinned_addresses`); any other
// host is refused before a name is looked up or a connection is opened. A
// held transfer never uses a proxy, and opens a connection only to a
// loopback address, whatever its request allows. A refused transfer fails
// as `Transport` with the text "a test build connects to loopback addresses
// only". A test that names an outside address, to show that the code
// refuses it, then proves the refusal without ever reaching that address,
// or a proxy that could carry it there, even where the code under test has
// regressed. The C++ test program sets it for all its tests.
void refuse_connections_outside_loopback() noexcept;

// Whether `request`, sent now on this thread, would be refused as held to
// loopback (by the test program or a `LoopbackOnlyCall`) with the text
// `kOutsideLoopback`. A step that looks a name up itself before it sends
// asks first, so that no query for an outside name leaves a test either.
bool refused_while_held(const Request& request);
inline constexpr std::string_view kOutsideLoopback = "a test build connects to loopback addresses only";

// For tests, one call at a time: while it lives, the transfers of the call
// the constructing thread works for (every thread under that call's
// cancellation) are held to loopback as above; the process's other calls are
// not. The module built for the tests opens one for each call made while a
// test variable is set, so that such a build, used without them, behaves as
// the release build.
class LoopbackOnlyCall {
 public:
  LoopbackOnlyCall();  // may throw std::bad_alloc
  ~LoopbackOnlyCall();
  LoopbackOnlyCall(const LoopbackOnlyCall&) = delete;
  LoopbackOnlyCall& operator=(const LoopbackOnlyCall&) = delete;

 private:
  const Cancellation* call_;
};

// `getaddrinfo`, as every look-up of ours calls it (the web fetch's, and
// the client's library's own, each for the transfer it works for): when it
// fails for want of descriptors (its errno at the failure says so),
// `short_of` is EMFILE or ENFILE, else 0; a name the name server answered
// unknown never is, however few are free. Without it the failure reads as a
// name not known.
int look_up(const char* node, const char* service, const addrinfo* hints, addrinfo** found, int& short_of);

// The standard reason phrase of a status ("Service Unavailable" for 503),
// "<unknown status code>" for a code without one.
std::string_view reason_phrase(long status) noexcept;

class Client {
 public:
  // Throws `vormell::Fatal` ("failed to build {what}: ...") when the library
  // cannot give a handle.
  Client(const ClientSettings& settings, std::string_view what);
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  [[nodiscard]] std::expected<Response, Failure> send(const Request& request) const;

  const ClientSettings& settings() const noexcept { return settings_; }

 private:
  struct Pool;
  ClientSettings settings_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace vormell::http
