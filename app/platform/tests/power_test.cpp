// Power on this machine: assertions and activities kept in the process, idle times from the key
// events of the session's stream, and no synthetic input.
#include "platform/power.h"

#include <gtest/gtest.h>

#include "platform/event_tap.h"
#include "platform/main_queue_fake.h"

namespace gareum::platform {
namespace {

TEST(Power, IdleTimesFollowTheKeysTheHostFeeds) {
  FakeMainQueue queue;
  Power& machine = power();
  std::uint32_t identifier = 0;
  EXPECT_EQ(machine.createAssertion("PreventUserIdleDisplaySleep", 255, "test", identifier),
            power_status::success);
  EXPECT_NE(identifier, 0u);
  machine.releaseAssertion(identifier);
  machine.endActivity(machine.beginActivity("test"));

  feedEventStream(TapEvent{tap_event::keyDown, 0, 0, false, 1}, [](bool) {});
  queue.runUntilIdle();
  queue.advance(5);
  EXPECT_DOUBLE_EQ(machine.secondsSinceLastEvent(tap_event::keyDown), 5);
  feedEventStream(TapEvent{tap_event::flagsChanged, 0x20000, 56, false, 1}, [](bool) {});
  queue.runUntilIdle();
  EXPECT_DOUBLE_EQ(machine.secondsSinceLastEvent(tap_event::flagsChanged), 0);

  EXPECT_FALSE(machine.postEventAccess());
  EXPECT_FALSE(machine.requestPostEventAccess());
}

}  // namespace
}  // namespace gareum::platform
