// Dictionary backups: the backup files, reset and restore with the live blocks kept, validation, and
// the rollback when a write fails half-way.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "clients/dictionary_storage.h"
#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::mode_of;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using Failure = DictionaryStorage::Failure;
using Snapshot = DictionaryStorage::Snapshot;

// The half second shows where precision is kept: the name of a backup drops it, its `created`
// member does not.
constexpr double kMarch5 = 1'709'647'629.5;  // 2024-03-05 14:07:09.5 UTC
constexpr std::string_view kLearning = R"({"Format":2,"Entries":[{"Raw":"dkssud"}]})";
// This block and the next differ only in old and new, so a test can tell whether the block of the
// backup or the one on disk survived.
const std::string kBlock = "# BEGIN GAREUM LEARNING v1\nkeep\told\n# END GAREUM LEARNING v1\n";
const std::string kNewBlock = "# BEGIN GAREUM LEARNING v1\nkeep\tnew\n# END GAREUM LEARNING v1\n";

// Copies the files into the same map type that files() returns, so that the two can be compared
// directly.
std::map<std::string, std::string> plain(const Snapshot& snapshot) {
  return {snapshot.files.begin(), snapshot.files.end()};
}

// Every test starts with all five covered files, one file that is not covered, and a storage on
// the same folder. Tests call the storage, then compare the folder with a copy taken by files()
// beforehand. Members are built in the order declared, so the fakes and the folder have to come
// before the storage.
class DictionaryBackups : public ::testing::Test {
 protected:
  DictionaryBackups() {
    write_file(data_ / "words.json", kLearning);
    write_file(data_ / "keep.txt", "# keep\niPhone\n");
    write_file(data_ / "convert.txt", "# convert\nqwer\n");
    write_file(data_ / "dictionary.txt", "mine\n" + kBlock);
    write_file(data_ / "dictionary-usage.json", R"({"keep:iPhone":{"count":3,"last":700000000}})");
    // Its name is not one of DictionaryStorage::names, so backup, reset and restore have to leave
    // it alone.
    write_file(data_ / "other.txt", "not covered");
    // The storage was built before these files were written, so it has to read the usage counts
    // now.
    storage_.reloadUsage();
  }

  // The five files as they are now; a missing one is absent.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (std::string_view name : DictionaryStorage::names)
      if (fs::exists(data_ / name))
        found[std::string(name)] = read_file(data_ / name);
    return found;
  }

  // Counts every entry of the backup folder. The folder may not exist before the first backup,
  // which counts as zero.
  std::size_t backupCount() const {
    std::error_code ignored;
    if (!fs::exists(storage_.backups()))
      return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(storage_.backups()), {}));
  }

  // A backup file of the test's own making.
  fs::path backupOf(const Snapshot& snapshot, std::string_view name = "chosen.json") {
    // The encoder does not check the contents, which lets tests write snapshots that restore must
    // refuse. The file lies outside the backup folder and so does not add to backupCount().
    write_file(elsewhere_ / name, DictionaryStorage::encodeSnapshot(snapshot));
    return elsewhere_ / name;
  }

  platform::FakeMainQueue queue_{{.now = kMarch5}};
  platform::FakeProcessInfo process_;
  TempFolder home_{"gareum-backups"};
  fs::path data_ = home_ / "Gareum";
  fs::path elsewhere_ = home_ / "Elsewhere";
  DictionaryStorage storage_{data_};
};

