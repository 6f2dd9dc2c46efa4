// The evidence collection over fixture trees: filters, caps, unchanged files, budget stops.
#include <sys/stat.h>

#include <gtest/gtest.h>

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

constexpr std::int64_t kNow = 1'700'000'000;
const std::string kSource = "s-00000000000000aa";

// Starts at the meter's present time and allows 120 seconds and 536,870,912 bytes. The tests pass
// a limit by moving the meter, with a jump of 121 seconds or a memory reading one byte higher. The
// budget keeps a pointer to the meter, which must outlive it.
Budget generous(FakeMeter& meter) {
  return {meter.now_ns, 120, 536'870'912, &meter};
}

// Repeats the collection's own rule for ids: "d-" and the first 20 characters of the hash over
// source id, tab and path. The content plays no part, so an edited file keeps its id and its new
// record replaces the old one.
std::string doc_id(const fs::path& path) {
  return "d-" + fsx::sha(kSource + "\t" + path.string()).substr(0, 20);
}

std::vector<state::Source> folder(const fs::path& path) {
  return {{kSource, path.string(), "dir", 0}};
}

// Reads through a new store, so it sees what was saved and not what a learner holds in memory.
// Files added by checkpoints are merged in by the store.
std::map<std::string, state::Doc> observed(Home& home) {
  auto docs = state::Store(home.paths.state).observations(kSource);
  EXPECT_TRUE(docs.ok());
  std::map<std::string, state::Doc> by_id;
  for (const state::Doc& doc : *docs)
    by_id[doc.id] = doc;
  return by_id;
}

// Tells whether a file was replaced, as a file written anew and renamed into place has another
// inode. If stat fails the result is zero, since the struct starts out cleared.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

fs::path observation_file(Home& home) {
  return home.paths.state / "observations" / (kSource + ".json");
}

// A folder with one file of every kind the walk meets.
fs::path fixture_tree(Home& home) {
  fs::path docs = home / "docs";
  write_file(docs / "a.md", "alpha beta\n");
  write_file(docs / "b.txt", "한국 한국\n");
  write_file(docs / ".hidden.md", "hidden words\n");
  write_file(docs / ".git/inside.md", "hidden words\n");
  // This link and the one to the folder below lead to files the walk meets anyway. Following them
  // would count a.md and the files of sub twice.
  fs::create_symlink(docs / "a.md", docs / "link.md");
  write_file(docs / "sub/c.md", "gamma\n");
  fs::create_directory_symlink(docs / "sub", docs / "linked");
  write_file(docs / "chat.json", "{}\n");
  write_file(docs / "notes.pdf", "%PDF\n");
  // One byte over the limit of 1,048,576, and exact.md lies right on it: the first is turned away
  // and the second is taken.
  write_file(docs / "big.md", std::string(1'048'577, 'a'));
  write_file(docs / "exact.md", std::string(1'048'576, 'a'));
  write_file(docs / "gareum-ai-1/prompt.md", "secret prompt\n");
  // A lone 0xE9 byte followed by a line break is not valid UTF-8, so this file passes the walk and
  // fails only once it is read.
  write_file(docs / "sub/bin.md", "caf\xe9\n");
  write_file(docs / "sub/t.md", "{\"role\":\"user\"}\n");
  write_file(docs / "sub/ai.md", "GAREUM-AI-REQUEST words\n");
  // Opening a pipe that has no writer would block the run, so it must be passed over by its type
  // although its name ends in .md.
  EXPECT_EQ(::mkfifo((docs / "pipe.md").c_str(), 0600), 0);
  fs::path deep = docs;
  // One level more than the walk goes down: the file in l12 is still taken and the one in l13 is
  // not.
  for (int level = 1; level <= 13; ++level) {
    deep /= "l" + std::to_string(level);
    write_file(deep / "f.md", "deep\n");
  }
  return docs;
}

