#include "core/llm/sections.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <type_traits>
#include <utility>

#include "core/base/cancel.hpp"
#include "core/base/log.hpp"
#include "core/base/redact.hpp"
#include "core/base/unicode.hpp"
#include "core/json/budget.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/loose.hpp"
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
  log::warn(log::kLlmTarget, "Section '" + std::string(key) + "' skipped (schema mismatch): " + quote_service_text(e.text()) +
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

// How reading an answer straight from its text ended.
enum class Direct {
  Read,        // the sheet is what the tree would give
  Unparsable,  // a syntax fault: the text does not parse as a whole either
  Unsure,      // anything else: only the tree tells what the answer gives
};

Direct ended(const json::JsonError& e, json::Utf8 utf8) {
  // A text checked for UTF-8 as it is read may be one the tree route never
  // sees as it is: it sees the text made UTF-8.
  if (utf8 == json::Utf8::Check && e.code == json::JsonErrorCode::InvalidUnicodeCodePoint) return Direct::Unsure;
  return e.code < json::JsonErrorCode::InvalidType ? Direct::Unparsable : Direct::Unsure;
}

// The answer's object keeps the shapes of no member: it is not an
// AdditionalInfo, and no section's key names a loose shape.
static_assert(std::ranges::none_of(schema::keys_of<schema::SdsRoot>,
                                   [](std::string_view k) { return schema::loose_role(k) != schema::LooseRole::Other; }));

// One section from the text, by the shape rules of `read_section`. A
// failure of a data family leaves the answer to the tree, which names the
// section skipped and logs why.
template <class M>
std::optional<json::JsonError> read_section_text(const M& m, json::Cursor& in, schema::SdsRoot& sheet) {
  using F = typename M::value_type;
  const auto unsure = [] { return json::JsonError{json::JsonErrorCode::InvalidType, "a section read through the tree"}; };
  auto c = in.peek_past_blanks();
  if (!c) return in.error_at_next(json::JsonErrorCode::EofInValue);
  // A null section does not read on the tree route, a text or number
  // nowhere: either way the tree tells.
  if (*c != '{' && *c != '[') return unsure();
  in.set_keeps_shapes(false);
  auto& field = sheet.*(m.field);
  if constexpr (section_list<F>::value) {
    if (*c == '[') return schema::detail::list_text(in, field.emplace());
    // One substance given as a lone object.
    return schema::detail::record_text(in, field.emplace().emplace_back());
  } else {
    if (*c == '{') return schema::detail::record_text(in, schema::emplace_record(field, nullptr));
    // A list whose first item is an object gives that object; any other
    // list is the record's positional form.
    json::Cursor probe = in;
    bool first = true;
    auto more = probe.enter() ? json::JsonResult<bool>(false) : probe.next_element(first);
    if (!more || !*more || probe.peek_past_blanks() != '{') {
      return schema::detail::record_text(in, schema::emplace_record(field, nullptr));
    }
    if (auto e = in.enter()) return e;
    first = true;
    if (auto next = in.next_element(first); !next) return next.error();
    if (auto e = schema::detail::record_text(in, schema::emplace_record(field, nullptr))) return e;
    // The other items only have to parse.
    while (true) {
      auto next = in.next_element(first);
      if (!next) return next.error();
      if (!*next) break;
      if (auto rest = in.parse_value(); !rest) return rest.error();
    }
    in.leave();
    return in.end_array();
  }
}

// The whole answer from its text, in the loose mode of the record readers,
// with no tree of it: the object's sections, each by its shape rules, and
// whatever else the object holds parsed as the tree reader parses it.
Direct read_text(std::string_view text, ParsedSections& out, json::Utf8 utf8 = json::Utf8::Valid) {
  const auto ended = [utf8](const json::JsonError& e) { return vormell::llm::ended(e, utf8); };
  json::Cursor in(text, utf8);
  in.set_loose(true);
  auto c = in.peek_past_blanks();
  if (!c) return Direct::Unparsable;
  // Other values leave the message to the tree route.
  if (*c != '{') return Direct::Unsure;
  if (auto e = in.enter()) return ended(*e);
  constexpr std::size_t kSections = schema::member_count<schema::SdsRoot>;
  std::array<bool, kSections> met{};
  bool first = true;
  while (true) {
    auto more = in.next_entry(first);
    if (!more) return ended(more.error());
    if (!*more) break;
    auto key = in.key();
    if (!key) return ended(key.error());
    const std::size_t index = schema::match_key<schema::SdsRoot>(*key);
    if (auto e = in.colon()) return ended(*e);
    if (index == kSections) {
      if (auto skipped = in.parse_value(); !skipped) return ended(skipped.error());
      continue;
    }
    // The tree keeps the last of a repeated key.
    if (met[index]) return Direct::Unsure;
    met[index] = true;
    std::optional<json::JsonError> failure;
    schema::for_each_member<schema::SdsRoot>([&](auto i, const auto& m) {
      if (i != index) return true;
      failure = read_section_text(m, in, out.sheet);
      return false;
    });
    if (failure) return ended(*failure);
  }
  in.leave();
  if (auto e = in.end_object()) return ended(*e);
  if (auto e = in.finish()) return ended(*e);
  return Direct::Read;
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

// The chains of repairs, each one repair longer than the one before. Each
// step's input goes as soon as the next has its output: a long answer then
// has two forms at a time in memory, and the third reuses the first's.
// `joined` is set when the chain dropped a bracket after a byte past ASCII:
// only there may the form hold a character the text did not.
std::string repaired_2(std::string_view t, bool&) { return repair_json(t); }
std::string repaired_3(std::string_view t, bool&) {
  const std::string escaped = escape_inner_quotes(t);
  return repair_json(escaped);
}
std::string repaired_4(std::string_view t, bool& joined) {
  std::string form = drop_unmatched_brackets(t, joined);
  form = escape_inner_quotes(form);
  return repair_json(form);
}
std::string repaired_5(std::string_view t, bool& joined) {
  std::string form = insert_commas_and_drop_brackets(t, joined);
  form = escape_inner_quotes(form);
  return repair_json(form);
}

// A text that opens an object or an array parses only if its last non-blank
// byte is the bracket that closes it: an answer cut off fails unread.
bool ends_unclosed(std::string_view t) {
  std::size_t first = 0, last = t.size();
  while (first < t.size() && json::is_blank(t[first])) ++first;
  while (last > first && json::is_blank(t[last - 1])) --last;
  if (first == last) return false;
  return (t[first] == '{' && t[last - 1] != '}') || (t[first] == '[' && t[last - 1] != ']');
}

// How much of the answer a chain is first tried on.
constexpr std::size_t kTrialBytes = 32 * 1024;
// Bytes past a failure that cannot change it: the reader decides on the
// byte it stands at.
constexpr std::size_t kFailureMargin = 64;

// The answer's first kTrialBytes and up to a letter or digit, or nothing
// when the answer is not much longer. Cut after a letter or digit, a
// prefix goes through every repair as the start of the whole answer does:
// no repair decides anything at such a byte by what follows it. Only the
// quote and the brackets that the last repair adds at the end are its own.
std::string_view trial_prefix(std::string_view t) {
  if (t.size() < 4 * kTrialBytes) return {};
  for (std::size_t n = kTrialBytes; n < t.size(); ++n) {
    const char c = t[n - 1];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return t.substr(0, n);
  }
  return {};
}

// Whether the repaired prefix shows that the whole answer's chain fails: it
// fails to read well before the closing bytes the repair added. Reading
// without a tree accepts everything the tree reader accepts, so its failure
// is the tree reader's failure too.
bool fails_early(std::string_view repaired_prefix) {
  json::Cursor in(repaired_prefix, json::Utf8::Valid);
  auto e = in.skip_value();
  if (!e) e = in.finish();
  if (!e) return false;
  std::size_t own = repaired_prefix.size();
  while (own > 0 && (repaired_prefix[own - 1] == '"' || repaired_prefix[own - 1] == ']' ||
                     repaired_prefix[own - 1] == '}'))
    --own;
  return in.offset() + kFailureMargin < own;
}

// The forms of the answer in the order they are tried, each given to
// `attempt` until it says the form parses (gives true), with the `joined`
// of its chain: the text and its four repaired forms. A chain whose added repair changes nothing gives the
// form before it again, and the last form is always tried, so when none
// parses the failure is the last form's. Forms that cannot parse are passed
// over unread.
template <class Attempt>
void each_form(std::string_view text, Attempt&& attempt) {
  std::string failed;  // the last form tried that failed
  if (!ends_unclosed(text) && attempt(text, false)) return;
  const std::string_view trial = trial_prefix(text);
  for (auto repaired : {repaired_2, repaired_3, repaired_4}) {
    bool joined = false;
    if (!trial.empty() && fails_early(repaired(trial, joined))) continue;
    joined = false;
    std::string form = repaired(text, joined);
    if (form == text || form == failed) continue;
    if (attempt(form, joined)) return;
    failed = std::move(form);
  }
  bool joined = false;
  std::string form = repaired_5(text, joined);
  attempt(form, joined);
}

Result<ParsedSections> needs_too_much(std::size_t memory) {
  return fail(ConvertError::llm_parse("the answer needs more than " + std::to_string(memory / kMiB) +
                                      " MiB of memory to read"));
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

namespace {

// `joined`: that of the chain of the form read; `spent`: whether a form
// needed more than it had, which ends the reading.
std::optional<ParsedSections> read_forms_text(std::string_view text, json::Utf8 utf8, std::size_t allowance,
                                              bool& joined, bool& spent) {
  std::optional<ParsedSections> out;
  each_form(text, [&](std::string_view form, bool chain_joined) {
    out.emplace();
    // A form's records are gone before the next form is read: each form
    // has the whole allowance.
    json::BuildBudget budget(allowance);
    const Direct d = read_text(form, *out, utf8);
    if (d != Direct::Read || budget.spent()) out.reset();
    if (out) out->memory_used = budget.used();
    joined = chain_joined;
    spent = budget.spent();
    // A form that parses but does not read here ends the direct way too.
    return d != Direct::Unparsable || spent;
  });
  return out;
}

// What an answer may still build when earlier ones hold `held` bytes.
std::size_t left_of(std::size_t memory, std::size_t held) { return held < memory ? memory - held : 0; }

}  // namespace

std::optional<ParsedSections> read_answer_text(std::string_view text, std::size_t memory, std::size_t held) {
  bool joined = false, spent = false;
  return read_forms_text(text, json::Utf8::Valid, left_of(memory, held), joined, spent);
}

Result<ParsedSections> parse_llm_sections(std::string_view answer, std::string_view dump_path, std::size_t memory,
                                          std::size_t held) {
  // A form that reads is UTF-8 throughout: the reader checks each text, and
  // no other byte of JSON is past ASCII. A repair that only adds bytes, or
  // drops commas outside the texts it reads, leaves every byte of the
  // answer where the form has it, in a text or among ASCII bytes: the
  // answer is UTF-8 too, but for what the fence's removal cut off. A
  // bracket dropped after a byte past ASCII may have stood inside a text of
  // the form, between two halves of a character: that answer is checked
  // whole.
  const std::string_view unfenced = without_code_fences(answer);
  const std::size_t from = static_cast<std::size_t>(unfenced.data() - answer.data());
  if (unicode::is_valid_utf8(answer.substr(0, from)) && unicode::is_valid_utf8(answer.substr(from + unfenced.size()))) {
    bool joined = false, spent = false;
    auto direct = read_forms_text(unfenced, json::Utf8::Check, left_of(memory, held), joined, spent);
    if (spent) return needs_too_much(memory);
    // A reading the cancellation stopped skipped or failed for it alone.
    if (cancelled()) return fail(ConvertError::cancelled());
    if (direct && (!joined || unicode::is_valid_utf8(unfenced))) return std::move(*direct);
  }
  // An answer that is UTF-8 already is read in place; the repairs keep it
  // UTF-8, touching ASCII bytes only.
  std::string decoded;
  std::string_view text = unfenced;
  if (!unicode::is_valid_utf8(answer)) {
    decoded = strip_code_fences(answer);
    text = decoded;
  }
  return read_answer_tree(text, dump_path, memory, held);
}

Result<ParsedSections> read_answer_tree(std::string_view text, std::string_view dump_path, std::size_t memory,
                                        std::size_t held) {
  // The first of the text and its repaired forms that parses, or the last
  // form's failure. A form's tree is gone before the next form is parsed;
  // the budget of the form that parses goes on to its sections.
  std::optional<json::BuildBudget> budget;
  json::JsonResult<json::Value> value;
  each_form(text, [&](std::string_view form, bool) {
    budget.emplace(left_of(memory, held));
    value = json::parse(form, json::Utf8::Valid);
    return value.has_value() || budget->spent();
  });
  if (budget->spent()) return needs_too_much(memory);
  if (!value) return unparsable(text, value.error(), dump_path);
  normalize_loose_values(*value);
  if (!value->is_object()) return fail(ConvertError::llm_parse("LLM output is not a JSON object"));
  ParsedSections out;
  json::Object& root = value->as_object();
  schema::for_each_member<schema::SdsRoot>([&](auto, const auto& m) { read_section(m, root, out); });
  // A section refused for want of memory was skipped on the way.
  if (budget->spent()) return needs_too_much(memory);
  if (cancelled()) return fail(ConvertError::cancelled());
  // The tree goes with this call but stays counted: the next answer is held
  // to a little less than it could have.
  out.memory_used = budget->used();
  return out;
}

}  // namespace vormell::llm
