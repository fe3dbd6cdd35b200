/*
 * Tests for extract_text_from_url and the http::Client beneath it, each case run against a local
 * HttpServer whose reply is scripted for that case. A FetchPolicy carries whether loopback
 * addresses are allowed, the client to send with, and an optional Resolver. loopback() gives the
 * policy that lets a fetch reach the local servers, and answers() gives a Resolver that returns
 * fixed addresses, so name checks need no real look-up. Results are flattened by outcome() into
 * one comparable string, and many tests then check that the server counted no connection, which
 * proves the refusal came before any socket. Timing tests measure steady_clock spans to show that
 * time-outs and cancellation bound each call, and some tests set PATH, TMPDIR or http_proxy for
 * their own span.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/extractor/web.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/private_network.hpp"
#include "extractor_test_support.hpp"

namespace vormell::extractor {
namespace {

using test::HttpServer;
using test::Reply;
using test::html_reply;

// Success is prefixed with "text: ", so a page whose text happens to read like an error message
// can never pass for one, and each case needs just one EXPECT_EQ.
std::string outcome(const Result<std::string>& r) { return r ? "text: " + *r : r.error().message(); }

// Tests reach their own loopback servers through the seam; stalls meet a
// client with a short time-out, so that they end quickly.
const http::Client& test_client() {
  // A function-local static is built once, on first use, and then shared by every test and thread;
  // OneClientServesManyThreadsAtOnce depends on that sharing. Its first setting is the 30-second
  // time-out.
  static const http::Client client(http::ClientSettings{std::chrono::seconds(30), {}}, "test client");
  return client;
}
const http::Client& quick_client() {
  // The one-second limit keeps the stall tests short; the timing bounds in
  // TheRequestGetsOnlyWhatTheNameLookupLeft and ARequestTimeOutCanOnlyShortenTheClients are worked
  // out from this second.
  static const http::Client client(http::ClientSettings{std::chrono::milliseconds(1000), {}}, "quick client");
  return client;
}

// The first field, true, admits loopback addresses, which is where every HttpServer here listens;
// the Resolver defaults to empty, so no fixed answer is injected.
FetchPolicy loopback(Resolver resolve = {}) { return FetchPolicy{true, &test_client(), std::move(resolve)}; }

// The vector is captured by value, so the lambda stays valid after the caller's list is gone. It
// ignores the host and port and returns the same addresses on every call, which lets a test decide
// what any name resolves to.
Resolver answers(std::vector<net::IpAddress> addresses) {
  return [addresses](const std::string&, std::uint16_t) { return addresses; };
}

const net::IpAddress kLoopback = net::Ipv4Address{0x7F000001u};

// Each URL is either a special-purpose address in one of its spellings or malformed, and each has
// a fixed message. Cases that carry the live server's port would be counted by it if one slipped
// through, so the zero count at the end covers them.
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
      // Every kind of special address, in the notations that name it; the
      // message shows each was refused before any connection was tried.
      {"http://0177.0.0.1:" + port + "/", refused},
      {"http://0x7f000001:" + port + "/", refused},
      {"http://localhost.:" + port + "/", refused},
      {"http://[::127.0.0.1]:" + port + "/", refused},
      {"http://[64:ff9b::7f00:1]:" + port + "/", refused},
      {"http://[2002:7f00:1::]:" + port + "/", refused},
      {"http://[2001::80ff:fffe]:" + port + "/", refused},
      {"http://0.0.0.1/", refused},
      {"http://100.100.100.200/", refused},
      {"http://192.0.2.1/", refused},
      {"http://0xc0000201/", refused},
      {"http://3221225985/", refused},
      {"http://[::ffff:192.0.2.1]/", refused},
      {"http://198.18.0.1/", refused},
      {"http://203.0.113.9/", refused},
      {"http://224.0.0.1/", refused},
      {"http://240.0.0.1/", refused},
      {"http://[64:ff9b::a9fe:a9fe]/", refused},
      {"http://[64:ff9b:1::c000:201]/", refused},
      {"http://[2002:c000:201::]/", refused},
      {"http://[2001:db8::1]/", refused},
      {"http://[100::1]/", refused},
      {"http://[fec0::1]/", refused},
      {"http://[ff02::1]/", refused},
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
  // No policy is passed here, and the expectations show that this default refuses even the
  // loopback spellings aimed at the live server.
  for (const auto& c : cases) EXPECT_EQ(outcome(extract_text_from_url(c.url)), c.error) << c.url;
  EXPECT_EQ(server.connections(), 0);
}

// The URL names a host, and answers() decides what that host resolves to. Every case must be
// refused, including those with allow_loopback set, because that flag opens plain loopback only
// and not private ranges or loopback carried inside NAT64, 6to4 or Teredo forms.
TEST(WebFetch, NamesAreAsPrivateAsTheAddressesTheyResolveTo) {
  HttpServer server([](const std::string&) { return html_reply("<p>should not be read</p>"); });
  const auto url = "http://pages.example:" + std::to_string(server.port()) + "/sds";
  const std::string refused = "Extraction failed: URL points to a private/reserved address";
  using V4 = net::Ipv4Address;
  using V6 = net::Ipv6Address;
  // Each case pairs the injected answers with the loopback flag.
  const struct {
    std::vector<net::IpAddress> addresses;
    bool allow_loopback;
  } cases[] = {
      {{kLoopback}, false},
      {{V6{{0, 0, 0, 0, 0, 0, 0, 1}}}, false},
      {{V4{0x0A000001u}}, false},
      {{V4{0x0A000001u}}, true},  // the test seam opens loopback alone
      {{V4{0x08080808u}, V4{0xC0A80001u}}, false},
      {{V6{{0xFE80, 0, 0, 0, 0, 0, 0, 1}}}, false},
      {{V6{{0, 0, 0, 0, 0, 0xFFFF, 0, 0}}}, false},
      {{V4{0xC0000201u}}, false},                               // 192.0.2.1
      {{V4{0x646464C8u}}, false},                               // 100.100.100.200
      {{V4{0xC6120001u}}, false},                               // 198.18.0.1
      {{V4{0xE0000001u}}, false},                               // 224.0.0.1
      {{V6{{0, 0, 0, 0, 0, 0xFFFF, 0xC000, 0x201}}}, false},    // mapped 192.0.2.1
      {{V6{{0, 0, 0, 0, 0, 0, 0x7F00, 1}}}, false},             // compatible 127.0.0.1
      {{V6{{0x64, 0xFF9B, 0, 0, 0, 0, 0x7F00, 1}}}, true},      // NAT64 127.0.0.1: not loopback
      {{V6{{0x2002, 0x7F00, 1, 0, 0, 0, 0, 0}}}, true},         // 6to4 127.0.0.1: not loopback
      {{V6{{0x2001, 0, 0, 0, 0, 0, 0x80FF, 0xFFFE}}}, false},   // Teredo 127.0.0.1
      {{V6{{0x2001, 0xDB8, 0, 0, 0, 0, 0, 1}}}, false},
      {{V6{{0xFF02, 0, 0, 0, 0, 0, 0, 1}}}, false},
  };
  for (const auto& c : cases) {
    FetchPolicy policy{c.allow_loopback, &test_client(), answers(c.addresses)};
    // The last address is streamed into the failure message so that a failing case can be told
    // apart from the others.
    EXPECT_EQ(outcome(extract_text_from_url(url, policy)), refused) << to_string(c.addresses.back());
  }
  // A count of zero shows that every refusal came after resolution but before any connection.
  EXPECT_EQ(server.connections(), 0);
}

// The cases show that statuses 200 through 299 count as the page while 300 and above fail with the
// status in the message. A 302 is reported rather than followed, and a 204 with no body gives
// empty text.
TEST(WebFetch, AnAnswerOutsideTheTwoHundredsIsNotThePage) {
  const struct {
    const char* name;
    Reply reply;
    const char* outcome;
  } cases[] = {
      {"not found", html_reply("<p>Not here</p>", "404 Not Found"), "Extraction failed: HTTP GET failed: status 404"},
      {"server error", html_reply("<p>oops</p>", "500 Internal Server Error"),
       "Extraction failed: HTTP GET failed: status 500"},
      {"redirect, not followed", {"HTTP/1.1 302 Found\r\nLocation: /other\r\nContent-Length: 0\r\n", ""},
       "Extraction failed: HTTP GET failed: status 302"},
      {"first past the range", html_reply("<p>choose</p>", "300 Multiple Choices"),
       "Extraction failed: HTTP GET failed: status 300"},
      {"created", html_reply("<p>made</p>", "201 Created"), "text: \nmade \n"},
      {"last of the range", html_reply("<p>odd</p>", "299 Odd"), "text: \nodd \n"},
      {"no content", {"HTTP/1.1 204 No Content\r\n", ""}, "text: "},
  };
  for (const auto& c : cases) {
    HttpServer server([&](const std::string&) { return c.reply; });
    // HTML text comes out with a newline around each block and a space after each run of text, so
    // "<p>made</p>" becomes "\nmade \n".
    EXPECT_EQ(outcome(extract_text_from_url(server.url("/sds"), loopback())), c.outcome) << c.name;
    // Exactly one request per case shows that nothing was retried and no redirect was followed.
    EXPECT_EQ(server.requests().size(), 1u) << c.name;
  }
}

// A body that is not taken as a PDF goes through the HTML reader whatever its type, so plain text
// and JSON come out as their text plus one trailing space. A "%PDF" signature found later in the
// body does not make it a PDF, and a page that is all script yields empty text.
TEST(WebFetch, AnswersThatAreNoPdfAreReadAsHtml) {
  const struct {
    const char* name;
    Reply reply;
    const char* text;
  } cases[] = {
      {"page", html_reply("<html><body><h1>SDS</h1><p>Ethanol 64-17-5</p></body></html>"),
       "text: \nSDS \nEthanol 64-17-5 \n"},
      {"plain text", html_reply("hello", "200 OK", "text/plain"), "text: hello "},
      {"JSON", html_reply("{\"a\": 1}", "200 OK", "application/json"), "text: {\"a\": 1} "},
      {"PDF signature later in the body", html_reply("<p>see %PDF-1.4</p>"), "text: \nsee %PDF-1.4 \n"},
      {"no length, closed at the end", {"HTTP/1.1 200 OK\r\nConnection: close\r\n", "<p>streamed</p>"}, "text: \nstreamed \n"},
      {"scripts only", html_reply("<script>render()</script>"), "text: "},
  };
  for (const auto& c : cases) {
    HttpServer server([&](const std::string&) { return c.reply; });
    EXPECT_EQ(outcome(extract_text_from_url(server.url("/sds"), loopback())), c.text) << c.name;
  }
}

// "テスト", "安全データシート", "安全数据表", "安全資料表" and "안전" in the sets of
// their pages.
constexpr const char* kSjisTest = "\x83\x65\x83\x58\x83\x67";
// The bytes are written as escapes, so this file's own encoding cannot change them.
constexpr const char* kEucJpSheet = "\xB0\xC2\xC1\xB4\xA5\xC7\xA1\xBC\xA5\xBF\xA5\xB7\xA1\xBC\xA5\xC8";
constexpr const char* kGbSheet = "\xB0\xB2\xC8\xAB\xCA\xFD\xBE\xDD\xB1\xED";
constexpr const char* kBig5Sheet = "\xA6\x77\xA5\xFE\xB8\xEA\xAE\xC6\xAA\xED";
constexpr const char* kEucKrSafe = "\xBE\xC8\xC0\xFC";

// The wrapper puts a meta declaration in the head, ahead of the body text it governs, as a charset
// prescan expects.
std::string in_head(const std::string& head, const std::string& body) {
  return "<html><head>" + head + "</head><body><p>" + body + "</p></body></html>";
}

// The cases fix the precedence. A UTF-8 byte-order mark wins over the header, the header's charset
// wins over a meta, an unknown header label falls back to the meta, and with nothing declared the
// page is read as UTF-8. Declarations inside comments or attribute values, or past the first
// kilobyte, are ignored. Invalid bytes become U+FFFD, encoded as EF BF BD.
TEST(WebFetch, HtmlIsReadInTheCharacterSetItDeclares) {
  const std::string sjis = kSjisTest, euc_jp = kEucJpSheet;
  const std::string euc_jp_meta = "<meta charset=\"EUC-JP\">";
  // The comment is 5 + 1100 + 4 = 1109 bytes long, so the meta that follows it begins beyond the
  // first 1024 bytes.
  const std::string far_away = "<!-- " + std::string(1100, '-') + " -->";
  const struct {
    const char* name;
    std::string type;
    std::string body;
    std::string text;
  } cases[] = {
      {"Shift_JIS in the header", "text/html; charset=Shift_JIS", "<p>" + sjis + "</p>", "\nテスト \n"},
      {"quoted alias in the header", "text/html;charset=\"x-sjis\"", "<p>" + sjis + "</p>", "\nテスト \n"},
      {"EUC-JP by meta charset", "text/html", in_head(euc_jp_meta, euc_jp), "\n安全データシート \n"},
      {"EUC-JP by http-equiv", "text/html",
       in_head("<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=euc-jp'>", euc_jp),
       "\n安全データシート \n"},
      {"GB2312 by meta, read as its superset", "text/html", in_head("<meta charset=gb2312>", kGbSheet),
       "\n安全数据表 \n"},
      {"Big5 in the header", "text/html; charset=big5", "<p>" + std::string(kBig5Sheet) + "</p>", "\n安全資料表 \n"},
      {"ISO-2022-JP, which shifts between sets", "text/html; charset=iso-2022-jp",
       "<p>\x1B$B%F%9%H\x1B(B</p>", "\nテスト \n"},
      {"EUC-KR by meta", "text/html", in_head("<meta charset=\"euc-kr\">", kEucKrSafe), "\n안전 \n"},
      {"the header over the meta", "text/html; charset=shift_jis", in_head(euc_jp_meta, sjis), "\nテスト \n"},
      {"an unknown header label leaves the meta", "text/html; charset=x-made-up", in_head(euc_jp_meta, euc_jp),
       "\n安全データシート \n"},
      {"content without http-equiv declares nothing", "text/html",
       in_head("<meta content=\"text/html; charset=euc-jp\">", "\xE5\xAE\x89\xE5\x85\xA8"), "\n安全 \n"},
      {"undeclared UTF-8", "text/html", "<p>安全データシート</p>", "\n安全データシート \n"},
      {"a declaration in a comment is none", "text/html", "<!-- <meta charset=euc-jp> --><p>安全</p>", "\n安全 \n"},
      {"a declaration in an attribute value is none", "text/html", "<a title='<meta charset=euc-jp>'>安全</a>",
       "安全 "},
      {"a declaration past the first kilobyte is none", "text/html", far_away + in_head(euc_jp_meta, "安全"),
       "\n安全 \n"},
      {"UTF-8 byte-order mark over the header", "text/html; charset=shift_jis", "\xEF\xBB\xBF<p>安全</p>",
       "\n安全 \n"},
      {"UTF-16 in the meta of an ASCII page", "text/html", in_head("<meta charset=utf-16le>", "安全"), "\n安全 \n"},
      // Sets that no data sheet is published in are not for a page to pick:
      // UTF-7 would turn plain ASCII into markup, an iconv suffix would
      // change how iconv works.
      {"UTF-7 is not read", "text/html; charset=utf-7", "<p>+ZeVnLA-</p>", "\n+ZeVnLA- \n"},
      {"iconv options are not passed on", "text/html; charset=\"UTF-8//TRANSLIT\"", "<p>safe</p>", "\nsafe \n"},
      {"invalid bytes in UTF-8", "text/html", "<p>ab\xFF" "cd\xE3\x81</p>", "\nab\xEF\xBF\xBD" "cd\xEF\xBF\xBD \n"},
      {"invalid bytes in Shift_JIS", "text/html; charset=windows-31j", "<p>\x83\x65\xFF\x83\x67\x83</p>",
       "\nテ\xEF\xBF\xBDト\xEF\xBF\xBD \n"},
  };
  for (const auto& c : cases) {
    // The third argument of html_reply becomes the Content-Type header, which carries each case's
    // declared charset.
    HttpServer server([&](const std::string&) { return html_reply(c.body, "200 OK", c.type); });
    EXPECT_EQ(outcome(extract_text_from_url(server.url("/sds"), loopback())), "text: " + c.text) << c.name;
  }
}

// pdftoppm rendering one page, and tesseract reading it, as stand-ins on PATH.
constexpr const char* kRenderPage = "printf 'page image'";
// The script body for tesseract; the words it prints are what the OCR case expects as the page
// text.
constexpr const char* kReadScan = "printf 'SCANNED TEXT'";

// A PDF is recognised by a Content-Type of application/pdf, in any case and with parameters
// ignored, or by its leading bytes whatever the type. Its body is handed to the PDF chain through
// a file that leaves nothing in TMPDIR. The two-line PDF is the short one that triggers OCR: OCR
// text replaces it when the tools are present, and otherwise its own text comes back with a
// warning.
TEST(WebFetch, APdfAnswerIsReadThroughThePdfChainFromAFileThatGoes) {
  const std::string text_pdf = testing::pdf_with_lines(testing::numbered_lines(7));
  const std::string scan_pdf = testing::pdf_with_lines(testing::numbered_lines(2));
  const struct {
    const char* name;
    Reply reply;
    bool ocr;  // pdftoppm and tesseract on PATH
    const char* start;
    const char* warning = "";  // the report's word on the OCR, its start
  } cases[] = {
      // Readers take a file with bytes before its signature.
      {"by its type", html_reply("\r\n" + text_pdf, "200 OK", "application/pdf"), false,
       "text: line 1 of the sample text.....\n"},
      {"by its type, parameters and case aside", html_reply(text_pdf, "200 OK", "Application/PDF; name=sds.pdf"),
       false, "text: line 1 of the sample text.....\n"},
      {"by its first bytes, whatever the type", html_reply(text_pdf, "200 OK", "text/html; charset=shift_jis"),
       false, "text: line 1 of the sample text.....\n"},
      {"a scan, read by OCR", html_reply(scan_pdf, "200 OK", "application/octet-stream"), true,
       "text: SCANNED TEXT\n"},
      // Without OCR, the short text of its own, as a file's.
      {"a scan without OCR", html_reply(scan_pdf, "200 OK", "application/pdf"), false,
       "text: line 1 of the sample text.....\n", "[OCR] no page read: pdftoppm not found"},
  };
  for (const auto& c : cases) {
    // Fresh directories for each case keep the emptiness check and the "seen" log about this case
    // alone.
    const testing::ScratchDir tmp, bin;
    // Pointing TMPDIR at tmp means any temporary file the fetch creates lands there, where the
    // is_empty check below would catch one left behind.
    const testing::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    // pdftotext notes the file it was given and whether it could read it,
    // then leaves the text to the built-in reader.
    const std::string seen = bin.file("seen");
    // printf runs only if read succeeds, so a logged line proves the path was both passed and
    // readable. The exit status of 1 makes extraction fall through to the built-in reader.
    bin.write_program("pdftotext", "read -r line < \"$1\" && printf '%s\\n' \"$1\" >> " + seen + "; exit 1");
    // Only the OCR case gets pdftoppm and tesseract; without them the chain's warning reads
    // "pdftoppm not found".
    if (c.ocr) {
      bin.write_program("pdftoppm", kRenderPage);
      bin.write_program("tesseract", kReadScan);
    }
    // PATH holds only bin, so the programs looked up by name are the scripts written above.
    const testing::ScopedEnv path("PATH", bin.path().string());
    HttpServer server([&](const std::string&) { return c.reply; });
    std::optional<std::string> warning;
    // The warning pointer receives the chain's note about OCR, when there is one.
    const auto got = outcome(extract_text_from_url(server.url("/sds"), loopback(), 80000, &warning));
    EXPECT_TRUE(got.starts_with(c.start)) << c.name << ": " << got;
    // The warning must start with the expected words and must exist exactly when the case expects
    // one; an empty c.warning means no warning at all.
    EXPECT_TRUE(warning.value_or("").starts_with(c.warning) && warning.has_value() == (*c.warning != '\0'))
        << c.name << ": " << warning.value_or("(none)");
    const std::string file = testing::read_file(seen);
    // A file without a name (nothing is left should the process be killed),
    // which the program reads as a descriptor of its own.
    EXPECT_EQ(file, "/proc/self/fd/3\n") << c.name;
    // The reader was handed a path to the file, yet TMPDIR is empty afterwards, because the file
    // has no name there.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << c.name;
  }
}

// The proxy set below points at a port where nothing of this test listens, so a request routed
// through it would never reach the server.
TEST(WebFetch, SendsThePlainRequestForTheUrlAsChecked) {
  HttpServer server([](const std::string&) { return html_reply("<p>ok</p>"); });
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);  // a page fetch never takes it
  // The URL tests normalisation: the host is written as one decimal number, the path has a dot
  // segment, a space and quotes, and there is a fragment.
  const auto text = extract_text_from_url(
      "http://2130706433:" + std::to_string(server.port()) + "/a/../sds sheet?x=\"1\"#part", loopback());
  ::unsetenv("http_proxy");
  ASSERT_TRUE(text) << text.error().message();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  // Tracing the URL: "/a/../sds sheet" collapses to "/sds sheet", the space becomes %20 and each
  // quote becomes %22, and the fragment is dropped.
  EXPECT_TRUE(r.starts_with("GET /sds%20sheet?x=%221%22 HTTP/1.1\r\n")) << r;
  // The Host header carries the dotted form of the address, showing the request is built from the
  // parsed URL rather than the text as typed.
  EXPECT_NE(r.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos) << r;
  EXPECT_EQ(r.find("part"), std::string::npos) << r;
  // A GET sends no body, so no Content-Length header is added.
  EXPECT_EQ(r.find("Content-Length"), std::string::npos) << r;
}

// The name "pages.example" is resolved only through the injected answer, and the request must
// reach the server at that address.
TEST(WebFetch, ConnectsOnlyToTheAddressesItChecked) {
  HttpServer server([](const std::string&) { return html_reply("<p>pinned</p>"); });
  const auto url = "http://pages.example:" + std::to_string(server.port()) + "/";
  // The resolver's answer is the one used: no second look-up can change it.
  EXPECT_EQ(outcome(extract_text_from_url(url, loopback(answers({kLoopback})))), "text: \npinned \n");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The Host header keeps the name from the URL even though the connection went to the resolved
  // address.
  EXPECT_NE(requests[0].find("\r\nHost: pages.example:"), std::string::npos) << requests[0];
  // This machine's name, the one the seam lets through.
  EXPECT_EQ(outcome(extract_text_from_url("http://localhost:" + std::to_string(server.port()) + "/", loopback())),
            "text: \npinned \n");
}

// "localhost" and the names under it are this machine: refused as it is, or
// reached on loopback where a test lets it, and never looked up (the look-up
// could leave the machine, and its answer could say otherwise).
TEST(WebFetch, ThisMachinesNamesAreLoopbackWithoutALookUp) {
  // The failures are gathered into one string inside test::without_a_look_up and checked once,
  // when it returns.
  const std::string failure = test::without_a_look_up([] {
    HttpServer server([](const std::string&) { return html_reply("<p>this machine</p>"); });
    const std::string port = std::to_string(server.port());
    const std::string refused = "Extraction failed: URL points to a private/reserved address";
    // Foo.LocalHost reaches the server although its resolver would answer a reserved address. This
    // shows that names under localhost, in any letter case and with or without a trailing dot,
    // never reach the resolver; with loopback disallowed they are refused like 127.0.0.1.
    const struct {
      std::string host;
      FetchPolicy policy;
      std::string outcome;
    } cases[] = {
        {"localhost", loopback(), "text: \nthis machine \n"},
        {"foo.localhost", loopback(), "text: \nthis machine \n"},
        {"a.b.localhost", loopback(), "text: \nthis machine \n"},
        {"Foo.LocalHost", loopback(answers({net::Ipv4Address{0xC0000201u}})), "text: \nthis machine \n"},
        {"foo.localhost.", loopback(), "text: \nthis machine \n"},
        {"localhost.", loopback(), "text: \nthis machine \n"},
        {"localhost", FetchPolicy{false, &test_client(), {}}, refused},
        {"foo.localhost", FetchPolicy{false, &test_client(), {}}, refused},
        {"a.b.localhost.", FetchPolicy{false, &test_client(), {}}, refused},
    };
    std::string failure;
    for (const auto& c : cases) {
      // Each host is fetched on the server's port with that case's policy.
      const std::string got = outcome(extract_text_from_url("http://" + c.host + ":" + port + "/", c.policy));
      if (got != c.outcome) failure += "\n" + c.host + ": " + got;
    }
    return failure;
  });
  EXPECT_EQ(failure, "");
}

// The test program is held to loopback: an outside name is refused before
// the system's resolver is asked, so not even its query leaves the machine
// (the look-up would have failed or been refused with other words).
TEST(WebFetch, ATestAsksNoResolverForAnOutsideName) {
  // With loopback disallowed and no Resolver, the expected text is the test build's own refusal
  // and not a look-up error. The quick client bounds any attempt that did go out to about a
  // second.
  for (const char* url : {"http://sds.example/", "https://www.example.com/sds.pdf", "http://localhost.example/"}) {
    EXPECT_EQ(outcome(extract_text_from_url(url, FetchPolicy{false, &quick_client(), {}})),
              std::string("Extraction failed: HTTP GET failed: error sending request for url (") + url +
                  "): a test build connects to loopback addresses only")
        << url;
  }
}

TEST(WebFetch, BodiesAreCappedAtFiftyMegabytes) {
  // This announcement is one byte more than announced_cap, and the message reports it as over the
  // 50 MB limit.
  const std::string announced_over = "HTTP/1.1 200 OK\r\nContent-Length: 52428801\r\n";
  const std::string announced_cap = "HTTP/1.1 200 OK\r\nContent-Length: 52428800\r\n";
  const std::string unannounced = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  {
    // Refused on the announcement alone: the server never sends a byte of it.
    HttpServer server([&](const std::string&) { return Reply{announced_over, "", 0, false, true}; });
    // The reply is refused on its Content-Length alone, before any body is read.
    EXPECT_EQ(outcome(extract_text_from_url(server.url(), loopback())),
              "Extraction failed: URL response too large (52428801 bytes, limit 50 MB)");
  }
  {
    // The body is "<p>" plus kMaxPageBytes - 3 filler bytes, kMaxPageBytes in all, which the check
    // below requires to match the announced length. The text is 1 + (kMaxPageBytes - 3) + 2 bytes,
    // which is kMaxPageBytes again.
    HttpServer server([&](const std::string&) { return Reply{announced_cap, "<p>", kMaxPageBytes - 3}; });
    const auto text = extract_text_from_url(server.url(), loopback());
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(text->size(), kMaxPageBytes);  // "\n", the cap less "<p>", " \n"
  }
  {
    // Without an announced length the bytes are counted as they come.
    HttpServer server([&](const std::string&) { return Reply{unannounced, "", kMaxPageBytes + 100000}; });
    // Here the count runs while the bytes arrive, so the error reports how many had been read when
    // the cap was passed.
    const auto error = outcome(extract_text_from_url(server.url(), loopback()));
    EXPECT_TRUE(error.starts_with("Extraction failed: URL response too large (")) << error;
    EXPECT_TRUE(error.ends_with(" bytes, limit 50 MB)")) << error;
    // stoull reads the digits after '(' and stops at the space that follows them.
    const auto n = std::stoull(error.substr(error.find('(') + 1));
    // The reported count lies past the cap but within the bytes sent, showing that reading stopped
    // once the cap was crossed.
    EXPECT_GT(n, kMaxPageBytes);
    EXPECT_LE(n, kMaxPageBytes + 100000);
  }
}

// Each point of failure keeps its own message: no reply header is a request-sending failure, and a
// body cut short by a stall or a close is a body failure. The quick client ends the stalls within
// about a second.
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
    // The loopback policy here uses the quick client, so the stalled cases end within about a
    // second.
    const auto error = outcome(extract_text_from_url(server.url(), FetchPolicy{true, &quick_client(), {}}));
    EXPECT_TRUE(error.starts_with(c.prefix)) << c.name << ": " << error;
  }
  // Nothing listens on the port of a server that has gone.
  std::string gone;
  {
    // The server is destroyed at the end of this block, leaving its URL with nothing listening on
    // the port.
    HttpServer server([](const std::string&) { return html_reply(""); });
    gone = server.url();
  }
  // A refused connection must still name the URL in the request-sending failure.
  const auto error = outcome(extract_text_from_url(gone, loopback()));
  EXPECT_TRUE(error.starts_with("Extraction failed: HTTP GET failed: error sending request for url (" + gone + "): "))
      << error;
}

using Clock = std::chrono::steady_clock;

// The elapsed time since start, in whole milliseconds.
std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The resolver blocks until the test releases it at the end, so only the brief client's 300 ms can
// end the fetch. The bounds of 300 to 1500 ms show the look-up wait counts against that time-out.
TEST(WebFetch, ANameLookupThatNeverAnswersEndsWithTheFetchesTime) {
  // The 300 ms limit covers the name look-up as well as the request.
  const http::Client brief(http::ClientSettings{std::chrono::milliseconds(300), {}}, "brief client");
  // Released when the test ends, so that the abandoned look-up ends too.
  std::promise<void> never;
  // A shared_future is copyable, which keeps the lambda copyable as std::function requires.
  const Resolver silent = [answer = never.get_future().share()](const std::string&, std::uint16_t) {
    answer.wait();
    return std::expected<std::vector<net::IpAddress>, std::string>(std::vector<net::IpAddress>{kLoopback});
  };
  const auto start = Clock::now();
  EXPECT_EQ(outcome(extract_text_from_url("http://pages.example/sds", FetchPolicy{true, &brief, silent})),
            "Extraction failed: HTTP GET failed: error sending request for url (http://pages.example/sds): "
            "could not resolve host: timed out");
  // The call ends no sooner than the 300 ms time-out.
  EXPECT_GE(since(start).count(), 300);
  EXPECT_LT(since(start).count(), 1500);
  // Releasing the promise lets the abandoned look-up return; without this it would wait forever.
  never.set_value();
}

// A look-up that never answers holds the call no longer than its
// cancellation: the wait gives up within a poll, and the abandoned look-up
// sees that it was given up on.
TEST(WebFetch, ANameLookupGivesUpWhenTheCallIsCancelled) {
  // The cancellation is triggered 200 ms in, and the call must end within 600 ms, far short of any
  // client time-out.
  std::promise<void> never;
  std::promise<bool> abandoned_seen;
  auto seen = abandoned_seen.get_future();
  // The move-only promise is wrapped in a shared_ptr so the lambda stays copyable for
  // std::function.
  const Resolver silent = [answer = never.get_future().share(),
                           seen = std::make_shared<std::promise<bool>>(std::move(abandoned_seen))](
                              const std::string&, std::uint16_t) {
    answer.wait();
    // This runs on the look-up's own thread once it is released; true shows that the cancellation
    // is visible to a look-up the call gave up on.
    seen->set_value(cancelled());
    return std::expected<std::vector<net::IpAddress>, std::string>(std::vector<net::IpAddress>{kLoopback});
  };
  Cancellation call;
  const CancellationScope scope(&call);
  // The cancellation comes from another thread while this one is blocked in the fetch.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    call.cancel();
  });
  const auto start = Clock::now();
  // The shared client's 60 s would be the limit otherwise.
  const auto fetched = extract_text_from_url("http://pages.example/sds", FetchPolicy{true, nullptr, silent});
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().kind, ErrorKind::Cancelled);
  EXPECT_LT(since(start).count(), 600);
  // The order matters: the canceller is joined, then the look-up is released, and seen.get() waits
  // until the released look-up has recorded what it saw.
  canceller.join();
  never.set_value();
  EXPECT_TRUE(seen.get());
}

// The look-up takes 700 ms against the quick client's one second in all, so the stalled request
// gets only about 300 ms.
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
  // One request shows the connection was made after the slow look-up, to its answer.
  EXPECT_EQ(server.requests().size(), 1u);
  // The quick client's one second covers both; a full second more for the
  // request would end near 1.7 s.
  EXPECT_GE(took, 950);
  // This ceiling separates a shared budget, about one second, from a fresh second for the request,
  // which would end near 1.7 s.
  EXPECT_LT(took, 1400);
}

// Eight threads make four fetches each, 32 in all, through the one static test client. Each thread
// writes only its own slot of results, so no lock is needed.
TEST(WebFetch, OneClientServesManyThreadsAtOnce) {
  HttpServer server([](const std::string& request) {
    // The request begins "GET " (4 characters), so the text up to the next space is the path; "GET
    // /t3_2 HTTP/1.1" gives "/t3_2".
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
        // A slot is written only on a mismatch, so an empty slot means all four fetches of that
        // thread succeeded.
        if (!text || *text != "\n" + path + " \n") results[i] = outcome(text);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "");
}

// The allow_address hook is given each candidate address, and it refuses every one here. The
// client must report AddressRefused without opening a socket, as the zero connection count shows.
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

// A request's own time-out takes effect only when it is shorter than the client's: 200 ms ends
// near 200 ms, while 30 s still ends at the quick client's second.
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
    EXPECT_EQ(response.error().kind, http::Failure::Kind::TimedOut);
    EXPECT_GE(took, c.at_least) << c.request.count();
    EXPECT_LT(took, c.below) << c.request.count();
  }
}

// A stalled transfer of a call that is cancelled gives up within a second or
// so, however long its own time-out.
TEST(HttpClient, ACancelledCallsTransferIsAborted) {
  // The server never answers, so only the cancellation can end the transfer before the client's 30
  // seconds.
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
  EXPECT_EQ(response.error().kind, http::Failure::Kind::Cancelled);
  // The call is cancelled at 300 ms and must end well within the 30-second time-out.
  EXPECT_LT(since(start).count(), 2500);
}

// The 200000-byte body is sent with its Content-Length and no "Expect: 100-continue". The
// response's status, body and headers come back with the header names' letter case kept.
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
