// The usage step: code spans, protected words, overlap with word findings, order and cap; and the
// engine's usage rules inside a whole check.
#include "usage_step.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "checker.h"

namespace gareum_proofread {
namespace {

using ::testing::ElementsAre;

UsageFinding finding(std::string matched,
                     std::size_t start,
                     std::vector<std::string> suggestions = {"고침"}) {
  UsageFinding out;
  // The end has to be computed before the next line moves the string away. Offsets count UTF-8
  // bytes, so "가나" at 10 ends at 16.
  out.end = start + matched.size();
  out.matched = std::move(matched);
  out.suggestions = std::move(suggestions);
  out.id = "rule";
  out.label = "이름";
  out.message = "설명";
  out.basis = "근거";
  out.start = start;
  return out;
}

ProofreadingReport::Diagnostic word(std::size_t start, std::size_t end) {
  ProofreadingReport::Diagnostic out;
  out.kind = "unknown_word";
  // Only the kind and the byte range are filled in, because merging, sorting and capping are
  // tested on those; the range is half-open.
  out.utf8 = {start, end};
  return out;
}

std::vector<std::uint64_t> starts(const ProofreadingReport& report) {
  // The order of the report is kept, so comparing the starts checks the sorting as well as which
  // entries remain.
  std::vector<std::uint64_t> out;
  for (const auto& found : report.diagnostics)
    out.push_back(found.utf8.start);
  return out;
}

TEST(ProofreadUsage, BuildsDiagnosticFromFinding) {
  std::string text = "\U0001F600 저희 나라에서는";
  ProofreadingReport report;
  // The emoji takes 4 bytes in UTF-8 and 2 units in UTF-16; with the space the match starts at
  // byte 5 and unit 3. Its eight characters, space included, end it at unit 11.
  apply_usage({finding("저희 나라에서는", 5, {"가", "나", "다", "라", "마"})}, text, {}, {}, report);
  ASSERT_EQ(report.diagnostics.size(), 1u);
  const auto& found = report.diagnostics[0];
  EXPECT_EQ(found.kind, "rule_suggestion");
  EXPECT_EQ(found.rule_id, "ko-usage-rule");
  EXPECT_EQ(found.source, "근거");
  EXPECT_EQ(found.label, "이름");
  EXPECT_EQ(found.message, "설명");
  EXPECT_EQ(found.original, "저희 나라에서는");
  EXPECT_EQ(found.utf8.start, 5u);
  EXPECT_EQ(found.utf16.start, 3u);
  EXPECT_EQ(found.utf16.end, 3u + 8u);
  // Five suggestions are cut to the first three, and that cut does not mark the report as limited.
  EXPECT_THAT(found.suggestions, ElementsAre("가", "나", "다"));
  EXPECT_FALSE(report.limited);
}

TEST(ProofreadUsage, DropsFindingsInCodeOrOnProtectedWords) {
  std::string text = "`저희 나라` 저희 나라 (저희) 나라";
  ProofreadingReport report;
  // This word overlaps the finding at 1 to 14. Its survival shows that a finding dropped for lying
  // in code does not first remove the word findings under it.
  report.diagnostics.push_back(word(0, 3));
  apply_usage({finding("저희 나라", 1)}, text, backtick_ranges(text), {}, report);
  EXPECT_THAT(starts(report), ElementsAre(0u));  // unchanged
  // Protection works on the pieces between spaces with their edge punctuation trimmed, so "저희"
  // covers both the plain piece at 16 and "(저희)" at 30.
  apply_usage({finding("저희 나라", 16), finding("(저희) 나라", 30)}, text, {}, {"저희"}, report);
  EXPECT_THAT(starts(report), ElementsAre(0u));
  // A protected entry that itself contains a space equals no single piece, so it protects nothing
  // and the finding is added.
  apply_usage({finding("저희 나라", 16)}, text, {}, {"나라 저희"}, report);
  EXPECT_THAT(starts(report), ElementsAre(0u, 16u));
}

TEST(ProofreadUsage, ReplacesOverlappingWordFindingsAndSortsStably) {
  ProofreadingReport report;
  // "가나" covers 10 to 16 and replaces the word there, while the word starting at 16 only touches
  // it and stays. The two findings at 30 replace the last word but not each other, and keep the
  // order in which they were given.
  report.diagnostics = {word(0, 6), word(10, 16), word(16, 22), word(30, 36)};
  // The text is filler that merely has to be long enough for the offsets; the originals checked
  // below therefore come from the findings and not from the text.
  apply_usage({finding("가나", 10), finding("다", 30), finding("라", 30)}, std::string(40, 'x'), {}, {},
              report);
  ASSERT_THAT(starts(report), ElementsAre(0u, 10u, 16u, 30u, 30u));
  EXPECT_EQ(report.diagnostics[1].kind, "rule_suggestion");
  EXPECT_EQ(report.diagnostics[2].kind, "unknown_word");  // touching only
  EXPECT_EQ(report.diagnostics[3].original, "다");
  EXPECT_EQ(report.diagnostics[4].original, "라");
}

TEST(ProofreadUsage, CapsTheListAt32) {
  ProofreadingReport report;
  // The words start at 0, 10 and so on up to 310, each 3 bytes long, so the finding at 5 to 8 fits
  // between two of them and makes 33 entries.
  for (std::size_t i = 0; i < 32; ++i)
    report.diagnostics.push_back(word(i * 10, i * 10 + 3));
  apply_usage({finding("가", 5)}, std::string(400, 'x'), {}, {}, report);
  ASSERT_EQ(report.diagnostics.size(), 32u);
  EXPECT_EQ(report.diagnostics[1].utf8.start, 5u);
  // After sorting, entry n from 2 on is the word at (n - 1) * 10, so entry 31 is the one at 300,
  // and the word at 310 has been cut off.
  EXPECT_EQ(report.diagnostics[31].utf8.start, 300u);
  EXPECT_TRUE(report.limited);
}

// Knows no word and offers nothing, so every Korean word is an unknown word.
class EmptyLexicon : public Lexicon {
 public:
  bool contains(std::string_view) override { return false; }
  std::vector<std::string> suggest(std::string_view) override { return {}; }
  const std::string& dictionary() const override { return id_; }

