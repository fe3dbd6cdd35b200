/*
 * These tests run `convert_page` end to end against a local HTTP server and a fake model service.
 * `Page` serves one HTML page and answers the model's group A request with a fixed JSON reply and
 * any other request with `{}`. The tests check the resulting sheet, the warnings and which
 * requests reached the model. They also check the error texts that end the route on an empty page,
 * a page cut to nothing, or an HTTP error status.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <string>
#include <vector>

#include "core/converter/pipeline.hpp"
#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/root.hpp"
#include "tests/support/http_server.hpp"
#include "tests/unit/llm_test_support.hpp"
#include "tests/support/shown.hpp"

namespace vormell::converter {
namespace {

using test::FakeLlmService;
using test::HttpServer;
using test::LlmReply;
using test::LlmRequest;
using test::html_reply;
using test::openai_body;

// A page reached through the fetch's test seam, and a model that answers
// group A with `group_a` and group B with nothing.
struct Page {
  // The members are built in declaration order, and `client` is made from `model`, so `model` must
  // stay declared before `client`.
  HttpServer server;
  FakeLlmService model;
  llm::LlmClient client;

  // Both lambdas capture their strings by value, so the server and the model do not depend on the
  // constructor's arguments after it returns.
  Page(std::string html, std::string group_a)
      : server([html](const std::string&) { return html_reply(html); }),
        model([group_a](const LlmRequest& r, std::size_t) {
          // A request counts as group A when its body contains `sections: Datasheet,`; every other
          // request gets `{}`.
          const bool a = r.body.find("sections: Datasheet,") != std::string::npos;
          return LlmReply{200, openai_body(a ? group_a : "{}")};
        }),
        client(llm::testing::client_for(model, "local")) {}

  Result<PageConversion> convert(ConvertOptions options = {}) {
    // One static fetcher, built on first use, serves every `Page` conversion.
    static const http::Client fetcher(http::ClientSettings{std::chrono::seconds(30), {}}, "page test client");
    // The URL points at the local server, and every path returns the same page.
    return convert_page(server.url("/sds.html"), client, options, extractor::FetchPolicy{true, &fetcher, {}});
  }
};

constexpr const char* kEnglishPage =
    "<html><body><h1>Safety Data Sheet</h1><p>Product name: Test liquid containing ethanol and water.</p>"
    "<p>Ethanol 64-17-5 and water 7732-18-5.</p></body></html>";
// The model's group A reply, holding the page's two CAS numbers joined in one `FullText` string.
constexpr const char* kJoinedCas =
    R"({"Composition":{"CompositionAndConcentration":[{"SubstanceIdentifiers":{"SubstanceIdentity":)"
    R"({"CASno":{"FullText":["64-17-5, 7732-18-5"]}}}}]}})";

// The returned text is the compact JSON of the written sheet's `Composition` member, or an empty
// string when the tree has none.
std::string composition_of(const schema::SdsRoot& sheet) {
  auto tree = schema::write(sheet);
  const json::Value* composition = tree.as_object().find("Composition");
  return composition ? json::to_compact(*composition) : "";
}

TEST(ConvertPage, IsTheShorterRoadWithoutFixUpsOrSourceCheck) {
  Page page(kEnglishPage, kJoinedCas);
  auto result = page.convert();
  // The joined CAS text coming back unsplit shows this route skips the fix-ups. Every warning is
  // checked for the `[SourceVerify]` and `[PubChem]` prefixes.
  ASSERT_TRUE(result) << result.error().message();
  // The joined numbers stay joined, and no section 2 is made up.
  EXPECT_EQ(composition_of(result->sheet),
            R"({"CompositionAndConcentration":[{"SubstanceIdentifiers":{"SubstanceIdentity":)"
            R"({"CASno":{"FullText":["64-17-5, 7732-18-5"]}}}}]})");
  EXPECT_FALSE(result->sheet.HazardIdentification);
  const auto& w = result->warnings;
  // Group B was answered with `{}`, so section 2 is absent and named in a warning instead of being
  // filled.
  EXPECT_NE(std::ranges::find(w, "Section 2 (HazardIdentification): section not extracted — check source document."),
            w.end());
  for (const auto& text : w) {
    EXPECT_FALSE(text.starts_with("[SourceVerify]")) << text;
    EXPECT_FALSE(text.starts_with("[PubChem]")) << text;
  }
  // Both groups were asked, with the page's text.
  const auto requests = page.model.requests();
  // One request per group. The first one carries the page text, which shows the extracted text
  // reached the model.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].body.find("Product name: Test liquid"), std::string::npos);
}

// The same page is converted twice on one `Page`. With China chosen, the warnings start with the
// plain run's list, element for element, and then go on with more.
TEST(ConvertPage, TheCountryRulesFollowTheWarningsOfTheValidator) {
  // English text gives no country; an explicit one brings its rules after the
  // validator's texts.
  Page english(kEnglishPage, kJoinedCas);
  auto plain = english.convert();
  ASSERT_TRUE(plain) << plain.error().message();
  ConvertOptions china;
  china.country = TargetCountry::China;
  auto ruled = english.convert(china);
  ASSERT_TRUE(ruled) << ruled.error().message();
  ASSERT_GT(ruled->warnings.size(), plain->warnings.size());
  EXPECT_TRUE(std::equal(plain->warnings.begin(), plain->warnings.end(), ruled->warnings.begin()));
}

// Both cases fail before any model call: the script-only page has no readable text, and `max_chars
// = 0` cuts the text of a valid page to nothing. Both give the same message.
TEST(ConvertPage, FailuresEndTheRoadWithTheirTexts) {
  const struct {
    const char* name;
    std::string html;
    ConvertOptions options;
    const char* error;
  } cases[] = {
      {"empty page", "<html><body><script>render()</script></body></html>", {},
       "Extraction failed: No text extracted from URL — page may be empty or JavaScript-rendered"},
      {"cut to nothing", kEnglishPage, ConvertOptions{.max_chars = 0},
       "Extraction failed: No text extracted from URL — page may be empty or JavaScript-rendered"},
  };
  for (const auto& c : cases) {
    Page page(c.html, kJoinedCas);
    auto result = page.convert(c.options);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.error) << c.name;
    EXPECT_TRUE(page.model.requests().empty()) << c.name;
  }
}

TEST(ConvertPage, AnErrorPageIsNoDataSheet) {
  // The 404 page holds readable text, so it is the status alone that makes the fetch fail.
  HttpServer server([](const std::string&) { return html_reply("<p>Not here, but plenty of text to read.</p>", "404 Not Found"); });
  FakeLlmService model([](const LlmRequest&, std::size_t) { return LlmReply{200, openai_body("{}")}; });
  const http::Client fetcher(http::ClientSettings{std::chrono::seconds(30), {}}, "page test client");
  auto result = convert_page(server.url("/gone"), llm::testing::client_for(model, "local"), {},
                             extractor::FetchPolicy{true, &fetcher, {}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "Extraction failed: HTTP GET failed: status 404");
  // No request reached the model, so the route stops at extraction.
  EXPECT_TRUE(model.requests().empty());
}

}  // namespace
}  // namespace vormell::converter
