// Reading the hanja table and looking up the embedded one.
#include "hanja.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "fault.h"
#include "resources.h"
#include "unicode.h"
#include "test_support.h"

namespace gareum::hanja {
namespace {

using gareum::test::gzip;

using Chars = std::vector<std::string>;

// Characters within a field stand side by side without a separator, so 佳假 is two entries. The
// lines mix LF and CRLF endings, and neither may leak into a field.
constexpr std::string_view kFixture =
    "# hanja readings; columns: reading, common, extended\r\n"
    "가\t佳假\t伽\r\n"
    "#각\t刻\t\n"
    "나\t那\n"                   // two fields
    "다다\t多\t\n"               // reading of two characters
    "\t茶\t\n"                   // empty reading
    "라\t羅\t蘿\tignored\t裸\n"  // text after the third tab
    "마\t\t\n"
    "바\t\t𡽜\n"
    "가\t家\t\r\n"  // replaces the first line for 가
    "\n"
    "사\t沙\t砂";  // last line without terminator

// The second 가 line replaces the first whole instead of merging with it: 伽 is gone from the
// extended list as well. 마 shows that a row with two empty fields still makes an entry.
TEST(Hanja, ParseFollowsTableRules) {
  Table table = parse(kFixture);
  struct Case {
    char32_t syllable;
    Chars common, extended;
  };
  const Case cases[] = {
      {U'가', {"家"}, {}}, {U'라', {"羅"}, {"蘿"}}, {U'마', {}, {}},
      {U'바', {}, {"𡽜"}}, {U'사', {"沙"}, {"砂"}},
  };
  for (const auto& c : cases) {
    auto found = table.find(c.syllable);
    ASSERT_NE(found, table.end()) << unicode::encode(c.syllable);
    EXPECT_EQ(found->second.common, c.common) << unicode::encode(c.syllable);
    EXPECT_EQ(found->second.extended, c.extended) << unicode::encode(c.syllable);
  }
  EXPECT_EQ(table.size(), std::size(cases));  // 각, 나, 다 and the empty reading are skipped
}

TEST(Hanja, ParseDropsIllFormedBytes) {
  // The stray byte between 佳 and 假 vanishes and both characters stay. The second line's reading is
  // a sequence cut short, so nothing is left of it and the line is skipped.
  Table table = parse("가\t佳\xFF假\t\n\xEA\xB0\t多\t\n");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(U'가').common, (Chars{"佳", "假"}));
}

TEST(Hanja, FailedBuildLeavesTableUnbuilt) {
  static resources::Lazy<Table> table;  // a holder is never destroyed: it lives as the tables do
  std::string good = gzip("가\t佳\t伽\n");
  // Half of a gzip stream cannot be unpacked to its end, which makes the first build throw.
  std::string corrupt = good.substr(0, good.size() / 2);
  EXPECT_THROW(table.get([&] { return build(corrupt); }), EngineFault);
  // The exception must leave the holder empty, or this second call would not run its builder.
  const Table& built = *table.get([&] { return build(good); });
  EXPECT_EQ(built.at(U'가').extended, Chars{"伽"});
}

TEST(Hanja, EmbeddedTellingRows) {
  const Chars han = {"寒", "恨", "旱", "汗", "漢", "閑", "限", "韓", "悍", "澣", "瀚", "罕", "翰", "閒"};
  const Chars han_extended = {"䦥", "僩", "嫺", "嫻", "忓", "扞", "捍", "暵", "橌",
                              "澖", "邗", "邯", "閈", "雗", "駻", "鷳", "鼾"};
  EXPECT_EQ(hanja(U'한', false), han);
  Chars all = hanja(U'한', true);
  // The extra one is a character beyond U+FFFF, checked on its own below: 14 + 17 + 1 = 32.
  ASSERT_EQ(all.size(), han.size() + han_extended.size() + 1);
  // The extended list begins with the common characters in the same order and adds the rarer ones
  // after them.
  EXPECT_TRUE(std::equal(han.begin(), han.end(), all.begin()));
  EXPECT_TRUE(std::equal(han_extended.begin(), han_extended.end(), all.begin() + han.size()));
  std::size_t pos = 0;
  EXPECT_GT(unicode::next(all.back(), pos), 0xFFFFu);
  // Decoding one character reaches the end of the text, so the last entry holds exactly one.
  EXPECT_EQ(pos, all.back().size());

  EXPECT_EQ(hanja(U'녀', false), Chars{"女"});
  EXPECT_EQ(hanja(U'녀', true), Chars{"女"});
  // 히 has extended characters alone, so its common list is empty although the syllable is in the
  // table.
  EXPECT_EQ(hanja(U'히', false), Chars{});
  EXPECT_EQ(hanja(U'히', true), Chars{"屎"});
}

TEST(Hanja, EmbeddedMissingSyllableIsEmpty) {
  // Neither a Latin letter nor a lone ㄱ is a syllable; the lookup answers with an empty list
  // instead of throwing.
  for (char32_t c : {U'A', U'ㄱ'}) {
    EXPECT_THAT(hanja(c, false), testing::IsEmpty());
    EXPECT_THAT(hanja(c, true), testing::IsEmpty());
  }
}

}  // namespace
}  // namespace gareum::hanja
