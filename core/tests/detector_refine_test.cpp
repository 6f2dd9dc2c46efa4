// Commit refinement: a plain-letter word judged again with the language of the text before it.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"

namespace gareum::detector::detector_refine_test {
namespace {

using fixture::Expect;

constexpr auto P = Confidence::Pattern;
constexpr auto K = Confidence::Known;

// The usual starting point: the typed letters are shown, the composed Hangul is the alternative,
// and the decision is a firm English one unless a test lowers it.
Decision typed(const std::string& raw, Confidence c = K) {
  return Decision(raw, hangul::compose(raw), false, "영문 통계", c);
}
// A word turned back to English carries Pattern, whatever confidence it came in with.
Expect english(const std::string& raw, const std::string& reason) {
  return {raw, hangul::compose(raw), false, P, reason};
}
// Confidence is a parameter here because a listed word can come back as Known while one judged by
// statistics or context is only Pattern.
Expect korean(const std::string& raw, const std::string& text, Confidence c, const std::string& reason) {
  return {text, raw, true, c, reason};
}
// Used where refinement must change nothing. Expect takes confidence before reason, the reverse of
// Decision's constructor, so the fields are reordered here.
Expect same(const Decision& d) {
  return {d.text, d.alternative, d.korean, d.confidence, d.reason};
}

struct Case {
  std::string raw;
  Hint hint;
  Decision current;
  Expect expect;
};

// The word is passed as both text and keys, which lets refinement run; rows where the two differ
// need a direct call.
void run(const Detector& d, const std::vector<Case>& cases) {
  for (const auto& c : cases)
    fixture::expect_decision(d.refine_commit(c.raw, c.raw, "", c.hint, c.current), c.expect, c.raw);
}

// Both Zoom words arrive split into English and Hangul. 타이 is not a listed word, so that split
// counts as a guess and is undone; 가나다 is listed, so its split stands. 'Hello' returns to English
// only when the text before it is English.
TEST(DetectorRefine, EnglishReadingsComeBack) {
  Detector d = fixture::make();
  const Decision guessed("Zoom타이", "Zoomxkdl", true, "영어 단어 + 한국어 단어", P);
  const Decision listed("Zoom가나다", "Zoomrkskek", true, "영어 단어 + 한국어 단어", P);
  const Decision capitalised("H" + hangul::compose("ello"), "Hello", true, "대문자 표기 + 한국어", P);
  run(d, {
             // An English name, not a guessed split.
             {"Zoomxkdl", Hint::none, guessed, english("Zoomxkdl", "영문 이름 · 추측 분할 방지")},
             {"Zoomrkskek", Hint::none, listed, same(listed)},
             // English text before a capitalised known word.
             {"Hello", Hint::english, capitalised, english("Hello", "영어 문맥 · 원문 유지")},
             {"Hello", Hint::none, capitalised, same(capitalised)},
         });
}

// The English hint alone does not undo the split, as the second detector shows: the key model must
// lean English too. Known confidence on the current decision does not protect it.
TEST(DetectorRefine, ShortLetterPrefixByTheKeyModel) {
  const Decision current("xy가나", "xyrksk", true, "어휘·활용형 비용으로 나눈 한영 혼합어", K);
  Detector english_keys = fixture::make({.per_key = -1.0});
  fixture::expect_decision(english_keys.refine_commit("xyrksk", "xyrksk", "", Hint::english, current),
                           english("xyrksk", "영어 문맥 · 원문 유지"), "xyrksk");
  Detector neutral = fixture::make();
  EXPECT_EQ(neutral.refine_commit("xyrksk", "xyrksk", "", Hint::english, current), current);
}

// A split that leaves Latin letters in front, such as rk나다, loses to a reading of all the keys.
// 가나다 is listed, so it becomes Known; 타이다 wins on its statistics alone and stays Pattern.
TEST(DetectorRefine, WholeKoreanWordWins) {
  Detector d = fixture::make({.syllables = {.words = {{"타이다", 1.0}}}, .per_key = 1.0});
  run(d, {
             {"rkskek", Hint::none, Decision("rk나다", "rkskek", true, "영어 단어 + 한국어 단어", P),
              korean("rkskek", "가나다", K, "전체 한국어 단어 우선")},
             {"xkdlek", Hint::none, Decision("xk이다", "xkdlek", true, "영어 단어 + 한국어 단어", P),
              korean("xkdlek", "타이다", P, "전체 단어 음절 통계 우선")},
         });
}

// In 'Tkrh' the capital is ㅆ, giving 싸고, so it is no sign of an English name. At 1.5 per key the
// four keys and the end total 7.5, which is enough; an English hint still blocks the change.
TEST(DetectorRefine, ShiftForDoubledJamo) {
  Detector d = fixture::make({.per_key = 1.5});
  run(d,
      {
          {"Tkrh", Hint::korean, typed("Tkrh"), korean("Tkrh", "싸고", P, "Shift 한글 자모 · 한국어 음절")},
          {"Eh", Hint::none, typed("Eh"), korean("Eh", "또", P, "Shift 한글 자모 · 한국어 음절")},
          {"Tkrh", Hint::english, typed("Tkrh"), same(typed("Tkrh"))},
      });
  Detector weak = fixture::make({.per_key = 1.0});  // 5.0 over four keys and the end
  EXPECT_EQ(weak.refine_commit("Tkrh", "Tkrh", "", Hint::korean, typed("Tkrh")), typed("Tkrh"));
}

// Punctuation is set aside for the judgement and put back around the Hangul. A leading number acts
// as the context by itself: 3rkskek becomes 3가나다 without a hint and even after English.
TEST(DetectorRefine, RareEnglishWordAfterKoreanOrANumber) {
  Detector d = fixture::make();
  run(d,
      {
          {"did", Hint::korean, typed("did"), korean("did", "양", P, "앞 단어 문맥 · 한국어 단어")},
          // 'rkskek' is only in the big English list; 가나다 is a listed word.
          {"rkskek", Hint::korean, typed("rkskek"),
           korean("rkskek", "가나다", P, "앞 단어 문맥 · 한국어 음절")},
          {"(rkskek).", Hint::korean, typed("(rkskek)."),
           korean("(rkskek).", "(가나다).", P, "앞 단어 문맥 · 한국어 음절")},
          {"3rkskek", Hint::none, typed("3rkskek"), korean("3rkskek", "3가나다", P, "숫자 뒤 한국어 음절")},
          {"3rkskek", Hint::english, typed("3rkskek"),
           korean("3rkskek", "3가나다", P, "숫자 뒤 한국어 음절")},
          // Core English is never converted; nor is anything without a Korean hint or a number.
          {"alc", Hint::korean, typed("alc"), same(typed("alc"))},
          {"rkskek", Hint::none, typed("rkskek"), same(typed("rkskek"))},
          {"rkskek", Hint::english, typed("rkskek"), same(typed("rkskek"))},
      });
  // A Korean hint and a listed reading are not enough when the key model leans English.
  Detector english_keys = fixture::make({.per_key = -1.0});
  EXPECT_EQ(english_keys.refine_commit("rkskek", "rkskek", "", Hint::korean, typed("rkskek")),
            typed("rkskek"));
}

TEST(DetectorRefine, Preconditions) {
  // The stored record weighs 1.0 on each side, so the user's history has no winner. Refinement
  // then leaves the word alone, although the same word and hint give 가나다 when there is no history.
  auto undecided = std::make_shared<prefs::WordPreferences>();
  undecided->restore({{"rkskek", "rkskek", true, 1, "", 1.0, 1.0}});
  Detector history = fixture::make({.preferences = undecided});
  EXPECT_EQ(history.refine_commit("rkskek", "rkskek", "", Hint::korean, typed("rkskek")), typed("rkskek"));

  Detector d = fixture::make();
  // A learned choice outranks context, so the Korean hint must not override it.
  const Decision personal("rkskek", "가나다", false, "기억한 개인 선택", Confidence::Personal);
  // Text and alternative are the same here, which leaves no other reading to switch to.
  const Decision equal("rkskek", "rkskek", false, "기호 유지", K);
  EXPECT_EQ(d.refine_commit("rkskek", "rkskek", "", Hint::korean, personal), personal);
  EXPECT_EQ(d.refine_commit("rkskek", "rkskek", "", Hint::korean, equal), equal);
  // The keys differ from the text in the last letter's case, and that alone stops refinement. The
  // next rows stop on a hyphen inside the word, a developer term and a word with no letters.
  EXPECT_EQ(d.refine_commit("rkskek", "rkskeK", "", Hint::korean, typed("rkskek")), typed("rkskek"));
  EXPECT_EQ(d.refine_commit("rk-sk", "rk-sk", "", Hint::korean, typed("rk-sk")), typed("rk-sk"));
  EXPECT_EQ(d.refine_commit("sudo", "sudo", "", Hint::korean, typed("sudo")), typed("sudo"));
  EXPECT_EQ(d.refine_commit("123", "123", "", Hint::korean, typed("123")), typed("123"));
}

}  // namespace
}  // namespace gareum::detector::detector_refine_test
