// The edit diff: hunks of typical proposals as a table, the edit script, the character measures, the
// meaning flags, quotations, protected terms and composing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "unicode.h"
#include "writing/edit_diff.h"

namespace gareum::app {

// GoogleTest looks this printer up through the argument's namespace, so it stands before the
// unnamed namespace, where that lookup would not find it. Without it a failed comparison would
// show a hunk's raw bytes.
void PrintTo(const EditHunk& hunk, std::ostream* out) {
  *out << "#" << hunk.id << " (" << hunk.range.location << "," << hunk.range.length << ") \""
       << unicode::string(hunk.original) << "\" -> \"" << unicode::string(hunk.proposed) << "\" "
       << rawValue(hunk.kind);
  for (MeaningFlag flag : hunk.flags)
    *out << " " << rawValue(flag);
  *out << (hunk.locked ? " locked" : "") << " " << rawValue(hunk.state);
}

namespace {

using ::testing::ElementsAre;
using Step = EditDiff::Step;

using Flags = std::vector<MeaningFlag>;

// One expected hunk without the fields that made() supplies: the id, the lock and the state. The
// range counts UTF-16 units of the original text.
struct Expected {
  TextRange range;
  std::u16string original;
  std::u16string proposed;
  EditKind kind;
  Flags flags = {};
};

// The lock follows from the flags: protectedTerm or quoted sets it, numbers or negation alone do
// not. The state is pending, so the table also pins that the diff itself accepts nothing.
EditHunk made(int id, const Expected& expected) {
  bool locked = false;
  for (MeaningFlag flag : expected.flags)
    locked = locked || flag == MeaningFlag::protectedTerm || flag == MeaningFlag::quoted;
  return {id,     expected.range,    expected.original, expected.proposed, expected.kind, expected.flags,
          locked, HunkState::pending};
}

struct Case {
  const char* name;
  std::u16string original;
  std::u16string proposal;
  std::vector<std::u16string> terms;
  std::vector<Expected> hunks;
};

std::u16string repeated(std::u16string_view part, int count) {
  std::u16string whole;
  for (int index = 0; index < count; ++index)
    whole += part;
  return whole;
}

TEST(EditDiff, HunksOfTypicalProposals) {
  using enum EditKind;
  using enum MeaningFlag;
  // The two runs share no letter, so a script between them would need 700 deletions and 700
  // insertions. The table expects one rewrite over the whole run.
  const std::u16string manyA = repeated(u"a", 700), manyB = repeated(u"b", 700);
  // 201 words with 200 spaces between them, 803 units. The spaces are common to both texts, yet
  // one hunk is expected and not one per word.
  const std::u16string wordsA = repeated(u"aaa ", 200) + u"aaa", wordsB = repeated(u"bbb ", 200) + u"bbb";
  // A changed letter widens the hunk to its word: brwn gives {10, 4}. An added space or comma on
  // its own keeps an empty range at its place, as {1, 0} between 할 and 수. Helo becoming “Hello,”
  // gives one hunk for the word and one for the comma, but for Hell both additions form one run
  // and stay a single hunk.
  const std::vector<Case> cases = {
      {"identical", u"그대로 둡니다", u"그대로 둡니다", {}, {}},
      {"canonically equivalent", u"cafe\u0301 한", u"caf\u00E9 \u1112\u1161\u11AB", {}, {}},
      {"word added at the end", u"I go", u"I go home", {}, {{{2, 2}, u"go", u"go home", rewrite}}},
      {"empty selection", u"", u"새 글", {}, {{{0, 0}, u"", u"새 글", rewrite}}},
      {"space inserted", u"할수있다", u"할 수있다", {}, {{{1, 0}, u"", u" ", spacing}}},
      {"space removed", u"할 수 있다", u"할 수있다", {}, {{{3, 1}, u" ", u"", spacing}}},
      {"letter changed inside a word",
       u"the quick brwn fox",
       u"the quick brown fox",
       {},
       {{{10, 4}, u"brwn", u"brown", spelling}}},
      {"two letters in one word",
       u"so recieve it",
       u"so receive it",
       {},
       {{{3, 7}, u"recieve", u"receive", spelling}}},
      {"two words",
       u"teh cat sta",
       u"the cat sat",
       {},
       {{{0, 3}, u"teh", u"the", spelling}, {{8, 3}, u"sta", u"sat", spelling}}},
      {"comma added", u"Hello world", u"Hello, world", {}, {{{5, 0}, u"", u",", punctuation}}},
      {"letter and comma in one run",
       u"Hell world",
       u"Hello, world",
       {},
       {{{0, 4}, u"Hell", u"Hello,", spelling}}},
      {"letter and comma apart",
       u"Helo world",
       u"Hello, world",
       {},
       {{{0, 4}, u"Helo", u"Hello", spelling}, {{4, 0}, u"", u",", punctuation}}},
      {"beyond the bound",
       u"start " + manyA + u" end",
       u"start " + manyB + u" end",
       {},
       {{{6, 700}, manyA, manyB, rewrite}}},
      {"beyond the bound across words",
       u"x " + wordsA,
       u"x " + wordsB,
       {},
       {{{2, wordsA.size()}, wordsA, wordsB, rewrite}}},
      {"number changed",
       u"사과 3개 주세요",
       u"사과 4개 주세요",
       {},
       {{{3, 2}, u"3개", u"4개", rewrite, {numbers}}}},
      {"thousands separator dropped", u"1,000원", u"1000원", {}, {{{1, 1}, u",", u"", punctuation}}},
      {"negation dropped",
       u"가지 않는다",
       u"가지 있는다",
       {},
       {{{3, 3}, u"않는다", u"있는다", rewrite, {negation}}}},
      {"께 and 게 are one promise",
       u"보내 드릴께요",
       u"보내 드릴게요",
       {},
       {{{3, 4}, u"드릴께요", u"드릴게요", spelling}}},
      {"flags in declaration order",
       u"오늘 3시까지않음",
       u"오늘 4시까지됨",
       {},
       {{{3, 6}, u"3시까지않음", u"4시까지됨", rewrite, {numbers, dates, negation, commitment}}}},
      {"protected term changed",
       u"Use GitHub app",
       u"Use Github app",
       {u"GitHub"},
       {{{4, 6}, u"GitHub", u"Github", spelling, {protectedTerm}}}},
      {"comma at the term's edge",
       u"Use GitHub app",
       u"Use GitHub, app",
       {u" GitHub\n"},
       {{{10, 0}, u"", u",", punctuation}}},
      {"letter after the term",
       u"Use GitHub app",
       u"Use GitHubs app",
       {u"GitHub"},
       {{{4, 6}, u"GitHub", u"GitHubs", spelling, {protectedTerm}}}},
      {"inside curly quotes",
       u"그는 “좋다” 했다",
       u"그는 “좋네” 했다",
       {},
       {{{3, 4}, u"“좋다”", u"“좋네”", spelling, {quoted}}}},
      {"inside straight quotes",
       u"say \"fine\" now",
       u"say \"fyne\" now",
       {},
       {{{4, 6}, u"\"fine\"", u"\"fyne\"", spelling, {quoted}}}},
      {"an opening quote alone",
       u"그는 “좋다 했다",
       u"그는 “좋네 했다",
       {},
       {{{3, 3}, u"“좋다", u"“좋네", spelling}}},
      {"case only", u"Apple pie", u"apple pie", {}, {{{0, 5}, u"Apple", u"apple", spelling}}},
      {"one word becomes two",
       u"a big house",
       u"a very big house",
       {},
       {{{2, 3}, u"big", u"very big", rewrite}}},
      {"line break kept",
       u"첫 줄\r\n둘째 줄",
       u"첫 줄\r\n두째 줄",
       {},
       {{{5, 2}, u"둘째", u"두째", spelling}}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    std::vector<EditHunk> expected;
    // The id is the hunk's position: the size before the push gives 0 for the first and 1 for the
    // second.
    for (const Expected& hunk : entry.hunks)
      expected.push_back(made(static_cast<int>(expected.size()), hunk));
    // Comparing whole vectors checks the number and order of the hunks too. Canonically equal
    // texts must give an empty list, although their units differ.
    EXPECT_EQ(EditDiff::hunks(entry.original, entry.proposal, entry.terms), expected);
  }
}

TEST(EditDiff, ScriptIsShortestAndBounded) {
  using enum Step;
  EXPECT_EQ(EditDiff::script({}, {}), std::vector<Step>{});
  EXPECT_EQ(EditDiff::script(std::vector<int>{1, 2}, {}), (std::vector<Step>{delete_, delete_}));
  EXPECT_EQ(EditDiff::script({}, std::vector<int>{1}), (std::vector<Step>{insert}));
  // On a tie the deletion comes first.
  EXPECT_EQ(EditDiff::script(std::vector<int>{1}, std::vector<int>{2}), (std::vector<Step>{delete_, insert}));
  // 1 is kept, 2 deleted, 3 and 4 kept, 5 inserted: two edits, although three of the four
  // positions hold different values.
  EXPECT_EQ(EditDiff::script(std::vector<int>{1, 2, 3, 4}, std::vector<int>{1, 3, 4, 5}),
            (std::vector<Step>{equal, delete_, equal, equal, insert}));
  // The longest common subsequence has four values, for example 2, 1, 2, 1, so the shortest script
  // needs 7 + 6 - 2 * 4 = 5 edits.
  std::vector<int> a = {1, 2, 3, 1, 2, 2, 1}, b = {3, 2, 1, 2, 1, 3};
  std::optional<std::vector<Step>> found = EditDiff::script(a, b);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::count_if(found->begin(), found->end(), [](Step step) { return step != equal; }), 5);
  // The bound is inclusive: five edits are allowed and give the same script as the call without a
  // bound. With one less the result is nullopt, not a partial script.
  EXPECT_EQ(EditDiff::script(a, b, 5), found);
  EXPECT_EQ(EditDiff::script(a, b, 4), std::nullopt);
  // Equal steps do not count against the bound, so equal lists pass with 0. A negative bound gives
  // nullopt here, where a deletion and an insertion are needed.
  EXPECT_EQ(EditDiff::script(std::vector<int>{1}, std::vector<int>{1}, 0), (std::vector<Step>{equal}));
  EXPECT_EQ(EditDiff::script(std::vector<int>{1}, std::vector<int>{2}, -3), std::nullopt);
}

// Random short lists against the longest common subsequence: every script walks both lists and is as
// short as an edit script can be.
TEST(EditDiff, ScriptsOfRandomListsAreShortest) {
  // A fixed seed and plain remainders repeat the same lists on every run, since the standard lays
  // down the output of mt19937 but not that of the distributions.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    // Lengths run from 0 to 12, so empty lists can come up. With just three values repeats are
    // frequent, and with them lists that have several shortest scripts.
    std::vector<int> a(random() % 13), b(random() % 13);
    for (int& value : a)
      value = static_cast<int>(random() % 3);
    for (int& value : b)
      value = static_cast<int>(random() % 3);
    // common[i][j] is the length of the longest common subsequence of the first i values of a and
    // the first j of b. Row and column 0 stay zero for the empty list, which lets the loops start
    // at 1.
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j)
        common[i][j] =
            a[i - 1] == b[j - 1] ? common[i - 1][j - 1] + 1 : std::max(common[i - 1][j], common[i][j - 1]);
    std::optional<std::vector<Step>> found = EditDiff::script(a, b);
    ASSERT_TRUE(found) << round;
    std::vector<int> left, right;
    std::size_t ai = 0, bi = 0;
    // Replays the script: a deletion takes the next value of a, an insertion the next of b, and an
    // equal step both, so after an equal step the two last values must match.
    for (Step step : *found) {
      if (step != Step::insert)
        left.push_back(a[ai++]);
      if (step != Step::delete_)
        right.push_back(b[bi++]);
      if (step == Step::equal) {
        EXPECT_EQ(left.back(), right.back());
      }
    }
    // Catches a script that ends too early, which the loop would let through.
    EXPECT_EQ(left, a);
    EXPECT_EQ(right, b);
    long edits = std::count_if(found->begin(), found->end(), [](Step step) { return step != Step::equal; });
    // A common value saves one deletion and one insertion: lists of 5 and 4 values that share 3
    // need 5 + 4 - 2 * 3 = 3 edits.
    EXPECT_EQ(edits, static_cast<long>(a.size() + b.size()) - 2 * common[a.size()][b.size()]) << round;
  }
}