TEST_F(DictionaryBackups, ABackupHoldsTheFiveFilesUnderItsTimeAndUUID) {
  // Raises the count from 3 to 4 in memory only. The backup has to save it first, which is why the
  // snapshot below contains 4.
  storage_.record("keep:iPhone", platform::Date{kMarch5});
  auto backup = storage_.backup();
  ASSERT_TRUE(std::holds_alternative<fs::path>(backup));
  const fs::path file = std::get<fs::path>(backup);
  // The time is UTC with dashes for the colons, as 14-07-09, and the eight zeros are the start of
  // the UUID.
  EXPECT_EQ(file, data_ / "Dictionary Backups" / "dictionary-2024-03-05T14-07-09Z-00000000.json");
  EXPECT_EQ(mode_of(storage_.backups()), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_FALSE(storage_.dirty());  // the counts were saved first

  auto decoded = DictionaryStorage::decodeSnapshot(read_file(file));
  ASSERT_TRUE(std::holds_alternative<Snapshot>(decoded));
  const Snapshot& snapshot = std::get<Snapshot>(decoded);
  EXPECT_EQ(snapshot.format, 1);
  EXPECT_EQ(snapshot.created, platform::Date{kMarch5});
  // Compared with the files after the backup, as the usage file was rewritten by it.
  EXPECT_EQ(plain(snapshot), files());
  EXPECT_NE(snapshot.files.at("dictionary-usage.json").find("\"count\":4"), std::string::npos);
  // Base64 with its fill, and dates since 2001.
  EXPECT_NE(read_file(file).find("\"keep.txt\":\"IyBrZWVwCmlQaG9uZQo=\""), std::string::npos);
  // Seconds since 2001 are those since 1970 less 978307200: 1709647629.5 - 978307200 =
  // 731340429.5.
  EXPECT_NE(read_file(file).find("\"created\":731340429.5"), std::string::npos);
}

TEST_F(DictionaryBackups, RestoreWritesTheBackupAndKeepsTheCurrentBlocks) {
  const fs::path first = std::get<fs::path>(storage_.backup());
  const auto before = files();
  // Three files are changed and one is removed, so the restore has to overwrite, create and merge.
  write_file(data_ / "words.json", R"({"Format":2,"Entries":[]})");
  write_file(data_ / "keep.txt", "changed\n");
  fs::remove(data_ / "convert.txt");
  write_file(data_ / "dictionary.txt", "changed mine\n" + kNewBlock);

  queue_.setNow(kMarch5 + 1);  // backups of one second and UUID prefix share a name
  auto safety = storage_.restore(first);
  ASSERT_TRUE(std::holds_alternative<fs::path>(safety));
  auto expected = before;
  // The user's own lines come from the backup, but the learning block is the one on disk now, so
  // what was learned since the backup is not lost.
  expected["dictionary.txt"] = "mine\n" + kNewBlock;
  EXPECT_EQ(files(), expected);
  // The storage's counts in memory are those of the restored file, without a call to reloadUsage()
  // here.
  EXPECT_EQ(storage_.usage().at("keep:iPhone").count, 3u);
  EXPECT_EQ(read_file(data_ / "other.txt"), "not covered");

  // The safety backup holds what the restore replaced, and restoring again changes nothing.
  auto saved = std::get<Snapshot>(DictionaryStorage::decodeSnapshot(read_file(std::get<fs::path>(safety))));
  EXPECT_EQ(saved.files.at("keep.txt"), "changed\n");
  // A file that was missing is left out of the snapshot, not stored as empty, so the two states
  // stay distinct.
  EXPECT_EQ(saved.files.count("convert.txt"), 0u);
  queue_.setNow(kMarch5 + 2);
  ASSERT_TRUE(std::holds_alternative<fs::path>(storage_.restore(first)));
  EXPECT_EQ(files(), expected);
  // The first backup and one safety backup for each of the two restores.
  EXPECT_EQ(backupCount(), 3u);
}

TEST_F(DictionaryBackups, RestoringAnEmptySnapshotRemovesAllButTheLiveBlocks) {
  // A file missing from the snapshot is removed by the restore. Only dictionary.txt stays, cut
  // down to its block; the line "mine" goes.
  ASSERT_TRUE(std::holds_alternative<fs::path>(storage_.restore(backupOf(Snapshot{}))));
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"dictionary.txt", kBlock}}));
  EXPECT_TRUE(storage_.usage().empty());

  // Without a block there is nothing to keep, so this time dictionary.txt is removed as well and
  // not left empty.
  write_file(data_ / "dictionary.txt", "no blocks\n");
  ASSERT_TRUE(std::holds_alternative<fs::path>(storage_.restore(backupOf(Snapshot{}))));
  EXPECT_TRUE(files().empty());
}

