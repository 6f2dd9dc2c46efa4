// The entry and candidate merges, and the weekly review's early holds, full checks, judged holds
// and the holds that leave a set to be judged again.
#include <gtest/gtest.h>

#include "asset.h"
#include "eval.h"
#include "learn_fixture.h"
#include "ops.h"
#include "state.h"

namespace gareum_learn::ops::learn_ops_review_test {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::write_file;
using testing::LearningHome;

const std::string& kSource = LearningHome::kSource;
using Kind = ReviewOutcome::Kind;

// Entries are grouped by kind and word, and their source lists become one sorted list without
// duplicates: {"s2"} and {"s1", "s2"} give {"s1", "s2"}. The result is ordered by kind and then
// word, so "convert" comes before "keep" and "another" before "word". The same word under two
// kinds stays two entries.
TEST(Merge, OneEntryPerKindAndWordWithTheUnionOfTheirSources) {
  std::vector<asset::Entry> entries = {{"keep", "word", {"s2"}},
                                       {"convert", "word", {}},
                                       {"keep", "word", {"s1", "s2"}},
                                       {"keep", "another", {"s3"}}};
  EXPECT_EQ(merge(entries),
            (std::vector<asset::Entry>{
                {"convert", "word", {}}, {"keep", "another", {"s3"}}, {"keep", "word", {"s1", "s2"}}}));
  EXPECT_TRUE(merge({}).empty());
}

// Pending and rejected candidates of the earlier set are dropped, the registered one is carried
// over, and newly generated words are added behind it as pending.
TEST(Merge, CandidatesAreTheRegisteredOnesThenTheNewGeneration) {
  state::Candidate registered{"c-" + state::word_digest("keep", "zkfrk").substr(0, 16),
                              "keep",
                              "zkfrk",
                              "zkfrk",
                              "registered",
                              9,
                              9,
                              9,
                              {},
                              {{kSource, 9}},
                              {5, 0, 0, true},
                              true,
                              10};
  state::Candidate pending = registered;
  pending.id = "c-pending";
  pending.status = "pending";
  state::Candidate other = registered;
  other.id = "c-other";
  other.status = "rejected";

  // Same kind and word as the registered candidate but with support 1 instead of 9, so an
  // overwrite by the new generation would show in the comparison below.
  generate::Generated again{"zkfrk", "zkfrk", {}, {{kSource, 1}}, 3, 2, 2, "keep"};
  generate::Generated fresh{"보물상자", "qhanftkdwk", {"x"}, {{kSource, 4}}, 4, 3, 2, "convert"};
  generate::Generated unchecked{"qwxzq", "qwxzq", {}, {{kSource, 3}}, 3, 2, 2, "keep"};
  // The development results pair with the generated words by position. There are two results for
  // three words, so the third has none and is left out, and the merge ends with two candidates.
  std::vector<state::Candidate> merged = merge_candidates(
      {pending, registered, other}, {again, fresh, unchecked}, {{0, 0, 0, false}, {2, 1, 0, false}}, 77);
  ASSERT_EQ(merged.size(), 2u);
  // The serialized records are compared, so neither the new counts nor the time 77 may leak into
  // the registered candidate, which keeps its 10.
  EXPECT_EQ(state::serialize(std::vector<state::Candidate>{merged[0]}),
            state::serialize(std::vector<state::Candidate>{registered}));
  const state::Candidate& added = merged[1];
  EXPECT_EQ(added.id, "c-" + state::word_digest("convert", "보물상자").substr(0, 16));
  EXPECT_EQ(added.status, "pending");
  EXPECT_EQ(added.kind, "convert");
  EXPECT_EQ(added.keys, "qhanftkdwk");
  EXPECT_EQ(added.conflicts, std::vector<std::string>{"x"});
  EXPECT_EQ(added.examples, 4u);
  EXPECT_EQ(added.dev.improvements, 2u);
  EXPECT_EQ(added.dev.regressions, 1u);
  EXPECT_FALSE(added.stale);
  EXPECT_EQ(added.updated, 77);
}

class Review : public ::testing::Test {
 protected:
  void SetUp() override {
    state::State state = state::new_state();
    state.sources = {{kSource, "/notes", "dir", 0}};
    ASSERT_TRUE(home.store.save_state(state).ok());
  }
  // Builds a pending candidate without conflicts, not stale and with a good development result,
  // which the review accepts for judging. Tests spoil one field at a time to see it passed over.
  static state::Candidate passing(std::string word) {
    state::Candidate candidate;
    candidate.id = "c-" + word;
    candidate.kind = "keep";
    // The id and the keys are copied from the word before it is moved away; moving first would
    // leave them to read a moved-from string.
    candidate.keys = word;
    candidate.word = std::move(word);
    candidate.status = "pending";
    candidate.support = {{kSource, 4}};
    candidate.dev = {1, 0, 0, true};
    return candidate;
  }
  // Memory is read anew on each call, so its fingerprint fits the files of that moment. The state
  // is passed by reference because the review updates it, as the promotion tests check on the
  // caller's copy.
  ReviewOutcome review(state::State& state,
                       const std::vector<state::Candidate>& candidates,
                       std::uint64_t seconds = 300) {
    auto memory = replay::Memory::read(home.paths.app_data);
    EXPECT_TRUE(memory.ok());
    return home.learner().review(state, *memory, candidates, split::guards().sealed, home.budget(seconds));
  }
  // Reads the saved state from disk, so this->state() shows what the review stored and not just
  // what it changed in the caller's copy.
  state::State state() { return home.store.state().value(); }
  std::size_t seals() { return home.area.seals()->size(); }