TEST(EditDiff, DistanceCountsNeighboursSwappedAsOneEdit) {
  // A piece is a string and not a single unit, so a character made of several UTF-16 units can
  // count as one.
  auto chars = [](std::initializer_list<const char16_t*> list) {
    std::vector<std::u16string> out;
    for (const char16_t* piece : list)
      out.emplace_back(piece);
    return out;
  };
  EXPECT_EQ(EditDiff::distance(chars({u"a", u"b"}), chars({u"b", u"a"})), 1);
  EXPECT_EQ(EditDiff::distance(chars({u"a", u"b", u"c"}), {}), 3);
  EXPECT_EQ(EditDiff::distance(chars({u"k", u"i", u"t"}), chars({u"s", u"i", u"t", u"s"})), 2);
  // If a swapped pair could be edited again, this would be 2: swap to ac, then insert b. The
  // expected 3 fixes the restricted form of the distance.
  EXPECT_EQ(EditDiff::distance(chars({u"c", u"a"}), chars({u"a", u"b", u"c"})),
            3);  // no edit of a swapped pair
}

TEST(EditDiff, KindFollowsItsRulesInOrder) {
  using enum EditKind;
  // The flags are an input, given by hand, so a row can test their weight without texts that would
  // raise them.
  struct Row {
    std::u16string original, proposed;
    Flags flags;
    EditKind kind;
  };
  // The same abc to abd is spelling, but rewrite once numbers is flagged; protectedTerm and quoted
  // leave it spelling. A change of case is spelling although all five letters differ. Otherwise
  // the share of edits matters: 1 of 3 and 2 of 8 are spelling, 2 of 4 and 3 of 8 are rewrite. The
  // last row changes one character of 65 and is still a rewrite.
  const std::vector<Row> rows = {
      {u"가 나", u"가나", {}, spacing},
      {u"안녕.", u"안녕!", {}, punctuation},
      {u"abc", u"abd", {MeaningFlag::numbers}, rewrite},
      {u"abc", u"abd", {MeaningFlag::protectedTerm, MeaningFlag::quoted}, spelling},
      {u"ÄRGER", u"ärger", {}, spelling},
      {u"ab", u"cd", {}, rewrite},
      {u"abc", u"abd", {}, spelling},
      {u"abcd", u"abxy", {}, rewrite},
      {u"abcdefgh", u"abcdefxy", {}, spelling},
      {u"abcdefgh", u"abcdexyz", {}, rewrite},
      {repeated(u"가", 65), repeated(u"가", 64) + u"나", {}, rewrite},
  };
  for (const Row& row : rows)
    EXPECT_EQ(EditDiff::kind(row.original, row.proposed, row.flags), row.kind)
        << unicode::string(row.proposed);
}

