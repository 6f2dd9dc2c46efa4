// Autocorrect: table parsing, user entries, particles and the correction walk.
#include "autocorrect.h"

#include <gtest/gtest.h>

#include "unicode.h"

namespace gareum::autocorrect {
namespace {

using Fixes = std::vector<std::pair<std::string, std::string>>;

// The tests use a small table of their own, so their expected results do not move when the
// built-in rows change. The last column is surplus to the parser, which reads only the first four.
const char kFixture[] =
    "# kind\twrong\tright\tgroup\tbasis\n"
    "infix\t됬\t됐\tspelling\tx\n"
    "suffix\t않되요\t안 돼요\tspelling\tx\n"
    "prefix\t몇일\t며칠\tspelling\tx\n"
    "word\t왠\t웬\tspelling\tx\n"
    "noun\t트롯\t트로트\toptional\tx\n"
    "noun\t가께우동\t가케우동\tloanword\tx\n"
    "noun\t쵸콜렛\t초콜릿\tloanword\tx\n"
    "noun\t케익\t케이크\tloanword\tx\n"
    "word\tteh\tthe\tenglish\tx\n"
    "word\tdont\tdon't\tenglish\tx\n";

Table fixture() {
  auto parsed = parse_table(kFixture);
  // The error is read only when the check fails, because the streamed message is not evaluated
  // otherwise. ASSERT_FALSE cannot stand here: it returns without a value, and this function
  // returns a Table.
  EXPECT_FALSE(parsed.error) << *parsed.error;
  return Table::new_(parsed.entries);
}

Groups all_on() {
  Groups groups;
  groups.optional = true;
  return groups;
}

TEST(Autocorrect, ParsesTablesAndReportsTheFirstBadLine) {
  // Comments, blank lines, CRLF endings and columns after the group are all accepted. The second
  // line holds only a carriage return and still counts as blank.
  auto parsed =
      parse_table("# c\r\n\r\nprefix\t몇일\t며칠\tspelling\textra\tcolumns\r\nword\tteh\tthe\tenglish\n");
  ASSERT_FALSE(parsed.error);
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[0], (Entry{"몇일", "며칠", Kind::prefix, Group::spelling}));
  EXPECT_EQ(parsed.entries[1], (Entry{"teh", "the", Kind::word, Group::english}));

  const std::pair<const char*, const char*> bad[] = {
      {"# c\nword\t왠\t웬\n", "line 2: expected kind, wrong, right, group"},
      {"Word\t왠\t웬\tspelling\n", "line 1: unknown kind"},
      {"word\t왠\t웬\tuser\n", "line 1: unknown group"},
      {"word\t왠\t왠\tspelling\n", "line 1: invalid pair"},
      {"word\t왠a\t웬\tspelling\n", "line 1: invalid pair"},
      {"word\t왠\t 웬\tspelling\n", "line 1: invalid pair"},
      {"word\t왠\t웬  지\tspelling\n", "line 1: invalid pair"},
      {"noun\tteh\tthe\tenglish\n", "line 1: invalid pair"},
      {"word\tTeh\tthe\tenglish\n", "line 1: invalid pair"},
      {"word\tt\tthe\tenglish\n", "line 1: invalid pair"},
      {"word\tteh\tthe!\tenglish\n", "line 1: invalid pair"},
      {"word\tteh\t됐\tspelling\n", "line 1: invalid pair"},
      {"word\t왠\t웬\tspelling\n\nword\t됬\t됐\n", "line 3: expected kind, wrong, right, group"},
  };
  for (const auto& [text, error] : bad) {
    auto result = parse_table(text);
    ASSERT_TRUE(result.error) << text;
    EXPECT_EQ(*result.error, error);
    // One bad line drops the whole table, including the good row that comes before it in the last
    // case.
    EXPECT_TRUE(result.entries.empty());
  }
}

TEST(Autocorrect, KindsAndPairs) {
  EXPECT_EQ(kind_of("suffix"), Kind::suffix);
  EXPECT_FALSE(kind_of("Suffix"));
  EXPECT_FALSE(kind_of(""));
  EXPECT_EQ(display_name(Kind::infix), "Infix");
  EXPECT_TRUE(valid_pair("않되요", "안 돼요"));
  EXPECT_FALSE(valid_pair("", "돼"));
  EXPECT_FALSE(valid_pair("되", ""));
  // Nothing is trimmed at this level, so the trailing space makes the pair invalid. Trimming is
  // done by user_entry.
  EXPECT_FALSE(valid_pair("되", "돼 "));
  EXPECT_FALSE(valid_pair("되요", "되요"));
}

TEST(Autocorrect, UserEntriesTrimAndDefaultToNoun) {
  EXPECT_EQ(user_entry(" 되요 ", "\t돼요", std::nullopt), (Entry{"되요", "돼요", Kind::noun, Group::user}));
  // A blank kind counts as no kind and becomes a noun, while an unknown one such as "ending" is
  // refused instead of falling back.
  EXPECT_EQ(user_entry("되요", "돼요", std::string_view("  ")),
            (Entry{"되요", "돼요", Kind::noun, Group::user}));
  EXPECT_EQ(user_entry("되요", "돼요", std::string_view(" suffix ")),
            (Entry{"되요", "돼요", Kind::suffix, Group::user}));
  EXPECT_FALSE(user_entry("되요", "돼요", std::string_view("ending")));
  EXPECT_FALSE(user_entry("teh", "the", std::nullopt));
  EXPECT_FALSE(user_entry("되요", "되요", std::nullopt));
}

TEST(Autocorrect, ParticleFit) {
  // The particle has to suit the last syllable of the stem: 을, 이 and 이다 follow a final consonant,
  // 를 and 가 a vowel. 로 also follows a final ㄹ, so 호텔 takes 로 where 트롯 takes 으로. 도 and 만큼 fit
  // either way, and so does an empty particle.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"트롯", "", true},     {"트롯", "을", true},   {"트롯", "를", false},   {"케익", "이", true},
      {"케익", "가", false},  {"카레", "가", true},   {"카레", "이", false},   {"트롯", "으로", true},
      {"트롯", "로", false},  {"호텔", "로", true},   {"호텔", "으로", false}, {"카레", "이다", false},
      {"호텔", "이다", true}, {"호텔", "인데", true}, {"우동", "도", true},    {"우동", "만큼", true},
  };
  for (const auto& [stem, particle, fits] : cases)
    EXPECT_EQ(particle_fits(stem, particle), fits) << stem << " " << particle;
}

