// Completion matching: word and cluster rules, the folded count and the ranking.
#include "complete.h"

#include <gtest/gtest.h>

#include "text.h"

namespace gareum_assist::assist_complete_test {
namespace {

Entry entry(std::string text, std::uint32_t copies = 0, std::uint64_t day = 0) {
  std::string id = phrase_id(text);
  return Entry{std::move(id), std::move(text), copies, day};
}

struct Case {
  std::string phrase;
  std::string typed;
  std::string remainder;  // empty: no completion
  std::size_t matched;
  std::uint64_t normalized_only;
};

TEST(AssistComplete, OnePhrase) {
  const std::string tail300 = std::string(294, 'x') + " see y";
  const std::string long_phrase = std::string(255, 'a') + "b";
  const Case cases[] = {
      {"가나다라마", "안녕 가나", "다라마", 2, 0},
      {"가나다라마", "가", "", 0, 0},
      // Inside a word: no completion; the folded count has neither word nor cut rule.
      {"가나다라마", "안녕가나", "", 0, 1},
      {"see you soon", "ok see y", "ou soon", 5, 0},
      {"a b c", "x a ", "", 0, 0},
      {"a b c", "x a b", " c", 3, 0},
      {"see you soon", "xsee y", "", 0, 1},
      {"@home base", "mail@ho", "me base", 3, 0},
      {"(주)가나다", "회사(주)가", "나다", 4, 0},
      {"thank you", "THANK", "", 0, 1},
      {"가나다", "\u1100\u1161나", "", 0, 1},
      {"see you soon", tail300, "ou soon", 5, 0},
      {"xq\u0301yz", "ab xq", "", 0, 1},
      {"xq\u0301yz", "ab xq\u0301", "yz", 3, 0},
      {"\u0301xy", "!\u0301x", "", 0, 1},
      {"\U0001F1F0\U0001F1F7 korea", "a \U0001F1F0\U0001F1F7 ko", "rea", 7, 0},
      {"\U0001F1F0\U0001F1F7 korea", "\U0001F1FA\U0001F1F0\U0001F1F7 ko", "", 0, 1},
      {"\U0001F600\U0001F600 smile", "\U0001F600\U0001F600", " smile", 4, 0},
      {"ab", "ab", "", 0, 0},
      {"abc", "zzz ab", "c", 2, 0},
      {"abc", "", "", 0, 0},
      // A capital sigma lowers by what follows it: final here, so "ας" and not "ασ".
      {"ΑΣ ok", "x ας", "", 0, 1},
      {"ΑΣΑ ok", "x ασ", "", 0, 1},
      {"ΑΣ ok", "x ασ", "", 0, 0},
      {"xyz ÉTÉ", "xyz é", "", 0, 1},
      // Long phrases: every cut matches the bytes, only the word rule decides.
      {long_phrase, std::string(300, 'a'), "", 0, 1},
      {long_phrase, "x " + std::string(200, 'a'), std::string(55, 'a') + "b", 200, 0},
  };
  for (const Case& c : cases) {
    Completions found = complete({entry(c.phrase)}, c.typed, 100);
    EXPECT_EQ(found.normalized_only, c.normalized_only) << c.phrase << " / " << c.typed;
    if (c.remainder.empty()) {
      EXPECT_TRUE(found.completions.empty()) << c.phrase << " / " << c.typed;
      continue;
    }
    ASSERT_EQ(found.completions.size(), 1u) << c.phrase << " / " << c.typed;
    const AssistCompletion& got = found.completions[0];
    EXPECT_EQ(got.id, phrase_id(c.phrase));
    EXPECT_EQ(got.text, c.phrase);
    EXPECT_EQ(got.remainder, c.remainder) << c.phrase << " / " << c.typed;
    EXPECT_EQ(got.matched_utf16, c.matched) << c.phrase << " / " << c.typed;
  }
}

TEST(AssistComplete, PrefersTheLongestMatchOfAPhrase) {
  // "ab ab" ends both with "ab" and with "ab ab": the longer prefix wins.
  Completions found = complete({entry("ab ab ab")}, "ab ab", 0);
  ASSERT_EQ(found.completions.size(), 1u);
  EXPECT_EQ(found.completions[0].remainder, " ab");
  EXPECT_EQ(found.completions[0].matched_utf16, 5u);
}

TEST(AssistComplete, RanksByLengthScoreRecencyAndText) {
  std::vector<Entry> entries = {
      entry("you say so"),              // matches "you s": shorter
      entry("see you soon"),            // score 0
      entry("see you sunday", 4, 100),  // score 4, latest
      entry("see you sam", 4, 99),      // score 4, older
      entry("see you sail"),            // score 0, lower text than "see you soon"
      entry("SEE YOU SOMEDAY"),
  };
  Completions found = complete(entries, "ok see you s", 100);
  std::vector<std::string> texts;
  for (const AssistCompletion& c : found.completions)
    texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"see you sunday", "see you sam", "see you sail"}));
  EXPECT_EQ(found.normalized_only, 1u);
}

}  // namespace
}  // namespace gareum_assist::assist_complete_test
