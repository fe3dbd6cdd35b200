/*
 * Instantiates the record readers and writers for every section 2 record in the list.
 */
#include "core/schema/hazard_identification.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_HAZARD_IDENTIFICATION_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
