/*
 * Compiles the readers and writers declared for the section 10 records.
 */
#include "core/schema/stability_reactivity.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_STABILITY_REACTIVITY_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
