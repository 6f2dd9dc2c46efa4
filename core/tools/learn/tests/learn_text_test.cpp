// Word classes, the transcript and AI-origin tests, and the words counted in a document.
#include <gtest/gtest.h>

#include "text.h"

namespace gareum_learn::text {
namespace {

using Counts = std::map<std::string, std::uint32_t>;

// Fixes how raw text is judged and counted: the class of a single word, whether a document is a
// chat transcript or came from the AI helper, and which words it yields. Nearly every test is a
// table of inputs and expected answers, where neighbouring rows differ by one detail to mark a
// boundary. The last test builds a document with more distinct words than are kept and checks
// which of them stay.
TEST(Text, KindClassifiesByScriptLengthAndKeys) {
  // English words have three to twenty-four plain letters. Korean words are measured by the keys
  // that type them, not by syllables: both 단어 and 아이 have two syllables, but five keys pass and
  // four do not.
  const std::pair<const char*, WordKind> cases[] = {
      {"cat", WordKind::English},
      {"Hello", WordKind::English},
      {"abcdefghijklmnopqrstuvwx", WordKind::English},
      {"abcdefghijklmnopqrstuvwxy", WordKind::Other},
      {"ok", WordKind::Other},
      {"한국", WordKind::Korean},  // gksrnr
      {"단어", WordKind::Korean},  // eksdj
      {"아이", WordKind::Other},   // dkdl: four keys
      {"한", WordKind::Other},
      {"한a", WordKind::Other},
      {"ㅎㅎ", WordKind::Other},
      {"café", WordKind::Other},
      {"", WordKind::Other},
  };
  for (const auto& [word, expected] : cases)
    EXPECT_EQ(kind(word), expected) << word;
}

TEST(Text, TranscriptNeedsHalfOfTheFirstEightLinesToBeChatRecords) {
  std::string chat = "{\"role\":\"user\",\"text\":\"hi\"}\n\n  {\"role\":\"assistant\"}  \r\n";
  std::string prose7 = "one\ntwo\nthree\nfour\nfive\nsix\nseven\n";
  std::string typed4 = "{\"type\":1}\n{\"type\":2}\n{\"type\":3}\n{\"type\":4}\n";
  // Four records among the first eight lines are enough, in any position, but records after the
  // eighth line do not count. A record is a whole line holding a JSON object with a telling name
  // such as role, type or sessionId; a repeated name does not spoil it. A document without text
  // has no records and is no transcript.
  const std::pair<std::string, bool> cases[] = {
      {chat, true},
      {prose7 + "{\"role\":\"user\"}\n", false},
      {typed4 + "a\nb\nc\nd\n", true},
      {"a\nb\nc\nd\n" + typed4, true},
      {"a\nb\nc\nd\ne\nf\ng\nh\n" + typed4 + typed4, false},
      {"{\"other\":1}\n{\"keys\":2}\n", false},
      {"{\"role\":\"user\"} trailing\n", false},
      {"{\"role\":\n", false},
      {"[{\"role\":1}]\n", false},
      {"{\"sessionId\":\"x\",\"sessionId\":\"y\"}\n", true},
      {"", false},
      {"\n \n\t\n", false},
  };
  for (const auto& [document, expected] : cases)
    EXPECT_EQ(is_transcript(document), expected) << document;
}

TEST(Text, AiOriginMarkersAreExact) {
  // The request marker matches in all small or all capital letters, not in mixed case. The tagged
  // form needs both the task line and a text tag alone on its line.
  const std::pair<std::string, bool> cases[] = {
      {"저는 가름(Gareum) 입력기의 글 다듬기 도우미입니다", true},
      {"id: gareum-ai-request-1", true},
      {"GAREUM-AI-REQUEST", true},
      {"Gareum-AI-Request", false},
      {"작업: 다듬기\n<text>\n본문\n</text>\n", true},
      {"작업: 다듬기\n<text>본문\n</text>\n", false},
      {"<text>\n본문\n</text>\n", false},
      {"plain notes", false},
  };
  for (const auto& [document, expected] : cases)
    EXPECT_EQ(is_ai_origin(document), expected) << document;
}

TEST(Text, WordsSkipCodeMarkupAndPrivateLines) {
  // A token with a foreign character inside, such as don't or abc1, is dropped whole and not cut
  // into parts, while surrounding punctuation is trimmed. A private line loses all its words, and
  // an unclosed fence hides the rest of the document. Hangul written as separate letters is
  // composed first, so it counts together with its usual spelling. A leading byte order mark
  // sticks to the first word and rules it out; that literal is split because the f would otherwise
  // extend the hex escape.
  const std::pair<std::string, Counts> cases[] = {
      {"Hello world hello\r\nworld", {{"Hello", 1}, {"hello", 1}, {"world", 2}}},
      {"my Password is hunter\nnext line", {{"line", 1}, {"next", 1}}},
      {"API Key: abc\nBearer token here\n비밀번호 입니다\ntoken fine", {{"fine", 1}, {"token", 1}}},
      {"use `git push` now", {{"now", 1}, {"use", 1}}},
      {"keep this `and drop the rest", {{"keep", 1}, {"this", 1}}},
      {"“quoted”, word… (paren) [box] 「괄호」",
       {{"box", 1}, {"paren", 1}, {"quoted", 1}, {"word", 1}, {"괄호", 1}}},
      {"# Heading words\n| table | cell |\n> quoted text\n<div>markup</div>\n$ shell cmd", {}},
      {"  # indented heading\n- list item", {{"item", 1}, {"list", 1}}},
      {"    indented code\n\ttabbed code\n   three spaces", {{"spaces", 1}, {"three", 1}}},
      {"```\ninside fence\n```\nafter\n~~~\nmore\n", {{"after", 1}}},
      {"well-known don't abc1 한국어abc a", {}},
      {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xE1\x84\x80\xE1\x85\xAE\xE1\x86\xA8 한국", {{"한국", 2}}},
      {"\xEF\xBB\xBF"
       "first second",
       {{"second", 1}}},
      {"abcdefghijklmnopqrstuvwx abcdefghijklmnopqrstuvwxy", {{"abcdefghijklmnopqrstuvwx", 1}}},
      {"똠방각하 뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁 뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁",
       {{"똠방각하", 1}, {"뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁뷁", 1}}},  // 60 keys, 65 keys
      {"word\u00A0other\u3000third", {{"other", 1}, {"third", 1}, {"word", 1}}},
  };
  for (const auto& [document, expected] : cases)
    EXPECT_EQ(words(document), expected) << document;
}

// A word made of the letters of a number, so that every number gives another word.
std::string numbered(std::size_t n) {
  // The digits are in base 26, lowest first: 30 is 4 and then 1, which gives WebX. The capitals
  // occur only at the ends, so searching for one of these words cannot match inside another.
  std::string word = "W";
  for (; n > 0; n /= 26)
    word.push_back(static_cast<char>('a' + n % 26));
  return word + "X";
}

TEST(Text, ADocumentGivesItsMostFrequentWordsUpToTheBound) {
  // 400 distinct words, each once, then the last 20 of them twice more.
  std::string document;
  for (std::size_t n = 0; n < 400; ++n)
    document += numbered(n) + (n % 12 == 11 ? "\n" : " ");
  // The frequent words are also the last ones, so a count that stopped at the bound would miss
  // them.
  for (std::size_t n = 380; n < 400; ++n)
    document += numbered(n) + " " + numbered(n) + "\n";
  Counts counted = words(document);
  ASSERT_EQ(counted.size(), kMaxDocumentWords);
  for (std::size_t n = 380; n < 400; ++n)
    EXPECT_EQ(counted[numbered(n)], 3u) << n;
  // Of the words seen once, those that come first fill the rest.
  for (std::size_t n = 0; n < 400 - 20; ++n)
    EXPECT_EQ(counted.contains(numbered(n)), n < kMaxDocumentWords - 20) << n;

  // Cuts the text just before the first word beyond the bound. The bound must be below 400, or the
  // search finds nothing and resize throws.
  document.resize(document.find(numbered(kMaxDocumentWords)));
  EXPECT_EQ(words(document).size(), kMaxDocumentWords);
}

}  // namespace
}  // namespace gareum_learn::text
