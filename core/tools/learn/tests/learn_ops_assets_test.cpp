// Asset versions at work: allowed entries, the block synchronisation, restore, pruning, and
// forgetting a source across its files.
#include <gtest/gtest.h>

#include "asset.h"
#include "eval.h"
#include "learn_fixture.h"
#include "ops.h"
#include "replay.h"
#include "state.h"

namespace gareum_learn::ops {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::write_file;
using testing::Home;
using testing::LockHolder;
using testing::WriteBlocker;

// Learner's operations run against files under a test home, and each test compares the returned
// reply with what is then on disk: the state, the numbered assets, the candidates, the
// observations and the marked block in dictionary.txt. An entry reaches the block only while a
// registered source that was never forgotten backs it. The fixtures write a starting state through
// the store, then call sync_block, restore or source_forget. Held locks and blocked or damaged
// files show which steps come before a failure and what a repeated call completes.
const std::string kA = "s-aaaaaaaaaaaaaaaa";
const std::string kB = "s-bbbbbbbbbbbbbbbb";
// Listed as forgotten from the start, so entries that rest on it alone must drop out.
const std::string kGone = "s-cccccccccccccccc";

// Compared byte for byte with the dictionary, so each line passed in has to end with its own
// newline.
std::string block(std::string_view lines) {
  return "# BEGIN GAREUM LEARNING v1\n" + std::string(lines) + "# END GAREUM LEARNING v1\n";
}

// Shared by the restore and forget fixtures below. home is declared before store because members
// are initialised in that order and store takes its path from home.
class Assets : public ::testing::Test {
 protected:
  state::State with_sources() {
    state::State state = state::new_state();
    state.sources = {{kA, "/a", "dir", 0}, {kB, "/b", "dir", 0}};
    state.forgotten = {kGone};
    // One source is already forgotten, so the generation starts at 1 and the next forgetting makes
    // it 2.
    state.deletion_generation = 1;
    return state;
  }
  // A failed ASSERT leaves only this helper; the test is marked failed but runs on.
  void save(const state::State& state) { ASSERT_TRUE(store.save_state(state).ok()); }
  void save(const asset::Asset& asset) { ASSERT_TRUE(store.save_asset(asset).ok()); }
  state::State state() { return *store.state(); }
  // Both levels are dereferenced unchecked, so the version must exist and be readable.
  asset::Asset asset(std::uint64_t version) { return **store.asset(version); }
  std::string dictionary() { return read_file(home.paths.app_data / "dictionary.txt"); }

  Home home;
  state::Store store{home.paths.state};
};

TEST_F(Assets, OnlyRegisteredSourcesThatWereNeverForgottenBackAnEntry) {
  state::State state = with_sources();
  state.sources.push_back({kGone, "/c", "dir", 0});  // registered again, yet forgotten once
  // Sources are filtered one by one: the unknown id goes, while the repeated kA stays twice. An
  // entry left without sources, or that never had one, is dropped.
  std::vector<asset::Entry> entries = {{"keep", "a", {kA, "s-unknown", kA}},
                                       {"keep", "gone", {kGone}},
                                       {"convert", "b", {kGone, kB}},
                                       {"keep", "none", {}}};
  EXPECT_EQ(Learner::allowed(state, entries),
            (std::vector<asset::Entry>{{"keep", "a", {kA, kA}}, {"convert", "b", {kB}}}));
  EXPECT_TRUE(Learner::allowed(state::new_state(), entries).empty());
}

TEST_F(Assets, SyncBlockWritesTheAllowedEntriesAndKeepsThePendingFlag) {
  state::State state = with_sources();
  state.active_version = 2;
  save(state);
  asset::Asset active{2, 0, 1, {{"keep", "a", {kA}}, {"keep", "gone", {kGone}}}, "verified", 1};
  save(active);
  std::string stored = read_file(asset::asset_path(home.paths.state, 2));

  auto written = home.learner().sync_block(state);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, "written");
  EXPECT_EQ(dictionary(), block("keep\ta\n"));
  // The entry backed by kGone is left out of the block only; syncing does not rewrite the asset
  // file.
  EXPECT_EQ(read_file(asset::asset_path(home.paths.state, 2)), stored);
  EXPECT_EQ(*home.learner().sync_block(state), "unchanged");

