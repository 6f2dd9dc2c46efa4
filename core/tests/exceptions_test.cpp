// Exception lists: parsing list text, normalising entries, key forms and the two lookups.
#include "exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gareum::exceptions {
namespace {

using Strings = std::vector<std::string>;

// Checks two word lists, one of words to keep as typed and one of words to convert. Text is parsed
// into entries, set cleans them, and lookup and keep_head answer from what set stored; both are
// also asked while the lists are empty. Parsing leaves duplicates in place, since set removes
// them.
TEST(Exceptions, ParseListKeepsEntriesInOrder) {
  EXPECT_EQ(parse_list("# Keep\n\nalpha\n   \n  beta  \r\n#comment\nga#mma\n \t# indented comment\nalpha"),
            (Strings{"alpha", "beta", "ga#mma", "alpha"}));
  EXPECT_EQ(parse_list(""), Strings{});
  EXPECT_EQ(parse_list("\u3000한글\u00a0\n"), Strings{"한글"});
}

TEST(Exceptions, KeysOf) {
  EXPECT_EQ(keys_of("한글"), "gksrmf");
  EXPECT_EQ(keys_of("ㅎㅎ"), "gg");
  EXPECT_EQ(keys_of("까"), "Rk");
  EXPECT_EQ(keys_of("iPhone"), "iPhone");
}

// Outer marks go before duplicates are dropped, so "(GitHub)" and "GitHub" leave one entry. Case
// still counts, which keeps "github". Entries with inner blanks are refused.
TEST(Exceptions, SetNormalisesEachList) {
  Exceptions lists;
  lists.set({"(GitHub)", "GitHub", "two words", "", "  ", "\"quoted\".", "github", "tab\there"},
            {"한글", "한글"});
  EXPECT_EQ(lists.keep(), (Strings{"GitHub", "quoted", "github"}));
  EXPECT_EQ(lists.convert(), (Strings{"한글"}));
}

// Setting identical lists still raises the version.
TEST(Exceptions, VersionMovesWithEverySet) {
  Exceptions lists;
  EXPECT_EQ(lists.version(), 0u);
  lists.set({"a"}, {});
  lists.set({"a"}, {});
  EXPECT_EQ(lists.version(), 2u);
}

// A word in both lists converts. Keep ignores case, but convert cannot: "Rkcl" is 까치 and "rkcl" is
// 가치.
TEST(Exceptions, Lookup) {
  Exceptions lists;
  EXPECT_EQ(lists.lookup("github", "github"), Verdict::none);
  lists.set({"GitHub", "한글", "both"}, {"까치", "both"});
  struct Case {
    std::string raw, keys;
    Verdict verdict;
  } cases[] = {
      {"github", "github", Verdict::keep},
      {"GITHUB", "GITHUB", Verdict::keep},
      {"(GitHub).", "(GitHub).", Verdict::keep},
      {"gksrmf", "gksrmf", Verdict::keep},  // a Hangul keep word through its keys
      {"GKSRMF", "GKSRMF", Verdict::keep},  // whatever their case
      {"Rkcl", "Rkcl", Verdict::convert},
      {"\"Rkcl\"", "\"Rkcl\"", Verdict::convert},
      {"rkcl", "rkcl", Verdict::none},  // convert compares key letters exactly
      {"both", "both", Verdict::convert},
      {"gitlab", "gitlab", Verdict::none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lists.lookup(c.raw, c.keys), c.verdict) << c.raw;
}

// "GitHubdms" gives 6, not the 3 of "git". Hangul right after the prefix, as in "git한", refuses
// it.
TEST(Exceptions, KeepHead) {
  Exceptions lists;
  EXPECT_EQ(lists.keep_head("github"), std::nullopt);
  lists.set({"GitHub", "git", "ab"}, {});
  struct Case {
    std::string text;
    std::optional<std::size_t> head;
  } cases[] = {
      {"GitHubdms", 6},                 // the longest listed prefix
      {"gitxx", 3},     {"github", 3},  // the whole text is never its own head
      {"abc", 2},       {"ab", std::nullopt}, {"git한", std::nullopt}, {"xgithub", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lists.keep_head(c.text), c.head) << c.text;
}

}  // namespace
}  // namespace gareum::exceptions
