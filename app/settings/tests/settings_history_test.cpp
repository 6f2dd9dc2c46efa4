// The settings history and snapshot files, byte for byte.
#include "settings/settings_history.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "test_support.h"

namespace gareum::app {
namespace {

using namespace std::chrono_literals;
using gareum::test::read_file;
using gareum::test::write_file;
using test::Data;

// Checks the two files that SettingsHistory keeps: a snapshot of the last noted values and a
// history with one JSON line for each changed key. A note compares the store with the snapshot,
// appends the differences and saves the new state, so most tests make a "start" note first to have
// something to compare with. The snapshot is also held in memory between notes, and reset() makes
// the next note read the file again. A fixed time lets whole files be compared.
const std::chrono::system_clock::time_point kMorning =
    std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + 8h + 5min + 9s;

class SettingsHistoryTest : public test::SettingsTest {
 protected:
  SettingsHistoryTest() {
    // The folder and the snapshot in memory are static and outlive a test, so each test sets its
    // own folder and forgets what the last one left.
    SettingsHistory::setFolder(home_ / "Library/Application Support/Gareum");
    SettingsHistory::reset();
  }
  ~SettingsHistoryTest() override { SettingsHistory::reset(); }

  static std::string history() { return read_file(SettingsHistory::file()); }
  static std::string snapshot() { return read_file(SettingsHistory::snapshotFile()); }

  gareum::test::TempFolder home_{"gareum-history"};
};

TEST_F(SettingsHistoryTest, TheFirstNoteOnlySavesTheSnapshot) {
  store_->externalSet("shiftSpace", true);
  store_->externalSet("sensitivity", "balanced");
  store_->externalSet("syncFolder", "/cloud");
  // Without an earlier snapshot there is nothing to compare, so the stored values are not reported
  // as changes. The snapshot holds fingerprints as texts, hence the quotes inside "balanced";
  // syncFolder is not tracked.
  EXPECT_EQ(SettingsHistory::note("start", kMorning), 0);
  EXPECT_EQ(snapshot(), R"({"sensitivity":"\"balanced\"","shiftSpace":"true"})");
  EXPECT_FALSE(std::filesystem::exists(SettingsHistory::file()));
  EXPECT_EQ(SettingsHistory::file(), home_ / "Library/Application Support/Gareum/settings-history.jsonl");

  // Nothing changed: neither file is written again.
  write_file(SettingsHistory::snapshotFile(), R"({ "sensitivity" : "\"balanced\"", "shiftSpace":"true" })");
  EXPECT_EQ(SettingsHistory::note("monitor", kMorning), 0);
  EXPECT_EQ(snapshot(), R"({ "sensitivity" : "\"balanced\"", "shiftSpace":"true" })");
  EXPECT_FALSE(std::filesystem::exists(SettingsHistory::file()));
}

TEST_F(SettingsHistoryTest, EachChangedKeyIsOneLineInKeyOrder) {
  store_->externalSet("shiftSpace", true);
  store_->externalSet("sensitivity", "balanced");
  SettingsHistory::note("start", kMorning);

  store_->externalSet("shiftSpace", false);
  store_->externalRemove("sensitivity");
  store_->externalSet("lookback", false);
  EXPECT_EQ(SettingsHistory::note("settings", kMorning), 3);
  // Lines follow the settings' own key order, not the order of the writes or the alphabet. A null
  // in "to" means the key was removed, a null in "from" that it was not stored before.
  EXPECT_EQ(
      history(),
      R"({"from":"\"balanced\"","key":"sensitivity","source":"settings","time":"2025-01-31T08:05:09Z","to":null})"
      "\n"
      R"({"from":"true","key":"shiftSpace","source":"settings","time":"2025-01-31T08:05:09Z","to":"false"})"
      "\n"
      R"({"from":null,"key":"lookback","source":"settings","time":"2025-01-31T08:05:09Z","to":"false"})"
      "\n");
  EXPECT_EQ(snapshot(), R"({"lookback":"false","shiftSpace":"false"})");

  std::vector<nlohmann::json> entries = SettingsHistory::entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1]["key"], "shiftSpace");
  EXPECT_EQ(entries[1]["from"], "true");
}

TEST_F(SettingsHistoryTest, ANoteOfSomeKeysLeavesTheOthersForTheNextNote) {
  store_->externalSet("shiftSpace", true);
  SettingsHistory::note("start", kMorning);

  store_->externalSet("shiftSpace", false);
  store_->externalSet("lookback", false);
  store_->externalSet("sensitivity", "aggressive");
  // Only the named keys are compared and brought up to date. shiftSpace stays "true" in the
  // snapshot although the store says false, so the next note still finds it; syncFolder, being
  // untracked, adds nothing.
  EXPECT_EQ(SettingsHistory::note("outside", kMorning, {"lookback", "sensitivity", "syncFolder"}), 2);
  EXPECT_EQ(snapshot(), R"({"lookback":"false","sensitivity":"\"aggressive\"","shiftSpace":"true"})");
  EXPECT_EQ(SettingsHistory::note("own", kMorning + 1s), 1);
  EXPECT_EQ(
      history(),
      R"({"from":null,"key":"sensitivity","source":"outside","time":"2025-01-31T08:05:09Z","to":"\"aggressive\""})"
      "\n"
      R"({"from":null,"key":"lookback","source":"outside","time":"2025-01-31T08:05:09Z","to":"false"})"
      "\n"
      R"({"from":"true","key":"shiftSpace","source":"own","time":"2025-01-31T08:05:10Z","to":"false"})"
      "\n");
}