TEST_F(DictionaryBackups, ResetRemovesOnlyTheChosenFiles) {
  const auto before = files();
  auto backup = storage_.reset({"dictionary-usage.json"});
  ASSERT_TRUE(std::holds_alternative<fs::path>(backup));
  auto expected = before;
  expected.erase("dictionary-usage.json");
  EXPECT_EQ(files(), expected);
  // The counts in memory have to go with the file, or a later save could write them back.
  EXPECT_TRUE(storage_.usage().empty());
  auto saved = std::get<Snapshot>(DictionaryStorage::decodeSnapshot(read_file(std::get<fs::path>(backup))));
  // The backup holds all five files, not just the one being reset.
  EXPECT_EQ(plain(saved), before);

  auto refused = storage_.reset({"other.txt"});
  ASSERT_TRUE(std::holds_alternative<DictionaryStorage::Error>(refused));
  EXPECT_TRUE(std::get<DictionaryStorage::Error>(refused).is(Failure::invalidBackup));
  // Still the one backup of the first reset: a name that is not covered is refused before a new
  // one is made.
  EXPECT_EQ(backupCount(), 1u);
}

TEST_F(DictionaryBackups, AFailedWriteOfTheThirdFileRollsBack) {
  Snapshot incoming;
  incoming.files = {{"words.json", R"({"Format":1,"Entries":[]})"},
                    {"keep.txt", "new keep\n"},
                    {"convert.txt", "new convert\n"}};
  // The chosen file and `before` are made once for both rounds. That works because the first round
  // ends with every file put back.
  const fs::path chosen = backupOf(incoming);
  const auto before = files();

  for (int failures : {1, 2}) {
    // With 1, only the restore's own write of convert.txt fails and the rollback's write succeeds.
    // With 2, the rollback fails on the same file too.
    int left = failures;
    DictionaryStorage failing(
        data_, [&](const fs::path& path, std::string_view bytes, std::optional<mode_t> mode) {
          // Only convert.txt is hit, and before anything is written, so the file on disk stays
          // whole. Other files go through the real replaceFile.
          if (path.filename() == "convert.txt" && left > 0) {
            --left;
            return std::optional<platform::FileError>(platform::FileError{"write convert.txt", ENOSPC});
          }
          return platform::replaceFile(path, bytes, mode);
        });
    auto outcome = failing.restore(chosen);
    ASSERT_TRUE(std::holds_alternative<DictionaryStorage::Error>(outcome)) << failures;
    const auto& error = std::get<DictionaryStorage::Error>(outcome);
    if (failures == 1) {
      // The rollback put every file back; the write's own error is reported.
      EXPECT_EQ(error.failure, std::nullopt);
      EXPECT_EQ(error.description(), "write convert.txt: No space left on device");
      EXPECT_EQ(files(), before);
    } else {
      EXPECT_TRUE(error.is(Failure::rollbackFailed));
      EXPECT_EQ(error.description(),
                "파일 복구를 끝내지 못했습니다. 사전 백업 폴더의 이전 백업을 보존하세요.");
      EXPECT_EQ(read_file(data_ / "keep.txt"), before.at("keep.txt"));  // rolled back before the failure
    }
  }
}

TEST_F(DictionaryBackups, InvalidSnapshotsChangeNothing) {
  // One byte more than 2 MiB, which is 2097152.
  const std::string tooLarge(2'097'153, 'a');
  struct Case {
    std::string name;
    Snapshot snapshot;
    bool invalidBackup;  // else the parser's or decoder's own error
  } cases[] = {
      {"format 2", Snapshot{2, {}, {}}, true},
      {"unknown file", Snapshot{1, {}, {{"other.txt", "x"}}}, true},
      {"file too large", Snapshot{1, {}, {{"keep.txt", tooLarge}}}, true},
      {"learning format 3", Snapshot{1, {}, {{"words.json", R"({"Format":3,"Entries":[]})"}}}, true},
      {"entries object", Snapshot{1, {}, {{"words.json", R"({"Format":1,"Entries":{}})"}}}, true},
      {"entry no object", Snapshot{1, {}, {{"words.json", R"({"Format":1,"Entries":[1]})"}}}, true},
      {"learning not JSON", Snapshot{1, {}, {{"words.json", "{"}}}, false},
      {"usage not a table", Snapshot{1, {}, {{"dictionary-usage.json", "[]"}}}, false},
      {"list not UTF-8", Snapshot{1, {}, {{"convert.txt", "\xff"}}}, true},
      {"dictionary not UTF-8", Snapshot{1, {}, {{"dictionary.txt", "\xc3"}}}, true},
  };
  const auto before = files();
  // "\xff" can never occur in UTF-8, and "\xc3" starts a two-byte character whose second byte is
  // missing, so both lists fail as text.
  for (const Case& c : cases) {
    auto outcome = storage_.restore(backupOf(c.snapshot));
    ASSERT_TRUE(std::holds_alternative<DictionaryStorage::Error>(outcome)) << c.name;
    const auto& error = std::get<DictionaryStorage::Error>(outcome);
    // Content that parses but breaks a rule is invalidBackup. JSON that cannot be read as expected
    // keeps the error of its parser or decoder.
    EXPECT_EQ(error.is(Failure::invalidBackup), c.invalidBackup) << c.name;
    EXPECT_FALSE(error.description().empty()) << c.name;
    // Checked after every case, so a refused snapshot cannot influence the next one.
    EXPECT_EQ(files(), before) << c.name;
  }
  // A file of exactly the largest size is accepted.
  Snapshot largest{1, {}, {{"keep.txt", std::string(2'097'152, 'a')}}};
  ASSERT_TRUE(std::holds_alternative<fs::path>(storage_.restore(backupOf(largest))));
  EXPECT_EQ(read_file(data_ / "keep.txt").size(), 2'097'152u);
}

