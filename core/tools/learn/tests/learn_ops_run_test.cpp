// Whole learning runs on fixture homes with the test clock: the stages and their report, the
// no-change shortcut, promotions with their block and pruning, holds judged again, repairs after
// a failure, unfinished runs, the due rule and the expiry of old evidence.
#include <gtest/gtest.h>

#include "asset.h"
#include "eval.h"
#include "learn_fixture.h"
#include "ops.h"
#include "state.h"

namespace gareum_learn::ops::learn_ops_run_test {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::write_file;
using testing::LearningHome;
using testing::LockHolder;

constexpr std::int64_t kNow = LearningHome::kNow;
constexpr std::int64_t kDay = LearningHome::kDay;
const std::string& kSource = LearningHome::kSource;

// Expects each entry line to end in its own newline, because the end marker follows the lines
// directly.
std::string block(std::string_view lines) {
  return "# BEGIN GAREUM LEARNING v1\n" + std::string(lines) + "# END GAREUM LEARNING v1\n";
}

class Runs : public ::testing::Test {
 protected:
  // Reads the state from disk on each call, so the expectations see what a run saved.
  state::State state() { return home.store.state().value(); }
  std::string file(const fs::path& path) { return read_file(path); }
  fs::path dictionary() { return home.paths.app_data / "dictionary.txt"; }
  bool asset_file(std::uint64_t version) { return fs::exists(asset::asset_path(home.paths.state, version)); }

  // Two promoted versions, the second active and in the block.
  void promoted_before() {
    // State, version files and dictionary block have to agree, as they would after two promotions.
    // The last number used is 2, so the next promotion becomes version 3.
    state::State state = this->state();
    state.active_version = 2;
    state.good_versions = {2, 1};
    state.next_version = 2;
    ASSERT_TRUE(home.store.save_state(state).ok());
    ASSERT_TRUE(
        home.store.save_asset({1, 0, 0, {{"keep", "older", {kSource}}}, "verified", std::nullopt}).ok());
    ASSERT_TRUE(
        home.store.save_asset({2, 0, 0, {{"keep", "qwxz", {kSource}}}, "verified", std::nullopt}).ok());
    // The github line stands outside the block. Promotions replace what is between the markers and
    // must leave this line as it is.
    write_file(dictionary(), "keep\tgithub\n" + block("keep\tqwxz\n"));
  }

  LearningHome home;
};

// The first run reads four notes, splits them into three training and one validation document, and
// saves one candidate, the report and the memory fingerprint. Later daily runs compare against
// these saved files to decide whether there is anything to do.
TEST_F(Runs, ADailyRunLearnsAndThenTakesTheShortcutUntilSomethingChanges) {
  home.write_notes();
  auto first = home.run("daily");
  ASSERT_TRUE(first.ok()) << first.code().text;
  Value report = *first;
  EXPECT_EQ(report["status"], "completed");
  EXPECT_EQ(report["files"]["read"], 4);
  EXPECT_EQ(report["split"], (Value{{"train_docs", 3}, {"validation_docs", 1}}));
  EXPECT_EQ(report["audit"]["leaked"], 0);
  EXPECT_EQ(report["audit"]["validation_ids"], 1);
  EXPECT_EQ(report["candidates"]["generated"], 1);
  EXPECT_EQ(report["candidates"]["dev_ok"], 1);
  EXPECT_EQ(report["candidates"]["dev_unattributed"], 0);
  EXPECT_EQ(report["expired"],
            (Value{{"cases", 0}, {"labels", 0}, {"observations", 0}, {"verdicts_retired", 0}}));
  EXPECT_FALSE(report.contains("promotion"));
  // These two keys belong to the reply envelope and not to the saved report, so they are removed
  // before the comparison.
  report.erase("ok");
  report.erase("schema_version");
  EXPECT_EQ(Value::parse(file(home.paths.state / "reports/last-run.json")), report);
  auto candidates = home.store.candidates().value();
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].word, "zkfrk");
  EXPECT_EQ(candidates[0].status, "pending");
  EXPECT_EQ(candidates[0].examples, 4u);
  EXPECT_EQ(candidates[0].updated, kNow);
  EXPECT_TRUE(candidates[0].dev.ok);
  EXPECT_EQ(state().last_success.daily, kNow);

  std::string saved = file(home.paths.state / "candidates.json");
  std::string fingerprint = file(home.paths.state / "memory-hash");
  EXPECT_EQ(fingerprint, replay::Memory::read(home.paths.app_data)->fingerprint);
  // Run 60 seconds later so that the two outcomes can be told apart: the candidates must keep
  // their bytes, while the last daily success moves to kNow + 60. A run without changes still
  // counts as a success.
  auto again = home.run("daily", kNow + 60);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)["status"], "no-change");
  // The shortcut is taken before the documents are split, so the report has no such section.
  EXPECT_FALSE(again->contains("split"));
  EXPECT_EQ(file(home.paths.state / "candidates.json"), saved);
  EXPECT_EQ(file(home.paths.state / "memory-hash"), fingerprint);
  EXPECT_EQ(state().last_success.daily, kNow + 60);
  EXPECT_EQ((*home.run("weekly"))["status"], "completed");  // a weekly run never takes the shortcut

  // The shortcut needs the candidates file, a stored fingerprint, and one that matches the current
  // memory. Each condition is broken alone, and the completed run in between restores it, so the
  // next break is tested by itself. The last run finds all three in place again.
  fs::remove(home.paths.state / "candidates.json");
  EXPECT_EQ((*home.run("daily"))["status"], "completed");
  write_file(home.paths.app_data / "keep.txt", "# kept\nvimrc\n");
  EXPECT_EQ((*home.run("daily"))["status"], "completed");
  fs::remove(home.paths.state / "memory-hash");
  EXPECT_EQ((*home.run("daily"))["status"], "completed");
  EXPECT_EQ((*home.run("daily"))["status"], "no-change");
}

