// Phrase normalisation, character classes, the cut test and case folding.
#include "text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gareum_assist {
namespace {

// Checks the text rules the phrase store rests on: which input becomes a phrase and in what form,
// how its id follows from that form, which characters count as word, extending or blank, where
// text may be cut, and how case is folded. The tests are tables of input and expected result.
// Composition runs through several of them, because decomposed and composed spellings must end as
// the same phrase.
std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += piece;
  return out;
}

// 64 words of "abc" with a final "x": 256 characters once its gaps are single spaces. The
// first `doubled` gaps get two spaces and `edge` spaces stand at each end.
std::string long_phrase(int doubled = 0, int edge = 0) {
  // Without extras the size is 64 * 3 letters + 63 gaps + 1 for the x = 256. Doubling 24 gaps and
  // putting 10 spaces at each end gives 256 + 24 + 20 = 300.
  std::string out(edge, ' ');
  for (int i = 0; i < 64; ++i)
    out += std::string(i == 0 ? 0 : i <= doubled ? 2 : 1, ' ') + "abc";
  return out + "x" + std::string(edge, ' ');
}

TEST(AssistText, Normalize) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;
  };
  const std::string phrase = long_phrase();
  ASSERT_EQ(phrase.size(), 256u);
  ASSERT_EQ(long_phrase(24, 10).size(), 300u);
  // The limits are 2 to 256 characters after normalising, not bytes: 256 Hangul syllables take 768
  // bytes and pass. The raw input has its own limit, so 4097 bytes are refused even where trimming
  // would leave "ab". Split literals stop a hex escape from swallowing the b.
  const std::vector<Case> cases = {
      {"ab", "ab"},
      {" good   morning ", "good morning"},
      {"a\u00a0b", "a b"},
      {"a\u3000b", "a b"},
      {"a\u2003 \u205fb", "a b"},
      {"\u1100\u1161\u11a8x", "\uac01x"},
      {"e\u0301t\u00e9", "\u00e9t\u00e9"},
      {"a", std::nullopt},
      {"", std::nullopt},
      {"  a", std::nullopt},
      {"  a ", std::nullopt},
      {phrase, phrase},
      {phrase + "y", std::nullopt},
      {long_phrase(24, 10), phrase},
      {long_phrase(63, 0), phrase},
      {repeat("가", 256), repeat("가", 256)},
      {"ab" + std::string(4094, ' '), "ab"},
      {"ab" + std::string(4095, ' '), std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\tb", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
      {"a\x7f"
       "b",
       std::nullopt},
      {"a\u0085b", std::nullopt},
      {"a\u200bb", std::nullopt},
      {"a\u200eb", std::nullopt},
      {"a\u2028b", std::nullopt},
      {"a\u202eb", std::nullopt},
      {"a\u2060b", std::nullopt},
      {"a\u206fb", std::nullopt},
      {"\ufeffab", std::nullopt},
      {"a\xff"
       "b",
       std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalize(c.input), c.expected) << c.input;
}

TEST(AssistText, PhraseIdIsTheSha256OfTheBytes) {
  EXPECT_EQ(phrase_id("ab"), "fb8e20fc2e4c3f248c60c39bd652f3c1347298bb977b8b4d5903b85055620603");
  // Hashing takes the bytes as given, so text must be normalised first for both spellings to share
  // an id.
  EXPECT_EQ(phrase_id(*normalize("\u1100\u1161b")), phrase_id("\uac00b"));
}

TEST(AssistText, CharacterClasses) {
  struct Case {
    char32_t c;
    bool word, extend, whitespace;
  };
  // The classes overlap: the extending characters here are word characters too. U+0085 counts as
  // whitespace although normalize refuses it.
  const std::vector<Case> cases = {
      {U'a', true, false, false},       {U'\uac00', true, false, false},
      {U'7', true, false, false},       {U'\u2163', true, false, false},
      {U'\u00bd', true, false, false},  {U'\u0301', true, true, false},
      {U'\u1161', true, true, false},   {U'\U0001F3FD', true, true, false},
      {U'\u200d', true, true, false},   {U'-', false, false, false},
      {U'!', false, false, false},      {U'\U0001F600', false, false, false},
      {U' ', false, false, true},       {U'\u00a0', false, false, true},
      {U'\u3000', false, false, true},  {U'\u0085', false, false, true},
      {U'\u200b', false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_word(c.c), c.word) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_extend(c.c), c.extend) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_whitespace(c.c), c.whitespace) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(AssistText, CutTest) {
  struct Case {
    std::string text;
    std::size_t offset;
    bool boundary;
  };
  const std::string kr = "\U0001F1F0\U0001F1F7";  // a flag: two regional indicators
  // Offsets are in bytes. In two flags of 8 bytes, offset 8 lies between them and 12 inside the
  // second, so regional indicators must be paired from the start of their run.
  const std::vector<Case> cases = {
      {"ab", 0, true},
      {"ab", 1, true},
      {"ab", 2, true},
      {"\uac00\ub098", 3, true},
      {kr, 4, false},
      {kr + kr, 8, true},
      {kr + kr, 12, false},
      {"x" + kr, 1, true},
      {"\U0001F469\u200d\U0001F469", 4, false},
      {"\U0001F469\u200d\U0001F469", 7, false},
      {"e\u0301x", 1, false},
      {"e\u0301x", 3, true},
      {"\u1100\u1161", 3, false},
      {"\U0001F44D\U0001F3FD", 4, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_boundary(c.text, c.offset), c.boundary) << c.text << " @" << c.offset;
}

TEST(AssistText, FullLowerCaseAndComposition) {
  EXPECT_EQ(lower("ABC Def"), "abc def");
  EXPECT_EQ(lower("\u03a3\u0391\u03a3 \u03a3\u0391"), "\u03c3\u03b1\u03c2 \u03c3\u03b1");  // final sigma
  // Lowering can lengthen text, so offsets into the lowered form do not carry over to the
  // original.
  EXPECT_EQ(lower("\u0130"), "i\u0307");                                                   // one to two
  EXPECT_EQ(lower("\uac00"), "\uac00");
  EXPECT_EQ(fold("\u1100\u1161A"), "\uac00a");
  EXPECT_EQ(compose("\uac00"), "\uac00");
}

}  // namespace
}  // namespace gareum_assist
