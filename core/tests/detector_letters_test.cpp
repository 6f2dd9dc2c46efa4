// Letter-run decision: the ordered rules for one run of letters, the Shift repairs and chat forms.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"

namespace gareum::detector::detector_letters_test {
namespace {

using fixture::Expect;

constexpr auto U = Confidence::Uncertain;
constexpr auto P = Confidence::Pattern;
constexpr auto K = Confidence::Known;

struct Case {
  std::string raw;
  Hint hint;
  Expect expect;
};

// One run decided as a whole piece.
void run(const Detector& d, const std::vector<Case>& cases) {
  for (const auto& c : cases)
    fixture::expect_decision(d.decide_piece(c.raw, c.raw, c.hint, std::nullopt, false, false), c.expect,
                             c.raw);
}

Expect korean(const std::string& raw, const std::string& text, Confidence c, const std::string& reason) {
  return {text, raw, true, c, reason};
}
Expect english(const std::string& raw, Confidence c, const std::string& reason) {
  return {raw, hangul::compose(raw), false, c, reason};
}

TEST(DetectorLetters, WordListsAndFixedRules) {
  Detector d = fixture::make();
  run(d, {
             // A developer term inside a piece whose core is not one.
             {"3sudo", Hint::none, english("3sudo", K, "개발 도구·약어 유지")},
             // 및 comes before the English word test ('alc' is core English in the fixture).
             {"alc", Hint::none, korean("alc", "및", K, "자주 쓰는 한국어")},
             {"ghldmlfmf", Hint::none, korean("ghldmlfmf", "회의를", K, "한국어 조사·활용형")},
             {"gksrmf", Hint::none, korean("gksrmf", "한글", K, "자주 쓰는 한국어")},
             {"hello", Hint::korean, english("hello", K, "영어 단어 유지")},
             {"getResponse", Hint::none, english("getResponse", K, "영어 식별자 유지")},
             {"ABCD", Hint::none, english("ABCD", K, "영문 약어 유지")},
         });
}

TEST(DetectorLetters, HintRules) {
  Detector d = fixture::make();
  run(d, {
             // The keys of a particle right after English text.
             {"dmf", Hint::english, korean("dmf", "을", P, "영어 단어 뒤 조사")},
             // A short word whose reading depends on the text before it.
             {"rm", Hint::korean, korean("rm", "그", P, "앞 단어 문맥 · 한국어 단어")},
         });
  EXPECT_NE(d.decide_piece("dmf", "dmf", Hint::none, std::nullopt, false, false).reason, "영어 단어 뒤 조사");
  EXPECT_NE(d.decide_piece("rm", "rm", Hint::none, std::nullopt, false, false).reason,
            "앞 단어 문맥 · 한국어 단어");
}

TEST(DetectorLetters, CommonKoreanNeedsTheSameKeys) {
  Detector d = fixture::make();
  fixture::expect_decision(d.decide_piece("Alc", "alc", Hint::none, std::nullopt, false, false),
                           english("Alc", K, "영어 단어 유지"), "Alc");
}

TEST(DetectorLetters, ShiftRepairs) {
  Detector d = fixture::make({.syllables = {.words = {{"오빠가", 3.0}, {"오빠", 3.0}}}});
  run(d, {
             // Shift held from Q into K.
             {"dhQKrk", Hint::none, korean("dhQKrk", "오빠가", P, "한국어 전체 단어 · Shift 지연 복구")},
             // Shift pressed one key before Q.
             {"dHQk", Hint::none, korean("dHQk", "오빠", P, "한국어 전체 단어 · Shift 선행 복구")},
         });
  // Four capitals after the first one never trigger the late-Shift repair; a lone capital other than
  // E, Q, R, T or W ends the early one.
  EXPECT_NE(d.decide_piece("dhQKRLMrk", "dhQKRLMrk", Hint::none, std::nullopt, false, false).reason,
            "한국어 전체 단어 · Shift 지연 복구");
  EXPECT_NE(d.decide_piece("dhAk", "dhAk", Hint::none, std::nullopt, false, false).reason,
            "한국어 전체 단어 · Shift 선행 복구");
}

TEST(DetectorLetters, ShiftRepairNeedsTheStatistics) {
  // Not listed and no scorer verdict: no repair.
  Detector d = fixture::make({.syllables = {.words = {{"오빠가", 0.0}}}});
  EXPECT_NE(d.decide_piece("dhQKrk", "dhQKrk", Hint::none, std::nullopt, false, false).reason,
            "한국어 전체 단어 · Shift 지연 복구");
  // An unlisted reading passes through the key model.
  Detector keyed = fixture::make({.syllables = {.words = {{"오빠나", 6.5}}}, .per_key = 1.0});
  EXPECT_EQ(keyed.decide_piece("dhQKsk", "dhQKsk", Hint::none, std::nullopt, false, false).text, "오빠나");
}

TEST(DetectorLetters, MixedAndJoinedWords) {
  Detector d = fixture::make({.syllables = {.words = {{"한글", 3.0}}}});
  run(d,
      {
          {"KTdp", Hint::none, korean("KTdp", "KT에", K, "대문자 표기 + 한국어")},
          {"Adks", Hint::none, korean("Adks", "A안", P, "대문자 표기 + 한국어")},
          {"hellodmf", Hint::none, korean("hellodmf", "hello을", K, "어휘·활용형 비용으로 나눈 한영 혼합어")},
          {"zoomdms", Hint::none, korean("zoomdms", "zoom은", K, "영어 단어 + 조사·어미")},
          {"gksrmfzoom", Hint::none, korean("gksrmfzoom", "한글zoom", P, "한국어 단어 + 영어 단어")},
      });
}

TEST(DetectorLetters, ChatForms) {
  Detector d = fixture::make();
  run(d, {
             {"zz", Hint::none, korean("zz", "ㅋㅋ", K, "한국어 채팅 표현")},
             {"dz", Hint::none, korean("dz", "ㅇㅋ", K, "한국어 채팅 표현")},
             {"ddd", Hint::none, korean("ddd", "ㅇㅇㅇ", K, "한국어 채팅 표현")},
             {"dkssudzz", Hint::none, korean("dkssudzz", "안녕ㅋㅋ", K, "한국어 채팅 표현")},
         });
  struct Chat {
    std::string hangul;
    bool expected;
  } cases[] = {
      {"ㅋㅋ", true},     {"ㅋ", false},   {"ㅇㅋ", true},  {"ㅇㅇㅇ", true}, {"안녕ㅋㅋ", true},
      {"ㅎㅎㅠㅠ", true}, {"ㅁㅁ", false}, {"ㄱㄴ", false}, {"", false},
  };
  for (const auto& c : cases) {
    std::string keys = hangul::to_keys(c.hangul);
    EXPECT_EQ(d.is_korean_chat(c.hangul, keys, keys), c.expected) << c.hangul;
  }
}

TEST(DetectorLetters, ChatHeadByTheScorer) {
  // 타이ㅋㅋ: the head is no core word, so the scorer judges its keys.
  Detector korean_head = fixture::make({.syllables = {.words = {{"타이", 3.0}}}});
  EXPECT_TRUE(korean_head.is_korean_chat("타이ㅋㅋ", "xkdlzz", "xkdlzz"));
  Detector english_head = fixture::make();
  EXPECT_FALSE(english_head.is_korean_chat("타이ㅋㅋ", "xkdlzz", "xkdlzz"));
}

TEST(DetectorLetters, Statistics) {
  Detector d = fixture::make({.syllables = {.words = {{"타이", 3.0},
                                                      {"파도", 1.0},
                                                      {"사과", 1.5},
                                                      {"가나", -1.5},
                                                      {"너", 0.0},
                                                      {"다라", 0.0},
                                                      {"자차", -1.0}}}});
  run(d, {
             {"xkdl", Hint::none, korean("xkdl", "타이", P, "음절 통계")},
             {"vkeh", Hint::korean, korean("vkeh", "파도", P, "앞 단어 문맥 · 음절 통계")},
             {"qwer", Hint::none, english("qwer", K, "영문 통계")},
             {"wkck", Hint::english, english("wkck", K, "앞 단어 문맥 · 영문 통계")},
             // Undecided: the word lists and the text before decide.
             {"tkrhk", Hint::none, korean("tkrhk", "사과", P, "단어 목록 · 음절 통계")},
             {"rksk", Hint::korean, korean("rksk", "가나", P, "앞 단어 문맥 · 한국어 음절")},
             {"sj", Hint::none, english("sj", U, "모호한 입력 · 원문 유지")},
             {"ekfk", Hint::none, english("ekfk", U, "모호한 입력 · 원문 유지")},
         });
  Detector biased = fixture::make({.syllables = {.words = {{"파도", 1.0}}}});
  biased.scorer().set_bias(1.0);
  fixture::expect_decision(biased.decide_piece("vkeh", "vkeh", Hint::none, std::nullopt, false, false),
                           korean("vkeh", "파도", P, "앱 성향 · 음절 통계"), "vkeh");
  fixture::expect_decision(biased.decide_piece("vkeh", "vkeh", Hint::korean, std::nullopt, false, false),
                           korean("vkeh", "파도", P, "앞 단어 문맥 · 앱 성향 · 음절 통계"), "vkeh");
}

TEST(DetectorLetters, EnglishListWhenUndecided) {
  // 'gks' is in the big English list only; its reading 한 is in no Korean list.
  Detector d = fixture::make({.syllables = {.words = {{"한", 0.0}}}});
  fixture::expect_decision(d.decide_piece("gks", "gks", Hint::none, std::nullopt, false, false),
                           english("gks", K, "영어 단어 목록"), "gks");
}

}  // namespace
}  // namespace gareum::detector::detector_letters_test
