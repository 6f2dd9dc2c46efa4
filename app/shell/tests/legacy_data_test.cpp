// Migration from the earlier input method on temporary homes: what the first run copies and skips,
// the marker, the log line, and follow mode with the writers' locks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/dictionary_storage.h"
#include "digest.h"
#include "platform/defaults.h"
#include "platform/defaults_fake.h"
#include "platform/files.h"
#include "platform/logger_fake.h"
#include "platform/process_info_fake.h"
#include "settings/settings.h"
#include "shell/legacy_data.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using platform::PropertyDictionary;
using Words = std::vector<std::string>;

class LegacyDataTest : public ::testing::Test {
 protected:
  LegacyDataTest() { process_.home_ = home_.path().string(); }

  Words migrate(std::optional<PropertyDictionary> settings = std::nullopt) {
    return LegacyData::migrate(support_, store_, settings);
  }
  static std::string line(std::string_view name, std::string_view bytes) {
    return std::string(name) + "\t" + digest::sha256_hex(bytes);
  }
  // Names in the folder that start with ".migrating-".
  static std::size_t staging(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      count += entry.path().filename().string().starts_with(".migrating-");
    return count;
  }

  platform::FakeProcessInfo process_;
  TempFolder home_{"gareum-legacy"};
  fs::path support_ = home_ / "Library" / "Application Support";
  fs::path old_ = support_ / "Dorudez";
  fs::path current_ = support_ / "Gareum";
  fs::path marker_ = current_ / ".migrated-from-dorudez";
  platform::FakeDefaults store_;
};

TEST_F(LegacyDataTest, NothingToMigrateLeavesNoMarker) {
  EXPECT_TRUE(migrate().empty());
  EXPECT_FALSE(fs::exists(current_));

  platform::FakeLogSink log;
  auto replaced = Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>());
  EXPECT_TRUE(
      LegacyData::migrateAtLaunch(platform::Logger("org.gareum.inputmethod.Gareum", "shell")).empty());
  Settings::replaceDefaults(replaced);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(LegacyDataTest, TheFirstRunCopiesWhatIsMissingAndRecordsIt) {
  write_file(old_ / "words.json", R"({"Format":2,"Entries":[]})");
  write_file(old_ / "keep.txt", "theirs\n");
  write_file(old_ / "data" / "inner.txt", "inner");
  write_file(old_ / "BackUps" / "old.json", "{}");
  write_file(old_ / ".migrated-from-dorudez", "not copied");
  write_file(current_ / "keep.txt", "mine\n");
  store_.set("mode", "english");
  PropertyDictionary settings{{"mode", "korean"}, {"sensitivity", "high"}};

  EXPECT_EQ(migrate(settings), (Words{"data", "words.json", "defaults.sensitivity"}));
  EXPECT_EQ(read_file(current_ / "keep.txt"), "mine\n");
  EXPECT_EQ(read_file(current_ / "data" / "inner.txt"), "inner");
  EXPECT_FALSE(fs::exists(current_ / "BackUps"));
  EXPECT_EQ(read_file(marker_), line("words.json", R"({"Format":2,"Entries":[]})"));
  EXPECT_EQ(store_.object("mode"), platform::PropertyValue("english"));
  EXPECT_EQ(store_.object("sensitivity"), platform::PropertyValue("high"));
  EXPECT_EQ(staging(current_), 0u);

  // A run with the marker in place follows; nothing changed, so nothing is copied or rewritten.
  const auto written = fs::last_write_time(marker_);
  EXPECT_TRUE(migrate(PropertyDictionary{{"other", 1}}).empty());
  EXPECT_FALSE(store_.object("other"));
  EXPECT_EQ(fs::last_write_time(marker_), written);
}

TEST_F(LegacyDataTest, OldSettingsAloneWriteAnEmptyMarkerAndTheLogListsTheKeys) {
  Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>());
  platform::standardDefaults(LegacyData::oldBundleID)->set("mode", "korean");
  platform::FakeLogSink log;
  EXPECT_EQ(LegacyData::migrateAtLaunch(platform::Logger("org.gareum.inputmethod.Gareum", "shell")),
            Words{"defaults.mode"});
  EXPECT_EQ(Settings::defaults()->object("mode"), platform::PropertyValue("korean"));
  Settings::replaceDefaults(nullptr);
  EXPECT_EQ(read_file(marker_), "");
  EXPECT_EQ(log.messages(platform::LogLevel::default_),
            Words{"Gareum: copied 1 items and settings from Dorudez: defaults.mode"});
}

TEST_F(LegacyDataTest, FollowModeCopiesWhatOnlyTheEarlierMethodChanged) {
  write_file(old_ / "words.json", "v1");
  write_file(old_ / "keep.txt", "k1");
  write_file(old_ / "convert.txt", "c1");
  write_file(current_ / "convert.txt", "mine");  // existed: never copied, never followed
  ASSERT_EQ(migrate(), (Words{"keep.txt", "words.json"}));

  write_file(old_ / "words.json", "v2");
  write_file(old_ / "keep.txt", "k2");
  write_file(old_ / "convert.txt", "c2");
  write_file(current_ / "keep.txt", "edited by the user");
  EXPECT_EQ(migrate(), Words{"words.json"});
  EXPECT_EQ(read_file(current_ / "words.json"), "v2");
  EXPECT_EQ(read_file(current_ / "keep.txt"), "edited by the user");
  EXPECT_EQ(read_file(current_ / "convert.txt"), "mine");
  EXPECT_EQ(read_file(marker_), line("keep.txt", "k1") + "\n" + line("words.json", "v2"));

  // The user's copy stays theirs even when it later matches nothing recorded.
  write_file(old_ / "keep.txt", "k3");
  EXPECT_TRUE(migrate().empty());
  EXPECT_EQ(staging(current_), 0u);
}

