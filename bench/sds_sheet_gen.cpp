// Writes a data sheet made from the record tables themselves: every member
// of every record filled, so a member added to a table is in the sheet with
// no other change. The benchmarks read it (bench/sds_sheet.py scales it to
// the size they ask for) and the unit tests read it back on both routes.
//
// Texts come from a few words, Japanese and English, as a real sheet mixes
// them. The values the validator looks at are real ones (H- and P-codes,
// CAS numbers with their right check digits, dates, concentrations in
// percent), so the sheet gives few findings, as a real one does.
//
// Usage: sds_sheet_gen [--substances N] [--seed S] [--output FILE]
// The composition holds N substances (default 2), and the two per-substance
// sections one record per ten of them (at least one).
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json/text.hpp"
#include "core/schema/root.hpp"

namespace {

using namespace vormell::schema;

constexpr std::string_view kWords[] = {"保護手袋を着用すること", "wash thoroughly", "換気の良い場所で使用すること",
                                       "keep away from heat", "吸入した場合", "remove contaminated clothing",
                                       "データなし", "not classified", "区分2", "see section 8"};
constexpr std::string_view kHazardCodes[] = {"H225", "H319", "H336", "H373"};
constexpr std::string_view kPrecautionaryCodes[] = {"P210", "P233", "P240", "P280", "P303+P361+P353",
                                                    "P305+P351+P338", "P403+P235", "P501"};
constexpr std::string_view kPictograms[] = {"GHS02", "GHS07", "GHS08"};

template <class T>
struct ListOf : std::false_type {};
template <class T>
struct ListOf<std::vector<T>> : std::true_type {
  using element = T;
};

Text make_text(std::string_view s) { return Text(s); }

// Writes the sheet's JSON text straight from the tables, member by member in
// table order, as the compact writer gives it. (Filling the structs instead
// made this file's compile instantiate and optimise every record's special
// members: over 600 MB.)
class Sheet {
 public:
  Sheet(std::size_t substances, unsigned seed) : substances_(substances), random_(seed) {}

  template <class R>
  void record(std::string& out) {
    const std::string_view name = record_of<R>.name;
    out += '{';
    bool first = true;
    for_each_member<R>([&](auto, const auto& m) {
      using F = typename std::remove_cvref_t<decltype(m)>::value_type;
      if (!first) out += ',';
      first = false;
      vormell::json::append_quoted(out, m.key);
      out += ':';
      member<F>(out, name, m.key);
    });
    out += '}';
  }

 private:
  template <class F>
  void member(std::string& out, std::string_view record, std::string_view key) {
    if constexpr (std::is_same_v<F, Text>) {
      vormell::json::append_quoted(out, text(record, key));
    } else if constexpr (std::is_same_v<F, TextList>) {
      out += '[';
      bool first = true;
      for (const Text& t : texts(record, key)) {
        if (!first) out += ',';
        first = false;
        vormell::json::append_quoted(out, t);
      }
      out += ']';
    } else if constexpr (std::is_same_v<F, bool>) {
      out += key == "isPresent" ? "true" : "false";
    } else if constexpr (std::is_same_v<F, std::int64_t>) {
      out += std::to_string(between(1, 100));
    } else if constexpr (std::is_same_v<F, double>) {
      vormell::json::append_float(out, number(key));
    } else if constexpr (ListOf<F>::value) {
      out += '[';
      for (std::size_t n = entries(record, key), i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        this->record<typename ListOf<F>::element>(out);
      }
      out += ']';
    } else {
      this->record<F>(out);
    }
  }

  // How many records a list holds: the composition grows the sheet, the
  // per-substance sections follow it, every other list has one or a few.
  std::size_t entries(std::string_view record, std::string_view key) const {
    if (key == "CompositionAndConcentration") return substances_;
    if (record == "SdsRoot") return substances_ / 10 > 0 ? substances_ / 10 : 1;
    if (key == "SubstancesAndConcentration") return 3;
    if (key == "HazardStatement") return std::size(kHazardCodes);
    return 1;
  }

