#include "core/base/http.hpp"

#include <curl/curl.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <netdb.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "core/base/ascii.hpp"
#include "core/base/cancel.hpp"
#include "core/base/error.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/host.hpp"
#include "core/base/size.hpp"
#include "core/base/url.hpp"

// Hooks that only the programs built with the core library itself (the C++
// tests, the benchmarks) define. Hidden, they are bound when such a program
// is linked; the module defines neither, so both are null there, and no
// library loaded beside it can supply one.
//
// The test program holds the library's start open with this one, to fork
// meanwhile.
extern "C" [[gnu::weak, gnu::visibility("hidden")]] void vormell_test_while_http_library_starts();
// The file of PEM certificates a program's transfers trust in place of the
// system's (null: the system's), so that a loopback TLS server with a
// certificate of its own is checked as any server is. In the module a
// transfer trusts the system's authorities, and verification is never turned
// off in any build.
extern "C" [[gnu::weak, gnu::visibility("hidden")]] const char* vormell_test_authorities_file();

namespace vormell::http {
namespace {

// Where the look-ups of one transfer note that they could not make a
// descriptor: the library keeps no word of why a name could not be found.
// Shared with the library's look-up thread, which may outlive the transfer.
struct LookUpShortage {
  std::atomic<int> short_of{0};  // EMFILE or ENFILE, or 0
};

// The transfer a thread's look-ups work for: on a thread inside a transfer's
// steps, that transfer; on a look-up thread the library started from there,
// the same, for as long as it runs. Null elsewhere.
thread_local const std::shared_ptr<LookUpShortage>* t_looking_up_for = nullptr;

void note_shortage(int short_of) noexcept {
  if (short_of != 0 && t_looking_up_for != nullptr)
    (*t_looking_up_for)->short_of.store(short_of, std::memory_order_relaxed);
}

// libcurl (7.88) makes socket pairs of its own, without close-on-exec: one
// for each multi handle (to be woken from its wait) and one for each name
// its look-up thread looks up. A program that another thread starts would
// hold them, as long as it runs. The library's entry for `socketpair` in its
// table of imported functions is pointed at this one, so that each pair is
// closed on exec from its making: marked afterwards, a pair would be
// inherited by a program started meanwhile (a `posix_spawn` passes no fork
// handler). A library that asks for it itself loses nothing. A look-up
// whose pair cannot be made for want of descriptors finds no name.
int socketpair_closed_on_exec(int domain, int type, int protocol, int pair[2]) {
  const int rc = ::socketpair(domain, type | SOCK_CLOEXEC, protocol, pair);
  if (rc != 0 && out_of_descriptors(errno)) {
    const int error = errno;
    note_shortage(error);
    errno = error;
  }
  return rc;
}

// A look-up of the library's notes its own shortage, on the thread that looks
// the name up, for the transfer that thread works for: never a count for the
// whole process, where one transfer's shortage would word another's failure.
int getaddrinfo_noting_shortage(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
  int short_of = 0;
  const int rc = look_up(node, service, hints, found, short_of);
  const int error = errno;
  note_shortage(short_of);
  errno = error;
  return rc;
}

// This libcurl looks names up on a thread of its own (its threaded resolver:
// AsynchDNS without c-ares), started from inside a transfer's step; that
// thread works for the transfer that started it. (A library that looked
// names up on the transfer's own thread would find the transfer there.)
struct Started {
  void* (*start)(void*);
  void* argument;
  std::shared_ptr<LookUpShortage> looking_up_for;
};

void* start_working_for_the_transfer(void* started) {
  const std::unique_ptr<Started> own(static_cast<Started*>(started));
  t_looking_up_for = &own->looking_up_for;
  return own->start(own->argument);
}

int pthread_create_for_the_transfer(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                    void* argument) {
  Started* started = t_looking_up_for != nullptr ? new (std::nothrow) Started{start, argument, *t_looking_up_for}
                                                 : nullptr;
  if (started == nullptr) return ::pthread_create(thread, attributes, start, argument);
  const int rc = ::pthread_create(thread, attributes, &start_working_for_the_transfer, started);
  if (rc != 0) delete started;
  return rc;
}

// Points libcurl's imported `socketpair`, `getaddrinfo` and `pthread_create`
// at the ones above; nothing when the library or an entry cannot be found
// (the pairs are then inherited, and a look-up short of descriptors reads as
// a name not known). Once, at the library's start, before any handle.
void redirect_library_imports() {
  struct Import {
    const char* name;
    void* replacement;
  };
  static const Import imports[] = {
      {"socketpair", reinterpret_cast<void*>(&socketpair_closed_on_exec)},
      {"getaddrinfo", reinterpret_cast<void*>(&getaddrinfo_noting_shortage)},
      {"pthread_create", reinterpret_cast<void*>(&pthread_create_for_the_transfer)},
  };
  // The library by one of its functions: a module loaded on its own (as
  // Python loads one) does not see it by name.
  Dl_info info{}, ours{};
  if (::dladdr(reinterpret_cast<void*>(&curl_multi_init), &info) == 0 ||
      ::dladdr(reinterpret_cast<void*>(&socketpair_closed_on_exec), &ours) == 0 || info.dli_fbase == ours.dli_fbase)
    return;
  ::dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* base) -> int {
        const ElfW(Dyn)* dynamic = nullptr;
        bool ours = false;
        std::uintptr_t relro_begin = 0, relro_end = 0;
        for (int i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = object->dlpi_phdr[i];
          if (ph.p_type == PT_LOAD && ph.p_offset == 0)
            ours = reinterpret_cast<void*>(object->dlpi_addr + ph.p_vaddr) == base;
          if (ph.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(object->dlpi_addr + ph.p_vaddr);
          if (ph.p_type == PT_GNU_RELRO) {
            relro_begin = object->dlpi_addr + ph.p_vaddr;
            relro_end = relro_begin + ph.p_memsz;
          }
        }
        if (!ours || dynamic == nullptr) return 0;
        // The loader has made most of these addresses absolute; some
        // systems leave them relative to the object.
        const auto at = [&](ElfW(Addr) a) { return a < object->dlpi_addr ? a + object->dlpi_addr : a; };
        const ElfW(Sym)* symbols = nullptr;
        const char* names = nullptr;
        const ElfW(Rela)* tables[2] = {};
        std::size_t sizes[2] = {};
        for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
          switch (d->d_tag) {
            case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr)); break;
            case DT_STRTAB: names = reinterpret_cast<const char*>(at(d->d_un.d_ptr)); break;
            case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
            case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
            case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
            case DT_RELASZ: sizes[1] = d->d_un.d_val; break;
            default: break;
          }
        }
        if (symbols == nullptr || names == nullptr) return 1;
        const long page = ::sysconf(_SC_PAGESIZE);
        for (int t = 0; t < 2; ++t) {
          for (std::size_t i = 0; tables[t] != nullptr && i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& r = tables[t][i];
            const auto type = ELF64_R_TYPE(r.r_info);
#if defined(__x86_64__)
            if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT) continue;
#elif defined(__aarch64__)
            if (type != R_AARCH64_JUMP_SLOT && type != R_AARCH64_GLOB_DAT) continue;
#else
            continue;
#endif
            const char* const name = names + symbols[ELF64_R_SYM(r.r_info)].st_name;
            const auto import =
                std::ranges::find_if(imports, [&](const Import& i) { return std::strcmp(i.name, name) == 0; });
            if (import == std::end(imports)) continue;
            const std::uintptr_t slot = object->dlpi_addr + r.r_offset;
            const std::uintptr_t first = slot & ~static_cast<std::uintptr_t>(page - 1);
            // The loader protects the range's whole pages only: a slot on its
            // last page, partly covered, is on a page left writable.
            const bool read_only = slot >= relro_begin && first < (relro_end & ~static_cast<std::uintptr_t>(page - 1));
            auto* const entry = reinterpret_cast<void**>(slot);
            if (read_only && ::mprotect(reinterpret_cast<void*>(first), page, PROT_READ | PROT_WRITE) != 0) continue;
            __atomic_store_n(entry, import->replacement, __ATOMIC_RELEASE);
            if (read_only) ::mprotect(reinterpret_cast<void*>(first), page, PROT_READ);
          }
        }
        return 1;
      },
      info.dli_fbase);
}

