#include "core/extractor/xml.hpp"


namespace vormell::extractor {

std::expected<XmlPart, XmlFailure> parse_xml(std::string bytes) {
  XmlPart part;
  part.bytes = std::make_unique<std::string>(std::move(bytes));
  part.doc = std::make_unique<pugi::xml_document>();
  // A lone space in a text element is content; indentation between elements is not.
  constexpr unsigned kOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
  const pugi::xml_parse_result result =
      part.doc->load_buffer_inplace(part.bytes->data(), part.bytes->size(), kOptions, pugi::encoding_auto);
  if (!result) {
    return std::unexpected(
        XmlFailure{std::string(result.description()) + " at offset " + std::to_string(result.offset)});
  }
  for (const pugi::xml_node node : part.doc->children()) {
    if (node.type() == pugi::node_doctype) return std::unexpected(XmlFailure{"DOCTYPE declarations are not accepted", true});
  }
  if (!part.root()) return std::unexpected(XmlFailure{"no root element"});
  return part;
}

std::string_view attribute_value(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_attribute attr : node.attributes()) {
    std::string_view n = attr.name();
    const std::size_t colon = n.find(':');
    if (colon != std::string_view::npos) n.remove_prefix(colon + 1);
    if (n == name) return attr.value();
  }
  return {};
}

pugi::xml_node child_named(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element && local_name(child) == name) return child;
  }
  return {};
}

std::expected<std::optional<XmlPart>, PackageFailure> read_xml_part(ZipPackage& package,
                                                                    std::string_view name) {
  auto bytes = package.read(name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return std::optional<XmlPart>{};
  auto part = parse_xml(std::move(**bytes));
  if (!part) {
    return std::unexpected(PackageFailure{PackageFailure::Layer::Xml,
                                          "part " + std::string(name) + ": " + part.error().text,
                                          part.error().doctype});
  }
  return std::optional<XmlPart>(std::move(*part));
}

std::expected<std::vector<Relationship>, PackageFailure> read_relationships(ZipPackage& package,
                                                                            std::string_view part) {
  std::string rels_name;
  const std::size_t slash = part.rfind('/');
  if (slash == std::string_view::npos) {
    rels_name = "_rels/" + std::string(part) + ".rels";
  } else {
    rels_name = std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
  }
  auto xml = read_xml_part(package, rels_name);
  if (!xml) return std::unexpected(std::move(xml.error()));
  std::vector<Relationship> rels;
  if (!*xml) return rels;
  for (const pugi::xml_node node : (*xml)->root().children()) {
    if (node.type() != pugi::node_element || local_name(node) != "Relationship") continue;
    if (attribute_value(node, "TargetMode") == "External") continue;
    rels.push_back({std::string(attribute_value(node, "Type")), std::string(attribute_value(node, "Id")),
                    resolve_part_target(part, attribute_value(node, "Target"))});
  }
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

std::expected<std::string, PackageFailure> main_part_name(ZipPackage& package, std::string_view fallback) {
  auto rels = read_relationships(package, "");
  if (!rels) return std::unexpected(std::move(rels.error()));
  const Relationship* main = find_relationship(*rels, "officeDocument");
  return main != nullptr ? main->target : std::string(fallback);
}

}  // namespace vormell::extractor