  std::string state_bytes = read_file(home.paths.state / "state.json");
  {
    LockHolder application(home.paths.app_data / ".dictionary.lock");
    ASSERT_TRUE(application.held());
    // The block is already up to date, yet the held lock still gives dictionary_busy. It comes
    // back as a value and not as an error, and the wish to write is kept as block_pending both in
    // the caller's state and on disk.
    EXPECT_EQ(*home.learner().sync_block(state), "dictionary_busy");
    EXPECT_TRUE(state.block_pending);
    // The local variable hides the method of the same name, hence this->.
    EXPECT_TRUE(this->state().block_pending);
    state_bytes = read_file(home.paths.state / "state.json");
    EXPECT_EQ(*home.learner().sync_block(state), "dictionary_busy");
    EXPECT_EQ(read_file(home.paths.state / "state.json"), state_bytes);  // not written again
  }
  // Without an active version the whole block goes, markers included, and the successful write
  // clears the pending flag.
  state.active_version.reset();
  EXPECT_EQ(*home.learner().sync_block(state), "written");
  EXPECT_EQ(dictionary(), "");
  EXPECT_FALSE(this->state().block_pending);

  state.active_version = 9;  // its file is missing: no entries
  EXPECT_EQ(*home.learner().sync_block(state), "unchanged");
  // A missing asset counts as having no entries, but one that cannot be parsed is an error.
  write_file(asset::asset_path(home.paths.state, 9), "[");
  EXPECT_EQ(home.learner().sync_block(state).code(), codes::state_corrupt);
}

class Restore : public Assets {
 protected:
  // The pending flag and the last judgement are set so that the test can see restore clear them.
  // Version 4 mixes three cases: an entry that loses one of two sources, one that loses its only
  // source, and one that loses nothing.
  void SetUp() override {
    state::State state = with_sources();
    state.active_version = 5;
    state.good_versions = {5, 4};
    state.promotion = "v5";
    state.block_pending = true;
    state.last_judged = state::Judged{"c", "l"};
    save(state);
    save(asset::Asset{5, 0, 1, {{"keep", "five", {kA}}}, "verified", 2});
    save(asset::Asset{4,
                      0,
                      0,
                      {{"keep", "four", {kA, kGone}}, {"keep", "gone", {kGone}}, {"convert", "x", {kB}}},
                      "verified",
                      1});
  }
};

TEST_F(Restore, GoesBackAndForthBetweenTheGoodVersions) {
  // Without a number, restore takes the good version that is not active. Both stay in
  // good_versions, so a second call returns to 5.
  auto back = home.learner().restore(std::nullopt);
  ASSERT_TRUE(back.ok()) << back.code().text;
  EXPECT_EQ(
      back->dump(),
      R"({"entries":2,"entries_filtered":1,"ok":true,"schema_version":1,"verdict":"invalidated","version":4})");
  // The block comes out sorted by line, convert before keep, while the asset keeps its own order
  // of entries.
  EXPECT_EQ(dictionary(), block("convert\tx\nkeep\tfour\n"));
  asset::Asset four = asset(4);
  EXPECT_EQ(four.entries, (std::vector<asset::Entry>{{"keep", "four", {kA}}, {"convert", "x", {kB}}}));
  // The rewritten asset takes on the state's deletion_generation, 1.
  EXPECT_EQ(four.generation, 1u);
  // Dropping an entry changes what was judged, so the verdict no longer stands; version 5 loses
  // nothing and stays verified.
  EXPECT_EQ(four.verdict, "invalidated");
  state::State after = state();
  EXPECT_EQ(after.active_version, 4u);
  EXPECT_EQ(after.promotion, "v4");
  EXPECT_FALSE(after.block_pending);
  EXPECT_FALSE(after.last_judged);
  EXPECT_EQ(after.good_versions, (std::vector<std::uint64_t>{5, 4}));

  auto forth = home.learner().restore(std::nullopt);
  ASSERT_TRUE(forth.ok());
  EXPECT_EQ(
      forth->dump(),
      R"({"entries":1,"entries_filtered":0,"ok":true,"schema_version":1,"verdict":"verified","version":5})");
  EXPECT_EQ(dictionary(), block("keep\tfive\n"));

  // Asked by number, the active version itself is written again.
  write_file(home.paths.app_data / "dictionary.txt", "keep\tmine\n");
  ASSERT_TRUE(home.learner().restore(5).ok());
  EXPECT_EQ(dictionary(), "keep\tmine\n" + block("keep\tfive\n"));
}