// OpenSSL frees a thread's state (its errors, its random generators) in a
// handler of the thread's exit, under the write lock of its register of such
// handlers, which it also takes when a thread first uses its error state: a
// fork while such a thread ended would leave that lock taken in the child,
// and the child's first HTTPS connection would wait for it for good. So a
// thread that reaches OpenSSL through us, ours or the caller's, ends that
// state itself under the gate: a thread's C++ objects end before the C
// library's handlers of its exit run, and nothing is left for OpenSSL's.
// Noted by every step that may reach OpenSSL, before it does.
void ends_tls_state_under_the_gate() noexcept {
  struct EndOfThread {
    ~EndOfThread() {
      const fork_gate::Hold hold;
      ::OPENSSL_thread_stop();
    }
  };
  thread_local EndOfThread end;
  (void)end;
}

// libcurl's global start and every `curl_easy_init` take a spin lock of the
// library's: a fork while another thread holds it leaves the child spinning
// at its first handle, so both run under the fork gate.
void ensure_library(std::string_view what) {
  ends_tls_state_under_the_gate();
  static fork_gate::Once<CURLcode> library;
  const CURLcode rc = library.get([] {
    if (vormell_test_while_http_library_starts) vormell_test_while_http_library_starts();
    redirect_library_imports();
    return curl_global_init(CURL_GLOBAL_DEFAULT);
  });
  if (rc != CURLE_OK)
    throw Fatal("failed to build " + std::string(what) + ": " + curl_easy_strerror(rc));
}