// The weekly run learns zkfrk from the notes, joins it with qwxz of active version 2, judges the
// union against the current words and promotes it as version 3.
TEST_F(Runs, AWeeklyPromotionWritesTheBlockAndPrunesOldVersions) {
  home.write_notes();
  home.write_labels();
  promoted_before();
  // Taken before the run because the promotion rewrites the dictionary. The seal has to carry the
  // fingerprint of the memory it was judged on, not of the one it produced.
  std::string memory = replay::Memory::read(home.paths.app_data)->fingerprint;
  auto weekly = home.run("weekly");
  ASSERT_TRUE(weekly.ok()) << weekly.code().text;
  EXPECT_EQ((*weekly)["promotion"], "v3");
  // The three label groups add up to the test set: 53 en, 97 keep and 50 ko make 200. The baseline
  // is "current" because a verified version is active.
  EXPECT_EQ((*weekly)["seal"], (Value{{"baseline", "current"},
                                      {"duplicates_excluded", 0},
                                      {"en", 53},
                                      {"guard_regressions", 0},
                                      {"id", 1},
                                      {"improvements", 3},
                                      {"keep", 97},
                                      {"ko", 50},
                                      {"overlap_excluded", 0},
                                      {"regressions", 0},
                                      {"sealed_guard", split::guards().sealed.size()},
                                      {"test_items", 200}}));
  EXPECT_EQ(file(dictionary()), "keep\tgithub\n" + block("keep\tqwxz\nkeep\tzkfrk\n"));
  auto version = home.store.asset(3).value();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->entries,
            (std::vector<asset::Entry>{{"keep", "qwxz", {kSource}}, {"keep", "zkfrk", {kSource}}}));
  EXPECT_EQ(version->verdict, "verified");
  EXPECT_EQ(version->seal, 1u);
  // Version 3 joins the good versions and 2 stays as the one to go back to. Version 1 falls out of
  // the list, and its file is deleted with it.
  EXPECT_FALSE(asset_file(1));
  EXPECT_TRUE(asset_file(2));
  state::State after = state();
  EXPECT_EQ(after.active_version, 3u);
  EXPECT_EQ(after.good_versions, (std::vector<std::uint64_t>{3, 2}));
  EXPECT_EQ(after.next_version, 3u);
  EXPECT_EQ(after.next_seal, 1u);
  EXPECT_FALSE(after.block_pending);
  EXPECT_EQ(after.promotion, "v3");
  auto seals = home.area.seals().value();
  ASSERT_EQ(seals.size(), 1u);
  EXPECT_TRUE(seals[0].promoted);
  EXPECT_EQ(seals[0].label_ids.size(), 200u);
  EXPECT_EQ(seals[0].memory, memory);

  // The promoted word is typed right now, so nothing is left to propose.
  auto next = home.run("weekly", kNow + 7 * kDay);
  ASSERT_TRUE(next.ok());
  // A hold for want of candidates comes before any judging, so the seal section is null although
  // the labels are still there.
  EXPECT_EQ((*next)["promotion"], "held:no_candidates");
  EXPECT_TRUE((*next)["seal"].is_null());
  EXPECT_EQ((*next)["candidates"]["generated"], 0);
}

