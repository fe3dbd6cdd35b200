#include "core/schema/exposure_control.hpp"

#include "core/schema/record_impl.hpp"

// The exposure-limit records are compiled apart from the protective
// equipment, so that neither unit takes long or much memory to compile.
namespace vormell::schema {
VORMELL_EXPOSURE_CONTROL_LIMITS_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
