#include "core/extractor/xml.hpp"

#include <dlfcn.h>
#include <expat.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <utility>
#include <cstring>
#include <algorithm>
#include <array>
#include <limits>

namespace vormell::extractor {

namespace {

// ---- The parser's memory, counted per part ----

// expat's allocation hooks take no context, so the part being parsed on this
// thread is found here; one parse runs at a time on a thread.
struct ParserBudget {
  std::uint64_t used = 0;
  bool exceeded = false;
};
thread_local ParserBudget* t_budget = nullptr;

constexpr std::size_t kHeader = alignof(std::max_align_t);

bool take(std::size_t n) {
  ParserBudget* budget = t_budget;
  if (budget == nullptr) return true;
  if (n > kMaxParserBytes - std::min(budget->used, kMaxParserBytes)) {
    budget->exceeded = true;
    return false;
  }
  budget->used += n;
  return true;
}

void give_back(std::size_t n) {
  if (t_budget != nullptr) t_budget->used -= std::min<std::uint64_t>(n, t_budget->used);
}

void* counted_malloc(std::size_t n) {
  if (n > std::numeric_limits<std::size_t>::max() - kHeader || !take(n + kHeader)) return nullptr;
  void* block = std::malloc(n + kHeader);
  if (block == nullptr) {
    give_back(n + kHeader);
    return nullptr;
  }
  std::memcpy(block, &n, sizeof n);
  return static_cast<char*>(block) + kHeader;
}

void counted_free(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  std::size_t n;
  std::memcpy(&n, block, sizeof n);
  give_back(n + kHeader);
  std::free(block);
}

void* counted_realloc(void* p, std::size_t n) {
  if (p == nullptr) return counted_malloc(n);
  void* block = static_cast<char*>(p) - kHeader;
  std::size_t old;
  std::memcpy(&old, block, sizeof old);
  if (n > old) {
    if (n > std::numeric_limits<std::size_t>::max() - kHeader || !take(n - old)) return nullptr;
  }
  void* grown = std::realloc(block, n + kHeader);
  if (grown == nullptr) {
    if (n > old) give_back(n - old);
    return nullptr;
  }
  if (n < old) give_back(old - n);
  std::memcpy(grown, &n, sizeof n);
  return static_cast<char*>(grown) + kHeader;
}

const XML_Memory_Handling_Suite kCountedMemory{counted_malloc, counted_realloc, counted_free};

// expat 2.6.0 (and Debian 12's update 2.5.0-1+deb12u2) added reparse
// deferral and the call that turns it off; Debian 12's expat as it first came
// has neither. The call is looked up when the module loads, never named to
// the linker, so one build compiles against either header and loads against
// either library; where it is missing there is no deferral to turn off.
using SetReparseDeferral = XML_Bool (*)(XML_Parser, XML_Bool);
const SetReparseDeferral kSetReparseDeferral = reinterpret_cast<SetReparseDeferral>(
    dlsym(RTLD_DEFAULT, "XML_SetReparseDeferralEnabled"));

// One parse of one part.
class XmlStream {
 public:
  explicit XmlStream(XmlHandler& handler) : handler_(handler) {
    const ScopedBudget scope(budget_);
    parser_ = XML_ParserCreate_MM(nullptr, &kCountedMemory, nullptr);
    if (parser_ == nullptr) return;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, on_start, on_end);
    XML_SetCharacterDataHandler(parser_, on_text);
    XML_SetCdataSectionHandler(parser_, on_cdata_start, on_cdata_end);
    XML_SetStartDoctypeDeclHandler(parser_, on_doctype);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    // expat may put off parsing a token cut by the end of one piece until
    // the bytes after it are as many as those before; the elements read past
    // it need it to have parsed all it was given, or they wait for the next
    // piece. The pieces' growth (see `feed`) bounds its scans without it.
    if (kSetReparseDeferral != nullptr) kSetReparseDeferral(parser_, XML_FALSE);
  }
  ~XmlStream() {
    const ScopedBudget scope(budget_);
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // False once the parse has ended (an error, or the handler stopped it).
  // expat scans an unfinished token again from its start with every new
  // piece, so a start tag of millions of attributes fed in small pieces
  // would take quadratic time; pieces that grow with what was fed keep it
  // to a few scans.
  bool feed(std::string_view chunk) {
    if (done_ || parser_ == nullptr) return false;
    input_.append(chunk);
    if (input_.size() < next_piece_) return true;
    fed_ += input_.size();
    next_piece_ = std::max<std::uint64_t>(kFirstPiece, fed_ / 2);
    const bool going = parse(input_, false);
    input_.clear();
    return going;
  }
  bool ended() const { return done_; }

  [[nodiscard]] std::expected<void, XmlFailure> finish() {
    if (!done_) parse(input_, true);
    input_ = {};
    if (parser_ == nullptr || budget_.exceeded)
      return std::unexpected(XmlFailure{"the markup needs more than " + std::to_string(kMaxParserBytes) +
                                            " bytes of parser memory",
                                        true});
    if (doctype_) return std::unexpected(XmlFailure{"DOCTYPE declarations are not accepted", true});
    if (stopped_ || error_ == XML_ERROR_NONE) return {};
    return std::unexpected(XmlFailure{std::string(XML_ErrorString(error_)) + " at offset " + std::to_string(offset_)});
  }

 private:
  struct ScopedBudget {
    explicit ScopedBudget(ParserBudget& budget) : saved(t_budget) { t_budget = &budget; }
    ~ScopedBudget() { t_budget = saved; }
    ParserBudget* saved;
  };

  bool parse(std::string_view chunk, bool last) {
    if (done_ || parser_ == nullptr) return false;
    const ScopedBudget scope(budget_);
    // expat takes an int length; parts come in pieces far smaller anyway.
    constexpr std::size_t kPiece = kGiB;
    do {
      const std::string_view piece = chunk.substr(0, kPiece);
      chunk.remove_prefix(piece.size());
      if (!parse_piece(piece, last && chunk.empty())) return false;
    } while (!chunk.empty());
    if (last) done_ = true;
    return true;
  }

  // Worksheets are mostly small plain elements such as <c r="A1" s="3"/>
  // or <c r="B1" t="n"><v>7</v></c>, and expat takes most of a sheet's time
  // on them. Where such an element starts right after a tag that expat has
  // finished, or after white space that follows one (some tools write each
  // element on its own indented line), nothing before it is left unparsed,
  // so it is read here and its events handed on as expat would hand them
  // on; expat goes on after it. The white space is passed over: between a
  // tag and a start tag it is no content (see `flush`).
  bool parse_piece(std::string_view piece, bool last) {
    std::size_t from = 0;  // the first byte not yet parsed: the piece's first or one just after a tag
    std::size_t scan = 0;
    for (;;) {
      const void* found = std::memchr(piece.data() + scan, '<', piece.size() - scan);
      if (found == nullptr) break;
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - piece.data());
      scan = at + 1;
      std::size_t tag_end = at;
      while (tag_end > from && is_markup_space(piece[tag_end - 1])) --tag_end;
      if (tag_end == 0 || piece[tag_end - 1] != '>') continue;
      std::size_t length = plain_element(piece.substr(at));
      if (length == 0) continue;
      if (tag_end > from) {
        if (!expat_parse(piece.substr(from, tag_end - from), false)) return false;
        from = tag_end;
      }
      // Only where expat's last event ended just here, inside the root.
      if (depth_ == 0 || last_event_end_ != expat_fed_) {
        // Expat may be inside a comment or character data: no more tries in
        // this piece, so that such a place is never split into many parses.
        break;
      }
      do {
        // The white space before the element, which it passes over, is
        // handed on where the handler keeps it.
        if (at > from && handler_.keeps_space() && !deliver_chars(piece.substr(from, at - from))) {
          stopped_ = done_ = true;
          return false;
        }
        if (!deliver_plain()) return false;
        skipped_ += at + length - from;
        from = at + length;
        for (at = from; at < piece.size() && is_markup_space(piece[at]);) ++at;
      } while ((length = plain_element(piece.substr(at))) != 0);
      // The white space before what is not plain is left to expat with it.
      scan = std::min(at + 1, piece.size());
    }
    return expat_parse(piece.substr(from), last);
  }

