// A process short of descriptors: a request that could not make one says
// so, instead of blaming the server ("Couldn't connect to server" while it
// listens). Each case runs in a process of its own, whose limit it lowers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/error.hpp"
#include "core/base/http.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/private_network.hpp"
#include "tests/support/tls_server.hpp"
#include "tests/unit/extractor_test_support.hpp"

namespace vormell::http {
namespace {

using namespace std::chrono_literals;
using extractor::testing::answer_of_forked;

// Leaves this process `spare` descriptors to make, whatever it has open.
bool leave_spare_descriptors(int spare) {
  const rlimit few{64, 64};
  if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
  std::vector<int> opened;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) opened.push_back(fd);
  if (errno != EMFILE || static_cast<int>(opened.size()) < spare) return false;
  for (int i = 0; i < spare; ++i) ::close(opened[opened.size() - 1 - i]);
  return true;
}

TEST(HttpDescriptors, ARequestThatCouldNotMakeADescriptorSaysTooManyOpenFiles) {
  const test::HttpServer plain([](const std::string&) { return test::html_reply("ok"); });
  // Its certificate is trusted by no one here: the client reads the system's
  // authorities from their file before it connects (and then once more
  // only when the file changed), and the handshake fails when it has them.
  const test::TlsServer tls;
  const struct {
    const char* what;
    std::string url;
    int spare;
    std::string answer;  // its start; "ok" for the server's answer
    bool named;          // ends "(Too many open files)"
  } cases[] = {
      {"no socket", plain.url(), 0, "Failed to connect to 127.0.0.1 port " + std::to_string(plain.port()), true},
      {"a socket", plain.url(), 1, "ok", false},
      {"a socket, the authorities read before it", tls.url(), 1, "SSL certificate problem: self-signed certificate",
       false},
      {"both, and the server unknown", tls.url(), 3, "SSL certificate problem: self-signed certificate", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = answer_of_forked([&]() -> std::string {
      const Client client({20s, 10s}, "test client");
      Request request;
      request.url = c.url;
      if (!leave_spare_descriptors(c.spare)) return "no limit";
      const auto got = client.send(request);
      return got ? got->body : got.error().message;
    });
    EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
    EXPECT_EQ(answer.ends_with(" (Too many open files)"), c.named) << answer;
  }
}

// A look-up that could not open its files or a socket says so: the web
// fetch and the library's look-up thread name it in their texts. Of this
// machine's name, which the hosts file holds, in a network of the child's
// own with nothing in it: no query can leave the machine, should the hosts
// file lack the name.
TEST(HttpDescriptors, ALookUpThatCouldNotMakeADescriptorSaysWhy) {
  const struct {
    const char* what;
    int spare;  // -1: no limit
    std::string answer;
  } cases[] = {
      {"none to be had", 0, "not found, Too many open files"},
      {"as many as it needs", -1, "found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = answer_of_forked([&]() -> std::string {
      if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return "no network of its own";
      if (c.spare >= 0 && !leave_spare_descriptors(c.spare)) return "no limit";
      addrinfo hints{};
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      int short_of = 0;
      const int rc = look_up("localhost", nullptr, &hints, &found, short_of);
      if (rc == 0) ::freeaddrinfo(found);
      return rc == 0 ? (short_of == 0 ? "found" : "found, short of descriptors")
                     : "not found" + (short_of != 0 ? ", " + system_error_text(short_of) : std::string());
    });
    EXPECT_EQ(answer, c.answer);
  }
}

// A name that the hosts file lacks, which the name server answers unknown,
// looked up at each number of free descriptors from none to twelve: it is
// said to be short of them only where it could not even ask (nothing was
// free for its files or its socket), never where the answer came, however
// few are left then. In a network of the child's own, whose name server is
// its own too.
TEST(HttpDescriptors, ANameAnsweredUnknownIsNeverTakenForAShortageOfDescriptors) {
  const std::string answers = test::answer_in_a_private_network([](test::RecordingNameServer& names) {
    std::string told;
    for (int spare = 0; spare <= 12; ++spare) {
      const std::size_t asked = names.asked().size();
      const std::string answer = answer_of_forked([&]() -> std::string {
        if (!leave_spare_descriptors(spare)) return "no limit";
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        int short_of = 0;
        const int rc = look_up("no-such-host.invalid", nullptr, &hints, &found, short_of);
        if (rc == 0) ::freeaddrinfo(found);
        return (rc == 0 ? "found" : "not found") + (short_of != 0 ? ", " + system_error_text(short_of) : "");
      });
      told += std::to_string(spare) + " free: " + answer +
              (names.asked().size() > asked ? ", answered" : ", not asked") + "\n";
    }
    return told;
  });
  std::istringstream lines(answers);
  int spare = 0;
  for (std::string line; std::getline(lines, line); ++spare) {
    const std::string free = std::to_string(spare) + " free: ";
    SCOPED_TRACE(line);
    EXPECT_TRUE(line == free + "not found, answered" || line == free + "not found, Too many open files, not asked");
  }
  EXPECT_EQ(spare, 13) << answers;
  EXPECT_TRUE(answers.starts_with("0 free: not found, Too many open files, not asked\n")) << answers;
  EXPECT_TRUE(answers.ends_with("12 free: not found, answered\n")) << answers;
}

// This process's sockets by descriptor.
std::set<int> open_sockets() {
  std::set<int> sockets;
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return sockets;
  while (const dirent* entry = ::readdir(listing)) {
    const int fd = std::atoi(entry->d_name);
    struct stat st{};
    if (entry->d_name[0] != '.' && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) sockets.insert(fd);
  }
  ::closedir(listing);
  return sockets;
}

// The descriptors a program started now holds, as `os.system` starts one
// (posix_spawn: no fork handler of ours runs).
std::set<int> descriptors_of_a_program_started_now() {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const char* argv[] = {"/bin/sh", "-c", "exec ls /proc/self/fd", nullptr};
  pid_t program = 0;
  const int rc = ::posix_spawn(&program, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string listing;
  char buffer[4096];
  for (ssize_t n; rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) listing.append(buffer, n);
  ::close(out[0]);
  if (rc == 0) ::waitpid(program, nullptr, 0);
  std::set<int> held;
  std::istringstream numbers(listing);
  for (int fd; numbers >> fd;) held.insert(fd);
  return held;
}

// A request is under way (its server on loopback has taken the connection
// and does not answer) while another thread starts a program: the program
// holds neither the connection nor the socket pair of the library's multi
// handle.
TEST(HttpDescriptors, AProgramStartedDuringARequestHoldsNoneOfItsDescriptors) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  const std::set<int> before = open_sockets();
  const Client client({20s, 10s}, "test client");
  Request request;
  request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  std::thread sender([&] { (void)client.send(request); });
  // Connected once the server has the connection to take (it never does).
  pollfd pending{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&pending, 1, 20000), 1);
  std::vector<int> transfers;
  std::ranges::set_difference(open_sockets(), before, std::back_inserter(transfers));
  const std::set<int> held = descriptors_of_a_program_started_now();
  ::close(listener);  // the connection is reset, and the request ends
  sender.join();

  EXPECT_GE(transfers.size(), 3u) << "the connection and the library's pair";
  for (const int fd : transfers) EXPECT_FALSE(held.contains(fd)) << "the program holds descriptor " << fd;
}

}  // namespace
}  // namespace vormell::http
