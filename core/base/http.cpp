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
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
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
// The PEM certificates a program's transfers trust in place of the system's
// (null: the system's), so that a loopback TLS server with a certificate of
// its own is checked as any server is. In the module a transfer trusts the
// system's authorities, and verification is never turned off in any build.
extern "C" [[gnu::weak, gnu::visibility("hidden")]] const char* vormell_test_trusted_certificates();

namespace vormell::http {
namespace {

// libcurl (7.88) makes socket pairs of its own, without close-on-exec: one
// for each multi handle (to be woken from its wait) and one for each name
// its look-up thread looks up. A program that another thread starts would
// hold them, as long as it runs. The library's entry for `socketpair` in its
// table of imported functions is pointed at this one, so that each pair is
// closed on exec from its making: marked afterwards, a pair would be
// inherited by a program started meanwhile (a `posix_spawn` passes no fork
// handler). A library that asks for it itself loses nothing.
int socketpair_closed_on_exec(int domain, int type, int protocol, int pair[2]) {
  return ::socketpair(domain, type | SOCK_CLOEXEC, protocol, pair);
}

// How many look-ups of the library's failed for want of descriptors, and
// the last errno of such a failure: its look-up thread keeps no word of why
// a name could not be found. Lock-free: that thread ends outside the gate.
std::atomic<unsigned> g_lookups_short{0};
std::atomic<int> g_lookup_short_of{0};

int getaddrinfo_noting_shortage(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
  int short_of = 0;
  const int rc = look_up(node, service, hints, found, short_of);
  if (short_of != 0) {
    g_lookup_short_of.store(short_of, std::memory_order_relaxed);
    g_lookups_short.fetch_add(1, std::memory_order_release);
  }
  return rc;
}

// Points libcurl's imported `socketpair` and `getaddrinfo` at the ones
// above; nothing when the library or an entry cannot be found (the pairs
// are then inherited, and a look-up short of descriptors reads as a name not
// known, as before). Once, at the library's start, before any handle.
void redirect_library_imports() {
  struct Import {
    const char* name;
    void* replacement;
  };
  static const Import imports[] = {
      {"socketpair", reinterpret_cast<void*>(&socketpair_closed_on_exec)},
      {"getaddrinfo", reinterpret_cast<void*>(&getaddrinfo_noting_shortage)},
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
  unsigned lookups_short = 0;  // the library's look-ups short of descriptors before this transfer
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

// EMFILE or ENFILE when this process cannot make `count` more descriptors
// now, else 0. For a step whose descriptors libcurl, OpenSSL or the C
// library make without keeping why one could not be made (the look-up
// thread's pair and the files and socket of `getaddrinfo`, the file of
// trusted authorities): when a process so short of descriptors could not
// have taken that step at all, that is why it failed.
int descriptor_shortage(int count) {
  std::array<int, 3> made{};
  int shortage = 0, n = 0;
  for (; n < count && n < static_cast<int>(made.size()); ++n) {
    made[n] = ::eventfd(0, EFD_CLOEXEC);
    if (made[n] < 0) {
      if (out_of_descriptors(errno)) shortage = errno;
      break;
    }
  }
  for (int i = 0; i < n; ++i) ::close(made[i]);
  return shortage;
}

// Why a failed transfer could not make a descriptor it needed: EMFILE,
// ENFILE, or 0 when that was not the cause (or cannot be told).
int missing_descriptor(CURLcode rc, const Transfer& t) {
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
      return t.no_descriptor;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      // The look-up thread's `getaddrinfo` failed for it (noted there, at
      // the failure: checked afterwards, another thread may have freed
      // some); or the look-up thread's pair could not be made: fewer than
      // three free, no name is found.
      if (t.lookups_short != g_lookups_short.load(std::memory_order_acquire))
        return g_lookup_short_of.load(std::memory_order_relaxed);
      return descriptor_shortage(3);
    case CURLE_SSL_CACERT_BADFILE:
      // The connection's socket is closed again by now; its file of
      // authorities was to be the next descriptor.
      return descriptor_shortage(2);
    default:
      return 0;
  }
}

// The authorities an HTTPS connection trusts, read once for the process.
// libcurl reads them for each new connection, inside one step, under the
// fork gate (7.88 keeps its cache per multi handle, and each transfer has
// its own): the system's file of some 140 took tens of milliseconds there,
// and a fork beside threads opening connections waited as long. They are
// the ones libcurl would have read (its built-in file and folder of the
// system's), and every check of the peer is made as before: each
// connection has a store of its own, with the flags libcurl sets on it,
// which finds its issuers among the certificates read (and in the folder,
// as libcurl's would), so that nothing of one connection's checks is
// written into another's. A file that cannot be read now makes none, and
// the connection reads it as libcurl does, with its texts.
struct Authorities {
  STACK_OF(X509)* certificates = nullptr;  // never changed once read
  const char* folder = nullptr;            // libcurl's built-in one, or null
};

// The certificates of a PEM text: the system's file, or a test's
// (`vormell_test_trusted_certificates`) in place of the system's.
Authorities authorities_of_pem(const char* pem) {
  Authorities read;
  BIO* text = BIO_new_mem_buf(pem, -1);
  STACK_OF(X509_INFO)* infos = text != nullptr ? PEM_X509_INFO_read_bio(text, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(text);
  read.certificates = infos != nullptr ? sk_X509_new_null() : nullptr;
  for (int i = 0; read.certificates != nullptr && i < sk_X509_INFO_num(infos); ++i) {
    X509* certificate = sk_X509_INFO_value(infos, i)->x509;
    if (certificate != nullptr && X509_up_ref(certificate) == 1 && sk_X509_push(read.certificates, certificate) <= 0)
      X509_free(certificate);
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  ERR_clear_error();
  return read;
}

// The whole of a file, through a descriptor that a program started meanwhile
// by another thread does not inherit (OpenSSL's own reading opens it without
// close-on-exec); absent when it cannot be read.
std::optional<std::string> file_text(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return text;
}

Authorities authorities_of_system(CURL* h) {
  char* file = nullptr;
  char* folder = nullptr;
  curl_easy_getinfo(h, CURLINFO_CAINFO, &file);
  curl_easy_getinfo(h, CURLINFO_CAPATH, &folder);
  if (file == nullptr && folder == nullptr) throw std::runtime_error("no authorities built in");
  Authorities read{nullptr, folder};
  if (file != nullptr) {
    const std::optional<std::string> pem = file_text(file);
    if (pem) read.certificates = authorities_of_pem(pem->c_str()).certificates;
    if (read.certificates == nullptr) throw std::runtime_error("authorities not read");
  } else {
    read.certificates = sk_X509_new_null();
    if (read.certificates == nullptr) throw std::bad_alloc();
  }
  return read;
}

// Each test's certificates, read once for each text a test sets; kept to
// the end, never moved nor freed, since a connection's store may still look
// in them (on another thread, after the call that set them up).
struct TestAuthorities {
  std::mutex mutex;  // only taken under the fork gate
  std::deque<std::pair<std::string, Authorities>> read;
};
TestAuthorities& g_test_authorities = *new TestAuthorities;

// What a connection of `h` trusts, or null when it is to read the
// authorities itself; `tests` when they are a test's. Under the fork gate:
// reading them takes OpenSSL's locks.
const Authorities* trusted_authorities(CURL* h, bool& tests) {
  ends_tls_state_under_the_gate();
  const fork_gate::Hold hold;
  tests = false;
  if (vormell_test_trusted_certificates) {
    if (const char* pem = vormell_test_trusted_certificates()) {
      tests = true;
      const std::lock_guard lock(g_test_authorities.mutex);
      auto& read = g_test_authorities.read;
      auto known = std::find_if(read.begin(), read.end(), [pem](const auto& r) { return r.first == pem; });
      if (known == read.end()) {
        const Authorities made = authorities_of_pem(pem);
        if (made.certificates == nullptr) return nullptr;
        known = read.emplace(read.end(), pem, made);
      }
      return &known->second;
    }
  }
  static fork_gate::Once<Authorities> system;
  try {
    return &system.get([h] { return authorities_of_system(h); });
  } catch (...) {
    return nullptr;
  }
}

// The issuers a connection's store looks for, among the certificates read:
// every one of the subject sought goes into that store, as the folder's
// lookup puts every file of a subject's hash there.
int find_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* found) {
  if (type != X509_LU_X509) return 0;
  const auto* read = static_cast<const Authorities*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  bool any = false;
  for (int i = 0; i < sk_X509_num(read->certificates); ++i) {
    X509* certificate = sk_X509_value(read->certificates, i);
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
    X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("authorities read once");
    if (made == nullptr || X509_LOOKUP_meth_set_get_by_subject(made, &find_by_subject) != 1)
      throw std::bad_alloc();
    return made;
  });
}

// The connection's context trusts a store of its own over the certificates
// read; libcurl sets its flags on it next, and reads no file into it (it is
// given none).
CURLcode on_ssl_context(CURL*, void* context, void* data) {
  const auto* read = static_cast<const Authorities*>(data);
  X509_STORE* store = X509_STORE_new();
  X509_LOOKUP* lookup = nullptr;
  try {
    lookup = store != nullptr ? X509_STORE_add_lookup(store, const_cast<X509_LOOKUP_METHOD*>(lookup_method())) : nullptr;
  } catch (...) {
  }
  if (lookup == nullptr || X509_LOOKUP_set_method_data(lookup, const_cast<Authorities*>(read)) != 1 ||
      (read->folder != nullptr && X509_STORE_load_path(store, read->folder) != 1)) {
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
CURLcode perform(Handles h) {
  ends_tls_state_under_the_gate();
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
  // Its files (hosts, the resolver's settings) and a socket to the name
  // server: fewer than three free, no name is found.
  short_of = out_of_descriptors(error) ? error : descriptor_shortage(3);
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
  const Handles handles = pool_->take();
  if (handles.easy == nullptr) return std::unexpected(Failure{Kind::Transport, false, "no transfer handle", 0, 0});
  struct Return {
    Pool& pool;
    Handles h;
    ~Return() { pool.give_back(h); }
  } give_back{*pool_, handles};
  CURL* const h = handles.easy;

  Transfer t{&request, h, {}};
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
  bool tests_certificates = false;
  const Authorities* trusted = ascii::equals_ignoring_case(std::string_view(request.url).substr(0, 6), "https:")
                                   ? trusted_authorities(h, tests_certificates)
                                   : nullptr;
  if (trusted != nullptr) {
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    // Its cache would give a later connection of the multi handle the first
    // one's store in place of its own.
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &on_ssl_context);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, trusted);
    // The library resumes a TLS session, unchecked, where the settings it
    // knows of are the same, and what is trusted is not one of them. The
    // system's authorities are the whole process's, but a test's change: a
    // session checked against one test's is not resumed under another's.
    if (tests_certificates) curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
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

  t.lookups_short = g_lookups_short.load(std::memory_order_acquire);
  const CURLcode rc = perform(handles);
  long status = 0;
  if (rc == CURLE_OK || t.headers_done) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (t.too_large) return std::unexpected(Failure{Kind::TooLarge, true, too_large_text(request.max_body), t.size, status});
  if (t.out_of_memory) return std::unexpected(Failure{Kind::Transport, t.headers_done, "out of memory", 0, status});
  if (rc == CURLE_OK) {
    t.response.status = status;
    return std::move(t.response);
  }
  std::string text = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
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