  // The length of the plain element that `bytes` begins with, 0 when it is
  // not one; its events go to `plain_`. Plain is a subset of XML that reads
  // the same whatever the document's encoding: names of ASCII letters,
  // digits and "_.:-", attributes apart by one space with values of
  // printable ASCII without "<" or "&", text of printable ASCII and XML's
  // white space without "<", "&" or ">", and the element whole within
  // `kMaxPlainBytes` and `kMaxPlainDepth`. References, CDATA, comments,
  // other white space in a tag, other bytes and a repeated attribute leave
  // an element to expat, which reports them as it does.
  std::size_t plain_element(std::string_view bytes) {
    const auto name_start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto name_char = [&](char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':'; };
    const auto text_char = [](char c) { return (c >= 0x20 && c <= 0x7E && c != '<' && c != '&' && c != '>') || is_markup_space(c); };
    bytes = bytes.substr(0, kMaxPlainBytes);
    plain_.clear();
    attributes_.clear();
    std::string_view* const open = open_.data();
    std::size_t depth = 0;
    std::size_t i = 0;
    const auto name = [&]() -> std::string_view {
      const std::size_t from = i;
      if (i >= bytes.size() || !name_start(bytes[i])) return {};
      while (i < bytes.size() && name_char(bytes[i])) ++i;
      return bytes.substr(from, i - from);
    };
    if (bytes.empty() || bytes[0] != '<') return 0;
    for (;;) {
      // At a "<".
      if (i + 1 < bytes.size() && bytes[i + 1] == '/') {
        i += 2;
        const std::string_view closing = name();
        if (closing.empty() || i >= bytes.size() || bytes[i] != '>' || depth == 0 || open[depth - 1] != closing) return 0;
        ++i;
        plain_.push_back({PlainEvent::Kind::End, local_name(closing)});
        if (--depth == 0) return i;
      } else {
        ++i;
        const std::string_view opening = name();
        if (opening.empty()) return 0;
        const std::string_view local = local_name(opening);
        PlainEvent start{PlainEvent::Kind::Start, local, static_cast<std::uint32_t>(attributes_.size())};
        for (;;) {
          if (i < bytes.size() && bytes[i] == '>') break;
          if (i + 1 < bytes.size() && bytes[i] == '/' && bytes[i + 1] == '>') break;
          if (i >= bytes.size() || bytes[i] != ' ') return 0;
          ++i;
          const std::string_view attribute = name();
          if (attribute.empty() || i + 1 >= bytes.size() || bytes[i] != '=') return 0;
          const char quote = bytes[i + 1];
          if (quote != '"' && quote != '\'') return 0;
          i += 2;
          const std::size_t from = i;
          for (; i < bytes.size() && bytes[i] != quote; ++i) {
            const char c = bytes[i];
            if (c < 0x20 || c > 0x7E || c == '<' || c == '&') return 0;
          }
          if (i >= bytes.size()) return 0;
          // A repeated attribute is an error for expat to report.
          for (std::size_t k = start.first; k < attributes_.size(); k += 2)
            if (attributes_[k] == attribute) return 0;
          attributes_.push_back(attribute);
          attributes_.push_back(bytes.substr(from, i - from));
          ++i;
        }
        start.count = static_cast<std::uint32_t>(attributes_.size()) - start.first;
        plain_.push_back(start);
        if (bytes[i] == '/') {
          i += 2;
          plain_.push_back({PlainEvent::Kind::End, local});
          if (depth == 0) return i;
        } else {
          ++i;
          if (depth == kMaxPlainDepth) return 0;
          open[depth++] = opening;
        }
      }
      // Inside an element: its text up to the next tag.
      const std::size_t from = i;
      while (i < bytes.size() && text_char(bytes[i])) ++i;
      if (i >= bytes.size() || bytes[i] != '<') return 0;
      if (i > from) plain_.push_back({PlainEvent::Kind::Text, bytes.substr(from, i - from)});
    }
  }

