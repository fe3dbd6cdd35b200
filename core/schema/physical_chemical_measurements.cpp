// The conditions and the unnamed measured values of section 9.
#include "core/schema/physical_chemical_properties.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_PHYSICAL_CHEMICAL_MEASUREMENTS_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
