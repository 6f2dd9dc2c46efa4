// The lexicon's word tests remember recent answers per thread: two lexicons asked in turn never share them.
#include <gtest/gtest.h>

#include <string>

#include "detector_internal.h"
#include "detector_lexicon.h"

namespace gareum::detector {
namespace {

struct Case {
  const char* word;
  bool in_first;
  bool in_second;
};

TEST(LexiconMemory, EachLexiconAnswersFromItsOwnLists) {
  const Shared first = Shared::build_from("walk report\n", {}, {"keyboard"});
  Shared second = Shared::build_from("zone kite\n", {}, {"lantern"});
  second.developer.insert("ZONEX");  // written before any question is asked of it

  const Case english[] = {
      {"walk", true, false}, {"report", true, false}, {"zone", false, true}, {"kite", false, true}};
  const Case known[] = {{"walk", true, false},
                        {"keyboard", true, false},
                        {"zone", false, true},
                        {"lantern", false, true},
                        {"kite", false, true}};
  const Case developer_terms[] = {{"zonex", false, true}, {"ZoneX", false, true}};
  // Asked in turn, twice, so that an answer kept for one lexicon would be offered to the other.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : english) {
      EXPECT_EQ(first.is_english(c.word), c.in_first) << c.word;
      EXPECT_EQ(second.is_english(c.word), c.in_second) << c.word;
    }
    for (const Case& c : known) {
      EXPECT_EQ(first.known_english(c.word), c.in_first) << c.word;
      EXPECT_EQ(second.known_english(c.word), c.in_second) << c.word;
    }
    for (const Case& c : developer_terms) {
      EXPECT_EQ(internal::developer(first, c.word), c.in_first) << c.word;
      EXPECT_EQ(internal::developer(second, c.word), c.in_second) << c.word;
    }
  }
}

TEST(LexiconMemory, ACopiedLexiconChangedAfterwardsIsAnotherLexicon) {
  const Shared original = Shared::build_from("walk\n", {}, {});
  ASSERT_FALSE(original.is_english("talk"));
  ASSERT_FALSE(internal::developer(original, "walkx"));
  Shared changed = original;
  changed.english_keys.insert("TALK");
  changed.developer.insert("WALKX");
  EXPECT_TRUE(changed.is_english("talk"));
  EXPECT_TRUE(internal::developer(changed, "walkx"));
  EXPECT_FALSE(original.is_english("talk"));
  EXPECT_FALSE(internal::developer(original, "walkx"));
}

}  // namespace
}  // namespace gareum::detector
