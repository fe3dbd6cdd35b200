/*
 * Compiles the root records' readers and writers and reads one whole JSON text into a data sheet.
 */
#include "core/schema/root.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {

VORMELL_ROOT_RECORDS(VORMELL_INSTANTIATE_RECORD)

[[nodiscard]] JsonResult<SdsRoot> read_sds(std::string_view text, json::Utf8 utf8, Arena* arena) {
  json::Cursor in(text, utf8, arena);
  auto root = read<SdsRoot>(in);
  if (!root) return root;
  // A root that parsed still fails if text follows it.
  if (auto e = in.finish()) return std::unexpected(*e);
  return root;
}

}  // namespace vormell::schema
