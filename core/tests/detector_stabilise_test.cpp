// Display stabilisation of a word judged at every key, and two swapped keys.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"

namespace gareum::detector::detector_stabilise_test {
namespace {

constexpr auto U = Confidence::Uncertain;
constexpr auto P = Confidence::Pattern;
constexpr auto K = Confidence::Known;

Decision typed(const std::string& raw, Confidence c = K) {
  return Decision(raw, hangul::compose(raw), false, "영문 통계", c);
}
Decision composed(const std::string& raw, Confidence c = P) {
  return Decision(hangul::compose(raw), raw, true, "음절 통계", c);
}

constexpr std::string_view kStabilised = "부분 입력 키열 모델 · 표시 안정화";

// 'xkdl' (타이): four keys, so the prefix margin is 4 x per_key.
TEST(DetectorStabilise, HysteresisBands) {
  struct Case {
    double margin;  // of the four keys, without the end
    Hint last;
    bool korean_before;  // the current decision
    Confidence current;
    bool expect_korean;
    bool changed;
    Confidence expect = P;
  } cases[] = {
      // Shown Korean: it stays Korean while the margin is positive and turns English at -1.25.
      {0.5, Hint::korean, false, K, true, true},
      {-0.5, Hint::korean, true, P, true, false},
      {-1.3, Hint::korean, true, P, false, true},
      // Nothing shown: Korean needs 2.0 (and a word that scores Korean), English -1.0.
      {2.1, Hint::none, false, K, true, true},
      {1.9, Hint::none, false, K, false, false},
      {-1.1, Hint::none, true, P, false, true},
      // Shown English: Korean needs 2.25; English stays while negative, Uncertain kept.
      {2.2, Hint::english, false, K, false, false},
      {2.3, Hint::english, false, K, true, true},
      {-0.5, Hint::english, true, U, false, true, U},
      {-0.5, Hint::english, true, P, false, true, P},
  };
  for (const auto& c : cases) {
    Detector d = fixture::make({.syllables = {.words = {{"타이", 1.5}}}, .per_key = c.margin / 4});
    Decision current = c.korean_before ? composed("xkdl", c.current) : typed("xkdl", c.current);
    Decision got = d.refine_partial("xkdl", "xkdl", "", c.last, false, current);
    EXPECT_EQ(got.korean, c.expect_korean) << c.margin << " " << static_cast<int>(c.last);
    if (c.changed) {
      EXPECT_EQ(got.reason, kStabilised) << c.margin;
      EXPECT_EQ(got.confidence, c.expect) << c.margin;
      EXPECT_EQ(got.text, c.expect_korean ? "타이" : "xkdl");
      EXPECT_EQ(got.alternative, c.expect_korean ? "xkdl" : "타이");
    } else {
      EXPECT_EQ(got, current) << c.margin;
    }
  }
}

TEST(DetectorStabilise, ShapeOfTheReading) {
  // A lone jamo at the end (the syllable being typed) is fine; anywhere else it is not.
  Detector d = fixture::make({.per_key = 0.5});
  EXPECT_TRUE(d.refine_partial("xkdlr", "xkdlr", "", Hint::korean, false, typed("xkdlr")).korean);
  EXPECT_FALSE(d.refine_partial("rxkdl", "rxkdl", "", Hint::korean, false, typed("rxkdl")).korean);
}

TEST(DetectorStabilise, ThreeKeysOnlyAfterKorean) {
  Detector d = fixture::make({.per_key = 1.0});
  EXPECT_TRUE(d.refine_partial("xkl", "xkl", "", Hint::korean, false, typed("xkl")).korean);
  EXPECT_FALSE(d.refine_partial("xkl", "xkl", "", Hint::korean, true, typed("xkl")).korean);
  EXPECT_FALSE(d.refine_partial("xkl", "xkl", "", Hint::none, false, typed("xkl")).korean);
}

TEST(DetectorStabilise, WordsNeverStabilised) {
  Detector d = fixture::make({.per_key = 3.0});
  for (const std::string& raw :
       std::vector<std::string>{"Xkdl", "xk", "xk1dl", std::string(65, 'x'), "hello", "walking", "sudo"})
    EXPECT_EQ(d.refine_partial(raw, raw, "", Hint::korean, false, typed(raw)), typed(raw)) << raw;
  // A listed Korean word and a single syllable shown as Korean are never turned English.
  Detector english = fixture::make({.per_key = -3.0});
  for (std::string raw : {"rkskek", "xk"})
    EXPECT_EQ(english.refine_partial(raw, raw, "", Hint::korean, false, composed(raw)), composed(raw)) << raw;
  // A firm Korean decision and one whose readings are not the plain ones stay too.
  EXPECT_EQ(english.refine_partial("xkdl", "xkdl", "", Hint::korean, false, composed("xkdl", K)),
            composed("xkdl", K));
  const Decision other("타이!", "xkdl", true, "음절 통계", P);
  EXPECT_EQ(english.refine_partial("xkdl", "xkdl", "", Hint::korean, false, other), other);
  EXPECT_EQ(d.refine_partial("xkdl", "xkdL", "", Hint::korean, false, typed("xkdl")), typed("xkdl"));
}

TEST(DetectorStabilise, TrailingPunctuationReDecided) {
  // 'xkdl.' was decided English as a whole; without the full stop the prefix model turns it Korean.
  Detector d = fixture::make({.syllables = {.words = {{"타이", 0.0}}}, .per_key = 0.25});
  Decision whole = d.decide_default("xkdl.", "xkdl.", Hint::none, false);
  ASSERT_FALSE(whole.korean);
  Decision got = d.refine_partial("xkdl.", "xkdl.", "", Hint::korean, false, whole);
  EXPECT_EQ(got, Decision("타이.", "xkdl.", true, std::string(kStabilised), P));
  // Only after Korean was shown.
  EXPECT_EQ(d.refine_partial("xkdl.", "xkdl.", "", Hint::none, false, whole), whole);
}

TEST(DetectorStabilise, TransposedKeys) {
  // 'xdkl' leaves a lone vowel; swapping d and k gives 타이.
  Detector d = fixture::make({.syllables = {.words = {{"타이", 7.0}}}});
  EXPECT_EQ(d.refine_transposed("xdkl", "xdkl", typed("xdkl")),
            Decision("타이", "xdkl", true, "두 키 순서 오타", P));
  EXPECT_EQ(d.refine_transposed("(xdkl).", "(xdkl).", typed("(xdkl).")),
            Decision("(타이).", "(xdkl).", true, "두 키 순서 오타", P));
  // Below the bar of 6.0 nothing changes.
  Detector weak = fixture::make({.syllables = {.words = {{"타이", 5.0}}}});
  EXPECT_EQ(weak.refine_transposed("xdkl", "xdkl", typed("xdkl")), typed("xdkl"));
  // A vowel key first, a doubled vowel key, a known English word: never corrected.
  for (std::string raw : {"kxdl", "xdkkl", "hello"})
    EXPECT_EQ(d.refine_transposed(raw, raw, typed(raw)), typed(raw)) << raw;
  // Learned and exception decisions, and decisions showing another text, are left alone.
  const Decision personal("xdkl", "ㅌ아ㅣ", false, "기억한 개인 선택", Confidence::Personal);
  EXPECT_EQ(d.refine_transposed("xdkl", "xdkl", personal), personal);
}

TEST(DetectorStabilise, TwoCloseSwapsLeaveTheWord) {
  // 'tkhrk' (사ㅗ가) swaps into 솨가 ('thkrk') and into 사과 ('tkrhk').
  struct Case {
    double first;   // 솨가
    double second;  // 사과
    std::string expected;
  } cases[] = {
      {7.0, 8.0, "tkhrk"},  // within 5.0 of each other
      {8.0, 13.0, "사과"},  // 5.0 apart: the better one
      {2.0, 8.0, "사과"},   // only one passes the bar
  };
  for (const auto& c : cases) {
    Detector d = fixture::make({.syllables = {.words = {{"솨가", c.first}, {"사과", c.second}}}});
    EXPECT_EQ(d.refine_transposed("tkhrk", "tkhrk", typed("tkhrk")).text, c.expected)
        << c.first << " " << c.second;
  }
}

}  // namespace
}  // namespace gareum::detector::detector_stabilise_test
