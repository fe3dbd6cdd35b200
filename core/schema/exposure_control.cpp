/*
 * Compiles the section 8 equipment records; the limits list is not instantiated here.
 */
#include "core/schema/exposure_control.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_EXPOSURE_CONTROL_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