TEST(EditDiff, NumbersAndTokens) {
  // The comma inside 1,000 is dropped and the point in 1.5 stays; a comma before or a point after
  // the digits is not part of the number. The list is sorted as text, hence 1.5 before 1000.
  EXPECT_THAT(EditDiff::numbers(u"1,000과 1.5와 ,5 1. ٣"), ElementsAre(u"1", u"1.5", u"1000", u"5", u"٣"));
  EXPECT_EQ(EditDiff::numbers(u"3과 12"), EditDiff::numbers(u"12과 3"));
  // Tokens have a normal form, lower case and without inner spaces, so respacing “3 시” to 3시 does
  // not look like another time.
  EXPECT_THAT(EditDiff::tokens(MeaningFlag::dates, u"Next  Week 3 시 오후"),
              ElementsAre(u"3시", u"nextweek", u"오후"));
  EXPECT_THAT(EditDiff::tokens(MeaningFlag::commitment, u"드릴께 WILL"), ElementsAre(u"will", u"드릴게"));
  // 안 counts before 돼요 and 돼, spaced or not, but not as the first syllable of 안경, a word for
  // glasses. The next line does the same for 면, an ending in 가면 but part of the noun 면도.
  EXPECT_THAT(EditDiff::tokens(MeaningFlag::negation, u"안 돼요 안돼 안경"), ElementsAre(u"안", u"안"));
  EXPECT_THAT(EditDiff::tokens(MeaningFlag::condition, u"가면 면도"), ElementsAre(u"면"));
  EXPECT_THAT(EditDiff::tokens(MeaningFlag::numbers, u"3"), ElementsAre());
  EXPECT_THAT(EditDiff::meaningFlags(u"내일 가지 않겠다", u"모레 가겠다"),
              ElementsAre(MeaningFlag::dates, MeaningFlag::negation));
}

