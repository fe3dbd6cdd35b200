// Section 7 of the data sheet: safe handling with its technical measures,
// and the conditions for safe storage. The key
// `TechnicalMeasuresAndStorageConditions` names a record in the handling
// part and a text in the storage conditions.
#pragma once

#include <optional>
#include <string>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// Technical measures for safe handling, held in a Box under HandlingAndStorageSafeHandling; its
// five fields are repeated by key in the record_of table below, and a field added here has no
// table entry until a matching member line is added there.
struct HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions {
  std::optional<Text> ProtectiveMeasures;
  std::optional<Text> MeasuresToPreventFire;
  std::optional<Text> GeneralOccupationalHygiene;
  std::optional<Text> VentilationCondition;
  // Qualified as schema::AdditionalInfo because this member has the same name as the type; an
  // unqualified use would let the name change meaning within the class once the member is
  // declared, which C++ does not allow.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The first argument is the record's name and each member pairs a key string with a field pointer;
// the compiler checks only the pointers, so a mistyped key or record name still builds.
template <>
inline constexpr auto
    record_of<HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions> =
        record<HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions>(
            "HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions",
            member("ProtectiveMeasures",
                   &HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions::ProtectiveMeasures),
            member("MeasuresToPreventFire",
                   &HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions::MeasuresToPreventFire),
            member("GeneralOccupationalHygiene",
                   &HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions::GeneralOccupationalHygiene),
            member("VentilationCondition",
                   &HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions::VentilationCondition),
            member("AdditionalInfo",
                   &HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions::AdditionalInfo));

struct HandlingAndStorageSafeHandling {
  // A boxed record here, while the same key under ConditionsForSafeStorage is a plain Text; the
  // struct must be declared above, since this member names it.
  Box<HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions>
      TechnicalMeasuresAndStorageConditions;
  std::optional<Text> HandlingPrecautions;
  std::optional<Text> AvoidContact;
  std::optional<Text> HygienicMeasures;
  std::optional<Text> AdditionalProcessingHazards;
  std::optional<Text> FoodHygieneRegulations;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// All seven fields have an entry, each in the default member form; in this file StringOrRecord
// appears only on the Storage record's ConditionsForSafeStorage, not here.
template <>
inline constexpr auto record_of<HandlingAndStorageSafeHandling> =
    record<HandlingAndStorageSafeHandling>("HandlingAndStorageSafeHandling",
        member("TechnicalMeasuresAndStorageConditions",
               &HandlingAndStorageSafeHandling::TechnicalMeasuresAndStorageConditions),
        member("HandlingPrecautions", &HandlingAndStorageSafeHandling::HandlingPrecautions),
        member("AvoidContact", &HandlingAndStorageSafeHandling::AvoidContact),
        member("HygienicMeasures", &HandlingAndStorageSafeHandling::HygienicMeasures),
        member("AdditionalProcessingHazards",
               &HandlingAndStorageSafeHandling::AdditionalProcessingHazards),
        member("FoodHygieneRegulations", &HandlingAndStorageSafeHandling::FoodHygieneRegulations),
        member("AdditionalInfo", &HandlingAndStorageSafeHandling::AdditionalInfo));

// The two storage-condition records are read through the tolerant member
// that holds them, from the member's whole value, on both routes.
struct HandlingAndStorageStorageConditionsForSafeStorageConditions {
  std::optional<Text> MaximumStoragePeriod;
  std::optional<Text> StorageTemperature;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Within this file it is reached only through the Conditions member of the record below, itself
// inside ConditionsForSafeStorage.
template <>
inline constexpr auto record_of<HandlingAndStorageStorageConditionsForSafeStorageConditions> =
    record<HandlingAndStorageStorageConditionsForSafeStorageConditions>(
        "HandlingAndStorageStorageConditionsForSafeStorageConditions",
        member("MaximumStoragePeriod",
               &HandlingAndStorageStorageConditionsForSafeStorageConditions::MaximumStoragePeriod),
        member("StorageTemperature",
               &HandlingAndStorageStorageConditionsForSafeStorageConditions::StorageTemperature),
        member("AdditionalInfo",
               &HandlingAndStorageStorageConditionsForSafeStorageConditions::AdditionalInfo));

// A plain sentence given for the conditions becomes the first member.
struct HandlingAndStorageStorageConditionsForSafeStorage {
  // Text rather than a record: a different type from SafeHandling's member of the same key, so
  // code handling both must not assume one type.
  std::optional<Text> TechnicalMeasuresAndStorageConditions;
  std::optional<Text> ConditionsToAvoid;
  // Boxed nested record holding MaximumStoragePeriod and StorageTemperature, declared just above
  // so the name is known here.
  Box<HandlingAndStorageStorageConditionsForSafeStorageConditions> Conditions;
  std::optional<Text> StoragePrecautions;
};
template <>
inline constexpr auto record_of<HandlingAndStorageStorageConditionsForSafeStorage> =
    record<HandlingAndStorageStorageConditionsForSafeStorage>(
        "HandlingAndStorageStorageConditionsForSafeStorage",
        member("TechnicalMeasuresAndStorageConditions",
               &HandlingAndStorageStorageConditionsForSafeStorage::TechnicalMeasuresAndStorageConditions),
        member("ConditionsToAvoid", &HandlingAndStorageStorageConditionsForSafeStorage::ConditionsToAvoid),
        member("Conditions", &HandlingAndStorageStorageConditionsForSafeStorage::Conditions),
        member("StoragePrecautions",
               &HandlingAndStorageStorageConditionsForSafeStorage::StoragePrecautions));

// Storage part of section 7: the safe-storage conditions as a boxed record plus three texts and
// AdditionalInfo.
struct HandlingAndStorageStorage {
  Box<HandlingAndStorageStorageConditionsForSafeStorage> ConditionsForSafeStorage;
  std::optional<Text> PackagingContainer;
  std::optional<Text> SpecificEndUses;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// ConditionsForSafeStorage is the only member given the StringOrRecord policy, set as an explicit
// template argument to member; the other three take the default.
template <>
inline constexpr auto record_of<HandlingAndStorageStorage> =
    record<HandlingAndStorageStorage>("HandlingAndStorageStorage",
        member<StringOrRecord>("ConditionsForSafeStorage",
                               &HandlingAndStorageStorage::ConditionsForSafeStorage),
        member("PackagingContainer", &HandlingAndStorageStorage::PackagingContainer),
        member("SpecificEndUses", &HandlingAndStorageStorage::SpecificEndUses),
        member("AdditionalInfo", &HandlingAndStorageStorage::AdditionalInfo));

// Root record of section 7, holding the two boxed parts; it declares no AdditionalInfo of its own,
// unlike every record beneath it except ConditionsForSafeStorage.
struct HandlingAndStorage {
  Box<HandlingAndStorageSafeHandling> SafeHandling;
  Box<HandlingAndStorageStorage> Storage;
};
template <>
inline constexpr auto record_of<HandlingAndStorage> =
    record<HandlingAndStorage>("HandlingAndStorage",
        member("SafeHandling", &HandlingAndStorage::SafeHandling),
        member("Storage", &HandlingAndStorage::Storage));

// The records of this file, each named once: the list declares their
// readers and writers here and handling_and_storage.cpp compiles them.
#define VORMELL_HANDLING_AND_STORAGE_RECORDS(X) \
  X(HandlingAndStorageSafeHandlingTechnicalMeasuresAndStorageConditions) \
  X(HandlingAndStorageSafeHandling) \
  X(HandlingAndStorageStorageConditionsForSafeStorageConditions) \
  X(HandlingAndStorageStorageConditionsForSafeStorage) \
  X(HandlingAndStorageStorage) \
  X(HandlingAndStorage)
// Expands VORMELL_EXTERN_RECORD once per listed record, six in all; the .cpp expands the same
// list, so a record left off it is neither declared here nor compiled there.
VORMELL_HANDLING_AND_STORAGE_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