TEST_F(SettingsHistoryTest, ResetReadsTheSnapshotFileAgain) {
  store_->externalSet("shiftSpace", true);
  SettingsHistory::note("start", kMorning);
  write_file(SettingsHistory::snapshotFile(), R"({"shiftSpace":"false","mode":"\"korean\""})");
  EXPECT_EQ(SettingsHistory::note("monitor", kMorning), 0) << "the snapshot in memory is the reference";
  SettingsHistory::reset();
  // Now the file is the reference. It has mode, which the store lacks, and shiftSpace as "false"
  // against the stored true, which makes two lines.
  EXPECT_EQ(SettingsHistory::note("sync: Air", kMorning + 1s), 2);
  EXPECT_EQ(
      history(),
      R"({"from":"\"korean\"","key":"mode","source":"sync: Air","time":"2025-01-31T08:05:10Z","to":null})"
      "\n"
      R"({"from":"false","key":"shiftSpace","source":"sync: Air","time":"2025-01-31T08:05:10Z","to":"true"})"
      "\n");
}

TEST_F(SettingsHistoryTest, ASnapshotThatDoesNotReadCountsAsNone) {
  // A value that is not a text, an array, cut-off JSON and a byte that is not UTF-8. Each makes
  // the note act as a first one: it returns 0 and saves a new snapshot.
  for (const char* bytes : {R"({"shiftSpace":true})", "[]", "{", "\xff"}) {
    SCOPED_TRACE(bytes);
    SettingsHistory::reset();
    write_file(SettingsHistory::snapshotFile(), bytes);
    store_->externalSet("shiftSpace", false);
    EXPECT_EQ(SettingsHistory::note("start", kMorning), 0);
    EXPECT_EQ(snapshot(), R"({"shiftSpace":"false"})");
  }
  EXPECT_FALSE(std::filesystem::exists(SettingsHistory::file()));
}

TEST_F(SettingsHistoryTest, TheFileKeepsTheLastFourHundredLines) {
  std::string old;
  // 399 old lines and two new ones make 401, so one line, n = 0, has to go and n = 1 becomes the
  // first.
  for (int line = 0; line < 399; ++line)
    old += "{\"n\":" + std::to_string(line) + "}\n";
  write_file(SettingsHistory::file(), old);
  SettingsHistory::note("start", kMorning);
  store_->externalSet("mode", "korean");
  // Storing a value equal to the default is still a change, from absent to "true".
  store_->externalSet("lookback", true);
  EXPECT_EQ(SettingsHistory::note("settings", kMorning), 2);
  std::string text = history();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 400);
  EXPECT_EQ(text.rfind("{\"n\":1}\n", 0), 0u) << "the oldest line went";
}

TEST_F(SettingsHistoryTest, AnUnreadableHistoryIsReplacedByTheNewLines) {
  // The bytes c3 28 are not valid UTF-8. They spoil the whole file, so the good first line is lost
  // as well when the new line is written.
  write_file(SettingsHistory::file(), "{\"n\":1}\n\xc3\x28\n");
  EXPECT_TRUE(SettingsHistory::entries().empty());
  SettingsHistory::note("start", kMorning);
  store_->externalSet("wonSign", true);
  EXPECT_EQ(SettingsHistory::note("settings", kMorning), 1);
  EXPECT_EQ(history(),
            R"({"from":null,"key":"wonSign","source":"settings","time":"2025-01-31T08:05:09Z","to":"true"})"
            "\n");
}

TEST_F(SettingsHistoryTest, EntriesAreTheObjectLinesInOrder) {
  // A blank line, text that is no JSON and an array are skipped without ending the read, so "b" is
  // still found.
  write_file(SettingsHistory::file(), "{\"key\":\"a\"}\n\nnot json\n[1]\n{\"key\":\"b\"}\n");
  std::vector<nlohmann::json> entries = SettingsHistory::entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["key"], "a");
  EXPECT_EQ(entries[1]["key"], "b");
}

TEST_F(SettingsHistoryTest, ProfilesAreComparedAsJsonAndTheArgumentLayerIsNotSeen) {
  store_->externalSet("profiles", Data{R"({"b":{"strict":false},"a":{"strict":true}})"});
  SettingsHistory::note("start", kMorning);
  // The same profiles with other spacing and key order have the same fingerprint, so no change is
  // noted.
  store_->externalSet("profiles", Data{R"({ "a": {"strict": true}, "b": {"strict": false} })"});
  store_->setVolatileArguments({{"lookback", false}, {"shiftSpace", false}});
  EXPECT_EQ(SettingsHistory::note("settings", kMorning), 0);
  EXPECT_EQ(snapshot(), R"({"profiles":"{\"a\":{\"strict\":true},\"b\":{\"strict\":false}}"})");
  EXPECT_FALSE(std::filesystem::exists(SettingsHistory::file()));
}

}  // namespace
}  // namespace gareum::app
