/*
 * Tests PubChem look-ups and the enrichment that checks a sheet's composition against them. A
 * loopback HttpServer serves scripted replies and records each request line. pubchem_lookup is
 * exercised reply by reply: status handling, one repeat after a 429, time-outs, body limits and
 * the CAS check made before sending. enrich_from_pubchem runs over composition entries built by
 * sheet_of and entry, with `pubchem` answering by the CAS in the request path from the `known`
 * table. Pauses replace real sleeps: settings_for records each requested pause and reports a
 * cancellation once `allow` is used up.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/log.hpp"
#include "core/enrichment/pubchem.hpp"
#include "core/schema/root.hpp"
#include "tests/support/http_server.hpp"

namespace vormell::enrichment {
namespace {

using test::html_reply;
using test::HttpServer;
using test::Reply;

// The part of each look-up path that follows the CAS number; every request path must end with it.
constexpr std::string_view kPath = "/property/IUPACName,MolecularFormula,CID/JSON";

Reply json_reply(const std::string& body, const std::string& status = "200 OK") {
  return html_reply(body, status, "application/json");
}

// The same fault body is sent under any status. The look-up decides by status alone, so a 404 and
// a 503 differ only there.
Reply status_reply(const std::string& status) {
  return json_reply(R"({"Fault": {"Code": "PUGREST.NotFound", "Message": "No CID found"}})", status);
}

// Reads the request, then closes without a word.
Reply hang_up() {
  Reply r;
  r.close_before_head = true;
  return r;
}

// Announces 100 bytes, sends 10 of them, and closes.
Reply broken_body() { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n", R"({"Property)"}; }

// Wraps the given property objects in a PropertyTable list.
Reply compound(const std::string& members) {
  return json_reply(R"({"PropertyTable": {"Properties": [)" + members + "]}}");
}

// The CAS text of a request line ".../compound/name/{cas}/property/...".
std::string cas_of(const std::string& request) {
  constexpr std::string_view name = "/compound/name/";
  // The CAS text runs from just after "/compound/name/" to the next '/'.
  const std::size_t from = request.find(name) + name.size();
  return request.substr(from, request.find('/', from) - from);
}

// Pauses recorded instead of slept; `allow` of them are let through, the
// rest report a cancelled call.
struct Pauses {
  std::mutex mutex;
  std::vector<long> ms;
  // The largest size_t, so by default every pause is let through.
  std::size_t allow = static_cast<std::size_t>(-1);
};

// The pause function returns true while the count of recorded pauses is at most `allow`; with
// allow 1, the first pause passes and the second reports a cancelled call. The lambda holds the
// shared_ptr, so every copy of the settings keeps the record alive. The mutex serialises access to
// it.
PubChemSettings settings_for(const HttpServer& server, const std::shared_ptr<Pauses>& pauses) {
  return {"http://127.0.0.1:" + std::to_string(server.port()), [pauses](std::chrono::milliseconds d) {
            std::lock_guard lock(pauses->mutex);
            pauses->ms.push_back(static_cast<long>(d.count()));
            return pauses->ms.size() <= pauses->allow;
          }};
}

// Only the total time-out is set; the other client settings keep their defaults.
http::Client client(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  http::ClientSettings s;
  s.total_timeout = timeout;
  return http::Client(s, "test client");
}

// What one look-up gave, as one text.
std::string outcome_of(const Result<std::optional<PubChemProperties>>& r) {
  // The outcome takes one of three shapes: the error text, "not found" for an empty optional, or
  // each property with "-" when absent.
  if (!r) return "error: " + convert_error_message(r.error());
  if (!*r) return "not found";
  const auto& p = **r;
  return "iupac=" + p.iupac_name.value_or("-") + " formula=" + p.molecular_formula.value_or("-") +
         " cid=" + (p.cid ? std::to_string(*p.cid) : "-");
}

// A 429 is repeated once, after a recorded 1000 ms pause; a second 429 is final, and failures on
// the repeat are marked "(retry)". Properties of the wrong JSON type, such as CID 702.0 or "702",
// a negative CID, null or a list, are left out rather than treated as errors. Bodies over 1 MiB,
// bodies without end and broken bodies all fail.
TEST(PubChemLookup, ReadsTheAnswerByItsStatusAndRepeatsA429Once) {
  const struct {
    const char* what;
    std::vector<Reply> replies;  // one per request, in order
    const char* outcome;
    std::size_t requests;
    std::vector<long> pauses;
  } cases[] = {
      {"found",
       {compound(R"({"CID": 702, "MolecularFormula": "C2H6O", "IUPACName": "ethanol"})")},
       "iupac=ethanol formula=C2H6O cid=702", 1, {}},
      {"only the first record counts",
       {compound(R"({"CID": 702, "IUPACName": "ethanol"}, {"CID": 1, "IUPACName": "other"})")},
       "iupac=ethanol formula=- cid=702", 1, {}},
      {"members of another kind are left out",
       {compound(R"({"CID": 702.0, "MolecularFormula": ["C2H6O"], "IUPACName": null})")},
       "iupac=- formula=- cid=-", 1, {}},
      {"a CID given as a text", {compound(R"({"CID": "702", "IUPACName": "ethanol"})")},
       "iupac=ethanol formula=- cid=-", 1, {}},
      {"a negative CID", {compound(R"({"CID": -5})")}, "iupac=- formula=- cid=-", 1, {}},
      {"no property record", {json_reply(R"({"PropertyTable": {"Properties": []}})")}, "iupac=- formula=- cid=-", 1,
       {}},
      {"JSON of another shape", {json_reply("[1, 2]")}, "iupac=- formula=- cid=-", 1, {}},
      {"404 is a number PubChem does not know", {status_reply("404 Not Found")}, "not found", 1, {}},
      {"PubChem's fault", {status_reply("503 Service Unavailable")},
       "error: Extraction failed: PubChem returned HTTP 503 Service Unavailable", 1, {}},
      {"a status without a reason phrase", {status_reply("599 Whatever")},
       "error: Extraction failed: PubChem returned HTTP 599 <unknown status code>", 1, {}},
      {"a redirect is not followed", {status_reply("302 Found")},
       "error: Extraction failed: PubChem returned HTTP 302 Found", 1, {}},
      {"429 then success",
       {status_reply("429 Too Many Requests"), compound(R"({"CID": 962, "IUPACName": "oxidane"})")},
       "iupac=oxidane formula=- cid=962", 2, {1000}},
      {"429 then 404", {status_reply("429 Too Many Requests"), status_reply("404 Not Found")}, "not found", 2,
       {1000}},
      {"429 twice", {status_reply("429 Too Many Requests"), status_reply("429 Too Many Requests")},
       "error: Extraction failed: PubChem returned HTTP 429 Too Many Requests", 2, {1000}},
      {"429 then no answer", {status_reply("429 Too Many Requests"), hang_up()},
       "error: Extraction failed: PubChem request failed (retry): ", 2, {1000}},
      {"no answer", {hang_up()}, "error: Extraction failed: PubChem request failed: ", 1, {}},
      {"a body that is not JSON", {html_reply("<html><body>Service busy</body></html>")},
       "error: Extraction failed: PubChem JSON parse failed: expected value at line 1 column 1", 1, {}},
      {"a body past 1 MiB", {json_reply(std::string((1 << 20) + 1, ' '))},
       "error: Extraction failed: response body exceeds 1 MiB", 1, {}},
      {"a body without end", {Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n", "", 100 << 20}},
       "error: Extraction failed: response body exceeds 1 MiB", 1, {}},
      {"a body that breaks off", {broken_body()},
       "error: Extraction failed: the transfer broke off: transfer closed with 90 bytes remaining to read", 1, {}},
      {"429 then a body that breaks off", {status_reply("429 Too Many Requests"), broken_body()},
       "error: Extraction failed: the transfer broke off (retry): transfer closed with 90 bytes remaining to read",
       2, {1000}},
      {"an empty body", {json_reply("")},
       "error: Extraction failed: PubChem JSON parse failed: EOF while parsing a value at line 1 column 0", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t next = 0;
    // Replies are served in order; past the last one, the last is repeated.
    const HttpServer server([&](const std::string&) { return c.replies.at(std::min(next++, c.replies.size() - 1)); });
    auto pauses = std::make_shared<Pauses>();
    const auto got = outcome_of(pubchem_lookup(client(), settings_for(server, pauses), "64-17-5"));
    // Failures without an answer end with the client's own text.
    EXPECT_EQ(got.substr(0, std::string_view(c.outcome).size()), c.outcome);
    if (std::string_view(c.outcome).ends_with(": ")) EXPECT_GT(got.size(), std::string_view(c.outcome).size());
    else EXPECT_EQ(got, c.outcome);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), c.requests);
    for (const auto& r : requests)
      EXPECT_TRUE(r.starts_with("GET /rest/pug/compound/name/64-17-5" + std::string(kPath) + " HTTP/1.1\r\n")) << r;
    // Within a single look-up, only a 429 answer causes a pause.
    EXPECT_EQ(pauses->ms, c.pauses);
  }
}

// A PubChem that holds the line, before its answer or within its body, past
// the client's time-out; the call's budget is far from spent.
TEST(PubChemLookup, ATimeOutIsSaidSoWhereverItCame) {
  // before_head stalls before sending its status line. in_body sends its head and then stalls with
  // 90 bytes still owed.
  Reply before_head;
  before_head.stall_before_head = true;
  Reply in_body = broken_body();
  in_body.stall_after_head = true;
  const struct {
    const char* what;
    std::vector<Reply> replies;
    const char* outcome;
  } cases[] = {
      {"before the answer", {before_head}, "error: Extraction failed: the request timed out after 1 s"},
      {"within the body", {in_body}, "error: Extraction failed: the request timed out after 1 s"},
      {"429 then within the body", {status_reply("429 Too Many Requests"), in_body},
       "error: Extraction failed: the request timed out after 1 s (retry)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t next = 0;
    const HttpServer server([&](const std::string&) { return c.replies.at(std::min(next++, c.replies.size() - 1)); });
    auto pauses = std::make_shared<Pauses>();
    // With a 1 s client time-out the message says "after 1 s", and it adds "(retry)" when the
    // time-out came on the repeat.
    EXPECT_EQ(outcome_of(pubchem_lookup(client(std::chrono::seconds(1)), settings_for(server, pauses), "64-17-5")),
              c.outcome);
    // One request per reply, so a time-out is never repeated.
    EXPECT_EQ(server.requests().size(), c.replies.size());
  }
}

TEST(PubChemLookup, AnythingButAValidCasNumberIsRefusedBeforeAnyRequest) {
  const struct {
    const char* cas;
    const char* error;
  } cases[] = {
      {"64-17-6", R"(Extraction failed: Invalid CAS number: "64-17-6")"},
      {" 64-17-5", R"(Extraction failed: Invalid CAS number: " 64-17-5")"},
      {"64-17-5\n", R"(Extraction failed: Invalid CAS number: "64-17-5\n")"},
      {"", R"(Extraction failed: Invalid CAS number: "")"},
      {"../../x/64-17-5", R"(Extraction failed: Invalid CAS number: "../../x/64-17-5")"},
      {"64-17-5?q=1#f", R"(Extraction failed: Invalid CAS number: "64-17-5?q=1#f")"},
      {"say \"hi\"\\", R"(Extraction failed: Invalid CAS number: "say \"hi\"\\")"},
      {"64\u200B-17-5", R"(Extraction failed: Invalid CAS number: "64\u{200b}-17-5")"},
  };
  // Any request would get a 500, so a refused number shows up as the refusal message and the
  // request list stays empty. 64-17-6 fails because 7·1+1·2+4·3+6·4=45 ends in 5, not 6.
  const HttpServer server([](const std::string&) { return status_reply("500 Internal Server Error"); });
  for (const auto& c : cases) {
    auto pauses = std::make_shared<Pauses>();
    // The refused text is quoted with escapes, so a newline, quote, backslash or zero-width space
    // appears in the message as an escape sequence.
    EXPECT_EQ(outcome_of(pubchem_lookup(client(), settings_for(server, pauses), c.cas)), std::string("error: ") + c.error)
        << c.cas;
  }
  EXPECT_TRUE(server.requests().empty());
}

// A data sheet whose composition holds `entries`, each a JSON object.
schema::SdsRoot sheet_of(const std::vector<std::string>& entries) {
  std::string list;
  for (const auto& e : entries) list += (list.empty() ? "" : ", ") + e;
  auto sheet = schema::read_sds(R"({"Composition": {"CompositionAndConcentration": [)" + list + "]}}");
  if (!sheet) ADD_FAILURE() << sheet.error().text();
  return sheet ? std::move(*sheet) : schema::SdsRoot{};
}

// Builds one composition entry from its SubstanceNames object and its CAS list, both given as JSON
// text.
std::string entry(const std::string& names, const std::string& cas) {
  return R"({"SubstanceIdentifiers": {"SubstanceNames": )" + names +
         R"(, "SubstanceIdentity": {"CASno": {"FullText": )" + cas + "}}}}";
}

// PubChem as the fake knows it, by CAS number.
const std::map<std::string, Reply>& known() {
  // Built once and shared by every call; any number not listed is answered 404. 50-00-0 has no
  // IUPAC name, and 7664-93-9 always fails with 503.
  static const std::map<std::string, Reply> replies{
      {"64-17-5", compound(R"({"CID": 702, "IUPACName": "ethanol"})")},
      {"7732-18-5", compound(R"({"CID": 962, "IUPACName": "oxidane"})")},
      {"67-56-1", compound(R"({"CID": 887, "IUPACName": "methanol"})")},
      {"7647-14-5", compound(R"({"CID": 5234, "IUPACName": "sodium chloride"})")},
      {"50-00-0", compound(R"({"CID": 712})")},
      {"7664-93-9", status_reply("503 Service Unavailable")},
  };
  return replies;
}

Reply pubchem(const std::string& request) {
  const auto at = known().find(cas_of(request));
  return at != known().end() ? at->second : status_reply("404 Not Found");
}

TEST(EnrichFromPubChem, WarnsOfUnknownNumbersMismatchedNamesAndFailedLookUps) {
  const HttpServer server(pubchem);
  auto pauses = std::make_shared<Pauses>();
  const auto sheet = sheet_of({
      entry(R"({"IupacName": "Ethanol", "GenericName": "alcohol"})", R"(["64-17-5"])"),
      entry(R"({"CasInventoryName": "water"})", R"(["7732-18-5", "1234-56-6"])"),
      entry(R"({"IupacName": "", "GenericName": "methyl alcohol"})", R"(["67-56-1"])"),
      entry(R"({"GenericName": "Chloride Sodium"})", R"(["7647-14-5", "64-17-6"])"),
      entry(R"({"IupacName": "formaldehyde"})", R"(["50-00-0", "7664-93-9"])"),
      R"({"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["67-56-1"]}}}})",
      R"({"Use": "solvent"})",
  });
  const log::ScopedLogCapture logs;
  // Entry 0's "Ethanol" and entry 3's "Chloride Sodium" count as similar to PubChem's names and
  // raise nothing. "water" against "oxidane" is a mismatch. 1234-56-6 gets a 404 and is reported
  // as unknown. 64-17-6 fails its check digit and is never sent. For 50-00-0, PubChem gives no
  // IUPAC name and no warning results. 7664-93-9 fails with 503.
  const auto warnings = enrich_from_pubchem(sheet, settings_for(server, pauses));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "[PubChem] Section 3 (Composition[1] CAS): '7732-18-5' is 'oxidane' in PubChem, which does "
                          "not match the entry's name 'water'.",
                          "[PubChem] Section 3 (Composition[1] CAS): '1234-56-6' is not known to PubChem — check the "
                          "number against the source document.",
                          "[PubChem] Section 3 (Composition[3] CAS): '64-17-6' could not be looked up: Invalid CAS "
                          "number: \"64-17-6\".",
                          "[PubChem] Section 3 (Composition[4] CAS): '7664-93-9' could not be looked up: PubChem "
                          "returned HTTP 503 Service Unavailable.",
                      }));
  // Every distinct number is paused after, the invalid one included; it
  // alone is never sent, and the repeated one is asked once.
  EXPECT_EQ(pauses->ms, std::vector<long>(8, 250));
  // Requests go out in the order each number first appears.
  std::vector<std::string> sent;
  for (const auto& r : server.requests()) sent.push_back(cas_of(r));
  EXPECT_EQ(sent, (std::vector<std::string>{"64-17-5", "7732-18-5", "1234-56-6", "67-56-1", "7647-14-5", "50-00-0",
                                            "7664-93-9"}));
  std::vector<std::string> logged;
  for (const auto& e : logs.events())
    if (e.level == log::Level::Warn && e.target == log::kPubChemTarget) logged.push_back(e.message);
  // Only failed look-ups are logged; an unknown number or a name mismatch gives a warning only.
  EXPECT_EQ(logged, (std::vector<std::string>{
                        R"(PubChem lookup error for CAS 64-17-6: Extraction failed: Invalid CAS number: "64-17-6")",
                        "PubChem lookup error for CAS 7664-93-9: Extraction failed: PubChem returned HTTP 503 Service "
                        "Unavailable",
                    }));
}

TEST(EnrichFromPubChem, SendsNothingWithoutNumbersAndStopsWhenTheCallIsCancelled) {
  const HttpServer server(pubchem);
  for (const auto& entries : std::vector<std::vector<std::string>>{
           {}, {R"({"Use": "solvent"})"}, {R"({"SubstanceIdentifiers": {"CBI": true}})"}}) {
    auto pauses = std::make_shared<Pauses>();
    // None of these sheets holds a CAS number, so there is no pause and no request.
    EXPECT_TRUE(enrich_from_pubchem(sheet_of(entries), settings_for(server, pauses)).empty());
    EXPECT_TRUE(pauses->ms.empty());
  }
  auto pauses = std::make_shared<Pauses>();
  EXPECT_TRUE(enrich_from_pubchem(schema::SdsRoot{}, settings_for(server, pauses)).empty());
  EXPECT_TRUE(server.requests().empty());

  // With allow 1, 1234-56-6 gets a 404 and a warning, and its pause passes. 4321-56-6 also gets a
  // 404 and a warning, but its pause reports the cancellation, so 64-17-5 is never asked.
  pauses->allow = 1;
  const auto warnings = enrich_from_pubchem(
      sheet_of({entry(R"({"IupacName": "x"})", R"(["1234-56-6", "4321-56-6", "64-17-5"])")}),
      settings_for(server, pauses));
  EXPECT_EQ(warnings.size(), 2u);  // the second pause said the call was cancelled
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(EnrichFromPubChem, EachNumberIsAskedOnceAndEveryEntryWithItGetsItsFinding) {
  const HttpServer server(pubchem);
  auto pauses = std::make_shared<Pauses>();
  const auto sheet = sheet_of({
      entry(R"({"IupacName": "ethanol"})", R"(["64-17-5"])"),
      entry(R"({"IupacName": "spirit"})", R"(["64-17-5", "7664-93-9"])"),
      entry(R"({"IupacName": "grain alcohol"})", R"(["64-17-5", "7664-93-9"])"),
  });
  const log::ScopedLogCapture logs;
  // Entry 0's "ethanol" matches, so the warnings come from entries 1 and 2, each given the one
  // finding for its number.
  EXPECT_EQ(enrich_from_pubchem(sheet, settings_for(server, pauses)),
            (std::vector<std::string>{
                "[PubChem] Section 3 (Composition[1] CAS): '64-17-5' is 'ethanol' in PubChem, which does not match "
                "the entry's name 'spirit'.",
                "[PubChem] Section 3 (Composition[1] CAS): '7664-93-9' could not be looked up: PubChem returned HTTP "
                "503 Service Unavailable.",
                "[PubChem] Section 3 (Composition[2] CAS): '64-17-5' is 'ethanol' in PubChem, which does not match "
                "the entry's name 'grain alcohol'.",
                "[PubChem] Section 3 (Composition[2] CAS): '7664-93-9' could not be looked up: PubChem returned HTTP "
                "503 Service Unavailable.",
            }));
  EXPECT_EQ(server.requests().size(), 2u);
  // One pause per distinct number, not per entry.
  EXPECT_EQ(pauses->ms, (std::vector<long>{250, 250}));
  std::size_t logged = 0;
  for (const auto& e : logs.events()) logged += e.target == log::kPubChemTarget ? 1 : 0;
  EXPECT_EQ(logged, 1u);  // one failed look-up, however many entries give its number
}

// A PubChem that holds each request without a word: the look-ups of one
// call end together when their budget is spent, whatever the per-request
// limit would allow.
TEST(EnrichFromPubChem, TheLookUpsShareOneTimeBudget) {
  Reply stall;
  stall.stall_before_head = true;
  const HttpServer server([&](const std::string&) { return stall; }, std::chrono::seconds(20));
  auto pauses = std::make_shared<Pauses>();
  PubChemSettings settings = settings_for(server, pauses);
  // The budget covers the whole call. The first request stalls until the budget is spent. Every
  // number then gets the same warning without a request or a pause, and the repeated 64-17-5 gets
  // it once per entry.
  settings.budget = std::chrono::seconds(1);
  const auto sheet = sheet_of({entry(R"({"IupacName": "a"})", R"(["64-17-5", "7732-18-5"])"),
                               entry(R"({"IupacName": "b"})", R"(["67-56-1", "64-17-5"])")});
  const auto start = std::chrono::steady_clock::now();
  const auto warnings = enrich_from_pubchem(sheet, settings);
  const auto took = std::chrono::steady_clock::now() - start;
  // The call lasts about the 1 s budget, however long the server would hold the request.
  EXPECT_GE(took, std::chrono::milliseconds(990));
  EXPECT_LT(took, std::chrono::seconds(5));
  const std::string spent = " could not be looked up: time budget of 1 s spent.";
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "[PubChem] Section 3 (Composition[0] CAS): '64-17-5'" + spent,
                          "[PubChem] Section 3 (Composition[0] CAS): '7732-18-5'" + spent,
                          "[PubChem] Section 3 (Composition[1] CAS): '67-56-1'" + spent,
                          "[PubChem] Section 3 (Composition[1] CAS): '64-17-5'" + spent,
                      }));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(pauses->ms.empty());

  // A 429 whose second second would pass the budget is not waited for.
  const HttpServer busy([](const std::string&) { return status_reply("429 Too Many Requests"); });
  PubChemSettings short_budget = settings_for(busy, pauses);
  short_budget.budget = std::chrono::milliseconds(500);
  // The 429 asks for a 1000 ms wait that would pass the 500 ms budget, so the look-up stops after
  // one request. The message shows the 500 ms budget as "0 s".
  EXPECT_EQ(enrich_from_pubchem(sheet_of({entry(R"({"IupacName": "a"})", R"(["64-17-5"])")}), short_budget),
            std::vector<std::string>{"[PubChem] Section 3 (Composition[0] CAS): '64-17-5' could not be looked up: "
                                     "time budget of 0 s spent."});
  EXPECT_EQ(busy.requests().size(), 1u);
}

TEST(EnrichFromPubChem, LongNamesAreQuotedCut) {
  // Names are quoted cut at 2000 bytes, with the rest counted. The PubChem name has 100000 bytes,
  // leaving 98000; the entry's name has one more byte ('y'), leaving 98001.
  const std::string name(100000, 'x');
  const HttpServer server([&](const std::string&) { return compound(R"({"CID": 1, "IUPACName": ")" + name + "\"}"); });
  auto pauses = std::make_shared<Pauses>();
  const auto warnings =
      enrich_from_pubchem(sheet_of({entry(R"({"IupacName": ")" + name + "y\"}", R"(["64-17-5"])")}),
                          settings_for(server, pauses));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[PubChem] Section 3 (Composition[0] CAS): '64-17-5' is '" + std::string(2000, 'x') +
                             "… (98000 bytes left out)' in PubChem, which does not match the entry's name '" +
                             std::string(2000, 'x') + "… (98001 bytes left out)'.");
}

// "a b" against "a" passes because the one word of "a" is in both, while "a b" against "a c"
// shares one of two words on each side and fails. A blank or empty name never matches.
TEST(NamesSimilar, HalfOfTheWordsOfEitherInBoth) {
  const struct {
    const char* a;
    const char* b;
    bool similar;
  } cases[] = {
      {"Ethanol", "ethanol", true},
      {"sodium chloride", "Chloride Sodium", true},
      {"acetic acid", "acetic acid glacial", true},
      {"a b", "a", true},
      {"a b", "a c", false},
      {"ethanol", "ethyl alcohol", false},
      {" \t\u3000", "anything", false},
      {"anything", "", false},
      {"", "", false},
      {"ethanol ethanol water", "ethanol", true},  // words count once: 1 / 2
      {"ethanol,", "ethanol", false},              // punctuation stays part of a word
      {"ÉTHANOL\u00A0PUR", "éthanol pur", true},   // full case mapping, every Unicode blank
      {"STRASSE", "straße", false},                // lower-casing, not case folding
  };
  for (const auto& c : cases) EXPECT_EQ(names_similar(c.a, c.b), c.similar) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace vormell::enrichment