TEST(EditDiff, QuotedSpansCloseInOrder) {
  // Spans come in the order in which the quotes close, so the inner {3, 3} precedes {0, 9}. The
  // lone ” at 10 is skipped. 』 at 21 closes 『 at 16 past the unfinished 「, and ‘g has no end, so
  // neither of those two gives a span.
  auto spans = EditDiff::quotedSpans(u"«a “b” c» ” \"d\" 『e 「f』 ‘g");
  EXPECT_THAT(spans, ElementsAre(TextRange{3, 3}, TextRange{0, 9}, TextRange{12, 3}, TextRange{16, 6}));
  EXPECT_THAT(EditDiff::quotedSpans(u"it's 'not' quoted"), ElementsAre());
}

TEST(EditDiff, ProtectedSpansFindEveryWholeOccurrence) {
  // The search goes on after a match, so five letters hold aa at 0 and 2, and the last a is left
  // over.
  EXPECT_THAT(EditDiff::protectedSpans(u"aaaaa", {u"aa"}), ElementsAre(TextRange{0, 2}, TextRange{2, 2}));
  // NFD Hangul in the text, NFC in the term.
  EXPECT_THAT(EditDiff::protectedSpans(u"x\u1112\u1161\u11ABy", {u"한"}), ElementsAre(TextRange{1, 3}));
  EXPECT_THAT(EditDiff::protectedSpans(u"x한y", {u"\u1112\u1161\u11AB"}), ElementsAre(TextRange{1, 1}));
  // e with a combining accent is one character, and a term does not match half of it.
  EXPECT_THAT(EditDiff::protectedSpans(u"e\u0301", {u"e"}), ElementsAre());
  // Case counts, and terms are trimmed first, so both terms are the same word and its place is
  // listed once.
  EXPECT_THAT(EditDiff::protectedSpans(u"Swift swift", {u"swift", u" swift "}), ElementsAre(TextRange{6, 5}));
  EXPECT_THAT(EditDiff::protectedSpans(u"", {u"a"}), ElementsAre());
  EXPECT_THAT(EditDiff::protectedSpans(u"  ", {u" "}), ElementsAre());
  // A term of 65 units is passed over even against a text equal to it, while one of 64 is still
  // searched for.
  std::u16string longTerm = repeated(u"a", 65);
  EXPECT_THAT(EditDiff::protectedSpans(longTerm, {longTerm}), ElementsAre());
  EXPECT_THAT(EditDiff::protectedSpans(longTerm, {repeated(u"a", 64)}), ElementsAre(TextRange{0, 64}));
}