TEST_F(LegacyDataTest, FollowModeWaitsForTheLearningFileAndDictionaryLocks) {
  write_file(old_ / "words.json", "v1");
  write_file(old_ / "dictionary.txt", "d1");
  write_file(old_ / "keep.txt", "k1");
  ASSERT_EQ(migrate(), (Words{"dictionary.txt", "keep.txt", "words.json"}));
  write_file(old_ / "words.json", "v2");
  write_file(old_ / "dictionary.txt", "d2");
  write_file(old_ / "keep.txt", "k2");
  {
    platform::FileLock learning = platform::FileLock::acquire(
        current_ / "words.json.lock", platform::FileLock::Kind::exclusive, platform::FileLock::Wait::fail);
    platform::FileLock dictionary = platform::FileLock::acquire(
        current_ / ".dictionary.lock", platform::FileLock::Kind::exclusive, platform::FileLock::Wait::fail);
    ASSERT_TRUE(learning.locked() && dictionary.locked());
    EXPECT_EQ(migrate(), Words{"keep.txt"});
    EXPECT_EQ(read_file(current_ / "words.json"), "v1");
    EXPECT_EQ(read_file(current_ / "dictionary.txt"), "d1");
  }
  EXPECT_EQ(migrate(), (Words{"dictionary.txt", "words.json"}));
  EXPECT_EQ(read_file(current_ / "words.json"), "v2");
  EXPECT_EQ(read_file(current_ / "dictionary.txt"), "d2");
}

TEST_F(LegacyDataTest, MarkerLinesWithoutATabAreIgnoredAndLaterLinesWin) {
  write_file(old_ / "a.txt", "new");
  write_file(current_ / "a.txt", "old");
  write_file(marker_, "no tab here\n" + line("a.txt", "something else") + "\n\n" + line("a.txt", "old"));
  EXPECT_EQ(migrate(), Words{"a.txt"});
  EXPECT_EQ(read_file(current_ / "a.txt"), "new");
  EXPECT_EQ(read_file(marker_), line("a.txt", "new"));

  write_file(marker_, "");
  EXPECT_TRUE(migrate().empty());
}

TEST_F(LegacyDataTest, AStartThatDoesNotServeTakesOverOnlyWhileNoCopyServes) {
  const fs::path servingLock = current_ / ".serving.lock";
  auto replaced = Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>());
  platform::FakeLogSink sink;
  platform::Logger log("org.gareum.inputmethod.Gareum", "shell");
  auto serving = [&] {
    return platform::FileLock::acquire(servingLock, platform::FileLock::Kind::exclusive,
                                       platform::FileLock::Wait::fail);
  };
  // Nothing to take over: nothing is written, not even the lock.
  EXPECT_TRUE(LegacyData::migrateUnlessServed(servingLock, log).empty());
  EXPECT_FALSE(fs::exists(current_));

  // The earlier method's files were readable to others; the copies are private like the rest.
  write_file(old_ / "keep.txt", "dkssud\n", fs::perms(0644));
  write_file(old_ / "data" / "inner.txt", "inner", fs::perms(0644));
  fs::create_directories(current_);
  {
    platform::FileLock held = serving();  // a copy serves
    ASSERT_TRUE(held.locked());
    EXPECT_TRUE(LegacyData::migrateUnlessServed(servingLock, log).empty());
    EXPECT_FALSE(fs::exists(current_ / "keep.txt"));
    EXPECT_FALSE(fs::exists(marker_));
  }
  EXPECT_EQ(LegacyData::migrateUnlessServed(servingLock, log), (Words{"data", "keep.txt"}));
  EXPECT_EQ(sink.messages(platform::LogLevel::default_),
            Words{"Gareum: copied 2 items and settings from Dorudez: data, keep.txt"});
  EXPECT_EQ(read_file(current_ / "keep.txt"), "dkssud\n");
  EXPECT_EQ(read_file(marker_), line("keep.txt", "dkssud\n"));
  EXPECT_EQ(gareum::test::mode_of(current_ / "keep.txt"), 0600u);
  EXPECT_EQ(gareum::test::mode_of(current_ / "data" / "inner.txt"), 0600u);
  EXPECT_EQ(gareum::test::mode_of(marker_), 0600u);
  EXPECT_TRUE(serving().locked()) << "released again, so that a copy can start serving";
  Settings::replaceDefaults(replaced);
}

TEST_F(LegacyDataTest, AFailedCopyLeavesNoStagingItemAndNoTarget) {
  fs::create_directories(current_);
  EXPECT_FALSE(LegacyData::replace(current_ / "words.json", old_ / "missing.json"));
  EXPECT_FALSE(fs::exists(current_ / "words.json"));
  EXPECT_EQ(staging(current_), 0u);
}

}  // namespace
}  // namespace gareum::app
