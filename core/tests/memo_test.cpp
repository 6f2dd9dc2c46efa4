// Per-thread memories of pure results: which answers they keep, and when they must forget them.
#include <gtest/gtest.h>

#include <string>

#include "memo.h"

namespace gareum::memo {
namespace {

TEST(Memo, ACopiedTableIsAnotherTable) {
  Identity first;
  Identity copy(first);
  Identity assigned;
  std::uint64_t before = assigned.value();
  assigned = first;
  EXPECT_NE(first.value(), 0u);
  EXPECT_NE(copy.value(), first.value());
  EXPECT_NE(assigned.value(), first.value());
  EXPECT_NE(assigned.value(), before);
}

TEST(Memo, RecentAnswersOnlyForTheSameTableAndText) {
  Recent<int, 2> recent;
  EXPECT_EQ(recent.find(1, "abc"), nullptr);
  EXPECT_EQ(recent.keep(1, "abc", 5), 5);
  ASSERT_NE(recent.find(1, "abc"), nullptr);
  EXPECT_EQ(*recent.find(1, "abc"), 5);
  EXPECT_EQ(recent.find(2, "abc"), nullptr);  // another table
  EXPECT_EQ(recent.find(1, "ab"), nullptr);   // another text, even a prefix
  EXPECT_EQ(recent.find(0, ""), nullptr);     // an empty slot answers nothing
  recent.keep(1, "def", 6);
  recent.keep(1, "ghi", 7);  // the oldest goes
  EXPECT_EQ(recent.find(1, "abc"), nullptr);
  EXPECT_EQ(*recent.find(1, "def"), 6);
  EXPECT_EQ(*recent.find(1, "ghi"), 7);
}

TEST(Memo, PrefixesKeepWhatTheWordsShare) {
  Prefixes<int> prefixes;
  prefixes.follow({1, 2, 3}, u"abcd");
  for (std::size_t length = 0; length <= 4; ++length)
    prefixes.at(length) = static_cast<int>(length);

  // Typed on: every prefix stays true.
  prefixes.follow({1, 2, 3}, u"abcde");
  EXPECT_EQ(prefixes.at(4), 4);
  EXPECT_FALSE(prefixes.at(5));
  // Changed at the third unit: prefixes of up to two units stay, longer ones are forgotten.
  prefixes.follow({1, 2, 3}, u"abxde");
  EXPECT_EQ(prefixes.at(2), 2);
  EXPECT_FALSE(prefixes.at(3));
  EXPECT_FALSE(prefixes.at(4));
  // A backspace keeps the shorter prefixes.
  prefixes.at(3) = 30;
  prefixes.follow({1, 2, 3}, u"abx");
  EXPECT_EQ(prefixes.at(3), 30);
  // Other tables or settings: nothing stays.
  prefixes.follow({1, 2, 4}, u"abx");
  EXPECT_FALSE(prefixes.at(0));
  EXPECT_FALSE(prefixes.at(3));
}

}  // namespace
}  // namespace gareum::memo
