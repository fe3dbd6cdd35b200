// Section 14 of the data sheet: transport under international and domestic
// regulations.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schema/record.hpp"
#include "core/schema/shared.hpp"

namespace vormell::schema {

// One regulation under which the product travels. Its FullText is one text;
// an array of lines is joined.
struct TransportInformationInternationalRegulationsRegulationName {
  // Every leaf here is an optional Text, so an absent key and a present one stay apart; only
  // FullText below is read through a conversion.
  std::optional<Text> TransportationType;
  std::optional<Text> FullText;
  std::optional<Text> UnNo;
  std::optional<Text> ProperShippingName;
  std::optional<Text> DangerReleasingSubstance;
  std::optional<Text> PackingGroup;
  std::optional<Text> SubsidiaryRisk;
  // The type is written schema::AdditionalInfo because the member declared here takes the same
  // name, and a class may not change what a name it has already used means; each record in this
  // file qualifies it the same way.
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Pairs each JSON key, spelled like its field, with the member it fills; FullText is the only
// entry given a conversion, JoinedLines.
template <>
inline constexpr auto record_of<TransportInformationInternationalRegulationsRegulationName> =
    record<TransportInformationInternationalRegulationsRegulationName>(
        "TransportInformationInternationalRegulationsRegulationName",
        member("TransportationType",
               &TransportInformationInternationalRegulationsRegulationName::TransportationType),
        member<JoinedLines>("FullText",
               &TransportInformationInternationalRegulationsRegulationName::FullText),
        member("UnNo", &TransportInformationInternationalRegulationsRegulationName::UnNo),
        member("ProperShippingName",
               &TransportInformationInternationalRegulationsRegulationName::ProperShippingName),
        member("DangerReleasingSubstance",
               &TransportInformationInternationalRegulationsRegulationName::DangerReleasingSubstance),
        member("PackingGroup",
               &TransportInformationInternationalRegulationsRegulationName::PackingGroup),
        member("SubsidiaryRisk",
               &TransportInformationInternationalRegulationsRegulationName::SubsidiaryRisk),
        member("AdditionalInfo",
               &TransportInformationInternationalRegulationsRegulationName::AdditionalInfo));

// One entry of the international list: the regulations it names plus marine-pollutant and
// bulk-transport texts that apply to the entry as a whole.
struct TransportInformationInternationalRegulations {
  // An absent key and an empty array stay distinct through the optional.
  std::optional<std::vector<TransportInformationInternationalRegulationsRegulationName>>
      RegulationName;
  std::optional<Text> MarinePollutant;
  std::optional<Text> TransportInBulkSubstanceName;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// No member here names a conversion; RegulationName holds records of the type above.
template <>
inline constexpr auto record_of<TransportInformationInternationalRegulations> =
    record<TransportInformationInternationalRegulations>(
        "TransportInformationInternationalRegulations",
        member("RegulationName", &TransportInformationInternationalRegulations::RegulationName),
        member("MarinePollutant", &TransportInformationInternationalRegulations::MarinePollutant),
        member("TransportInBulkSubstanceName",
               &TransportInformationInternationalRegulations::TransportInBulkSubstanceName),
        member("AdditionalInfo", &TransportInformationInternationalRegulations::AdditionalInfo));

struct TransportInformationDomesticRegulations {
  std::optional<Text> TransportationType;
  std::optional<Text> LegislationName;
  // Read through JoinedLines as in the international entry, unlike FullText of the note records
  // below, which stays a list.
  std::optional<Text> FullText;
  std::optional<Text> Erg;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// Same pairing of keys and members as the international tables, with FullText again the only
// converted member.
template <>
inline constexpr auto record_of<TransportInformationDomesticRegulations> =
    record<TransportInformationDomesticRegulations>(
        "TransportInformationDomesticRegulations",
        member("TransportationType", &TransportInformationDomesticRegulations::TransportationType),
        member("LegislationName", &TransportInformationDomesticRegulations::LegislationName),
        member<JoinedLines>("FullText", &TransportInformationDomesticRegulations::FullText),
        member("Erg", &TransportInformationDomesticRegulations::Erg),
        member("AdditionalInfo", &TransportInformationDomesticRegulations::AdditionalInfo));

// Special precautions for the user and special provisions: one layout under
// two names. Here FullText is a list of texts; a lone string is one item.
template <class Entry>
struct TransportNoteLayout {
  // Entry is never used in the body: the two tags only make the aliases below distinct types, so
  // each can have its own record_of specialization and record name.
  std::optional<Text> TransportationType;
  // TextList, not Text: transport_note_table reads it with StringOrList, so changing this type
  // means changing that conversion too.
  std::optional<TextList> FullText;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
using TransportInformationSpecialPrecautionUser = TransportNoteLayout<struct PrecautionUserTag>;
using TransportInformationSpecialProvisions = TransportNoteLayout<struct ProvisionsTag>;

// Builds the table shared by both aliases, so their keys and conversions cannot drift apart; only
// the record name passed in differs. It is constexpr so its result can initialize the inline
// constexpr record_of variables.
template <class T>
constexpr auto transport_note_table(std::string_view name) {
  return record<T>(name,
      member("TransportationType", &T::TransportationType),
      member<StringOrList>("FullText", &T::FullText),
      member("AdditionalInfo", &T::AdditionalInfo));
}
// Named after the alias, not the template, so the two records stay distinguishable.
template <>
inline constexpr auto record_of<TransportInformationSpecialPrecautionUser> =
    transport_note_table<TransportInformationSpecialPrecautionUser>(
        "TransportInformationSpecialPrecautionUser");
template <>
inline constexpr auto record_of<TransportInformationSpecialProvisions> =
    transport_note_table<TransportInformationSpecialProvisions>(
        "TransportInformationSpecialProvisions");

// AccidentalReleaseMeasures here is a plain text, not the record of
// section 6 that has the same key in the data sheet.
struct TransportInformation {
  // The four lists hold the records defined above; their keys in the table below match the field
  // names one to one.
  std::optional<std::vector<TransportInformationInternationalRegulations>> InternationalRegulations;
  std::optional<std::vector<TransportInformationDomesticRegulations>> DomesticRegulations;
  std::optional<std::vector<TransportInformationSpecialPrecautionUser>> SpecialPrecautionUser;
  std::optional<std::vector<TransportInformationSpecialProvisions>> SpecialProvisions;
  std::optional<Text> AccidentalReleaseMeasures;
  Box<schema::AdditionalInfo> AdditionalInfo;
};
// The member order here follows the field order of the struct.
template <>
inline constexpr auto record_of<TransportInformation> = record<TransportInformation>(
    "TransportInformation",
    member("InternationalRegulations", &TransportInformation::InternationalRegulations),
    member("DomesticRegulations", &TransportInformation::DomesticRegulations),
    member("SpecialPrecautionUser", &TransportInformation::SpecialPrecautionUser),
    member("SpecialProvisions", &TransportInformation::SpecialProvisions),
    member("AccidentalReleaseMeasures", &TransportInformation::AccidentalReleaseMeasures),
    member("AdditionalInfo", &TransportInformation::AdditionalInfo));

// The records of this file, each named once: the list declares their
// readers and writers here and transport_information.cpp compiles them.
#define VORMELL_TRANSPORT_INFORMATION_RECORDS(X) \
  X(TransportInformationInternationalRegulationsRegulationName) \
  X(TransportInformationInternationalRegulations) \
  X(TransportInformationDomesticRegulations) \
  X(TransportInformationSpecialPrecautionUser) \
  X(TransportInformationSpecialProvisions) \
  X(TransportInformation)
VORMELL_TRANSPORT_INFORMATION_RECORDS(VORMELL_EXTERN_RECORD)

}  // namespace vormell::schema