std::string_view trim_line(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

struct Trusted;

// What one transfer learns through the library's callbacks. Callbacks are C
// frames: nothing may be thrown through them, so every failure is a flag.
struct Transfer {
  const Request* request;
  CURL* handle;
  Response response;
  bool headers_done = false;
  bool too_large = false;
  bool refused = false;
  bool loopback_only = false;     // a test's transfer: loopback addresses alone
  bool outside_loopback = false;  // refused for that
  bool out_of_memory = false;
  int no_descriptor = 0;  // EMFILE or ENFILE: a socket of this transfer could not be made
  // What a new connection trusts; `untrusted` once one failed for want of it.
  const Trusted* trusted = nullptr;
  bool untrusted = false;
  std::shared_ptr<LookUpShortage> looking_up{};
  std::uint64_t size = 0;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  try {
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      t.response.headers.clear();  // an interim (1xx) answer's headers are not kept
      return n;
    }
    if (trim_line(line).empty()) {
      long status = 0;
      curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 200) {
        t.headers_done = true;
        curl_off_t announced = -1;
        curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (t.request->max_body != 0 && announced > 0 &&
            static_cast<std::uint64_t>(announced) > t.request->max_body) {
          t.too_large = true;
          t.size = static_cast<std::uint64_t>(announced);
          return 0;
        }
      }
      return n;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      t.response.headers.push_back(
          {std::string(trim_line(line.substr(0, colon))), std::string(trim_line(line.substr(colon + 1)))});
    }
    return n;
  } catch (...) {
    t.out_of_memory = true;
    return 0;
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t.size += n;
  // The count decides, not the headers: a server may announce nothing or lie.
  if (t.request->max_body != 0 && t.size > t.request->max_body) {
    t.too_large = true;
    return 0;
  }
  try {
    t.response.body.append(data, n);
  } catch (...) {
    t.out_of_memory = true;
    return 0;
  }
  return n;
}

// "response body exceeds 64 MiB": the cap in whole MiB where it is one.
std::string too_large_text(std::uint64_t max_body) {
  const bool whole = max_body % kMiB == 0;
  return "response body exceeds " + std::to_string(whole ? max_body / kMiB : max_body) + (whole ? " MiB" : " bytes");
}

std::atomic<bool> g_loopback_only{false};

// The calls held to loopback by a `LoopbackOnlyCall`, by their cancellation,
// each with the thread that opened it; `count` lets every other transfer
// pass without taking the lock, which is only taken under the fork gate. A
// process forked from ours keeps only the forking thread's own entries: the
// other threads are not there, and the child's new threads may well get
// their stacks, and a cancellation at one of those addresses.
struct LoopbackOnlyCalls {
  struct Entry {
    const Cancellation* call;
    pthread_t thread;
    bool operator==(const Entry&) const = default;
  };
  std::mutex mutex;
  std::vector<Entry> calls;
  std::atomic<std::size_t> count{0};
};

// Made at load time, so that no first use of it can be under way at a fork.
LoopbackOnlyCalls g_loopback_only_calls;

void keep_the_forking_threads_calls() {
  auto& calls = g_loopback_only_calls.calls;
  const pthread_t us = ::pthread_self();
  std::erase_if(calls, [&](const LoopbackOnlyCalls::Entry& e) { return !::pthread_equal(e.thread, us); });
  g_loopback_only_calls.count.store(calls.size(), std::memory_order_relaxed);
}

[[maybe_unused]] const int fork_handlers = ::pthread_atfork(nullptr, nullptr, keep_the_forking_threads_calls);

// Whether a transfer made now, on this thread, is held to loopback.
bool held_to_loopback() {
  if (g_loopback_only.load(std::memory_order_relaxed)) return true;
  auto& registry = g_loopback_only_calls;
  if (registry.count.load(std::memory_order_acquire) == 0) return false;
  const Cancellation* call = current_cancellation();
  const fork_gate::Hold hold;
  const std::lock_guard lock(registry.mutex);
  return std::ranges::any_of(registry.calls, [&](const LoopbackOnlyCalls::Entry& e) { return e.call == call; });
}

bool is_loopback(const sockaddr* sa) {
  const auto address = net::address_of(sa);
  return address && net::is_loopback_address(*address);
}

bool is_loopback_host(const net::Host& host) {
  if (const auto* v4 = std::get_if<net::Ipv4Address>(&host)) return net::is_loopback_address(*v4);
  if (const auto* v6 = std::get_if<net::Ipv6Address>(&host)) return net::is_loopback_address(*v6);
  return false;
}

// Whether `url` names a loopback address.
bool names_loopback(std::string_view url) {
  const auto parsed = net::parse_url(url);
  return parsed && parsed->host && is_loopback_host(*parsed->host);
}

// The entry that pins the host of `request` to the loopback addresses when
// it is this machine's name ("localhost" or a name under it), so that
// libcurl asks no resolver for it: a look-up of such a name could leave the
// machine. None when the request pins that name itself.
std::optional<std::string> localhost_pin(const Request& request) {
  const auto url = net::parse_url(request.url);
  const auto* domain = url && url->host ? std::get_if<net::Domain>(&*url->host) : nullptr;
  if (domain == nullptr || !net::is_localhost_name(domain->text)) return std::nullopt;
  const auto port = url->port_or_default();
  if (!port) return std::nullopt;
  std::string pin = domain->text + ':' + std::to_string(*port) + ':';
  if (std::ranges::any_of(request.pinned_addresses, [&](const std::string& p) { return p.starts_with(pin); }))
    return std::nullopt;
  return pin + "127.0.0.1,[::1]";
}