TEST(Collect, TheWalkTakesOnlyAdmissibleFilesAndCountsTheRest) {
  Home home;
  fs::path docs = fixture_tree(home);
  auto stats = home.learner(kNow).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(stats.ok()) << stats.code().text;
  EXPECT_EQ(stats->stop, std::nullopt);
  EXPECT_FALSE(stats->truncated);
  EXPECT_EQ(stats->seen, 19u);  // a, b, c, exact, bin, t, ai and l1 … l12
  EXPECT_EQ(stats->read, 19u);
  EXPECT_EQ(stats->unchanged, 0u);
  EXPECT_EQ(stats->removed, 0u);
  // These three files were read and then turned down for their content: ai.md, t.md and bin.md.
  // They are part of the 19, while the files counted from here on were turned away before reading
  // and are not.
  EXPECT_EQ(stats->ai_origin, 1u);
  EXPECT_EQ(stats->transcript_documents, 1u);
  EXPECT_EQ(stats->unreadable, 1u);
  // chat.json, which the walk sets aside unread. The counter for transcript documents is a
  // separate one, for t.md, whose text gave it away.
  EXPECT_EQ(stats->transcript_files, 1u);
  EXPECT_EQ(stats->unsupported, 1u);
  EXPECT_EQ(stats->too_large, 1u);
  EXPECT_EQ(stats->refused_folders, 1u);
  EXPECT_EQ(stats->links, 2u);

  std::map<std::string, state::Doc> docs_by_id = observed(home);
  // Files that were read and turned down have a record too. It keeps the reason and the content
  // hash but no words, so the next run can recognise the file without reading it again.
  ASSERT_EQ(docs_by_id.size(), 19u);
  const state::Doc& a = docs_by_id.at(doc_id(docs / "a.md"));
  EXPECT_EQ(a.words, (std::map<std::string, std::uint32_t>{{"alpha", 1}, {"beta", 1}}));
  EXPECT_EQ(a.content, fsx::sha("alpha beta\n"));
  EXPECT_EQ(a.size, 11u);
  EXPECT_EQ(a.observed_at, kNow);
  EXPECT_EQ(a.inode, inode_of(docs / "a.md"));
  // The record's time is the file's modification time cut to whole seconds, while observed_at is
  // the time of the run.
  EXPECT_EQ(a.time, static_cast<std::int64_t>(a.mtime_ns / 1'000'000'000));
  EXPECT_EQ(docs_by_id.at(doc_id(docs / "b.txt")).words, (std::map<std::string, std::uint32_t>{{"한국", 2}}));
  EXPECT_EQ(docs_by_id.at(doc_id(docs / "sub/bin.md")).skipped, "not_utf8");
  EXPECT_EQ(docs_by_id.at(doc_id(docs / "sub/bin.md")).content, fsx::sha("caf\xe9\n"));
  EXPECT_EQ(docs_by_id.at(doc_id(docs / "sub/t.md")).skipped, "transcript");
  EXPECT_EQ(docs_by_id.at(doc_id(docs / "sub/ai.md")).skipped, "ai_origin");
  EXPECT_TRUE(docs_by_id.at(doc_id(docs / "sub/ai.md")).words.empty());
  EXPECT_EQ(docs_by_id.count(doc_id(docs / "l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/l11/l12/f.md")), 1u);
  EXPECT_EQ(docs_by_id.count(doc_id(docs / "l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/l11/l12/l13/f.md")), 0u);

  // The file holds the records in order of their ids.
  std::string previous;
  auto stored = state::Store(home.paths.state).observations(kSource);
  ASSERT_TRUE(stored.ok());
  for (const state::Doc& doc : *stored) {
    // Strictly ascending, which also rules out two records with one id. The empty start value
    // sorts before every id.
    EXPECT_LT(previous, doc.id);
    previous = doc.id;
  }
}

TEST(Collect, UnchangedFilesAreNotReadAgainAndChangesReplaceTheirRecords) {
  Home home;
  fs::path docs = home / "docs";
  write_file(docs / "a.md", "alpha beta\n");
  write_file(docs / "b.md", "gamma\n");
  write_file(docs / "c.md", "delta\n");
  ASSERT_TRUE(home.learner(kNow).collect(folder(docs), generous(home.meter)).ok());
  // Remembered so that the second run can be shown to leave the file alone instead of writing the
  // same content again.
  ino_t written = inode_of(observation_file(home));

  auto second = home.learner(kNow + 60).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->seen, 3u);
  EXPECT_EQ(second->unchanged, 3u);
  EXPECT_EQ(second->read, 0u);
  EXPECT_EQ(inode_of(observation_file(home)), written);  // not rewritten

  write_file(docs / "a.md", "omega omega\n");
  // Moves the modification time on by five seconds, so that the change doesn't depend on how
  // finely the file system keeps time.
  fs::last_write_time(docs / "a.md", fs::last_write_time(docs / "a.md") + std::chrono::seconds(5));
  fs::remove(docs / "c.md");
  auto third = home.learner(kNow + 120).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(third.ok());
  // Of the three known files a.md is read again, b.md is unchanged and c.md is gone, one for each
  // counter.
  EXPECT_EQ(third->read, 1u);
  EXPECT_EQ(third->unchanged, 1u);
  EXPECT_EQ(third->removed, 1u);
  std::map<std::string, state::Doc> now = observed(home);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now.at(doc_id(docs / "a.md")).words, (std::map<std::string, std::uint32_t>{{"omega", 2}}));
  EXPECT_EQ(now.at(doc_id(docs / "a.md")).observed_at, kNow + 120);
  // b.md was last read in the first run. Finding it unchanged doesn't renew its observed_at.
  EXPECT_EQ(now.at(doc_id(docs / "b.md")).observed_at, kNow);
}

