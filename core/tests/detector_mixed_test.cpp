// Mixed-case and capitalised words: the two cheapest readings, cost-based splits and capital splits.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "unicode.h"

namespace gareum::detector {
namespace {

using fixture::Expect;

std::optional<Decision> mixed(const Detector& d, const std::string& raw, const std::string& keys = "") {
  std::u16string r = unicode::to_utf16(raw), k = unicode::to_utf16(keys.empty() ? raw : keys);
  return d.mixed_word(r, k);
}

std::optional<Decision> capitals(const Detector& d, const std::string& raw, const std::string& keys = "") {
  std::u16string r = unicode::to_utf16(raw), k = unicode::to_utf16(keys.empty() ? raw : keys);
  return d.capital_split(r, k);
}

TEST(DetectorMixed, BestTwoKeepsTheCheapestDistinctReadings) {
  struct Step {
    Candidate add;
    std::optional<Candidate> first;
    std::optional<Candidate> second;
  };
  const std::vector<Step> steps = {
      {{"a", 20}, Candidate{"a", 20}, std::nullopt},
      {{"a", 25}, Candidate{"a", 20}, std::nullopt},        // same text, not cheaper: dropped
      {{"b", 20}, Candidate{"a", 20}, Candidate{"b", 20}},  // equal cost: the earlier stays first
      {{"c", 21}, Candidate{"a", 20}, Candidate{"b", 20}},  // not cheaper than the second
      {{"b", 18}, Candidate{"b", 18}, Candidate{"a", 20}},  // the second, cheaper than the first
      {{"a", 19}, Candidate{"b", 18}, Candidate{"a", 19}},  // the second gets cheaper
      {{"c", 10}, Candidate{"c", 10}, Candidate{"b", 18}},  // the old second is dropped
      {{"c", 9}, Candidate{"c", 9}, Candidate{"b", 18}},
  };
  BestTwo best;
  for (const auto& step : steps) {
    best.add(step.add);
    EXPECT_EQ(best.first, step.first) << step.add.text << step.add.cost;
    EXPECT_EQ(best.second, step.second) << step.add.text << step.add.cost;
  }
}

// English 'abc' + 가나다 against English 'abcrk' + 나다, with costs set per test.
Detector split_fixture(std::uint8_t second_korean_cost) {
  Detector d = fixture::make();
  d.add_lexeme_for_test("abc", false, 10);
  d.add_lexeme_for_test("abcrk", false, 10);
  d.add_lexeme_for_test("가나다", true, 8);
  d.add_lexeme_for_test("나다", true, second_korean_cost);
  return d;
}

TEST(DetectorMixed, CloseReadingsAreUncertain) {
  // 10 + 8 + 2 = 20 against 10 + 10 + 2 = 22: within 2.
  auto close = mixed(split_fixture(10), "abcrkskek");
  ASSERT_TRUE(close);
  EXPECT_EQ(*close,
            Decision("abcrkskek", "abc가나다", false, "혼합어 후보 경합 · 확인 필요", Confidence::Uncertain));
  // 20 against 23: the cheaper reading is shown.
  auto clear = mixed(split_fixture(11), "abcrkskek");
  ASSERT_TRUE(clear);
  EXPECT_EQ(*clear, Decision("abc가나다", "abcrkskek", true, "어휘·활용형 비용으로 나눈 한영 혼합어",
                             Confidence::Known));
}

TEST(DetectorMixed, EqualCostsKeepTheFirstReading) {
  // 20 against 20: the reading added first (the shorter English piece) stays first.
  auto tie = mixed(split_fixture(8), "abcrkskek");
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->alternative, "abc가나다");
  EXPECT_EQ(tie->confidence, Confidence::Uncertain);
}

TEST(DetectorMixed, ReadingsMustAlternateLanguages) {
  Detector d = fixture::make();
  d.add_lexeme_for_test("abcd", false, 10);
  d.add_lexeme_for_test("efgh", false, 10);
  d.add_lexeme_for_test("가나", true, 10);
  d.add_lexeme_for_test("다라", true, 10);
  EXPECT_FALSE(mixed(d, "abcdefgh"));     // two English pieces
  EXPECT_FALSE(mixed(d, "rkskekfk"));     // two Korean pieces
  EXPECT_FALSE(mixed(d, "abcd"));         // one piece
  EXPECT_FALSE(mixed(d, "dmfabcd"));      // a particle at the start
  EXPECT_FALSE(mixed(d, "abcdrkskdmf"));  // a particle after a Korean piece
  EXPECT_TRUE(mixed(d, "abcddmf"));       // a particle after an English piece
  EXPECT_TRUE(mixed(d, "rkskabcd"));
}

TEST(DetectorMixed, AWordAddedAfterASplitCountsAtTheNext) {
  Detector d = fixture::make();
  d.add_lexeme_for_test("가나", true, 10);
  d.add_lexeme_for_test("wxyz", false, 10);  // the detector's own English trie from here on
  EXPECT_FALSE(mixed(d, "abcdrksk"));
  d.add_lexeme_for_test("abcd", false, 10);  // changes that same trie
  auto found = mixed(d, "abcdrksk");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text, "abcd가나");
}

