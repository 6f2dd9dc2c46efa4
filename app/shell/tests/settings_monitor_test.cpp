// Tests of the settings monitor on virtual time: the debounce of the application's own changes, the
// attribution of outside changes and of changes made while the application was off.
#include "shell/settings_monitor.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace gareum::app {
namespace {

class SettingsMonitorTest : public testing::ShellFixture {
 protected:
  // "<key> <source>" of every history line.
  std::vector<std::string> history() const {
    std::vector<std::string> lines;
    for (const nlohmann::json& entry : SettingsHistory::entries())
      lines.push_back(entry["key"].get<std::string>() + " " + entry["source"].get<std::string>());
    return lines;
  }
  SettingsMonitor monitor{platform::Logger("org.gareum.inputmethod.Gareum", "shell")};
  const std::string app{SettingsMonitor::appSource};
  const std::string external{SettingsMonitor::externalSource};
  const std::string offline{SettingsMonitor::offlineSource};
};

TEST_F(SettingsMonitorTest, ABurstOfOwnChangesIsOneNoteHalfASecondAfterTheLast) {
  monitor.start();
  Settings::setLookback(false);
  queue.advance(0.1);
  Settings::setSemicolon(false);
  queue.advance(0.1);
  Settings::setMode(InputMode::korean);
  queue.advance(0.49);
  EXPECT_TRUE(history().empty());
  queue.advance(0.02);
  // One note: its lines follow the order of the tracked keys.
  EXPECT_EQ(history(), (std::vector<std::string>{"mode " + app, "semicolon " + app, "lookback " + app}));
  EXPECT_FALSE(monitor.pending());
}

TEST_F(SettingsMonitorTest, OutsideChangesAreNotedAtTheNextCheckAndOwnOnesBeforeThem) {
  monitor.start();
  Settings::setLookback(false);
  queue.advance(0.2);
  monitor.checkExternal();  // within the debounce: still the application's own change
  EXPECT_EQ(history(), std::vector<std::string>{"lookback " + app});
  store->externalSet("semicolon", false);
  queue.advance(30);
  EXPECT_EQ(history(), std::vector<std::string>{"lookback " + app});
  monitor.checkExternal();
  EXPECT_EQ(history(), (std::vector<std::string>{"lookback " + app, "semicolon " + external}));
  EXPECT_EQ(logs.messages(platform::LogLevel::default_),
            std::vector<std::string>{"settings changed by another process: 1"});
  monitor.checkExternal();
  EXPECT_EQ(logs.messages(platform::LogLevel::default_).size(), 1u);
  queue.advance(1);
  EXPECT_EQ(history().size(), 2u);
}

TEST_F(SettingsMonitorTest, FollowedOutsideChangesAreNotedAtOnceThenHandedOverTogether) {
  monitor.start();
  std::vector<SettingsMonitor::Keys> handed;
  std::vector<std::string> notedBefore;
  monitor.followOutside([&](const SettingsMonitor::Keys& keys) {
    handed.push_back(keys);
    notedBefore = history();
  });
  Settings::setLookback(false);
  queue.advance(0.1);
  store->externalSet("semicolon", false);
  store->externalSet("keyboard", "390");
  store->externalSet("keyboard", "390");  // the same value again changes nothing
  EXPECT_TRUE(handed.empty()) << "handed over on the main queue only";
  queue.runUntilIdle();
  ASSERT_EQ(handed, (std::vector<SettingsMonitor::Keys>{{"keyboard", "semicolon"}}));
  // Each key under the source that changed it: the application's own change waits for its note.
  EXPECT_EQ(notedBefore, (std::vector<std::string>{"semicolon " + external, "keyboard " + external}));
  EXPECT_EQ(logs.messages(platform::LogLevel::default_),
            std::vector<std::string>{"settings changed by another process: 2"});
  queue.advance(1);
  EXPECT_EQ(history(),
            (std::vector<std::string>{"semicolon " + external, "keyboard " + external, "lookback " + app}));

  Settings::setSemicolon(true);  // own changes are never handed over
  queue.advance(1);
  store->externalRemove("keyboard");
  queue.runUntilIdle();
  EXPECT_EQ(handed, (std::vector<SettingsMonitor::Keys>{{"keyboard", "semicolon"}, {"keyboard"}}));
}

TEST_F(SettingsMonitorTest, ChangesWhileTheApplicationWasOffAreNotedAtStart) {
  {
    SettingsMonitor earlier{platform::Logger("org.gareum.inputmethod.Gareum", "shell")};
    earlier.start();  // the first note ever only saves the snapshot
  }
  SettingsHistory::reset();
  store->externalSet("lookback", false);
  monitor.start();
  EXPECT_EQ(history(), std::vector<std::string>{"lookback " + offline});
}

}  // namespace
}  // namespace gareum::app