TEST_F(DictionaryBackups, ABackupFileOver16MiBIsRefusedUnread) {
  // Padded with a member that readers ignore, to exactly the limit and one byte past it.
  std::string text = DictionaryStorage::encodeSnapshot(Snapshot{1, {}, {{"keep.txt", "padded\n"}}});
  // Takes off the closing brace, so that another member can be added to the object.
  text.pop_back();
  text += ",\"pad\":\"";
  // The 2 leaves room for the closing quote and brace, which bring the file to exactly 16777216
  // bytes.
  const std::string exact = text + std::string(16'777'216 - text.size() - 2, ' ') + "\"}";
  ASSERT_EQ(exact.size(), 16'777'216u);
  write_file(elsewhere_ / "exact.json", exact);
  ASSERT_TRUE(std::holds_alternative<fs::path>(storage_.restore(elsewhere_ / "exact.json")));
  EXPECT_EQ(read_file(data_ / "keep.txt"), "padded\n");

  // Takes off the last two characters and adds them again after one more space, giving 16777217
  // bytes. The JSON is still valid, so only the size can be the reason for the refusal.
  write_file(elsewhere_ / "over.json", exact.substr(0, exact.size() - 2) + " \"}");
  auto over = storage_.restore(elsewhere_ / "over.json");
  ASSERT_TRUE(std::holds_alternative<DictionaryStorage::Error>(over));
  EXPECT_TRUE(std::get<DictionaryStorage::Error>(over).is(Failure::invalidBackup));

  // The `files` member is missing. That is a decoding error and so comes without a Failure value.
  write_file(elsewhere_ / "broken.json", R"({"format":1,"created":0})");
  auto broken = storage_.restore(elsewhere_ / "broken.json");
  ASSERT_TRUE(std::holds_alternative<DictionaryStorage::Error>(broken));
  EXPECT_EQ(std::get<DictionaryStorage::Error>(broken).failure, std::nullopt);
}

TEST_F(DictionaryBackups, ABusyLockStopsResetAndRestoreBeforeAnyBackup) {
  // Holds the lock file in the data folder for the rest of the test, as another user of the
  // dictionary would. Wait::fail returns at once instead of blocking, so the next line has to
  // check that it was obtained.
  platform::FileLock held = platform::FileLock::acquire(
      data_ / ".dictionary.lock", platform::FileLock::Kind::exclusive, platform::FileLock::Wait::fail);
  ASSERT_TRUE(held.locked());
  const auto before = files();
  auto reset = storage_.reset({"keep.txt"});
  auto restore = storage_.restore(backupOf(Snapshot{}));
  ASSERT_TRUE(std::holds_alternative<DictionaryStorage::Error>(reset));
  ASSERT_TRUE(std::holds_alternative<DictionaryStorage::Error>(restore));
  EXPECT_TRUE(std::get<DictionaryStorage::Error>(reset).is(Failure::dictionaryBusy));
  EXPECT_TRUE(std::get<DictionaryStorage::Error>(restore).is(Failure::dictionaryBusy));
  EXPECT_EQ(files(), before);
  // The lock is taken before the safety backup is written, so a refused call leaves no backup
  // behind. The snapshot for the restore lies in the other folder and does not count.
  EXPECT_EQ(backupCount(), 0u);
}

}  // namespace
}  // namespace gareum::app
