#include "core/schema/other_information.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::OtherInformationRevisionInformation);
VORMELL_INSTANTIATE_RECORD(vormell::schema::OtherInformation);
