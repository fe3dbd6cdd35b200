// An HTTPS server on loopback for the C++ tests and benchmarks, with a
// certificate of its own, made when it starts, for "localhost" and
// 127.0.0.1 and signed by itself: a client that trusts that certificate (and
// no other) reaches it with every check of the peer made as for any server.
//
// It serves from a process of its own, forked when it is built: a fork of
// the test's process while a thread of the server were inside OpenSSL would
// leave the child a lock of OpenSSL's taken for good, and a test of forks
// during the client's transfers would see the server's fault. Each
// connection is answered on a thread of that process; every request gets
// 200 and `body`. The server listens on 127.0.0.1 only and ends with its
// owner, or by itself after its lifetime.
#pragma once

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/http_server.hpp"

namespace vormell::test {

// A certificate for `key`, signed by itself, that may sign others; for the
// names in `names` ("DNS:localhost,IP:127.0.0.1") when there are any.
inline X509* self_signed(EVP_PKEY* key, const char* common_name, const char* names) {
  X509* certificate = X509_new();
  if (certificate == nullptr) throw std::runtime_error("no certificate");
  X509_set_version(certificate, X509_VERSION_3);
  static std::atomic<long> serial{1};
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 2 * 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                             0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  const auto add = [&](int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1)
      throw std::runtime_error("no certificate extension");
    X509_EXTENSION_free(extension);
  };
  add(NID_basic_constraints, "critical,CA:TRUE");
  if (names != nullptr) add(NID_subject_alt_name, names);
  if (X509_sign(certificate, key, EVP_sha256()) == 0) throw std::runtime_error("certificate not signed");
  return certificate;
}

inline std::string pem_of(X509* certificate) {
  BIO* pem = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(pem, certificate);
  char* data = nullptr;
  const long size = BIO_get_mem_data(pem, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(pem);
  return text;
}

// `count` authorities of no use but to be trusted, PEM, one after another:
// a client that trusts them beside a loopback server's certificate reads
// them all for every connection it makes, as it reads the system's bundle.
inline std::string other_authorities(int count) {
  std::string pems;
  for (int i = 0; i < count; ++i) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) throw std::runtime_error("no key");
    X509* certificate = self_signed(key, ("Authority " + std::to_string(i)).c_str(), nullptr);
    pems += pem_of(certificate);
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
  return pems;
}

class TlsServer {
 public:
  // `keep_alive`: a connection is answered request after request until the
  // client closes it; otherwise it is closed after one answer, so that every
  // request makes a TLS connection of its own.
  explicit TlsServer(std::string body = "ok", bool keep_alive = false,
                     std::chrono::seconds lifetime = std::chrono::seconds(300))
      : body_(std::move(body)), keep_alive_(keep_alive) {
    make_certificate();
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 256) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("TLS server: no listening socket");
    port_ = ntohs(address.sin_port);
    const pid_t owner = ::getpid();
    server_ = ::fork();
    if (server_ < 0) throw std::runtime_error("TLS server: no process");
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != owner) ::_exit(0);
      serve(std::chrono::steady_clock::now() + lifetime);
      ::_exit(0);
    }
    ::close(listener_);
  }

  ~TlsServer() {
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
    SSL_CTX_free(context_);
    X509_free(certificate_);
    EVP_PKEY_free(key_);
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The server's certificate, PEM: the one authority a client of it trusts.
  const std::string& certificate() const { return pem_; }

 private:
  void make_certificate() {
    key_ = EVP_EC_gen("P-256");
    if (key_ == nullptr) throw std::runtime_error("TLS server: no key");
    certificate_ = self_signed(key_, "localhost", "DNS:localhost,IP:127.0.0.1");
    pem_ = pem_of(certificate_);
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr || SSL_CTX_use_certificate(context_, certificate_) != 1 ||
        SSL_CTX_use_PrivateKey(context_, key_) != 1)
      throw std::runtime_error("TLS server: no context");
  }

  // In the server's process.
  void serve(std::chrono::steady_clock::time_point deadline) const {
    ::signal(SIGPIPE, SIG_IGN);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::thread([this, fd] { answer(fd); }).detach();
    }
  }

  void answer(int fd) const {
    // A client that says nothing for this long is dropped.
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    SSL* ssl = SSL_new(context_);
    if (ssl != nullptr && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1) {
      std::string pending;
      char buffer[16384];
      const auto read_more = [&] {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        return true;
      };
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) + "\r\n" +
                                (keep_alive_ ? "" : "Connection: close\r\n") + "\r\n" + body_;
      for (bool more = true; more;) {
        std::size_t head_end;
        while ((head_end = pending.find("\r\n\r\n")) == std::string::npos)
          if (!read_more()) return finish(ssl, fd, false);
        const std::size_t want = head_end + 4 + HttpServer::content_length(pending.substr(0, head_end));
        while (pending.size() < want)
          if (!read_more()) return finish(ssl, fd, false);
        pending.erase(0, want);
        if (SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) <= 0) return finish(ssl, fd, false);
        more = keep_alive_;
      }
      return finish(ssl, fd, true);
    }
    finish(ssl, fd, false);
  }

  static void finish(SSL* ssl, int fd, bool orderly) {
    if (ssl != nullptr && orderly) SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  }

  std::string body_;
  bool keep_alive_;
  EVP_PKEY* key_ = nullptr;
  X509* certificate_ = nullptr;
  SSL_CTX* context_ = nullptr;
  std::string pem_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  pid_t server_ = -1;
};

}  // namespace vormell::test
