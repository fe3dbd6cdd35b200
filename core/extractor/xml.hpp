// XML parts of office packages, parsed with pugixml.
//
// A part that declares a DOCTYPE is refused outright: no office format needs
// one, and refusing it closes the door on entity tricks whatever the parser
// would have done with them.
#pragma once

#include <pugixml.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/extractor/zip.hpp"

namespace vormell::extractor {

// A parsed part. The document keeps pointers into the bytes it was parsed
// from, so both live here together.
struct XmlPart {
  std::unique_ptr<std::string> bytes;
  std::unique_ptr<pugi::xml_document> doc;

  pugi::xml_node root() const { return doc->document_element(); }
};

struct XmlFailure {
  std::string text;  // fit to follow a layer name ("unexpected end of data at offset 120")
  bool doctype = false;
};

std::expected<XmlPart, XmlFailure> parse_xml(std::string bytes);

// The element name without its namespace prefix ("w:p" gives "p").
inline std::string_view local_name(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the attribute whose local name is `name`, or "".
std::string_view attribute_value(const pugi::xml_node& node, std::string_view name);

// The first child element whose local name is `name` (an empty node when none).
pugi::xml_node child_named(const pugi::xml_node& node, std::string_view name);

// Reads and parses the part `name`; nullopt when the package has none.
std::expected<std::optional<XmlPart>, PackageFailure> read_xml_part(ZipPackage& package,
                                                                    std::string_view name);

struct Relationship {
  std::string type;    // the full type URI
  std::string id;
  std::string target;  // resolved to a part name; external targets are left out
};

// The relationships of `part` (of the package itself when `part` is empty),
// in document order; none when the package has no relationship part for it.
std::expected<std::vector<Relationship>, PackageFailure> read_relationships(ZipPackage& package,
                                                                            std::string_view part);

// The target of the first relationship whose type ends with "/" + `type_tail`.
const Relationship* find_relationship(const std::vector<Relationship>& rels, std::string_view type_tail);

// The name of the package's main part (its "officeDocument" relationship),
// or `fallback` when the package names none.
std::expected<std::string, PackageFailure> main_part_name(ZipPackage& package, std::string_view fallback);

}  // namespace vormell::extractor