TEST_F(Restore, AnEntryThatOnlyLostSourcesKeepsTheVerdict) {
  // Losing one of two sources removes no entry, so entries_filtered is 0 and even the verdict
  // retired is kept. The source list and the generation are still brought up to date.
  save(asset::Asset{4, 0, 0, {{"keep", "four", {kA, kGone}}}, "retired", 1});
  auto restored = home.learner().restore(4);
  ASSERT_TRUE(restored.ok());
  EXPECT_EQ((*restored)["verdict"], "retired");
  EXPECT_EQ((*restored)["entries_filtered"], 0);
  EXPECT_EQ(asset(4).entries[0].sources, std::vector<std::string>{kA});
  EXPECT_EQ(asset(4).generation, 1u);
}

TEST_F(Restore, RefusalsChangeNoFile) {
  std::string state_bytes = read_file(home.paths.state / "state.json");
  std::string four = read_file(asset::asset_path(home.paths.state, 4));
  EXPECT_EQ(home.learner().restore(3).code(), codes::not_found);
  {
    LockHolder application(home.paths.app_data / ".dictionary.lock");
    ASSERT_TRUE(application.held());
    // Here a held lock is an error, unlike in sync_block, and neither the state nor the asset may
    // have changed by then.
    EXPECT_EQ(home.learner().restore(std::nullopt).code(), codes::dictionary_busy);
  }
  EXPECT_EQ(read_file(home.paths.state / "state.json"), state_bytes);
  EXPECT_EQ(read_file(asset::asset_path(home.paths.state, 4)), four);
  EXPECT_FALSE(fs::exists(home.paths.app_data / "dictionary.txt"));

  fs::remove(asset::asset_path(home.paths.state, 4));
  EXPECT_EQ(home.learner().restore(std::nullopt).code(), codes::not_found);
  state::State only = state();
  // With 5 as the only good version and also the active one, there is nothing to go back to.
  only.good_versions = {5};
  save(only);
  EXPECT_EQ(home.learner().restore(std::nullopt).code(), codes::not_found);
  only.good_versions.clear();
  save(only);
  // Even the active version is refused by number once it is not among the good ones.
  EXPECT_EQ(home.learner().restore(5).code(), codes::not_found);
}

TEST_F(Assets, PruningListsTheVersionsNeitherActiveNorGood) {
  // A missing folder gives an empty list and not an error.
  EXPECT_TRUE(Learner::old_assets(home / "no state", state::new_state()).empty());
  // Only the name counts: "+2" reads as 2, while an empty number, "-3", "3a" and 2^64, which does
  // not fit in 64 bits, are passed over.
  for (const char* name : {"asset-3.json", "asset-4.json", "asset-5.json", "asset-+2.json", "asset-.json",
                           "asset--3.json", "asset-3a.json", "notes.txt", "asset-18446744073709551616.json"})
    write_file(home.paths.state / "assets" / name, "{}");
  // A folder with a matching name is listed too, as 9 below.
  fs::create_directory(home.paths.state / "assets/asset-9.json");
  state::State state = state::new_state();
  state.active_version = 5;
  state.good_versions = {5, 4};
  // Ascending, whatever order the file system gives the names in.
  EXPECT_EQ(Learner::old_assets(home.paths.state, state), (std::vector<std::uint64_t>{2, 3, 9}));
}

