/*
 * Compiles the readers and writers declared for the shared value records.
 */
#include "core/schema/shared.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_SHARED_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
