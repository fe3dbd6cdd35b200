/*
 * Maps the caller's language and country codes onto ConvertOptions. It also narrows a test's
 * service address to a plain loopback IPv4 HTTP address with a port. An unknown code leaves its
 * field at the default, Auto or Unset, which later means detect or derive.
 */
#include "core/converter/options.hpp"

#include <variant>

#include "core/base/url.hpp"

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

std::optional<std::string> test_service_base(std::string_view given) {
  const auto url = net::parse_url(given);
  // Only an IPv4 host passes; a host name or any other host form gives null here, and so no
  // address.
  const auto* v4 = url && url->host ? std::get_if<net::Ipv4Address>(&*url->host) : nullptr;
  if (!v4 || url->scheme != "http" || !url->port || !url->username.empty() || !url->password.empty() ||
      !(url->path.empty() || url->path == "/") || url->query || url->fragment || !net::is_loopback_address(*v4))
    return std::nullopt;
  // The address is rebuilt from its parsed parts rather than returned as given, so a trailing "/"
  // is dropped.
  return "http://" + net::to_string(*v4) + ":" + std::to_string(*url->port);
}

}  // namespace vormell::converter