TEST(Collect, ASkippedOrExpiredRecordStaysWhileItsFileIsUnchanged) {
  Home home;
  fs::path docs = home / "docs";
  write_file(docs / "a.md", "alpha\n");
  ASSERT_TRUE(home.learner(kNow).collect(folder(docs), generous(home.meter)).ok());
  std::vector<state::Doc> records = *state::Store(home.paths.state).observations(kSource);
  // Changes the stored record by hand and leaves size, time and inode as they were, so it still
  // matches the file on disk.
  records[0].expired = true;
  records[0].words.clear();
  ASSERT_TRUE(state::Store(home.paths.state).save_observations(kSource, records).ok());

  auto again = home.learner(kNow + 60).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(again.ok());
  // The match with the file decides, not whether the record has words. Otherwise an expired record
  // would be filled again on the next run.
  EXPECT_EQ(again->unchanged, 1u);
  EXPECT_TRUE(observed(home).at(doc_id(docs / "a.md")).expired);
}

TEST(Collect, ASourceThatVanishedTurnedIntoALinkOrIsRefusedLosesItsObservations) {
  Home home;
  fs::path docs = home / "docs";
  write_file(docs / "a.md", "alpha\n");
  write_file(docs / "b.md", "beta\n");
  ASSERT_TRUE(home.learner(kNow).collect(folder(docs), generous(home.meter)).ok());

  // The application's data folder moved inside the source: its root is refused on this run.
  Paths moved = home.paths;
  moved.app_data = docs / "appdata";
  Learner refusing(moved, kNow, home.meter);
  auto refused = refusing.collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->seen, 0u);
  // Both records go because their files are no longer admissible, even though they are still on
  // disk. The observation file stays behind as an empty list and isn't deleted.
  EXPECT_EQ(refused->removed, 2u);
  EXPECT_EQ(read_file(observation_file(home)), "[]");

  // Fills the observations again, so that the next case has two records to lose.
  ASSERT_TRUE(home.learner(kNow).collect(folder(docs), generous(home.meter)).ok());
  fs::rename(docs, home / "moved");
  // The source's path still leads to the same two files, but now through a link. A linked root is
  // counted as a link and not entered.
  fs::create_directory_symlink(home / "moved", docs);
  auto linked = home.learner(kNow).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(linked.ok());
  EXPECT_EQ(linked->links, 1u);
  EXPECT_EQ(linked->removed, 2u);
  EXPECT_EQ(read_file(observation_file(home)), "[]");
}

