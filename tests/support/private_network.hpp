// A child process with a network of its own, where any name look-up is
// seen: the C++ tests' way to show that a step asks no name server. The
// child has network and mount namespaces of its own (the tests run as
// root): loopback is up and nothing else exists, /etc/hosts is empty and
// /etc/resolv.conf names a name server on the child's own 127.0.0.1:53,
// which notes every name it is asked for and answers that there is no
// such name. Not a packet can leave the machine, whatever the step does.
#pragma once

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace vormell::test {

// The name asked in a DNS query ("a.b.localhost"), or "" when it has none.
inline std::string query_name(const unsigned char* packet, std::size_t size) {
  std::string name;
  for (std::size_t at = 12; at < size;) {
    const std::size_t length = packet[at++];
    if (length == 0) return name;
    if (length > 63 || at + length > size) return name;
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(packet + at), length);
    at += length;
  }
  return name;
}

// The name server of the child: every query is noted and answered "no such
// name", so that a resolver gives up at once instead of trying again.
class RecordingNameServer {
 public:
  RecordingNameServer() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(53);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      failure_ = std::string("name server: ") + std::strerror(errno);
    else
      thread_ = std::thread([this] { serve(); });
  }
  ~RecordingNameServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) ::close(socket_);
  }
  const std::string& failure() const { return failure_; }
  std::vector<std::string> asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  void serve() {
    unsigned char packet[1500];
    while (!stop_) {
      pollfd p{socket_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      sockaddr_storage from{};
      socklen_t from_size = sizeof from;
      const ssize_t n = ::recvfrom(socket_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
      if (n < 12) continue;
      {
        const std::lock_guard lock(mutex_);
        asked_.push_back(query_name(packet, static_cast<std::size_t>(n)));
      }
      packet[2] = 0x81;  // an answer, recursion wanted
      packet[3] = 0x83;  // recursion offered, no such name
      std::memset(packet + 6, 0, 6);  // no answer, authority or extra records
      (void)::sendto(socket_, packet, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), from_size);
    }
  }

  int socket_ = -1;
  std::string failure_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> asked_;
};

namespace private_network_detail {

inline std::string set_up(const testing::ScratchDir& files) {
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq lo{};
  std::strcpy(lo.ifr_name, "lo");
  const bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &lo) == 0 &&
                  (lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP), ::ioctl(s, SIOCSIFFLAGS, &lo) == 0);
  if (s >= 0) ::close(s);
  if (!up) return std::string("loopback up: ") + std::strerror(errno);
  // The hosts file and the name server alone answer: a host whose names go
  // to a resolver of its own (systemd-resolved, sssd) would ask it over a
  // socket that the private network does not hide.
  for (const char* name : {"hosts", "resolv.conf", "nsswitch.conf"}) {
    const std::string target = std::string("/etc/") + name;
    if (std::strcmp(name, "nsswitch.conf") == 0 && ::access(target.c_str(), F_OK) != 0) continue;
    if (::mount(files.file(name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return "bind " + target + ": " + std::strerror(errno);
  }
  return "";
}

}  // namespace private_network_detail

// Runs `body` in such a child, beside its name server, and returns what the
// body answers, or what kept it from running, or that the child did not end
// within two minutes (it is then killed).
inline std::string answer_in_a_private_network(const std::function<std::string(RecordingNameServer&)>& body) {
  const testing::ScratchDir files;
  files.write("hosts", "");
  files.write("resolv.conf", "nameserver 127.0.0.1\noptions attempts:2 timeout:5\n");
  files.write("nsswitch.conf", "hosts: files dns\n");
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return "pipe";
  const pid_t child = ::fork();
  if (child < 0) return "fork";
  if (child == 0) {
    ::close(report[0]);
    std::string answer = private_network_detail::set_up(files);
    if (answer.empty()) {
      RecordingNameServer names;
      answer = names.failure();
      if (answer.empty()) answer = body(names);
    }
    (void)!::write(report[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{report[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = true;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended) return answer + "\nthe child did not end within two minutes";
  return answer;
}

// Runs `body` in such a child and returns what went wrong: the body's own
// failure text, or the names the name server was asked for, or that the
// child did not end within two minutes; "" when the body passed and no name
// was asked.
inline std::string without_a_look_up(const std::function<std::string()>& body) {
  return answer_in_a_private_network([&](RecordingNameServer& names) {
    std::string failure = body();
    for (const std::string& name : names.asked()) failure += "\nthe name server was asked for " + name;
    return failure;
  });
}

}  // namespace vormell::test
