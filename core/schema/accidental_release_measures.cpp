/*
 * Compiles the readers and writers of every record the header lists.
 */
#include "core/schema/accidental_release_measures.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_ACCIDENTAL_RELEASE_MEASURES_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
