// The operations: run budget, pause, source add and list, and the evidence collection.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "eval.h"
#include "learn_fixture.h"
#include "ops.h"
#include "state.h"

namespace gareum_learn::ops {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::write_file;
using testing::FakeMeter;
using testing::Home;

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(Budget, TimeIsTestedBeforeMemory) {
  struct Case {
    std::int64_t elapsed_ns;
    std::uint64_t seconds;
    std::optional<std::int64_t> rss;
    std::uint64_t bytes;
    std::optional<Code> expected;
  };
  // Time is up as soon as the limit is reached: one nanosecond short of 120 s passes, 120 s does
  // not. Memory must go above its limit, so 100 of 100 passes and 101 fails. A clock that went
  // backwards, an unknown size and a negative size do not count as exceeded. The last row breaks
  // both limits and reports time.
  const Case cases[] = {
      {0, 0, 1, 100, codes::time_budget},
      {119 * kSecond + kSecond - 1, 120, 1, 100, std::nullopt},
      {120 * kSecond, 120, 1, 100, codes::time_budget},
      {-5 * kSecond, 1, 1, 100, std::nullopt},
      {0, 10, 100, 100, std::nullopt},
      {0, 10, 101, 100, codes::memory_budget},
      {0, 10, std::nullopt, 100, std::nullopt},
      {0, 10, -7, 0, std::nullopt},
      {10 * kSecond, 10, 101, 100, codes::time_budget},
  };
  for (const Case& c : cases) {
    FakeMeter meter;
    meter.rss = c.rss;
    // The start time is copied out of the meter here, so the advance on the next line becomes the
    // elapsed time.
    Budget budget{meter.now_ns, c.seconds, c.bytes, &meter};
    meter.now_ns += c.elapsed_ns;
    EXPECT_EQ(budget.exceeded(), c.expected) << c.elapsed_ns << " ns of " << c.seconds << " s";
  }
}

TEST(Budget, TheTimeLimitHoldsBackWhatTheClosingWritesTake) {
  // Four writes after the last look, each as slow as the slowest seen, at least 250 ms.
  constexpr std::int64_t kMs = 1'000'000;
  struct Case {
    // A plain function pointer, so the lambdas below may not capture. They can still use kMs
    // because it is a constant expression.
    std::int64_t (*slowest)();
    std::int64_t elapsed_ns;
    std::optional<Code> expected;
    bool room_for_a_second;
  };
  // Of the 3 s limit, four times the slowest write is held back. A slowest of 0 counts as 250 ms,
  // holding back 1 s, so time is up at 2,000 ms; 300 ms holds back 1.2 s, so it is up at 1,800 ms.
  // Without a function nothing is held back, and 2,999 ms still passes.
  const Case cases[] = {
      {[] { return std::int64_t{0}; }, 1'999 * kMs, std::nullopt, false},
      {[] { return std::int64_t{0}; }, 2'000 * kMs, codes::time_budget, false},
      {[] { return std::int64_t{0}; }, 999 * kMs, std::nullopt, true},
      {[] { return 300 * kMs; }, 1'799 * kMs, std::nullopt, false},
      {[] { return 300 * kMs; }, 1'800 * kMs, codes::time_budget, false},
      {[] { return 300 * kMs; }, 799 * kMs, std::nullopt, true},
      {[] { return 300 * kMs; }, 800 * kMs, std::nullopt, false},
      {nullptr, 2'999 * kMs, std::nullopt, false},
  };
  for (const Case& c : cases) {
    FakeMeter meter;
    Budget budget{meter.now_ns, 3, 536'870'912, &meter, c.slowest};
    meter.now_ns += c.elapsed_ns;
    EXPECT_EQ(budget.exceeded(), c.expected) << c.elapsed_ns;
    // Room for a second means that the elapsed time plus 1 s stays below the shortened limit: 799
    // + 1,000 is under 1,800 ms, while 800 + 1,000 reaches it.
    EXPECT_EQ(budget.room(kSecond), c.room_for_a_second) << c.elapsed_ns;
    // The time left is measured to the full limit, without the part held back for the closing
    // writes.
    EXPECT_EQ(budget.left_ns(), 3 * kSecond - c.elapsed_ns);
  }
}

TEST(Budget, ARealProcessExceedsOneMebibyte) {
  // Uses the real meter to show that it reports a size at all. The 60 s keep the time limit, which
  // is tested first, from answering instead.
  Budget budget{clock::system_meter().monotonic_ns(), 60, 1'048'576, &clock::system_meter()};
  EXPECT_EQ(budget.exceeded(), codes::memory_budget);
}

TEST(Ops, OkSetsTheEnvelopeOverThePayload) {
  // The payload brings its own ok and schema_version with other values, and the envelope must win
  // over both.
  EXPECT_EQ(ok({{"ok", false}, {"schema_version", 9}, {"x", 1}}).dump(),
            R"({"ok":true,"schema_version":1,"x":1})");
}

TEST(Ops, PauseAndResumeRewriteTheState) {
  Home home;
  {
    Learner learner = home.learner();
    auto paused = learner.set_paused(true);
    ASSERT_TRUE(paused.ok());
    EXPECT_EQ(paused->dump(), R"({"ok":true,"paused":true,"schema_version":1})");
    auto state = learner.store().state();
    ASSERT_TRUE(state.ok());
    EXPECT_TRUE(state->paused);
    // The lock stays with the learner until it ends.
    EXPECT_EQ(home.learner().set_paused(false).code(), codes::busy);
  }
  // The first learner ended with the scope above and released the run lock, so this one gets it.
  Learner again = home.learner();
  ASSERT_TRUE(again.set_paused(false).ok());
  EXPECT_FALSE(again.store().state()->paused);
}

TEST(Ops, StateChangingCommandsWaitForTheRunLockAndGiveUpBusy) {
  Home home;
  // An flock belongs to the open file description, so this separate open keeps the learner out
  // even though both are in the same process.
  gareum::UniqueFd other(::open((home.paths.state / "run.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(home.learner().set_paused(true).code(), codes::busy);
  // The fake meter records the waiting instead of really sleeping. It is checked before the next
  // command adds its own wait to the sum.
  EXPECT_EQ(home.meter.slept_ns, fsx::kCommandLockWait);
  // The path does not exist, yet the answer is busy: the lock is taken before the path is looked
  // at.
  EXPECT_EQ(home.learner().source_add("/nowhere").code(), codes::busy);
  EXPECT_FALSE(fs::exists(home.paths.state / "state.json"));

  write_file(home.paths.state / "state.json", "{");
  other.reset();
  // With the lock free again, the damaged state is what stops the command. The file keeps its
  // bytes, because rewriting it from defaults would lose whatever could still be recovered.
  EXPECT_EQ(home.learner().set_paused(true).code(), codes::state_corrupt);
  EXPECT_EQ(read_file(home.paths.state / "state.json"), "{");
}

// Rebuilds the expected id: "s-" and the first 16 characters of a hash over path, time and
// generation, joined by tabs. The same path added at another time therefore gets another id.
std::string source_id(std::string_view path, std::int64_t now, std::uint64_t generation) {
  return "s-" + fsx::sha(std::string(path) + "\t" + std::to_string(now) + "\t" + std::to_string(generation))
                    .substr(0, 16);
}

TEST(Sources, AddRegistersFoldersAndFilesByTheirResolvedPath) {
  Home home;
  fs::create_directories(home / "real/docs");
  write_file(home / "real/docs/notes.md", "text");
  fs::create_directory_symlink(home / "real", home / "alias");
  std::string docs = (home / "real/docs").string();

  // A link in a parent folder is followed, and the source is stored under its real path. A link as
  // the last part of the path is refused, as the next test shows.
  auto added = home.learner(100).source_add((home / "alias/docs").string());
  ASSERT_TRUE(added.ok()) << added.code().text;
  EXPECT_EQ(added->dump(), R"({"added":true,"id":")" + source_id(docs, 100, 0) +
                               R"(","kind":"dir","ok":true,"schema_version":1})");
  // The file lies inside a registered folder but has a path of its own, so it becomes a second
  // source. The time before the epoch must survive saving and loading.
  auto file = home.learner(-4).source_add((home / "real/docs/notes.md").string());
  ASSERT_TRUE(file.ok());
  EXPECT_EQ((*file)["kind"], "file");

  // The trailing "/." resolves to the folder already registered, so the reply carries the old id
  // made at time 100, and nothing is added for time 200.
  auto again = home.learner(200).source_add(docs + "/.");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->dump(),
            R"({"added":false,"id":")" + source_id(docs, 100, 0) + R"(","ok":true,"schema_version":1})");

  auto state = home.learner().store().state();
  ASSERT_TRUE(state.ok());
  ASSERT_EQ(state->sources.size(), 2u);
  EXPECT_EQ(state->sources[0].path, docs);
  EXPECT_EQ(state->sources[0].added_at, 100);
  EXPECT_EQ(state->sources[1].path, docs + "/notes.md");
  EXPECT_EQ(state->sources[1].kind, "file");
  EXPECT_EQ(state->sources[1].added_at, -4);
}

TEST(Sources, AddRefusesEveryPathItMayNotRead) {
  Home home;
  fs::create_directories(home / "docs");
  fs::create_directories(home.paths.home / ".claude");
  // The upper-case ending shows that case is ignored when transcripts are recognised. The names
  // ".md" and "notes." have no usable extension: a leading dot makes the first a hidden name, and
  // nothing follows the dot in the second.
  for (const char* name : {"chat.json", "log.JSONL", "notes.pdf", ".md", "notes."})
    write_file(home / "docs" / name, "x");
  // Exactly 1 MiB is still accepted, as the last line of the test checks; one byte more is
  // refused.
  write_file(home / "docs/exact.md", std::string(1'048'576, 'a'));
  write_file(home / "docs/large.md", std::string(1'048'577, 'a'));
  fs::create_symlink(home / "docs/exact.md", home / "docs/link.md");
  // A link to nothing is reported as a link and not as missing, so the link test has to come
  // before the one for existence.
  fs::create_symlink(home / "docs/missing.md", home / "docs/dangling.md");
  // The name has a supported ending, so it is the file type that must be refused. Opening a pipe
  // to read its content could block without a writer.
  ASSERT_EQ(::mkfifo((home / "docs/pipe.md").c_str(), 0600), 0);

  const std::pair<std::string, Code> cases[] = {
      {"", codes::invalid_request},
      {"docs", codes::invalid_request},
      {(home / "docs/none.md").string(), codes::source_missing},
      {(home / "docs/link.md").string(), codes::source_symlink},
      {(home / "docs/dangling.md").string(), codes::source_symlink},
      {"/", codes::source_too_broad},
      {home.paths.home.string(), codes::source_too_broad},
      {(home.paths.home / "Library").string(), codes::source_too_broad},
      {home.root.path().string(), codes::source_too_broad},
      {(home.paths.home / ".claude").string(), codes::source_refused},
      {home.paths.state.string() + "/observations", codes::source_refused},
      {(home / "docs/chat.json").string(), codes::transcript_refused},
      {(home / "docs/log.JSONL").string(), codes::transcript_refused},
      {(home / "docs/notes.pdf").string(), codes::unsupported_type},
      {(home / "docs/.md").string(), codes::unsupported_type},
      {(home / "docs/notes.").string(), codes::unsupported_type},
      {(home / "docs/pipe.md").string(), codes::unsupported_type},
      {(home / "docs/large.md").string(), codes::source_too_large},
  };
  // Each learner is a temporary that ends with its statement and gives back the run lock, so the
  // next path is not answered with busy.
  for (const auto& [path, code] : cases)
    EXPECT_EQ(home.learner().source_add(path).code(), code) << path;
  EXPECT_FALSE(fs::exists(home.paths.state / "state.json"));
  EXPECT_TRUE(home.learner().source_add((home / "docs/exact.md").string()).ok());
}

TEST(Sources, AtMostSixtyFourSourcesYetAKnownPathIsStillAnswered) {
  Home home;
  for (int i = 0; i < 64; ++i) {
    fs::create_directories(home / ("d" + std::to_string(i)));
    ASSERT_TRUE(home.learner().source_add((home / ("d" + std::to_string(i))).string()).ok()) << i;
  }
  fs::create_directories(home / "d64");
  EXPECT_EQ(home.learner().source_add((home / "d64").string()).code(), codes::too_many_sources);
  // A known path is looked up before the limit is tested, so it is answered even when all 64
  // places are taken.
  auto known = home.learner().source_add((home / "d7").string());
  ASSERT_TRUE(known.ok());
  EXPECT_EQ((*known)["added"], false);
}

TEST(Sources, ListCountsDocumentsAndSkippedRecords) {
  Home home;
  fs::create_directories(home / "docs");
  auto added = home.learner(5).source_add((home / "docs").string());
  ASSERT_TRUE(added.ok());
  std::string id = (*added)["id"];
  std::string docs = (home / "docs").string();

  // A source without an observations file is listed with zero counts and is no error.
  auto empty = home.learner().source_list();
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->dump(), R"({"ok":true,"schema_version":1,"sources":[{"added_at":5,"documents":0,"id":")" +
                               id + R"(","kind":"dir","path":")" + docs + R"(","skipped":0}]})");

  // Skipped and expired records both count as skipped: d-1 and d-4 are the two documents, d-2 and
  // d-3 the two skipped ones.
  write_file(
      home.paths.state / "observations" / (id + ".json"),
      R"([{"id":"d-1"},{"id":"d-2","skipped":"transcript"},{"id":"d-3","expired":true},{"id":"d-4"}])");
  auto listed = home.learner().source_list();
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ((*listed)["sources"][0]["documents"], 2);
  EXPECT_EQ((*listed)["sources"][0]["skipped"], 2);

  write_file(home.paths.state / "state.json", "{");
  EXPECT_EQ(home.learner().source_list().code(), codes::state_corrupt);
}

TEST(Status, AFreshFolderReportsNothingYetAndWritesNothing) {
  Home home;
  auto status = home.learner().status();
  ASSERT_TRUE(status.ok());
  // A missing file reads as its empty default. The dump is compared as text, so the key order and
  // the nulls for unset values are fixed too.
  EXPECT_EQ(
      status->dump(),
      R"({"asset":null,"block_pending":false,"candidates":{"dev_ok":0,"pending":0,"registered":0,"rejected":0},)"
      R"("deletion_generation":0,"incomplete":{"at":null,"attention":false,"count":0,"reason":""},)"
      R"("labels":{"days":0,"eligible":0,"en":0,"g_total":0,"keep":0,"ko":0,"minimums_met":false,)"
      R"("mismatched":0,"pending_cases":0,"recheck_due":0,"recheck_pending":0,"sessions":0,"unknown":0},)"
      R"("last_success":{"daily":null,"weekly":null},"ok":true,"paused":false,"promotion":"none",)"
      R"("restore_versions":[],"schema_version":1,"sources":0,"status":"active"})");
  EXPECT_FALSE(fs::exists(home.paths.state / "state.json"));
}

TEST(Status, ReportsEveryFileItReads) {
  Home home;
  state::State state = state::new_state();
  state.paused = true;
  state.sources = {{"s-0123456789abcdef", "/a", "dir", 0}};
  state.deletion_generation = 4;
  state.last_success = {-10, 20};
  state.incomplete = {3, "time_budget", 30};
  state.promotion = "v5";
  state.active_version = 5;
  state.good_versions = {5, 4};
  // The rejected count in the status comes from this list in the state, not from the candidates
  // file, which holds no rejected one here.
  state.rejected = {"x", "y"};
  state.block_pending = true;
  ASSERT_TRUE(home.learner().store().save_state(state).ok());
  state::Candidate pending;
  pending.status = "pending";
  pending.dev.ok = true;
  state::Candidate stale = pending;
  stale.stale = true;
  state::Candidate registered = pending;
  registered.status = "registered";
  // The stale candidate still counts as pending, which gives three. dev_ok leaves out the stale
  // and the registered one, although both carry a good result, and so gives two.
  ASSERT_TRUE(home.learner().store().save_candidates({pending, stale, registered, pending}).ok());
  ASSERT_TRUE(home.learner()
                  .store()
                  .save_asset({5, 0, 0, {{"keep", "a", {}}, {"keep", "b", {}}}, "reverify", 1})
                  .ok());
  eval::Labels labels;
  labels.cases.resize(2);
  labels.labels = {{"g-1", "a", "", "ko", "s", 3, 0, "none"}};
  ASSERT_TRUE(home.learner().eval().save_labels(labels).ok());

  auto status = home.learner().status();
  ASSERT_TRUE(status.ok());
  // restore_versions lists the good versions without the active one, so {5, 4} with 5 active
  // leaves [4]. Attention is true because the count has reached 3.
  EXPECT_EQ(
      status->dump(),
      R"({"asset":{"entries":2,"verdict":"reverify","version":5},"block_pending":true,)"
      R"("candidates":{"dev_ok":2,"pending":3,"registered":1,"rejected":2},"deletion_generation":4,)"
      R"("incomplete":{"at":30,"attention":true,"count":3,"reason":"time_budget"},)"
      R"("labels":{"days":1,"eligible":1,"en":0,"g_total":1,"keep":0,"ko":1,"minimums_met":false,)"
      R"("mismatched":0,"pending_cases":2,"recheck_due":0,"recheck_pending":0,"sessions":1,"unknown":0},)"
      R"("last_success":{"daily":-10,"weekly":20},"ok":true,"paused":true,"promotion":"v5",)"
      R"("restore_versions":[4],"schema_version":1,"sources":1,"status":"paused"})");

  // One below the count from which attention is raised.
  state.incomplete.count = 2;
  state.active_version = 4;  // its file is missing
  ASSERT_TRUE(home.learner().store().save_state(state).ok());
  status = home.learner().status();
  ASSERT_TRUE(status.ok());
  // A missing version file gives a null asset and not an error, unlike a damaged file. The good
  // versions still come from the state, so 5 is offered now that 4 is active.
  EXPECT_TRUE((*status)["asset"].is_null());
  EXPECT_EQ((*status)["restore_versions"].dump(), "[5]");
  EXPECT_EQ((*status)["incomplete"]["attention"], false);

  state.active_version.reset();
  ASSERT_TRUE(home.learner().store().save_state(state).ok());
  // With no active version nothing is left out of the list.
  EXPECT_EQ((*home.learner().status())["restore_versions"].dump(), "[5,4]");

  // Any damaged file fails the whole command.
  write_file(home.paths.state / "candidates.json", "{");
  EXPECT_EQ(home.learner().status().code(), codes::state_corrupt);
  // Valid JSON of the wrong shape counts as damaged too. The broken candidates file is removed
  // next, so that the labels alone cause the failure.
  write_file(home.paths.state / "eval/labels.json", "[]");
  fs::remove(home.paths.state / "candidates.json");
  EXPECT_EQ(home.learner().status().code(), codes::state_corrupt);
}

}  // namespace
}  // namespace gareum_learn::ops
