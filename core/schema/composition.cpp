/*
 * Compiles the readers and writers of every record the composition header lists.
 */
#include "core/schema/composition.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_COMPOSITION_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
