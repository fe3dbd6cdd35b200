#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/extractor/web.hpp"
#include "tests/support/http_server.hpp"

namespace vormell::extractor {
namespace {

using test::HttpServer;
using test::Reply;
using test::html_reply;

std::string outcome(const Result<std::string>& r) { return r ? "text: " + *r : r.error().message(); }

// Tests reach their own loopback servers through the seam; stalls meet a
// client with a short time-out, so that they end quickly.
const http::Client& test_client() {
  static const http::Client client(http::ClientSettings{std::chrono::seconds(30), {}}, "test client");
  return client;
}
const http::Client& quick_client() {
  static const http::Client client(http::ClientSettings{std::chrono::milliseconds(1000), {}}, "quick client");
  return client;
}

FetchPolicy loopback(Resolver resolve = {}) { return FetchPolicy{true, &test_client(), std::move(resolve)}; }

Resolver answers(std::vector<net::IpAddress> addresses) {
  return [addresses](const std::string&, std::uint16_t) { return addresses; };
}

const net::IpAddress kLoopback = net::Ipv4Address{0x7F000001u};

TEST(WebFetch, RefusedUrlsNeverReachTheNetwork) {
  HttpServer server([](const std::string&) { return html_reply("<p>should not be read</p>"); });
  const auto port = std::to_string(server.port());
  const std::string refused = "Extraction failed: URL points to a private/reserved address";
  const struct {
    std::string url;
    std::string error;
  } cases[] = {
      {"http://127.0.0.1:" + port + "/", refused},
      {"http://127.1:" + port + "/", refused},
      {"http://2130706433:" + port + "/", refused},
      {"http://0x7f.1:" + port + "/", refused},
      {"http://localhost:" + port + "/", refused},
      {"http://LOCALHOST:" + port + "/", refused},
      {"http://[::1]:" + port + "/", refused},
      {"http://[::ffff:127.0.0.1]:" + port + "/", refused},
      {"http://0.0.0.0:" + port + "/", refused},
      {"http://10.1.2.3/", refused},
      {"http://192.168.0.10/", refused},
      {"http://172.31.255.255/", refused},
      {"http://169.254.169.254/latest/meta-data/", refused},
      {"http://metadata.google.internal/", refused},
      {"http://[fe80::1]/", refused},
      {"http://[fd00::5]/", refused},
      {"http://[::ffff:10.0.0.1]/", refused},
      {"example.com/page", "Extraction failed: Invalid URL: relative URL without a base"},
      {"http://exa mple.com/", "Extraction failed: Invalid URL: invalid domain character"},
      {"http://x:70000/", "Extraction failed: Invalid URL: invalid port number"},
      {"http://1.2.3.4.5/", "Extraction failed: Invalid URL: invalid IPv4 address"},
      {"http://[::1/", "Extraction failed: Invalid URL: invalid IPv6 address"},
      {"http:///", "Extraction failed: Invalid URL: empty host"},
      {"data:text/html,<p>hi</p>", "Extraction failed: URL has no host"},
      {"file:///etc/passwd", "Extraction failed: URL has no host"},
      {"ftp://files.example/sds.html", "Extraction failed: HTTP GET failed: builder error for url (ftp://files.example/sds.html)"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(extract_text_from_url(c.url)), c.error) << c.url;
  EXPECT_EQ(server.connections(), 0);
}

TEST(WebFetch, NamesAreAsPrivateAsTheAddressesTheyResolveTo) {
  const std::string refused = "Extraction failed: URL points to a private/reserved address";
  const struct {
    std::vector<net::IpAddress> addresses;
    bool allow_loopback;
  } cases[] = {
      {{kLoopback}, false},
      {{net::Ipv4Address{0x0A000001u}}, false},
      {{net::Ipv4Address{0x0A000001u}}, true},  // the test seam opens loopback alone
      {{net::Ipv4Address{0x08080808u}, net::Ipv4Address{0xC0A80001u}}, false},
      {{net::Ipv6Address{{0xFE80, 0, 0, 0, 0, 0, 0, 1}}}, false},
      {{net::Ipv6Address{{0, 0, 0, 0, 0, 0xFFFF, 0, 0}}}, false},
  };
  for (const auto& c : cases) {
    FetchPolicy policy{c.allow_loopback, &test_client(), answers(c.addresses)};
    EXPECT_EQ(outcome(extract_text_from_url("http://pages.example/sds", policy)), refused)
        << to_string(c.addresses.front());
  }
}

TEST(WebFetch, AnyAnswerIsReadAsHtml) {
  const struct {
    const char* name;
    Reply reply;
    const char* text;
  } cases[] = {
      {"page", html_reply("<html><body><h1>SDS</h1><p>Ethanol 64-17-5</p></body></html>"),
       "text: \nSDS \nEthanol 64-17-5 \n"},
      {"error page", html_reply("<p>Not here</p>", "404 Not Found"), "text: \nNot here \n"},
      {"server error", html_reply("<p>oops</p>", "500 Internal Server Error"), "text: \noops \n"},
      {"redirect, not followed", {"HTTP/1.1 302 Found\r\nLocation: /other\r\nContent-Length: 0\r\n", ""}, "text: "},
      {"plain text", html_reply("hello", "200 OK", "text/plain"), "text: hello "},
      {"JSON", html_reply("{\"a\": 1}", "200 OK", "application/json"), "text: {\"a\": 1} "},
      {"Shift_JIS", html_reply("<p>\x83\x65\x83\x58\x83\x67</p>", "200 OK", "text/html; charset=Shift_JIS"),
       "text: \n\xEF\xBF\xBD" "e\xEF\xBF\xBDX\xEF\xBF\xBDg \n"},
      {"no length, closed at the end", {"HTTP/1.1 200 OK\r\nConnection: close\r\n", "<p>streamed</p>"}, "text: \nstreamed \n"},
      {"scripts only", html_reply("<script>render()</script>"), "text: "},
  };
  for (const auto& c : cases) {
    HttpServer server([&](const std::string&) { return c.reply; });
    EXPECT_EQ(outcome(extract_text_from_url(server.url("/sds"), loopback())), c.text) << c.name;
    EXPECT_EQ(server.requests().size(), 1u) << c.name;
  }
}

TEST(WebFetch, SendsThePlainRequestForTheUrlAsChecked) {
  HttpServer server([](const std::string&) { return html_reply("<p>ok</p>"); });
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);  // a page fetch never takes it
  const auto text = extract_text_from_url(
      "http://2130706433:" + std::to_string(server.port()) + "/a/../sds sheet?x=\"1\"#part", loopback());
  ::unsetenv("http_proxy");
  ASSERT_TRUE(text) << text.error().message();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_TRUE(r.starts_with("GET /sds%20sheet?x=%221%22 HTTP/1.1\r\n")) << r;
  EXPECT_NE(r.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos) << r;
  EXPECT_EQ(r.find("part"), std::string::npos) << r;
  EXPECT_EQ(r.find("Content-Length"), std::string::npos) << r;
}

TEST(WebFetch, ConnectsOnlyToTheAddressesItChecked) {
  HttpServer server([](const std::string&) { return html_reply("<p>pinned</p>"); });
  const auto url = "http://pages.example:" + std::to_string(server.port()) + "/";
  // The resolver's answer is the one used: no second look-up can change it.
  EXPECT_EQ(outcome(extract_text_from_url(url, loopback(answers({kLoopback})))), "text: \npinned \n");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\r\nHost: pages.example:"), std::string::npos) << requests[0];
  // The system's resolver, for the one name the seam lets through.
  EXPECT_EQ(outcome(extract_text_from_url("http://localhost:" + std::to_string(server.port()) + "/", loopback())),
            "text: \npinned \n");
}

TEST(WebFetch, BodiesAreCappedAtFiftyMegabytes) {
  const std::string announced_over = "HTTP/1.1 200 OK\r\nContent-Length: 52428801\r\n";
  const std::string announced_cap = "HTTP/1.1 200 OK\r\nContent-Length: 52428800\r\n";
  const std::string unannounced = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  {
    // Refused on the announcement alone: the server never sends a byte of it.
    HttpServer server([&](const std::string&) { return Reply{announced_over, "", 0, false, true}; });
    EXPECT_EQ(outcome(extract_text_from_url(server.url(), loopback())),
              "Extraction failed: URL response too large (52428801 bytes, limit 50 MB)");
  }
  {
    HttpServer server([&](const std::string&) { return Reply{announced_cap, "<p>", kMaxPageBytes - 3}; });
    const auto text = extract_text_from_url(server.url(), loopback());
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(text->size(), kMaxPageBytes);  // "\n", the cap less "<p>", " \n"
  }
  {
    // Without an announced length the bytes are counted as they come.
    HttpServer server([&](const std::string&) { return Reply{unannounced, "", kMaxPageBytes + 100000}; });
    const auto error = outcome(extract_text_from_url(server.url(), loopback()));
    EXPECT_TRUE(error.starts_with("Extraction failed: URL response too large (")) << error;
    EXPECT_TRUE(error.ends_with(" bytes, limit 50 MB)")) << error;
    const auto n = std::stoull(error.substr(error.find('(') + 1));
    EXPECT_GT(n, kMaxPageBytes);
    EXPECT_LE(n, kMaxPageBytes + 100000);
  }
}

TEST(WebFetch, StallsAndBrokenConnectionsAreTheirStepsFailures) {
  const struct {
    const char* name;
    Reply reply;
    const char* prefix;
  } cases[] = {
      {"no answer", Reply{"", "", 0, true}, "Extraction failed: HTTP GET failed: error sending request for url ("},
      {"stalls in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n", "<p>part", 0, false, true},
       "Extraction failed: response body failed: "},
      {"closes in the body", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n", "<p>part"},
       "Extraction failed: response body failed: "},
  };
  for (const auto& c : cases) {
    HttpServer server([&](const std::string&) { return c.reply; });
    const auto error = outcome(extract_text_from_url(server.url(), FetchPolicy{true, &quick_client(), {}}));
    EXPECT_TRUE(error.starts_with(c.prefix)) << c.name << ": " << error;
  }
  // Nothing listens on the port of a server that has gone.
  std::string gone;
  {
    HttpServer server([](const std::string&) { return html_reply(""); });
    gone = server.url();
  }
  const auto error = outcome(extract_text_from_url(gone, loopback()));
  EXPECT_TRUE(error.starts_with("Extraction failed: HTTP GET failed: error sending request for url (" + gone + "): "))
      << error;
}

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(WebFetch, ANameLookupThatNeverAnswersEndsWithTheFetchesTime) {
  const http::Client brief(http::ClientSettings{std::chrono::milliseconds(300), {}}, "brief client");
  // Released when the test ends, so that the abandoned look-up ends too.
  std::promise<void> never;
  const Resolver silent = [answer = never.get_future().share()](const std::string&, std::uint16_t) {
    answer.wait();
    return std::expected<std::vector<net::IpAddress>, std::string>(std::vector<net::IpAddress>{kLoopback});
  };
  const auto start = Clock::now();
  EXPECT_EQ(outcome(extract_text_from_url("http://pages.example/sds", FetchPolicy{true, &brief, silent})),
            "Extraction failed: HTTP GET failed: error sending request for url (http://pages.example/sds): "
            "could not resolve host: timed out");
  EXPECT_GE(since(start).count(), 300);
  EXPECT_LT(since(start).count(), 1500);
  never.set_value();
}

TEST(WebFetch, TheRequestGetsOnlyWhatTheNameLookupLeft) {
  HttpServer server([](const std::string&) { return Reply{"", "", 0, true}; });
  const Resolver slow = [](const std::string&, std::uint16_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return std::expected<std::vector<net::IpAddress>, std::string>(std::vector<net::IpAddress>{kLoopback});
  };
  const auto url = "http://pages.example:" + std::to_string(server.port()) + "/";
  const auto start = Clock::now();
  const auto error = outcome(extract_text_from_url(url, FetchPolicy{true, &quick_client(), slow}));
  const auto took = since(start).count();
  EXPECT_TRUE(error.starts_with("Extraction failed: HTTP GET failed: error sending request for url (" + url + "): "))
      << error;
  EXPECT_EQ(server.requests().size(), 1u);
  // The quick client's one second covers both; a full second more for the
  // request would end near 1.7 s.
  EXPECT_GE(took, 950);
  EXPECT_LT(took, 1400);
}

TEST(WebFetch, OneClientServesManyThreadsAtOnce) {
  HttpServer server([](const std::string& request) {
    const auto path = request.substr(4, request.find(' ', 4) - 4);
    return html_reply("<p>" + path + "</p>");
  });
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 4; ++k) {
        const auto path = "/t" + std::to_string(i) + "_" + std::to_string(k);
        const auto text = extract_text_from_url(server.url(path), loopback());
        if (!text || *text != "\n" + path + " \n") results[i] = outcome(text);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "");
}

