// Whole-word decision: home-folder paths, words cut at brackets and the user's learned choices.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"
#include "prefs.h"

namespace gareum::detector::detector_word_test {
namespace {

using fixture::Expect;

constexpr auto U = Confidence::Uncertain;
constexpr auto K = Confidence::Known;

// A store holding one context-free entry with the given weights.
std::shared_ptr<prefs::WordPreferences> learned(const std::string& word,
                                                double korean,
                                                double english,
                                                const std::string& context = "") {
  auto store = std::make_shared<prefs::WordPreferences>();
  prefs::LearnedWord entry{word, word, korean > english, 1, context, korean, english};
  store->restore({entry});
  return store;
}

TEST(DetectorWord, LearnedChoiceOverridesTheDefault) {
  // 'hello' is English by default; the user chose Korean for it.
  Detector d = fixture::make({.preferences = learned("hello", 1.0, 0.0)});
  fixture::expect_decision(
      d.decide_with("hello", "hello", "", Hint::none),
      {hangul::compose("hello"), "hello", true, Confidence::Personal, "기억한 개인 선택"}, "hello");
  // A Korean default that the user turned English.
  Detector e = fixture::make({.preferences = learned("gksrmf", 0.0, 1.0)});
  fixture::expect_decision(e.decide("gksrmf"),
                           {"gksrmf", "한글", false, Confidence::Personal, "기억한 개인 선택"}, "gksrmf");
}

TEST(DetectorWord, LearnedChoiceInContext) {
  std::string context = prefs::context_key("안녕");
  Detector d = fixture::make({.preferences = learned("hello", 1.0, 0.0, context)});
  fixture::expect_decision(
      d.decide_with("hello", "hello", context, Hint::none),
      {hangul::compose("hello"), "hello", true, Confidence::Personal, "앞 단어에 맞춘 개인 선택"}, "hello");
  // Another previous word: the contextual entry does not apply.
  EXPECT_EQ(d.decide_with("hello", "hello", prefs::context_key("회의"), Hint::none).confidence, K);
}

TEST(DetectorWord, UndecidedHistoryMarksTheDecision) {
  Detector d = fixture::make({.preferences = learned("hello", 1.0, 1.0)});
  fixture::expect_decision(d.decide("hello"),
                           {"hello", hangul::compose("hello"), false, U, "선택 이력 충돌 · 영어 단어 유지"},
                           "hello");
}

TEST(DetectorWord, LearnedChoiceNeedsTwoReadings) {
  Detector d = fixture::make({.preferences = learned("hello", 1.0, 0.0)});
  Decision same("hello", "hello", false, "기호 유지", K);
  EXPECT_EQ(d.apply_preferences(*d.preferences(), "hello", "hello", "", same), same);
}

TEST(DetectorWord, ApplyPreferencesUsesTheGivenStore) {
  Detector d = fixture::make();
  auto other = learned("hello", 1.0, 0.0);
  Decision english = d.decide("hello");
  EXPECT_TRUE(d.apply_preferences(*other, "hello", "hello", "", english).korean);
  EXPECT_FALSE(d.apply_preferences(*d.preferences(), "hello", "hello", "", english).korean);
}

TEST(DetectorWord, HomeFolderPath) {
  Detector d = fixture::make({.home = "/Users/한글"});
  struct Case {
    std::string raw;
    std::string text;
  } cases[] = {
      {"/Users/gksrmf/Documents", "/Users/한글/Documents"},
      {"/users/GKSRMF", "/Users/한글"},
      {"/Users/gksrmf\\x", "/Users/한글\\x"},
  };
  for (const auto& c : cases)
    fixture::expect_decision(d.decide(c.raw), {c.text, c.raw, true, K, "현재 사용자 홈 경로 복원"}, c.raw);
  EXPECT_NE(d.decide("/Users/gksrmfx").reason, "현재 사용자 홈 경로 복원");
  EXPECT_NE(d.decide("/Users/gksr").reason, "현재 사용자 홈 경로 복원");
  // A home path that its keys spell unchanged never takes the rule.
  Detector guest = fixture::make({.home = "/Users/guest"});
  EXPECT_NE(guest.decide("/Users/guest/x").reason, "현재 사용자 홈 경로 복원");
  Detector empty = fixture::make({.home = "/"});
  EXPECT_NE(empty.decide("/x").reason, "현재 사용자 홈 경로 복원");
}

TEST(DetectorWord, BracketsCutTheWordIntoPieces) {
  Detector d = fixture::make();
  struct Case {
    std::string raw;
    bool streaming;
    Expect expect;
  } cases[] = {
      {"(gksrmf)", false, {"(한글)", "(gksrmf)", true, K, "자주 쓰는 한국어"}},
      {"(hello)", false, {"(hello)", "(" + hangul::compose("hello") + ")", false, K, "영어 단어 유지"}},
      {"()", false, {"()", "()", false, K, "기호 유지"}},
      {"", false, {"", "", false, K, "기호 유지"}},
      // The piece after a bracket takes it as its previous unit.
      {"(gksrmf)dms", false, {"(한글)은", "(gksrmf)dms", true, K, "괄호·기호 뒤 조사"}},
      // A piece after English reads with the English hint.
      {"hello(dmf)", false, {"hello(을)", "hello(dmf)", true, Confidence::Pattern, "영어 단어 뒤 조사"}},
      // A weekday after a date, only while streaming.
      {"2024(dnjf)", true, {"2024(월)", "2024(dnjf)", true, K, "날짜 뒤 요일"}},
      {"(dnjf)", true, {"(dnjf)", "(월)", false, K, "영문 통계"}},
  };
  for (const auto& c : cases)
    fixture::expect_decision(d.decide_default(c.raw, c.raw, Hint::none, c.streaming), c.expect, c.raw);
  EXPECT_NE(d.decide_default("2024(dnjf)", "2024(dnjf)", Hint::none, false).reason, "날짜 뒤 요일");
}

TEST(DetectorWord, KeysOfAnotherLengthAreIgnored) {
  Detector d = fixture::make();
  EXPECT_EQ(d.decide_with("gksrmf", "gks", "", Hint::none), d.decide("gksrmf"));
  // Brackets with keys of another length: the whole word is one piece.
  EXPECT_EQ(d.decide_default("(gksrmf)", "(gks)", Hint::none, false),
            d.decide_piece("(gksrmf)", "(gks)", Hint::none, std::nullopt, false, false));
}

TEST(DetectorWord, UrlsAreOnePiece) {
  Detector d = fixture::make();
  Decision url = d.decide("http://x.com/(a)");
  EXPECT_EQ(url.text, "http://x.com/(a)");
  EXPECT_EQ(url.reason, "주소·파일명·식별자 유지");
}

}  // namespace
}  // namespace gareum::detector::detector_word_test
