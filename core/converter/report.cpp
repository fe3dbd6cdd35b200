/*
 * Builds the conversion report from a finished sheet and prints it as JSON. build_report sorts the
 * sixteen sections into populated and empty lists in section order, sets the language code and a
 * standards note, and takes the warnings. report_to_json prints the small members as a tree, then
 * splices in the warnings as pieced text and the optional compliance diff, keeping members in the
 * order they were added.
 */
#include "core/converter/report.hpp"

#include <utility>

#include "core/converter/output.hpp"
#include "core/json/text.hpp"
#include "core/json/value.hpp"
#include "core/json/write.hpp"

namespace vormell::converter {
namespace {

std::string_view language_code(SourceLanguage language) {
  switch (language) {
    case SourceLanguage::English: return "en";
    case SourceLanguage::SimplifiedChinese: return "zh-CN";
    case SourceLanguage::TraditionalChinese: return "zh-TW";
    // Japanese and every other value, Auto included, give "ja".
    default: return "ja";
  }
}

std::string_view standardization_note(SourceLanguage language) {
  switch (language) {
    case SourceLanguage::English: return "Section headings follow GHS Rev.10 / ISO 11014.";
    case SourceLanguage::SimplifiedChinese: return "Section headings follow GB/T 16483-2012.";
    case SourceLanguage::TraditionalChinese: return "Section headings follow CNS 15030.";
    // Japanese and every other value get the JIS note.
    default:
      return "Section headings follow JIS Z 7253:2019. Section 1 uses '化学品及び会社情報' (JIS Z 7253:2019); "
             "older source documents that use '製品及び会社情報' are normalised automatically.";
  }
}

// A boxed section counts as present when it holds a value, even if every field inside it is empty.
template <class T>
bool present(const schema::Box<T>& member) {
  return member.has_value();
}
// The two list sections count only with at least one entry.
template <class T>
bool present(const std::optional<std::vector<T>>& member) {
  return member && !member->empty();
}

// The printer writes an object's entries as they stand; the report's members
// keep their declared order rather than the tree's usual key order.
class Ordered {
 public:
  // Entries are appended, not placed by key, so the printed order is the order of the add calls.
  Ordered& add(std::string key, json::Value value) {
    object_.entries().push_back(json::Entry{std::move(key), std::move(value)});
    return *this;
  }
  json::Value done() { return json::Value(std::move(object_)); }

 private:
  json::Object object_;
};

json::Value texts(const std::vector<std::string>& list) {
  json::Array out;
  for (const std::string& text : list) out.emplace_back(text);
  return json::Value(std::move(out));
}

json::Value diff_value(const ComplianceDiff& diff) {
  json::Array gaps;
  for (const auto& gap : diff.gaps) {
    // Each gap's members come out in this order: section, field, severity, requirement,
    // recommendation.
    gaps.push_back(Ordered()
                       .add("section", json::Value(static_cast<std::uint64_t>(gap.section)))
                       .add("field", gap.field)
                       .add("severity", gap.severity)
                       .add("requirement", gap.requirement)
                       .add("recommendation", gap.recommendation)
                       .done());
  }
  return Ordered()
      .add("target_country", diff.target_country)
      .add("standard", diff.standard)
      .add("gap_count", json::Value(diff.gap_count))
      .add("gaps", json::Value(std::move(gaps)))
      .done();
}

}  // namespace

ConversionReport build_report(const schema::SdsRoot& sheet, SourceLanguage language, bool auto_detected,
                              Warnings warnings) {
  ConversionReport report;
  // Each section name goes into exactly one of the two lists, so together they always name all
  // sixteen sections.
  const auto sort = [&](std::string_view name, bool is_present) {
    (is_present ? report.populated_sections : report.empty_sections).emplace_back(name);
  };
  sort("Identification", present(sheet.Identification));
  sort("HazardIdentification", present(sheet.HazardIdentification));
  sort("Composition", present(sheet.Composition));
  sort("FirstAidMeasures", present(sheet.FirstAidMeasures));
  sort("FireFightingMeasures", present(sheet.FireFightingMeasures));
  sort("AccidentalReleaseMeasures", present(sheet.AccidentalReleaseMeasures));
  sort("HandlingAndStorage", present(sheet.HandlingAndStorage));
  sort("ExposureControlPersonalProtection", present(sheet.ExposureControlPersonalProtection));
  sort("PhysicalChemicalProperties", present(sheet.PhysicalChemicalProperties));
  sort("StabilityReactivity", present(sheet.StabilityReactivity));
  sort("ToxicologicalInformation", present(sheet.ToxicologicalInformation));
  sort("EcologicalInformation", present(sheet.EcologicalInformation));
  sort("DisposalConsiderations", present(sheet.DisposalConsiderations));
  sort("TransportInformation", present(sheet.TransportInformation));
  sort("RegulatoryInformation", present(sheet.RegulatoryInformation));
  sort("OtherInformation", present(sheet.OtherInformation));
  report.source_language = language_code(language);
  report.language_auto_detected = auto_detected;
  report.standardization_notes.emplace_back(standardization_note(language));
  report.warnings = std::move(warnings);
  return report;
}

// Each warning becomes one quoted JSON string; false when cancelled, with the text written so far
// left in out.
bool append_texts_json(PiecedText& out, const Warnings& list, std::size_t depth) {
  return append_printed_array(out, list.size(), depth,
                              [&](std::string& text, std::size_t i) { json::append_quoted(text, list[i]); });
}

Result<PiecedText> report_to_json(const ConversionReport& report) {
  // The warnings, which may be millions, are written straight as text: a
  // tree of them would hold each one again. The rest is printed as a tree,
  // the warnings' member set in between in the printer's layout.
  Ordered head;
  head.add("source_language", report.source_language)
      .add("language_auto_detected", report.language_auto_detected)
      .add("populated_sections", texts(report.populated_sections))
      .add("empty_sections", texts(report.empty_sections))
      .add("standardization_notes", texts(report.standardization_notes));
  // head always has five members, so the text is never "{}" and ends in "\n}" with no line feed
  // after it.
  std::string start = to_pretty_json(head.done());
  // Dropping the closing "\n}" leaves the last member open, so further members can follow after a
  // comma.
  start.resize(start.size() - 2);  // its "\n}"
  PiecedText out;
  out.append(start);
  // Two spaces match depth one in append_texts_json, so the spliced array lines up with the tree's
  // members.
  out.append(",\n  \"warnings\": ");
  // A cancelled print gives the error, not a report whose warnings stopped short.
  if (!append_texts_json(out, report.warnings, 1)) return fail(ConvertError::cancelled());
  if (report.compliance_diff) {
    std::string diff = ",\n  \"compliance_diff\": ";
    // Written at depth 1, so its nested lines carry the same indent as the members before it.
    json::write_pretty(diff_value(*report.compliance_diff), diff, 1);
    out.append(diff);
  }
  // Closes the object that the cut tree text left open.
  out.append("\n}");
  return out;
}

}  // namespace vormell::converter