TEST(HttpClient, OpensNoSocketToAnAddressItRefuses) {
  HttpServer server([](const std::string&) { return html_reply("<p>x</p>"); });
  http::Request request;
  request.url = server.url();
  request.allow_address = [](const sockaddr*) { return false; };
  const auto response = test_client().send(request);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, http::Failure::Kind::AddressRefused);
  EXPECT_EQ(server.connections(), 0);
}

TEST(HttpClient, ARequestTimeOutCanOnlyShortenTheClients) {
  const struct {
    std::chrono::milliseconds request;
    long at_least, below;  // milliseconds until the stalled request fails
  } cases[] = {
      {std::chrono::milliseconds(200), 150, 700},
      {std::chrono::seconds(30), 950, 2500},  // the quick client's second still holds
  };
  for (const auto& c : cases) {
    HttpServer server([](const std::string&) { return Reply{"", "", 0, true}; });
    http::Request request;
    request.url = server.url();
    request.timeout = c.request;
    const auto start = Clock::now();
    const auto response = quick_client().send(request);
    const auto took = since(start).count();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, http::Failure::Kind::Transport);
    EXPECT_GE(took, c.at_least) << c.request.count();
    EXPECT_LT(took, c.below) << c.request.count();
  }
}

// A stalled transfer of a call that is cancelled gives up within a second or
// so, however long its own time-out.
TEST(HttpClient, ACancelledCallsTransferIsAborted) {
  HttpServer server([](const std::string&) { return Reply{"", "", 0, true}; });
  const http::Client client({std::chrono::seconds(30), std::chrono::seconds(10)}, "test HTTP client");
  http::Request request;
  request.url = server.url();
  Cancellation call;
  const CancellationScope scope(&call);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    call.cancel();
  });
  const auto start = Clock::now();
  const auto response = client.send(request);
  canceller.join();
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, http::Failure::Kind::Transport);
  EXPECT_LT(since(start).count(), 2500);
}

TEST(HttpClient, PostsBodyAndHeadersAndReturnsStatusAndHeaders) {
  HttpServer server([](const std::string&) {
    return Reply{"HTTP/1.1 201 Created\r\nX-Reply: yes\r\nContent-Length: 2\r\n", "{}"};
  });
  http::Request request;
  request.method = "POST";
  request.url = server.url("/v1/messages");
  request.headers = {{"content-type", "application/json"}, {"x-api-key", "k"}};
  request.body = std::string(200000, 'b');
  const auto response = test_client().send(request);
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, "{}");
  ASSERT_FALSE(response->headers.empty());
  EXPECT_EQ(response->headers[0].name, "X-Reply");
  EXPECT_EQ(response->headers[0].value, "yes");
  const auto sent = server.requests().at(0);
  EXPECT_TRUE(sent.starts_with("POST /v1/messages HTTP/1.1\r\n")) << sent;
  EXPECT_NE(sent.find("\r\nx-api-key: k\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\r\nContent-Length: 200000\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("100-continue"), std::string::npos) << sent;
}

}  // namespace
}  // namespace vormell::extractor