class Forget : public Assets {
 protected:
  void SetUp() override {
    state::State state = with_sources();
    state.active_version = 3;
    state.good_versions = {3, 2};
    state.last_judged = state::Judged{"c", "l"};
    save(state);
    ASSERT_TRUE(store.save_observations(kA, std::vector<state::Doc>(3)).ok());

    // Three candidates for three outcomes: c-shared also has support from kB and stays, c-only
    // rests on kA and goes, c-none has no support to lose and is left alone.
    state::Candidate shared;
    shared.id = "c-shared";
    shared.kind = "keep";
    shared.word = "shared";
    shared.status = "pending";
    shared.examples = 7;
    shared.support = {{kA, 4}, {kB, 2}};
    shared.dev.ok = true;
    state::Candidate only = shared;
    only.id = "c-only";
    only.status = "registered";
    only.support = {{kA, 1}};
    state::Candidate unsupported = shared;
    unsupported.id = "c-none";
    unsupported.support.clear();
    ASSERT_TRUE(store.save_candidates({shared, only, unsupported}).ok());

    save(asset::Asset{3, 0, 1, {{"keep", "a", {kA}}, {"keep", "both", {kA, kB}}}, "verified", 2});
    save(asset::Asset{2, 0, 1, {{"keep", "b", {kB}}}, "verified", 1});
    // Ids run from 1, so seals[1] is the seal with id 2.
    std::vector<eval::Seal> seals(3);
    for (std::uint64_t i = 0; i < 3; ++i)
      seals[i] = {.id = i + 1, .evidence = "valid"};
    ASSERT_TRUE(home.learner().eval().save_seals(seals).ok());
    write_file(home.paths.app_data / "dictionary.txt", "keep\tmine\n" + block("keep\ta\nkeep\tboth\n"));
  }

  // The exact list of forgotten ids and the generation 2 also hold after a repeated call, so
  // forgetting twice neither adds kA again nor raises the generation again.
  void expect_forgotten() {
    state::State after = state();
    EXPECT_EQ(after.sources.size(), 1u);
    EXPECT_EQ(after.sources[0].id, kB);
    EXPECT_EQ(after.forgotten, (std::vector<std::string>{kGone, kA}));
    EXPECT_EQ(after.deletion_generation, 2u);
    EXPECT_FALSE(after.last_judged);
  }
};