// Whether a transfer held to loopback may go ahead with `request` at all:
// its host is a loopback address; or this machine's name, which is pinned
// to loopback (`localhost_pin`); or a name the request pins to addresses of
// its own. libcurl asks no resolver for a pinned name. Any other name would
// be looked up, and its look-up could already leave the machine; a held
// transfer uses no proxy, so every address it connects to is still checked
// at the socket, whatever the name was taken for.
bool may_hold_to_loopback(const Request& request) {
  const auto url = net::parse_url(request.url);
  if (!url || !url->host) return false;
  if (is_loopback_host(*url->host)) return true;
  const auto* domain = std::get_if<net::Domain>(&*url->host);
  if (domain == nullptr) return false;
  if (net::is_localhost_name(domain->text)) return true;
  const auto port = url->port_or_default();
  if (!port) return false;
  const std::string pinned = domain->text + ':' + std::to_string(*port) + ':';
  return std::ranges::any_of(request.pinned_addresses, [&](const std::string& pin) { return pin.starts_with(pinned); });
}

curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.loopback_only && !is_loopback(&address->addr)) {
    t.outside_loopback = true;
    return CURL_SOCKET_BAD;
  }
  bool allowed = true;
  try {
    if (t.request->allow_address) allowed = t.request->allow_address(&address->addr);
  } catch (...) {
    allowed = false;
  }
  if (!allowed) {
    t.refused = true;
    return CURL_SOCKET_BAD;
  }
  // The library makes the socket as this does, but keeps no word of why it
  // could not: too many open files would read as a server that refused.
  // Closed on exec from its making: a program another thread starts holds
  // no connection of ours.
  const curl_socket_t made = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (made == CURL_SOCKET_BAD && out_of_descriptors(errno)) t.no_descriptor = errno;
  return made;
}

// The authorities an HTTPS connection trusts: the certificates of the
// system's file (libcurl's built-in one), read again whenever it changed.
// Each new connection looks at the file (its device, inode, size and time
// of change; nothing is read while they stay as they were), so that a root
// taken out of the system's authorities is refused from the next connection
// on, in a forked process too, and one put in is trusted. libcurl reads the
// file for each new connection, inside one step, under the fork gate (7.88
// keeps its cache per multi handle, and each transfer has its own): the
// system's file of some 140 took tens of milliseconds there, and a fork
// beside threads opening connections waited as long. Here the file is looked
// at and read outside the gate, and its certificates are parsed one at a time,
// each under a hold of its own. They are the ones libcurl would have read, and
// every check of the peer is made as before: each connection has a store of
// its own, with the flags libcurl sets on it, which finds its issuers among
// the certificates read (and in the system's folder, as libcurl's would), so
// that nothing of one connection's checks is written into another's. A file
// that cannot be read, or that holds no certificate, fails each new connection
// as libcurl does, in its words, and nothing else is trusted in its place.
struct Authorities {
  STACK_OF(X509)* certificates = nullptr;  // never changed once read
  const char* folder = nullptr;            // libcurl's built-in one, or null
  std::uint64_t reading = 0;               // which of the process's readings

  Authorities() = default;
  Authorities(const Authorities&) = delete;
  Authorities& operator=(const Authorities&) = delete;
  // With the last store that looks in them: freeing a certificate takes
  // OpenSSL's locks.
  ~Authorities() {
    ends_tls_state_under_the_gate();
    const fork_gate::Hold hold;
    sk_X509_pop_free(certificates, X509_free);
  }
};

std::atomic<std::uint64_t> g_readings{0};

// What a new connection is to trust: a reading of the file, or none and why.
struct Trusted {
  std::shared_ptr<const Authorities> read;
  std::string failure;  // libcurl's words, when there is no reading
  int short_of = 0;     // EMFILE or ENFILE: the file could not be opened for want of descriptors
};

Trusted not_trusted(const std::string& file, int error) {
  return {nullptr, "error setting certificate file: " + file, out_of_descriptors(error) ? error : 0};
}

// The certificates of a PEM text, all of it read by its length (a NUL byte
// hides nothing after it): every block of a certificate, the others (keys,
// lists of revoked certificates, text between them) passed over. Null when
// there is none, or when a block cannot be read (OpenSSL's reading of the
// file, as libcurl's, then fails as a whole).
STACK_OF(X509)* certificates_of_pem(std::string_view pem) {
  if (pem.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
  ends_tls_state_under_the_gate();
  BIO* text = nullptr;
  STACK_OF(X509)* read = nullptr;
  fork_gate::held([&] {
    text = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    read = sk_X509_new_null();
  });
  bool failed = text == nullptr || read == nullptr;
  for (bool more = !failed; more;) {
    const fork_gate::Hold hold;
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(text, &name, &header, &data, &length) != 1) {
      // At the end of the text, no block starts.
      const unsigned long error = ERR_peek_last_error();
      failed = ERR_GET_LIB(error) != ERR_LIB_PEM || ERR_GET_REASON(error) != PEM_R_NO_START_LINE;
      more = false;
    } else {
      const bool trusted = std::strcmp(name, PEM_STRING_X509_TRUSTED) == 0;
      if (trusted || std::strcmp(name, PEM_STRING_X509) == 0 || std::strcmp(name, PEM_STRING_X509_OLD) == 0) {
        const unsigned char* at = data;
        X509* certificate = trusted ? d2i_X509_AUX(nullptr, &at, length) : d2i_X509(nullptr, &at, length);
        if (certificate == nullptr || sk_X509_push(read, certificate) <= 0) {
          X509_free(certificate);
          failed = true;
          more = false;
        }
      }
      OPENSSL_free(name);
      OPENSSL_free(header);
      OPENSSL_free(data);
    }
    ERR_clear_error();
  }
  const fork_gate::Hold hold;
  BIO_free(text);
  if (failed || sk_X509_num(read) == 0) {
    sk_X509_pop_free(read, X509_free);
    read = nullptr;
  }
  return read;
}

