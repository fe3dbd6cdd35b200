/*
 * Compiles the reader and writer of each of the six transport-section records once, by expanding
 * VORMELL_INSTANTIATE_RECORD for every record the header declares with VORMELL_EXTERN_RECORD.
 */
#include "core/schema/transport_information.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::TransportInformationInternationalRegulationsRegulationName);
VORMELL_INSTANTIATE_RECORD(vormell::schema::TransportInformationInternationalRegulations);
VORMELL_INSTANTIATE_RECORD(vormell::schema::TransportInformationDomesticRegulations);
VORMELL_INSTANTIATE_RECORD(vormell::schema::TransportInformationSpecialPrecautionUser);
VORMELL_INSTANTIATE_RECORD(vormell::schema::TransportInformationSpecialProvisions);
VORMELL_INSTANTIATE_RECORD(vormell::schema::TransportInformation);