TEST_F(Forget, RemovesEverythingLearnedFromTheSource) {
  ASSERT_TRUE(store.add_observations(kA, {state::Doc{}}).ok());
  // What a stopped run decided, a version no restore reaches, and what crashed writers left.
  auto memory = replay::Memory::read(home.paths.app_data);
  auto engine = replay::Engine::new_(*memory, std::nullopt);
  ASSERT_TRUE(engine.ok());
  engine->decide("zkfrk");
  std::vector<const replay::Engine*> engines = {&*engine};
  ASSERT_TRUE(keep_decisions(home.paths.state, engines).ok());
  // Neither active nor good, so the whole file is deleted. Its entry is not counted in
  // asset_entries_removed, which is 1 for the entry "a" of version 3.
  save(asset::Asset{1, 0, 1, {{"keep", "a", {kA}}}, "verified", std::nullopt});
  const fs::path leftovers[] = {home.paths.state / "observations" / ("." + kA + ".json.99.tmp"),
                                home.paths.state / "observations" / ("." + kA + ".2.json.99.tmp"),
                                home.paths.state / ".decided.2.json.99.tmp",
                                home.paths.state / ".candidates.json.99.tmp",
                                home.paths.state / "assets/.asset-3.json.99.tmp"};
  for (const fs::path& leftover : leftovers)
    write_file(leftover, "[]");
  // The unfinished file of another source must stay, while those of the shared files go, since
  // they can hold words from kA.
  const fs::path kept = home.paths.state / "observations" / ("." + kB + ".json.99.tmp");
  write_file(kept, "[]");

  auto forgotten = home.learner().source_forget(kA);
  ASSERT_TRUE(forgotten.ok()) << forgotten.code().text;
  // c-only accounts for two numbers: it is the one candidate removed, and because it was
  // registered it also counts under registered_terms_kept.
  EXPECT_EQ(forgotten->dump(),
            R"({"asset_entries_removed":1,"block":"written","candidates_removed":1,"deletion_generation":2,)"
            R"("forgotten":")" +
                kA + R"(","observations_removed":3,"ok":true,"registered_terms_kept":1,"schema_version":1})");
  expect_forgotten();
  EXPECT_FALSE(state().block_pending);
  EXPECT_FALSE(fs::exists(*store.observation_path(kA)));
  EXPECT_FALSE(fs::exists(home.paths.state / "observations" / (kA + ".1.json")));
  EXPECT_FALSE(fs::exists(home.paths.state / "decided.1.json"));
  EXPECT_FALSE(fs::exists(asset::asset_path(home.paths.state, 1)));
  for (const fs::path& leftover : leftovers)
    EXPECT_FALSE(fs::exists(leftover)) << leftover;
  EXPECT_TRUE(fs::exists(kept));

  std::vector<state::Candidate> candidates = *store.candidates();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].id, "c-shared");
  // Recounted from the support that is left, kB's 2, and not by subtracting 4 from 7.
  EXPECT_EQ(candidates[0].examples, 2u);
  // The development result was reached with examples that are now gone, so the candidate is marked
  // stale and loses its ok.
  EXPECT_TRUE(candidates[0].stale);
  EXPECT_FALSE(candidates[0].dev.ok);
  EXPECT_EQ(candidates[1].id, "c-none");
  EXPECT_FALSE(candidates[1].stale);

  asset::Asset three = asset(3);
  EXPECT_EQ(three.entries, (std::vector<asset::Entry>{{"keep", "both", {kB}}}));
  EXPECT_EQ(three.verdict, "invalidated");
  EXPECT_EQ(three.generation, 2u);
  EXPECT_EQ(asset(2).verdict, "verified");
  std::vector<eval::Seal> seals = *home.learner().eval().seals();
  EXPECT_EQ(seals[0].evidence, "valid");
  EXPECT_EQ(seals[1].evidence, "invalidated");
  EXPECT_EQ(dictionary(), "keep\tmine\n" + block("keep\tboth\n"));

  // An id that was never registered is refused, unlike one already forgotten, which can be
  // forgotten again.
  EXPECT_EQ(home.learner().source_forget("s-dddddddddddddddd").code(), codes::not_found);
}

TEST_F(Forget, AFailureMidwayLeavesASourceThatCanBeForgottenAgain) {
  {
    // The blocked write shows the order of steps: the state and the seals are already written,
    // while the candidates, the assets and the observations are still as before. Recording the
    // forgetting first keeps the source barred from then on, whatever fails later.
    WriteBlocker blocked(home.paths.state / "candidates.json");
    EXPECT_EQ(home.learner().source_forget(kA).code(), codes::state_unavailable);
  }
  expect_forgotten();
  EXPECT_TRUE(state().block_pending);
  EXPECT_EQ((*home.learner().eval().seals())[1].evidence, "invalidated");
  EXPECT_EQ(store.candidates()->size(), 3u);
  EXPECT_EQ(asset(3).entries.size(), 2u);
  EXPECT_TRUE(fs::exists(*store.observation_path(kA)));

  // kA is no longer among the sources, but its place in the forgotten list is enough for the call
  // to finish the remaining work.
  auto finished = home.learner().source_forget(kA);
  ASSERT_TRUE(finished.ok()) << finished.code().text;
  EXPECT_EQ((*finished)["candidates_removed"], 1);
  EXPECT_EQ((*finished)["asset_entries_removed"], 1);
  EXPECT_EQ((*finished)["observations_removed"], 3);
  EXPECT_EQ((*finished)["block"], "written");
  expect_forgotten();  // the generation rose once
  EXPECT_FALSE(state().block_pending);
  EXPECT_EQ(store.candidates()->size(), 2u);
  EXPECT_EQ(dictionary(), "keep\tmine\n" + block("keep\tboth\n"));
  EXPECT_FALSE(fs::exists(*store.observation_path(kA)));
}