// The set passes its judging but cannot be written while the dictionary lock is taken. The run
// still completes, with a hold that leaves the active version, the block and the good versions as
// they were.
TEST_F(Runs, AHoldForABusyDictionaryIsJudgedAgainByTheNextRun) {
  home.write_notes();
  home.write_labels();
  promoted_before();
  std::string before = file(dictionary());
  {
    // Stands in for the application holding its dictionary lock. The inner scope releases it
    // before the second weekly run, which needs it.
    LockHolder application(home.paths.app_data / ".dictionary.lock");
    ASSERT_TRUE(application.held());
    auto held = home.run("weekly");
    ASSERT_TRUE(held.ok()) << held.code().text;
    EXPECT_EQ((*held)["status"], "completed");
    EXPECT_EQ((*held)["promotion"], "held:dictionary_busy");
    // The judging was done and found its improvements; what failed was the write after it.
    EXPECT_EQ((*held)["seal"]["improvements"], 3);
  }
  EXPECT_EQ(file(dictionary()), before);
  state::State after = state();
  EXPECT_EQ(after.active_version, 2u);
  EXPECT_EQ(after.good_versions, (std::vector<std::uint64_t>{2, 1}));
  EXPECT_EQ(after.next_version, 3u);  // spent: no other set is ever version 3
  EXPECT_FALSE(after.block_pending);
  // No judged result is recorded, because the hold says nothing about the set. A recorded one
  // would make the next run answer no_new_evidence for the same words.
  EXPECT_FALSE(after.last_judged.has_value());
  EXPECT_FALSE(home.area.seals()->back().promoted);

  auto again = home.run("weekly", kNow + 3600);
  ASSERT_TRUE(again.ok()) << again.code().text;
  // Version 3 and seal 1 were spent on the held attempt, so the same words now become version 4
  // under seal 2.
  EXPECT_EQ((*again)["promotion"], "v4");
  EXPECT_EQ((*again)["seal"]["id"], 2);
  EXPECT_EQ(file(dictionary()), "keep\tgithub\n" + block("keep\tqwxz\nkeep\tzkfrk\n"));
  EXPECT_EQ(state().good_versions, (std::vector<std::uint64_t>{4, 2}));
  // The file of the held attempt is not among the good versions {4, 2}, so the pruning after the
  // promotion removes it together with version 1.
  EXPECT_FALSE(asset_file(3));
  EXPECT_FALSE(asset_file(1));
}

TEST_F(Runs, AFailureAfterTheBlockWriteIsRepairedByTheNextRun) {
  home.write_notes();
  home.write_labels();
  promoted_before();
  // Version 9 is no good version, so the pruning tries to delete its path. The file inside
  // matters: an empty folder could be removed like a file, and the run would not fail.
  fs::path stuck = asset::asset_path(home.paths.state, 9);  // a folder: its removal fails
  write_file(stuck / "inside", "x");
  auto failed = home.run("weekly");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.code(), codes::state_unavailable);
  // The block and the new state were already written when the pruning failed. The run ends with an
  // error and without a report, but dictionary and state agree on version 3.
  EXPECT_EQ(file(dictionary()), "keep\tgithub\n" + block("keep\tqwxz\nkeep\tzkfrk\n"));
  state::State after = state();
  EXPECT_EQ(after.active_version, 3u);
  EXPECT_EQ(after.good_versions, (std::vector<std::uint64_t>{3, 2}));
  // The flag is cleared only after the pruning, so a failure there leaves it set, and that tells
  // the next run to check the block.
  EXPECT_TRUE(after.block_pending);
  EXPECT_TRUE(home.store.asset(3)->has_value());
  EXPECT_FALSE(fs::exists(home.paths.state / "reports/last-run.json"));

  fs::remove_all(stuck);
  auto repaired = home.run("daily", kNow + 60);
  ASSERT_TRUE(repaired.ok()) << repaired.code().text;
  // A daily run is enough for the repair. The block already holds the right lines, so it is
  // reported as unchanged and just the flag is cleared.
  EXPECT_EQ((*repaired)["block"], "unchanged");
  EXPECT_FALSE(state().block_pending);
  EXPECT_EQ(state().active_version, 3u);
}

