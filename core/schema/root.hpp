// The data sheet: its header and its sixteen sections.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/cursor.hpp"
#include "core/schema/accidental_release_measures.hpp"
#include "core/schema/composition.hpp"
#include "core/schema/disposal_considerations.hpp"
#include "core/schema/ecological_information.hpp"
#include "core/schema/exposure_control.hpp"
#include "core/schema/fire_fighting_measures.hpp"
#include "core/schema/first_aid_measures.hpp"
#include "core/schema/handling_and_storage.hpp"
#include "core/schema/hazard_identification.hpp"
#include "core/schema/identification.hpp"
#include "core/schema/other_information.hpp"
#include "core/schema/physical_chemical_properties.hpp"
#include "core/schema/record.hpp"
#include "core/schema/regulatory_information.hpp"
#include "core/schema/shared.hpp"
#include "core/schema/stability_reactivity.hpp"
#include "core/schema/toxicological_information.hpp"
#include "core/schema/transport_information.hpp"

namespace vormell::schema {

// The sheet's header. The issue date is one text, while the revision date and the version numbers
// are text lists, so a sheet can carry several of each.
struct Datasheet {
  std::optional<Text> IssueDate;
  std::optional<TextList> RevisionDate;
  std::optional<TextList> VersionNo;
  std::optional<TextList> JISVersionNo;
  // The JSON key is SDS-SchemaVersionNo, with a hyphen that no C++ name can hold; the table below
  // maps that key to this field.
  std::optional<Text> SDS_SchemaVersionNo;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Of all the keys in this table, only SDS-SchemaVersionNo differs from its field's name, so
// searching for the key will not find the field by name.
template <>
inline constexpr auto record_of<Datasheet> = record<Datasheet>(
    "Datasheet", member("IssueDate", &Datasheet::IssueDate),
    member("RevisionDate", &Datasheet::RevisionDate), member("VersionNo", &Datasheet::VersionNo),
    member("JISVersionNo", &Datasheet::JISVersionNo),
    member("SDS-SchemaVersionNo", &Datasheet::SDS_SchemaVersionNo),
    member("AdditionalInfo", &Datasheet::AdditionalInfo));

// Each section hangs off this root under its own key. All are boxed records except sections 11 and
// 12, which are optional lists, so a sheet may hold several toxicological and ecological records
// or none.
struct SdsRoot {
  Box<schema::Datasheet> Datasheet;
  Box<schema::Identification> Identification;
  Box<schema::HazardIdentification> HazardIdentification;
  Box<schema::Composition> Composition;
  Box<schema::FirstAidMeasures> FirstAidMeasures;
  Box<schema::FireFightingMeasures> FireFightingMeasures;
  Box<schema::AccidentalReleaseMeasures> AccidentalReleaseMeasures;
  Box<schema::HandlingAndStorage> HandlingAndStorage;
  Box<schema::ExposureControlPersonalProtection> ExposureControlPersonalProtection;
  Box<schema::PhysicalChemicalProperties> PhysicalChemicalProperties;
  Box<schema::StabilityReactivity> StabilityReactivity;
  // nullopt and an empty list are distinct values here, and code that walks these records must
  // handle both.
  std::optional<std::vector<schema::ToxicologicalInformation>> ToxicologicalInformation;
  std::optional<std::vector<schema::EcologicalInformation>> EcologicalInformation;
  Box<schema::DisposalConsiderations> DisposalConsiderations;
  Box<schema::TransportInformation> TransportInformation;
  Box<schema::RegulatoryInformation> RegulatoryInformation;
  Box<schema::OtherInformation> OtherInformation;
};
// The keys follow section order, header first, and each one matches its field's name except the
// hyphenated schema version key.
template <>
inline constexpr auto record_of<SdsRoot> = record<SdsRoot>(
    "SdsRoot", member("Datasheet", &SdsRoot::Datasheet),
    member("Identification", &SdsRoot::Identification),
    member("HazardIdentification", &SdsRoot::HazardIdentification),
    member("Composition", &SdsRoot::Composition),
    member("FirstAidMeasures", &SdsRoot::FirstAidMeasures),
    member("FireFightingMeasures", &SdsRoot::FireFightingMeasures),
    member("AccidentalReleaseMeasures", &SdsRoot::AccidentalReleaseMeasures),
    member("HandlingAndStorage", &SdsRoot::HandlingAndStorage),
    member("ExposureControlPersonalProtection", &SdsRoot::ExposureControlPersonalProtection),
    member("PhysicalChemicalProperties", &SdsRoot::PhysicalChemicalProperties),
    member("StabilityReactivity", &SdsRoot::StabilityReactivity),
    member("ToxicologicalInformation", &SdsRoot::ToxicologicalInformation),
    member("EcologicalInformation", &SdsRoot::EcologicalInformation),
    member("DisposalConsiderations", &SdsRoot::DisposalConsiderations),
    member("TransportInformation", &SdsRoot::TransportInformation),
    member("RegulatoryInformation", &SdsRoot::RegulatoryInformation),
    member("OtherInformation", &SdsRoot::OtherInformation));

// A whole JSON text as one data sheet; only blanks may follow it. With
// `arena`, the records' boxed members, texts and lists of texts are kept
// there; it must outlive them, and nothing of the sheet may be moved out.
[[nodiscard]] JsonResult<SdsRoot> read_sds(std::string_view text, json::Utf8 utf8 = json::Utf8::Check,
                                           Arena* arena = nullptr);

// The records of this file, each named once: the list declares their
// readers and writers here and root.cpp compiles them.
#define VORMELL_ROOT_RECORDS(X) \
  X(Datasheet) \
  X(SdsRoot)
// A record added to this file must also be added to the list above, or it gets no declared reader
// or writer.
VORMELL_ROOT_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
