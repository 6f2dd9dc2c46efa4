// The checker over a scripted lexicon: segments, skips, built-in rules, suggestions and limits.
#include "checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "digest.h"
#include "unicode.h"

namespace gareum_proofread {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

// Checks the reports of `Checker` against a lexicon held in memory, so that each expected word,
// suggestion and offset is visible in the test. The call counters live in the fixture, outside the
// lexicon that the checker takes over, which lets tests assert how often the lexicon was asked as
// well as what was reported. Most tests build a request, pass it through the `check` helper and
// compare diagnostics, skips and the `limited` flag. Offsets are half-open ranges, and the Hangul
// syllables used here take three bytes in UTF-8 and one unit in UTF-16.
struct Calls {
  int contains = 0;
  int suggest = 0;
};

// Answers from fixed tables and counts each call before it looks at them, so calls are counted
// under `accept_all` too. It does not own `calls`, which must outlive it.
class ScriptedLexicon : public Lexicon {
 public:
  ScriptedLexicon(std::set<std::string> words,
                  std::map<std::string, Strings> suggestions,
                  Calls* calls,
                  bool accept_all = false)
      : words_(std::move(words)),
        suggestions_(std::move(suggestions)),
        calls_(calls),
        accept_all_(accept_all) {}
  bool contains(std::string_view word) override {
    ++calls_->contains;
    return accept_all_ || words_.count(std::string(word)) != 0;
  }
  Strings suggest(std::string_view word) override {
    ++calls_->suggest;
    auto found = suggestions_.find(std::string(word));
    return found == suggestions_.end() ? Strings{} : found->second;
  }
  const std::string& dictionary() const override { return id_; }