  LearningHome home;
};

TEST_F(Review, NothingToJudgeOrTooFewLabelsHoldsWithoutWriting) {
  home.write_labels();
  state::State state = this->state();
  state::Candidate unchecked = passing("zkfrk");
  unchecked.dev.ok = false;
  state::Candidate stale = passing("qwxzq");
  stale.stale = true;
  state::Candidate conflicting = passing("abcde");
  conflicting.conflicts = {"x"};
  state::Candidate registered = passing("fghij");
  registered.status = "registered";
  std::string bytes = read_file(home.paths.state / "state.json");
  // Each of the four fails one condition: no good development result, stale, in conflict, or
  // already registered. With none left the review holds before it has a test set to sum up, hence
  // the null summary.
  ReviewOutcome none = review(state, {unchecked, stale, conflicting, registered});
  EXPECT_EQ(none.kind, Kind::held);
  EXPECT_EQ(none.reason, "no_candidates");
  EXPECT_TRUE(none.summary.is_null());

  // A verified version whose entries are all still allowed needs no second look either.
  state.active_version = 1;
  ASSERT_TRUE(home.store.save_asset({1, 0, 0, {{"keep", "zkfrk", {kSource}}}, "verified", 1}).ok());
  EXPECT_EQ(review(state, {}).reason, "no_candidates");

  // One label short of the 200 that the other tests judge with. The summary carries the counts of
  // the assembled set but no results, since nothing was judged.
  home.write_labels(199);
  ReviewOutcome few = review(state, {passing("zkfrk")});
  EXPECT_EQ(few.reason, "labels_insufficient");
  EXPECT_EQ(few.summary, (Value{{"duplicates_excluded", 0}, {"overlap_excluded", 0}, {"test_items", 199}}));
  EXPECT_EQ(read_file(home.paths.state / "state.json"), bytes);
  EXPECT_EQ(seals(), 0u);
}

TEST_F(Review, AVersionToVerifyAgainIsJudgedAloneAgainstNoLearnedWords) {
  home.write_labels();
  state::State state = this->state();
  state.active_version = 1;
  state.good_versions = {1};
  // Holds the last version number handed out, not the next free one: 1 here makes the promoted
  // copy version 2.
  state.next_version = 1;
  ASSERT_TRUE(home.store.save_asset({1, 0, 0, {{"keep", "zkfrk", {kSource}}}, "reverify", 1}).ok());
  ReviewOutcome outcome = review(state, {});
  ASSERT_EQ(outcome.kind, Kind::promoted) << outcome.reason;
  EXPECT_EQ(outcome.version, 2u);
  // The set under review is the active version itself, so it is measured against no learned words;
  // against itself it could show no improvement.
  EXPECT_EQ(outcome.summary["baseline"], "empty");
  EXPECT_EQ(outcome.summary["improvements"], 3);
  eval::Seal seal = home.area.seals()->back();
  EXPECT_EQ(seal.candidate, eval::candidate_fingerprint({{"keep", "zkfrk", {kSource}}}, true));
  EXPECT_TRUE(seal.candidate.ends_with(":full"));
  EXPECT_EQ(home.store.asset(2).value()->verdict, "verified");
  EXPECT_EQ(state.active_version, 2u);
  // Good versions are listed newest first. Version 1 stays in the list, and so its file survives
  // the pruning.
  EXPECT_EQ(state.good_versions, (std::vector<std::uint64_t>{2, 1}));
  EXPECT_FALSE(state.block_pending);
  EXPECT_TRUE(fs::exists(asset::asset_path(home.paths.state, 1)));  // still a good version
}

TEST_F(Review, AJudgedHoldStandsUntilTheEvidenceChanges) {
  home.write_labels();
  state::State state = this->state();
  ReviewOutcome first = review(state, {passing("qwxzq")});  // no label is typed with it
  EXPECT_EQ(first.kind, Kind::held);
  EXPECT_EQ(first.reason, "no_improvement");
  EXPECT_EQ(first.summary["id"], 1);
  EXPECT_EQ(this->state().next_seal, 1u);
  EXPECT_TRUE(this->state().last_judged.has_value());
  // The same candidate against the same labels and memory is not judged twice. The labels are
  // still assembled, so test_items is reported, but no seal number is spent and no second seal is
  // written.
  ReviewOutcome second = review(state, {passing("qwxzq")});
  EXPECT_EQ(second.reason, "no_new_evidence");
  EXPECT_EQ(second.summary["test_items"], 200);
  EXPECT_EQ(this->state().next_seal, 1u);
  EXPECT_EQ(seals(), 1u);

  // A different candidate makes a different set, so the recorded hold no longer applies and the
  // judging runs again.
  ReviewOutcome worse = review(state, {passing("dkssud")});  // keeps what the user types as Korean
  EXPECT_EQ(worse.reason, "regression");
  EXPECT_EQ(worse.summary["regressions"], 50);
}

TEST_F(Review, AStopOrAChangedMemoryLeavesTheSetToBeJudgedAgain) {
  home.write_labels();
  state::State state = this->state();
  // With zero seconds the judging still gets as far as its result of 3 improvements, but the stop
  // prevents a promotion. The missing last_judged matters: with it, the later review would answer
  // no_new_evidence.
  ReviewOutcome stopped = review(state, {passing("zkfrk")}, 0);
  EXPECT_EQ(stopped.kind, Kind::incomplete);
  EXPECT_EQ(stopped.reason, "time_budget");
  EXPECT_EQ(stopped.summary["improvements"], 3);
  EXPECT_FALSE(this->state().last_judged.has_value());

  auto memory = replay::Memory::read(home.paths.app_data);
  write_file(home.paths.app_data / "keep.txt", "vimrc\n");  // the application saved meanwhile
  // Called directly because the helper would read the memory again. The snapshot predates the
  // write to keep.txt, so its fingerprint no longer matches and the block is not written.
  ReviewOutcome changed =
      home.learner().review(state, *memory, {passing("zkfrk")}, split::guards().sealed, home.budget());
  EXPECT_EQ(changed.kind, Kind::held);
  EXPECT_EQ(changed.reason, "memory_changed");
  EXPECT_FALSE(fs::exists(home.paths.app_data / "dictionary.txt"));
  EXPECT_FALSE(this->state().last_judged.has_value());
  EXPECT_EQ(this->state().next_seal, 2u);

  ReviewOutcome judged = review(state, {passing("zkfrk")});
  EXPECT_EQ(judged.kind, Kind::promoted);
  // Each judging spends a seal number even without a promotion: the stopped one took 1, the one
  // with changed memory 2, and this one 3.
  EXPECT_EQ(judged.summary["id"], 3);
  EXPECT_EQ(read_file(home.paths.app_data / "dictionary.txt"),
            "# BEGIN GAREUM LEARNING v1\nkeep\tzkfrk\n# END GAREUM LEARNING v1\n");
}

}  // namespace
}  // namespace gareum_learn::ops::learn_ops_review_test
