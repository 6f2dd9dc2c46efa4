// Korean and English within one word: endings after English, English after Korean, units, counters.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector::detector_within_test {
namespace {

using fixture::Expect;

std::u16string u16(const std::string& text) {
  return unicode::to_utf16(text);
}

struct Case {
  std::string raw;
  std::optional<Expect> expect;
};

template <class Decide>
void run(const std::vector<Case>& cases, Decide decide) {
  for (const auto& c : cases) {
    std::optional<Decision> got = decide(c.raw);
    if (!c.expect) {
      EXPECT_FALSE(got) << c.raw << " gave " << got->text;
      continue;
    }
    ASSERT_TRUE(got) << c.raw;
    fixture::expect_decision(*got, *c.expect, c.raw);
  }
}

Expect korean(const std::string& raw, const std::string& text, Confidence c, const std::string& reason) {
  return {text, raw, true, c, reason};
}

TEST(DetectorWithin, EnglishWithEnding) {
  Detector d = fixture::make({.syllables = {.words = {{"한글", 3.0}, {"한은", 3.0}}}});
  run(
      {
          {"hellodms", korean("hellodms", "hello은", Confidence::Known, "영어 단어 + 조사·어미")},
          {"zoomdms", korean("zoomdms", "zoom은", Confidence::Known, "영어 단어 + 조사·어미")},
          {"hellosk", korean("hellosk", "hello나", Confidence::Known, "영어 단어 + 조사·어미")},
          {"Zoomsk", korean("Zoomsk", "Zoom나", Confidence::Known, "영어 단어 + 조사·어미")},
          {"hellogksrmf", korean("hellogksrmf", "hello한글", Confidence::Pattern, "영어 단어 + 한국어 단어")},
          {"Gksdms", korean("Gksdms", "Gks은", Confidence::Known, "영어 단어 + 조사·어미")},
          {"zqxvdmf", korean("zqxvdmf", "zqxv을", Confidence::Pattern, "모르는 영어 이름 + 조사")},
          {"hello", std::nullopt},     // an English word itself
          {"walking", std::nullopt},   // a word of the big English list
          {"zoomsk", std::nullopt},    // 나 after a stem that is neither capitalised nor core English
          {"gksdms", std::nullopt},    // the whole keys read as Korean
          {"hellorkr", std::nullopt},  // three keys after the stem
          {"zqxvrk", std::nullopt},    // 가 never follows an unlisted name
          {"rksdmf", std::nullopt},    // a name that composes is no English name
      },
      [&](const std::string& raw) { return d.english_with_ending(u16(raw), u16(raw)); });
}

TEST(DetectorWithin, EnglishStemIsLettersOnly) {
  Detector d = fixture::make();
  for (std::u16string raw : {u"wi3dms", u"héllodms"}) {
    auto got = d.english_with_ending(raw, raw);
    EXPECT_TRUE(!got || got->reason != "영어 단어 + 조사·어미") << unicode::string(raw);
  }
}

TEST(DetectorWithin, KoreanThenEnglish) {
  Detector d = fixture::make({.syllables = {.words = {{"한글", 3.0}, {"한", 3.0}}}});
  run(
      {
          {"gksrmfzoom", korean("gksrmfzoom", "한글zoom", Confidence::Pattern, "한국어 단어 + 영어 단어")},
          {"gksjson", std::nullopt},  // a head of one syllable
          {"gksrmf", std::nullopt},   // composes as a whole
          {"rkzoom", std::nullopt},   // head of one syllable, and only 6 keys
      },
      [&](const std::string& raw) { return d.korean_then_english(u16(raw), u16(raw)); });
  EXPECT_FALSE(d.korean_then_english(u"gkzoo", u"gkzoo"));  // five keys
}

TEST(DetectorWithin, NumericUnits) {
  Detector d = fixture::make();
  run(
      {
          {"kg", Expect{"kg", hangul::compose("kg"), false, Confidence::Known, "숫자 뒤 영문 단위 유지"}},
          {"ms", Expect{"ms", hangul::compose("ms"), false, Confidence::Known, "숫자 뒤 영문 단위 유지"}},
          {"MHz", Expect{"MHz", hangul::compose("MHz"), false, Confidence::Known, "숫자 뒤 영문 단위 유지"}},
          {"kgdms", korean("kgdms", "kg은", Confidence::Known, "숫자 뒤 영문 단위 + 조사·어미")},
          // "ms" is tried first and fails; "m" then takes the ending 나.
          {"msk", korean("msk", "m나", Confidence::Known, "숫자 뒤 영문 단위 + 조사·어미")},
          {"kgxyz", std::nullopt},
          {"xyz", std::nullopt},
      },
      [&](const std::string& raw) { return d.numeric_unit(raw); });
}

TEST(DetectorWithin, CounterAfterNumber) {
  Detector d = fixture::make();
  run(
      {
          {"ro", korean("ro", "개", Confidence::Pattern, "숫자 뒤 단위·조사")},
          {"(ro).", korean("(ro).", "(개).", Confidence::Pattern, "숫자 뒤 단위·조사")},
          {"rodnjfrks", korean("rodnjfrks", "개월간", Confidence::Pattern, "숫자 뒤 단위·조사")},
          {"Tkd", korean("Tkd", "쌍", Confidence::Pattern, "숫자 뒤 단위·조사")},
          {"Ro", std::nullopt},   // 깨 is no counter
          {"rAo", std::nullopt},  // a real capital
          {"rks", std::nullopt},  // 간 alone: a suffix cannot come first
          {"()", std::nullopt},   // nothing between the marks
          {"ro1", std::nullopt},  // not all letters
      },
      [&](const std::string& raw) { return d.counter_after_number(raw, raw); });
  EXPECT_FALSE(d.counter_after_number("ro", "rO"));
}

TEST(DetectorWithin, VowelSlip) {
  // 냬 is far likelier than 내 in this fixture; 셰 is exactly 3.0 likelier than 세.
  Detector d =
      fixture::make({.syllables = {.unigrams = {{"냬", -2.0}, {"내", -6.0}, {"세", -5.0}, {"셰", -2.0}}}});
  EXPECT_TRUE(d.vowel_slip(u"so", u"sO"));
  EXPECT_FALSE(d.vowel_slip(u"sO", u"so"));
  EXPECT_TRUE(d.vowel_slip(u"tp", u"tP"));
  EXPECT_TRUE(d.vowel_slip(u"rk1", u"rk"));          // typed keys that do not compose
  EXPECT_FALSE(d.vowel_slip(u"rk", u"rk1"));         // a variant that does not compose
  EXPECT_FALSE(d.vowel_slip(u"gksrmf", u"gksrOf"));  // typed keys of a listed word
  EXPECT_FALSE(d.vowel_slip(u"xkr", u"xkxk"));       // different lengths
  EXPECT_TRUE(d.vowel_slip(u"xk", u"xk"));           // nothing differs
}

TEST(DetectorWithin, ListedWords) {
  Detector d = fixture::make();
  EXPECT_TRUE(d.listed_word("한글"));
  EXPECT_TRUE(d.listed_word("회의를"));
  EXPECT_TRUE(d.listed_word("가나다"));
  EXPECT_FALSE(d.listed_word("및가"));
  EXPECT_FALSE(d.listed_word("양"));
  EXPECT_TRUE(d.listed_korean("did"));  // 양
  EXPECT_TRUE(d.listed_korean("alc"));  // 및, a context word
  EXPECT_TRUE(d.listed_korean("gksrmf"));
  EXPECT_FALSE(d.listed_korean("xkdl"));
  EXPECT_FALSE(d.listed_korean("r"));
}

}  // namespace
}  // namespace gareum::detector::detector_within_test
