// XML parts of office packages, read as a stream of events. expat parses
// them, except the small plain elements that make up most of a worksheet
// (<c r="A1" s="3"/>, <c r="B1"><v>7</v></c>, compact or each on its own
// indented line): those are read past it by a reader of a strict subset of
// XML, and their events handed on exactly as expat would hand them on. What
// falls outside the subset, damage included, is left to expat, so it is
// reported as expat reports it, at the offset it has in the part.
//
// A part is never held as a tree: the parser's own memory is capped per part
// (`kMaxParserBytes`) and the readers keep only what becomes text, so a part
// of millions of empty or deeply nested elements costs no more than its
// text. Nothing here recurses on the depth of the markup.
//
// A part that declares a DOCTYPE is refused outright: no office format needs
// one, and refusing it closes the door on entity tricks whatever the parser
// would have done with them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/size.hpp"
#include "core/extractor/zip.hpp"

namespace vormell::extractor {

// What the parser may allocate for one part (its buffer, open elements and
// the attribute names it has seen); deep nesting of a million elements takes
// about a tenth of it.
inline constexpr std::uint64_t kMaxParserBytes = 512 * kMiB;

// The name without its namespace prefix ("w:p" gives "p").
std::string_view local_name(std::string_view qualified);

// The attributes of a start tag.
class XmlAttributes {
 public:
  // As expat gives them: name, value, name, value, ..., nullptr.
  explicit XmlAttributes(const char** list) : list_(list) {}
  // As the elements read past expat give them, left where they stand in the
  // part rather than copied out with a terminator: name, value, ...
  explicit XmlAttributes(std::span<const std::string_view> pairs) : pairs_(pairs) {}
  // The value of the attribute whose local name is `name`, or "".
  std::string_view get(std::string_view name) const;

 private:
  const char** list_ = nullptr;
  std::span<const std::string_view> pairs_;
};

// White space as XML has it.
inline bool is_markup_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Receives a part's markup in document order, element names without their
// prefix. Character data may come in several pieces; text made only of white
// space is given only when it is the whole content of its element (the
// indentation between elements is not content, a lone space in a cell is)
// or where the handler keeps it.
// A handler returns false to stop the parse and keeps its own reason.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual bool start(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual bool end(std::string_view name) = 0;
  virtual bool text(std::string_view chars) = 0;
  // Whether character data at the current place matters; text nobody wants
  // is never buffered.
  virtual bool wants_text() const { return true; }
  // Whether white space alone between two tags at the current place is
  // content too (as between the spans of an OpenDocument paragraph).
  virtual bool keeps_space() const { return false; }
};

struct [[nodiscard]] XmlFailure {
  std::string text;  // fit to follow a layer name ("mismatched tag at offset 120")
  bool refused = false;  // a DOCTYPE or the parser's memory cap, as against damage
};

// Parses `bytes` (a whole part) into `handler`.
[[nodiscard]] std::expected<void, XmlFailure> parse_xml(std::string_view bytes, XmlHandler& handler);

// Streams the part `name` out of the package through the parser; false when
// the package has no such part.
[[nodiscard]] std::expected<bool, PackageFailure> parse_xml_part(ZipPackage& package, std::string_view name, XmlHandler& handler);

struct Relationship {
  std::string type;    // the full type URI
  std::string id;
  std::string target;  // resolved to a part name; external targets are left out
};

// The relationships of `part` (of the package itself when `part` is empty),
// in document order; none when the package has no relationship part for it.
[[nodiscard]] std::expected<std::vector<Relationship>, PackageFailure> read_relationships(ZipPackage& package,
                                                                            std::string_view part);

// The target of the first relationship whose type ends with "/" + `type_tail`.
const Relationship* find_relationship(const std::vector<Relationship>& rels, std::string_view type_tail);

// The name of the package's main part (its "officeDocument" relationship),
// or `fallback` when the package names none.
[[nodiscard]] std::expected<std::string, PackageFailure> main_part_name(ZipPackage& package, std::string_view fallback);

}  // namespace vormell::extractor