// A noun row matches the stem alone or with a listed particle that fits it, and the particle is
// then refitted to the right side. 트롯을 splits into 트롯 and 을; 트로트 ends in a vowel, so the result is
// 트로트를.
TEST(Autocorrect, CorrectsEachKind) {
  Table table = fixture();
  // Fixes are listed in text order, once per occurrence. They show the sides as stored in the
  // table, so Teh is corrected to The but recorded as teh and the.
  const std::tuple<const char*, const char*, Fixes> cases[] = {
      {"됬어", "됐어", {{"됬", "됐"}}},
      {"그건 됬고 안됬어", "그건 됐고 안됐어", {{"됬", "됐"}, {"됬", "됐"}}},
      {"않되요", "안 돼요", {{"않되요", "안 돼요"}}},
      {"하면않되요.", "하면안 돼요.", {{"않되요", "안 돼요"}}},
      {"몇일은", "며칠은", {{"몇일", "며칠"}}},
      {"왠", "웬", {{"왠", "웬"}}},
      {"왠지", "왠지", {}},
      {"트롯을 좋아해", "트로트를 좋아해", {{"트롯", "트로트"}}},
      {"트롯으로", "트로트로", {{"트롯", "트로트"}}},
      {"트롯", "트로트", {{"트롯", "트로트"}}},
      {"트롯과", "트로트와", {{"트롯", "트로트"}}},
      {"쵸콜렛이다", "초콜릿이다", {{"쵸콜렛", "초콜릿"}}},
      {"케익이", "케이크가", {{"케익", "케이크"}}},
      {"케익가", "케익가", {}},  // the typed particle does not fit the typed stem
      {"트롯맛", "트롯맛", {}},  // not a listed particle
      {"가께우동도", "가케우동도", {{"가께우동", "가케우동"}}},
      {"teh cat", "the cat", {{"teh", "the"}}},
      {"Teh", "The", {{"teh", "the"}}},
      {"I dont know", "I don't know", {{"dont", "don't"}}},
      {"TEH", "TEH", {}},
      {"3teh", "3teh", {}},
      {"teh's", "teh's", {}},
      {"\"teh\"", "\"teh\"", {}},
      {"teh됬", "the됐", {{"teh", "the"}, {"됬", "됐"}}},
      {"비률", "비율", {{"비률", "비율"}}},
      {"선률", "선율", {{"선률", "선율"}}},
      {"합률", "합률", {}},
      {"x/됬 a=b됬 3.14됬 12:30됬", "x/됬 a=b됬 3.14됬 12:30됬", {}},
      {"됬.", "됐.", {{"됬", "됐"}}},
      {"(됬...)", "(됐...)", {{"됬", "됐"}}},
      {"", "", {}},
  };
  // The 률 rule needs a vowel or ㄴ before it: 비률 and 선률 change, 합률 does not. English rows match a
  // whole Latin word, in lower case or with a leading capital; a digit, apostrophe or quotation
  // mark beside it prevents the match.
  for (const auto& [input, output, fixes] : cases) {
    auto result = table.correct(input, all_on());
    EXPECT_EQ(result.text, output) << input;
    EXPECT_EQ(result.fixes, fixes) << input;
  }
}

