/*
 * Compiles, in one place, the readers and writers of the seven Identification records that
 * identification.hpp's record list declares, with one VORMELL_INSTANTIATE_RECORD line per record.
 */
#include "core/schema/identification.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::IdentificationSupplierInformationEmergencyContact);
VORMELL_INSTANTIATE_RECORD(vormell::schema::IdentificationDomesticManufacturerInformationEmergencyContact);
VORMELL_INSTANTIATE_RECORD(vormell::schema::IdentificationSupplierInformation);
VORMELL_INSTANTIATE_RECORD(vormell::schema::IdentificationDomesticManufacturerInformation);
VORMELL_INSTANTIATE_RECORD(vormell::schema::IdentificationTradeProductIdentity);
VORMELL_INSTANTIATE_RECORD(vormell::schema::IdentificationUseAndUseAdvisedAgainst);
VORMELL_INSTANTIATE_RECORD(vormell::schema::Identification);