TEST(EditDiff, OverlapOfInsertionsNeedsTheInside) {
  struct Row {
    TextRange hunk, span;
    bool touches;
  };
  // For the span from 4 to 10 an insertion touches at 5 but not at 4 or 10, where it stands beside
  // the span; this is why a comma right after a protected term raises no flag. {0, 4} ends where
  // the span begins and misses it, {0, 5} shares one unit.
  const Row rows[] = {{{4, 0}, {4, 6}, false}, {{10, 0}, {4, 6}, false}, {{5, 0}, {4, 6}, true},
                      {{0, 4}, {4, 6}, false}, {{0, 5}, {4, 6}, true},   {{9, 3}, {4, 6}, true},
                      {{10, 3}, {4, 6}, false}};
  for (const Row& row : rows)
    EXPECT_EQ(EditDiff::overlaps(row.hunk, row.span), row.touches)
        << row.hunk.location << "+" << row.hunk.length;
}

TEST(EditDiff, CharacterMeasures) {
  EXPECT_EQ(EditDiff::visible(u""), u"(없음)");
  EXPECT_EQ(EditDiff::visible(u"a b\n"), u"a␣b⏎");
  EXPECT_EQ(EditDiff::visible(u"\r\n\t\r가"), u"⏎⇥⏎가");
  // The thumb and its skin tone are two surrogate pairs in one character, so no boundary falls
  // between 1 and 5; \r\n is one character from 5 to 7. The end of the text is a boundary as well.
  EXPECT_THAT(EditDiff::graphemeBoundaries(u"a👍🏽\r\nb"), ElementsAre(0u, 1u, 5u, 7u, 8u));
  EXPECT_THAT(EditDiff::graphemeBoundaries(u""), ElementsAre(0u));
  EXPECT_EQ(EditDiff::scalarCount(u"a😀한"), 3u);
}

