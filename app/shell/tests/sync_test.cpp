// Tests of sync scheduling on virtual time: the timers, the change run, the apply step and its status
// line, generations, and a dictionary change waiting for a running pass.
#include "shell/sync.h"
#include "settings/portable_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "shell_fixture.h"

namespace gareum::app {
namespace {

// Time moves only when a test advances the queue, so delays are checked to a tenth of a second
// without waiting. The engine is a recording fake: a pass is counted by its entry in `calls`, and
// what it brings is whatever the test put in `fake.outcome`.
class SyncTest : public testing::ShellFixture {
 protected:
  SyncTest() {
    // Status lines begin with this moment in local time, "11/14 22:13". The zone is therefore
    // fixed to UTC, and tzset() makes the C library take up the changed variable.
    queue.setNow(1'700'000'000.0);  // 2023-11-14 22:13:20 UTC
    setenv("TZ", "UTC", 1);
    tzset();
  }

  // Both settings are needed: with sync on but no folder, a run makes no pass.
  void turnOn() {
    Settings::setSyncEnabled(true);
    Settings::setSyncFolder((home / "cloud").string());
  }
  // Counts the engine calls for exactly this folder and platform name, so other recorded calls
  // such as "save" do not disturb the number.
  std::size_t passes() const { return count("sync " + (home / "cloud").string() + " macOS"); }

  testing::RecordingEngine fake{calls};
  Lists lists{data(), platform::Logger("org.gareum.inputmethod.Gareum", "shell")};
  SettingsMonitor monitor{platform::Logger("org.gareum.inputmethod.Gareum", "shell")};
  int reapplied = 0;
  std::shared_ptr<platform::Queue> saves = queue.makeSerialQueue("test.save");
  // Declared last because its links point to the members above: they are built before it and
  // destroyed after it.
  Sync sync{Sync::Links{.engine = [this]() -> EngineProtocol& { return fake; },
                        .lists = &lists,
                        .monitor = &monitor,
                        .reapplySettings = [this] { ++reapplied; },
                        .saveQueue = [this]() -> platform::Queue& { return *saves; },
                        .log = platform::Logger("org.gareum.inputmethod.Gareum", "shell"),
                        .queueLabel = "org.gareum.inputmethod.Gareum.sync"}};
};

TEST_F(SyncTest, TimersDoNothingWhileSyncIsOff) {
  sync.start();
  // A second start() must be harmless, so the whole test runs with both calls made.
  sync.start();
  // 1300 seconds would cover the five-second start and two ten-minute periods.
  queue.advance(1300);
  sync.scheduleAfterChange();
  EXPECT_FALSE(sync.hasPending());
  EXPECT_TRUE(calls.empty());
  std::optional<std::string> status;
  sync.run("지금", [&](const std::string& text) { status = text; });
  // The optional tells an empty answer from no answer. The queue has not run since the call, so
  // the completion came at once.
  EXPECT_EQ(status, "");
}

TEST_F(SyncTest, RunsFiveSecondsAfterStartAndEveryTenMinutes) {
  turnOn();
  sync.start();
  // 4.9 and then 0.2 seconds put the two checks just before and just after the five-second mark.
  queue.advance(4.9);
  EXPECT_EQ(passes(), 0u);
  queue.advance(0.2);
  EXPECT_EQ(passes(), 1u);
  EXPECT_NE(Settings::syncStatus().find(" 시작 · "), std::string::npos) << Settings::syncStatus();
  // The clock now stands at 605.1 seconds, past one ten-minute period and well short of a second.
  queue.advance(600);
  EXPECT_EQ(passes(), 2u);
  EXPECT_NE(Settings::syncStatus().find(" 주기 · "), std::string::npos) << Settings::syncStatus();
}

TEST_F(SyncTest, AnEmptyFolderAnswersTheEmptyStatus) {
  // Sync is on here and only the folder is missing, unlike the test with the timers.
  Settings::setSyncEnabled(true);
  std::optional<std::string> status;
  sync.run("지금", [&](const std::string& text) { status = text; });
  EXPECT_EQ(status, "");
  EXPECT_TRUE(calls.empty());
}

TEST_F(SyncTest, FiveSavesMakeOneChangeRunThirtySecondsAfterTheLast) {
  turnOn();
  // The saves fall at 0, 2, 4, 6 and 8 seconds, and the clock ends at 10. The checks at 37.9 and
  // 38.1 are therefore 29.9 and 30.1 seconds after the last save, which shows that each save
  // restarts the delay.
  for (int save = 0; save < 5; ++save) {
    sync.scheduleAfterChange();
    queue.advance(2);
  }
  queue.advance(27.9);
  EXPECT_EQ(passes(), 0u);
  queue.advance(0.2);
  EXPECT_EQ(passes(), 1u);
  EXPECT_NE(Settings::syncStatus().find(" 변경 · "), std::string::npos);
}

TEST_F(SyncTest, StatusLineNamesWhatCameAndWent) {
  struct Case {
    SyncOutcome outcome;
    std::string status;
  };
  SyncPeer laptop{"a1", "Laptop", "macOS", 0};
  SyncPeer bare{"b2", "", "macOS", 0};
  auto outcome = [](const std::function<void(SyncOutcome&)>& fill) {
    SyncOutcome made;
    fill(made);
    return made;
  };
  const Case cases[] = {
      {outcome([](SyncOutcome& o) { o.exported = true; }),
       "11/14 22:13 지금 · 내 변경 올림 · 다른 기기 없음"},
      {SyncOutcome(), "11/14 22:13 지금 · 바뀐 것 없음 · 다른 기기 없음"},
      {outcome([&](SyncOutcome& o) {
         o.exported = true;
         o.importedWords = 3;
         o.removedWords = 1;
         o.skippedFiles = 3;
         // Two peers make "2대", although one of them has no name.
         o.peers = {laptop, bare};
       }),
       "11/14 22:13 지금 · 단어 3개 받음 · 단어 1개 지움 · 내 변경 올림 · 다른 기기 2대 · 읽지 못한 파일 3"},
      {outcome([&](SyncOutcome& o) {
         // Both kinds of exception share one figure: 1 + 1 gives "예외 2개".
         o.importedKeep = 1;
         o.importedConvert = 1;
         o.peers = {laptop};
         o.keep = {"Hello"};
         o.convert = {"한글"};
       }),
       "11/14 22:13 지금 · 예외 2개 · 다른 기기 1대"},
      {outcome([](SyncOutcome& o) { o.error = "folder gone"; }), "11/14 22:13 실패: folder gone"},
  };
  for (const Case& test : cases) {
    // Cleared before each case, so a value other than 0 afterwards was written by this very
    // apply(). The failed outcome has to leave it at 0.
    Settings::setSyncLast(0);
    EXPECT_EQ(sync.apply(test.outcome, "지금", "{}"), test.status);
    EXPECT_EQ(Settings::syncStatus(), test.status);
    EXPECT_EQ(Settings::syncLast() != 0, test.outcome.error.empty()) << test.status;
  }
  // These lists came with the fourth outcome; the failed one after it did not touch them.
  EXPECT_EQ(lists.keep(), std::vector<std::string>{"Hello"});
  EXPECT_EQ(lists.convert(), std::vector<std::string>{"한글"});
  EXPECT_EQ(logs.messages(platform::LogLevel::error), std::vector<std::string>{"sync failed: folder gone"});
  // Saving happens on a queue, so it must run dry before the saves are counted.
  queue.runUntilIdle();
  EXPECT_EQ(count("save"), 1u);  // only the outcome that brought or removed words
}

TEST_F(SyncTest, SyncedSettingsAreAppliedAfterTheAppsOwnNote) {
  monitor.start();
  Settings::setLookback(false);  // an own change, still waiting for its debounce
  // Taken after the own change, so the snapshot already holds lookback as false when the synced
  // settings arrive.
  std::string snapshot = Settings::exported();
  SyncOutcome outcome;
  outcome.importedSettings = 1;
  outcome.peers = {{"b2", "", "macOS", 0}};
  outcome.settings = R"({"semicolon":false})";
  std::string status = sync.apply(outcome, "지금", snapshot);
  EXPECT_NE(status.find("설정 1개"), std::string::npos) << status;
  EXPECT_FALSE(Settings::semicolon());
  EXPECT_EQ(reapplied, 1);
  std::vector<nlohmann::json> entries = SettingsHistory::entries();
  ASSERT_EQ(entries.size(), 2u);
  // The own change comes first with the app as its source, although its debounce had not run out.
  // Recorded after the synced settings, it would appear in the wrong order.
  EXPECT_EQ(entries[0]["key"], "lookback");
  EXPECT_EQ(entries[0]["source"], std::string(SettingsMonitor::appSource));
  EXPECT_EQ(entries[1]["key"], "semicolon");
  // The source carries the peer's id; its name is empty here.
  EXPECT_EQ(entries[1]["source"], "sync: b2");
  EXPECT_EQ(logs.messages(platform::LogLevel::default_),
            std::vector<std::string>{"setting semicolon from sync: unset → false"});
}

TEST_F(SyncTest, ADictionaryChangeWaitsForARunningPassWithoutHoldingTheMainThread) {
  turnOn();
  Settings::setSyncStatus("earlier");
  // Were this outcome applied, "Hello" would enter the keep list. The empty list further down
  // therefore proves that it was dropped.
  fake.outcome.importedKeep = 1;
  fake.outcome.keep = {"Hello"};
  std::vector<std::string> events;
  fake.duringSync = [&] { events.push_back("pass"); };
  sync.run("지금", [&](const std::string& text) { events.push_back("completion " + text); });
  // The pass is queued and has not run: sync goes off at once and the change waits for its callback.
  const double before = queue.uptime();
  sync.suspendForDictionaryChange([&] { events.push_back("ready"); });
  // The virtual clock did not move, so the call returned without waiting for the pass.
  EXPECT_EQ(queue.uptime(), before);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(Settings::syncEnabled());
  EXPECT_EQ(sync.generation(), 1u);
  // The main thread went on (keys keep flowing); the change goes on only after the pass ended, and
  // the pass's outcome is dropped.
  queue.runUntilIdle();
  EXPECT_EQ(events,
            (std::vector<std::string>{"pass", "completion " + std::string(Sync::droppedStatus), "ready"}));
  EXPECT_EQ(Settings::syncStatus(), "earlier");
  EXPECT_TRUE(lists.keep().empty());

  // Sync turned on again and a pass started while the change waited: that pass is dropped and
  // waited for too.
  turnOn();
  events.clear();
  sync.run("지금", [&](const std::string& text) { events.push_back("completion " + text); });
  sync.suspendForDictionaryChange([&] { events.push_back("ready"); });
  turnOn();
  // This completion gets the dropped status too, although sync was on again when the pass started.
  sync.run("지금", [&](const std::string& text) { events.push_back("later completion " + text); });
  queue.runUntilIdle();
  const std::string dropped(Sync::droppedStatus);
  // Both passes run before the first completion. "ready" waits for the passes to end, not for
  // every completion, so it can come ahead of the later one.
  EXPECT_EQ(events, (std::vector<std::string>{"pass", "pass", "completion " + dropped, "ready",
                                              "later completion " + dropped}));
  // turnOn() was called after the suspension, so the waiting change must have switched sync off
  // once more before going on.
  EXPECT_FALSE(Settings::syncEnabled());

  // Nothing running: the change goes on at once and a change run waiting for its delay is dropped.
  turnOn();
  sync.scheduleAfterChange();
  bool ready = false;
  const std::uint64_t generation = sync.generation();
  sync.suspendForDictionaryChange([&] { ready = true; });
  // The queue has not run since the call, so with no pass under way the callback is called
  // directly.
  EXPECT_TRUE(ready);
  EXPECT_FALSE(Settings::syncEnabled());
  EXPECT_EQ(sync.generation(), generation + 1);
  // 60 seconds is twice the delay of a change run. The count stays at the 3 passes made above, so
  // the scheduled run never came.
  queue.advance(60);
  EXPECT_EQ(passes(), 3u);
}

TEST_F(SyncTest, APassThatEndsBeforeADictionaryChangeIsDropped) {
  turnOn();
  Settings::setSyncStatus("earlier");
  fake.outcome.importedKeep = 1;
  fake.outcome.keep = {"Hello"};
  std::optional<std::string> status;
  bool ready = false;
  // The change comes in after the pass ended on its queue and before its result is applied.
  fake.duringSync = [&] {
    // Posted from inside the pass, the suspension stands in the main queue ahead of the result,
    // which can follow only when the pass returns.
    platform::mainQueue().async([&] { sync.suspendForDictionaryChange([&] { ready = true; }); });
  };
  sync.run("지금", [&](const std::string& text) { status = text; });
  queue.runUntilIdle();
  EXPECT_TRUE(ready);
  // The pass itself succeeded; its result is dropped because the change came in before it could be
  // applied, and the status line and the lists stay as they were.
  EXPECT_EQ(status, std::string(Sync::droppedStatus));
  EXPECT_EQ(Settings::syncStatus(), "earlier");
  EXPECT_TRUE(lists.keep().empty());
}

}  // namespace
}  // namespace gareum::app
