// The learning tool's reply records: a table of replies that decode and of replies that must not.
#include <gtest/gtest.h>

#include <string>

#include "clients/learning_replies.h"

namespace gareum::app {
namespace {

// One supply object shared by two replies: it is the `labels` member of the status reply and the
// `supply` member of the pending reply. `minimums_met` has to stay last, because the cases that
// drop it match the text from its leading comma to the end of the object.
const std::string kSupply =
    R"({"g_total":3,"eligible":2,"sessions":1,"days":1,"ko":1,"en":1,"keep":0,"unknown":0,)"
    R"("recheck_pending":0,"recheck_due":0,"mismatched":0,"pending_cases":4,"minimums_met":false})";

// A status reply with `to` put in place of the text `from`.
std::string status(const std::string& from = "", const std::string& to = "") {
  // The cases find their text by exact match, so a change of spacing, member order or value here
  // must be repeated in each case that names it.
  std::string text = R"({"schema_version":1,"ok":true,"status":"active","paused":false,)"
                     R"("last_success":{"daily":1700000000,"weekly":null},)"
                     R"("incomplete":{"count":0,"reason":"","at":null,"attention":false},)"
                     R"("labels":)" +
                     kSupply +
                     R"(,"promotion":"held:labels_insufficient",)"
                     R"("asset":{"version":3,"entries":12,"verdict":"verified"},"restore_versions":[1,2],)"
                     R"("sources":2,"candidates":{"pending":1,"dev_ok":0,"registered":2,"rejected":0},)"
                     R"("deletion_generation":7,"block_pending":false})";
  // An empty `from` returns the reply unchanged. Otherwise the first match alone is replaced, and
  // an empty `to` deletes it.
  if (!from.empty()) {
    std::size_t at = text.find(from);
    // This check doesn't stop the test: with no match, `replace` gets `npos` as its position and
    // throws `std::out_of_range`.
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  return text;
}

// Text that doesn't parse and a value the record refuses both come back as `nullopt`. A case that
// expects failure must therefore be well-formed JSON, or it would pass without reaching the
// record's own rules.
template <class Record>
std::optional<Record> decode(const std::string& text) {
  std::optional<json::Value> value = json::parse(text, 64);
  if (!value)
    return std::nullopt;
  return Record::decode(*value);
}

TEST(LearningReplies, StatusDecodesEveryMember) {
  std::optional<LearningStatus> decoded = decode<LearningStatus>(status());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->last_success.daily, 1700000000);
  EXPECT_EQ(decoded->last_success.weekly, std::nullopt);
  EXPECT_EQ(decoded->labels.pending_cases, 4);
  EXPECT_EQ(decoded->promotion, "held:labels_insufficient");
  // Stops the test when the asset is absent, since the next lines dereference it.
  ASSERT_TRUE(decoded->asset);
  EXPECT_EQ(decoded->asset->version, 3u);
  EXPECT_EQ(decoded->asset->verdict, "verified");
  EXPECT_EQ(decoded->restore_versions, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(decoded->candidates.registered, 2);
  EXPECT_EQ(decoded->deletion_generation, 7u);
}

// Each case makes one edit to the valid status reply, so a refusal can be traced to that edit.
TEST(LearningReplies, StatusRulesForMissingNullAndWrongTypes) {
  struct Case {
    std::string from;
    std::string to;
    bool decodes;
  };
  // `asset` may be null or missing. `last_success` must be present, though its members may be null
  // or left out. The number cases sit on the limits: 9223372036854775808 is 2^63, one more than a
  // signed 64-bit integer holds, and is refused for `sources`, while 18446744073709551615 is
  // 2^64-1, the largest unsigned 64-bit value, and is accepted for `deletion_generation`. Cases
  // that delete a member take one neighbouring comma with it, so the rest still parses.
  const Case cases[] = {
      {R"("asset":{"version":3,"entries":12,"verdict":"verified"},)", R"("asset":null,)", true},
      {R"("asset":{"version":3,"entries":12,"verdict":"verified"},)", "", true},
      {R"("last_success":{"daily":1700000000,"weekly":null},)",
       R"("last_success":{"daily":null,"weekly":null},)", true},
      {R"("last_success":{"daily":1700000000,"weekly":null},)", R"("last_success":{},)", true},
      {R"("sources":2)", R"("sources":2.0)", true},  // an integral number is an integer
      {R"("last_success":{"daily":1700000000,"weekly":null},)", "", false},
      {R"("incomplete":{"count":0,"reason":"","at":null,"attention":false})", R"("incomplete":null)", false},
      {R"(,"minimums_met":false})", "}", false},
      {R"("restore_versions":[1,2])", R"("restore_versions":[1,-2])", false},
      {R"("restore_versions":[1,2])", R"("restore_versions":[1,null])", false},
      {R"("deletion_generation":7)", R"("deletion_generation":-1)", false},
      {R"("paused":false)", R"("paused":0)", false},
      {R"("paused":false)", R"("paused":1)", false},
      {R"("sources":2)", R"("sources":"2")", false},
      {R"("sources":2)", R"("sources":2.5)", false},
      {R"("sources":2)", R"("sources":9223372036854775808)", false},
      {R"("deletion_generation":7)", R"("deletion_generation":18446744073709551615)", true},
      {R"("promotion":"held:labels_insufficient",)", "", false},
  };
  for (const Case& c : cases) {
    // Names the failing case by its replacement text, which is empty for the cases that delete a
    // member.
    SCOPED_TRACE(c.to);
    EXPECT_EQ(decode<LearningStatus>(status(c.from, c.to)).has_value(), c.decodes);
  }
  // Keys match exactly: another spelling is an unknown key, and the real one is then missing.
  EXPECT_FALSE(decode<LearningStatus>(status(R"("block_pending")", R"("blockPending")")));
}

TEST(LearningReplies, ListRecordsAndTheirElements) {
  const std::string candidate =
      R"({"id":"c1","kind":"keep","word":"Gareum","examples":3,"documents":2,"days":1,"conflicts":[],)"
      R"("sources":["s1"],"dev_ok":true,"dev_improvements":1,"stale":false})";
  // The unknown key `extra` must not stop the reply from decoding.
  std::optional<LearningCandidates> candidates = decode<LearningCandidates>(
      R"({"candidates":[)" + candidate + R"(],"registered":1,"rejected":0,"extra":[1]})");
  ASSERT_TRUE(candidates);
  ASSERT_EQ(candidates->candidates.size(), 1u);
  EXPECT_EQ(candidates->candidates[0].sources, std::vector<std::string>{"s1"});
  EXPECT_TRUE(candidates->candidates[0].conflicts.empty());

  std::string nullConflicts = candidate;
  // The first `[]` in the text is the value of `conflicts`, as `sources` holds an element. An
  // empty list is accepted there, but null is not.
  nullConflicts.replace(nullConflicts.find("[]"), 2, "null");
  EXPECT_FALSE(
      decode<LearningCandidates>(R"({"candidates":[)" + nullConflicts + R"(],"registered":1,"rejected":0})"));
  // `rejected` is left out, and a missing count refuses the whole reply.
  EXPECT_FALSE(decode<LearningCandidates>(R"({"candidates":[)" + candidate + R"(],"registered":1})"));

  // There is no `error` member here, so a source decodes without one.
  EXPECT_TRUE(decode<LearningSources>(
      R"({"sources":[{"id":"s","path":"/n","kind":"folder","added_at":1,"documents":2,"skipped":0}]})"));
  EXPECT_FALSE(
      decode<LearningSources>(R"({"sources":[{"id":"s","path":"/n","kind":"folder","added_at":1}]})"));
  EXPECT_FALSE(decode<LearningSources>(R"({"sources":{}})"));
  // A source whose records cannot be read comes with the code of its file.
  std::optional<LearningSources> damaged = decode<LearningSources>(
      R"({"sources":[{"id":"s","path":"/n","kind":"dir","added_at":1,"documents":0,"skipped":0,)"
      R"("error":"state_corrupt"}]})");
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->sources[0].error, "state_corrupt");
  // `error` may be absent, but when present it must be a string; the number 1 refuses the reply.
  EXPECT_FALSE(decode<LearningSources>(
      R"({"sources":[{"id":"s","path":"/n","kind":"dir","added_at":1,"documents":0,"skipped":0,"error":1}]})"));

  std::optional<LearningPending> pending = decode<LearningPending>(
      R"({"cases":[{"id":"k","keys":"dkssud","context":"… 안녕 …"}],"recheck":[],"supply":)" + kSupply + "}");
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->cases[0].keys, "dkssud");
  std::string shortSupply = kSupply;
  // 21 is the length of the matched text, from the comma through `false`; the closing brace stays,
  // so the object still parses. The incomplete supply then makes the whole pending reply fail.
  shortSupply.replace(shortSupply.find(R"(,"minimums_met":false)"), 21, "");
  EXPECT_FALSE(decode<LearningPending>(R"({"cases":[],"recheck":[],"supply":)" + shortSupply + "}"));

