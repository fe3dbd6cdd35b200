/*
 * Compiles, once, the readers and writers of every section 5 record listed in
 * fire_fighting_measures.hpp.
 */
#include "core/schema/fire_fighting_measures.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_FIRE_FIGHTING_MEASURES_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
