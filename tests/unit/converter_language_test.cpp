// The language a document is read as, and the country that follows from it.
#include <gtest/gtest.h>

#include <string>

#include "core/base/unicode.hpp"
#include "core/converter/language.hpp"
#include "core/converter/pipeline.hpp"

namespace vormell::converter {
namespace {

std::string times(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// `n` consecutive code points from `first`, each `between` apart.
std::string run_of(char32_t first, int n, std::string_view between = "") {
  std::string out;
  for (int i = 0; i < n; ++i) {
    unicode::append_utf8(out, first + static_cast<char32_t>(i));
    out += between;
  }
  return out;
}

std::string utf8(char32_t c) {
  std::string out;
  unicode::append_utf8(out, c);
  return out;
}

const char* name(SourceLanguage l) {
  switch (l) {
    case SourceLanguage::Japanese: return "ja";
    case SourceLanguage::English: return "en";
    case SourceLanguage::SimplifiedChinese: return "zh-CN";
    case SourceLanguage::TraditionalChinese: return "zh-TW";
    case SourceLanguage::Auto: return "auto";
  }
  return "?";
}

constexpr auto ja = SourceLanguage::Japanese;
constexpr auto en = SourceLanguage::English;
constexpr auto cn = SourceLanguage::SimplifiedChinese;
constexpr auto tw = SourceLanguage::TraditionalChinese;

// 20 Han characters that are in neither indicator set.
const std::string kPlainHan = "化学品安全名称成分危害急救措施消防泄漏火";
// The same with enough punctuation to be no short text.
const std::string kPlainChinese = kPlainHan + "。。。。。。。。。。";

TEST(DetectLanguage, RealisticTexts) {
  const struct {
    const char* what;
    std::string text;
    SourceLanguage expected;
  } cases[] = {
      {"Japanese data sheet",
       "安全データシート\n1. 化学品及び会社情報\n製品名: エタノール99\n会社名: サンプル化学株式会社\n緊急連絡先: 03-0000-0000\n"
       "2. 危険有害性の要約\n引火性液体 区分2",
       ja},
      {"Japanese in kanji with only six kana", "化学品名称危険有害性要約応急措置火災時措置漏出時措置取扱保管注意事項ですますのは。", ja},
      {"English data sheet",
       "SAFETY DATA SHEET\nSection 1. Identification\nProduct name: Ethanol 99\nSupplier: Sample Chemical Co.\n"
       "Emergency telephone: +1 800 000 0000",
       en},
      {"Simplified Chinese data sheet",
       "化学品安全技术说明书\n第一部分 化学品及企业标识\n产品名称: 乙醇\n生产企业: 示例化工有限公司\n应急电话: 0532-0000000\n"
       "第二部分 危险性概述\n紧急情况概述: 高度易燃液体和蒸气",
       cn},
      {"Traditional Chinese data sheet",
       "安全資料表\n一、化學品與廠商資料\n化學品名稱: 乙醇\n製造者、輸入者或供應者名稱: 範例化學股份有限公司\n"
       "緊急聯絡電話: 0800-000-000\n二、危害辨識資料\n化學品危害分類: 易燃液體第2級 這是標示",
       tw},
      {"Korean data sheet in Hangul",
       "물질안전보건자료\n1. 화학제품과 회사에 관한 정보\n제품명: 에탄올\n공급자: 샘플화학 주식회사\n긴급전화번호: 02-000-0000",
       ja},
      {"Cyrillic text", "Паспорт безопасности химической продукции, раздел первый: идентификация", ja},
      // Mixed texts: kana outweigh everything, and 20 Han send an English text
      // to the Chinese rule, each where it is a share of the text too.
      {"English with six kana", times("Ethanol absolute for analysis ", 5) + "エタノールを", ja},
      {"English with five kana", times("Ethanol absolute for analysis ", 5) + "エタノール", en},
      {"English naming twenty Han characters", times("Ethanol absolute for analysis ", 14) + kPlainHan, cn},
      {"English naming nineteen Han characters", times("Ethanol absolute for analysis ", 14) + kPlainHan.substr(3), en},
      // An English scan read with Japanese OCR data: its bullets come out as kana.
      {"English scan with stray kana",
       times(times("Keep container tightly closed in a dry and well-ventilated place.\n", 10) +
                 "\xE3\x83\xBB Wash hands thoroughly after handling.\n",
             20),
       en},
      {"English sheet naming a Chinese supplier",
       times("Section 1. Identification of the substance and of the supplier.\n", 120) +
           "Manufacturer: 上海示例化工有限公司, 上海市浦东新区示例路一号 (Shanghai)\n" + kPlainHan,
       en},
  };
  for (const auto& c : cases) EXPECT_STREQ(name(detect_language(c.text)), name(c.expected)) << c.what;
}

TEST(DetectLanguage, ThresholdsAndCharacterClasses) {
  const struct {
    const char* what;
    std::string text;
    SourceLanguage expected;
  } cases[] = {
      {"empty text", "", ja},
      {"29 letters among many blanks", "  " + run_of(U'a', 26, "   ") + "XYZ \t\n", ja},
      {"29 letters between ideographic spaces", run_of(U'a', 26, "\xE3\x80\x80") + "XYZ", ja},
      {"29 letters between other white space",
       run_of(U'a', 7, utf8(0x85)) + run_of(U'h', 7, utf8(0xA0)) + run_of(U'o', 7, utf8(0x2028)) +
           run_of(U'A', 8, utf8(0x205F)),
       ja},
      {"30 letters", run_of(U'a', 26) + "ABCD", en},
      {"8 letters and digits of 30", "abcd1234" + times("-", 22), ja},
      {"9 letters and digits of 30", "abcd12345" + times("-", 21), en},
      {"30 full-width letters", run_of(0xFF21, 26) + run_of(0xFF41, 4), ja},
      {"6 kana and 500 Han", run_of(0x3042, 6) + times(kPlainHan, 25), ja},
      // Kana count from 1 % of the characters that are not white space, Han
      // from 5 %; below that the letters decide.
      {"6 kana, 1 % of 600", run_of(0x3042, 6) + times("a ", 594), ja},
      {"6 kana of 601", run_of(0x3042, 6) + times("a ", 595), en},
      {"7 kana of 601", run_of(0x3042, 7) + times("a ", 594), ja},
      {"6 kana of 601, too few letters", run_of(0x3042, 6) + times("a", 175) + times("-", 420), ja},
      {"20 Han, 5 % of 400", kPlainHan + times("a\n", 380), cn},
      {"20 Han of 401", kPlainHan + times("a\n", 381), en},
      {"20 Han of 401, no letters", kPlainHan + times("。", 381), ja},
      {"6 kana and 80 Han of 601", run_of(0x3042, 6) + times(kPlainHan, 4) + times("a", 515), cn},
      {"5 kana and 20 Han", run_of(0x3042, 5) + kPlainHan + "。。。。。", cn},
      {"kana at both ends of their range", utf8(0x3040) + utf8(0x30FF) + run_of(0x3042, 4) + run_of(U'a', 26), ja},
      {"characters next to the kana range", times(utf8(0x303F) + utf8(0x3100), 3) + run_of(U'a', 26), en},
      {"19 Han and no letters", kPlainHan.substr(3) + times("。", 11), ja},
      {"20 compatibility ideographs", run_of(0xF900, 20) + times("。", 10), cn},
      {"Han at the ends of both ranges",
       times(utf8(0x4E00) + utf8(0x9FFF) + utf8(0xF900) + utf8(0xFAFF), 5) + times("。", 10), cn},
      {"ideographs outside both ranges",
       times(utf8(0x3400) + utf8(0x4DFF) + utf8(0xA000) + utf8(0xFB00), 5) + times("。", 10), ja},
      {"20 Han, none an indicator", kPlainHan + times("。", 10), cn},
      {"one Traditional indicator more", kPlainHan + "國國國" + "国国" + times("。", 10), tw},
      {"as many of each", kPlainHan + "與東為" + "与东为" + times("。", 10), cn},
      {"one Simplified indicator more", kPlainHan + "與東" + "与东为" + times("。", 10), cn},
  };
  for (const auto& c : cases) EXPECT_STREQ(name(detect_language(c.text)), name(c.expected)) << c.what;
}

// Each row of the indicator table, on its own: its Traditional form tips a
// plain Chinese text to Traditional, its Simplified form evens that out.
TEST(DetectLanguage, EveryIndicatorPairCounts) {
  const std::string simplified = "与东为书产从关则剂动发变国处实对应数无时来标样气现级经给联药规语质过这长问间险须";
  const std::string traditional = "與東為書產從關則劑動發變國處實對應數無時來標樣氣現級經給聯藥規語質過這長問間險須";
  ASSERT_EQ(unicode::char_count(simplified), 40u);
  ASSERT_EQ(unicode::char_count(traditional), 40u);
  for (std::size_t i = 0; i < simplified.size(); i += 3) {
    const std::string s = simplified.substr(i, 3), t = traditional.substr(i, 3);
    EXPECT_EQ(detect_language(kPlainChinese + t), tw) << t;
    EXPECT_EQ(detect_language(kPlainChinese + t + s), cn) << s << t;
    EXPECT_EQ(detect_language(kPlainChinese + t + t + s), tw) << s << t;
  }
}

// The language a conversion reads its text as, and the country it is held
// to: the caller's choice wins, Korea only ever comes from the caller.
TEST(ReadingOf, CallerChoicesWinOverDetection) {
  const std::string japanese = "安全データシート 製品名 エタノール 会社名 サンプル化学株式会社 緊急連絡先";
  const std::string english = "Safety data sheet for ethanol, product of Sample Chemical Co.";
  const std::string simplified = kPlainChinese + "国产";
  const std::string traditional = kPlainChinese + "國產";
  const struct {
    const std::string& text;
    SourceLanguage lang;
    TargetCountry country;
    SourceLanguage language;
    TargetCountry target;
  } cases[] = {
      {japanese, SourceLanguage::Auto, TargetCountry::Unset, ja, TargetCountry::Japan},
      {english, SourceLanguage::Auto, TargetCountry::Unset, en, TargetCountry::Unset},
      {simplified, SourceLanguage::Auto, TargetCountry::Unset, cn, TargetCountry::China},
      {traditional, SourceLanguage::Auto, TargetCountry::Unset, tw, TargetCountry::Taiwan},
      {japanese, en, TargetCountry::Unset, en, TargetCountry::Unset},
      {english, en, TargetCountry::China, en, TargetCountry::China},
      {english, tw, TargetCountry::Unset, tw, TargetCountry::Taiwan},
      {english, cn, TargetCountry::Unset, cn, TargetCountry::China},
      {japanese, SourceLanguage::Auto, TargetCountry::Korea, ja, TargetCountry::Korea},
      {english, SourceLanguage::Auto, TargetCountry::Japan, en, TargetCountry::Japan},
  };
  for (const auto& c : cases) {
    ConvertOptions options;
    options.lang = c.lang;
    options.country = c.country;
    const Reading r = reading_of(c.text, options);
    EXPECT_STREQ(name(r.language), name(c.language)) << c.text;
    EXPECT_EQ(r.country, c.target) << c.text;
  }
}

}  // namespace
}  // namespace vormell::converter
