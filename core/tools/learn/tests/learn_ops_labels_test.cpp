// The label commands: their options, the recheck rhythm, the limits, answering queued cases, the
// recheck itself, forgetting and the withdrawal of forgotten labels from seals and verdicts.
#include <gtest/gtest.h>

#include "clock.h"
#include "eval.h"
#include "learn_fixture.h"
#include "ops.h"
#include "state.h"

namespace gareum_learn::ops::learn_ops_labels_test {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using testing::Home;
using testing::WriteBlocker;

constexpr std::int64_t kNow = 1'700'000'000;

// Counts from the local day of kNow, so the limits on the day hold in whatever time zone the test
// runs.
std::string day_from_today(std::int64_t offset) {
  return clock::format_day(clock::local_day(kNow) + offset);
}

// A label given directly, with no case: keys, session and day are then required. The defaults are
// all valid, so a test changes only the part it is about.
LabelRequest typed(std::string expected, std::string keys = "dkssud") {
  return {std::move(expected), std::nullopt, std::move(keys), "session-1", day_from_today(0), ""};
}

// An answer to a queued case carries just the id and the answer. Keys, context, session and day
// are taken from the case.
LabelRequest answer(std::string case_id, std::string expected) {
  return {std::move(expected), std::move(case_id), std::nullopt, std::nullopt, std::nullopt, ""};
}

class LabelCommands : public ::testing::Test {
 protected:
  // Reads the label file anew on each call, so the tests see what was saved. The result is used
  // unchecked, so call it only when the file can be read.
  eval::Labels labels() { return *home.learner().eval().labels(); }
  state::State state() { return *home.learner().store().state(); }

