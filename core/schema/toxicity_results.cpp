// The results of section 11 and the test record they hold.
#include "core/schema/toxicological_information.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_TOXICITY_RESULTS_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