 private:
  std::set<std::string> words_;
  std::map<std::string, Strings> suggestions_;
  Calls* calls_;
  bool accept_all_;
  std::string id_ = "test-dictionary";
};

// `calls` must stay declared before `checker`: members are built in that order and destroyed in
// reverse, so the counters exist for as long as the lexicon that points to them. Copying or moving
// a fixture would leave the lexicon counting into the old object.
struct Fixture {
  Calls calls;
  Checker checker;
  Fixture(bool rules,
          std::set<std::string> words = {"안녕", "하세요", "학교"},
          std::map<std::string, Strings> suggestions = {{"학꾜", {"학교"}}},
          bool accept_all = false)
      : checker(
            std::make_unique<ScriptedLexicon>(std::move(words), std::move(suggestions), &calls, accept_all),
            rules) {}
};

ProofreadingRequest request(std::string text, Strings protected_words = {}) {
  return {"r", "d", "1", std::move(text), std::move(protected_words)};
}

// A failed check marks the test as failed but still returns an empty report, so the caller runs
// on. Tests that expect an error call `Checker::check` directly.
ProofreadingReport check(Checker& checker,
                         const ProofreadingRequest& req,
                         std::optional<Checker::Clock::time_point> deadline = std::nullopt) {
  Result<ProofreadingReport> report = checker.check(req, deadline);
  EXPECT_TRUE(report.ok());
  return report.ok() ? report.value() : ProofreadingReport{};
}

Strings reasons(const ProofreadingReport& report) {
  Strings out;
  for (const auto& skip : report.skipped)
    out.push_back(skip.reason);
  return out;
}

// Counts from U+AC00, the first precomposed syllable: 0 gives 가 and 1 gives 각. Different indexes
// give different words, which the limit tests depend on.
std::string syllable(int index) {
  return gareum::unicode::encode(static_cast<char32_t>(0xAC00 + index));
}

// Puts the separator between pieces only, so 600 times "abc" is 600 * 4 - 1 = 2399 bytes. An empty
// separator makes one long word.
std::string repeat(const std::string& piece, int times, const std::string& separator = " ") {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += (i ? separator : "") + piece;
  return out;
}

TEST(ProofreadChecker, EmptyAndBlankTextsGiveEmptyReports) {
  Fixture f(true);
  // The second text mixes ASCII blanks with the ideographic and the no-break space, all of which
  // must count as blank. The digest is still that of the text as given, blanks included.
  for (std::string text : {"", " \n\t\u3000\u00a0"}) {
    ProofreadingReport report = check(f.checker, request(text));
    EXPECT_EQ(report.checked_words, 0u);
    EXPECT_FALSE(report.limited);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_TRUE(report.diagnostics.empty());
    EXPECT_EQ(report.snapshot_sha256, gareum::digest::sha256_hex(text));
  }
  ProofreadingReport report = check(f.checker, request(""));
  // Written out in full, so this check does not lean on the digest helper that the loop uses for
  // its expected value.
  EXPECT_EQ(report.snapshot_sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(report.request_id, "r");
  EXPECT_EQ(report.dictionary, "test-dictionary");
  EXPECT_EQ(report.engine, std::string(kEngine));
}

TEST(ProofreadChecker, InvalidRequestGivesItsCode) {
  Fixture f(false);
  // The empty first field is the request id. The text itself is valid, so the identity alone
  // causes the refusal.
  Result<ProofreadingReport> report = f.checker.check({"", "d", "1", "안녕", {}});
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().code, "invalid_identity");
}

TEST(ProofreadChecker, BuiltInRulesAnswerWithoutTheLexicon) {
  struct Case {
    const char* word;
    const char* rule;
    const char* suggestion;
    const char* source;
  };
  const Case cases[] = {
      {"할수있어요", "ko-dependent-su", "할 수 있어요", "https://korean.go.kr/kornorms/m/m_regltn.do"},
      {"할수없어요", "ko-dependent-su", "할 수 없어요", "https://korean.go.kr/kornorms/m/m_regltn.do"},
      {"할수있다", "ko-dependent-su", "할 수 있다", "https://korean.go.kr/kornorms/m/m_regltn.do"},
      {"할수없다", "ko-dependent-su", "할 수 없다", "https://korean.go.kr/kornorms/m/m_regltn.do"},
      {"되요", "ko-doe-yo", "돼요", "https://korean.go.kr/front/mcfaq/mcfaqView.do?mcfaq_seq=6761&mn_id=62"},
  };
  for (const Case& c : cases) {
    // A new fixture for each word keeps the counters at zero, so the sum below shows that neither
    // lexicon method was called.
    Fixture f(true);
    ProofreadingReport report = check(f.checker, request(c.word));
    ASSERT_EQ(report.diagnostics.size(), 1u) << c.word;
    const auto& found = report.diagnostics[0];
    EXPECT_EQ(found.kind, "rule_suggestion");
    EXPECT_EQ(found.rule_id, c.rule);
    EXPECT_EQ(found.source, c.source);
    EXPECT_THAT(found.suggestions, ElementsAre(c.suggestion));
    // Every built-in rule gives its reason; the label stays the reader's.
    EXPECT_FALSE(found.label);
    ASSERT_TRUE(found.message) << c.word;
    EXPECT_THAT(*found.message, HasSubstr("한글 맞춤법 제")) << c.word;
    EXPECT_EQ(report.checked_words, 1u);
    EXPECT_EQ(f.calls.contains + f.calls.suggest, 0) << c.word;
  }
  // With the rules off the same word goes to the lexicon like any other, and is reported as
  // unknown without a rule id.
  Fixture off(false);
  ProofreadingReport report = check(off.checker, request("할수있다"));
  ASSERT_EQ(report.diagnostics.size(), 1u);
  EXPECT_EQ(report.diagnostics[0].kind, "unknown_word");
  EXPECT_FALSE(report.diagnostics[0].rule_id);
  EXPECT_EQ(off.calls.contains, 1);
}

TEST(ProofreadChecker, BacktickRanges) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
  };
  const Case cases[] = {
      {"no code", {}},
      {"a `b` c", {{2, 5}}},
      {"``x`y`` z", {{0, 7}}},  // a run of another length inside is text
      {"``a` b", {{0, 6}}},     // never closed: to the end
      {"`a` `b`", {{0, 3}, {4, 7}}},
      {"```", {{0, 3}}},
  };
  // Spans include the backticks themselves. In "``x`y`` z" the opening run covers bytes 0 to 2,
  // the single backtick at 3 does not close it, and the closing run ends at 7.
  for (const Case& c : cases) {
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (Range span : backtick_ranges(c.text))
      got.emplace_back(span.start, span.end);
    EXPECT_EQ(got, c.spans) << c.text;
  }
}

TEST(ProofreadChecker, SkipsCodeAndNonKoreanSegments) {
  Fixture f(false);
  // One code span takes its whole segment with it: "`안녕`학꾜" is 1 + 6 + 1 + 6 = 14 bytes and is
  // skipped as one, including the misspelling outside the backticks. The run of punctuation gives
  // neither a skip nor a checked word, so only the last 학꾜 is counted.
  ProofreadingReport report = check(f.checker, request("`안녕`학꾜 안녕abc 3개 ...!! 학꾜"));
  EXPECT_THAT(reasons(report), ElementsAre("code", "mixed_or_non_korean", "mixed_or_non_korean"));
  EXPECT_EQ(report.skipped[0].utf8.start, 0u);
  EXPECT_EQ(report.skipped[0].utf8.end, 14u);
  ASSERT_EQ(report.diagnostics.size(), 1u);
  EXPECT_EQ(report.checked_words, 1u);

  // The double run is never closed, as a single backtick does not match it, so code reaches the
  // end of the text and covers all three later segments.
  ProofreadingReport open = check(f.checker, request("안녕 ``학꾜` 학꾜 학꾜"));
  EXPECT_THAT(reasons(open), ElementsAre("code", "code", "code"));
  EXPECT_TRUE(open.diagnostics.empty());
}

