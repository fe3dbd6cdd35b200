/*
 * Expands the header's record list into this file's record instantiations.
 */
#include "core/schema/substance_identifiers.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_SUBSTANCE_IDENTIFIERS_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