  Text text(std::string_view record, std::string_view key) {
    if (key.ends_with("Date")) return "2024-04-01";
    if (key == "HazardStatementCode") return Text(kHazardCodes[hazard_++ % std::size(kHazardCodes)]);
    if (key == "PrecautionaryStatementCode") {
      return Text(kPrecautionaryCodes[precautionary_++ % std::size(kPrecautionaryCodes)]);
    }
    if (key == "SignalWord") return "危険";
    if (key == "TradeNameJP") return "イソブタノール系洗浄剤";
    if (key == "TradeNameEN") return "Isobutanol cleaner";
    if (key == "Unit") return record.ends_with("Concentration") || record == "NumericRangeWithUnitAndQualifier" ? "%" : "mg/L";
    if (key == "ValueSymbol") return ">=";
    if (key == "UnNo") return "UN1212";
    if (key == "ItemName") return make_text("note " + std::to_string(serial_++));
    if (record.ends_with("CASno")) return cas();
    Text out;
    for (int n = static_cast<int>(between(2, 6)); n > 0; --n) {
      if (!out.empty()) out += ' ';
      out += kWords[between(0, std::size(kWords) - 1)];
    }
    return out;
  }

  TextList texts(std::string_view record, std::string_view key) {
    TextList out;
    if (key == "HazardPictogram") {
      out.assign(std::begin(kPictograms), std::end(kPictograms));
    } else if (key.ends_with("Date")) {
      out = {"2024-05-01"};
    } else if (record.ends_with("CASno")) {
      out = {cas()};
    } else if (record == "AdditionalInfo") {
      const std::string n = std::to_string(serial_++);
      out = {make_text("第" + n + "項の補足"), "see section 16"};
    } else if (key == "OtherName") {
      const std::string n = std::to_string(serial_++);
      out = {make_text("alias " + n), make_text("別名" + n)};
    } else {
      out = {text(record, key), text(record, key)};
    }
    return out;
  }

  // Concentrations in percent stay within 0 to 100.
  double number(std::string_view key) {
    if (key == "MolecularWeight") return 74.12;
    const double hundredths = static_cast<double>(between(10, 4000));
    return hundredths / 100;
  }

  // A CAS number with its right check digit.
  Text cas() {
    const std::string digits = std::to_string(between(50, 99999)) + std::to_string(between(10, 99));
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[digits.size() - 1 - i] - '0') * static_cast<int>(i + 1);
    return make_text(digits.substr(0, digits.size() - 2) + "-" + digits.substr(digits.size() - 2) + "-" +
                     std::to_string(sum % 10));
  }

  std::size_t between(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random_);
  }

  std::size_t substances_;
  std::mt19937 random_;
  std::size_t serial_ = 0;
  std::size_t hazard_ = 0;
  std::size_t precautionary_ = 0;
};

bool number_argument(const char* text, std::size_t& out) {
  const std::string_view s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t substances = 2;
  std::size_t seed = 7;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--substances" && has_value && number_argument(argv[i + 1], substances) && substances > 0) {
      ++i;
    } else if (arg == "--seed" && has_value && number_argument(argv[i + 1], seed)) {
      ++i;
    } else if (arg == "--output" && has_value) {
      output = argv[++i];
    } else {
      std::fprintf(stderr, "usage: sds_sheet_gen [--substances N] [--seed S] [--output FILE]\n");
      return 2;
    }
  }
  std::string made;
  Sheet(substances, static_cast<unsigned>(seed)).record<SdsRoot>(made);
  // Read back and written by the record code itself: what the readers and
  // writers give, and a member they would lose is an error here.
  auto sheet = read_sds(made);
  if (!sheet) {
    std::fprintf(stderr, "sds_sheet_gen: the sheet does not read: %s\n", sheet.error().text().c_str());
    return 1;
  }
  std::string text;
  write(*sheet, text);
  if (text != made) {
    std::fprintf(stderr, "sds_sheet_gen: the sheet read and written again is not the sheet made\n");
    return 1;
  }
  text += '\n';
  std::FILE* out = output ? std::fopen(output, "wb") : stdout;
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || (output && std::fclose(out) != 0)) {
    std::perror(output ? output : "stdout");
    return 1;
  }
  return 0;
}
