// User dictionary text: line grammar, limits, subscription lines and downloaded pages.
#include "user_dictionary.h"

#include <gtest/gtest.h>

namespace gareum::user_dictionary {
namespace {

using autocorrect::Entry;
using autocorrect::Group;
using autocorrect::Kind;
using Words = std::vector<std::string>;

// Checks how user dictionary text becomes lists, from raw bytes to parsed entries. The parse tests
// compare the word lists in input order and count the rejected lines, and the limit tests stand on
// both sides of each boundary. Other tests cover the word rule, the search for a subscription
// address, and the reduction of a downloaded body to plain lines by extract and html_text. The
// last test chains extract into parse, the path a downloaded page takes.
TEST(UserDictionary, ReadsEachKindOfLine) {
  auto dictionary = parse(
      "keep\thello\n"
      "KEEP\tWorld\r\n"
      "유지  hello2\n"
      "안바꿈   |  x1\n"
      "keep | bar\n"
      "keep|baz\n"
      "한글\t가나\n"
      "convert\tgksrmf\n"
      "nofix\t안됬어\n"
      "교정안함\tabc\n"
      "fix\t되요\t돼요\tsuffix\n"
      "교정\t됬\t됐\n"
      "되요 → 돼요\n"
      "몇일=>며칠\n"
      "keep\thello #note\n"
      "keep\tab#c\n");
  // Two spaces or a bar separate as well as a tab does. The second hello shows that duplicates
  // stay and that a comment after a blank is cut, while ab#c keeps its mark because no blank
  // stands before it.
  EXPECT_EQ(dictionary.keep, (Words{"hello", "World", "hello2", "x1", "bar", "baz", "hello", "ab#c"}));
  EXPECT_EQ(dictionary.convert, (Words{"가나", "gksrmf"}));
  EXPECT_EQ(dictionary.nofix, (Words{"안됬어", "abc"}));
  // Without a fourth field, as in both arrow forms, an entry becomes a noun.
  EXPECT_EQ(dictionary.fixes, (std::vector<Entry>{{"되요", "돼요", Kind::suffix, Group::user},
                                                  {"됬", "됐", Kind::noun, Group::user},
                                                  {"되요", "돼요", Kind::noun, Group::user},
                                                  {"몇일", "며칠", Kind::noun, Group::user}}));
  EXPECT_EQ(dictionary.rejected, 0u);
}

TEST(UserDictionary, SkipsCommentsAndCountsRejectedLines) {
  // Each text is paired with the number of lines to reject. One space is no separator, so "keep
  // hello" counts as a bad line, and in the last text the bad line does not make its neighbours
  // count.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"", 0},
      {"\n\n   \n", 0},
      {"# note\n// note\n  # indented\n\xEF\xBB\xBF# marked\n\xEF\xBB\xBF\xEF\xBB\xBF// marked", 0},
      {"subscribe https://example.org/dict\n구독\thttps://example.org/b", 0},
      {"subscribe", 1},
      {"keep hello", 1},
      {"keep\thello\tworld", 1},
      {"unknown\tword", 1},
      {"fix\t되요\t돼요\tending", 1},
      {"fix\t되요", 1},
      {"abc → def", 1},
      {"keep\taaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1},  // 65 characters
      {"keep\t\x01x", 1},
      {"keep\t\xFFx", 1},
      {"keep\thello\nbad line\nconvert\tword", 1},
  };
  for (const auto& [text, rejected] : cases)
    EXPECT_EQ(parse(text).rejected, rejected) << text;
  // The limit counts characters, not bytes: 64 syllables take 192 bytes in UTF-8 and pass, and a
  // 65th is rejected.
  std::string syllables;
  for (int i = 0; i < 64; ++i)
    syllables += "가";
  EXPECT_EQ(parse("keep\t" + std::string(64, 'a')).keep.size(), 1u);
  EXPECT_EQ(parse("keep\t" + syllables).keep, (Words{syllables}));
  EXPECT_EQ(parse("keep\t" + syllables + "가").rejected, 1u);
}

TEST(UserDictionary, Limits) {
  // Numbers 0 to 4096 make 4097 words, one more than fits. The earliest words stay, so w4095 is
  // last and w4096 is the one rejected.
  std::string text;
  for (int i = 0; i < 4097; ++i)
    text += "keep\tw" + std::to_string(i) + "\n";
  auto dictionary = parse(text);
  EXPECT_EQ(dictionary.keep.size(), kListLimit);
  EXPECT_EQ(dictionary.keep.back(), "w4095");
  EXPECT_EQ(dictionary.rejected, 1u);

  // Equal pairs are not merged, so copies of one pair fill the list just as different ones would.
  std::string fixes;
  for (int i = 0; i < 4097; ++i)
    fixes += "되요 => 돼요\n";
  EXPECT_EQ(parse(fixes).fixes.size(), kListLimit);
  EXPECT_EQ(parse(fixes).rejected, 1u);

  // One byte too many rejects the whole text as a single line, and even its valid start is not
  // read. The replacement is ten bytes for ten, so the size stays at the limit plus one.
  std::string huge(kTextLimit + 1, '\n');
  huge.replace(0, 10, "keep\thello");
  auto over = parse(huge);
  EXPECT_TRUE(over.keep.empty());
  EXPECT_EQ(over.rejected, 1u);
  EXPECT_EQ(parse(huge.substr(0, kTextLimit)).keep, (Words{"hello"}));
}

TEST(UserDictionary, WordRule) {
  EXPECT_TRUE(word_ok("hello"));
  EXPECT_TRUE(word_ok("a#b"));
  EXPECT_FALSE(word_ok(""));
  EXPECT_FALSE(word_ok("a b"));
  EXPECT_FALSE(word_ok("a\u3000b"));
  EXPECT_FALSE(word_ok("a\xC2\x85"));  // U+0085
  EXPECT_FALSE(word_ok(std::string(65, 'a')));
}

TEST(UserDictionary, Subscription) {
  EXPECT_EQ(
      subscription("# list\nkeep\tx\nsubscribe http://a\nsubscribe https://a.example/d #c\n구독 https://b"),
      "https://a.example/d");
  EXPECT_EQ(subscription("\xEF\xBB\xBF구독\thttps://b.example"), "https://b.example");
  EXPECT_FALSE(subscription("subscribe https://a b\nsubscribe"));
  // The scheme part takes 8 bytes, so 2041 more give 2049, one past the longest accepted address.
  EXPECT_FALSE(subscription("subscribe https://" + std::string(2041, 'a')));
  EXPECT_EQ(subscription("subscribe https://" + std::string(2040, 'a'))->size(), 2048u);
}

TEST(UserDictionary, HtmlText) {
  // Opening and closing cell tags each give a tab, hence two between keep and x. References are
  // decoded in a single pass, and an unknown or invalid one stays as written.
  const std::pair<const char*, const char*> cases[] = {
      {"<p>keep\thello</p><P>fix\t되요\t돼요</P>", "keep\thello\nfix\t되요\t돼요\n"},
      {"a<br>b<BR/>c< br />d", "a\nb\nc\nd"},
      {"<table><tr><td>keep</td><td>x</td></tr></table>", "\tkeep\t\tx\t\n"},
      {"<div>a<script>var x = '<p>';</script>b</div>",
       "a"
       "b\n"},
      {"<style>p{}</STYLE>x", "x"},
      {"<script>never closed", ""},
      {"a < b", "a < b"},
      {"<!-- note -->x", "x"},
      {"&amp;lt; &nbsp;&#160;&lt;&gt;&quot;&apos;&#39;", "&lt;   <>\"''"},
      {"&#x41;&#X42;&#67;&#+68;&#x+45;", "ABCDE"},
      {"&foo; &#xD800; &#99999999999; &amp", "&foo; &#xD800; &#99999999999; &amp"},
      {"&verylongname;", "&verylongname;"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [html, text] : cases)
    EXPECT_EQ(html_text(html), text) << html;
}

TEST(UserDictionary, ExtractsFromBodies) {
  // In JSON, raw content wins over rendered. A body that only looks like JSON falls back to text,
  // where tags are removed only if an html or body tag is present.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"\xEF\xBB\xBF  \n", ""},
      {"  keep\thello\n", "keep\thello\n"},
      {"[{\"content\":{\"raw\":\"<p>keep\\thi</p>\",\"rendered\":\"x\"}}]", "keep\thi\n"},
      {"{\"content\":{\"rendered\":\"a&amp;b\"}}", "a&b"},
      {"{\"content\":\"plain\"}", "plain"},
      {"{\"content\":{\"raw\":3}}", ""},
      {"{\"title\":\"x\"}", ""},
      {"[]", ""},
      {"[1]", ""},
      {"{not json <body>x</body>", "{not json x"},
      {"[keep]\tx", "[keep]\tx"},
      {"<!DOCTYPE html><html><body><p>keep\thello</p></body></html>", "keep\thello\n"},
      {"<HTML>a<br>b", "a\nb"},
      {"note: <body> is a tag\n&amp;", "note:  is a tag\n&"},
      {"keep\t<b>x</b>", "keep\t<b>x</b>"},
  };
  for (const auto& [body, text] : cases)
    EXPECT_EQ(extract(body), text) << body;
}

TEST(UserDictionary, PageTextParses) {
  auto dictionary =
      parse(extract("<html><body><p>keep\thello</p><p>되요 &rarr; 돼요</p><p>몇일 =&gt; 며칠</p></body>"));
  EXPECT_EQ(dictionary.keep, (Words{"hello"}));
  // The escaped sign in the last paragraph is decoded before parse runs, which turns that line
  // into the one fix.
  EXPECT_EQ(dictionary.fixes.size(), 1u);
  EXPECT_EQ(dictionary.rejected, 1u);  // &rarr; is not decoded
}

}  // namespace
}  // namespace gareum::user_dictionary
