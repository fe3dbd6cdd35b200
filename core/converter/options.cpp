#include "core/converter/options.hpp"

namespace vormell::converter {

ConvertOptions parse_option_codes(const std::optional<std::string>& lang,
                                  const std::optional<std::string>& country,
                                  std::uint64_t max_chars, bool correct) {
  ConvertOptions options;
  options.max_chars = max_chars;
  options.correct = correct;
  if (lang) {
    if (*lang == "ja") options.lang = SourceLanguage::Japanese;
    else if (*lang == "en") options.lang = SourceLanguage::English;
    else if (*lang == "zh-cn") options.lang = SourceLanguage::SimplifiedChinese;
    else if (*lang == "zh-tw") options.lang = SourceLanguage::TraditionalChinese;
  }
  if (country) {
    if (*country == "jp") options.country = TargetCountry::Japan;
    else if (*country == "cn") options.country = TargetCountry::China;
    else if (*country == "tw") options.country = TargetCountry::Taiwan;
    else if (*country == "kr") options.country = TargetCountry::Korea;
  }
  return options;
}

}  // namespace vormell::converter