  Home home;
};

TEST_F(LabelCommands, RequestsAreCheckedBeforeAnyFileIsTouched) {
  // Starts from a valid request and changes one thing, so that each refusal has a single cause.
  auto with = [](auto change) {
    LabelRequest request = typed("ko");
    change(request);
    return request;
  };
  const std::string kSixtyFive(65, 'a');
  // The limits are tried one step outside: 65 keys where 64 are allowed, and the days 2 ahead and
  // 31 back where 1 and 30 are. A request that names a case and also brings its own keys is
  // refused too.
  const LabelRequest refused[] = {
      with([](LabelRequest& r) { r.expected = "KO"; }),
      with([](LabelRequest& r) { r.expected = "korean"; }),
      with([](LabelRequest& r) { r.expected.reset(); }),
      with([](LabelRequest& r) { r.case_id = "e-1"; }),
      with([](LabelRequest& r) { r.keys = "dk ssud"; }),
      with([](LabelRequest& r) { r.keys = "한글"; }),
      with([](LabelRequest& r) { r.keys = ""; }),
      with([&](LabelRequest& r) { r.keys = kSixtyFive; }),
      with([](LabelRequest& r) { r.keys.reset(); }),
      with([](LabelRequest& r) { r.session = "s.1"; }),
      with([](LabelRequest& r) { r.session = ""; }),
      with([](LabelRequest& r) { r.session.reset(); }),
      with([](LabelRequest& r) { r.context = "a\tb"; }),
      with([](LabelRequest& r) { r.day = day_from_today(2); }),
      with([](LabelRequest& r) { r.day = day_from_today(-31); }),
      with([](LabelRequest& r) { r.day = "2023-02-30"; }),
      with([](LabelRequest& r) { r.day.reset(); }),
  };
  for (const LabelRequest& request : refused) {
    EXPECT_EQ(home.learner(kNow).labels_add(request).code(), codes::invalid_request)
        << request.keys.value_or("-");
    // The first four entries are wrong in the answer or the case id, which matter to labels_add
    // alone. The other thirteen must be refused by the queue as well.
    if (request.expected == "ko" && !request.case_id) {
      EXPECT_EQ(home.learner(kNow).labels_queue(request).code(), codes::invalid_request);
    }
  }
  EXPECT_EQ(home.learner(kNow).labels_add(answer("e-1", "ko") /* context ignored */).code(),
            codes::not_found);
  // An id is used up by writing the state, so a missing state.json shows that no refused request
  // cost one.
  EXPECT_FALSE(fs::exists(home.paths.state / "state.json"));
  EXPECT_FALSE(fs::exists(home.paths.state / "eval/labels.json"));

  // The same limits from the inside: tomorrow, 30 days ago and exactly 64 keys are accepted.
  EXPECT_TRUE(home.learner(kNow).labels_add(with([](LabelRequest& r) { r.day = day_from_today(1); })).ok());
  EXPECT_TRUE(home.learner(kNow).labels_add(with([](LabelRequest& r) { r.day = day_from_today(-30); })).ok());
  EXPECT_TRUE(
      home.learner(kNow).labels_add(with([&](LabelRequest& r) { r.keys = std::string(64, '~'); })).ok());
}

TEST_F(LabelCommands, EveryTenthRealAnswerIsAskedAgainADayLater) {
  std::vector<std::string> rechecks;
  for (int i = 1; i <= 11; ++i) {
    // The fifth answer is "unknown" and is not counted as a real one. The tenth real answer is
    // therefore label 11, and that is the one to be asked again.
    auto added = home.learner(kNow + i).labels_add(typed(i == 5 ? "unknown" : "ko"));
    ASSERT_TRUE(added.ok());
    EXPECT_EQ((*added)["id"], "g-" + std::to_string(i));
    rechecks.push_back((*added)["recheck"]);
    if (i == 11)
      EXPECT_EQ(added->dump(), R"({"id":"g-11","ok":true,"recheck":"pending","recheck_due_at":)" +
                                   std::to_string(kNow + 11 + 86'400) + R"(,"schema_version":1})");
    else
      EXPECT_TRUE((*added)["recheck_due_at"].is_null());
  }
  EXPECT_EQ(std::count(rechecks.begin(), rechecks.end(), "pending"), 1);
  EXPECT_EQ(state().answered, 10u);
  // Holds the last number handed out, not the next one: after g-11 it is 11. The "unknown" label
  // uses up a number although answered leaves it out.
  EXPECT_EQ(state().next_label, 11u);
  EXPECT_EQ(labels().labels.back().created, kNow + 11);
}

TEST_F(LabelCommands, AQueuedCaseBecomesALabelWithANewId) {
  LabelRequest queued = typed("ko", "gksrmf");
  queued.context = "앞말";
  auto made = home.learner(kNow).labels_queue(queued);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made->dump(), R"({"id":"e-1","ok":true,"schema_version":1})");
  ASSERT_TRUE(home.learner(kNow).labels_queue(queued).ok());  // the same situation twice is allowed

  auto pending = home.learner(kNow).labels_pending();
  ASSERT_TRUE(pending.ok());
  EXPECT_EQ(
      (*pending)["cases"].dump(),
      R"([{"context":"앞말","id":"e-1","keys":"gksrmf"},{"context":"앞말","id":"e-2","keys":"gksrmf"}])");
  EXPECT_EQ((*pending)["supply"]["pending_cases"], 2);

  LabelRequest reply = answer("e-1", "en");
  // A context that would be refused in a direct label. With a case id it is ignored, and the
  // context stored with the case is used.
  reply.context = "\t not even valid";
  auto answered = home.learner(kNow + 5).labels_add(reply);
  ASSERT_TRUE(answered.ok()) << answered.code().text;
  EXPECT_EQ((*answered)["id"], "g-1");
  // Answering takes the case out of the queue in the same step. e-2 has the same content and
  // stays, because cases are matched by id.
  ASSERT_EQ(labels().cases.size(), 1u);
  EXPECT_EQ(labels().cases[0].id, "e-2");
  const eval::Label label = labels().labels.at(0);
  EXPECT_EQ(label.keys, "gksrmf");
  EXPECT_EQ(label.context, "앞말");
  EXPECT_EQ(label.session, "session-1");
  // The day is the one on which the case was queued, not that of the answer.
  EXPECT_EQ(label.day, clock::local_day(kNow));
  EXPECT_EQ(label.expected, "en");

  // Forgetting works on labels alone. e-1 has become g-1 and e-2 is still a case, so neither id is
  // found.
  EXPECT_EQ(home.learner(kNow).labels_forget(std::string("e-1"), false).code(), codes::not_found);
  EXPECT_EQ(home.learner(kNow).labels_forget(std::string("e-2"), false).code(), codes::not_found);
}

TEST_F(LabelCommands, TheFileHoldsAtMostFiveThousandLabelsAndTwoThousandCases) {
  eval::Labels full;
  // 2000 cases fill the queue, and 4999 labels leave one place. The filler entries share an id, so
  // the case to be answered has one of its own.
  full.cases.resize(1999, eval::Case{"e-x", "a", "", "s", 0});
  full.cases.push_back({"e-last", "a", "", "s", 0});
  full.labels.resize(4999, eval::Label{"g-x", "a", "", "ko", "s", 0, 0, "none"});
  ASSERT_TRUE(home.learner().eval().save_labels(full).ok());

  EXPECT_EQ(home.learner(kNow).labels_queue(typed("ko")).code(), codes::full);
  // Moves one entry from the cases to the labels, which leaves 1999 cases and 5000 labels. From
  // here on both ways of adding a label are refused.
  ASSERT_TRUE(home.learner(kNow).labels_add(answer("e-last", "ko")).ok());
  EXPECT_EQ(labels().labels.size(), 5000u);
  EXPECT_EQ(home.learner(kNow).labels_add(answer("e-x", "ko")).code(), codes::full);
  EXPECT_EQ(home.learner(kNow).labels_add(typed("ko")).code(), codes::full);
  // The two limits are independent: the queue has a free place again and accepts a case although
  // no label can be added.
  ASSERT_TRUE(home.learner(kNow).labels_queue(typed("ko")).ok());
}

TEST_F(LabelCommands, AnIdIsNeverHandedOutTwiceEvenWhenTheLabelFileCannotBeWritten) {
  {
    // Blocks the label file only. The state with its counters can still be written, and it is
    // written first.
    WriteBlocker blocked(home.paths.state / "eval/labels.json");
    EXPECT_EQ(home.learner(kNow).labels_add(typed("ko")).code(), codes::state_unavailable);
    EXPECT_EQ(home.learner(kNow).labels_queue(typed("ko")).code(), codes::state_unavailable);
  }
  // Both counters moved on although nothing was stored, so g-1 and e-1 are skipped for good. A gap
  // does no harm, but seals name labels by id, and an id used twice could stand for another label.
  EXPECT_EQ(state().next_label, 1u);
  EXPECT_EQ(state().next_case, 1u);
  EXPECT_EQ((*home.learner(kNow).labels_add(typed("ko")))["id"], "g-2");
  EXPECT_EQ((*home.learner(kNow).labels_queue(typed("ko")))["id"], "e-2");
}

TEST_F(LabelCommands, ARecheckIsAnsweredOnceAndOnlyWhenItIsDue) {
  eval::Labels file;
  // g-1 and g-2 fall due 86,400 seconds after kNow. g-3 is old enough but was not chosen for a
  // recheck.
  file.labels = {{"g-1", "dkssud", "", "ko", "s", 0, kNow, "pending"},
                 {"g-2", "hello", "ctx", "en", "s", 0, kNow, "pending"},
                 {"g-3", "x", "", "ko", "s", 0, kNow - 86'400, "none"}};
  ASSERT_TRUE(home.learner().eval().save_labels(file).ok());

  EXPECT_EQ(home.learner(kNow + 86'399).labels_recheck(std::nullopt, std::nullopt)->dump(),
            R"({"due":[],"ok":true,"schema_version":1})");
  EXPECT_EQ(home.learner(kNow + 86'399).labels_recheck("g-1", "ko").code(), codes::not_due);
  // Without an id and an answer the command lists what is due. The list leaves out the earlier
  // answer, so it can't influence the second one.
  EXPECT_EQ(
      home.learner(kNow + 86'400).labels_recheck(std::nullopt, std::nullopt)->dump(),
      R"({"due":[{"context":"","id":"g-1","keys":"dkssud"},{"context":"ctx","id":"g-2","keys":"hello"}],)"
      R"("ok":true,"schema_version":1})");
  // An id and an answer go together, and one alone is refused. This is checked before the due
  // time, or g-1 would give not_due here.
  EXPECT_EQ(home.learner(kNow).labels_recheck("g-1", std::nullopt).code(), codes::invalid_request);
  EXPECT_EQ(home.learner(kNow).labels_recheck(std::nullopt, "ko").code(), codes::invalid_request);
  EXPECT_EQ(home.learner(kNow).labels_recheck("g-1", "Ko").code(), codes::invalid_request);
  EXPECT_EQ(home.learner(kNow).labels_recheck("g-3", "ko").code(), codes::not_found);

  EXPECT_EQ(home.learner(kNow + 86'400).labels_recheck("g-1", "ko")->dump(),
            R"({"id":"g-1","ok":true,"result":"confirmed","schema_version":1})");
  // "unknown" differs from the stored "en" and so counts as a mismatch. The first answer stays in
  // the label, and only the recheck's result is recorded.
  EXPECT_EQ((*home.learner(kNow + 86'400).labels_recheck("g-2", "unknown"))["result"], "mismatch");
  // The first reply ended the pending state, so a second one finds nothing to answer.
  EXPECT_EQ(home.learner(kNow + 86'400).labels_recheck("g-1", "ko").code(), codes::not_found);
  EXPECT_EQ(labels().labels[1].expected, "en");

  eval::Supply supply = eval::supply(labels(), kNow + 86'400);
  // g-1 is confirmed and g-3 was never to be asked again, so both are eligible. g-2 is left out
  // because its two answers disagree.
  EXPECT_EQ(supply.eligible.count, 2u);
  EXPECT_EQ(supply.mismatched, 1u);
  EXPECT_FALSE(fs::exists(home.paths.state / "state.json"));
}

TEST_F(LabelCommands, ForgettingWithdrawsTheLabelsFromSealsAndVerdicts) {
  eval::Labels file;
  file.cases = {{"e-1", "a", "", "s", 0}};
  for (const char* id : {"g-1", "g-2", "g-3"})
    file.labels.push_back({id, "a", "", "ko", "s", 0, 0, "none"});
  ASSERT_TRUE(home.learner().eval().save_labels(file).ok());
  std::vector<eval::Seal> seals(4);
  // g-2 is in seals 1, 2 and 4 and not in 3. The four cover a valid seal that keeps a label, a
  // retired one, one that isn't touched and one that loses its only label.
  seals[0] = {.id = 1, .label_ids = {"g-1", "g-2"}, .evidence = "valid"};
  seals[1] = {.id = 2, .label_ids = {"g-3", "g-2"}, .evidence = "retired"};
  seals[2] = {.id = 3, .label_ids = {"g-3"}, .evidence = "valid"};
  seals[3] = {.id = 4, .label_ids = {"g-2"}, .evidence = "valid"};
  ASSERT_TRUE(home.learner().eval().save_seals(seals).ok());
  state::State stored = state::new_state();
  stored.active_version = 6;
  // Version 7 is saved below but is not among the good versions, so its verdict is expected to
  // stay as it is.
  stored.good_versions = {5, 6, 4, 3};
  stored.last_judged = state::Judged{"c", "l"};
  stored.next_label = 3;
  ASSERT_TRUE(home.learner().store().save_state(stored).ok());
  const std::pair<std::uint64_t, const char*> verdicts[] = {
      {3, "verified"}, {4, "retired"}, {5, "invalidated"}, {6, "verified"}, {7, "verified"}};
  // The last field is 4 for version 6 and 1 for the others. Both are seals that hold g-2, so what
  // happens to a version depends on its verdict and on the list of good versions.
  for (const auto& [version, verdict] : verdicts)
    ASSERT_TRUE(home.learner().store().save_asset({version, 0, 0, {}, verdict, version == 6 ? 4u : 1u}).ok());

  auto forgotten = home.learner().labels_forget(std::string("g-2"), false);
  ASSERT_TRUE(forgotten.ok());
  EXPECT_EQ(forgotten->dump(), R"({"labels_removed":1,"ok":true,"schema_version":1,"verdicts_affected":3})");
  auto after = *home.learner().eval().seals();
  // The id is taken out of every seal that has it, but only a valid seal becomes "deleted". A
  // retired one stays retired, and seal 4 is kept with an empty list.
  EXPECT_EQ(after[0].label_ids, std::vector<std::string>{"g-1"});
  EXPECT_EQ(after[0].evidence, "deleted");
  EXPECT_EQ(after[1].label_ids, std::vector<std::string>{"g-3"});
  EXPECT_EQ(after[1].evidence, "retired");
  EXPECT_EQ(after[2].evidence, "valid");
  EXPECT_TRUE(after[3].label_ids.empty());
  // Versions 3, 4 and 6 need a new check, which are the three in the reply. Unlike a retired seal,
  // a retired verdict does change. Version 5 stays invalidated, since that verdict is not to be
  // softened.
  const std::pair<std::uint64_t, const char*> marked[] = {
      {3, "reverify"}, {4, "reverify"}, {5, "invalidated"}, {6, "reverify"}, {7, "verified"}};
  for (const auto& [version, verdict] : marked)
    EXPECT_EQ((*home.learner().store().asset(version))->verdict, verdict) << version;
  // The memory of the last judged pair goes as well, because it was reached with the forgotten
  // label.
  EXPECT_FALSE(state().last_judged);
  EXPECT_EQ(labels().labels.size(), 2u);
  EXPECT_EQ(labels().cases.size(), 1u);

  EXPECT_EQ(home.learner().labels_forget(std::string("g-2"), false).code(), codes::not_found);
  // Either one id or all of them: neither and both at once are refused, so a missing id is never
  // read as "all".
  EXPECT_EQ(home.learner().labels_forget(std::nullopt, false).code(), codes::invalid_request);
  EXPECT_EQ(home.learner().labels_forget(std::string("g-1"), true).code(), codes::invalid_request);

  auto all = home.learner().labels_forget(std::nullopt, true);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ((*all)["labels_removed"], 2);
  // Forgetting all empties the queue too, while forgetting one label left the case in place.
  EXPECT_EQ(read_file(home.paths.state / "eval/labels.json"), R"({"cases":[],"labels":[]})");
  EXPECT_EQ(state().next_label, 3u);  // counters are never reset
}

TEST_F(LabelCommands, ForgettingNothingStillWritesTheFilesButNoSeal) {
  // Starts with no files at all. Having nothing to remove is a success for "all", where a single
  // unknown id gives not_found.
  auto all = home.learner().labels_forget(std::nullopt, true);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->dump(), R"({"labels_removed":0,"ok":true,"schema_version":1,"verdicts_affected":0})");
  EXPECT_TRUE(fs::exists(home.paths.state / "eval/labels.json"));
  EXPECT_TRUE(fs::exists(home.paths.state / "state.json"));
  EXPECT_FALSE(fs::exists(home.paths.state / "eval/seals.json"));
}

}  // namespace
}  // namespace gareum_learn::ops::learn_ops_labels_test