TEST_F(Runs, UnfinishedRunsAreCountedUntilOneFinishes) {
  home.write_notes();
  // A budget of zero seconds stops each run after one document. The count of unfinished runs goes
  // up by one each time, and attention is raised from the third on.
  for (std::uint32_t count = 1; count <= 3; ++count) {
    auto stopped = home.run("daily", kNow, 0);
    ASSERT_TRUE(stopped.ok());
    EXPECT_EQ((*stopped)["status"], "incomplete");
    EXPECT_EQ((*stopped)["reason"], "time_budget");
    EXPECT_EQ((*stopped)["files"]["read"], 1);  // the documents read so far stay read
    EXPECT_EQ((*stopped)["consecutive_incomplete"], count);
    EXPECT_EQ((*stopped)["attention"], count >= 3);
    EXPECT_EQ((*stopped)["stage"], "collection");
    EXPECT_FALSE(stopped->contains("split"));
  }
  EXPECT_EQ(state().incomplete.reason, "time_budget");
  EXPECT_EQ(state().incomplete.at, kNow);
  EXPECT_FALSE(state().last_success.daily.has_value());

  // One byte more than 512 MiB. The next assignment goes back to 1 MiB so that the memory limit
  // does not hide the cases after it.
  home.meter.rss = 536'870'913;
  EXPECT_EQ((*home.run("daily"))["reason"], "memory_budget");
  home.meter.rss = 1'048'576;
  // The byte 0xff never occurs in valid UTF-8, so the dictionary cannot be read. The run stops in
  // the memory stage, before any document is opened, hence the zero files read.
  write_file(dictionary(), "keep\t\xff\n");
  auto unreadable = home.run("daily");
  EXPECT_EQ((*unreadable)["reason"], "memory_unreadable");
  EXPECT_EQ((*unreadable)["stage"], "memory");
  EXPECT_EQ((*unreadable)["files"]["read"], 0);
  // Three runs out of time, one over the memory limit and this one make five: the count goes on
  // across different reasons.
  EXPECT_EQ((*unreadable)["consecutive_incomplete"], 5);
  fs::remove(dictionary());

  EXPECT_EQ((*home.run("daily"))["status"], "completed");
  EXPECT_EQ(state().incomplete.count, 0u);
  // Again zero seconds, but the documents are already read, so collection has nothing to stop at.
  // The split is made and the budget first stops the run in generation.
  auto at_checkpoint = home.run("weekly", kNow, 0);  // nothing to read: the split is reached
  EXPECT_EQ((*at_checkpoint)["reason"], "time_budget");
  EXPECT_EQ((*at_checkpoint)["stage"], "generation");
  EXPECT_TRUE(at_checkpoint->contains("split"));
}

TEST_F(Runs, APausedOrNotDueRunWritesNothing) {
  state::State paused = state();
  paused.paused = true;
  ASSERT_TRUE(home.store.save_state(paused).ok());
  std::string bytes = file(home.paths.state / "state.json");
  // A pause also holds for a run that does not ask for the due check, which is what the false
  // stands for. The answer is the bare envelope with cadence and status, and the state file keeps
  // its bytes.
  auto answer = home.learner().run("daily", false, home.budget());
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->dump(), R"({"cadence":"daily","ok":true,"schema_version":1,"status":"paused"})");
  EXPECT_EQ(file(home.paths.state / "state.json"), bytes);

  // Local noon of a Monday, the Sunday after it and the Monday after that.
  std::int64_t monday = (clock::local_day(kNow) / 7) * 7 + 4;
  // Day 0 of the Unix epoch was a Thursday, so a multiple of 7 plus 4 is a Monday. Noon is taken
  // in local time by subtracting the offset: at nine hours ahead of UTC, 12:00 minus 9 hours is
  // 03:00 UTC. Noon also keeps the cases well away from a change of day.
  auto noon = [](std::int64_t day) { return day * kDay + kDay / 2 - clock::local_offset(day * kDay); };
  struct Case {
    const char* name;
    const char* cadence;
    std::optional<std::int64_t> daily;
    std::optional<std::int64_t> weekly;
    std::int64_t now;
    bool due;
  };
  // A daily run is due unless a daily or weekly success falls on the same local day. A weekly run
  // looks at weekly successes alone, in weeks that begin on Monday: Sunday is day 6 of the same
  // week, day 7 starts the next. A success later than now counts as not due.
  const Case cases[] = {
      {"never run", "daily", {}, {}, noon(monday), true},
      {"daily after a weekly run that day", "daily", {}, noon(monday) - 3600, noon(monday), false},
      {"daily the day after", "daily", noon(monday), {}, noon(monday + 1), true},
      {"weekly after a daily run that week", "weekly", noon(monday), {}, noon(monday + 1), true},
      {"weekly on the Sunday after", "weekly", {}, noon(monday), noon(monday + 6), false},
      {"weekly on the next Monday", "weekly", {}, noon(monday), noon(monday + 7), true},
      {"a success in the future", "daily", noon(monday + 3), {}, noon(monday), false},
  };
  for (const Case& c : cases) {
    state::State state = state::new_state();
    state.last_success = {c.daily, c.weekly};
    ASSERT_TRUE(home.store.save_state(state).ok());
    // The true asks for the due check. Any status other than not-due means the run went ahead,
    // whatever it then found in this home without notes.
    auto reply = home.learner(c.now).run(c.cadence, true, home.budget());
    ASSERT_TRUE(reply.ok()) << c.name;
    EXPECT_EQ((*reply)["status"] != "not-due", c.due) << c.name;
  }
}

