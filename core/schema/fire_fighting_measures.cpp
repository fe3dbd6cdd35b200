#include "core/schema/fire_fighting_measures.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::FireFightingMeasuresMediaToBeUsed);
VORMELL_INSTANTIATE_RECORD(vormell::schema::FireFightingMeasuresMediaNotBeUsed);
VORMELL_INSTANTIATE_RECORD(vormell::schema::FireFightingMeasuresFireAndExplosionHazards);
VORMELL_INSTANTIATE_RECORD(vormell::schema::FireFightingMeasuresFireFightingProcedures);
VORMELL_INSTANTIATE_RECORD(vormell::schema::FireFightingMeasuresSpecialProtectiveEquipmentForFirefighters);
VORMELL_INSTANTIATE_RECORD(vormell::schema::FireFightingMeasures);
