// Usage refinement of a streamed ASCII word: units, chat forms, capitals, short words and splits.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"

namespace gareum::detector::detector_usage_test {
namespace {

using fixture::Expect;

// Checks how refine_usage revises a decision already made about one typed word. Each table row
// holds the keys, a hint, a line record, the current decision and the expected result, and run
// feeds the rows to a detector built by the fixture. The helpers derive the Hangul reading from
// the raw keys, so a row spells out just what matters to its rule. Rows that expect the current
// decision back mark the limits of a rule: they often differ from a firing row in a single input.
constexpr auto U = Confidence::Uncertain;
constexpr auto P = Confidence::Pattern;
constexpr auto K = Confidence::Known;

// The word stays as typed and its composed Hangul becomes the alternative: typed("skan") has the
// text "skan" and the alternative "나무".
Decision typed(const std::string& raw, Confidence c = K) {
  return Decision(raw, hangul::compose(raw), false, "영문 통계", c);
}
// The reverse of typed: the Hangul is shown and the keys are the alternative. The default
// confidence is Pattern here, not Known.
Decision composed(const std::string& raw, const std::string& reason, Confidence c = P) {
  return Decision(hangul::compose(raw), raw, true, reason, c);
}
Expect english(const std::string& raw, Confidence c, const std::string& reason) {
  return {raw, hangul::compose(raw), false, c, reason};
}
// The text is written out by the caller because mixed results such as "zoom에서" cannot be had by
// composing all the keys.
Expect korean(const std::string& raw, const std::string& text, Confidence c, const std::string& reason) {
  return {text, raw, true, c, reason};
}
// Expects the refinement to hand the decision back untouched, including its confidence and reason.
Expect same(const Decision& d) {
  return {d.text, d.alternative, d.korean, d.confidence, d.reason};
}

// The hint and the line are separate inputs: a row may have Hint::none and still carry a line
// whose language is English.
struct Case {
  std::string raw;
  Hint hint;
  LineRecord line;
  Decision current;
  Expect expect;
};

// The same string serves as the raw text and as the keys, so these tables do not cover a word
// whose two forms differ.
void run(const Detector& d, const std::vector<Case>& cases) {
  for (const auto& c : cases)
    fixture::expect_decision(d.refine_usage(c.raw, c.raw, "", c.hint, c.line, c.current), c.expect, c.raw);
}

// Each record below sets one field and leaves the others at their defaults, so a changed result
// can be traced to that field.
const LineRecord kNoLine{};
const LineRecord kEnglishLine{.language = Hint::english};
const LineRecord kAfterSymbol{.after_symbol = true};
const LineRecord kAfterText{.after_text = true};
const LineRecord kSearch{.search_field = true};

// A unit turns a Korean reading back to English, while a counter turns an English reading to
// Korean. In "3rodml" the head is "3", "ro" gives 개 and "dml" gives 의. An English hint blocks the
// counter, but the comma in "1,5rjs" is still part of a number.
TEST(DetectorUsage, UnitsAndCounters) {
  Detector d = fixture::make();
  run(d,
      {
          {"10kg", Hint::none, kNoLine, composed("10kg", "숫자 뒤 단위·조사"),
           english("10kg", K, "약어·단위 유지")},
          {"10kg", Hint::none, kNoLine, typed("10kg"), same(typed("10kg"))},
          {"json", Hint::none, kNoLine, composed("json", "음절 통계"), english("json", K, "약어·단위 유지")},
          // 3 and the keys of 개의: a counter and an ending.
          {"3rodml", Hint::none, kNoLine, typed("3rodml"), korean("3rodml", "3개의", P, "숫자 뒤 단위·조사")},
          {"3rodml", Hint::english, kNoLine, typed("3rodml"), same(typed("3rodml"))},
          {"1,5rjs", Hint::korean, kNoLine, typed("1,5rjs"),
           korean("1,5rjs", "1,5건", P, "숫자 뒤 단위·조사")},
          // A head with anything but digits and % + , - . / : ~ stops the refinement.
          {"3x2rodml", Hint::none, kNoLine, typed("3x2rodml"), same(typed("3x2rodml"))},
          {"3k-g", Hint::none, kNoLine, composed("3k-g", "음절 통계"), same(composed("3k-g", "음절 통계"))},
      });
}

// "dd" composes to ㅇㅇ and yields to an English hint, with Pattern confidence only. "zzz", which is
// ㅋㅋㅋ, stays Korean under the same hint. The capital in "Dd" makes it an abbreviation even with no
// hint.
TEST(DetectorUsage, ChatExpressionsInEnglishText) {
  Detector d = fixture::make();
  run(d, {
             {"dd", Hint::english, kNoLine, composed("dd", "한국어 채팅 표현", K),
              english("dd", P, "영어 문맥 · 원문 유지")},
             {"zzz", Hint::english, kNoLine, composed("zzz", "한국어 채팅 표현", K),
              same(composed("zzz", "한국어 채팅 표현", K))},
             {"dd", Hint::none, kNoLine, composed("dd", "한국어 채팅 표현", K),
              same(composed("dd", "한국어 채팅 표현", K))},
             {"Dd", Hint::none, kNoLine, composed("Dd", "한국어 채팅 표현", K),
              english("Dd", K, "영문 약어 유지")},
         });
}

// The rows share the keys and the decision. An English hint, an English line or a symbol before
// the word is each enough to stop the noun rule.
TEST(DetectorUsage, EverydayNoun) {
  Detector d = fixture::make();
  run(d, {
             {"skan", Hint::none, kNoLine, typed("skan"), korean("skan", "나무", K, "한국어 일상 명사")},
             {"skan", Hint::none, kEnglishLine, typed("skan"), same(typed("skan"))},
             {"skan", Hint::none, kAfterSymbol, typed("skan"), same(typed("skan"))},
             {"skan", Hint::english, kNoLine, typed("skan"), same(typed("skan"))},
         });
}

// The leading K stays a letter and "Tl" composes to 씨, so the shifted T is read as ㅆ and not as a
// second initial. A particle may follow: "dml" adds 의 and "cjfja" adds 처럼.
TEST(DetectorUsage, InitialsWithSsi) {
  Detector d = fixture::make();
  run(d, {
             {"KTl", Hint::none, kNoLine, typed("KTl"), korean("KTl", "K씨", K, "대문자 표기 + 한국어")},
             {"KTldml", Hint::none, kNoLine, typed("KTldml"),
              korean("KTldml", "K씨의", K, "대문자 표기 + 한국어")},
             {"KTlcjfja", Hint::none, kNoLine, typed("KTlcjfja"),
              korean("KTlcjfja", "K씨처럼", K, "대문자 표기 + 한국어")},
         });
}

TEST(DetectorUsage, WholeKoreanWordAndAgreedStatistics) {
  // 회의가 scores well above 타이다, yet both rules below still need the current decision to be of the
  // right kind: "xkdlek" changes when it is Uncertain and stays when it is Known.
  Detector d = fixture::make({.syllables = {.words = {{"회의가", 3.0}, {"타이다", 0.0}}}, .per_key = 1.0});
  run(d,
      {
          // A whole Korean word with a particle beats a letter-and-Hangul mixture.
          {"ghldmlrk", Hint::none, kNoLine, Decision("gh의가", "ghldmlrk", true, "영어 단어 + 조사·어미", K),
           korean("ghldmlrk", "회의가", P, "전체 한국어 단어 + 조사 우선")},
          // Both statistics agree on an Uncertain word shown as typed.
          {"xkdlek", Hint::none, kNoLine, typed("xkdlek", U),
           korean("xkdlek", "타이다", P, "두 통계 일치 · 한국어 음절")},
          {"xkdlek", Hint::none, kNoLine, typed("xkdlek"), same(typed("xkdlek"))},
      });
}

// An opening bracket is carried over in front of the syllable, but a symbol before the word or a
// search field stops the rule. "rkr" passes after text, while "rkrk" has two syllables and is left
// alone.
TEST(DetectorUsage, OneSyllableWords) {
  Detector d = fixture::make({.per_key = 0.5});
  run(d,
      {
          {"so", Hint::none, kNoLine, typed("so", U), korean("so", "내", P, "자주 쓰는 한 음절 낱말")},
          {"(so", Hint::none, kNoLine, typed("(so", U), korean("(so", "(내", P, "자주 쓰는 한 음절 낱말")},
          // Closing punctuation after 내 refuses it.
          {"so.", Hint::none, kNoLine, typed("so.", U), same(typed("so.", U))},
          {"so", Hint::none, kAfterSymbol, typed("so", U), same(typed("so", U))},
          {"so", Hint::none, kSearch, typed("so", U), same(typed("so", U))},
          {"rkr", Hint::none, kAfterText, typed("rkr", U), korean("rkr", "각", P, "자주 쓰는 한 음절 낱말")},
          {"rkrk", Hint::none, kAfterText, typed("rkrk", U), same(typed("rkrk", U))},
      });
}

TEST(DetectorUsage, ShortWordRules) {
  Detector d = fixture::make({.per_key = 0.5});
  // Hides the outer Case, since short_word takes the syllable and its flags directly and returns a
  // bool instead of a decision.
  struct Case {
    std::string keys;
    std::string syllable;
    Hint hint;
    bool line_context;
    bool english;
    bool settled;
    bool expected;
  } cases[] = {
      {"tn", "수", Hint::english, false, false, false, true},
      {"ck", "차", Hint::english, false, false, false, false},  // refused outright
      {"rn", "구", Hint::english, false, false, false, false},
      {"tN", "수", Hint::english, false, false, false, false},  // not all lower case
      {"tn", "수", Hint::english, false, true, false, false},   // an English word
      {"tn", "수", Hint::korean, true, false, false, false},    // never after Korean
      {"so", "내", Hint::none, false, false, true, true},       // 내 and 두 without the key model
      {"tp", "세", Hint::none, false, false, false, true},
      {"tp", "세", Hint::none, false, false, true, false},   // a settled decision
      {"to", "새", Hint::none, false, false, false, false},  // 새 and 그 need the line
      {"to", "새", Hint::none, true, false, false, true},
      {"rkr", "각", Hint::none, false, false, false, true},
      {"gkr", "학", Hint::none, false, false, false, false},  // not in the closed-syllable list
  };
  // The flags go in by position and three of them are adjacent bools, so the column order of the
  // table must match the parameter order.
  for (const auto& c : cases)
    EXPECT_EQ(d.short_word(c.keys, c.syllable, c.hint, c.line_context, c.english, c.settled), c.expected)
        << c.keys;
  // The key model confirms an accepted word.
  Detector english_keys = fixture::make({.per_key = -1.0});
  // With a per_key of -1.0 the key model no longer backs Korean. "tn" passed with these same
  // arguments at 0.5 and now fails.
  EXPECT_FALSE(english_keys.short_word("tn", "수", Hint::english, false, false, false));
  // 내 skips the key model, so the negative score does not stop it.
  EXPECT_TRUE(english_keys.short_word("so", "내", Hint::none, false, false, false));
  // A conservative Korean threshold refuses every word.
  Detector conservative = fixture::make({.per_key = 0.5});
  // The key score is back at 0.5, which leaves the raised thresholds as the reason for both
  // refusals. Even 내 fails, although it passes without the key model.
  conservative.scorer().configure(3.0, 3.0);
  EXPECT_FALSE(conservative.short_word("tn", "수", Hint::english, false, false, false));
  EXPECT_FALSE(conservative.short_word("so", "내", Hint::none, true, false, false));
}

TEST(DetectorUsage, Splits) {
  // 한글 is listed because the Korean-then-English rows need a known Korean word as their head.
  Detector d = fixture::make({.syllables = {.words = {{"한글", 3.0}}}, .per_key = 1.0});
  // A leading capital alone does not allow a short particle: "Zoomdmf" changes only with the
  // Korean hint, while the inner capitals of "zoOMdmf" suffice without one. A split can also have
  // three parts: "gksrmf", "zoom" and "dms" give 한글zoom은.
  run(d, {
             // S: an English word and a long particle.
             {"zoomdptj", Hint::none, kNoLine, typed("zoomdptj"),
              korean("zoomdptj", "zoom에서", P, "모르는 영어 이름 + 조사")},
             // S with one-syllable particles only after a capital, or after Korean text.
             {"Zoomdmf", Hint::korean, kNoLine, typed("Zoomdmf"),
              korean("Zoomdmf", "Zoom을", P, "모르는 영어 이름 + 조사")},
             {"Zoomdmf", Hint::none, kNoLine, typed("Zoomdmf"), same(typed("Zoomdmf"))},
             {"zoOMdmf", Hint::none, kNoLine, typed("zoOMdmf"),
              korean("zoOMdmf", "zoOM을", P, "모르는 영어 이름 + 조사")},
             // E: a technical word and an ending.
             {"jsondms", Hint::none, kNoLine, typed("jsondms"),
              korean("jsondms", "json은", K, "영어 단어 + 조사·어미")},
             // K: a Korean word and an English word.
             {"gksrmfzoom", Hint::none, kNoLine, typed("gksrmfzoom"),
              korean("gksrmfzoom", "한글zoom", P, "한국어 단어 + 영어 단어")},
             {"gksrmfzoomdms", Hint::none, kNoLine, typed("gksrmfzoomdms"),
              korean("gksrmfzoomdms", "한글zoom은", P, "한국어 단어 + 영어 단어")},
             // An English word as a whole stops the split rules.
             {"walking", Hint::none, kNoLine, typed("walking"), same(typed("walking"))},
         });
}

TEST(DetectorUsage, Preconditions) {
  Detector d = fixture::make();
  // A choice remembered for the user must come back as it is, whatever the usage rules would say.
  const Decision personal("10kg", "10ㅏㅎ", false, "기억한 개인 선택", Confidence::Personal);
  // The text equals the alternative, so there is no second reading to switch to. An ordinary
  // typed("skan") would become 나무 on this same call.
  const Decision equal("skan", "skan", false, "기호 유지", K);
  EXPECT_EQ(d.refine_usage("10kg", "10kg", "", Hint::none, kNoLine, personal), personal);
  EXPECT_EQ(d.refine_usage("skan", "skan", "", Hint::none, kNoLine, equal), equal);
  auto undecided = std::make_shared<prefs::WordPreferences>();
  // The last two numbers are the Korean and English weights. Being equal they name no winner,
  // though the flag in the entry is true, and this open history keeps "skan" from becoming 나무.
  undecided->restore({{"skan", "skan", true, 1, "", 1.0, 1.0}});
  Detector history = fixture::make({.preferences = undecided});
  EXPECT_EQ(history.refine_usage("skan", "skan", "", Hint::none, kNoLine, typed("skan")), typed("skan"));
  // A word of punctuation alone offers no letters to refine.
  EXPECT_EQ(d.refine_usage("...", "...", "", Hint::none, kNoLine, typed("...")), typed("..."));
}

}  // namespace
}  // namespace gareum::detector::detector_usage_test