TEST(ProofreadChecker, WordsBetweenPunctuationCarryOffsetsIntoTheText) {
  Fixture f(false);
  // The comma splits a segment without a space. Bytes before 학꾜 are 3 + 1 + 1 + 6 + 1 = 12; in
  // UTF-16 they are 1 + 1 + 1 + 2 + 1 = 6 units.
  ProofreadingReport report = check(f.checker, request("가. 안녕,학꾜!"));
  // "가" is unknown, 안녕 accepted, 학꾜 unknown.
  ASSERT_EQ(report.diagnostics.size(), 2u);
  EXPECT_EQ(report.checked_words, 3u);
  const auto& found = report.diagnostics[1];
  EXPECT_EQ(found.original, "학꾜");
  EXPECT_EQ(found.utf8.start, 12u);
  EXPECT_EQ(found.utf8.end, 18u);
  EXPECT_EQ(found.utf16.start, 6u);
  EXPECT_EQ(found.utf16.end, 8u);
  EXPECT_THAT(found.suggestions, ElementsAre("학교"));
}

TEST(ProofreadChecker, OffsetsCountAstralCharactersTwiceInUtf16) {
  Fixture f(false);
  // The emoji takes four bytes but two UTF-16 units, so the word starts at 4 + 3 + 1 = 8 in bytes
  // and at 2 + 3 + 1 = 6 in units.
  ProofreadingReport report = check(f.checker, request("\U0001F600abc 학꾜"));
  ASSERT_EQ(report.diagnostics.size(), 1u);
  EXPECT_EQ(report.diagnostics[0].utf8.start, 8u);
  EXPECT_EQ(report.diagnostics[0].utf16.start, 6u);
  EXPECT_EQ(report.diagnostics[0].utf16.end, 8u);
}

TEST(ProofreadChecker, JamoWords) {
  Fixture f(false);
  // Compatibility letters and a lone leading consonant do not compose into syllables and are
  // skipped. The last word is conjoining jamo that NFC turns into 학꾜; it is checked in that form,
  // while `original` keeps the text as written.
  ProofreadingReport report = check(f.checker, request("ㅋㅋㅋ \u1100 \u1112\u1161\u11a8\u1101\u116d"));
  EXPECT_THAT(reasons(report), ElementsAre("uncomposed_hangul", "uncomposed_hangul"));
  ASSERT_EQ(report.diagnostics.size(), 1u);
  EXPECT_EQ(report.diagnostics[0].original, "\u1112\u1161\u11a8\u1101\u116d");
  EXPECT_EQ(report.diagnostics[0].normalized, "학꾜");
}

TEST(ProofreadChecker, WordLengthLimit) {
  Fixture f(false, {}, {}, true);
  // The accepting lexicon leaves length as the only thing that can differ: 32 syllables are
  // checked, 33 are skipped without being counted and set `limited`.
  ProofreadingReport fits = check(f.checker, request(repeat("가", 32, "")));
  EXPECT_EQ(fits.checked_words, 1u);
  EXPECT_FALSE(fits.limited);
  ProofreadingReport longer = check(f.checker, request(repeat("가", 33, "")));
  EXPECT_THAT(reasons(longer), ElementsAre("word_length_limit"));
  EXPECT_EQ(longer.checked_words, 0u);
  EXPECT_TRUE(longer.limited);
}

TEST(ProofreadChecker, ProtectedWordsMatchWholeWordsAfterNfc) {
  Fixture f(false);
  ProofreadingReport report =
      check(f.checker, request("학꾜. 학꾜는 가", {"\u1112\u1161\u11a8\u1101\u116d", "가 나", "는"}));
  EXPECT_THAT(reasons(report), ElementsAre("protected_word"));
  ASSERT_EQ(report.diagnostics.size(), 2u);
  EXPECT_EQ(report.diagnostics[0].original, "학꾜는");
  EXPECT_EQ(report.diagnostics[1].original, "가");
}

TEST(ProofreadChecker, RepeatedWordIsLookedUpOnce) {
  Fixture f(false);
  ProofreadingReport report = check(f.checker, request("학꾜 학꾜 학꾜"));
  ASSERT_EQ(report.diagnostics.size(), 3u);
  for (const auto& found : report.diagnostics)
    EXPECT_THAT(found.suggestions, ElementsAre("학교"));
  // Each occurrence counts as checked and gets its own diagnostic, although the lexicon is asked
  // just once for the word.
  EXPECT_EQ(report.checked_words, 3u);
  EXPECT_EQ(f.calls.contains, 1);
  EXPECT_EQ(f.calls.suggest, 1);
}

