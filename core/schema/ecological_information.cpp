/*
 * Compiles the readers and writers of every section 12 record.
 */
#include "core/schema/ecological_information.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_ECOLOGICAL_INFORMATION_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
