/*
 * Checks the source verification, which compares the names and CAS numbers of an extracted sheet
 * with the text of the document they came from. normalize_for_compare is fixed first, because
 * name_appears_in_source and text_appears_in_source match on its output, and verify_against_source
 * builds its warnings from those matches. Sheets are written as JSON through sheet_with and parsed
 * with sheet_of. Each case compares the whole warning list, so both wording and order are pinned.
 * The corpus test runs the same check on text extracted from two PDF files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/extractor/extract.hpp"
#include "core/schema/root.hpp"
#include "core/validator/source.hpp"
#include "tests/support/corpus.hpp"

namespace vormell::validator {
namespace {

schema::SdsRoot sheet_of(const std::string& json) {
  // On a parse failure the test is marked failed and a default SdsRoot is returned, so the
  // remaining cases still run.
  auto sheet = schema::read_sds(json);
  if (!sheet) ADD_FAILURE() << sheet.error().text() << " in " << json;
  return sheet ? std::move(*sheet) : schema::SdsRoot{};
}

// A sheet with a trade name and one composition entry of the given names and numbers.
std::string sheet_with(const std::string& identification, const std::string& substances) {
  // Both arguments are pasted in as raw JSON, so each must be valid on its own and substances must
  // be an array; passing "{}" as identification gives a sheet whose identification has no names.
  return R"({"Identification": )" + identification + R"(, "Composition": {"CompositionAndConcentration": )" +
         substances + "}}";
}

TEST(SourceVerify, Normalization) {
  struct Case {
    const char* text;
    const char* normalized;
  };
  // Every kind of blank is removed, including tab, U+3000, U+00A0, U+2009, U+205F and U+0085.
  // Full-width brackets, comma, full stop and hyphen-minus, and the ideographic comma and full
  // stop, become ASCII, while full-width digits, plus and asterisk stay. The listed Traditional
  // characters become Simplified. Case folding maps one character to one, so ß and İ stay and
  // capital sharp s becomes ß.
  const Case cases[] = {
      {"7732 - 18 -\t5", "7732-18-5"},
      {"酸素（Ｏ２）、窒素。", "酸素(ｏ２),窒素."},
      {"a\u3000b\u00A0c\u2009d\u205Fe\u0085f", "abcdef"},
      {"７７３２－１８－５", "７７３２-１８-５"},
      {"１，２．３＋＊", "１,２.３＋＊"},
      {"氫氧化鈉 無水 鐵 鹽酸 鹼 環己烷 異丙醇 劑 烴 鉀 銀 銅 鋁 鋅 鋰", "氢氧化钠无水铁盐酸碱环己烷异丙醇剂烃钾银铜铝锌锂"},
      {"氯酸", "氯酸"},
      // Case folded, whatever the script; full-width letters fold among themselves.
      {"Ethanol ETHANOL", "ethanolethanol"},
      {"ＥＴＨＹＬ Ａｌｃｏｈｏｌ", "ｅｔｈｙｌａｌｃｏｈｏｌ"},
      {"ÀÉÎÕÜ Ÿ Ø Þ", "àéîõüÿøþ"},
      {"ŁÓDŹ Ǆǅǆ Ƀ Ȿ", "łódźǆǆǆƀȿ"},
      {"ΣΊΣΥΦΟΣ ς µ", "σίσυφοσσμ"},  // final sigma and the micro sign as Greek small letters
      {"ЭТАНОЛ Ёж Ѣ", "этанолёжѣ"},
      {"\u212A \u1E9E ß İ", "kßßİ"},   // Kelvin sign; capital sharp s; no one-character fold of İ
      {"ＡＢＣ１２３ａｂｃ", "ａｂｃ１２３ａｂｃ"},  // and full-width digits stay
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_for_compare(c.text), c.normalized) << c.text;
}

TEST(SourceVerify, NamesInSource) {
  struct Case {
    const char* source;
    const char* name;
    bool found;
  };
  // Names shorter than a minimum count as found without any search. Stereo descriptors and leading
  // locants are dropped from the name unless what is left is under 8 bytes. A long name counts as
  // found when the source holds a leading part of it cut at a bracket or a comma, but not when the
  // source holds only its first word or stops inside a word.
  const Case cases[] = {
      {"contains ethanol 99%", "ethanol", true},
      {"contains ethanol 99%", "Ethanol", true},  // case does not count
      {"contains ethanol", "Methanol", false},
      {"ETHYL ALCOHOL 95 %", "Ethyl Alcohol", true},
      {"Flavour: MOCHA FLV LQD", "Mocha Flv Lqd", true},
      {"製品名：ＥＴＨＹＬ ＡＬＣＯＨＯＬ", "Ｅｔｈｙｌ Ａｌｃｏｈｏｌ", true},
      {"D-CARVONE", "(R)-Carvone", true},  // the stereo descriptor is dropped whatever its case
      {"contains ethanol", "methanol", false},
      {"xx", "Al", true},                                 // too short to judge
      {"xx", " Al\u3000", true},
      {"酸素（O2）", "酸素(O2)", true},                   // full-width brackets
      {"ethyl acetate", "ethylacetate", true},            // white space does not count
      {"氢氧化钠 5%", "氫氧化鈉", true},                  // Traditional against Simplified
      {"氫氧化鈉 5%", "氢氧化钠", true},
      {"氢氧化钾", "氫氧化鈉", false},
      {"Dinitrotoluene 5%", "2,4-Dinitrotoluene", true},  // locant prefix
      {"Trichloroethane", "1,1,1-Trichloroethane", true},
      {"Ethane", "1,1-Ethane", false},                     // what is left is under 8 bytes
      {"DL-Menthol", "(±)-Menthol", true},                // stereo descriptor
      {"L-Menthol", "(-)-Menthol", true},
      {"Menthone", "(-)-Menthol", false},
      {"Distillates petroleum, hydrotreated heavy paraffinic",
       "Distillates petroleum (hydrotreated heavy paraffinic), severely refined", true},  // cut at the bracket
      {"Hydrocarbons C9 to C11", "Hydrocarbons, C9-C11, n-alkanes, isoalkanes, cyclics, <2% aromatics", true},
      {"Poly(oxy", "Poly(oxy-1,2-ethanediyl), alpha-sulfo-omega-hydroxy-, C10-16-alkyl ethers", true},
      {"Reaction mass of ethylbenzene", "Reaction mass of ethylbenzene and xylene and other isomers here", true},
      {"Reaction mass of ethyl", "Reaction mass of ethylbenzene and xylene and other isomers here", false},
      {"Distillates", "Distillates petroleum (hydrotreated heavy paraffinic), severely refined", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(name_appears_in_source(c.source, c.name), c.found) << c.name << " in " << c.source;
  // text_appears_in_source is a substring test on normalized text. Unlike a short name, a needle
  // that normalizes to under 3 bytes counts as absent: full-width brackets around a blank become
  // "()", which is 2 bytes.
  EXPECT_TRUE(text_appears_in_source("abc", "ab"));
  EXPECT_FALSE(text_appears_in_source("a b c", "xyz"));
  EXPECT_FALSE(text_appears_in_source("x", "\uFF08 \uFF09"));  // normalized under 3 bytes
}

// written lists values that give no warning even when they are absent from the source, as 50-00-0
// shows below. warnings is the whole expected output, in order.
struct VerifyCase {
  const char* name;
  std::string sheet;
  std::string source;
  std::vector<std::string> written;
  std::vector<std::string> warnings;
};

TEST(SourceVerify, Warnings) {
  // A plain 60-byte cut of 100 ASCII bytes; the kana value's 60-byte cut keeps the 15 kana bytes
  // and 45 of the 50 'y', so no character is split.
  const std::string long_name(100, 'x');
  const std::string long_kana = "エタノール" + std::string(50, 'y');  // 15 bytes of kana, then ASCII
  // Placeholder and short values are never searched. CAS numbers are matched after normalization,
  // so full-width hyphens and inner blanks in the source do not matter. Only 107-07-3 and
  // 7440-44-0 are reported, each tagged with the index of its composition entry.
  const VerifyCase cases[] = {
      {"nothing to verify", "{}", "text", {}, {}},
      {"placeholders and short names",
       sheet_with(R"({"TradeProductIdentity": {"TradeNameJP": "N/A", "TradeNameEN": "AB"}})",
                  R"([{"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "Product", "GenericName": " ab "}}}])"),
       "nothing here", {}, {}},
      {"CAS numbers: full-width hyphens, blanks inside, repaired, malformed, wrong digit",
       sheet_with("{}", R"([{"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText":
            ["7732-18-5", "64-17-5", "50-00-0", "107-07-3", "7732-18-4", "64-17-5 "]}}}},
            {"SubstanceIdentifiers": {"SubstanceIdentity": {"CASno": {"FullText": ["7440-44-0"]}}}}])"),
       "水 7732－18－5、エタノール 64 - 17 - 5", {"50-00-0"},
       {"[SourceVerify] Section 3 (Composition[0] CAS): '107-07-3' not found in source text — possible "
        "hallucination.",
        "[SourceVerify] Section 3 (Composition[1] CAS): '7440-44-0' not found in source text — possible "
        "hallucination."}},
      {"an English source and Japanese names",
       sheet_with(R"({"TradeProductIdentity": {"TradeNameJP": "エタノール", "TradeNameEN": "Ethanol 99"},
                     "SupplierInformation": {"CompanyName": "サンプル化学"}})",
                  R"([{}, {"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "ethanol", "GenericName": "エタノール"},
                      "SubstanceIdentity": {"CASno": {"FullText": ["64-17-5"]}}}}])"),
       "Ethanol 99\nethanol CAS 64-17-5", {},
       {"[SourceVerify] Section 1 (TradeNameJP): 'エタノール' not found verbatim in source text (source has no "
        "Japanese — likely a language hallucination).",
        "[SourceVerify] Section 3 (Composition[1].GenericName): 'エタノール' not found verbatim in source text.",
        "[SourceVerify] Section 1 (TradeNameJP): 'エタノール' contains Japanese kana but none appears in the "
        "source document — likely a transliteration hallucination.",
        "[SourceVerify] Section 3 (Composition[1].GenericName): 'エタノール' contains Japanese kana but source "
        "has none — possible language hallucination.",
        "[SourceVerify] Section 1 (SupplierInformation.CompanyName): 'サンプル化学' contains Japanese kana but "
        "source has none — possible language hallucination."}},
      {"a Japanese source: no language suffix, no kana warnings",
       sheet_with(R"({"TradeProductIdentity": {"TradeNameJP": "メタノール", "TradeNameEN": "Methanol"},
                     "SupplierInformation": {"CompanyName": "サンプル化学"}})",
                  R"([{"SubstanceIdentifiers": {"SubstanceNames": {"GenericName": "メタノール"}}}])"),
       "製品名 エタノール", {},
       {"[SourceVerify] Section 1 (TradeNameJP): 'メタノール' not found verbatim in source text — possible "
        "hallucination.",
        "[SourceVerify] Section 1 (TradeNameEN): 'Methanol' not found verbatim in source text — possible "
        "hallucination.",
        "[SourceVerify] Section 3 (Composition[0].GenericName): 'メタノール' not found verbatim in source "
        "text."}},
      {"long values are shown by their first 60 bytes",
       sheet_with(R"({"TradeProductIdentity": {"TradeNameEN": ")" + long_name + R"("}})",
                  R"([{"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": ")" + long_kana + R"("}}}])"),
       "none of it", {},
       {"[SourceVerify] Section 1 (TradeNameEN): '" + long_name.substr(0, 60) +
            "' not found verbatim in source text — possible hallucination.",
        "[SourceVerify] Section 3 (Composition[0].IupacName): '" + long_kana.substr(0, 60) +
            "' not found verbatim in source text.",
        "[SourceVerify] Section 3 (Composition[0].IupacName): '" + long_kana.substr(0, 60) +
            "' contains Japanese kana but source has none — possible language hallucination."}},
      {"a cut inside a character moves back",
       sheet_with(R"({"TradeProductIdentity": {"TradeNameEN": "xy)" + std::string(20, 'z') + "酸素酸素酸素酸素酸素酸素酸素" + R"("}})",
                  "[]"),
       "酸素", {},
       {"[SourceVerify] Section 1 (TradeNameEN): 'xy" + std::string(20, 'z') + "酸素酸素酸素酸素酸素酸素' not found "
        "verbatim in source text — possible hallucination."}},
  };
  // In the English-source case every not-found warning comes before the kana warnings. A missing
  // TradeNameJP gets a language suffix because the source has no Japanese, composition names get
  // no suffix, and CompanyName is checked only for kana. With a Japanese source the trade names
  // end in the plain suffix and no kana warning appears.
  for (const auto& c : cases) {
    // In the last case the value is 22 ASCII bytes plus seven 6-byte pairs, 64 bytes in all. Byte
    // 60 falls inside the seventh pair's first character, so the cut moves back to 58 bytes and
    // shows six pairs.
    const schema::SdsRoot sheet = sheet_of(c.sheet);
    EXPECT_EQ(verify_against_source(sheet, c.source, c.written), c.warnings) << c.name;
  }
}

// Text extracted from real data sheets, with names and numbers that are and
// are not in them.
TEST(SourceVerify, CorpusDocuments) {
  VORMELL_SKIP_WITHOUT_CORPUS();
  const std::filesystem::path corpus = vormell::testing::corpus_dir();
  const auto ja = corpus / "ja" / "sds-ja-01.pdf";
  const auto en = corpus / "en" / "acros_organics_1.pdf";
  auto ja_text = extractor::extract_file_text(ja.string(), 80000);
  auto en_text = extractor::extract_file_text(en.string(), 80000);
  // Both extractions must succeed before they are dereferenced below; ASSERT ends the test
  // otherwise.
  ASSERT_TRUE(ja_text && en_text);

  const schema::SdsRoot oxygen = sheet_of(sheet_with(
      R"({"TradeProductIdentity": {"TradeNameJP": "酸素ガス", "TradeNameEN": "Oxygen gas"},
          "SupplierInformation": {"CompanyName": "名古屋酸素株式会社"}})",
      R"j([{"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "酸素(O2)", "GenericName": "オキシゲン"},
           "SubstanceIdentity": {"CASno": {"FullText": ["7782-44-7", "7727-37-9"]}}}}])j"));
  // Against the Japanese document only the English trade name, the second CAS number and the
  // katakana generic name are missing. Every other value is found, and no kana warning appears
  // because the source has Japanese.
  EXPECT_EQ(verify_against_source(oxygen, *ja_text, {}),
            (std::vector<std::string>{
                "[SourceVerify] Section 1 (TradeNameEN): 'Oxygen gas' not found verbatim in source text — "
                "possible hallucination.",
                "[SourceVerify] Section 3 (Composition[0] CAS): '7727-37-9' not found in source text — possible "
                "hallucination.",
                "[SourceVerify] Section 3 (Composition[0].GenericName): 'オキシゲン' not found verbatim in source "
                "text."}));

  const schema::SdsRoot mannitol = sheet_of(sheet_with(
      R"({"TradeProductIdentity": {"TradeNameEN": "D-Mannitol", "TradeNameJP": "D-マンニトール"}})",
      R"([{"SubstanceIdentifiers": {"SubstanceNames": {"IupacName": "(±)-Mannitol", "GenericName": "Isotol"},
           "SubstanceIdentity": {"CASno": {"FullText": ["69-65-8"]}}}}])"));
  // Against the English document the (±)-prefixed IUPAC name is found once its descriptor is
  // dropped. Only the Japanese trade name is reported: once as not found, with the language
  // suffix, and once for its kana.
  EXPECT_EQ(verify_against_source(mannitol, *en_text, {}),
            (std::vector<std::string>{
                "[SourceVerify] Section 1 (TradeNameJP): 'D-マンニトール' not found verbatim in source text "
                "(source has no Japanese — likely a language hallucination).",
                "[SourceVerify] Section 1 (TradeNameJP): 'D-マンニトール' contains Japanese kana but none appears "
                "in the source document — likely a transliteration hallucination."}));
}

}  // namespace
}  // namespace vormell::validator