// A file's identity and version, as a look at it tells them.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const FileState&) const = default;
};

FileState state_of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// Reads the file, through a descriptor that a program started meanwhile by
// another thread does not inherit; `state` is the file's as it was opened,
// set once it is. Outside the fork gate.
Trusted read_authorities(const std::string& file, const char* folder, std::optional<FileState>& state) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return not_trusted(file, errno);
  struct stat st{};
  std::string pem;
  bool read_whole = ::fstat(fd, &st) == 0;
  if (read_whole) {
    state = state_of(st);
    try {
      char buffer[65536];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
          pem.append(buffer, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
          read_whole = false;
          break;
        }
      }
    } catch (...) {
      read_whole = false;
    }
  }
  const int error = errno;
  ::close(fd);
  // A read that failed (EIO, no memory) says nothing of what the file holds:
  // it is not kept as its verdict, and the next connection reads again.
  if (!read_whole) {
    state.reset();
    return not_trusted(file, error);
  }
  STACK_OF(X509)* certificates = certificates_of_pem(pem);
  if (certificates == nullptr) return not_trusted(file, 0);
  try {
    auto read = std::make_shared<Authorities>();
    read->certificates = certificates;
    read->folder = folder;
    read->reading = g_readings.fetch_add(1, std::memory_order_relaxed) + 1;
    return {std::move(read), {}, 0};
  } catch (...) {
    const fork_gate::Hold hold;
    sk_X509_pop_free(certificates, X509_free);
    state.reset();
    return not_trusted(file, 0);
  }
}

// The authorities libcurl was built to trust, copied from a handle's
// settings (which go with the handle).
struct BuiltIn {
  std::optional<std::string> file, folder;
};

const BuiltIn& built_in_authorities(CURL* h) {
  static fork_gate::Once<BuiltIn> built_in;
  return built_in.get([h] {
    char* file = nullptr;
    char* folder = nullptr;
    curl_easy_getinfo(h, CURLINFO_CAINFO, &file);
    curl_easy_getinfo(h, CURLINFO_CAPATH, &folder);
    BuiltIn made;
    if (file != nullptr) made.file = file;
    if (folder != nullptr) made.folder = folder;
    return made;
  });
}

// The file's last reading, by its path and its state then. The lock is only
// taken under the fork gate, and held for no reading.
struct LastReading {
  std::mutex mutex;
  std::string file;
  FileState state;
  Trusted trusted;
};
LastReading& g_last_reading = *new LastReading;

// What a new connection of `h` trusts now: the file's last reading while the
// file is as it was then, else a new one. The file is a test's in place of
// the system's when the program names one (`vormell_test_authorities_file`),
// and then alone.
Trusted trusted_authorities(CURL* h) {
  const char* test_file = vormell_test_authorities_file ? vormell_test_authorities_file() : nullptr;
  const BuiltIn& built_in = built_in_authorities(h);
  const char* folder = test_file == nullptr && built_in.folder ? built_in.folder->c_str() : nullptr;
  if (test_file == nullptr && !built_in.file) {
    // A folder alone: nothing to read.
    static fork_gate::Once<std::shared_ptr<const Authorities>> folder_alone;
    try {
      return {folder_alone.get([folder] {
                auto made = std::make_shared<Authorities>();
                made->certificates = fork_gate::held([] { return sk_X509_new_null(); });
                if (made->certificates == nullptr) throw std::bad_alloc();
                made->folder = folder;
                made->reading = g_readings.fetch_add(1, std::memory_order_relaxed) + 1;
                return made;
              }),
              {}, 0};
    } catch (...) {
      return {nullptr, "no authorities built in", 0};
    }
  }
  const std::string file = test_file != nullptr ? test_file : *built_in.file;
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return not_trusted(file, errno);
  {
    const fork_gate::Hold hold;
    const std::lock_guard lock(g_last_reading.mutex);
    if (g_last_reading.file == file && g_last_reading.state == state_of(st)) return g_last_reading.trusted;
  }
  std::optional<FileState> state;
  Trusted fresh = read_authorities(file, folder, state);
  if (state) {
    // The reading it replaces goes with its last store, outside the lock.
    Trusted replaced;
    const fork_gate::Hold hold;
    const std::lock_guard lock(g_last_reading.mutex);
    replaced = std::exchange(g_last_reading.trusted, fresh);
    g_last_reading.file = file;
    g_last_reading.state = *state;
  }
  return fresh;
}

// The reading a connection's store looks in, held by its lookup: a store
// lives as long as its connection's context, after the call that made it,
// and the reading with it, whatever the file has become meanwhile.
using Lent = std::shared_ptr<const Authorities>;

const Authorities& lent_to(const X509_LOOKUP* lookup) {
  return **static_cast<const Lent*>(X509_LOOKUP_get_method_data(lookup));
}

void give_back_reading(X509_LOOKUP* lookup) { delete static_cast<Lent*>(X509_LOOKUP_get_method_data(lookup)); }