TEST(EditDiff, InvisibleCharactersAreShownByTheirCodePointsAndFlagTheirHunk) {
  struct Row {
    std::u16string proposal, shown;
    bool flagged;
  };
  // The zero character is added as a char16_t, since a literal read through a pointer would end
  // there. U+E0041 takes two UTF-16 units but is shown as one code point.
  const Row rows[] = {
      {u"만나\u200B요", u"만나⟨U+200B⟩요", true},
      {u"만나\u202E요", u"만나⟨U+202E⟩요", true},
      {std::u16string(u"만나") + u'\0' + u"요", u"만나⟨U+0000⟩요", true},
      {u"만나\u00A0요", u"만나⟨U+00A0⟩요", true},
      {u"만나\u00AD요", u"만나⟨U+00AD⟩요", true},
      {u"만나\u3164요", u"만나⟨U+3164⟩요", true},
      {u"만나\U000E0041요", u"만나⟨U+E0041⟩요", true},
      {u"만나\u200D요", u"만나⟨U+200D⟩요", true},  // a joiner outside an emoji
      // The joiners and selectors that make an emoji are how it looks.
      {u"만나요 ❤\uFE0F", u"만나요␣❤\uFE0F", false},
      {u"만나요 👨\u200D👩\u200D👧", u"만나요␣👨\u200D👩\u200D👧", false},
      {u"만나요 1\uFE0F\u20E3", u"만나요␣1\uFE0F\u20E3", false},
      {u"만나요\t그래요\n", u"만나요⇥그래요⏎", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EditDiff::visible(row.proposal), row.shown);
    EXPECT_EQ(EditDiff::holdsInvisible(row.proposal), row.flagged);
    std::vector<EditHunk> hunks = EditDiff::hunks(u"만나요", row.proposal);
    ASSERT_FALSE(hunks.empty());
    // Counting the flag, and not just looking for it, also catches one that is listed twice.
    const std::vector<MeaningFlag> meaning = hunks.front().meaningFlags();
    EXPECT_EQ(std::count(meaning.begin(), meaning.end(), MeaningFlag::invisible), row.flagged ? 1 : 0);
  }
  EXPECT_EQ(label(MeaningFlag::invisible), "보이지 않는 문자");
}

TEST(EditDiff, ComposePutsChosenHunksInOrder) {
  std::u16string base = u"one two three";
  auto hunk = [](int id, TextRange range, std::u16string proposed, HunkState state) {
    EditHunk made;
    made.id = id;
    made.range = range;
    made.proposed = std::move(proposed);
    made.state = state;
    return made;
  };
  // Hunks 0 and 1 both start at 4, and the insertion goes first. Hunk 3 starts inside the range of
  // hunk 1 and is left out; hunk 4 would end at 17 in a text of 13 units and is left out too. Hunk
  // 5 at 13 is the end of the text and still fits.
  std::vector<EditHunk> hunks = {
      hunk(0, {4, 0}, u"[", HunkState::accepted),     hunk(1, {4, 3}, u"2", HunkState::accepted),
      hunk(2, {0, 3}, u"1", HunkState::excluded),     hunk(3, {5, 4}, u"overlap", HunkState::accepted),
      hunk(4, {12, 5}, u"past", HunkState::accepted), hunk(5, {13, 0}, u"!", HunkState::accepted)};
  EXPECT_EQ(EditDiff::compose(base, hunks), u"one [2 three!");
  // The set of states picks the hunks, here the excluded one; an empty set picks none and gives
  // back the base.
  EXPECT_EQ(EditDiff::compose(base, hunks, {HunkState::excluded}), u"1 two three");
  EXPECT_EQ(EditDiff::compose(base, hunks, {}), base);
}

TEST(EditDiff, NamesAndLabels) {
  EXPECT_EQ(rawValue(MeaningFlag::protectedTerm), "protected_term");
  EXPECT_EQ(label(MeaningFlag::dates), "날짜·시간");
  EXPECT_EQ(label(MeaningFlag::commitment), "승인·약속");
  EXPECT_EQ(label(EditKind::rewrite), "다시 씀");
  for (MeaningFlag flag : kAllMeaningFlags)
    EXPECT_EQ(meaningFlagNamed(rawValue(flag)), flag);
  EXPECT_EQ(editKindNamed("spelling"), EditKind::spelling);
  EXPECT_EQ(hunkStateNamed("invalid"), HunkState::invalid);
  // Names are matched exactly: a capital letter, or the C++ name protectedTerm in place of
  // protected_term, finds nothing.
  EXPECT_EQ(hunkStateNamed("Pending"), std::nullopt);
  EXPECT_EQ(meaningFlagNamed("protectedTerm"), std::nullopt);
}

}  // namespace
}  // namespace gareum::app
