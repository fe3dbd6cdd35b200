// The section entry and its hazard classes; the results and the test
// record are compiled in toxicity_results.cpp, which keeps each file's build
// short.
#include "core/schema/toxicological_information.hpp"

#include "core/schema/record_impl.hpp"

namespace vormell::schema {
VORMELL_TOXICOLOGICAL_INFORMATION_RECORDS(VORMELL_INSTANTIATE_RECORD)
}  // namespace vormell::schema
