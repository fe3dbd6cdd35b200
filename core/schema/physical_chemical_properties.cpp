// The section record and its blocks; the measured values are compiled in
// physical_chemical_measurements.cpp, which keeps each file's build short.
#include "core/schema/physical_chemical_properties.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesExplosionLimit);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesDensities);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesOtherPhysicalChemicalProperty);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesParticleSizeItemName);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesBoilingPointRelated);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesMeltingPointRelated);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesDynamicViscosity);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesSolubilitiesOtherSolubility);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesSolubilities);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesBasePhysicalChemicalPropertiesOdourThreshold);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesBasePhysicalChemicalProperties);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalPropertiesParticleSize);
VORMELL_INSTANTIATE_RECORD(vormell::schema::PhysicalChemicalProperties);