  // Hands on the events that `plain_element` just read.
  bool deliver_plain() {
    for (const PlainEvent& event : plain_) {
      bool going = true;
      switch (event.kind) {
        case PlainEvent::Kind::Start:
          going = deliver_start(event.chars, XmlAttributes(std::span(attributes_).subspan(event.first, event.count)));
          break;
        case PlainEvent::Kind::End: going = deliver_end(event.chars); break;
        case PlainEvent::Kind::Text: going = deliver_chars(event.chars); break;
      }
      if (!going) {
        stopped_ = done_ = true;
        return false;
      }
    }
    return true;
  }

  bool expat_parse(std::string_view bytes, bool last) {
    const XML_Status status = XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), last);
    expat_fed_ += bytes.size();
    if (exception_) std::rethrow_exception(std::exchange(exception_, nullptr));
    if (status == XML_STATUS_ERROR) {
      done_ = true;
      error_ = XML_GetErrorCode(parser_);
      const XML_Index at = XML_GetCurrentByteIndex(parser_);
      offset_ = (at < 0 ? 0 : static_cast<std::uint64_t>(at)) + skipped_;
      return false;
    }
    return true;
  }

  void stop() {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  // Hands on the white space held since the last tag. White space alone
  // counts only as the whole content of an element: `whole_content` tells
  // that the tag now read ends the element whose start tag came just before.
  bool flush(bool whole_content) {
    const bool space_only = pending_space_only_;
    pending_space_only_ = true;
    if (pending_.empty()) return true;
    const bool keep = !space_only || whole_content || handler_.keeps_space();
    const std::string text = std::move(pending_);
    pending_.clear();
    return !keep || handler_.text(text);
  }

  // The callbacks run inside expat, which is C: an exception must not pass
  // through it, so it is kept and thrown again once expat has returned.
  template <class F>
  static void guarded(void* self, F&& f) {
    auto& s = *static_cast<XmlStream*>(self);
    try {
      f(s);
    } catch (...) {
      s.exception_ = std::current_exception();
      s.stop();
    }
  }

  // Where the tag of the current event ends, in the bytes given to expat.
  void note_event_end() {
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    last_event_end_ = at < 0 ? 0 : static_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser_));
  }

  // What expat's callbacks and the elements read past it hand on, in the
  // same way; false when the handler stops the parse.
  bool deliver_start(std::string_view name, const XmlAttributes& attributes) {
    if (!flush(false)) return false;
    after_start_ = true;
    return handler_.start(name, attributes);
  }

  bool deliver_end(std::string_view name) {
    if (!flush(after_start_)) return false;
    after_start_ = false;
    return handler_.end(name);
  }

  bool deliver_text(std::string_view piece) {
    if (stopped_ || !handler_.wants_text()) return true;
    if (pending_space_only_ && !in_cdata_) {
      std::size_t i = 0;
      while (i < piece.size() && is_markup_space(piece[i])) ++i;
      if (i == piece.size()) {
        pending_.append(piece);  // may yet be the whole content of its element
        return true;
      }
    }
    // Text that is content whatever follows goes on at once, with the
    // white space held back before it.
    pending_space_only_ = false;
    if (!pending_.empty()) {
      const std::string held = std::move(pending_);
      pending_.clear();
      if (!handler_.text(held)) return false;
    }
    return handler_.text(piece);
  }

  // Character data read past expat, its line ends made line feeds as expat
  // makes them.
  bool deliver_chars(std::string_view chars) {
    if (chars.empty()) return true;
    if (chars.find('\r') == std::string_view::npos) return deliver_text(chars);
    if (!handler_.wants_text()) return true;
    lines_.clear();
    for (std::size_t i = 0; i < chars.size(); ++i) {
      if (chars[i] != '\r') {
        lines_ += chars[i];
        continue;
      }
      lines_ += '\n';
      if (i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
    }
    return deliver_text(lines_);
  }

  static void on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
    guarded(self, [&](XmlStream& s) {
      ++s.depth_;
      s.note_event_end();
      if (!s.deliver_start(local_name(name), XmlAttributes(attributes))) s.stop();
    });
  }

  static void on_end(void* self, const XML_Char* name) {
    guarded(self, [&](XmlStream& s) {
      --s.depth_;
      s.note_event_end();
      if (!s.deliver_end(local_name(name))) s.stop();
    });
  }

  static void on_text(void* self, const XML_Char* chars, int length) {
    guarded(self, [&](XmlStream& s) {
      if (!s.deliver_text(std::string_view(chars, static_cast<std::size_t>(length)))) s.stop();
    });
  }

  static void on_cdata_start(void* self) { static_cast<XmlStream*>(self)->in_cdata_ = true; }
  static void on_cdata_end(void* self) { static_cast<XmlStream*>(self)->in_cdata_ = false; }

  static void on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& s = *static_cast<XmlStream*>(self);
    s.doctype_ = true;
    XML_StopParser(s.parser_, XML_FALSE);
  }

  static constexpr std::uint64_t kFirstPiece = 64 * kKiB;
  static constexpr std::size_t kMaxPlainBytes = 4 * kKiB;
  static constexpr std::size_t kMaxPlainDepth = 8;

  // An event of an element read past expat: a start tag (its attributes'
  // names and values are `attributes_` from `first` on, `count` of them), an
  // end tag, or text.
  struct PlainEvent {
    enum class Kind : std::uint8_t { Start, End, Text } kind;
    std::string_view chars;  // the tag's local name or the text, in the bytes read
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  XmlHandler& handler_;
  ParserBudget budget_;
  std::string input_;  // fed but not yet parsed
  std::uint64_t fed_ = 0;
  std::uint64_t next_piece_ = kFirstPiece;
  XML_Parser parser_ = nullptr;
  std::string pending_;
  bool pending_space_only_ = true;
  bool after_start_ = false;
  bool in_cdata_ = false;
  bool doctype_ = false;
  bool stopped_ = false;
  bool done_ = false;
  XML_Error error_ = XML_ERROR_NONE;
  std::uint64_t offset_ = 0;
  // Where expat stands: its open elements, the bytes it was given, where
  // its last start or end tag ended; and the bytes read without it.
  std::size_t depth_ = 0;
  std::uint64_t expat_fed_ = 0;
  std::uint64_t last_event_end_ = 0;
  std::uint64_t skipped_ = 0;
  std::vector<PlainEvent> plain_;
  std::vector<std::string_view> attributes_;
  std::array<std::string_view, kMaxPlainDepth> open_;  // a member: not cleared for every element
  std::string lines_;
  std::exception_ptr exception_;
};

}  // namespace

