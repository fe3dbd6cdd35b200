// The one error type of the conversion pipeline, and the one fatal condition.
#pragma once

#include <cerrno>
#include <cstdint>
#include <expected>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vormell {

enum class ErrorKind : std::uint8_t {
  Io,
  Json,
  Http,
  Extraction,
  Docx,
  UnsupportedFormat,
  Config,
  LlmApi,
  LlmParse,
  OcrUnavailable,
  // The call was cancelled (Ctrl-C). Not a failure of the document: the
  // binding raises KeyboardInterrupt for it, and every layer passes it up as
  // it is, never folded into another kind.
  Cancelled,
};

// A failed step. The detail is kept exactly as made; `message()` puts the
// kind's fixed prefix in front of it and adds nothing after it.
struct [[nodiscard]] ConvertError {
  ErrorKind kind;
  std::string detail;
  std::uint16_t status = 0;  // LlmApi only; 0 when the answer was not taken

  static ConvertError io(std::string d) { return {ErrorKind::Io, std::move(d)}; }
  static ConvertError json(std::string d) { return {ErrorKind::Json, std::move(d)}; }
  static ConvertError http(std::string d) { return {ErrorKind::Http, std::move(d)}; }
  static ConvertError extraction(std::string d) { return {ErrorKind::Extraction, std::move(d)}; }
  static ConvertError docx(std::string d) { return {ErrorKind::Docx, std::move(d)}; }
  static ConvertError unsupported_format(std::string d) {
    return {ErrorKind::UnsupportedFormat, std::move(d)};
  }
  static ConvertError config(std::string d) { return {ErrorKind::Config, std::move(d)}; }
  static ConvertError llm_api(std::uint16_t status, std::string body) {
    return {ErrorKind::LlmApi, std::move(body), status};
  }
  // An answer the service gave but that could not be taken at all (one past
  // the size cap): no status is shown, only why.
  static ConvertError llm_api(std::string why) { return {ErrorKind::LlmApi, std::move(why), 0}; }
  static ConvertError llm_parse(std::string d) { return {ErrorKind::LlmParse, std::move(d)}; }
  static ConvertError ocr_unavailable(std::string d) {
    return {ErrorKind::OcrUnavailable, std::move(d)};
  }

  static ConvertError cancelled() { return {ErrorKind::Cancelled, "the call was cancelled"}; }

  bool is_cancelled() const noexcept { return kind == ErrorKind::Cancelled; }

  std::string message() const;
};

std::string convert_error_message(const ConvertError& error);

// The result of a fallible step. `[[nodiscard]]` sits on the type, so no
// declaration can forget it and a dropped error fails the build. Everything
// of `std::expected` is inherited; `return value;`, `return fail(...);` and
// `return {};` read as they would for the base.
template <class T>
class [[nodiscard]] Result : public std::expected<T, ConvertError> {
 public:
  using std::expected<T, ConvertError>::expected;
  Result() = default;
  Result(std::expected<T, ConvertError> base) : std::expected<T, ConvertError>(std::move(base)) {}
};

inline std::unexpected<ConvertError> fail(ConvertError e) { return std::unexpected(std::move(e)); }

// The system's text for an errno value ("No such file or directory").
std::string system_error_text(int error);

// A system call of ours that failed, and the system's text for why:
// "waitid: Operation not permitted". For a failure whose cause the errno
// alone would not tell (a call that a sandbox refuses).
std::string call_error_text(std::string_view call, int error);

// Whether a call that makes a descriptor failed for want of one: the
// process's (EMFILE) or the system's (ENFILE). The system's text then says
// so ("Too many open files"), and it is what a caller must read, whatever
// else the failure would suggest (a /proc not mounted, a server that does
// not answer).
constexpr bool out_of_descriptors(int error) noexcept { return error == EMFILE || error == ENFILE; }

// Something the process cannot work without could not be built (an HTTP
// client, say). This is the one exception that crosses room boundaries: the
// binding turns it into the interpreter's panic exception, never into an
// ordinary error of the call.
class Fatal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vormell
