/*
 * Compiles, once, the readers and writers of every section 4 record listed in
 * first_aid_measures.hpp.
 */
#include "core/schema/first_aid_measures.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_FIRST_AID_MEASURES_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
