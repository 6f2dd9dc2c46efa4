// The lexicon: its build, the tries and the word tests.
#include "detector_lexicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "hangul.h"
#include "resources.h"
#include "unicode.h"

// Checks the shared word data the detector reads: the lists built from text, the key tries and the
// word tests on top of them. Nearly all tests share one small lexicon built from a few words, so
// an expected result can be traced back to the word that causes it. The last test loads the
// embedded lists instead and also reads the raw core text, which is what the accessor declared
// here is for. Expected counts, costs and orders are exact for the built-in lists, so an edit to
// those lists has to be matched here.
GAREUM_EMBEDDED(en_core_txt)

namespace gareum::detector {
namespace {

// The separators vary on purpose: spaces, a tab, line ends and leading blanks must all split
// words. "Report report" tests duplicates that differ in case, "th" a two-letter stem, and "win32"
// a word with a digit.
const char* kCoreEnglish =
    "a about add Report report\tget\n"
    "th walk love make win32 HTTP Response\n"
    "  zone\n";

// The second argument fills the larger Korean list and the third the larger English one; neither
// adds to the core English words. Tests rely on that difference, for instance "keyboard" is known
// English but not core English.
const Shared& fixture() {
  // Built on the first call and then shared by const reference, so no test can change what another
  // one sees.
  static const Shared shared =
      Shared::build_from(kCoreEnglish, {"있다", "외부"}, {"walking", "keyboard", "bake"});
  return shared;
}

std::u16string u16(std::string_view text) {
  return unicode::to_utf16(text);
}

TEST(Lexicon, CoreEnglishKeepsFirstSpelling) {
  const Shared& s = fixture();
  EXPECT_EQ(s.english, (std::vector<std::string>{"a", "about", "add", "Report", "get", "th", "walk", "love",
                                                 "make", "win32", "HTTP", "Response", "zone"}));
  EXPECT_EQ(s.english_keys.size(), s.english.size());
  // The lookup succeeds in capitals although the list keeps the spelling "Report".
  EXPECT_TRUE(s.english_keys.contains("REPORT"));
}

TEST(Lexicon, BuiltInSizes) {
  const Shared& s = fixture();
  // These lists do not come from the fixture's text: two Korean words went in and 358 are counted.
  // Adding or removing a built-in entry means changing its count here.
  EXPECT_EQ(s.korean.size(), 358u);
  EXPECT_EQ(s.particles.size(), 20u);
  EXPECT_EQ(s.morphology.size(), 2333u);
  EXPECT_EQ(s.developer.size(), 63u);
  EXPECT_EQ(s.chat.size(), 9u);
  EXPECT_EQ(s.context_korean.size(), 14u);
  EXPECT_EQ(s.endings.size(), 88u);
  EXPECT_EQ(s.counters.size(), 83u);
  EXPECT_EQ(s.counter_suffixes.size(), 23u);
  EXPECT_EQ(s.letter_nouns.size(), 15u);
  EXPECT_EQ(s.tail_heads.size(), 77u);
  EXPECT_EQ(s.technical_english.size(), 94u);
  EXPECT_EQ(s.extended_counters.size(), 122u);
  EXPECT_EQ(s.long_particles.size(), 52u);
  EXPECT_EQ(s.korean.words().front(), "안녕");
  // Particles are ordered pairs of key sequence and Hangul, so the position of this eight-key
  // entry is checked too. Endings and long particles are instead looked up by their keys.
  EXPECT_EQ(s.particles.front(), (std::pair<std::string, std::string>{"dmfhqnxj", "으로부터"}));
  EXPECT_EQ(s.endings.at("dlqslek"), "입니다");
  EXPECT_EQ(s.long_particles.at("cjfja"), "처럼");
}

// The form of a particle follows the last syllable of the stem. 회의 has no final consonant and
// takes 를, 일정 has one and takes 으로, while 서울 ends in ㄹ and takes 로 despite its final. 에서 has one
// form and fits both. An empty or Latin stem is treated like one with a final: 은 and 이 fit, 는 and
// 가 do not.
TEST(Lexicon, ParticleFits) {
  struct Case {
    const char* stem;
    const char* particle;
    bool fits;
  } cases[] = {{"회의", "를", true},   {"회의", "을", false}, {"결과", "로", true},    {"일정", "으로", true},
               {"설정", "로", false},  {"서울", "로", true},  {"서울", "으로", false}, {"회의", "에서", true},
               {"일정", "에서", true}, {"", "은", true},      {"", "는", false},       {"abc", "이", true},
               {"abc", "가", false}};
  for (const auto& c : cases)
    EXPECT_EQ(particle_fits(c.stem, c.particle), c.fits) << c.stem << "+" << c.particle;
}

TEST(Lexicon, MorphologyAndTries) {
  const Shared& s = fixture();
  EXPECT_TRUE(s.morphology.contains("회의에서는"));
  EXPECT_TRUE(s.morphology.contains("개발했습니다"));
  // Generated forms obey the same particle rule: 회의 has no final consonant, so 을 may not follow
  // it.
  EXPECT_FALSE(s.morphology.contains("회의을"));
  EXPECT_EQ(s.morphology.words().front(), "회의에서는")
      << "으로부터 and 으로 do not fit a stem without a final";

  std::vector<TrieMatch> found;
  std::u16string keys = u16("ckd");  // 창: one syllable, kept out of the trie
  // Shows that the word is listed, so the empty result below comes from the trie and not from a
  // missing word.
  EXPECT_TRUE(s.korean.contains("창"));
  s.korean_trie->matches(keys, keys, 0, true, false, found);
  EXPECT_TRUE(found.empty());

  // The keys are ghl dml dp tj sms, thirteen in all. The noun 회의 matches the first six at cost 10,
  // and the inflected form covers all thirteen at cost 13. The result vector is still empty from
  // the call above, so it needs no clearing.
  keys = u16(hangul::to_keys("회의에서는"));
  s.korean_trie->matches(keys, keys, 0, true, false, found);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().word, "회의");  // shortest first
  EXPECT_EQ(found.front().cost, 10);
  EXPECT_EQ(found.back().word, "회의에서는");
  EXPECT_EQ(found.back().cost, 13);
  EXPECT_EQ(found.back().end, keys.size());
}

TEST(Lexicon, TrieKeepsLowestCost) {
  Trie trie;
  // A lower cost replaces the stored word, 13 by 10. The equal cost on the next line does not, so
  // among equals the word added first stays.
  trie.add(std::string_view("ab"), "first", 13);
  trie.add(std::string_view("ab"), "cheaper", 10);
  trie.add(std::string_view("ab"), "equal", 10);
  trie.add(std::string_view("a"), "one", 1);
  // An empty key ends at the root, so its word is stored in node 0. It must never come back as a
  // match, since it would cover no input.
  trie.add(std::string_view(""), "root", 5);
  std::vector<TrieMatch> found;
  std::u16string keys = u16("abc");
  trie.matches(keys, keys, 0, true, false, found);
  ASSERT_EQ(found.size(), 1u) << "no match of one unit";
  EXPECT_EQ(found[0].word, "cheaper");
  EXPECT_EQ(trie.nodes()[0].word, "root");
  found.clear();
  // Position 3 is the end of "abc": the search has to accept it and find nothing.
  trie.matches(keys, keys, 3, true, false, found);
  EXPECT_TRUE(found.empty());
}

TEST(Lexicon, EnglishTrieMatchesAsTyped) {
  const Shared& s = fixture();
  std::vector<TrieMatch> found;
  std::u16string typed = u16("Making");
  // "Making" is reached from the core word "make" by dropping the e and adding ing. The match
  // carries the spelling that was typed, capital included, and not the listed one.
  s.english_trie->matches(typed, typed, 0, false, false, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].word, "Making");
  EXPECT_EQ(found[0].end, 6u);
  EXPECT_FALSE(found[0].korean);
  // Inflections: make -> makes, maked, makes; reports; walking; a two-letter stem gets none.
  for (const char* word : {"makes", "reports", "walking", "walkly", "loving"}) {
    // Emptied for each word, so that back() can only be the longest match of this word and not a
    // leftover of the previous one.
    found.clear();
    std::u16string keys = u16(word);
    s.english_trie->matches(keys, keys, 0, false, true, found);
    ASSERT_FALSE(found.empty()) << word;
    EXPECT_EQ(found.back().end, keys.size()) << word;
    EXPECT_TRUE(found.back().particle);
  }
  found.clear();
  std::u16string ths = u16("ths");
  s.english_trie->matches(ths, ths, 0, false, false, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].word, "th");
}