// The issuers a connection's store looks for, among the certificates read:
// every one of the subject sought goes into that store, as the folder's
// lookup puts every file of a subject's hash there.
int find_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* found) {
  if (type != X509_LU_X509) return 0;
  const Authorities& read = lent_to(lookup);
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  bool any = false;
  for (int i = 0; i < sk_X509_num(read.certificates); ++i) {
    X509* certificate = sk_X509_value(read.certificates, i);
    if (X509_NAME_cmp(X509_get_subject_name(certificate), name) != 0) continue;
    X509_STORE_add_cert(store, certificate);
    // Lent, as the folder's lookup lends what it finds: the caller takes its
    // own reference, and the certificates read keep theirs.
    if (!any && X509_OBJECT_set1_X509(found, certificate) == 1) {
      X509_free(certificate);
      any = true;
    }
  }
  ERR_clear_error();  // a certificate already there
  return any ? 1 : 0;
}

const X509_LOOKUP_METHOD* lookup_method() {
  static fork_gate::Once<X509_LOOKUP_METHOD*> method;
  return method.get([] {
    X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("authorities read from their file");
    if (made == nullptr || X509_LOOKUP_meth_set_get_by_subject(made, &find_by_subject) != 1 ||
        X509_LOOKUP_meth_set_free(made, &give_back_reading) != 1)
      throw std::bad_alloc();
    return made;
  });
}

// Why a failed transfer could not make a descriptor it needed: EMFILE,
// ENFILE, or 0 when that was not the cause (or cannot be told). Each as it
// was noted where it failed, for this transfer alone.
int missing_descriptor(CURLcode rc, const Transfer& t) {
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
      return t.no_descriptor;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      // Its look-up thread's pair, or that thread's `getaddrinfo`.
      return t.looking_up->short_of.load(std::memory_order_relaxed);
    case CURLE_SSL_CACERT_BADFILE:
      return t.untrusted ? t.trusted->short_of : 0;
    default:
      return 0;
  }
}

// The connection's context trusts a store of its own over the certificates
// read; libcurl sets its flags on it next, and reads no file into it (it is
// given none). Without a reading, the connection fails as libcurl's own
// reading of the file would have failed it.
CURLcode on_ssl_context(CURL*, void* context, void* data) {
  auto& t = *static_cast<Transfer*>(data);
  if (!t.trusted->read) {
    t.untrusted = true;
    return CURLE_SSL_CACERT_BADFILE;
  }
  X509_STORE* store = X509_STORE_new();
  auto* lent = new (std::nothrow) Lent(t.trusted->read);
  X509_LOOKUP* lookup = nullptr;
  try {
    if (store != nullptr && lent != nullptr)
      lookup = X509_STORE_add_lookup(store, const_cast<X509_LOOKUP_METHOD*>(lookup_method()));
  } catch (...) {
  }
  if (lookup == nullptr || X509_LOOKUP_set_method_data(lookup, lent) != 1) {
    delete lent;
    X509_STORE_free(store);
    ERR_clear_error();
    return CURLE_OUT_OF_MEMORY;
  }
  // The store holds the reading from here on, until it is freed.
  const char* folder = t.trusted->read->folder;
  if (folder != nullptr && X509_STORE_load_path(store, folder) != 1) {
    X509_STORE_free(store);
    ERR_clear_error();
    return CURLE_OUT_OF_MEMORY;
  }
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(context), store);
  return CURLE_OK;
}

// Aborts the transfer of a call that was cancelled; libcurl asks at least
// once a second, and more often while data flows.
int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const Cancellation*>(data)->cancelled() ? 1 : 0;
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool append(Slist& list, const std::string& item) {
  curl_slist* grown = curl_slist_append(list.get(), item.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// A transfer's handle and the multi handle it runs on, which keeps the
// connections it opened for the next transfer (as the multi handle
// `curl_easy_perform` makes for itself would).
struct Handles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  // The reading of the authorities its connections and TLS sessions were
  // checked against (0: none yet).
  std::uint64_t checked_against = 0;
};

// Both handles, or none; under the fork gate (libcurl's start and each new
// handle take a spin lock of the library's).
Handles make_handles() {
  ends_tls_state_under_the_gate();
  const fork_gate::Hold hold;
  Handles made{curl_easy_init(), curl_multi_init()};
  if (made.easy == nullptr || made.multi == nullptr) {
    if (made.multi != nullptr) curl_multi_cleanup(made.multi);
    if (made.easy != nullptr) curl_easy_cleanup(made.easy);
    return {};
  }
  // As many kept connections as a lone handle keeps.
  curl_multi_setopt(made.multi, CURLMOPT_MAXCONNECTS, 5L);
  return made;
}

// Closing the connections ends their TLS sessions in OpenSSL: under the gate.
void end_handles(Handles handles) {
  ends_tls_state_under_the_gate();
  const fork_gate::Hold hold;
  curl_multi_cleanup(handles.multi);
  curl_easy_cleanup(handles.easy);
}

// Runs the transfer set up on `h.easy` to its end. Every step of it
// (connecting, the TLS handshake, reading and writing, closing) may take a
// lock of libcurl's or OpenSSL's, and a fork while another thread held one
// would leave it taken in the child for good: each step runs under the fork
// gate, and the wait for the network between two steps outside it, so a
// fork waits for at most one step of each transfer under way. The steps are
// those `curl_easy_perform` takes, in its order, with its wait of a second
// at most (the progress callback, and with it a cancellation, is asked at
// least that often), and its results.
CURLcode perform(Handles h, const std::shared_ptr<LookUpShortage>& looking_up) {
  ends_tls_state_under_the_gate();
  // The look-ups of these steps, and the look-up threads they start, work
  // for this transfer.
  struct LookingUp {
    const std::shared_ptr<LookUpShortage>* before = t_looking_up_for;
    explicit LookingUp(const std::shared_ptr<LookUpShortage>& now) { t_looking_up_for = &now; }
    ~LookingUp() { t_looking_up_for = before; }
  } const looking_up_for(looking_up);
  CURLMcode step = fork_gate::held([&] { return curl_multi_add_handle(h.multi, h.easy); });
  if (step != CURLM_OK) return step == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  for (bool done = false; !done;) {
    {
      const fork_gate::Hold hold;
      int running = 0;
      step = curl_multi_perform(h.multi, &running);
      if (step != CURLM_OK) break;
      int left = 0;
      if (running == 0) {
        if (const CURLMsg* message = curl_multi_info_read(h.multi, &left); message && message->msg == CURLMSG_DONE) {
          result = message->data.result;
          done = true;
        }
      }
    }
    if (!done) step = curl_multi_poll(h.multi, nullptr, 0, 1000, nullptr);
    if (step != CURLM_OK) break;
  }
  if (step != CURLM_OK) result = step == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
  fork_gate::held([&] { return curl_multi_remove_handle(h.multi, h.easy); });
  return result;
}

}  // namespace

