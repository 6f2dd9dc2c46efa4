// Modifier taps, the Caps Lock gesture, the hardware lock and the Caps Lock monitor.
#include "input/switch_gestures.h"

#include "platform/events.h"
#include "platform/hid.h"
#include "platform/main_queue.h"
#include "platform/permissions.h"

namespace gareum::app {

// Turns modifier and Caps Lock events into switch, lock and unlock results. The tap and Caps Lock
// gestures are small state machines: a press stores its time, and the matching release consumes it
// and decides. The monitor listens to keyboards through a HID manager scheduled on the main queue
// and passes each press and release, with the uptime, to its callbacks.
TapKeyMasks TapKeyMasks::of(TapKey key) {
  using M = Modifiers;
  switch (key) {
    case TapKey::leftShift:
      // The opposite Shift is in the last mask, unlike the left twins of right Option and right
      // Control.
      return {0x2, M::leftShift, M{M::control, M::option, M::command, M::rightShift}};
    case TapKey::rightShift:
      return {0x4, M::rightShift, M{M::control, M::option, M::command, M::leftShift}};
    case TapKey::rightOption:
      return {0x40, M::rightOption, M{M::shift, M::control, M::command}};
    case TapKey::rightControl:
      return {0x2000, M::rightControl, M{M::shift, M::option, M::command}};
    case TapKey::rightCommand:
      return {0x10, M::rightCommand, M{M::shift, M::control, M::option, M::leftCommand}};
    case TapKey::function:
      break;
  }
  return {0x800000, M::function, M{M::shift, M::control, M::option, M::command}};
}

bool ModifierTap::changed(bool isTapKey, bool down, bool others, double at) {
  // Another modifier changing between press and release cancels the tap.
  if (!isTapKey) {
    downAt.reset();
    return false;
  }
  if (down) {
    // A press made with other modifiers held stores no time, so its release cannot count.
    downAt = others ? std::nullopt : std::optional<double>(at);
    return false;
  }
  std::optional<double> pressed = downAt;
  downAt.reset();
  return !others && pressed && at - *pressed <= window;
}

void CapsLockGesture::press(double at, bool shift) {
  pressedAt = at;
  withShift = shift;
  // The release judges by the lock state at the press, even if lockChanged alters it in between.
  whileLocked = locked;
}

CapsLockGesture::Outcome CapsLockGesture::release(double at) {
  if (!pressedAt)
    return Outcome::none;
  double pressed = *pressedAt;
  pressedAt.reset();
  // When locked, a release unlocks regardless of Shift or how long the key was held.
  if (whileLocked) {
    locked = false;
    return Outcome::unlock;
  }
  locked = at - pressed >= hold || withShift;
  return locked ? Outcome::lock : Outcome::switchLanguage;
}

CapsLockGesture::Outcome CapsLockGesture::lockChanged(bool on, bool shift) {
  locked = on && shift;
  return on && !shift ? Outcome::switchLanguage : Outcome::none;
}

bool CapsLock::isOn() {
  // A state that cannot be read counts as off.
  return platform::hid().capsLockState().value_or(false);
}

void CapsLock::set(bool on) {
  platform::hid().setCapsLockState(on);
}

CapsLockMonitor& CapsLockMonitor::shared() {
  static CapsLockMonitor monitor;
  return monitor;
}

CapsLockMonitor::CapsLockMonitor() = default;

CapsLockMonitor::~CapsLockMonitor() {
  stop();
}

bool CapsLockMonitor::start() {
  if (running())
    return true;
  if (access() != Access::granted)
    return false;
  std::unique_ptr<platform::HidManager> manager = platform::hid().createManager();
  if (!manager)
    return false;
  // In the HID usage tables these are a keyboard and its Caps Lock key.
  manager->setDeviceMatching({{"DeviceUsagePage", 1}, {"DeviceUsage", 6}});
  manager->setInputValueMatching({{"UsagePage", 7}, {"Usage", 57}});
  manager->setInputValueCallback([this](std::int64_t value) {
    double uptime = platform::uptime();
    if (value != 0) {
      bool shift = (platform::hid().modifierFlags() & platform::modifier::shift) != 0;
      if (onPress)
        onPress(uptime, shift);
    } else if (onRelease) {
      onRelease(uptime);
    }
  });
  manager->scheduleOnMainQueue();
  if (!manager->open()) {
    // Scheduling came before opening, so a failed open has to undo it; manager_ is set only on
    // success.
    manager->unscheduleFromMainQueue();
    return false;
  }
  manager_ = std::move(manager);
  return true;
}

void CapsLockMonitor::stop() {
  if (!manager_)
    return;
  // The callback captures this, so the destructor also comes through here to end delivery first.
  manager_->close();
  manager_->unscheduleFromMainQueue();
  manager_.reset();
}

CapsLockMonitor::Access CapsLockMonitor::access() {
  switch (platform::privacyChecks().listenEventAccess()) {
    case platform::PrivacyChecks::listenGranted:
      return Access::granted;
    case platform::PrivacyChecks::listenDenied:
      return Access::denied;
    default:
      return Access::unknown;
  }
}

bool CapsLockMonitor::requestAccess() {
  return platform::hid().requestListenAccess();
}

}  // namespace gareum::app
