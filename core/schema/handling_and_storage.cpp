/*
 * Instantiates the record readers and writers for every section 7 record in the list.
 */
#include "core/schema/handling_and_storage.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_HANDLING_AND_STORAGE_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
