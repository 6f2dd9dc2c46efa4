// The detector object, its decision record and its small measures.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"

namespace gareum::detector {
namespace {

using fixture::make;

// Code compares confidences with <, so the order of the enumerators matters as much as their
// names. Inserting or moving one must keep a personal choice above Known and below Explicit.
TEST(DetectorRecord, ConfidenceNamesInOrder) {
  EXPECT_EQ(confidence_name(Confidence::Uncertain), "Uncertain");
  EXPECT_EQ(confidence_name(Confidence::Pattern), "Pattern");
  EXPECT_EQ(confidence_name(Confidence::Known), "Known");
  EXPECT_EQ(confidence_name(Confidence::Personal), "Personal");
  EXPECT_EQ(confidence_name(Confidence::Explicit), "Explicit");
  EXPECT_LT(Confidence::Uncertain, Confidence::Pattern);
  EXPECT_LT(Confidence::Known, Confidence::Personal);
  EXPECT_LT(Confidence::Personal, Confidence::Explicit);
}

// The caller's string is cleared after the decision is built, so the reason has to be held as the
// decision's own text. A view into the argument would fail here.
TEST(DetectorRecord, NewCopiesTheReason) {
  std::string reason = "기호 유지";
  Decision d = Decision::new_("a", "b", true, reason, Confidence::Known);
  reason.clear();
  EXPECT_EQ(d.reason, "기호 유지");
  EXPECT_EQ(d.text, "a");
  EXPECT_EQ(d.alternative, "b");
  EXPECT_TRUE(d.korean);
}

TEST(DetectorRecord, HintOfLanguage) {
  EXPECT_EQ(hint_of(true), Hint::korean);
  EXPECT_EQ(hint_of(false), Hint::english);
  EXPECT_EQ(hint_of(std::nullopt), Hint::none);
  // The number is pinned too: reordering the enumerators so that none moves away from 2 breaks
  // this line even though the mapping above still holds.
  EXPECT_EQ(static_cast<int>(Hint::none), 2);
}

// The sets overlap but are not interchangeable. A backquote separates pieces yet is not edge
// punctuation, while a full stop is edge punctuation yet neither separates pieces nor marks a
// path. The casts keep a signed char from being widened to a negative value.
TEST(DetectorRecord, CharacterSets) {
  for (char c : std::string(".,!?;:()[]{}\"'"))
    EXPECT_TRUE(is_edge_punctuation(static_cast<unsigned char>(c))) << c;
  EXPECT_FALSE(is_edge_punctuation('`'));
  EXPECT_FALSE(is_edge_punctuation('-'));
  for (char c : std::string("()[]{}\"'`"))
    EXPECT_TRUE(is_piece_separator(static_cast<unsigned char>(c))) << c;
  EXPECT_FALSE(is_piece_separator('.'));
  for (char c : std::string("/@\\_"))
    EXPECT_TRUE(is_path_character(static_cast<unsigned char>(c))) << c;
  EXPECT_FALSE(is_path_character('.'));
  // On the two-set Korean keyboard Shift gives another jamo on these seven keys only, such as Q
  // for ㅃ. Any other capital, like A, is a real capital letter.
  for (char c : std::string("EOPQRTW"))
    EXPECT_TRUE(is_shifted_jamo_key(static_cast<unsigned char>(c))) << c;
  EXPECT_FALSE(is_shifted_jamo_key('A'));
  EXPECT_FALSE(is_shifted_jamo_key('e'));
  EXPECT_TRUE(is_lone_jamo(U'ㄱ'));
  EXPECT_TRUE(is_lone_jamo(U'ㅣ'));
  EXPECT_FALSE(is_lone_jamo(U'가'));
  // ㅏ is the first vowel in the compatibility jamo block and ㅎ the last consonant just before it,
  // so this pair checks both sides of the boundary.
  EXPECT_TRUE(is_lone_vowel(U'ㅏ'));
  EXPECT_FALSE(is_lone_vowel(U'ㅎ'));
}

// The result is all or nothing: one lone jamo ('r' gives ㄱ), a digit or a full stop voids the
// whole reading. Case matters: 'dhQkrk' splits into dh 오, Qk 빠 and rk 가, and the capital Q
// supplies ㅃ.
TEST(DetectorRecord, SyllablesOnlyForWholeSyllables) {
  struct Case {
    std::string keys;
    std::optional<std::string> expected;
  } cases[] = {
      {"gksrmf", "한글"},    {"", std::nullopt},    {"r", std::nullopt},
      {"rk3", std::nullopt}, {"rk.", std::nullopt}, {"dhQkrk", "오빠가"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(syllables(std::string_view(c.keys)), c.expected) << c.keys;
    // The UTF-16 overload has to agree with the UTF-8 one on every row.
    EXPECT_EQ(syllables(std::u16string_view(unicode::to_utf16(c.keys))), c.expected) << c.keys;
  }
}

// The escaped literal ends in two slashes, a backslash and a slash; all four are removed, not just
// the last.
TEST(DetectorRecord, HomeLosesTrailingSeparators) {
  Detector d = fixture::make({.home = "/Users/guest//\\/"});
  EXPECT_EQ(d.home(), u"/Users/guest");
  Detector korean = fixture::make({.home = "/Users/한글/"});
  EXPECT_EQ(korean.home(), u"/Users/한글");
  // Hangul in the folder name is turned back into the keys that type it, and the Latin part is
  // left as it is.
  EXPECT_EQ(korean.home_keys(), u"/Users/gksrmf");
}

// Without a given store each detector creates its own, so what one learns cannot reach another. A
// given store is kept by pointer, not copied.
TEST(DetectorRecord, OwnPreferencesWhenNoneGiven) {
  Detector a = fixture::make();
  Detector b = fixture::make();
  ASSERT_NE(a.preferences(), nullptr);
  EXPECT_NE(a.preferences(), b.preferences());
  auto shared = std::make_shared<prefs::WordPreferences>();
  Detector c = fixture::make({.preferences = shared});
  EXPECT_EQ(c.preferences(), shared);
}

TEST(DetectorRecord, EndingForExactKeys) {
  Detector d = make();
  EXPECT_EQ(d.ending_for("dmf"), "을");
  EXPECT_EQ(d.ending_for("dlqslek"), "입니다");
  // 'dm' is only the start of 'dmf'; the lookup takes no prefixes.
  EXPECT_EQ(d.ending_for("dm"), std::nullopt);
  EXPECT_EQ(d.ending_for(""), std::nullopt);
}

// Each argument is trimmed separately before the two are compared, so "(abc" and "abc" still
// agree. Nothing left after trimming, or two different words, gives the neutral 0.0 instead of a
// score.
TEST(DetectorRecord, KoreanMarginTrimsAndCompares) {
  Detector d = make();
  double abc = d.scorer().score("abc", "abc", 2).margin;
  EXPECT_DOUBLE_EQ(d.korean_margin("(abc", "abc"), abc);
  EXPECT_DOUBLE_EQ(d.korean_margin("abc.", "(abc)"), abc);
  EXPECT_EQ(d.korean_margin("()", "()"), 0.0);
  EXPECT_EQ(d.korean_margin("", ""), 0.0);
  EXPECT_EQ(d.korean_margin("abc", "abcd"), 0.0);
  Detector marked = make({.syllables = {.words = {{"한글", 3.5}}}});
  EXPECT_DOUBLE_EQ(marked.korean_margin("gksrmf", "gksrmf"), 3.5);
}

// Two bars work together: a scorer margin s of at least -0.6 needs a key margin m above 6.0, and s
// down to -1.5 needs m above 12.0. With three steps, 2.001 per key gives 6.003 and passes, while
// 1.99 gives 5.97 and fails. A strong s cannot outweigh a negative m.
TEST(DetectorRecord, StatisticsAgreeBands) {
  // 'rk' (가): the scorer's margin is the fixture value; the key model adds per_key for each of
  // the two keys and the word end.
  struct Case {
    double scorer;
    double per_key;
    bool expected;
  } cases[] = {
      {-0.6, 2.001, true},   // s at its bar, m just above 6.0
      {-0.6, 1.99, false},   // m below 6.0
      {-0.61, 3.99, false},  // m 11.97: below 12.0 and s below -0.6
      {-1.5, 4.001, true},   // s at the lower bar with m above 12.0
      {-1.51, 4.5, false},   // s below both bars
      {5.0, -1.0, false},    // Korean by the scorer, English by the key model
  };
  for (const auto& c : cases) {
    Detector d = make({.syllables = {.words = {{"가", c.scorer}}}, .per_key = c.per_key});
    EXPECT_EQ(d.statistics_agree("rk"), c.expected) << c.scorer << " " << c.per_key;
  }
  // A key outside the key model's alphabet: no margin, so no agreement.
  Detector d = make({.syllables = {.words = {{"가", 5.0}}}, .per_key = 5.0});
  EXPECT_FALSE(d.statistics_agree("rk1"));
}

// The flag adds the word end as one more step: two keys give 2.0 without it and 3.0 with it. One
// key outside the alphabet voids the whole margin.
TEST(DetectorRecord, KeyModelMarginOfTheDetector) {
  Detector d = make({.per_key = 1.0});
  EXPECT_NEAR(*d.key_model_margin("rk", true), 3.0, 1e-6);
  EXPECT_NEAR(*d.key_model_margin("rk", false), 2.0, 1e-6);
  EXPECT_EQ(d.key_model_margin("r1", true), std::nullopt);
}

// A Korean lexeme is added as Hangul but found by its keys (ek 다, fk 라, ak 마). An English one
// matches in any case and comes back as typed, QUUX rather than Quux. Neither addition may reach
// the lexicon shared by other detectors.
TEST(DetectorRecord, AddedLexemeStaysWithItsDetector) {
  Detector d = make();
  Detector other = make();
  d.add_lexeme_for_test("다라마", true, 5);
  d.add_lexeme_for_test("Quux", false, 7);
  std::vector<TrieMatch> found;
  std::u16string keys = u"ekfkak";
  d.korean_trie().matches(keys, keys, 0, true, false, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].word, "다라마");
  EXPECT_EQ(found[0].cost, 5);
  found.clear();
  std::u16string typed = u"QUUX";
  d.english_trie().matches(typed, typed, 0, false, false, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].word, "QUUX");
  EXPECT_EQ(found[0].cost, 7);
  found.clear();
  other.korean_trie().matches(keys, keys, 0, true, false, found);
  EXPECT_TRUE(found.empty());
  // A detector with no additions uses the shared trie itself, not a copy.
  EXPECT_EQ(&other.korean_trie(), fixture::lexicon()->korean_trie.get());
}

TEST(DetectorRecord, ScorerSettingsBelongToTheDetector) {
  Detector d = make();
  d.scorer().configure(3.0, 3.0);
  d.scorer().set_bias(0.5);
  EXPECT_EQ(d.scorer().korean_threshold(), 3.0);
  EXPECT_EQ(d.scorer().bias(), 0.5);
  // A detector made after the changes still starts at 2.0, so the settings are not global state.
  EXPECT_EQ(make().scorer().korean_threshold(), 2.0);
}

}  // namespace
}  // namespace gareum::detector
