#include "core/schema/handling_and_storage.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions);
VORMELL_INSTANTIATE_RECORD(vormell::schema::HandlingAndStorageSafeHandling);
VORMELL_INSTANTIATE_RECORD(vormell::schema::HandlingAndStorageStorageConditionsForSafeStorageConditions);
VORMELL_INSTANTIATE_RECORD(vormell::schema::HandlingAndStorageStorageConditionsForSafeStorage);
VORMELL_INSTANTIATE_RECORD(vormell::schema::HandlingAndStorageStorage);
VORMELL_INSTANTIATE_RECORD(vormell::schema::HandlingAndStorage);