std::string_view local_name(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

namespace {

// Whether the local part of the C string `qualified` is `name`; called for every attribute of every cell, so it measures
// nothing it need not.
bool has_local_name(const char* qualified, std::string_view name) {
  const char* local = qualified;
  for (const char* p = qualified; *p != '\0'; ++p) {
    if (*p == ':') {
      local = p + 1;
      break;
    }
  }
  for (const char c : name)
    if (*local++ != c) return false;
  return *local == '\0';
}

}  // namespace

std::string_view XmlAttributes::get(std::string_view name) const {
  for (const char** a = list_; a != nullptr && *a != nullptr; a += 2) {
    if (has_local_name(a[0], name)) return a[1];
  }
  for (std::size_t k = 0; k + 1 < pairs_.size(); k += 2) {
    if (local_name(pairs_[k]) == name) return pairs_[k + 1];
  }
  return {};
}

[[nodiscard]] std::expected<void, XmlFailure> parse_xml(std::string_view bytes, XmlHandler& handler) {
  XmlStream stream(handler);
  stream.feed(bytes);
  return stream.finish();
}

[[nodiscard]] std::expected<bool, PackageFailure> parse_xml_part(ZipPackage& package, std::string_view name, XmlHandler& handler) {
  XmlStream stream(handler);
  auto found = package.read(name, [&stream](std::string_view chunk) { return stream.feed(chunk); });
  // A part cut short by the container is the container's failure, unless
  // the parse had already ended on its own.
  if (!found && !stream.ended()) return std::unexpected(std::move(found.error()));
  if (found && !*found) return false;
  auto parsed = stream.finish();
  if (!parsed)
    return std::unexpected(PackageFailure{PackageFailure::Layer::Xml, "part " + std::string(name) + ": " + parsed.error().text,
                                          parsed.error().refused});
  if (!found) return std::unexpected(std::move(found.error()));
  return true;
}

namespace {

class RelationshipsHandler final : public XmlHandler {
 public:
  RelationshipsHandler(std::string_view part, std::vector<Relationship>& rels) : part_(part), rels_(rels) {}
  bool start(std::string_view name, const XmlAttributes& a) override {
    if (++depth_ == 2 && name == "Relationship" && a.get("TargetMode") != "External")
      rels_.push_back({std::string(a.get("Type")), std::string(a.get("Id")), resolve_part_target(part_, a.get("Target"))});
    return true;
  }
  bool end(std::string_view) override {
    --depth_;
    return true;
  }
  bool text(std::string_view) override { return true; }
  bool wants_text() const override { return false; }

 private:
  std::string_view part_;
  std::vector<Relationship>& rels_;
  std::size_t depth_ = 0;
};

}  // namespace

[[nodiscard]] std::expected<std::vector<Relationship>, PackageFailure> read_relationships(ZipPackage& package,
                                                                            std::string_view part) {
  std::string rels_name;
  const std::size_t slash = part.rfind('/');
  if (slash == std::string_view::npos) {
    rels_name = "_rels/" + std::string(part) + ".rels";
  } else {
    rels_name = std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
  }
  std::vector<Relationship> rels;
  RelationshipsHandler handler(part, rels);
  auto found = parse_xml_part(package, rels_name, handler);
  if (!found) return std::unexpected(std::move(found.error()));
  return rels;
}

const Relationship* find_relationship(const std::vector<Relationship>& rels, std::string_view type_tail) {
  for (const Relationship& rel : rels) {
    const std::string_view type = rel.type;
    if (type.size() > type_tail.size() && type.ends_with(type_tail) &&
        type[type.size() - type_tail.size() - 1] == '/')
      return &rel;
  }
  return nullptr;
}

[[nodiscard]] std::expected<std::string, PackageFailure> main_part_name(ZipPackage& package, std::string_view fallback) {
  auto rels = read_relationships(package, "");
  if (!rels) return std::unexpected(std::move(rels.error()));
  const Relationship* main = find_relationship(*rels, "officeDocument");
  return main != nullptr ? main->target : std::string(fallback);
}

}  // namespace vormell::extractor
