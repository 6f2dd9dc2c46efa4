// The text-replacement search under case folding (a character that folds to several, surrogate pairs,
// overlapping hits), and the shortcuts that may end a text: the same hits as the whole search, less
// those that could not end it.
#include <gtest/gtest.h>

#include <algorithm>

#include "input/replacement_table.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

using Pairs = ReplacementTable::Pairs;

const ReplacementTable& table() {
  static const ReplacementTable table(Pairs{
      {u"omw", u"on my way"},
      {u"--", u"—"},
      {u"straße", u"street"},  // folds to "strasse"
      {u"ß", u"sharp"},
      {u"\U00010400x", u"deseret"},  // a capital beyond the BMP, folding to U+10428
      {u"->", u"→"},
      {u">", u"⟩"},
      {u"ㄱㅅ", u"감사합니다"},
      {u"İ", u"dotted"},  // folds to i and a combining dot
      {u"brb", u"be right back"},
  });
  return table;
}

bool endsBeforeClosingOnly(const std::u16string& text, const ReplacementMatch& match) {
  return std::all_of(text.begin() + match.range.end(), text.end(), [](char16_t unit) {
    return ReplacementTable::closing.find(unit) != std::u16string_view::npos;
  });
}

TEST(ReplacementSearch, FoldsEachSubstringAsThePlatformSearchDoes) {
  struct Case {
    std::u16string text;
    std::vector<ReplacementMatch> found;
  };
  const Case cases[] = {
      // Hits of one shortcut do not overlap: the search goes on after a hit, so "---" ends in none.
      {u"---", {{Range{0, 2}, u"—"}}},
      {u"----", {{Range{0, 2}, u"—"}, {Range{2, 2}, u"—"}}},
      // "ss" is the folding of "ß", and "STRASSE" of "straße"; typed in capitals, the phrase is too.
      {u"ss", {{Range{0, 2}, u"sharp"}}},
      {u"STRASSE", {{Range{0, 7}, u"STREET"}}},
      {u"Straße", {{Range{0, 6}, u"Street"}}},
      // Beyond the BMP: the small letter matches its capital.
      {u"\U00010428x", {{Range{0, 3}, u"deseret"}}},
      {u"a->b", {{Range{1, 2}, u"→"}, {Range{2, 1}, u"⟩"}}},
      {u"i\u0307", {{Range{0, 2}, u"dotted"}}},
  };
  for (const Case& test : cases)
    EXPECT_EQ(table().matches(test.text), test.found) << platform::toUTF8(test.text);
}

TEST(ReplacementSearch, AtTheEndGivesTheHitsThatMayEndTheText) {
  const std::u16string texts[] = {
      u"omw",          u"omw,",      u"see omw!)", u"omw is here",
      u"---",          u"----.",     u"a---",      u"STRASSE",
      u"die straße.",  u"ss",        u"weiß",      u"\U00010428x",
      u"\U00010428x?", u"a->",       u"a->b",      u"->",
      u"x>",           u"한글 ㄱㅅ", u"ㄱㅅ”",     u"i\u0307",
      u"brb omw",      u"omw brb",   u"\xD801",    u"x\xDC00",
      u"\U00010400",   u"omw.,;:!?", u"",          u"omwomw",
      u"OMW!",         u"xomw",
  };
  for (const std::u16string& text : texts) {
    std::vector<ReplacementMatch> all = table().matches(text);
    std::vector<ReplacementMatch> atEnd = table().matchesAtEnd(text);
    // Every hit that ends the text is there, and nothing that the whole search does not give, in the
    // whole search's order.
    auto next = all.begin();
    for (const ReplacementMatch& match : atEnd) {
      next = std::find(next, all.end(), match);
      ASSERT_NE(next, all.end()) << platform::toUTF8(text);
      ++next;
    }
    for (const ReplacementMatch& match : all)
      if (endsBeforeClosingOnly(text, match))
        EXPECT_NE(std::find(atEnd.begin(), atEnd.end(), match), atEnd.end()) << platform::toUTF8(text);
  }
  EXPECT_TRUE(table().matchesAtEnd(u"omw is here").empty());
  for (const ReplacementMatch& match : table().matchesAtEnd(u"---"))
    EXPECT_NE(match.range, (Range{1, 2}));
  EXPECT_EQ(table().matchesAtEnd(u"see omw!)"), (std::vector<ReplacementMatch>{{Range{4, 3}, u"on my way"}}));
}

}  // namespace
}  // namespace gareum::app
