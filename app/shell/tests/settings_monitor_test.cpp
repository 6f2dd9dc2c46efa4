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
