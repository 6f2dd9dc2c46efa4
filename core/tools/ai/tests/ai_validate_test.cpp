// Cleaning of answers, proposal checks and the language verdict.
#include "validate.h"

#include <gtest/gtest.h>

namespace gareum_ai::validate {
namespace {

// Runs tables of inputs against the expected cleaned answer, proposal outcome, digit runs,
// negation count or language verdict. finish yields either Refused with a code or Accepted with
// flags, so the tests settle which alternative is held before reading flags. Its first argument
// selects an action, and both the length limits and the flags raised depend on that action. The
// tests share no state, so a row can be added or moved freely.
std::string repeat(const std::string& part, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += part;
  return out;
}

// A fence is removed only when it closes: "```" and "```hello" come back unchanged. A json tag is
// dropped with the fence, but "plain-text" stays as content. Quotes remain when the same marks
// also occur inside them.
TEST(Validate, StripWrappers) {
  struct Case {
    std::string answer, cleaned;
  } cases[] = {
      {"  plain text \n", "plain text"},
      {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
      {"```plain-text\nhello\n```", "plain-text\nhello"},
      {"```\nhello\n```", "hello"},
      {"```", "```"},
      {"```hello", "```hello"},
      {"```\n```", ""},
      {"```\nblock\n```\nThis explanation is lost.", "block"},
      {"<text><text>안녕</text></text>", "안녕"},
      {"<text>a</text>b</text>", "a</text>b"},
      {"결과: 결과 글: 본문", "본문"},
      {"Output: Result: body", "body"},
      {"\u201C인용\u201D", "인용"},
      {"\u201C그는 \u201C네\u201D라고\u201D", "\u201C그는 \u201C네\u201D라고\u201D"},
      {"\"a \" b\"", "\"a \" b\""},
      {"\"quoted\"", "quoted"},
      {"\u300C괄호\u300D", "괄호"},
      {"'x'", "x"},
      {"\"", "\""},
      // Fence and quotes in the first pass, the label in the second.
      {"```\n\"결과: 다듬은 글\"\n```", "다듬은 글"},
      // Three passes peel three layers of labels and quotes; a fourth never runs.
      {"\u300EResult: \u300COutput: \u201C결과: 'x'\u201D\u300D\u300F", "결과: 'x'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(strip_wrappers(c.answer), c.cleaned) << c.answer;
}

TEST(Validate, FinishRefusesEmptyAndAbsurdProposals) {
  // The fence is stripped before the emptiness check, so an empty fenced block counts as empty.
  EXPECT_EQ(std::get<Refused>(finish(0, "source text here", "```\n```")).code, "empty_proposal");
  EXPECT_EQ(std::get<Refused>(finish(0, "source text here", "  \n ")).code, "empty_proposal");
  // Over 8,192 characters is refused whatever the action and however short the source.
  EXPECT_EQ(std::get<Refused>(finish(7, "abc", repeat("가", 8193))).code, "invalid_proposal");
  // The limit counts characters, not bytes: this proposal takes 24,576 bytes of UTF-8 and still
  // passes.
  auto accepted = finish(7, "abc", repeat("가", 8192));
  ASSERT_TRUE(std::holds_alternative<Accepted>(accepted));
  EXPECT_TRUE(std::get<Accepted>(accepted).flags.empty());
}

TEST(Validate, FinishRefusesControlCharactersButTabsAndLineBreaks) {
  using namespace std::string_literals;
  // The s suffix on the first row keeps its embedded null; a plain literal would end there when
  // converted to std::string. A carriage return passes before a line feed but is refused alone.
  struct Case {
    std::string proposal;
    bool accepted;
  } cases[] = {
      {"오늘\0 3시에 만나요"s, false},  {"오늘 3시에\x1b[2J 만나요", false},
      {"오늘 3시에 만나요\r끝", false}, {"오늘 3시에 만나요 \x7f", true},  // DEL is no C0 control
      {"오늘\t3시에\n만나요", true},    {"오늘 3시에\r\n만나요", true},
  };
  for (const Case& c : cases) {
    auto result = finish(0, "오늘 3시에 만나요", c.proposal);
    EXPECT_EQ(std::holds_alternative<Accepted>(result), c.accepted) << c.proposal;
    if (!c.accepted) {
      EXPECT_EQ(std::get<Refused>(result).code, "invalid_proposal") << c.proposal;
    }
  }
}

TEST(Validate, FinishFlags) {
  using Flags = std::vector<std::string>;
  // Removing a thousands comma counts as a number change, because "1,000" yields the runs 000 and
  // 1 while "1000" yields one run. The one-syllable source raises no language flag, as one letter
  // leaves its language undetermined.
  struct Case {
    std::size_t action;
    std::string source, proposal;
    Flags flags;
  } cases[] = {
      // Seven characters: no length rule at all.
      {1, "abcdefg", repeat("x", 100), {}},
      // "shorten" of ten characters: 16 passes, 17 is flagged.
      {1, "abcdefghij", repeat("y", 16), {}},
      {1, "abcdefghij", repeat("y", 17), {"length_ratio"}},
      {0, "abcdefghij", "ab", {"length_ratio"}},
      {0, "회의는 3시에 합니다", "회의는 세 시에 합니다", {"numbers_changed"}},
      {0, "가격은 1,000원입니다", "가격은 1000원입니다", {"numbers_changed"}},
      {0, "가격은 1,000원입니다", "가격은 1,000원이에요", {}},
      {0, "그 일은 하지 않았다", "그 일은 했다 정말로", {"negation_changed"}},
      {0, "I won't go there today", "I will not go there today", {}},
      {0, "오늘 회의는 취소되었습니다", "Today's meeting is cancelled", {"language_changed"}},
      {4, "오늘 회의는 취소되었습니다", "Today's meeting is cancelled", {}},
      {0, "가", "The answer", {}},
      {6, "3개 없음 not", "답장 7 입니다 never", {}},
      {7, "abcdefghij", repeat("z", 61), {"length_ratio"}},
      {0, "abcdefghij 1", "abcdefghij 2 not", {"numbers_changed", "negation_changed"}},
  };
  for (const Case& c : cases) {
    auto result = finish(c.action, c.source, c.proposal);
    // Must be ASSERT: on a Refused result the std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<Accepted>(result)) << c.proposal;
    // Vectors compare in order, so numbers_changed has to come before negation_changed.
    EXPECT_EQ(std::get<Accepted>(result).flags, c.flags) << c.source << " -> " << c.proposal;
  }
  // Length has two thresholds here: for ten source characters, 17 raises a flag, 32 is still
  // accepted and 33 is refused.
  EXPECT_EQ(std::get<Refused>(finish(1, "abcdefghij", repeat("y", 33))).code, "invalid_proposal");
  EXPECT_TRUE(std::holds_alternative<Accepted>(finish(1, "abcdefghij", repeat("y", 32))));
}

TEST(Validate, Digits) {
  using Runs = std::vector<std::string>;
  // Runs come back sorted as text, neither by value nor by position, so "000" precedes "1" and,
  // below, "10" precedes "2".
  EXPECT_EQ(digits("1,000"), (Runs{"000", "1"}));
  EXPECT_EQ(digits("call 12 or 1 or 123"), (Runs{"1", "12", "123"}));
  EXPECT_EQ(digits("３ and ٣"), Runs{});
  EXPECT_EQ(digits("v2.10"), (Runs{"10", "2"}));
}

// English words match whole and in either case. A straight apostrophe belongs to the word, so 'no'
// in single quotes counts nothing while "no" in double quotes counts once.
TEST(Validate, Negations) {
  struct Case {
    std::string text;
    std::size_t count;
  } cases[] = {
      {"없다", 1},
      {"아니요", 1},
      {"않았다", 1},
      {"하지 마세요, 말 것, 불가", 3},
      {"못 없 않 아니", 4},
      {"I don't know, NOT now", 2},
      {"CANNOT", 1},
      {"'no'", 0},
      {"\"no\"", 1},
      {"don\u2019t", 0},
      {"nothing notable", 0},
      {"without no never", 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(negations(c.text), c.count) << c.text;
}

TEST(Validate, HangulDominant) {
  EXPECT_EQ(hangul_dominant("가"), Language::undetermined);
  EXPECT_EQ(hangul_dominant("ㄱㄴ漢字 123"), Language::undetermined);
  // A tie goes to Korean: one syllable against one Latin letter is enough, one against two is not.
  EXPECT_EQ(hangul_dominant("가a"), Language::korean);
  EXPECT_EQ(hangul_dominant("가ab"), Language::not_korean);
  EXPECT_EQ(hangul_dominant("안녕 hi"), Language::korean);
}

// The language name is found anywhere in the answer, even inside a longer word, and naming both
// languages is unclear.
TEST(Validate, ParseVerdict) {
  struct Case {
    std::string answer;
    Verdict verdict;
  } cases[] = {
      {"KOREAN", Verdict::korean},
      {"korean", Verdict::korean},
      {"Korean.", Verdict::korean},
      {"**KOREAN**", Verdict::korean},
      {"```\nENGLISH\n```", Verdict::english},
      {"\"english\"", Verdict::english},
      {"The answer is KOREAN, not ENGLISH", Verdict::unclear},
      {"", Verdict::unclear},
      {"한글", Verdict::unclear},
      {"NONKOREANISH", Verdict::korean},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_verdict(c.answer), c.verdict) << c.answer;
}

}  // namespace
}  // namespace gareum_ai::validate