TEST(Lexicon, EnglishPrefixes) {
  const Shared& s = fixture();
  EXPECT_TRUE(s.english_prefixes.contains("ab"));
  EXPECT_TRUE(s.english_prefixes.contains("abo"));
  EXPECT_TRUE(s.english_prefixes.contains("ad"));
  // The set holds proper prefixes: "ad" is there because "add" goes on after it, but no word here
  // continues "add" itself. Prefixes are in lower case, so "HTTP" gives "htt".
  EXPECT_FALSE(s.english_prefixes.contains("add"));
  EXPECT_FALSE(s.english_prefixes.contains("wi"));  // win32 has a digit
  EXPECT_TRUE(s.english_prefixes.contains("htt"));
}

TEST(Lexicon, EnglishTests) {
  const Shared& s = fixture();
  // The first flag stands for core words and their inflections, the second also admits the larger
  // list. "baked" comes from "bake", which is in the larger list alone, hence false and true.
  // "thing" must fail both, because "th" is too short a stem to take ing.
  struct Case {
    const char* word;
    bool is_english, known_english;
  } cases[] = {
      {"Reports", true, true},   {"REPORTS", true, true},    {"reporting", true, true},
      {"walked", true, true},    {"loved", true, true},      {"thing", false, false},
      {"walking", true, true},   {"keyboards", false, true}, {"baked", false, true},
      {"KEYBOARD", false, true}, {"zones", true, true},      {"hello", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.is_english(c.word), c.is_english) << c.word;
    EXPECT_EQ(s.known_english(c.word), c.known_english) << c.word;
  }
}

