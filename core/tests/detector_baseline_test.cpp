// Input-mode baseline: the hybrid switch's manual language against the detector's decision.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"

namespace gareum::detector {
namespace {

using fixture::Expect;

constexpr auto U = Confidence::Uncertain;
constexpr auto P = Confidence::Pattern;
constexpr auto K = Confidence::Known;

constexpr bool kKorean = true;
constexpr bool kEnglish = false;

Decision korean_decision(const std::string& raw, Confidence c) {
  return Decision(hangul::compose(raw), raw, true, "음절 통계", c);
}
Decision english_decision(const std::string& raw, Confidence c) {
  return Decision(raw, hangul::compose(raw), false, "영문 통계", c);
}
Expect manual(const std::string& raw, bool baseline) {
  if (baseline)
    return {hangul::compose(raw), raw, true, U, "반자동 · 수동 언어 우선"};
  return {raw, hangul::compose(raw), false, U, "반자동 · 수동 언어 우선"};
}
Expect unchanged(const Decision& d) {
  return {d.text, d.alternative, d.korean, d.confidence, d.reason};
}

TEST(DetectorBaseline, ManualLanguageAgainstTheDecision) {
  // 'xkdl' (타이) is in no list; 'alc' (및) is both a context word and core English.
  Detector d = fixture::make({.syllables = {.words = {{"타이", 2.5}, {"가나다", 3.0}, {"한글", 2.9}}}});
  struct Case {
    std::string raw;
    Decision decision;
    bool baseline;
    Expect expect;
  } cases[] = {
      // A learned or exception decision and equal readings are never overridden.
      {"xkdl", Decision("타이", "xkdl", true, "기억한 개인 선택", Confidence::Personal), kEnglish,
       unchanged(Decision("타이", "xkdl", true, "기억한 개인 선택", Confidence::Personal))},
      {"xkdl", Decision("타이", "xkdl", true, "항상 바꿀 단어", Confidence::Explicit), kEnglish,
       unchanged(Decision("타이", "xkdl", true, "항상 바꿀 단어", Confidence::Explicit))},
      {"xkdl", Decision("xkdl", "xkdl", false, "기호 유지", K), kKorean,
       unchanged(Decision("xkdl", "xkdl", false, "기호 유지", K))},
      // Baseline English: a firm Korean word stays, an uncertain one follows the baseline.
      {"gksrmf", korean_decision("gksrmf", K), kEnglish, unchanged(korean_decision("gksrmf", K))},
      {"xkdl", korean_decision("xkdl", U), kEnglish, manual("xkdl", kEnglish)},
      // Baseline Korean: a Pattern English decision always becomes the Hangul.
      {"qwer", english_decision("qwer", P), kKorean, manual("qwer", kKorean)},
      {"qwer", english_decision("qwer", K), kKorean, unchanged(english_decision("qwer", K))},
      // Both a listed Korean word and an English word: the baseline wins even over Known.
      {"alc", korean_decision("alc", K), kEnglish, manual("alc", kEnglish)},
      {"alc", english_decision("alc", K), kKorean, manual("alc", kKorean)},
      // A Pattern Korean word under baseline English: forced below the bar of 3.0.
      {"rkskek", korean_decision("rkskek", P), kEnglish, manual("rkskek", kEnglish)},   // also English
      {"xkdl", korean_decision("xkdl", P), kEnglish, manual("xkdl", kEnglish)},         // one-word margin 2.5
      {"gksrmf", korean_decision("gksrmf", P), kEnglish, manual("gksrmf", kEnglish)},   // 2.9
      {"rk", korean_decision("rk", P), kEnglish, unchanged(korean_decision("rk", P))},  // one listed syllable
      {"xk", korean_decision("xk", P), kEnglish, manual("xk", kEnglish)},  // one unlisted syllable
      // All capitals, a real capital, a developer term, digits and symbols keep the decision.
      {"QWER", english_decision("QWER", P), kKorean, unchanged(english_decision("QWER", P))},
      {"qwAr", english_decision("qwAr", P), kKorean, unchanged(english_decision("qwAr", P))},
      {"sudo", english_decision("sudo", P), kKorean, unchanged(english_decision("sudo", P))},
      {"qw3r", english_decision("qw3r", P), kKorean, unchanged(english_decision("qw3r", P))},
      {"", english_decision("", P), kKorean, unchanged(english_decision("", P))},
  };
  for (const auto& c : cases)
    fixture::expect_decision(d.apply_baseline(c.raw, c.raw, c.decision, c.baseline), c.expect, c.raw);
}

TEST(DetectorBaseline, MarginAtTheBarStaysKorean) {
  Detector at = fixture::make({.syllables = {.words = {{"한글", 3.0}}}});
  Decision d = korean_decision("gksrmf", P);
  EXPECT_EQ(at.apply_baseline("gksrmf", "gksrmf", d, kEnglish), d);
  // The bar follows a higher Korean threshold.
  Detector strict = fixture::make({.syllables = {.words = {{"한글", 3.0}}}});
  strict.scorer().configure(3.5, 2.0);
  EXPECT_FALSE(strict.apply_baseline("gksrmf", "gksrmf", d, kEnglish).korean);
}

TEST(DetectorBaseline, MixedReadings) {
  Detector d = fixture::make();
  struct Case {
    std::string raw;
    Decision decision;
    bool baseline;
    Expect expect;
  } cases[] = {
      // The Hangul of the whole keys is a listed word of two or more syllables.
      {"dhQkrk",
       Decision("오빠rk", "dhQkrk", true, "영어 단어 + 한국어 단어", P),
       kKorean,
       {"오빠가", "dhQkrk", true, U, "반자동 · 한국어 전체 단어 우선"}},
      // ... but not when the typed word is also English.
      {"rkskek",
       Decision("rk나다", "rkskek", true, "영어 단어 + 한국어 단어", P),
       kKorean,
       {"rk나다", "rkskek", true, P, "영어 단어 + 한국어 단어"}},
      // A capitalised English word keeps its letters.
      {"Hello",
       Decision("H" + hangul::compose("ello"), "Hello", true, "대문자 표기 + 한국어", P),
       kKorean,
       {"Hello", hangul::compose("Hello"), false, K, "반자동 · 영문 전체 단어 유지"}},
      {"Hello",
       Decision("H" + hangul::compose("ello"), "Hello", true, "대문자 표기 + 한국어", P),
       kEnglish,
       {"Hello", hangul::compose("Hello"), false, K, "반자동 · 영문 전체 단어 유지"}},
      // Neither: the mixed reading stays.
      {"dhQkrk",
       Decision("오빠rk", "dhQkrk", true, "영어 단어 + 한국어 단어", P),
       kEnglish,
       {"오빠rk", "dhQkrk", true, P, "영어 단어 + 한국어 단어"}},
  };
  for (const auto& c : cases)
    fixture::expect_decision(d.apply_baseline(c.raw, c.raw, c.decision, c.baseline), c.expect, c.raw);
}

TEST(DetectorBaseline, AssistedDecisionInOneCall) {
  Detector d = fixture::make({.syllables = {.words = {{"타이", 0.0}}}});
  // Undecided 'xkdl' is Uncertain English; baseline Korean turns it into the Hangul.
  Decision assisted = d.decide_assisted("xkdl", "xk", "", Hint::none, kKorean);
  EXPECT_EQ(assisted, d.apply_baseline("xkdl", "xkdl", d.decide("xkdl"), kKorean));
  EXPECT_EQ(assisted.text, "타이");
  EXPECT_EQ(assisted.reason, "반자동 · 수동 언어 우선");
}

}  // namespace
}  // namespace gareum::detector
