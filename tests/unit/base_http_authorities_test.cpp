// The authorities a client trusts follow their file: each new connection
// looks at it and reads it again once it changed, so that a root taken out
// is refused at the next connection and one put in is trusted, in a forked
// process too. A file that holds no certificate, or that cannot be read,
// fails each connection in the library's words, and nothing else is trusted
// in its place. The file is the test's own (`test::TrustedFile`), never the
// machine's.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/http.hpp"
#include "tests/support/tls_server.hpp"
#include "tests/support/trusted_file.hpp"
#include "tests/support/waiting.hpp"
#include "tests/unit/extractor_test_support.hpp"

namespace vormell::http {
namespace {

using namespace std::chrono_literals;
using extractor::testing::answer_of_forked;

const std::string kRefused = "SSL certificate problem: self-signed certificate";

// "ok" (the server's body), or what the request failed with.
std::string outcome(const Client& client, const std::string& url) {
  Request request;
  request.url = url;
  const auto got = client.send(request);
  return got ? got->body : got.error().message;
}

// Writes `text` as the whole file, or takes the file away for none.
void put(test::TrustedFile& file, const std::optional<std::string>& text) {
  if (text) file.write(*text);
  else std::filesystem::remove(file.path());
}

// The server closes each connection after its answer: every request opens a
// new one, and looks at the file.
TEST(HttpAuthorities, ARootTakenOutIsRefusedAtTheNextConnectionAndOnePutInIsTrusted) {
  const test::TlsServer server;
  const std::string others = test::other_authorities(3);
  const std::string with = others + server.certificate();
  // As long as `with`: the server's certificate in the place of text that a
  // reader passes over. Only the time of change tells the two apart.
  const std::string as_long_without = others + std::string(server.certificate().size() - 1, '#') + "\n";
  test::TrustedFile file(with);
  const Client client({20s, 10s}, "test client");
  const struct {
    const char* what;
    std::function<void()> change;
    std::string answer;
  } steps[] = {
      {"trusted", [] {}, "ok"},
      {"taken out", [&] { file.write(others); }, kRefused},
      {"put back", [&] { file.write(with); }, "ok"},
      {"taken out, the file as long as before", [&] { file.write(as_long_without); }, kRefused},
      {"put back by a new file renamed over it", [&] { file.replace(with); }, "ok"},
  };
  std::string expected;
  for (const auto& step : steps) expected += std::string(step.what) + ": " + step.answer + "\n";
  const auto take_the_steps = [&] {
    std::string told;
    for (const auto& step : steps) {
      step.change();
      told += std::string(step.what) + ": " + outcome(client, server.url()) + "\n";
    }
    return told;
  };
  EXPECT_EQ(take_the_steps(), expected);
  // A process forked from this one, which had read the file, follows it too.
  EXPECT_EQ(answer_of_forked(take_the_steps), expected);
}

// Threads open connections while the file is replaced again and again under
// them: each handshake is checked against one whole reading, the one its
// connection started with (its store keeps it), whatever the file holds by
// the time it is done.
TEST(HttpAuthorities, ConnectionsOpenedWhileTheFileChangesAreEachCheckedAgainstOneReading) {
  const test::TlsServer server;
  const std::string others = test::other_authorities(20);
  const std::string with = others + server.certificate();
  test::TrustedFile file(with);
  const Client client({20s, 10s}, "test client");
  constexpr int kThreads = 8;
  std::atomic<bool> stop{false};
  std::atomic<int> done{0}, trusted{0}, refused{0};
  std::mutex other_mutex;
  std::string other;
  std::vector<std::thread> senders;
  for (int i = 0; i < kThreads; ++i) {
    senders.emplace_back([&] {
      while (!stop) {
        const std::string got = outcome(client, server.url());
        if (got == "ok") {
          ++trusted;
        } else if (got == kRefused) {
          ++refused;
        } else {
          const std::lock_guard lock(other_mutex);
          other = got;
        }
        ++done;
      }
    });
  }
  bool progressed = true;
  for (int change = 0; change < 40 && progressed; ++change) {
    file.replace(change % 2 == 0 ? others : with);  // whole, as a tool replaces a bundle
    // Twice as many requests as threads since the change: at least one of
    // each thread's began after it.
    const int since = done + 2 * kThreads;
    progressed = testing::wait_until([&] { return done >= since; });
  }
  stop = true;
  for (auto& sender : senders) sender.join();
  EXPECT_TRUE(progressed);
  EXPECT_EQ(other, "");
  EXPECT_GT(trusted, 0);
  EXPECT_GT(refused, 0);
}

std::string private_key_pem() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  BIO* pem = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(pem, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(pem, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(pem);
  EVP_PKEY_free(key);
  return text;
}

TEST(HttpAuthorities, AFileThatHoldsNoCertificateFailsEachConnectionInTheLibrarysWords) {
  const test::TlsServer server;
  const std::string certificate = server.certificate();
  std::string unreadable = certificate;
  unreadable[40] = '*';  // not base64
  test::TrustedFile file(certificate);
  const std::string failed = "error setting certificate file: " + file.path();
  const struct {
    const char* what;
    std::optional<std::string> text;  // none: no file there
    std::string answer;
  } cases[] = {
      {"empty", "", failed},
      {"text that is no PEM", "no certificate here\n", failed},
      {"a key alone", private_key_pem(), failed},
      {"a certificate's block that cannot be read, beside the server's", unreadable + certificate, failed},
      {"no file", std::nullopt, failed},
      {"a NUL byte before the certificate", std::string("\0\n", 2) + certificate, "ok"},
      {"a key before the certificate", private_key_pem() + certificate, "ok"},
  };
  const Client client({20s, 10s}, "test client");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(file, c.text);
    // Each connection, not the first alone.
    EXPECT_EQ(outcome(client, server.url()), c.answer);
    EXPECT_EQ(outcome(client, server.url()), c.answer);
  }
}

// A connection kept from a request before is not reused past a change of
// the file, also one that leaves nothing trusted: the next request makes a
// new connection, checked against what the file says now.
TEST(HttpAuthorities, AKeptConnectionIsNotReusedPastAChangeOfTheFile) {
  const test::TlsServer server("ok", /*keep_alive=*/true);
  const std::string certificate = server.certificate();
  test::TrustedFile file(certificate);
  const std::string failed = "error setting certificate file: " + file.path();
  const struct {
    const char* what;
    std::optional<std::string> text;  // none: no file there
    std::string answer;
  } cases[] = {
      {"a root taken out", test::other_authorities(1), kRefused},
      {"emptied", "", failed},
      {"no file", std::nullopt, failed},
  };
  const Client client({20s, 10s}, "test client");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file.write(certificate);
    ASSERT_EQ(outcome(client, server.url()), "ok");  // a connection kept
    put(file, c.text);
    EXPECT_EQ(outcome(client, server.url()), c.answer);
  }
}

}  // namespace
}  // namespace vormell::http
