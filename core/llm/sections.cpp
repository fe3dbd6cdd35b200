#include "core/llm/sections.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>
#include <utility>

#include "core/base/log.hpp"
#include "core/base/unicode.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/llm/client.hpp"
#include "core/llm/repair.hpp"

namespace vormell::llm {
namespace {

template <class F>
struct section_list : std::false_type {};
template <class E>
struct section_list<std::vector<E>> : std::true_type {
  using element = E;
};

// The value as compact text, cut to its first 200 characters.
std::string preview_of(const json::Value& value) {
  if (!log::enabled()) return {};
  std::string text = json::to_compact(value);
  text.resize(unicode::offset_of_char(text, 200));
  return text;
}

void skip(ParsedSections& out, std::string_view key, const json::JsonError& e, const std::string& preview) {
  log::warn(log::kLlmTarget, "Section '" + std::string(key) + "' skipped (schema mismatch): " + e.text() +
                            " | value preview: " + preview);
  out.skipped.emplace_back(key);
}

// One member of the data sheet from the answer's object, read by the
// readers its type names.
template <class M>
void read_section(const M& m, json::Object& root, ParsedSections& out) {
  using F = typename M::value_type;
  json::Value* found = root.find(m.key);
  if (found == nullptr) return;
  json::Value value = std::move(*found);
  if constexpr (section_list<F>::value) {
    // One substance given as a lone object.
    if (value.is_object()) {
      json::Array one;
      one.push_back(std::move(value));
      value = json::Value(std::move(one));
    }
    const std::string preview = preview_of(value);
    auto list = schema::read_list<typename section_list<F>::element>(std::move(value));
    if (!list) return skip(out, m.key, list.error(), preview);
    out.sheet.*(m.field) = std::move(*list);
  } else {
    static_assert(schema::Recorded<F>, "a data-sheet member is a record or a list of records");
    // A record given as a list of records: the first one counts.
    if (value.is_array() && !value.as_array().empty() && value.as_array().front().is_object()) {
      json::Value first = std::move(value.as_array().front());
      value = std::move(first);
    }
    const std::string preview = preview_of(value);
    auto record = schema::read<F>(std::move(value));
    if (!record) return skip(out, m.key, record.error(), preview);
    out.sheet.*(m.field) = std::move(*record);
  }
}

// Byte offset in `text` of 1-based `line` and 0-based byte `column_offset`,
// within the text and on a character boundary.
std::size_t offset_of(std::string_view text, std::uint32_t line, std::size_t column_offset) {
  std::size_t start = 0;
  for (std::uint32_t l = 1; l < line && start < text.size(); ++l) {
    const std::size_t nl = text.find('\n', start);
    start = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  std::size_t at = std::min(text.size(), start + column_offset);
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// The parse-error event: 240 characters around the place the reader named.
void log_error_context(std::string_view text, const json::JsonError& e) {
  if (e.column == 0 || !log::enabled()) return;
  const std::size_t p = e.column - 1;
  const std::size_t at = offset_of(text, e.line, p);
  const std::size_t index = unicode::char_count(text.substr(0, at));
  const std::size_t from = unicode::offset_of_char(text, index >= 120 ? index - 120 : 0);
  const std::string_view rest = text.substr(from);
  const std::string_view ctx = rest.substr(0, unicode::offset_of_char(rest, 240));
  log::warn(log::kLlmTarget, "JSON parse error near col " + std::to_string(p) + ": ..." + std::string(ctx) + "...");
}

Result<ParsedSections> unparsable(std::string_view text, const json::JsonError& e, std::string_view dump_path) {
  const std::string raw(text.substr(0, unicode::offset_of_char(text, 500)));
  log_error_context(text, e);
  if (auto written = write_raw_dump(dump_path, text)) {
    log::warn(log::kLlmTarget, "Full raw JSON written to " + std::string(dump_path));
  } else {
    log::warn(log::kLlmTarget, "Raw JSON could not be written to " + std::string(dump_path) + ": " + written.error());
  }
  return fail(ConvertError::llm_parse("Invalid JSON: " + e.text() + "\nRaw (first 500 chars): " + raw));
}

}  // namespace

std::expected<void, std::string> write_raw_dump(std::string_view path, std::string_view text) {
  const std::string target(path);
  // Only a file (or a link, which the rename replaces) is ever replaced: a
  // device or a directory at the path stays as it is.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    return std::unexpected(std::string("not a regular file"));
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + (dir.ends_with('/') ? "" : "/") + "." + base + ".XXXXXX";
  // mkostemp makes the name new, opens it exclusively and owner-only.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  std::size_t written = 0;
  int error = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return std::unexpected(system_error_text(error));
  }
  return {};
}

Result<ParsedSections> parse_llm_sections(std::string_view answer, std::string_view dump_path) {
  const std::string text = strip_code_fences(answer);
  // Every chain starts again from the fence-stripped text. A chain whose
  // added repair changes nothing gives the text before it again, which has
  // already failed with the error it would give.
  auto value = json::parse(text);
  if (!value) {
    std::string repaired = repair_json(text);
    if (repaired != text) value = json::parse(repaired);
  }
  if (!value) {
    std::string escaped = escape_inner_quotes(text);
    if (escaped != text) value = json::parse(repair_json(escaped));
  }
  if (!value) {
    std::string dropped = drop_unmatched_brackets(text);
    if (dropped != text) value = json::parse(repair_json(escape_inner_quotes(dropped)));
  }
  if (!value) {
    std::string commas = insert_missing_commas(text);
    if (commas != text) value = json::parse(repair_json(escape_inner_quotes(drop_unmatched_brackets(commas))));
  }
  if (!value) return unparsable(text, value.error(), dump_path);
  normalize_loose_values(*value);
  if (!value->is_object()) return fail(ConvertError::llm_parse("LLM output is not a JSON object"));
  ParsedSections out;
  json::Object& root = value->as_object();
  schema::for_each_member<schema::SdsRoot>([&](auto, const auto& m) { read_section(m, root, out); });
  return out;
}

}  // namespace vormell::llm