 private:
  std::string id_ = "empty";
};

ProofreadingReport check(bool rules, std::string text, std::vector<std::string> protected_words = {}) {
  // The checker takes ownership of the lexicon; the flag decides whether the engine's usage rules
  // run besides the word check.
  Checker checker(std::make_unique<EmptyLexicon>(), rules);
  auto report = checker.check({"r", "d", "1", std::move(text), std::move(protected_words)});
  // ASSERT macros cannot be used in a function that returns a value, so a failure is recorded here
  // and an empty report keeps the caller going.
  EXPECT_TRUE(report.ok());
  return report.ok() ? report.value() : ProofreadingReport{};
}

std::vector<std::string> rule_ids(const ProofreadingReport& report) {
  std::vector<std::string> out;
  for (const auto& found : report.diagnostics)
    out.push_back(found.rule_id.value_or(found.kind));
  return out;
}

TEST(ProofreadUsage, EngineRulesRunOnlyWithRules) {
  std::string text = "저희 나라에서는 밥을 않 먹었다.";
  EXPECT_THAT(rule_ids(check(false, text)),
              ElementsAre("unknown_word", "unknown_word", "unknown_word", "unknown_word", "unknown_word"));
  // Each of the two usage findings spans two words and replaces their word findings, which leaves
  // only "밥을" as unknown.
  ProofreadingReport report = check(true, text);
  EXPECT_THAT(rule_ids(report),
              ElementsAre("ko-usage-our-country", "unknown_word", "ko-usage-an-standalone"));
  const auto& usage = report.diagnostics[2];
  EXPECT_EQ(usage.original, "않 먹었다");
  EXPECT_THAT(usage.suggestions, ElementsAre("안 먹었다"));
  // The wording belongs to the engine's rules and may change, so only its presence is checked; the
  // offsets and the suggestion are fixed.
  EXPECT_FALSE(usage.label->empty());
  EXPECT_FALSE(usage.message->empty());
  EXPECT_FALSE(usage.source->empty());
  // Nine Hangul syllables of 3 bytes and three spaces come before the match, which gives byte 30
  // and UTF-16 unit 12.
  EXPECT_EQ(usage.utf8.start, 30u);
  EXPECT_EQ(usage.utf16.start, 12u);
}

TEST(ProofreadUsage, EngineFindingsRespectCodeAndProtectedWords) {
  // The code span hides its words from both steps, so only "좋다" remains to be reported.
  EXPECT_THAT(rule_ids(check(true, "`저희 나라에서는` 좋다", {})), ElementsAre("unknown_word"));
  // One protected piece is enough to drop the whole usage finding. The other piece then keeps its
  // own word finding, here "나라에서는" and in the next check "저희".
  EXPECT_THAT(rule_ids(check(true, "저희 나라에서는", {"저희"})), ElementsAre("unknown_word"));
  EXPECT_THAT(rule_ids(check(true, "저희 나라에서는", {"나라에서는"})), ElementsAre("unknown_word"));
  // Edge punctuation is trimmed from the finding's pieces, not from the protected words.
  EXPECT_THAT(rule_ids(check(true, "저희 나라에서는", {"(나라에서는)"})),
              ElementsAre("ko-usage-our-country"));
}

TEST(ProofreadUsage, EngineFindingsIgnoreTheWordScanLimits) {
  std::string text;
  // With 33 unknown words before it, the usage finding sorts behind more entries than the cap of
  // 32 allows.
  for (int i = 0; i < 33; ++i)
    text += "꾜꾜 ";
  text += "저희 나라에서는";
  ProofreadingReport report = check(true, text);
  ASSERT_EQ(report.diagnostics.size(), 32u);
  EXPECT_EQ(report.diagnostics.back().rule_id, std::nullopt);  // the cap drops the usage finding last
  EXPECT_TRUE(report.limited);
  std::string latin;
  // The 512 Latin words use up the segments the word scan will look at, so the Korean words after
  // them get no word findings.
  for (int i = 0; i < 512; ++i)
    latin += "abc ";
  ProofreadingReport beyond = check(true, latin + "저희 나라에서는");
  EXPECT_EQ(beyond.skipped.back().reason, "segment_limit");
  // The usage rules still see the text beyond that limit, so the finding at its end is the only
  // diagnostic.
  EXPECT_THAT(rule_ids(beyond), ElementsAre("ko-usage-our-country"));
}

}  // namespace
}  // namespace gareum_proofread
