#include "core/schema/shared.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::AdditionalInfo);
VORMELL_INSTANTIATE_RECORD(vormell::schema::NumericRangeWithUnitAndQualifierExactValue);
VORMELL_INSTANTIATE_RECORD(vormell::schema::NumericRangeWithUnitAndQualifierUpperValue);
VORMELL_INSTANTIATE_RECORD(vormell::schema::NumericRangeWithUnitAndQualifierLowerValue);
VORMELL_INSTANTIATE_RECORD(vormell::schema::NumericRangeWithUnitAndQualifier);
