#include <gtest/gtest.h>

#include "core/converter/options.hpp"

namespace vormell::converter {
namespace {

using L = SourceLanguage;
using C = TargetCountry;

TEST(ParseOptionCodes, LanguageCodesAreExactAndCaseSensitive) {
  const struct {
    std::optional<std::string> code;
    L lang;
  } cases[] = {
      {"ja", L::Japanese}, {"en", L::English}, {"zh-cn", L::SimplifiedChinese},
      {"zh-tw", L::TraditionalChinese}, {std::nullopt, L::Auto}, {"JA", L::Auto},
      {"zh-CN", L::Auto}, {"zh-TW", L::Auto}, {"", L::Auto}, {"japanese", L::Auto},
      {" ja", L::Auto}, {"ja ", L::Auto}, {"zh", L::Auto}, {"jp", L::Auto},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_option_codes(c.code, std::nullopt, 1, false).lang, c.lang)
        << c.code.value_or("(absent)");
}

TEST(ParseOptionCodes, CountryCodesAreExactAndCaseSensitive) {
  const struct {
    std::optional<std::string> code;
    C country;
  } cases[] = {
      {"jp", C::Japan}, {"cn", C::China}, {"tw", C::Taiwan}, {"kr", C::Korea},
      {std::nullopt, C::Unset}, {"KR", C::Unset}, {"JP", C::Unset}, {"", C::Unset},
      {"us", C::Unset}, {"ja", C::Unset}, {"kr\n", C::Unset},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_option_codes(std::nullopt, c.code, 1, false).country, c.country)
        << c.code.value_or("(absent)");
}

TEST(ParseOptionCodes, MaxCharsAndCorrectPassUnchanged) {
  for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{80000}, UINT64_MAX}) {
    const auto o = parse_option_codes(std::nullopt, std::nullopt, n, true);
    EXPECT_EQ(o.max_chars, n);
    EXPECT_TRUE(o.correct);
  }
  EXPECT_FALSE(parse_option_codes("en", "kr", 5, false).correct);
}

TEST(TestServiceBase, TakesOnlyALoopbackHttpAddressWithAPort) {
  const struct {
    const char* given;
    std::optional<std::string> base;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://127.1.2.3:1", "http://127.1.2.3:1"},
      {"HTTP://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://0x7f.1:8080", "http://127.0.0.1:8080"},  // the parser's plain form goes on, not the text
      {"http://127.0.0.1", std::nullopt},                // no port
      {"http://127.0.0.1:80", std::nullopt},             // the scheme's own port, as good as none
      {"https://127.0.0.1:8080", std::nullopt},
      {"http://localhost:8080", std::nullopt},
      {"http://10.0.0.1:8080", std::nullopt},
      {"http://192.0.2.1:8080", std::nullopt},
      {"http://[::1]:8080", std::nullopt},
      {"http://example.com:8080", std::nullopt},
      {"http://user@127.0.0.1:8080", std::nullopt},
      {"http://u:p@127.0.0.1:8080", std::nullopt},
      {"http://127.0.0.1:8080/v1", std::nullopt},
      {"http://127.0.0.1:8080/?q", std::nullopt},
      {"http://127.0.0.1:8080/#f", std::nullopt},
      {"127.0.0.1:8080", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(test_service_base(c.given), c.base) << c.given;
}

}  // namespace
}  // namespace vormell::converter
