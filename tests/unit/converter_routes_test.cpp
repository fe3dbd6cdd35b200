/*
 * Checks how the converter's routes and their inner steps behave when a call is cancelled, and
 * checks the table of temporary-file suffixes taken from a filename. Each cancellation case
 * installs a fresh Cancellation through a CancellationScope. Loopback fakes for the model, a web
 * page and PubChem cancel it from inside their request handlers, reaching it through the shared
 * pointer `call`. A case passes only when the route reports the cancellation itself rather than an
 * error, note, warning or success, and only when the cancellation was really triggered. `kind_of`
 * turns each Result into one text that can be compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/cancel.hpp"
#include "core/base/http.hpp"
#include "core/converter/routes.hpp"
#include "core/corrector/correction.hpp"
#include "core/enrichment/pubchem.hpp"
#include "core/llm/extract.hpp"
#include "core/llm/protocol.hpp"
#include "core/schema/root.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/llm_fake.hpp"
#include "tests/support/scratch_dir.hpp"

namespace vormell::converter {
namespace {

// The table pins the rules by example. Only the last path component counts, so "dir.d/README" has
// no suffix. Trailing "/" or "/." are passed over, so "a.pdf/." gives ".pdf". A name made of a
// leading dot and letters has no suffix (".pdf"), but "..pdf" keeps ".pdf", and "name." gives ".".
// Only ASCII capitals are lowered, so "x.ÄBC" gives ".Äbc".
TEST(TempSuffix, TakesTheLastComponentsExtensionLoweringOnlyAsciiCapitals) {
  const struct {
    const char* filename;
    const char* suffix;
  } cases[] = {
      {"SDS.PDF", ".pdf"},
      {"report.final.docx", ".docx"},
      {"data.tar.gz", ".gz"},
      {"README", ""},
      {".pdf", ""},
      {"", ""},
      {"name.", "."},
      {"dir/sub/a.XLSX", ".xlsx"},
      {"/abs/path/b.Txt", ".txt"},
      {"a.pdf/", ".pdf"},
      {"a.pdf/.", ".pdf"},
      {"dir.d/README", ""},
      {"..", ""},
      {"a/..", ""},
      {"..pdf", ".pdf"},
      {"x.ÄBC", ".Äbc"},
      {"../../etc/passwd.html", ".html"},
  };
  // Streaming the filename names the failing row, since the loop gives no other trace.
  for (const auto& c : cases) EXPECT_EQ(temp_suffix_of(c.filename), c.suffix) << c.filename;
}

// Folds a Result into one text: "a success", "cancelled" for a cancellation, or otherwise the
// error's own message. A failing expectation then shows what came instead of the cancellation.
template <class T>
std::string kind_of(const Result<T>& r) {
  if (r) return "a success";
  return r.error().is_cancelled() ? "cancelled" : r.error().message();
}

// Each route of a cancelled call gives the cancellation, whatever its steps
// made of it and wherever it came: before the call, or while a service or a
// page answers one of its requests (the answer is then given as it stands).
TEST(CancelledRoutes, GiveTheCancellation) {
  const testing::ScratchDir dir;
  // The text carries a CAS number, so the routes have something to extract, correct and enrich.
  const std::string document = "Product name: test liquid containing ethanol 64-17-5 and water.\n";
  const std::string path = dir.write("sds.txt", document);
  // validate_json needs no model, so a cancellation set before the call is the only one it can
  // meet.
  const std::string sheet = R"({"Datasheet": {"VersionNo": ["1", "2"]}})";
  // The model's answer in the correction and PubChem cases. It holds CAS 64-17-5 for the
  // enrichment to look up and code H999, which the correction pass reports as invalid, so both
  // later steps have work that reaches a service.
  const std::string composition =
      R"({"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": {"SubstanceIdentity": )"
      R"({"CASno": {"FullText": ["64-17-5"]}}}}]}, "HazardIdentification": {"HazardLabelling": )"
      R"({"HazardStatement": [{"HazardStatementCode": "H999"}]}}})";
  // Set at the start of each case, before any fake can be reached. The fakes' handlers dereference
  // it, so it must point at the running case's cancellation whenever a request arrives.
  Cancellation* call = nullptr;  // the case's, while it runs
  // The model answers every request with `answer`, and cancels the call at
  // request `cancel_at` (none past the last).
  struct Model {
    int status;
    std::string answer;
    std::size_t cancel_at;
  };
  // With cancel_at 99 the model never cancels; the cases that use it are cancelled before the call
  // starts.
  const Model quiet{200, "{}", 99};
  const struct {
    const char* route;
    bool before;  // cancelled before the call, or by the service during it
    Model model;
    bool correct, enrich;
    // Either convert or other picks the route. Enrich cases run convert_document with a PubChem
    // base URL and ignore convert, as the dispatch below shows.
    std::function<Result<ConversionOutput>(const LlmSettings&, const ConvertOptions&, const std::string&)> convert;
    std::function<std::string()> other;  // a route without the model
  } cases[] = {
      {"extract_text", true, quiet, false, false, {}, [&] { return kind_of(extract_text(path, 80000)); }},
      {"validate_json", true, quiet, false, false, {}, [&] { return kind_of(validate_json(sheet)); }},
      {"validate_json of an unreadable text", true, quiet, false, false, {},
       [&] { return kind_of(validate_json("{} {}")); }},
      {"convert_document", true, quiet, false, false,
       [&](auto& llm, auto& options, auto&) { return convert_document(path, llm, options, false); }, {}},
      {"convert_bytes", true, quiet, false, false,
       [&](auto& llm, auto& options, auto&) { return convert_bytes(document, "sds.txt", llm, options); }, {}},
      {"convert_url", true, quiet, false, false,
       [&](auto& llm, auto& options, auto& page) { return convert_url(page, llm, options); }, {}},
      {"convert_document, while the model answers", false, {200, "{}", 0}, false, false,
       [&](auto& llm, auto& options, auto&) { return convert_document(path, llm, options, false); }, {}},
      {"convert_document, while the model is busy", false, {529, "busy", 0}, false, false,
       [&](auto& llm, auto& options, auto&) { return convert_document(path, llm, options, false); }, {}},
      {"convert_document, while the correction is answered", false, {200, composition, 2}, true, false,
       [&](auto& llm, auto& options, auto&) { return convert_document(path, llm, options, false); }, {}},
      {"convert_document, while PubChem is busy", false, {200, composition, 99}, false, true,
       [&](auto& llm, auto& options, auto&) { return convert_document(path, llm, options, true); }, {}},
      {"convert_bytes, while the model answers", false, {200, "{}", 1}, false, false,
       [&](auto& llm, auto& options, auto&) { return convert_bytes(document, "sds.txt", llm, options); }, {}},
  };
  // Fakes are built afresh for each case, so request indexes start over and no handler outlives
  // the Cancellation it touches.
  for (const auto& c : cases) {
    const Model& m = c.model;
    const test::FakeLlmService model([&](const test::LlmRequest&, std::size_t index) {
      // The cancel happens before the reply is returned. The route therefore receives a complete
      // answer after its call is already cancelled, and it must still give the cancellation.
      if (index == m.cancel_at) call->cancel();
      // Only a 200 is wrapped in an OpenAI-style body; any other status sends `answer` raw, as the
      // 529 "busy" case does.
      return test::LlmReply{m.status, m.status == 200 ? test::openai_body(m.answer) : m.answer};
    });
    // The page fetched by the convert_url case: the same document wrapped in a paragraph.
    const test::HttpServer page([&](const std::string&) { return test::html_reply("<p>" + document + "</p>"); });
    // Only the enrich case reaches this server. It cancels and then answers 429, the status whose
    // look-up would otherwise be repeated.
    const test::HttpServer pubchem([&](const std::string&) {
      call->cancel();
      return test::Reply{"HTTP/1.1 429 Too Many Requests\r\nContent-Length: 0\r\n", ""};
    });
    LlmSettings llm;
    llm.service = llm::find_service("openai");
    llm.service_base = model.base_url();
    ConvertOptions options;
    options.correct = c.correct;
    Cancellation cancellation;
    call = &cancellation;
    // Cases marked `before` start under a cancelled token, so the route must stop without reaching
    // any fake.
    if (c.before) cancellation.cancel();
    // None of the route calls takes the cancellation as an argument; they meet it through this
    // scope. The scope lives until the end of the iteration, so it covers the whole call.
    const CancellationScope scope(&cancellation);
    // Dispatch order: a route without the model comes first. Then the enrich case, which passes
    // the PubChem fake's base URL as an extra argument. Last come the model routes, which get the
    // page's URL.
    const std::string got =
        c.other ? c.other()
        : c.enrich
            ? kind_of(convert_document(path, llm, options, true, "http://127.0.0.1:" + std::to_string(pubchem.port())))
            : kind_of(c.convert(llm, options, page.url("/sds.html")));
    EXPECT_EQ(got, "cancelled") << c.route;
    EXPECT_TRUE(cancellation.cancelled()) << c.route << ": the case never reached its cancellation";
  }
}

// Each layer gives a cancellation that reaches it as the cancellation, never
// as a failure of its own (an HTTP error, a note, a warning) nor as a
// success holding what it had when it stopped.
TEST(CancelledSteps, GiveTheCancellationAsItIs) {
  Cancellation* call = nullptr;  // the case's, while it runs
  // Answers 529 after cancelling, so call_llm would schedule a repeat. The case checks that the
  // wait before that repeat ends with the cancellation.
  const test::FakeLlmService busy([&](const test::LlmRequest&, std::size_t) {
    call->cancel();
    return test::LlmReply{529, "busy"};
  });
  // Cancels and then answers with a well-formed sheet, so extraction must not return the sheet it
  // has just read.
  const test::FakeLlmService answering([&](const test::LlmRequest&, std::size_t) {
    call->cancel();
    return test::LlmReply{200, test::openai_body(R"({"Datasheet": {"VersionNo": ["1"]}})")};
  });
  const test::HttpServer pubchem([&](const std::string&) {
    call->cancel();
    return test::Reply{"HTTP/1.1 429 Too Many Requests\r\nContent-Length: 0\r\n", ""};
  });
  const auto client_of = [](const test::FakeLlmService& fake) {
    return llm::build_llm_client(*llm::find_service("openai"), "sk-test", "model-x", 1024, fake.base_url());
  };
  const std::string base = "http://127.0.0.1:" + std::to_string(pubchem.port());
  // The direct PubChem look-up needs its own HTTP client; the enrichment case receives only
  // settings.
  const http::Client pubchem_client({std::chrono::seconds(10), std::chrono::seconds(10)}, "test client");
  // H999 gives collect_invalid_codes one entry, so the correction pass has a request to make.
  const auto flagged = [] {
    return schema::read_sds(R"({"HazardIdentification": {"HazardLabelling": )"
                            R"({"HazardStatement": [{"HazardStatementCode": "H999"}]}}})").value();
  };
  const auto composition = [] {
    return schema::read_sds(R"({"Composition": {"CompositionAndConcentration": [{"SubstanceIdentifiers": )"
                            R"({"SubstanceIdentity": {"CASno": {"FullText": ["64-17-5"]}}}}]}})").value();
  };
  const struct {
    const char* step;
    std::function<std::string()> run;
  } cases[] = {
      {"a request whose repeat waits", [&] { return kind_of(llm::call_llm(client_of(busy), "s", "u")); }},
      {"a model's answer, read",
       [&] {
         return kind_of(llm::extract_with_llm(client_of(answering), "t", SourceLanguage::Auto, TargetCountry::Unset));
       }},
      {"the correction pass, its request cancelled",
       [&] {
         auto sheet = flagged();
         // The asking function cancels and returns the cancellation error itself. The pass must
         // hand it on rather than turn it into the note it writes for other failed calls.
         return kind_of(corrector::run_correction_pass(sheet, "t", corrector::collect_invalid_codes(sheet),
                                                       [&](std::string_view, std::string_view) -> Result<std::string> {
                                                         call->cancel();
                                                         return fail(ConvertError::cancelled());
                                                       }));
       }},
      {"the correction pass, answered",
       [&] {
         auto sheet = flagged();
         // Without the cancellation, "not a list" would come back as an unreadable answer in a
         // note. Because the call was cancelled first, the pass must give the cancellation
         // instead.
         return kind_of(corrector::run_correction_pass(sheet, "t", corrector::collect_invalid_codes(sheet),
                                                       [&](std::string_view, std::string_view) -> Result<std::string> {
                                                         call->cancel();
                                                         return std::string("not a list");
                                                       }));
       }},
      {"a PubChem look-up whose repeat waits",
       [&] { return kind_of(enrichment::pubchem_lookup(pubchem_client, enrichment::pubchem_settings(base), "64-17-5")); }},
      {"the PubChem enrichment",
       [&] {
         // The enrichment returns only warnings, so here an empty list stands for the cancellation
         // and any warning is reported as the failure.
         const auto warnings = enrichment::enrich_from_pubchem(composition(), enrichment::pubchem_settings(base));
         return warnings.empty() ? std::string("cancelled") : std::string(warnings[0]);
       }},
  };
  for (const auto& c : cases) {
    Cancellation cancellation;
    call = &cancellation;
    // Each case gets a fresh scope, so a cancellation set by one step cannot leak into the next.
    const CancellationScope scope(&cancellation);
    EXPECT_EQ(c.run(), "cancelled") << c.step;
    EXPECT_TRUE(cancellation.cancelled()) << c.step << ": the case never reached its cancellation";
  }
}

}  // namespace
}  // namespace vormell::converter