TEST_F(Forget, ABlockThatCannotBeWrittenIsAFailureTheUserSees) {
  {
    LockHolder application(home.paths.app_data / ".dictionary.lock");
    ASSERT_TRUE(application.held());
    // The other files are done by now and only the block is missing, so the repeated call finds 0
    // observations to remove and still writes the block.
    EXPECT_EQ(home.learner().source_forget(kA).code(), codes::dictionary_busy);
  }
  expect_forgotten();
  EXPECT_TRUE(state().block_pending);
  EXPECT_EQ(dictionary(), "keep\tmine\n" + block("keep\ta\nkeep\tboth\n"));

  auto again = home.learner().source_forget(kA);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)["block"], "written");
  EXPECT_EQ((*again)["observations_removed"], 0);
  EXPECT_FALSE(state().block_pending);
  EXPECT_EQ(dictionary(), "keep\tmine\n" + block("keep\tboth\n"));
}

TEST_F(Forget, ASourceWhoseRecordsCannotBeReadIsListedAndForgotten) {
  // One file cannot be parsed, the other is a single byte over the size limit; both are reported
  // as state_corrupt.
  for (const std::string& damaged : {std::string("["), std::string(fsx::kStateFileLimit + 1, ' ')}) {
    // Called again so that each round starts with kA registered and all its files in place.
    SetUp();
    write_file(*store.observation_path(kA), damaged);
    ASSERT_TRUE(store.add_observations(kA, {state::Doc{}}).ok());
    auto listed = home.learner().source_list();
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ((*listed)["sources"].size(), 2u);
    EXPECT_EQ((*listed)["sources"][0]["id"], kA);
    // The error stays with its own source, so the list as a whole succeeds and kB is shown as
    // usual.
    EXPECT_EQ((*listed)["sources"][0]["error"], "state_corrupt");
    EXPECT_EQ((*listed)["sources"][0]["documents"], 0);
    EXPECT_FALSE((*listed)["sources"][1].contains("error"));

    auto forgotten = home.learner().source_forget(kA);
    ASSERT_TRUE(forgotten.ok()) << forgotten.code().text;
    // Unreadable records cannot be counted, hence 0, but their files are deleted all the same.
    EXPECT_EQ((*forgotten)["observations_removed"], 0);
    expect_forgotten();
    EXPECT_FALSE(fs::exists(*store.observation_path(kA)));
    EXPECT_FALSE(fs::exists(home.paths.state / "observations" / (kA + ".1.json")));
    EXPECT_EQ((*home.learner().source_list())["sources"].size(), 1u);
    EXPECT_EQ(asset(3).entries, (std::vector<asset::Entry>{{"keep", "both", {kB}}}));
  }
}

TEST_F(Forget, AnUnreadableFileStopsItBeforeAnythingIsWritten) {
  // Version 2 holds nothing from kA, yet it has to be read before the first write. Unlike damaged
  // observations, a damaged asset stops the call, and the source stays registered.
  write_file(asset::asset_path(home.paths.state, 2), "{");
  std::string state_bytes = read_file(home.paths.state / "state.json");
  EXPECT_EQ(home.learner().source_forget(kA).code(), codes::state_corrupt);
  EXPECT_EQ(read_file(home.paths.state / "state.json"), state_bytes);
  EXPECT_TRUE(fs::exists(*store.observation_path(kA)));
  EXPECT_EQ(asset(3).entries.size(), 2u);
}

}  // namespace
}  // namespace gareum_learn::ops