TEST_F(Runs, EvidenceOlderThanThirtyDaysIsRetiredFirst) {
  home.write_notes();
  ASSERT_EQ((*home.run("daily"))["status"], "completed");
  // One second past thirty days after the first run, which is enough to expire its four
  // observations.
  std::int64_t later = kNow + 30 * kDay + 1;
  eval::Labels labels = home.area.labels().value();
  std::int64_t today = clock::local_day(later);
  // The limit is counted in local days and is inclusive: the case from 31 days ago goes, the one
  // from exactly 30 days ago stays.
  labels.cases = {{"e-1", "abc", "", "s", today - 31}, {"e-2", "abc", "", "s", today - 30}};
  labels.labels = {{"g-1", "abc", "", "en", "s", today - 31, kNow, "none"},
                   {"g-2", "abc", "", "en", "s", today, kNow, "none"}};
  ASSERT_TRUE(home.area.save_labels(labels).ok());
  eval::Seal seal;
  seal.id = 1;
  // The seal rests on g-1, which expires, and on g-2, which does not. Losing one label is enough
  // to retire the seal's evidence, and with it the verdict of version 1, which was verified by
  // seal 1.
  seal.label_ids = {"g-1", "g-2"};
  seal.evidence = "valid";
  ASSERT_TRUE(home.area.save_seals({seal}).ok());
  state::State state = this->state();
  state.active_version = 1;
  ASSERT_TRUE(home.store.save_state(state).ok());
  ASSERT_TRUE(home.store.save_asset({1, 0, 0, {}, "verified", 1}).ok());
  // Without the folder the run cannot read the notes again, so the four documents are counted as
  // removed as well as expired.
  fs::remove_all(home.notes());

  auto report = home.run("daily", later);
  ASSERT_TRUE(report.ok()) << report.code().text;
  EXPECT_EQ((*report)["expired"],
            (Value{{"cases", 1}, {"labels", 1}, {"observations", 4}, {"verdicts_retired", 1}}));
  EXPECT_EQ((*report)["files"]["removed"], 4);
  EXPECT_EQ(home.area.labels()->labels.size(), 1u);
  EXPECT_EQ(home.area.labels()->cases.size(), 1u);
  EXPECT_EQ(home.area.seals()->front().evidence, "retired");
  EXPECT_EQ(home.store.asset(1).value()->verdict, "retired");
}

TEST_F(Runs, ALabelNamedLikeATrainingDocumentStopsTheRun) {
  home.write_notes();
  // Builds the id in the form collection gives a document: "d-" and 20 characters of the hash over
  // source id, tab and path. Any difference in form would avoid the collision this test needs.
  std::string oldest = "d-" + fsx::sha(kSource + "\t" + (home.notes() / "n0.md").string()).substr(0, 20);
  eval::Labels labels;
  // Dated today, so that the expiry at the start of the run does not drop the label before the
  // audit sees it.
  labels.labels = {{oldest, "abc", "", "unknown", "s", clock::local_day(kNow), kNow, "none"}};
  ASSERT_TRUE(home.area.save_labels(labels).ok());
  auto stopped = home.run("daily");
  ASSERT_FALSE(stopped.ok());
  // The audit fails the whole run instead of leaving the label out, and it does so before
  // candidates or a report are written.
  EXPECT_EQ(stopped.code(), codes::leakage_detected);
  EXPECT_FALSE(fs::exists(home.paths.state / "candidates.json"));
  EXPECT_FALSE(fs::exists(home.paths.state / "reports/last-run.json"));
}

}  // namespace
}  // namespace gareum_learn::ops::learn_ops_run_test
