// The section record and its blocks; the measured values are compiled in
// physical_chemical_measurements.cpp, which keeps each file's build short.
#include "core/schema/physical_chemical_properties.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_PHYSICAL_CHEMICAL_PROPERTIES_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
