// The section entry and its hazard classes; the results and the test
// record are compiled in toxicity_results.cpp, which keeps each file's build
// short.
#include "core/schema/toxicological_information.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationAcuteToxicityExposureRoute);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationAcuteToxicity);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationSkinCorrosionIrritation);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationEyeDamageOrIrritation);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationRespiratorySensitisation);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationSkinSensitisation);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationGermCellMutagenicity);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationAspirationHazard);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationCarcinogenicityEvaluationOrganization);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationCarcinogenicity);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationReproductiveToxicity);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationSpecificTargetOrganSE);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformationSpecificTargetOrganRE);
VORMELL_INSTANTIATE_RECORD(vormell::schema::ToxicologicalInformation);