TEST(Lexicon, EnglishHeadAndIdentifier) {
  const Shared& s = fixture();
  EXPECT_TRUE(s.english_head(u"pr"));   // developer term
  EXPECT_TRUE(s.english_head(u"MD"));   // tail head, any case
  EXPECT_FALSE(s.english_head(u"ab"));  // two letters never reach the word lists
  EXPECT_TRUE(s.english_head(u"Report"));
  // Found through the larger list, as "keyboard" is not a core word.
  EXPECT_TRUE(s.english_head(u"keyboard"));
  EXPECT_TRUE(s.english_head(u"getResponse"));
  EXPECT_FALSE(s.english_head(u"xyz"));

  // Cut at the case changes into get, HTTP and Response, where the last capital of the run belongs
  // to the following word. Every part has to be a known word, so "Responder" makes the next case
  // fail.
  EXPECT_TRUE(s.is_english_identifier(u"getHTTPResponse"));
  EXPECT_FALSE(s.is_english_identifier(u"getHTTPResponder"));
  EXPECT_FALSE(s.is_english_identifier(u"report")) << "no case boundary";
  EXPECT_FALSE(s.is_english_identifier(u"R"));
  EXPECT_TRUE(s.is_english_identifier(u"aboutZone"));
}

TEST(Lexicon, CounterTails) {
  const Shared& s = fixture();
  // The tail is what follows a number: a counter, then suffixes or particles. 개월째씩 stacks two
  // suffixes on 개월, but 씩개 has them in the wrong order. A particle such as 에서 may stand alone, the
  // suffix 간 may not, and digits are not part of a tail.
  struct Case {
    const char* word;
    bool held;
  } cases[] = {{"개월간", true}, {"개월간에", true}, {"간", false},      {"에서", true},
               {"3개", false},   {"개", true},       {"개씩", true},     {"백만원", false},
               {"만원", true},   {"", false},        {"개월째씩", true}, {"씩개", false}};
  for (const auto& c : cases)
    EXPECT_EQ(s.counter_tail_in(c.word, s.counters), c.held) << c.word;
  // The caller picks the counter set, and 그루 is found in the extended one alone.
  EXPECT_FALSE(s.counter_tail_in("그루", s.counters));
  EXPECT_TRUE(s.counter_tail_in("그루", s.extended_counters));
}

TEST(Lexicon, TextHelpers) {
  EXPECT_EQ(language_of("한글abc"), std::nullopt);
  EXPECT_EQ(language_of("123"), std::nullopt);
  // The result has three states: true for Korean, false for English, and empty when the text mixes
  // both or has no letters or full syllables to judge by. A plain truth test would confuse English
  // with undecided.
  EXPECT_EQ(language_of("abc"), false);
  EXPECT_EQ(language_of("한글 1"), true);
  EXPECT_EQ(language_of("ㅋㅋ"), std::nullopt);

  using Parts = std::vector<std::pair<std::size_t, std::size_t>>;
  // Parts are half-open ranges, cut where letters, digits and Hangul meet.
  EXPECT_EQ(token_parts(u"ab12cd"), (Parts{{0, 2}, {2, 4}, {4, 6}}));
  EXPECT_EQ(token_parts(u""), Parts{});
  EXPECT_EQ(token_parts(u"한a"), (Parts{{0, 1}, {1, 2}}));

  // Capitals are given back when they lead the word and lower case follows. All capitals, no
  // capitals, a digit inside or keys of another length give no result.
  EXPECT_EQ(released_caps(u"HEllo", u"hello"), u"HEllo");
  EXPECT_EQ(released_caps(u"HELLO", u"hello"), std::nullopt);
  EXPECT_EQ(released_caps(u"Hello", u"hello"), u"Hello");
  EXPECT_EQ(released_caps(u"hello", u"hello"), std::nullopt);
  EXPECT_EQ(released_caps(u"H1llo", u"h1llo"), std::nullopt);
  EXPECT_EQ(released_caps(u"Hello", u"hellox"), std::nullopt);

  for (char16_t unit : std::u16string(u"\"()<>[]`{}"))
    EXPECT_TRUE(is_bracket(unit));
  for (char16_t unit : std::u16string(u"'（）「a"))
    EXPECT_FALSE(is_bracket(unit));
}

