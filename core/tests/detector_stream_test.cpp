// Streaming decision: the whole-word default refined at every key of the word being typed.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"

namespace gareum::detector::detector_stream_test {
namespace {

constexpr auto P = Confidence::Pattern;
constexpr auto K = Confidence::Known;

const LineRecord kNoLine{};
constexpr std::string_view kPieces = "구두점 안 한국어 단어 정제";

Decision stream(const Detector& d,
                const std::string& raw,
                Hint hint = Hint::none,
                Hint last = Hint::none,
                const LineRecord& line = kNoLine) {
  return d.decide_streaming(raw, raw, "", hint, line, last);
}

TEST(DetectorStream, PlainWordsFollowTheDefault) {
  Detector d = fixture::make();
  EXPECT_EQ(stream(d, "gksrmf"), Decision("한글", "gksrmf", true, "자주 쓰는 한국어", K));
  EXPECT_EQ(stream(d, "hello"), Decision("hello", hangul::compose("hello"), false, "영어 단어 유지", K));
  EXPECT_EQ(stream(d, ""), Decision("", "", false, "기호 유지", K));
}

TEST(DetectorStream, KeysOfAnotherLengthAreIgnored) {
  Detector d = fixture::make();
  EXPECT_EQ(d.decide_streaming("gksrmf", "gk", "", Hint::none, kNoLine, Hint::none), stream(d, "gksrmf"));
}

TEST(DetectorStream, PiecesBetweenBracketsAreRefined) {
  Detector d = fixture::make();
  // 'rkskek' is English by default; after Korean text its Hangul is a listed word.
  EXPECT_EQ(stream(d, "(rkskek)", Hint::korean),
            Decision("(가나다)", "(rkskek)", true, std::string(kPieces), P));
  // A piece after a piece that became Hangul reads with the Korean hint.
  EXPECT_EQ(stream(d, "(gksrmf)rkskek"),
            Decision("(한글)가나다", "(gksrmf)rkskek", true, std::string(kPieces), P));
  // After English the piece stays as typed.
  Decision english = stream(d, "(hello)rkskek");
  EXPECT_NE(english.reason, kPieces);
  EXPECT_EQ(english.text, "(hello)rkskek");
  // A symbol between pieces does not change the running hint.
  EXPECT_EQ(stream(d, "(gksrmf)\"123\"rkskek").text, "(한글)\"123\"가나다");
}

TEST(DetectorStream, PiecePathNeedsPlainTyping) {
  Detector d = fixture::make();
  // A path character, keys that differ or an undecided history keep the default reading.
  EXPECT_NE(stream(d, "a/(rkskek)", Hint::korean).reason, kPieces);
  EXPECT_NE(d.decide_streaming("(rkskek)", "(rkskeK)", "", Hint::korean, kNoLine, Hint::none).reason,
            kPieces);
  auto undecided = std::make_shared<prefs::WordPreferences>();
  undecided->restore({{"rkskek", "rkskek", true, 1, "", 1.0, 1.0}});
  Detector history = fixture::make({.preferences = undecided});
  EXPECT_NE(stream(history, "(rkskek)", Hint::korean).reason, kPieces);
}

TEST(DetectorStream, RefinementsRunInOrder) {
  // Stabilisation after Korean was shown (the key model leans Korean, the word is unlisted).
  Detector keyed = fixture::make({.syllables = {.words = {{"타이", 0.0}}}, .per_key = 0.5});
  Decision stabilised = stream(keyed, "xkdl", Hint::none, Hint::korean);
  EXPECT_EQ(stabilised, Decision("타이", "xkdl", true, "부분 입력 키열 모델 · 표시 안정화", P));
  // The English flag comes from the line when there is no hint: the three-key word stays.
  Detector three = fixture::make({.per_key = 1.0});
  EXPECT_TRUE(stream(three, "xkl", Hint::none, Hint::korean).korean);
  EXPECT_FALSE(stream(three, "xkl", Hint::none, Hint::korean, LineRecord{.language = Hint::english}).korean);
  // The commit refinement reads the hint.
  Detector d = fixture::make();
  EXPECT_EQ(stream(d, "did", Hint::korean).text, "양");
  // Swapped keys.
  Detector swapped = fixture::make({.syllables = {.words = {{"타이", 7.0}}}});
  EXPECT_EQ(stream(swapped, "xdkl").reason, "두 키 순서 오타");
  // The usage refinement sees the line record.
  EXPECT_EQ(stream(d, "skan").text, "나무");
  EXPECT_EQ(stream(d, "skan", Hint::none, Hint::none, LineRecord{.language = Hint::english}).text, "skan");
}

TEST(DetectorStream, LearnedChoicesComeLast) {
  auto store = std::make_shared<prefs::WordPreferences>();
  store->restore({{"xkdl", "xkdl", true, 1, "", 1.0, 0.0}});
  Detector d = fixture::make({.preferences = store});
  EXPECT_EQ(stream(d, "xkdl"), Decision("타이", "xkdl", true, "기억한 개인 선택", Confidence::Personal));
}

TEST(DetectorStream, EnglishWordsKeepTheirLettersWhileTyped) {
  // The user once chose Korean for 'hello', whose keys leave lone jamo.
  auto store = std::make_shared<prefs::WordPreferences>();
  store->restore({{"hello", "hello", true, 1, "", 1.0, 0.0}, {"zoom", "zoom", true, 2, "", 1.0, 0.0}});
  Detector d = fixture::make({.preferences = store});
  EXPECT_EQ(stream(d, "hello"), Decision("hello", hangul::compose("hello"), false, "영어 단어 유지", K));
  EXPECT_TRUE(d.decide("hello").korean);
  EXPECT_FALSE(stream(d, "zoom").korean);
}

}  // namespace
}  // namespace gareum::detector::detector_stream_test
