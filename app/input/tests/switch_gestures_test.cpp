// Modifier taps, the Caps Lock gesture, the hardware lock and the Caps Lock monitor over a fake HID
// system.
#include "input/switch_gestures.h"

#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/hid_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/permissions_fake.h"

namespace gareum::app {
namespace {

TEST(SwitchGestures, TapKeysCarryTheirBitsAndSpoilers) {
  // The two Shift masks share 0x1C and differ only in 0x200 for the left key and 0x100 for the
  // right.
  EXPECT_EQ(TapKeyMasks::of(TapKey::leftShift).others.rawValue, 0x21C);
  EXPECT_EQ(TapKeyMasks::of(TapKey::rightShift).others.rawValue, 0x11C);
  EXPECT_EQ(TapKeyMasks::of(TapKey::rightOption).others.rawValue, 0x15);
  EXPECT_EQ(TapKeyMasks::of(TapKey::rightControl).others.rawValue, 0x19);
  EXPECT_EQ(TapKeyMasks::of(TapKey::rightCommand).others.rawValue, 0x2D);
  EXPECT_EQ(TapKeyMasks::of(TapKey::function).others.rawValue, 0x1D);
  EXPECT_EQ(TapKeyMasks::of(TapKey::rightCommand).held, Modifiers::rightCommand);
  EXPECT_EQ(TapKeyMasks::of(TapKey::rightControl).deviceBit, 0x2000u);
  EXPECT_EQ(TapKeyMasks::of(TapKey::function).deviceBit, 0x800000u);
}

TEST(SwitchGestures, ATapIsAnUnspoiledPressReleasedWithinTheWindow) {
  // The fields stand in the order of the arguments of ModifierTap::changed, to which the loop
  // below passes them.
  struct Step {
    bool isTapKey, down, others;
    double at;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool tapped;
  };
  // The window is 0.3 seconds: a release 0.3 after the press taps and one 0.31 after it does not.
  // The start time matters in binary floating point: 2.3 - 2.0 falls just under 0.3, while 1.3 -
  // 1.0 would come out just over it.
  const Case cases[] = {
      {"released at the window's end", {{true, true, false, 2.0}, {true, false, false, 2.3}}, true},
      {"released after it", {{true, true, false, 2.0}, {true, false, false, 2.31}}, false},
      {"another key between",
       {{true, true, false, 1.0}, {false, true, true, 1.1}, {true, false, false, 1.2}},
       false},
      {"pressed with another held", {{true, true, true, 1.0}, {true, false, false, 1.1}}, false},
      {"released with another held", {{true, true, false, 1.0}, {true, false, true, 1.1}}, false},
      {"released without a press", {{true, false, false, 1.0}}, false},
  };
  for (const Case& test : cases) {
    ModifierTap tap;
    bool tapped = false;
    // Each step overwrites the result, so the one compared is that of the last step, which is the
    // release in each case.
    for (const Step& step : test.steps)
      tapped = tap.changed(step.isTapKey, step.down, step.others, step.at);
    EXPECT_EQ(tapped, test.tapped) << test.name;
    // A finished or spoiled tap must leave nothing behind, or a later release could complete it.
    EXPECT_FALSE(tap.inProgress()) << test.name;
  }
  ModifierTap tap;
  tap.changed(true, true, false, 1.0);
  // An ordinary key does not come through changed(), so it has to be reported here. The release
  // 0.1 seconds after the press would otherwise count as a tap.
  tap.keyDown();
  EXPECT_FALSE(tap.changed(true, false, false, 1.1)) << "a key pressed meanwhile spoils the tap";
}

TEST(SwitchGestures, CapsLockPressesSwitchLockAndUnlock) {
  using Outcome = CapsLockGesture::Outcome;
  // One gesture runs through the whole test, so each step depends on the lock state the one before
  // it left.
  CapsLockGesture gesture;
  EXPECT_EQ(gesture.release(1.0), Outcome::none);
  gesture.press(1.0, false);
  // A press of 0.4 seconds switches the language and one of 0.5 already locks, so the limit lies
  // above the first and no higher than the second.
  EXPECT_EQ(gesture.release(1.4), Outcome::switchLanguage);
  EXPECT_FALSE(gesture.locked);
  gesture.press(2.0, false);
  EXPECT_EQ(gesture.release(2.5), Outcome::lock);
  EXPECT_TRUE(gesture.locked);
  gesture.press(3.0, false);
  // While locked, the length of the press does not matter: 0.1 seconds unlocks here, and a full
  // second does so below.
  EXPECT_EQ(gesture.release(3.1), Outcome::unlock);
  gesture.press(4.0, true);
  EXPECT_EQ(gesture.release(4.1), Outcome::lock) << "Shift+Caps Lock locks capitals";
  gesture.press(5.0, false);
  EXPECT_EQ(gesture.release(6.0), Outcome::unlock) << "any press while locked unlocks";

  // The same reported change has two results. With false as the second argument it becomes a
  // language switch and the gesture stays unlocked; with true the lock is accepted and there is
  // nothing more to do.
  EXPECT_EQ(gesture.lockChanged(true, false), Outcome::switchLanguage);
  EXPECT_FALSE(gesture.locked);
  EXPECT_EQ(gesture.lockChanged(true, true), Outcome::none);
  EXPECT_TRUE(gesture.locked);
  gesture.press(7.0, false);
  // Without the sync this release would act on the press at 7.0. The sync drops that press, so the
  // release is treated like one that had no press.
  gesture.sync(false);
  EXPECT_EQ(gesture.release(7.1), Outcome::none) << "a sync ends the press in progress";
}

TEST(SwitchGestures, TheHardwareLockReadsOffWhenTheServiceIsMissing) {
  platform::FakeHid hid;
  hid.locked_ = true;
  EXPECT_TRUE(CapsLock::isOn());
  CapsLock::set(false);
  EXPECT_FALSE(hid.locked_);
  // With the service gone, the fake's own lock is still on, but isOn() must report off and set()
  // must change nothing. The record of sets keeps the single earlier call, so the second one never
  // arrived.
  hid.available_ = false;
  hid.locked_ = true;
  EXPECT_FALSE(CapsLock::isOn());
  CapsLock::set(false);
  EXPECT_TRUE(hid.locked_);
  EXPECT_EQ(hid.sets_, std::vector<bool>{false});
}

TEST(SwitchGestures, TheMonitorStartsOnlyWithListenAccessAndReportsTheKey) {
  platform::FakeMainQueue queue;
  platform::FakeHid hid;
  platform::FakePrivacyChecks privacy;
  CapsLockMonitor monitor;
  std::vector<std::string> seen;
  monitor.onPress = [&](double at, bool shift) {
    seen.push_back("press " + std::to_string(at) + (shift ? " shift" : ""));
  };
  monitor.onRelease = [&](double at) { seen.push_back("release " + std::to_string(at)); };

  // Access is checked before anything is created, so a denied start leaves no manager to clean up.
  privacy.listen_ = platform::PrivacyChecks::listenDenied;
  EXPECT_EQ(CapsLockMonitor::access(), CapsLockMonitor::Access::denied);
  EXPECT_FALSE(monitor.start());
  EXPECT_EQ(hid.lastManager(), nullptr) << "nothing is made without access";

  privacy.listen_ = platform::PrivacyChecks::listenGranted;
  // Here the manager is made but does not open. The start has to undo its scheduling and leave the
  // monitor stopped, so that the next start can try again with a new manager.
  hid.openSucceeds_ = false;
  EXPECT_FALSE(monitor.start());
  ASSERT_NE(hid.lastManager(), nullptr);
  EXPECT_FALSE(hid.lastManager()->scheduled) << "a manager that did not open is unscheduled";
  EXPECT_FALSE(monitor.running());

  hid.openSucceeds_ = true;
  ASSERT_TRUE(monitor.start());
  // Starting twice is harmless and still returns true. The two managers counted are the one that
  // failed to open and the one now running.
  EXPECT_TRUE(monitor.start());
  EXPECT_EQ(hid.managers_.size(), 2u) << "a running monitor makes no second manager";
  const platform::FakeHid::Manager& manager = *hid.lastManager();
  // Two filters are set, one for the devices and one for the values they report, and their
  // dictionary keys differ: "DeviceUsagePage" in the first, "UsagePage" in the second.
  EXPECT_EQ(manager.devices, (platform::HidMatching{{"DeviceUsagePage", 1}, {"DeviceUsage", 6}}));
  EXPECT_EQ(manager.values, (platform::HidMatching{{"UsagePage", 7}, {"Usage", 57}}));

  queue.advance(2);
  // Shift is taken from the flags in force when the key goes down; the release reports only its
  // time.
  hid.flags_ = platform::modifier::shift;
  hid.capsLockKey(true);
  queue.advance(0.5);
  hid.capsLockKey(false);
  // The clock has moved 0.5 seconds since the press, so its time is the present uptime less 0.5.
  // Both sides go through std::to_string and so round alike.
  EXPECT_EQ(seen, (std::vector<std::string>{"press " + std::to_string(queue.uptime() - 0.5) + " shift",
                                            "release " + std::to_string(queue.uptime())}));

  // Stopping must both close and unschedule the manager. The key press that follows reaches no
  // callback, so the two earlier entries remain the only ones.
  monitor.stop();
  EXPECT_FALSE(monitor.running());
  EXPECT_TRUE(manager.closed);
  EXPECT_FALSE(manager.scheduled);
  hid.capsLockKey(true);
  EXPECT_EQ(seen.size(), 2u);

  hid.grant_ = true;
  // The answer is the system's grant. A total of one request shows that the starts above only
  // checked access and did not ask for it.
  EXPECT_TRUE(CapsLockMonitor::requestAccess());
  EXPECT_EQ(hid.requests_, 1);
}

}  // namespace
}  // namespace gareum::app