TEST(Collect, AFileSourceIsReadWithoutTheWalksSizeFilter) {
  Home home;
  write_file(home / "big.md", std::string(1'048'577, 'a'));
  write_file(home / "small.txt", "alpha\n");
  // Three file sources: one that is a byte over the walk's limit, a normal one and one that
  // doesn't exist.
  std::vector<state::Source> sources = {{kSource, (home / "big.md").string(), "file", 0},
                                        {"s-00000000000000bb", (home / "small.txt").string(), "file", 0},
                                        {"s-00000000000000cc", (home / "gone.md").string(), "file", 0}};
  auto stats = home.learner(kNow).collect(sources, generous(home.meter));
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->seen, 2u);
  EXPECT_EQ(stats->unreadable, 1u);
  // The size isn't counted as it is in a folder. The file is seen, the read fails, and its record
  // says "unreadable" with no content hash.
  EXPECT_EQ(stats->too_large, 0u);
  EXPECT_EQ(observed(home).at(doc_id(home / "big.md")).skipped, "unreadable");
  EXPECT_EQ(observed(home).at(doc_id(home / "big.md")).content, "");
  // A file that isn't there is not seen and leaves no observation file for its source.
  EXPECT_FALSE(fs::exists(home.paths.state / "observations/s-00000000000000cc.json"));
}

TEST(Collect, AFolderSourceTakesAtMostFiveThousandFiles) {
  Home home;
  fs::path docs = home / "docs";
  fs::create_directories(docs);
  // Makes 5001 files, one more than a folder may give. The names are padded to four digits, so
  // f5000 sorts last and is the one left out.
  for (int i = 0; i <= 5000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    write_file(docs / name, "");
  }
  auto stats = home.learner(kNow).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(stats.ok());
  EXPECT_TRUE(stats->truncated);
  EXPECT_EQ(stats->seen, 5000u);
  EXPECT_EQ(observed(home).count(doc_id(docs / "f5000.txt")), 0u);
}

TEST(Collect, ASourceTakesNoMoreRecordsThanItsFileCanHold) {
  Home home;
  fs::path docs = home / "docs";
  for (int i = 0; i < 20; ++i)
    write_file(docs / ("f" + std::to_string(1000 + i) + ".md"), "word number " + std::to_string(i) + "\n");
  ASSERT_TRUE(home.learner(kNow).collect(folder(docs), generous(home.meter)).ok());
  auto all = state::Store(home.paths.state).observations(kSource);
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 20u);
  // Works out a bound that holds eight records: one byte to begin with, and the serialized size of
  // each record. The last check of every pass holds the written file to it.
  std::uint64_t eight = 1;
  for (std::size_t i = 0; i < 8; ++i)
    eight += state::serialized_size((*all)[i]);
  // The first run stored all twenty records. Without this the first pass would find them unchanged
  // and read nothing.
  ASSERT_TRUE(state::Store(home.paths.state).remove_observations(kSource).ok());

  for (int pass = 0; pass < 2; ++pass) {
    Learner learner = home.learner(kNow);
    // The bound belongs to the learner object and is not stored, so each pass has to set it again.
    learner.bound_observations(eight);
    auto stats = learner.collect(folder(docs), generous(home.meter));
    ASSERT_TRUE(stats.ok());
    EXPECT_TRUE(stats->truncated);
    // The walk lists all twenty files before the bound comes into play, so seen is not cut down to
    // eight.
    EXPECT_EQ(stats->seen, 20u);
    // Neither the record that did not fit nor the files after it are taken.
    EXPECT_EQ(stats->read, pass == 0 ? 8u : 0u);
    // The second pass knows the first eight again and stops at the same place, so a full source
    // doesn't read more files on each run.
    EXPECT_EQ(stats->unchanged, pass == 0 ? 0u : 8u);
    // Files left out for lack of room are not taken for deleted ones.
    EXPECT_EQ(stats->removed, 0u);
    EXPECT_EQ(observed(home).size(), 8u);
    EXPECT_LE(fs::file_size(observation_file(home)), eight);
  }
}

