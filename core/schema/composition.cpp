#include "core/schema/composition.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::GazetteNoCSCLClassification);
VORMELL_INSTANTIATE_RECORD(vormell::schema::GazetteNoISHAClassification);
VORMELL_INSTANTIATE_RECORD(vormell::schema::GazetteNoCSCL);
VORMELL_INSTANTIATE_RECORD(vormell::schema::GazetteNoISHA);
VORMELL_INSTANTIATE_RECORD(vormell::schema::GazetteNo);
VORMELL_INSTANTIATE_RECORD(vormell::schema::CompositionCompositionAndConcentrationConcentration);
VORMELL_INSTANTIATE_RECORD(vormell::schema::CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentrationConcentration);
VORMELL_INSTANTIATE_RECORD(vormell::schema::CompositionCompositionAndConcentration);
VORMELL_INSTANTIATE_RECORD(vormell::schema::CompositionImpuritiesAndStabilizingAdditivesSubstancesAndConcentration);
VORMELL_INSTANTIATE_RECORD(vormell::schema::CompositionImpuritiesAndStabilizingAdditives);
VORMELL_INSTANTIATE_RECORD(vormell::schema::Composition);
