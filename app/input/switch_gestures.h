// The switch gestures that are no plain key press: a modifier key tapped alone, the Caps Lock key's
// short and long presses, the hardware Caps Lock lock and the monitor of the Caps Lock key.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "keys/key_action.h"
#include "keys/key_binding.h"

namespace gareum::platform {
class HidManager;
}

namespace gareum::app {

// What a tap key's modifier events carry: its device bit, the bit held while it is down, and the bits
// whose presence spoils a tap of it.
struct TapKeyMasks {
  std::uint64_t deviceBit;
  Modifiers held;
  Modifiers others;

  static TapKeyMasks of(TapKey key);
};

// One key's tap in progress: the time of an unspoiled press.
struct ModifierTap {
  static constexpr double window = 0.3;

  std::optional<double> downAt;

  // True when this modifier event completes a tap of the key.
  bool changed(bool isTapKey, bool down, bool others, double at);
  bool inProgress() const { return downAt.has_value(); }
  void reset() { downAt.reset(); }
  void keyDown() { downAt.reset(); }
};

// Caps Lock as a gesture: a short press switches the language, a long or shifted press locks
// capitals, a press while locked unlocks.
struct CapsLockGesture {
  static constexpr double hold = 0.5;
  enum class Outcome { none, switchLanguage, lock, unlock };

  bool locked = false;
  std::optional<double> pressedAt;
  bool withShift = false;
  bool whileLocked = false;

  CapsLockGesture() = default;
  explicit CapsLockGesture(bool locked) : locked(locked) {}

  void press(double at, bool shift);
  Outcome release(double at);
  // Where only the lock's changes are seen: a lock turned on without Shift is a switch.
  Outcome lockChanged(bool on, bool shift);
  void sync(bool isLocked) {
    locked = isLocked;
    pressedAt.reset();
  }
};

// The hardware Caps Lock lock; every failure reads as off and sets nothing.
namespace CapsLock {
bool isOn();
void set(bool on);
}  // namespace CapsLock

// Watches the keyboards' Caps Lock key through the HID system, on the main queue.
class CapsLockMonitor {
 public:
  enum class Access { granted, denied, unknown };

  static CapsLockMonitor& shared();

  CapsLockMonitor();
  ~CapsLockMonitor();
  CapsLockMonitor(const CapsLockMonitor&) = delete;
  CapsLockMonitor& operator=(const CapsLockMonitor&) = delete;

  // True when running; false without Input Monitoring access or when the manager does not open.
  bool start();
  void stop();
  bool running() const { return manager_ != nullptr; }

  static Access access();
  static bool requestAccess();

  std::function<void(double uptime, bool shift)> onPress;
  std::function<void(double uptime)> onRelease;

 private:
  std::unique_ptr<platform::HidManager> manager_;
};

}  // namespace gareum::app