TEST(Collect, ABudgetStopSavesTheWorkAndTheNextCollectionGoesOn) {
  Home home;
  fs::path docs = home / "docs";
  for (int i = 0; i < 120; ++i)
    write_file(docs / ("f" + std::to_string(1000 + i) + ".md"), "word\n");
  int checks = 0;
  std::size_t at_checkpoint = 0;
  // The meter calls this whenever it is read, which happens once after each document. Looking at
  // the store at check 51 therefore shows what the checkpoint after 50 documents had saved.
  home.meter.on_read = [&](FakeMeter& meter) {
    ++checks;
    if (checks == 51)
      at_checkpoint = observed(home).size();
    if (checks == 75)
      meter.now_ns += 121'000'000'000;
  };
  auto first = home.learner(kNow).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->stop, codes::time_budget);
  // The clock jumps at check 75, after document 75 has been read, so that document still counts
  // and is saved with the rest.
  EXPECT_EQ(first->read, 75u);
  EXPECT_EQ(at_checkpoint, 50u);
  EXPECT_EQ(observed(home).size(), 75u);

  home.meter.on_read = nullptr;
  // The new budget starts at the meter's present time, so the jump of 121 seconds doesn't count
  // against it. The 75 saved documents are unchanged and the other 45 are read.
  auto second = home.learner(kNow + 60).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->stop, std::nullopt);
  EXPECT_EQ(second->unchanged, 75u);
  EXPECT_EQ(second->read, 45u);
  EXPECT_EQ(observed(home).size(), 120u);

  // A later source is left alone by a stop in an earlier one.
  write_file(home / "later/x.md", "later\n");
  std::vector<state::Source> sources = folder(docs);
  sources.push_back({"s-00000000000000bb", (home / "later").string(), "dir", 0});
  write_file(docs / "new.md", "fresh\n");
  // One byte over the limit from the very start. The budget is looked at only after a document has
  // been read, so new.md still gets its record before the run stops.
  home.meter.rss = 536'870'913;
  auto third = home.learner(kNow).collect(sources, generous(home.meter));
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->stop, codes::memory_budget);
  EXPECT_EQ(third->read, 1u);
  // The 120 records from before stay and new.md adds one. A stop doesn't drop what the run did not
  // get to.
  EXPECT_EQ(observed(home).size(), 121u);
  EXPECT_FALSE(fs::exists(home.paths.state / "observations/s-00000000000000bb.json"));
}

// The files beside the source's own that the collection adds: observations/<id>.<n>.json.
std::vector<fs::path> added_files(Home& home) {
  std::vector<fs::path> added;
  for (const auto& entry : fs::directory_iterator(home.paths.state / "observations")) {
    std::string name = entry.path().filename().string();
    // The dot after the id keeps out files of another source whose id merely begins the same way.
    if (name.starts_with(kSource + ".") && name != kSource + ".json")
      added.push_back(entry.path());
  }
  // A directory is listed in no fixed order. Sorting puts the file of the earlier checkpoint
  // first, which the test relies on when it expects 50 records and then 5.
  std::sort(added.begin(), added.end());
  return added;
}