// The handles of a client, each with the connections it keeps open. A
// process forked from ours finds the parent's handles here: their
// connections are the parent's (a request on one would mix both processes'
// bytes on one socket), so the first use in another process forgets them,
// never closing them. The list's lock is taken under the fork gate, so that
// no fork finds it held.
struct Client::Pool {
  std::mutex mutex;
  std::vector<Handles> idle;
  pid_t owner = ::getpid();

  ~Pool() {
    if (owner != ::getpid()) return;
    for (const Handles& h : idle) end_handles(h);
  }
  Handles take() {
    {
      const fork_gate::Hold hold;
      std::lock_guard lock(mutex);
      if (const pid_t us = ::getpid(); owner != us) {
        idle.clear();  // the parent's, left to it
        owner = us;
      }
      if (!idle.empty()) {
        const Handles h = idle.back();
        idle.pop_back();
        return h;
      }
    }
    return make_handles();
  }
  // The handles keep their open connections for the next request.
  void give_back(Handles h) {
    const fork_gate::Hold hold;
    curl_easy_reset(h.easy);
    std::lock_guard lock(mutex);
    try {
      if (owner == ::getpid()) {
        idle.push_back(h);
        return;
      }
    } catch (...) {
    }
    end_handles(h);
  }
};

std::string_view reason_phrase(long status) noexcept {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

Client::Client(const ClientSettings& settings, std::string_view what)
    : settings_(settings), pool_(std::make_unique<Pool>()) {
  ensure_library(what);
  const Handles first = make_handles();
  if (first.easy == nullptr) throw Fatal("failed to build " + std::string(what) + ": no transfer handle");
  try {
    pool_->idle.push_back(first);
  } catch (...) {
    end_handles(first);
    throw;
  }
}

bool refused_while_held(const Request& request) { return held_to_loopback() && !may_hold_to_loopback(request); }

int look_up(const char* node, const char* service, const addrinfo* hints, addrinfo** found, int& short_of) {
  short_of = 0;
  errno = 0;  // what it leaves is its own
  const int rc = ::getaddrinfo(node, service, hints, found);
  if (rc == 0) return rc;
  const int error = errno;
  // A look-up that could not open its files (hosts, the resolver's settings)
  // or its socket to the name server says so in its errno, at its failure. A
  // name the name server answered unknown is not short of anything, however
  // few are free now; and no count made afterwards tells: by then another
  // thread may have taken descriptors, or freed some.
  short_of = out_of_descriptors(error) ? error : 0;
  errno = error;
  return rc;
}

Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

[[nodiscard]] std::expected<Response, Failure> Client::send(const Request& request) const {
  using Kind = Failure::Kind;
  // A held transfer whose host is not this machine is refused before any
  // name is looked up or any proxy is asked: a proxy on loopback passes the
  // socket check and would carry the request, and the key in it, on.
  const bool held = held_to_loopback();
  if (held && !may_hold_to_loopback(request))
    return std::unexpected(Failure{Kind::Transport, false, std::string(kOutsideLoopback), 0, 0});
  Handles handles = pool_->take();
  if (handles.easy == nullptr) return std::unexpected(Failure{Kind::Transport, false, "no transfer handle", 0, 0});
  struct Return {
    Pool& pool;
    Handles& h;
    ~Return() { pool.give_back(h); }
  } give_back{*pool_, handles};

  // What a new connection is to trust, looked at before any step, outside
  // the fork gate.
  const bool https = ascii::equals_ignoring_case(std::string_view(request.url).substr(0, 6), "https:");
  Trusted trusted;
  if (https) {
    trusted = trusted_authorities(handles.easy);
    // 0 for a file that trusts nothing now (none, unreadable, no certificate).
    const std::uint64_t reading = trusted.read ? trusted.read->reading : 0;
    if (handles.checked_against != reading) {
      // The library reuses a kept connection, and resumes a TLS session
      // unchecked, where the settings it knows of are the same, and what is
      // trusted is not one of them: the handles whose connections and
      // sessions were checked against another reading go, with them, also
      // when the file trusts nothing any more.
      if (handles.checked_against != 0) {
        const Handles fresh = make_handles();
        if (fresh.easy == nullptr)
          return std::unexpected(Failure{Kind::Transport, false, "no transfer handle", 0, 0});
        end_handles(handles);
        handles = fresh;
      }
      handles.checked_against = reading;
    }
  }
  CURL* const h = handles.easy;

  Transfer t{&request, h, {}};
  t.trusted = &trusted;
  try {
    t.looking_up = std::make_shared<LookUpShortage>();
  } catch (...) {
    return std::unexpected(Failure{Kind::Transport, false, "out of memory", 0, 0});
  }
  char error_text[CURL_ERROR_SIZE] = {};
  Slist headers, pins;
  for (const auto& header : request.headers) {
    // libcurl drops a header written "name:" with nothing after it; "name;"
    // is how it is told to send one with an empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    if (!append(headers, line))
      return std::unexpected(Failure{Kind::Transport, false, "out of memory", 0, 0});
  }
  // curl would otherwise wait for a "100 Continue" before sending a large body.
  if (request.body && !append(headers, "Expect:"))
    return std::unexpected(Failure{Kind::Transport, false, "out of memory", 0, 0});
  for (const auto& pin : request.pinned_addresses) {
    if (!append(pins, pin)) return std::unexpected(Failure{Kind::Transport, false, "out of memory", 0, 0});
  }
  if (const auto pin = localhost_pin(request); pin && !append(pins, *pin))
    return std::unexpected(Failure{Kind::Transport, false, "out of memory", 0, 0});

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  if (https) {
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    // Its cache would give a later connection of the multi handle the first
    // one's store in place of its own.
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &on_ssl_context);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &t);
  }
  auto total = settings_.total_timeout;
  if (request.timeout.count() > 0 && (total.count() == 0 || request.timeout < total)) total = request.timeout;
  if (total.count() > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  if (settings_.connect_timeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  if (held || request.direct || names_loopback(request.url)) curl_easy_setopt(h, CURLOPT_PROXY, "");
  if (pins) curl_easy_setopt(h, CURLOPT_RESOLVE, pins.get());
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
  }
  const char* implied_method = request.body ? "POST" : "GET";
  if (request.method != implied_method)
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  t.loopback_only = held;
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &on_open_socket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
  // A transfer that ends (a time limit, a cancellation) while a name is
  // looked up leaves the library's look-up thread to end by itself, instead
  // of waiting for it inside a step, under the fork gate, for as long as the
  // name server takes.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  if (const Cancellation* call = current_cancellation()) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, call);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }

  const CURLcode rc = perform(handles, t.looking_up);
  long status = 0;
  if (rc == CURLE_OK || t.headers_done) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (t.too_large) return std::unexpected(Failure{Kind::TooLarge, true, too_large_text(request.max_body), t.size, status});
  if (t.out_of_memory) return std::unexpected(Failure{Kind::Transport, t.headers_done, "out of memory", 0, status});
  if (rc == CURLE_OK) {
    t.response.status = status;
    return std::move(t.response);
  }
  std::string text = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
  if (t.untrusted && rc == CURLE_SSL_CACERT_BADFILE) text = trusted.failure;
  // "... Couldn't connect to server (Too many open files)", as a program
  // that cannot be started for it says.
  if (const int missing = missing_descriptor(rc, t)) text += " (" + system_error_text(missing) + ")";
  if (t.outside_loopback && !t.headers_done)
    return std::unexpected(Failure{Kind::Transport, false, std::string(kOutsideLoopback), 0, 0});
  if (t.refused && !t.headers_done) return std::unexpected(Failure{Kind::AddressRefused, false, text, 0, 0});
  // Only the progress callback aborts, and only for the call's cancellation.
  if (rc == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(Failure{Kind::Cancelled, t.headers_done, text, 0, status});
  if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT)
    return std::unexpected(Failure{Kind::Unsupported, false, text, 0, 0});
  if (rc == CURLE_OPERATION_TIMEDOUT) return std::unexpected(Failure{Kind::TimedOut, t.headers_done, text, 0, status});
  return std::unexpected(Failure{Kind::Transport, t.headers_done, text, 0, status});
}

void refuse_connections_outside_loopback() noexcept { g_loopback_only.store(true, std::memory_order_relaxed); }

LoopbackOnlyCall::LoopbackOnlyCall() : call_(current_cancellation()) {
  auto& registry = g_loopback_only_calls;
  const fork_gate::Hold hold;
  const std::lock_guard lock(registry.mutex);
  registry.calls.push_back({call_, ::pthread_self()});
  registry.count.fetch_add(1, std::memory_order_release);
}

LoopbackOnlyCall::~LoopbackOnlyCall() {
  auto& registry = g_loopback_only_calls;
  const fork_gate::Hold hold;
  const std::lock_guard lock(registry.mutex);
  // Not there in a forked process when another thread opened it.
  const auto entry = std::ranges::find(registry.calls, LoopbackOnlyCalls::Entry{call_, ::pthread_self()});
  if (entry == registry.calls.end()) return;
  registry.calls.erase(entry);
  registry.count.fetch_sub(1, std::memory_order_release);
}

}  // namespace vormell::http