TEST(ProofreadChecker, SuggestionsAreFilteredAndCapped) {
  // Refused in turn are the word itself, Latin letters, a digit, an 86-syllable entry of 258
  // bytes, a decomposed repeat of 학교, an empty entry and one with punctuation. An inner space is
  // allowed. 학고 would pass, but three suggestions are already taken.
  Fixture f(false, {},
            {{"학꾜",
              {"학꾜", "hak", "학교1", repeat("가", 86, ""), "학교", "\u1112\u1161\u11a8\u1100\u116d", "",
               "학 교", "학교!", "하교", "학고"}}});
  ProofreadingReport report = check(f.checker, request("학꾜"));
  ASSERT_EQ(report.diagnostics.size(), 1u);
  EXPECT_THAT(report.diagnostics[0].suggestions, ElementsAre("학교", "학 교", "하교"));
}

TEST(ProofreadChecker, SegmentLimitAfter512WorkUnits) {
  Fixture f(false);
  ProofreadingReport report = check(f.checker, request(repeat("abc", 600)));
  // The first 512 segments each get their own skip, and one more covers all the rest: from 512 * 4
  // = 2048 to the end at 2399, rather than 88 separate entries.
  ASSERT_EQ(report.skipped.size(), 513u);
  EXPECT_EQ(report.skipped[511].reason, "mixed_or_non_korean");
  EXPECT_EQ(report.skipped[512].reason, "segment_limit");
  EXPECT_EQ(report.skipped[512].utf8.start, 512u * 4);
  EXPECT_EQ(report.skipped[512].utf8.end, 600u * 4 - 1);
  EXPECT_TRUE(report.limited);
}

TEST(ProofreadChecker, WorkLimitAfter128LookupsOr32Diagnostics) {
  std::string accepted;
  // 200 different words, so none is spared a lookup by repetition. Each takes 3 + 3 + 1 = 7 bytes
  // with its space, which puts the first unchecked word at 128 * 7 = 896; the skip runs to the end
  // of the text, trailing space included.
  for (int i = 0; i < 200; ++i)
    accepted += syllable(i) + "나 ";
  Fixture all(false, {}, {}, true);
  ProofreadingReport report = check(all.checker, request(accepted));
  EXPECT_EQ(report.checked_words, 128u);
  EXPECT_THAT(reasons(report), ElementsAre("work_limit"));
  EXPECT_EQ(report.skipped[0].utf8.start, 128u * 7);
  EXPECT_EQ(report.skipped[0].utf8.end, accepted.size());
  EXPECT_TRUE(report.limited);

  std::string misspelt;
  // Here every word is unknown, so the 32 diagnostics stop the work long before 128 lookups would,
  // at byte 32 * 7 = 224.
  for (int i = 0; i < 40; ++i)
    misspelt += syllable(i) + "꾜 ";
  Fixture none(false);
  ProofreadingReport capped = check(none.checker, request(misspelt));
  EXPECT_EQ(capped.diagnostics.size(), 32u);
  EXPECT_EQ(capped.checked_words, 32u);
  EXPECT_THAT(reasons(capped), ElementsAre("work_limit"));
  EXPECT_EQ(capped.skipped[0].utf8.start, 32u * 7);
}

TEST(ProofreadChecker, SpentSuggestionBudgetLeavesFindingsWithoutSuggestions) {
  Fixture f(true);
  // The deadline has passed by the time the first word is looked at. Lexicon suggestions are
  // dropped, but the rule for 되요 still gives its own. Each 학꾜 gets a skip, the second at 7 + 7 + 7
  // = 21 bytes.
  ProofreadingReport report = check(f.checker, request("학꾜 안녕 되요 학꾜"), Checker::Clock::now());
  ASSERT_EQ(report.diagnostics.size(), 3u);
  EXPECT_TRUE(report.diagnostics[0].suggestions.empty());
  EXPECT_THAT(report.diagnostics[1].suggestions, ElementsAre("돼요"));
  EXPECT_EQ(f.calls.suggest, 0);
  EXPECT_THAT(reasons(report), ElementsAre("suggestion_limit", "suggestion_limit"));
  EXPECT_EQ(report.skipped[1].utf8.start, 21u);
  EXPECT_TRUE(report.limited);

  // The same checker now does give suggestions, so the empty answer of the spent budget is not
  // carried over to a later check.
  ProofreadingReport early = check(f.checker, request("학꾜"), Checker::Clock::now() + std::chrono::hours(1));
  EXPECT_THAT(early.diagnostics[0].suggestions, ElementsAre("학교"));
  EXPECT_FALSE(early.limited);
}

}  // namespace
}  // namespace gareum_proofread
