/*
 * Compiles the readers, writers, copy and end of section 16's records.
 */
#include "core/schema/other_information.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_OTHER_INFORMATION_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
