// The usage step: code spans, protected words, overlap with word findings, order and cap.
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
  out.utf8 = {start, end};
  return out;
}

std::vector<std::uint64_t> starts(const ProofreadingReport& report) {
  std::vector<std::uint64_t> out;
  for (const auto& found : report.diagnostics)
    out.push_back(found.utf8.start);
  return out;
}

TEST(ProofreadUsage, BuildsDiagnosticFromFinding) {
  std::string text = "\U0001F600 저희 나라에서는";
  ProofreadingReport report;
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
  EXPECT_THAT(found.suggestions, ElementsAre("가", "나", "다"));
  EXPECT_FALSE(report.limited);
}

TEST(ProofreadUsage, DropsFindingsInCodeOrOnProtectedWords) {
  std::string text = "`저희 나라` 저희 나라 (저희) 나라";
  ProofreadingReport report;
  report.diagnostics.push_back(word(0, 3));
  apply_usage({finding("저희 나라", 1)}, text, backtick_ranges(text), {}, report);
  EXPECT_THAT(starts(report), ElementsAre(0u));  // unchanged
  apply_usage({finding("저희 나라", 16), finding("(저희) 나라", 30)}, text, {}, {"저희"}, report);
  EXPECT_THAT(starts(report), ElementsAre(0u));
  apply_usage({finding("저희 나라", 16)}, text, {}, {"나라 저희"}, report);
  EXPECT_THAT(starts(report), ElementsAre(0u, 16u));
}

TEST(ProofreadUsage, ReplacesOverlappingWordFindingsAndSortsStably) {
  ProofreadingReport report;
  report.diagnostics = {word(0, 6), word(10, 16), word(16, 22), word(30, 36)};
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
  for (std::size_t i = 0; i < 32; ++i)
    report.diagnostics.push_back(word(i * 10, i * 10 + 3));
  apply_usage({finding("가", 5)}, std::string(400, 'x'), {}, {}, report);
  ASSERT_EQ(report.diagnostics.size(), 32u);
  EXPECT_EQ(report.diagnostics[1].utf8.start, 5u);
  EXPECT_EQ(report.diagnostics[31].utf8.start, 300u);
  EXPECT_TRUE(report.limited);
}

}  // namespace
}  // namespace gareum_proofread