  // An optional compared with a plain record is equal only when it holds an equal value, so a
  // failed decode fails the check without a separate assertion.
  EXPECT_EQ(decode<LearningRegistered>(R"({"id":"c1","kind":"convert","word":"한국"})"),
            (LearningRegistered{"c1", "convert", "한국"}));
  EXPECT_FALSE(decode<LearningRegistered>(R"({"id":"c1","kind":"convert"})"));
}

TEST(LearningReplies, RunReasonIsOptionalAndNothingAcceptsAnyObject) {
  // `elapsed_ms` has no place in the expected record, so it is passed over like other unknown
  // keys.
  EXPECT_EQ(decode<LearningRun>(R"({"status":"incomplete","reason":"time_budget","elapsed_ms":8000})"),
            (LearningRun{"incomplete", "time_budget"}));
  EXPECT_EQ(decode<LearningRun>(R"({"status":"completed"})"), (LearningRun{"completed", std::nullopt}));
  // A null `reason` gives the same record as a missing one, while a number in its place is
  // refused.
  EXPECT_EQ(decode<LearningRun>(R"({"status":"completed","reason":null})"),
            (LearningRun{"completed", std::nullopt}));
  EXPECT_FALSE(decode<LearningRun>(R"({"status":"completed","reason":3})"));
  EXPECT_FALSE(decode<LearningRun>(R"({"reason":"time_budget"})"));
  EXPECT_EQ(decode<LearningRun>(R"({"status":"completed","files":{"read":3,"truncated":true}})"),
            (LearningRun{"completed", std::nullopt, LearningFiles{true}}));
  // `files` may be left out, but once present it must carry `truncated`; `read` alone is not
  // enough.
  EXPECT_FALSE(decode<LearningRun>(R"({"status":"completed","files":{"read":3}})"));

  EXPECT_TRUE(decode<LearningNothing>(R"({"schema_version":1,"ok":true})"));
  EXPECT_TRUE(decode<LearningNothing>(R"({"schema_version":1,"ok":true,"id":"x","added":true})"));
  // The members don't matter to this record, but the value must still be an object, so an array is
  // refused.
  EXPECT_FALSE(decode<LearningNothing>("[]"));
}

}  // namespace
}  // namespace gareum::app
