// A scripted HTTP server on loopback for the C++ tests: it answers each
// connection from a script, records the requests it was sent, and closes the
// connection after each answer. It listens on 127.0.0.1 only, answers a
// bounded number of connections, and stops by itself after a time limit.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vormell::test {

struct Reply {
  std::string head;  // status line and headers, each ending "\r\n", without the blank line
  std::string body;
  std::uint64_t filler = 0;          // this many more body bytes ('a'), sent in pieces
  bool stall_before_head = false;    // accept, read the request, then say nothing
  bool stall_after_head = false;     // send the head and the body given, then hold the line
  bool close_before_head = false;    // read the request, then close without a word
};

inline Reply html_reply(std::string body, std::string status = "200 OK",
                        std::string type = "text/html") {
  return {"HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n",
          std::move(body)};
}

class HttpServer {
 public:
  using Script = std::function<Reply(const std::string& request)>;

  // `concurrent`: each connection is answered on a thread of its own, so
  // requests that overlap in time are served at once.
  explicit HttpServer(Script script, std::chrono::seconds lifetime = std::chrono::seconds(60),
                      int max_connections = 200, bool concurrent = false)
      : script_(std::move(script)), deadline_(std::chrono::steady_clock::now() + lifetime),
        max_connections_(max_connections), concurrent_(concurrent) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0)
      throw std::runtime_error("bind/listen");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~HttpServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_; }

  // The Content-Length that a request's head announces (0 for none).
  static std::size_t content_length(std::string_view head) {
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string_view::npos) {
      at += 2;
      const std::string_view line = head.substr(at, head.find("\r\n", at) - at);
      constexpr std::string_view name = "content-length:";
      if (line.size() <= name.size()) continue;
      bool match = true;
      for (std::size_t i = 0; i < name.size() && match; ++i)
        match = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
      if (match) return static_cast<std::size_t>(std::strtoull(std::string(line.substr(name.size())).c_str(), nullptr, 10));
    }
    return 0;
  }

 private:
  bool running() const { return !stop_ && std::chrono::steady_clock::now() < deadline_; }

  // Waits for `fd` to be ready in `events`, a tenth of a second at a time,
  // for as long as the server runs.
  bool wait_for(int fd, short events) const {
    while (running()) {
      pollfd p{fd, events, 0};
      const int rc = poll(&p, 1, 100);
      if (rc > 0) return true;
      if (rc < 0) return false;
    }
    return false;
  }

  bool send_all(int fd, const char* data, std::size_t size) const {
    while (size > 0) {
      if (!wait_for(fd, POLLOUT)) return false;
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void hold(int fd) const {
    // Until the client gives up (it closes) or the server stops.
    char scratch[256];
    while (wait_for(fd, POLLIN)) {
      if (recv(fd, scratch, sizeof scratch, 0) <= 0) return;
    }
  }

  void answer(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      if (!wait_for(fd, POLLIN)) return;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    // Take the whole body before answering: closing a socket with unread data
    // resets the connection, and the client would see a failed send.
    const std::size_t head_end = request.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      const std::size_t want = head_end + 4 + content_length(request.substr(0, head_end));
      while (request.size() < want) {
        if (!wait_for(fd, POLLIN)) return;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
      }
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    const Reply reply = script_(request);
    if (reply.close_before_head) return;
    if (reply.stall_before_head) return hold(fd);
    const std::string head = reply.head + "\r\n";
    if (!send_all(fd, head.data(), head.size()) || !send_all(fd, reply.body.data(), reply.body.size()))
      return;
    const std::string piece(65536, 'a');
    for (std::uint64_t left = reply.filler; left > 0;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      if (!send_all(fd, piece.data(), n)) return;
      left -= n;
    }
    if (reply.stall_after_head) hold(fd);
  }

  void serve_one(int fd) {
    answer(fd);
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }

  void serve() {
    std::vector<std::thread> workers;
    while (connections_ < max_connections_ && wait_for(listener_, POLLIN)) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      if (concurrent_) {
        workers.emplace_back([this, fd] { serve_one(fd); });
      } else {
        serve_one(fd);
      }
    }
    for (auto& w : workers) w.join();
  }

  Script script_;
  std::chrono::steady_clock::time_point deadline_;
  int max_connections_;
  bool concurrent_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace vormell::test
