// Commit-time reconsideration: look-back anchors and the rewrite of earlier words.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"

namespace gareum::detector {
namespace {

TEST(DetectorReconsider, StreamingKoreanAnchor) {
  struct Case {
    std::string raw;
    double scorer;   // margin of 타이
    double per_key;  // the key model's margin per key and end
    bool expected;
  } cases[] = {
      {"xkdl", -0.6, 1.201, true},  // 6.005 over four keys and the end
      {"xkdl", -0.6, 1.19, false},  // below 6.0
      {"xkdl", -0.7, 3.0, false},   // the scorer below -0.6
      {"(xkdl).", 0.0, 1.3, true},  // trimmed first
      {"xkdlr", 5.0, 3.0, false},   // keys that leave a lone jamo
  };
  for (const auto& c : cases) {
    Detector d = fixture::make({.syllables = {.words = {{"타이", c.scorer}}}, .per_key = c.per_key});
    EXPECT_EQ(d.streaming_korean_anchor(c.raw, c.raw), c.expected) << c.raw << " " << c.per_key;
  }
  Detector d = fixture::make({.syllables = {.words = {{"타이", 5.0}}}, .per_key = 3.0});
  EXPECT_FALSE(d.streaming_korean_anchor("xkdl", "xkdL"));
}

TEST(DetectorReconsider, AgreedKoreanAnchor) {
  Detector d = fixture::make({.syllables = {.words = {{"타이", 0.0}, {"타", 0.0}}}, .per_key = 2.0});
  EXPECT_TRUE(d.agreed_korean_anchor("xkdl", "xkdl"));
  EXPECT_TRUE(d.agreed_korean_anchor("\"xkdl\"", "\"xkdl\""));
  EXPECT_FALSE(d.agreed_korean_anchor("xk", "xk"));      // one syllable
  EXPECT_FALSE(d.agreed_korean_anchor("xkAl", "xkAl"));  // a real capital
  EXPECT_FALSE(d.agreed_korean_anchor("xkdl", "xkdk"));
  Detector english = fixture::make({.syllables = {.words = {{"타이", 0.0}}}, .per_key = -2.0});
  EXPECT_FALSE(english.agreed_korean_anchor("xkdl", "xkdl"));
}

TEST(DetectorReconsider, EnglishCollision) {
  Detector d = fixture::make();
  EXPECT_TRUE(d.english_collision("(hello)"));
  EXPECT_TRUE(d.english_collision("\"Walking\","));
  EXPECT_FALSE(d.english_collision("(xkdl)"));
  EXPECT_FALSE(d.english_collision(""));
}

TEST(DetectorReconsider, ReconsiderKorean) {
  Detector d =
      fixture::make({.syllables = {.words = {{"타이", 3.0}, {"운", 3.0}, {"휴", 3.0}, {"프", 3.0}}}});
  struct Case {
    std::string raw;
    std::optional<std::string> expected;
  } cases[] = {
      {"gksrmf", "한글"},        // a listed reading, without the statistics
      {"(gksrmf).", "(한글)."},  // the whole composition, punctuation included
      {"xkdl", "타이"},          // the final test: Korean by the detector, margin above -0.6
      {"dns", "운"},             // a technical word that reads 운
      {"gb", "휴"},
      {"vm", std::nullopt},  // a technical word with another reading
      {"go", std::nullopt},
      {"Go", std::nullopt},
      {"sudo", std::nullopt},   // a developer term
      {"xkAl", std::nullopt},   // a real capital
      {"hello", std::nullopt},  // core English that reads as no context word
      {"xkdl3", std::nullopt},  // not all letters
      {"qwer", std::nullopt},   // no whole syllables
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(d.reconsider_korean(c.raw, c.raw, ""), c.expected) << c.raw;
  EXPECT_EQ(d.reconsider_korean("gksrmf", "gksrmF", ""), std::nullopt);
  // 'did' is core English, but its reading 양 is let through.
  EXPECT_EQ(d.reconsider_korean("did", "did", ""), "양");
}

TEST(DetectorReconsider, EnglishWordsThatAlsoReadAsKorean) {
  // 'rkskek' is in the big English list; its reading 가나다 is a listed word, returned at once.
  EXPECT_EQ(fixture::make().reconsider_korean("rkskek", "rkskek", ""), "가나다");
  // 'tkdl' (사이) is in the big English list and reads as no listed word: the statistics decide.
  struct Case {
    double scorer;
    double per_key;
    std::optional<std::string> expected;
  } cases[] = {
      {2.5, 1.0, "사이"},        // Korean, and the key model at 5.0
      {2.5, 0.5, std::nullopt},  // key model below 3.0 and no context reason
      {0.0, 1.0, std::nullopt},  // the refined decision stays English
  };
  for (const auto& c : cases) {
    Detector d = fixture::make({.syllables = {.words = {{"사이", c.scorer}}}, .per_key = c.per_key});
    EXPECT_EQ(d.reconsider_korean("tkdl", "tkdl", ""), c.expected) << c.scorer << " " << c.per_key;
  }
}

TEST(DetectorReconsider, ReconsiderEnglish) {
  Detector d = fixture::make({.syllables = {.words = {{"각", -5.0}}}});
  struct Case {
    std::string raw;
    std::string reading;
    std::string next;
    bool flag;
    std::optional<std::string> expected;
  } cases[] = {
      {"to", "새", "be", false, "to"},
      {"to", "새", "be.", false, "to"},
      {"to", "새", "한글", true, std::nullopt},
      {"to", "새", "walk", true, "to"},  // any core English word of three letters or more
      {"to", "새", "walk", false, std::nullopt},
      {"so", "내", "I", false, "so"},
      {"go", "해", "home", false, "go"},
      {"go", "해", "fast", true, std::nullopt},  // outside its list even when English
      {"en", "두", "route", false, "en"},
      {"en", "둔", "route", false, std::nullopt},  // the reading is not the composition of its keys
      // Three letters: only a listed one-syllable reading before a known English word.
      {"rkr", "각", "hello", true, "rkr"},
      {"rkr", "각", "hello", false, std::nullopt},
      {"dhk", "와", "hello", true, std::nullopt},
      // Never a word with a capital, a digit or punctuation.
      {"To", "새", "be", false, std::nullopt},
      {"t2", "ㅅ2", "be", false, std::nullopt},
      {"to.", "새.", "be", false, std::nullopt},
      {"xy", "툐", "be", true, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(d.reconsider_english(c.raw, c.raw, c.reading, c.next, c.flag), c.expected)
        << c.raw << " " << c.next;
}

TEST(DetectorReconsider, ReconsiderEnglishNeedsAFirmEnglishDecision) {
  // 각 reads as Korean here, so the detector's own decision is Korean.
  Detector d = fixture::make({.syllables = {.words = {{"각", 3.0}}}});
  EXPECT_EQ(d.reconsider_english("rkr", "rkr", "각", "hello", true), std::nullopt);
}

}  // namespace
}  // namespace gareum::detector