TEST(Autocorrect, GroupSwitches) {
  Table table = fixture();
  Groups defaults;
  EXPECT_EQ(table.correct("트롯을 트롯으로 트롯", defaults).text, "트롯을 트롯으로 트롯");
  Groups no_english = all_on();
  no_english.english = false;
  EXPECT_EQ(table.correct("teh 됬", no_english).text, "teh 됐");
  Groups no_spelling = all_on();
  no_spelling.spelling = false;
  // The spelling switch also governs the 렬/률 rule, so 비률 stays although no table row covers it.
  EXPECT_EQ(table.correct("비률 됬 케익", no_spelling).text, "비률 됬 케이크");
}

TEST(Autocorrect, SizeCapInUtf16Units) {
  Table table = fixture();
  std::string text = "됬어";
  // 됬어 is two units and the spaces fill it up to exactly 256, the longest text still corrected.
  // One more unit and the text comes back unchanged.
  while (unicode::utf16_length(text) < 256)
    text += " ";
  // Each Hangul syllable takes three bytes in UTF-8, so six bytes hold the first two.
  EXPECT_EQ(table.correct(text, Groups{}).text.substr(0, 6), "됐어");
  text += "x";
  auto result = table.correct(text, Groups{});
  EXPECT_EQ(result.text, text);
  EXPECT_TRUE(result.fixes.empty());
  // An emoji is two units.
  std::string emoji = "됬";
  // One syllable and 128 emoji make 257 units but only 129 code points, so a cap counted in code
  // points would let this text through.
  for (int i = 0; i < 128; ++i)
    emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(table.correct(emoji, Groups{}).text, emoji);
}

TEST(Autocorrect, UserEntriesComeFirstAndNeverWordsAreKept) {
  Table built = fixture();
  std::vector<Entry> user = {*user_entry("됬", "됫", std::string_view("infix"))};
  // Between matches of equal length the row stored first wins, so the user's entries have to be
  // put in front of the others.
  auto entries = user;
  entries.insert(entries.end(), built.entries().begin(), built.entries().end());
  Table table = Table::new_(entries);
  EXPECT_EQ(table.correct("됬어", Groups{}).text, "됫어");
  Groups no_user;
  no_user.user = false;
  EXPECT_EQ(table.correct("됬어", no_user).text, "됐어");

  // Never words are trimmed, and one without Hangul such as "abc" is dropped. A kept word shields
  // only itself: 안됬어 stays while 그건됬어 is corrected, and 비률 is spared from the 렬/률 rule as well.
  Table with = Table::with_user(user, {" 안됬어 ", "비률", "abc", ""});
  EXPECT_EQ(with.entries().front(), user.front());
  EXPECT_EQ(with.count(Group::user), 1u);
  EXPECT_TRUE(with.never("안됬어"));
  EXPECT_FALSE(with.never("abc"));
  EXPECT_EQ(with.correct("안됬어 그건됬어 비률", Groups{}).text, "안됬어 그건됫어 비률");
}

TEST(Autocorrect, UserLimits) {
  // Identical entries are not merged, so 5000 copies run into the limit.
  std::vector<Entry> user(5000, *user_entry("갸갸", "가가", std::nullopt));
  std::vector<std::string> never;
  // These are 5000 different syllables from the Hangul block. The first 4096 are kept, so index
  // 4095 is the last one held.
  for (int i = 0; i < 5000; ++i)
    never.push_back(unicode::encode(0xAC00 + i));
  Table table = Table::with_user(user, never);
  EXPECT_EQ(table.count(Group::user), Table::kUserLimit);
  EXPECT_TRUE(table.never(unicode::encode(0xAC00 + 4095)));
  EXPECT_FALSE(table.never(unicode::encode(0xAC00 + 4096)));
}

TEST(Autocorrect, EmptyTableCopiesEverything) {
  Table table = Table::new_({});
  auto result = table.correct("됬어 teh 않되요", Groups{});
  EXPECT_EQ(result.text, "됬어 teh 않되요");
  EXPECT_TRUE(result.fixes.empty());
}

TEST(Autocorrect, LongestMatchFirstThenStoredOrder) {
  auto parsed = parse_table(
      "infix\t가나\t다라\tspelling\n"
      "infix\t가나다\t마바사\tspelling\n"
      "infix\t가나\t아자\tspelling\n");
  Table table = Table::new_(parsed.entries);
  // Both 가나 and 가나다 match here, and the longer one wins although it is stored later. In 가나가 two
  // rows of equal length compete and the earlier one gives 다라.
  EXPECT_EQ(table.correct("가나다", Groups{}).text, "마바사");
  EXPECT_EQ(table.correct("가나가", Groups{}).text, "다라가");
}

TEST(Autocorrect, BuiltinTableLoads) {
  const auto& table = builtin();
  EXPECT_GT(table->count(Group::spelling), 0u);
  EXPECT_GT(table->count(Group::english), 0u);
  // The addresses of the returned references are compared, which shows that each call hands out
  // the same pointer object and not a copy.
  EXPECT_EQ(&builtin(), &builtin());
  EXPECT_EQ(correct("됬어 teh").text, "됐어 the");
}

}  // namespace
}  // namespace gareum::autocorrect