TEST(DetectorMixed, LengthBounds) {
  Detector d = fixture::make();
  d.add_lexeme_for_test("ab", false, 10);
  EXPECT_FALSE(mixed(d, "abc"));
  std::string long_word = "hello" + std::string(57, 'x') + "dmf";  // 65 keys
  EXPECT_FALSE(mixed(d, long_word));
}

TEST(DetectorMixed, TwoLetterPiecesOnlyInCapitals) {
  Detector d = fixture::make();
  d.add_lexeme_for_test("ab", false, 10);
  d.add_lexeme_for_test("가나", true, 10);
  EXPECT_FALSE(mixed(d, "abrksk"));
  auto upper = mixed(d, "ABrksk");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->text, "AB가나");
  // A capital run of letters typed as such is a piece even outside the tries.
  auto run = mixed(d, "XYZrksk");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->text, "XYZ가나");
}

TEST(DetectorMixed, HeldShiftRestoresTheKeys) {
  Detector d = fixture::make();
  d.add_lexeme_for_test("가나", true, 10);
  // Typed XYZ with keys xyz: the capitals are put back before the search.
  auto restored = mixed(d, "XYZrksk", "xyzrksk");
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->text, "XYZ가나");
}

TEST(DetectorMixed, CapitalSplits) {
  Detector d = fixture::make({.syllables = {.words = {{"가나", 3.0}}}});
  struct Case {
    std::string raw;
    std::optional<Expect> expect;
  } cases[] = {
      {"KTdp", Expect{"KT에", "KTdp", true, Confidence::Known, "대문자 표기 + 한국어"}},
      {"Adks", Expect{"A안", "Adks", true, Confidence::Pattern, "대문자 표기 + 한국어"}},
      {"Adkseh", Expect{"A안도", "Adkseh", true, Confidence::Pattern, "대문자 표기 + 한국어"}},
      {"Arksk", Expect{"A가나", "Arksk", true, Confidence::Pattern, "대문자 표기 + 한국어"}},
      // The T of a capital run is released into the Korean that it composes with.
      {"ABCTk", Expect{"ABC싸", "ABCTk", true, Confidence::Pattern, "대문자 표기 + 한국어"}},
      {"ABrkr", Expect{"AB각", "ABrkr", true, Confidence::Pattern, "대문자 표기 + 한국어"}},
      {"zqABdp", Expect{"zqAB에", "zqABdp", true, Confidence::Known, "대문자 표기 + 한국어"}},
      {"rkABdp", Expect{"rkAB에", "rkABdp", true, Confidence::Known, "대문자 표기 + 한국어"}},
      {"rkskABdp", Expect{"가나AB에", "rkskABdp", true, Confidence::Pattern, "대문자 표기 + 한국어"}},
      {"dkssud", std::nullopt},     // no capital
      {"ABCD", std::nullopt},       // capitals only
      {"dhQk", std::nullopt},       // a shifted jamo key is no capital
      {"ABzqx", std::nullopt},      // three letters that are neither Korean nor English
      {"ABzq", std::nullopt},       // nothing converted
      {"rkrABdp", std::nullopt},    // three letters of one syllable before the first capital
      {"AbAbAbAbA", std::nullopt},  // nine segments
  };
  for (const auto& c : cases) {
    auto got = capitals(d, c.raw);
    if (!c.expect) {
      EXPECT_FALSE(got) << c.raw << " gave " << got->text;
      continue;
    }
    ASSERT_TRUE(got) << c.raw;
    fixture::expect_decision(*got, *c.expect, c.raw);
  }
}

TEST(DetectorMixed, CapitalSplitNeedsRestorableKeys) {
  Detector d = fixture::make();
  EXPECT_TRUE(capitals(d, "KTdp", "ktdp"));
  EXPECT_FALSE(capitals(d, "KTdp", "qqqq"));
}

}  // namespace
}  // namespace gareum::detector