TEST(Collect, CheckpointsWriteWhatChangedAndTheEndOfAPassFoldsItIn) {
  Home home;
  fs::path docs = home / "docs";
  for (int i = 0; i < 300; ++i)
    write_file(docs / ("f" + std::to_string(1000 + i) + ".md"), "word number\n");
  ASSERT_TRUE(home.learner(kNow).collect(folder(docs), generous(home.meter)).ok());
  const std::string whole = read_file(observation_file(home));
  // With 300 documents there were checkpoints on the way, yet a finished pass leaves one file
  // only.
  EXPECT_TRUE(added_files(home).empty());

  // Changes the first 180 files, f1000 to f1179. The new text has 14 bytes against 12, so the size
  // differs even if the timestamp doesn't.
  for (int i = 0; i < 180; ++i)
    write_file(docs / ("f" + std::to_string(1000 + i) + ".md"), "changed words\n");
  int checks = 0;
  home.meter.on_read = [&](FakeMeter& meter) {
    // Stops five documents after the checkpoint at 50, so that the stop has something of its own
    // to write.
    if (++checks == 55)
      meter.now_ns += 121'000'000'000;
  };
  auto stopped = home.learner(kNow + 60).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(stopped.ok());
  EXPECT_EQ(stopped->stop, codes::time_budget);
  EXPECT_EQ(stopped->read, 55u);
  // The checkpoint after 50 documents and the stop wrote those documents alone.
  EXPECT_EQ(read_file(observation_file(home)), whole);
  std::vector<fs::path> added = added_files(home);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(state::parse_observations(read_file(added[0]))->size(), 50u);
  EXPECT_EQ(state::parse_observations(read_file(added[1]))->size(), 5u);
  // A record from an added file takes the place of the one with the same id in the main file, so
  // there are still 300. f1054 is the 55th document and has the new words, while f1055 was not
  // reached and keeps the old ones.
  std::map<std::string, state::Doc> merged = observed(home);
  ASSERT_EQ(merged.size(), 300u);
  EXPECT_EQ(merged.at(doc_id(docs / "f1054.md")).words,
            (std::map<std::string, std::uint32_t>{{"changed", 1}, {"words", 1}}));
  EXPECT_EQ(merged.at(doc_id(docs / "f1055.md")).words.count("number"), 1u);

  // Once the added records come to half the file, the end of the pass writes one file again.
  home.meter.on_read = nullptr;
  auto finished = home.learner(kNow + 120).collect(folder(docs), generous(home.meter));
  ASSERT_TRUE(finished.ok());
  // 180 changed files less the 55 already read. Now 180 of 300 records have been added, more than
  // half, so the pass folds them in.
  EXPECT_EQ(finished->read, 125u);
  EXPECT_TRUE(added_files(home).empty());
  auto folded = state::parse_observations(read_file(observation_file(home)));
  ASSERT_TRUE(folded.ok());
  ASSERT_EQ(folded->size(), 300u);
  // A record still dated kNow comes from the first run and has the old word. One observed later
  // must have lost it, so this catches a fold that lets an old record win.
  for (const state::Doc& doc : *folded)
    EXPECT_EQ(doc.words.count("number"), doc.observed_at == kNow ? 1u : 0u) << doc.id;
}

TEST(Collect, AnUnreadableObservationFileFailsTheCollection) {
  Home home;
  write_file(home / "docs/a.md", "alpha\n");
  // Valid JSON, but the id is a number where a string belongs.
  write_file(observation_file(home), "[{\"id\":1}]");
  auto stats = home.learner(kNow).collect(folder(home / "docs"), generous(home.meter));
  ASSERT_FALSE(stats.ok());
  EXPECT_EQ(stats.code(), codes::state_corrupt);
  // The broken file is left as it was and not replaced by a new collection, so nothing in it is
  // lost.
  EXPECT_EQ(read_file(observation_file(home)), "[{\"id\":1}]");
}

}  // namespace
}  // namespace gareum_learn::ops
