/*
 * Compiles the readers and writers of the section 13 record.
 */
#include "core/schema/disposal_considerations.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_DISPOSAL_CONSIDERATIONS_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
