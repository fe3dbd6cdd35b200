/*
 * Parses an absolute URL, with no base, by the state machine of the WHATWG URL Standard. parse_url
 * strips the input and hands it to Parser::run, which walks the bytes one at a time. Each State
 * collects bytes in a buffer and moves them into the Url's scheme, userinfo, host, port, query and
 * fragment, or into path segments. Stepping `p` back makes the next state read the same byte
 * again. The segments are joined into the path only at the end, after "." and ".." are resolved.
 * serialize_url writes a Url back as text, and encode_path_segment escapes one segment for
 * building paths.
 */
#include "core/base/url.hpp"

#include <algorithm>
#include <limits>

#include "core/base/ascii.hpp"

namespace vormell::net {
namespace {

// The URL is read byte by byte: every byte of a multi-byte character is
// escaped on its own, which is what escaping the character's UTF-8 form gives.
enum class State {
  SchemeStart,
  Scheme,
  // After a special scheme an exact "//" is taken first, then the next state skips any further run
  // of '/' or '\'.
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Each set escapes controls and non-ASCII bytes plus its own characters. Path builds on Query,
// Userinfo builds on Path, and SpecialQuery adds the apostrophe to Query.
enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  // This covers 0x7F and every byte of a multi-byte character, so C0 escapes exactly these.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return in_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
      return in_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' ||
             c == '}';
    case EncodeSet::Userinfo:
      // '[' to ']' covers '[', '\' and ']'.
      return in_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' ||
             c == '@' || (c >= '[' && c <= ']') || c == '|';
  }
  return false;
}

void append_encoded(std::string& out, char ch, EncodeSet set) {
  const auto c = static_cast<unsigned char>(ch);
  if (!in_set(c, set)) {
    out += ch;
    return;
  }
  ascii::append_percent_escape(out, c);
}


std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special(std::string_view scheme) {
  return scheme == "file" || default_port(scheme).has_value();
}

// "." or "%2e" in any case. The double-dot forms mix both spellings, so ".%2E" is one.
bool is_single_dot(std::string_view s) { return s == "." || ascii::equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii::equals_ignoring_case(s, ".%2e") || ascii::equals_ignoring_case(s, "%2e.") ||
         ascii::equals_ignoring_case(s, "%2e%2e");
}

// A normalized drive needs ':', as in "C:". Otherwise "C|" counts too.
bool is_windows_drive_letter(std::string_view s, bool normalized) {
  return s.size() == 2 && ascii::is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

// The input without leading and trailing C0 controls and spaces, and without
// any tab or newline anywhere.
std::string strip_input(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

class Parser {
 public:
  explicit Parser(std::string input) : in_(std::move(input)) {}

  // `p` runs one step past the end, so each state can see eof (c == -1). A state that steps back
  // at eof hands the eof to the next state, and the loop ends only once eof is read without a step
  // back.
  [[nodiscard]] std::expected<Url, std::string_view> run() {
    State state = State::SchemeStart;
    std::string buffer;
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    for (std::ptrdiff_t p = 0;; ++p) {
      const int c = p < static_cast<std::ptrdiff_t>(in_.size()) ? static_cast<unsigned char>(in_[p]) : -1;
      const bool eof = c == -1;
      // A backslash acts as a slash only for special schemes.
      const bool slashy = c == '/' || (special_ && c == '\\');
      switch (state) {
        case State::SchemeStart:
          // Input that does not start with a letter could only be relative, and there is no base
          // to resolve it against.
          if (!ascii::is_alpha(c)) return std::unexpected(kRelativeWithoutBase);
          buffer += ascii::to_lower(static_cast<char>(c));
          state = State::Scheme;
          break;
        case State::Scheme:
          if (ascii::is_alpha(c) || ascii::is_digit(c) || c == '+' || c == '-' || c == '.') {
            buffer += ascii::to_lower(static_cast<char>(c));
          } else if (c == ':') {
            url_.scheme = std::move(buffer);
            buffer.clear();
            special_ = is_special(url_.scheme);
            // "file" has its own states. Other special schemes expect slashes next. A non-special
            // scheme followed by '/' skips that slash, and anything else, as in "mailto:x", has an
            // opaque path.
            if (url_.scheme == "file") {
              state = State::File;
            } else if (special_) {
              state = State::SpecialAuthoritySlashes;
            } else if (remaining_starts_with(p, '/')) {
              state = State::PathOrAuthority;
              ++p;
            } else {
              url_.opaque_path = true;
              state = State::OpaquePath;
            }
          } else {
            return std::unexpected(kRelativeWithoutBase);
          }
          break;
        case State::SpecialAuthoritySlashes:
          // With "//" the second slash is skipped as well. Otherwise the byte is stepped back, so
          // the next state reads it again.
          if (c == '/' && remaining_starts_with(p, '/')) {
            ++p;
          } else {
            --p;
          }
          state = State::SpecialAuthorityIgnoreSlashes;
          break;
        case State::SpecialAuthorityIgnoreSlashes:
          if (c != '/' && c != '\\') {
            state = State::Authority;
            --p;
          }
          break;
        case State::PathOrAuthority:
          if (c == '/') {
            state = State::Authority;
          } else {
            state = State::Path;
            --p;
          }
          break;
        case State::Authority:
          // Each '@' turns the buffer into userinfo. A later '@' is kept as "%40". The first ':'
          // of all userinfo splits username from password, so "a:b@c@h" gives username "a",
          // password "b%40c" and host "h".
          if (c == '@') {
            if (at_sign_seen) buffer.insert(0, "%40");
            at_sign_seen = true;
            for (char b : buffer) {
              if (b == ':' && !password_token_seen) {
                password_token_seen = true;
                continue;
              }
              append_encoded(password_token_seen ? url_.password : url_.username, b, EncodeSet::Userinfo);
            }
            buffer.clear();
          } else if (eof || slashy || c == '?' || c == '#') {
            if (at_sign_seen && buffer.empty()) return std::unexpected(kEmptyHost);
            p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
            buffer.clear();
            state = State::Host;
          } else {
            buffer += static_cast<char>(c);
          }
          break;
        case State::Host:
          // Colons inside brackets belong to an IPv6 address such as "[::1]". The host text goes
          // to parse_host, told whether the scheme is not special.
          if (c == ':' && !inside_brackets) {
            if (buffer.empty()) return std::unexpected(kEmptyHost);
            if (auto r = set_host(buffer); !r) return std::unexpected(r.error());
            buffer.clear();
            state = State::Port;
          } else if (eof || slashy || c == '?' || c == '#') {
            --p;
            if (special_ && buffer.empty()) return std::unexpected(kEmptyHost);
            if (auto r = set_host(buffer); !r) return std::unexpected(r.error());
            buffer.clear();
            state = State::PathStart;
          } else {
            if (c == '[') inside_brackets = true;
            if (c == ']') inside_brackets = false;
            buffer += static_cast<char>(c);
          }
          break;
        case State::Port:
          if (ascii::is_digit(c)) {
            buffer += static_cast<char>(c);
          } else if (eof || slashy || c == '?' || c == '#') {
            if (!buffer.empty()) {
              std::uint32_t port = 0;
              for (char d : buffer) {
                port = port * 10 + static_cast<std::uint32_t>(d - '0');
                if (port > 65535) return std::unexpected(kInvalidPort);
              }
              if (default_port(url_.scheme) != port) url_.port = static_cast<std::uint16_t>(port);
              buffer.clear();
            }
            state = State::PathStart;
            --p;
          } else {
            // Any other byte, as in "h:8a", makes the port invalid.
            return std::unexpected(kInvalidPort);
          }
          break;
        case State::File:
        case State::FileSlash:
          if (state == State::File) url_.host = Domain{};
          if (c == '/' || c == '\\') {
            state = state == State::File ? State::FileSlash : State::FileHost;
          } else {
            state = State::Path;
            --p;
          }
          break;
        case State::FileHost:
          if (eof || c == '/' || c == '\\' || c == '?' || c == '#') {
            --p;
            if (is_windows_drive_letter(buffer, false)) {
              state = State::Path;  // the drive letter stays in the buffer, for the path
            } else if (buffer.empty()) {
              state = State::PathStart;
            } else {
              if (auto r = set_host(buffer); !r) return std::unexpected(r.error());
              if (const auto* d = std::get_if<Domain>(&*url_.host); d && d->text == "localhost")
                url_.host = Domain{};
              buffer.clear();
              state = State::PathStart;
            }
          } else {
            buffer += static_cast<char>(c);
          }
          break;
        case State::PathStart:
          if (special_) {
            state = State::Path;
            if (c != '/' && c != '\\') --p;
          } else if (!opens_query_or_fragment(c, state) && !eof) {
            state = State::Path;
            if (c != '/') --p;
          }
          break;
        case State::Path:
          // A separator turns the buffer into a segment. After a slash the state stays Path for
          // the next segment, while '?' and '#' switch state.
          if (eof || slashy || c == '?' || c == '#') {
            end_segment(buffer, slashy);
            buffer.clear();
            opens_query_or_fragment(c, state);
          } else {
            append_encoded(buffer, static_cast<char>(c), EncodeSet::Path);
          }
          break;
        case State::OpaquePath:
          if (!opens_query_or_fragment(c, state) && !eof) {
            append_encoded(url_.path, static_cast<char>(c), EncodeSet::C0);
          }
          break;
        case State::Query:
          if (c == '#') {
            opens_query_or_fragment(c, state);
          } else if (!eof) {
            // The query exists here, because opens_query_or_fragment set it before switching.
            // Special schemes also escape "'".
            append_encoded(*url_.query, static_cast<char>(c),
                           special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
          }
          break;
        case State::Fragment:
          if (!eof) append_encoded(*url_.fragment, static_cast<char>(c), EncodeSet::Fragment);
          break;
      }
      if (eof && p >= static_cast<std::ptrdiff_t>(in_.size())) break;
    }
    // Each segment gets a leading '/'. An opaque path has no segments and was written directly.
    for (const auto& s : segments_) {
      url_.path += '/';
      url_.path += s;
    }
    return std::move(url_);
  }

 private:
  // "?" starts the query, "#" the fragment.
  bool opens_query_or_fragment(int c, State& state) {
    if (c == '?') {
      url_.query.emplace();
      state = State::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state = State::Fragment;
    } else {
      return false;
    }
    return true;
  }

  bool remaining_starts_with(std::ptrdiff_t p, char c) const {
    return p + 1 < static_cast<std::ptrdiff_t>(in_.size()) && in_[p + 1] == c;
  }

  [[nodiscard]] std::expected<void, std::string_view> set_host(std::string_view text) {
    auto host = parse_host(text, !special_);
    if (!host) return std::unexpected(host.error());
    url_.host = std::move(*host);
    return {};
  }

  void end_segment(const std::string& segment, bool slashy) {
    if (is_double_dot(segment)) {
      const bool keep_drive = url_.scheme == "file" && segments_.size() == 1 &&
                              is_windows_drive_letter(segments_[0], true);
      if (!segments_.empty() && !keep_drive) segments_.pop_back();
      if (!slashy) segments_.emplace_back();
    } else if (is_single_dot(segment)) {
      if (!slashy) segments_.emplace_back();
    } else {
      std::string s = segment;
      // A first segment "C|" of a file URL is written as "C:".
      if (url_.scheme == "file" && segments_.empty() && is_windows_drive_letter(s, false)) s[1] = ':';
      segments_.push_back(std::move(s));
    }
  }

  std::string in_;
  Url url_;
  bool special_ = false;
  std::vector<std::string> segments_;
};

}  // namespace

std::optional<std::uint16_t> Url::port_or_default() const {
  if (port) return port;
  return default_port(scheme);
}

[[nodiscard]] std::expected<Url, std::string_view> parse_url(std::string_view input) {
  // Overlong input is rejected before it is copied.
  if (input.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(kUrlTooLong);
  return Parser(strip_input(input)).run();
}

// Without a host, a path that starts with "//" is prefixed with "/." so that it is not read back
// as an authority. For example "x:/.//p" has path "//p" and serializes back to "x:/.//p".
std::string serialize_url(const Url& url, bool with_fragment) {
  std::string out = url.scheme + ':';
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ':' + url.password;
      out += '@';
    }
    out += serialize_host(*url.host);
    if (url.port) out += ':' + std::to_string(*url.port);
  } else if (!url.opaque_path && url.path.starts_with("//")) {
    out += "/.";
  }
  out += url.path;
  if (url.query) out += '?' + *url.query;
  if (with_fragment && url.fragment) out += '#' + *url.fragment;
  return out;
}

// Only letters, digits, '-', '_' and '~' pass through. '.', '/' and spaces are all escaped, so a
// segment never holds a separator or a dot segment.
std::string encode_path_segment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    if (ascii::is_alpha(ch) || ascii::is_digit(ch) || ch == '-' || ch == '_' || ch == '~') {
      out += ch;
    } else {
      ascii::append_percent_escape(out, static_cast<unsigned char>(ch));
    }
  }
  return out;
}

}  // namespace vormell::net
