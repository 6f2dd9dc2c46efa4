// The JSON form of a proofreading report: key order, optional fields, compact escaping.
#include "report.h"

#include <gtest/gtest.h>

namespace gareum_proofread {
namespace {

TEST(ProofreadReport, WritesSortedKeysAndLeavesOutAbsentFields) {
  ProofreadingReport report;
  // The quote here and the newline in the revision force the writer to escape; the Hangul beside
  // that newline must come out unescaped.
  report.request_id = "r\"1";
  report.document_id = "d";
  report.revision = "줄\n";
  report.snapshot_sha256 = "00";
  report.engine = "e";
  report.dictionary = "k";
  report.checked_words = 2;
  // The skipped range is half-open and is written in UTF-8 offsets only, unlike a diagnostic,
  // which carries both kinds.
  report.skipped.push_back({{0, 3}, "code"});
  ProofreadingReport::Diagnostic word;
  word.kind = "unknown_word";
  // Two Hangul syllables take 3 bytes each in UTF-8 but one unit each in UTF-16, so the same text
  // ends at 10 in one count and 6 in the other.
  word.utf8 = {4, 10};
  word.utf16 = {4, 6};
  word.original = "학꾜";
  word.normalized = "학꾜";
  report.diagnostics.push_back(word);
  // The copy keeps ranges and texts, so the two entries differ only in the members set below.
  ProofreadingReport::Diagnostic usage = word;
  usage.kind = "rule_suggestion";
  usage.rule_id = "ko-usage-x";
  // Set but empty, this must still be written as "source":"", while the first diagnostic, which
  // leaves it unset, has no such key. Suggestions are not optional: an empty list is written as
  // [].
  usage.source = "";
  usage.label = "l";
  usage.message = "m";
  usage.suggestions = {"학교"};
  report.diagnostics.push_back(usage);
  EXPECT_EQ(
      json::dump(to_json(report)),
      "{\"checked_words\":2,\"diagnostics\":["
      "{\"kind\":\"unknown_word\",\"normalized\":\"학꾜\",\"original\":\"학꾜\",\"suggestions\":[],"
      "\"utf16\":{\"end\":6,\"start\":4},\"utf8\":{\"end\":10,\"start\":4}},"
      "{\"kind\":\"rule_suggestion\",\"label\":\"l\",\"message\":\"m\",\"normalized\":\"학꾜\","
      "\"original\":\"학꾜\",\"rule_id\":\"ko-usage-x\",\"source\":\"\",\"suggestions\":[\"학교\"],"
      "\"utf16\":{\"end\":6,\"start\":4},\"utf8\":{\"end\":10,\"start\":4}}],"
      "\"dictionary\":\"k\",\"document_id\":\"d\",\"engine\":\"e\",\"limited\":false,"
      "\"request_id\":\"r\\\"1\",\"revision\":\"줄\\n\",\"schema_version\":1,"
      "\"skipped\":[{\"reason\":\"code\",\"utf8\":{\"end\":3,\"start\":0}}],\"snapshot_sha256\":\"00\"}");
}

TEST(ProofreadReport, InvalidUtf8CannotBeWritten) {
  ProofreadingReport report;
  // The bad byte goes in through the id, which the report itself does not check; the fault shows
  // up only when the JSON is written, as an empty result.
  report.request_id = "\xff";
  EXPECT_FALSE(json::dump(to_json(report)));
}

}  // namespace
}  // namespace gareum_proofread
