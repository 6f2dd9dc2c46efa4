// Keep-awake on virtual time with scripted power and key events: every stop reason, the key grace,
// the maximum, the input signal and the menu title.
#include "shell/keep_awake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/defaults_fake.h"
#include "platform/event_tap.h"
#include "platform/logger_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/notifications.h"
#include "platform/power_fake.h"
#include "settings/settings.h"

namespace gareum::app {
namespace {

using platform::tap_event::keyDown;

class KeepAwakeMode : public ::testing::Test {
 protected:
  KeepAwakeMode() : replaced_(Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>())) {}
  ~KeepAwakeMode() override { Settings::replaceDefaults(replaced_); }

  // Runs the notices posted so far.
  void post(std::string_view name, bool distributed) {
    (distributed ? platform::distributedNotificationCenter() : platform::workspaceNotificationCenter())
        .post(name);
    queue_.runUntilIdle();
  }
  std::size_t observers() const {
    return platform::distributedNotificationCenter().observerCount() +
           platform::workspaceNotificationCenter().observerCount();
  }

  platform::FakeMainQueue queue_;
  std::shared_ptr<platform::Defaults> replaced_;
  platform::FakePower power_;
  platform::FakeLogSink log_;
  std::vector<std::string> counted_;
  std::shared_ptr<KeepAwake> awake_ =
      KeepAwake::make(platform::Logger("org.gareum.inputmethod.Gareum", "shell"),
                      [this](const std::string& name) { counted_.push_back(name); });
};

TEST_F(KeepAwakeMode, StartTakesTheAssertionAndStopGivesEverythingBack) {
  const std::size_t before = observers();
  awake_->start();
  EXPECT_TRUE(awake_->armed());
  EXPECT_EQ(power_.assertions().size(), 1u);
  EXPECT_EQ(power_.assertions().begin()->second,
            (platform::FakePower::Assertion{"PreventUserIdleDisplaySleep", 255,
                                            "Gareum: keep the screen awake while away"}));
  EXPECT_EQ(observers(), before + 2);
  EXPECT_EQ(queue_.pendingTimers(), 2u);
  awake_->start();  // already on
  EXPECT_EQ(power_.assertions().size(), 1u);

  awake_->toggle();
  EXPECT_FALSE(awake_->armed());
  EXPECT_TRUE(power_.assertions().empty());
  EXPECT_EQ(observers(), before);
  EXPECT_EQ(queue_.pendingTimers(), 0u);
  awake_->stop("menu");  // already off
  EXPECT_EQ(counted_, (std::vector<std::string>{"keepAwakeOn", "keepAwakeOff-menu"}));

  // Toggling twice quickly leaves nothing behind.
  awake_->toggle();
  awake_->toggle();
  EXPECT_TRUE(power_.assertions().empty());
  EXPECT_EQ(observers(), before);
  EXPECT_EQ(queue_.pendingTimers(), 0u);
}

TEST_F(KeepAwakeMode, ScreenLockAndSleepEndIt) {
  const std::pair<std::string_view, bool> notices[] = {{platform::notice::screenIsLocked, true},
                                                       {platform::notice::willSleep, false}};
  for (const auto& [name, distributed] : notices) {
    awake_->start();
    post(name, distributed);
    EXPECT_FALSE(awake_->armed()) << name;
    EXPECT_TRUE(power_.assertions().empty());
  }
  EXPECT_EQ(counted_, (std::vector<std::string>{"keepAwakeOn", "keepAwakeOff-lock", "keepAwakeOn",
                                                "keepAwakeOff-sleep"}));
}

TEST_F(KeepAwakeMode, KeysEndItAfterTheGrace) {
  awake_->start();
  queue_.advance(1);
  awake_->userKey();
  EXPECT_TRUE(awake_->armed());
  queue_.advance(2);
  awake_->userKey();
  EXPECT_FALSE(awake_->armed());
  EXPECT_EQ(counted_.back(), "keepAwakeOff-key");

  // A key typed elsewhere, seen by the poll: one within the first second does not count.
  awake_->start();
  queue_.advance(0.5);
  power_.noteEvent(keyDown);
  queue_.advance(10);
  EXPECT_TRUE(awake_->armed());
  power_.noteEvent(platform::tap_event::flagsChanged);
  queue_.advance(1);
  EXPECT_FALSE(awake_->armed());
  EXPECT_EQ(counted_.back(), "keepAwakeOff-key");
}

TEST_F(KeepAwakeMode, WithoutStopOnKeyItEndsAfterEightHours) {
  Settings::setKeepAwakeStopOnKey(false);
  awake_->start();
  queue_.advance(5);
  awake_->userKey();
  power_.noteEvent(keyDown);
  queue_.advance(28795);
  EXPECT_TRUE(awake_->armed());
  queue_.advance(1);
  EXPECT_FALSE(awake_->armed());
  EXPECT_EQ(counted_.back(), "keepAwakeOff-time");
}

TEST_F(KeepAwakeMode, InputSignalNeedsTheSettingAndAccess) {
  Settings::setKeepAwakeInput(true);
  Settings::setKeepAwakeInterval(10);  // read as 30
  Settings::setKeepAwakeStopOnKey(false);
  power_.setPointerLocation({300, 200});
  awake_->start();
  EXPECT_EQ(power_.accessRequests(), 1);
  queue_.advance(60);
  EXPECT_TRUE(power_.posted().empty());

  power_.setPostEventAccess(true);
  EXPECT_TRUE(KeepAwake::permitted());
  queue_.advance(29);
  EXPECT_TRUE(power_.posted().empty());
  queue_.advance(1);
  EXPECT_EQ(power_.posted(), (std::vector<platform::ScreenPoint>{{300, 200}}));

  Settings::setKeepAwakeInput(false);
  queue_.advance(30);
  EXPECT_EQ(power_.posted().size(), 1u);
  awake_->stop("menu");
  awake_->start();
  EXPECT_EQ(power_.accessRequests(), 1);  // asked only while the signal is on and not allowed
}

TEST_F(KeepAwakeMode, AssertionFailureIsLoggedAndTheModeRuns) {
  power_.setAssertionStatus(platform::power_status::error);
  awake_->start();
  EXPECT_TRUE(awake_->armed());
  EXPECT_EQ(awake_->assertion(), 0u);
  EXPECT_EQ(log_.messages(platform::LogLevel::error),
            std::vector<std::string>{"keep-awake assertion failed: " +
                                     std::to_string(platform::power_status::error)});
  awake_->stop("menu");
}

TEST_F(KeepAwakeMode, MenuTitle) {
  EXPECT_EQ(KeepAwake::menuTitle(), "화면 잠금 방지 (자리 비움)");
  const std::pair<int, const char*> intervals[] = {
      {30, "30초"}, {60, "1분"}, {90, "90초"}, {600, "10분"}, {10, "30초"}};
  Settings::setKeepAwakeInput(true);
  for (const auto& [seconds, text] : intervals) {
    Settings::setKeepAwakeInterval(seconds);
    EXPECT_EQ(KeepAwake::menuTitle(), std::string("화면 잠금 방지 (자리 비움 · ") + text + "마다 입력 신호)");
  }
  Settings::setKeepAwakeInterval(60);
  Settings::setKeepAwakeStopOnKey(false);
  EXPECT_EQ(KeepAwake::menuTitle(), "화면 잠금 방지 (자리 비움 · 1분마다 입력 신호 · 직접 끌 때까지)");
}

}  // namespace
}  // namespace gareum::app