TEST(Lexicon, Diagnostics) {
  const Shared& s = fixture();
  EXPECT_EQ(lexicon_report(s, "report", "report"), std::vector<std::string>{"core-en"});
  EXPECT_EQ(lexicon_report(s, "gh", "gh"), std::vector<std::string>{"dev"});
  EXPECT_EQ(lexicon_report(s, "dlTek", "dlTek"), std::vector<std::string>{"big-ko"});
  EXPECT_EQ(lexicon_report(s, "ghldml", "ghldml"), std::vector<std::string>{"core-ko"});
  // These keys compose to 및, which is in two lists, so both labels are reported, in this order.
  EXPECT_EQ(lexicon_report(s, "alc", "alc"), (std::vector<std::string>{"core-ko", "ctx-ko"}));

  auto lists = vocabularies_for_test(s);
  std::vector<std::string> names;
  for (const auto& [name, words] : lists)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"korean", "morphology", "particles", "developer", "chat",
                                             "english", "endings", "counters", "counter_suffixes",
                                             "letter_nouns", "tail_heads"}));
  // Lists are addressed by their position in the names above: 2 is particles, 3 developer and 6
  // endings. Pairs are flattened to keys, a tab and the Hangul.
  EXPECT_EQ(lists[2].second.front(), "dmfhqnxj\t으로부터");
  EXPECT_EQ(lists[3].second.size(), 63u);
  EXPECT_TRUE(std::is_sorted(lists[6].second.begin(), lists[6].second.end()));
  EXPECT_EQ(lists[6].second.size(), 88u);
}

TEST(Lexicon, EmbeddedListsLoadOnce) {
  std::shared_ptr<const Shared> first, second;
  // Both threads may make the first call at once and must still receive the same object. The
  // results are read after both joins, so the reads cannot race with the writes.
  std::thread a([&] { first = Shared::get(); });
  std::thread b([&] { second = Shared::get(); });
  a.join();
  b.join();
  ASSERT_EQ(first.get(), second.get());
  const Shared& s = *first;
  EXPECT_GT(s.korean_words.size(), 10000u);
  EXPECT_GT(s.english_words.size(), 10000u);
  EXPECT_TRUE(s.korean_words.contains("있습니다"));
  EXPECT_TRUE(s.english_words.contains("the"));
  EXPECT_FALSE(s.korean_words.contains("")) << "comment and empty lines are skipped";
  EXPECT_GT(s.english.size(), 1000u);
  for (const char* word : {"about", "report", "walk", "love", "get", "http", "response", "make", "github",
                           "json", "docker", "terminal", "www", "pdf", "sudoku", "zip", "zone"})
    EXPECT_TRUE(s.is_english(word)) << word;
  // Eight lines. The short words the look-back needs are core English although their 2-set keys spell
  // Korean words that the context rules give back (새, 내, 해); no other core word collides so.
  auto lines = resources::read_lines(embedded_en_core_txt());
  // Stops the test on a wrong count, because the lines below index up to 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(lines[0].starts_with("a about "));
  EXPECT_TRUE(lines[5].ends_with(" zip zone"));
  EXPECT_EQ(
      lines[7],
      "ai aoa alc asis tobe wbs babok pmbok dod acceptance criteria epic feature backlog charter refinement "
      "simulation verification validation camera lens lenses flare coil housing bond damper actuator module "
      "folded supermacro crack prism datasheet spec ccd ois doe dbo swap gap prd lv clock timer weather cafe "
      "sudoku");
  for (const char* word : {"to", "so", "do", "go", "an"})
    EXPECT_TRUE(s.is_english(word)) << word;
  std::set<std::string> colliding;
  // The eighth line is left out of the collision check. It contains "alc", whose reading 및 is in
  // the built-in Korean words.
  for (std::size_t line = 0; line < 7; ++line) {
    std::string text(lines[line]);
    std::size_t start = 0;
    while (start < text.size()) {
      // After the last word find returns npos, which min turns into the text size; start then
      // moves past the end and the loop stops.
      std::size_t space = std::min(text.find(' ', start), text.size());
      std::string word = text.substr(start, space - start);
      // Reads the English word as Korean keys: "go" gives 해, "so" 내 and "to" 새.
      std::string reading = hangul::compose(word);
      if (s.korean.contains(reading) || s.context_korean.contains(reading) ||
          s.ending_words.contains(reading) || s.counters.contains(reading))
        colliding.insert(word);
      start = space + 1;
    }
  }
  // An exact set, so a new core word whose keys spell a listed Korean word fails here until it is
  // dealt with.
  EXPECT_EQ(colliding, (std::set<std::string>{"go", "so", "to"}));
}

}  // namespace
}  // namespace gareum::detector
