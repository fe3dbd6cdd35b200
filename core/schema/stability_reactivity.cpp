#include "core/schema/stability_reactivity.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::StabilityReactivityHazardousReactions);
VORMELL_INSTANTIATE_RECORD(vormell::schema::StabilityReactivityHazardousDecompositionProducts);
VORMELL_INSTANTIATE_RECORD(vormell::schema::StabilityReactivity);
