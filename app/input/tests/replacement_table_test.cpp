// The text-replacement table: its order, the shortcuts it finds at word boundaries and the case of
// the replacements it gives.
#include "input/replacement_table.h"

#include <gtest/gtest.h>

#include "platform/utf16.h"

namespace gareum::app {
namespace {

using Pairs = ReplacementTable::Pairs;

TEST(ReplacementTable, KeepsFullPairsLongestFirstThenInStringOrder) {
  ReplacementTable table(
      Pairs{{u"b", u"x"}, {u"abc", u"y"}, {u"ab", u"z"}, {u"aa", u"w"}, {u"", u"e"}, {u"q", u""}});
  // Length decides first, then string order: "abc" has three units, "aa" comes before "ab", and
  // "b" is last. The pairs with an empty shortcut or an empty replacement are dropped.
  EXPECT_EQ(table.shortcuts(), (std::vector<std::string>{"abc", "aa", "ab", "b"}));
  EXPECT_FALSE(table.isEmpty());
  // Emptiness is judged after incomplete pairs are dropped, so a table given one such pair is
  // empty.
  EXPECT_TRUE(ReplacementTable(Pairs{{u"", u""}}).isEmpty());
}

TEST(ReplacementTable, FindsShortcutsOnlyWhereTheyStandApart) {
  ReplacementTable table(Pairs{{u"omw", u"on my way"}});
  struct Case {
    const char16_t* text;
    std::optional<Range> found;
  };
  // A letter on either side, Hangul included, blocks a hit, and so does a following digit, slash,
  // backslash, underscore or at sign. A period or hyphen depends on what comes after it: "omw.com"
  // gives nothing, but "omw." gives the first three units. Ranges are a start and a length.
  const Case cases[] = {
      {u"omw", Range{0, 3}},    {u"see omw", Range{4, 3}},  {u"xomw", std::nullopt},
      {u"가omw", std::nullopt}, {u"omwx", std::nullopt},    {u"omw1", std::nullopt},
      {u"omw/", std::nullopt},  {u"omw\\", std::nullopt},   {u"omw_", std::nullopt},
      {u"omw@", std::nullopt},  {u"omw.com", std::nullopt}, {u"omw-a", std::nullopt},
      {u"omw's", std::nullopt}, {u"omw.", Range{0, 3}},     {u"omw-", Range{0, 3}},
      {u"(omw)", Range{1, 3}},  {u"omw, ok", Range{0, 3}},  {u"", std::nullopt},
  };
  for (const Case& test : cases) {
    std::vector<ReplacementMatch> matches = table.matches(test.text);
    // A case without a hit ends here, because the checks below read the first match.
    if (!test.found) {
      EXPECT_TRUE(matches.empty()) << platform::toUTF8(test.text);
      continue;
    }
    ASSERT_EQ(matches.size(), 1u) << platform::toUTF8(test.text);
    EXPECT_EQ(matches[0].range, *test.found) << platform::toUTF8(test.text);
    EXPECT_EQ(matches[0].with, u"on my way");
  }
}

TEST(ReplacementTable, GivesEveryHitInTableThenTextOrder) {
  ReplacementTable table(Pairs{{u">", u"⟩"}, {u"->", u"→"}, {u"omw", u"on my way"}});
  std::vector<ReplacementMatch> matches = table.matches(u"omw a-> omw");
  // The order is by shortcut first and by position second: both hits of "omw" come before "->" at
  // 5, although one of them starts at 8. Hits of different shortcuts may overlap, so ">" at 6 is
  // reported inside "->".
  EXPECT_EQ(matches, (std::vector<ReplacementMatch>{{Range{0, 3}, u"on my way"},
                                                    {Range{8, 3}, u"on my way"},
                                                    {Range{5, 2}, u"→"},
                                                    {Range{6, 1}, u"⟩"}}));
}

TEST(ReplacementTable, ReplacementsFollowTheTypedCase) {
  ReplacementTable table(
      Pairs{{u"omw", u"on my way"}, {u"Gr", u"Gareum"}, {u"ㄱㅅ", u"감사합니다"}, {u"x", u"ex"}});
  struct Case {
    const char16_t* text;
    const char16_t* with;
  };
  // All capitals give a replacement in capitals, and a leading capital raises only its first
  // letter. Other typing leaves the stored text as it is: "gr" still gives "Gareum". A single
  // capital counts as a leading one, so "X" gives "Ex" and not "EX".
  const Case cases[] = {
      {u"omw", u"on my way"}, {u"OMW", u"ON MY WAY"},   {u"Omw", u"On my way"},
      {u"oMw", u"on my way"}, {u"Gr", u"Gareum"},       {u"gr", u"Gareum"},
      {u"GR", u"GAREUM"},     {u"ㄱㅅ", u"감사합니다"}, {u"X", u"Ex"},
  };
  for (const Case& test : cases) {
    std::vector<ReplacementMatch> matches = table.matches(test.text);
    ASSERT_EQ(matches.size(), 1u) << platform::toUTF8(test.text);
    EXPECT_EQ(matches[0].with, test.with) << platform::toUTF8(test.text);
  }
}

}  // namespace
}  // namespace gareum::app
