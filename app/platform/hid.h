// The HID system: the Caps Lock modifier lock, a manager that reports the keyboards' Caps Lock key,
// the current modifier flags and the Input Monitoring request.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace gareum::platform {

// Matching criteria of a HID manager, as key and number pairs ("DeviceUsagePage": 1, …).
using HidMatching = std::map<std::string, std::int64_t>;

// A HID manager over the devices and input values it was told to match. Values reach the callback on
// the main queue while the manager is scheduled there and open.
class HidManager {
 public:
  // One input value: for a key, nonzero while it is down.
  using ValueCallback = std::function<void(std::int64_t value)>;

  virtual ~HidManager() = default;
  virtual void setDeviceMatching(const HidMatching& matching) = 0;
  virtual void setInputValueMatching(const HidMatching& matching) = 0;
  virtual void setInputValueCallback(ValueCallback callback) = 0;
  virtual void scheduleOnMainQueue() = 0;
  virtual void unscheduleFromMainQueue() = 0;
  // True when the manager could be opened.
  virtual bool open() = 0;
  virtual void close() = 0;
};

class Hid {
 public:
  virtual ~Hid() = default;
  // The Caps Lock lock of the HID system service; none when the service or a connection to it cannot
  // be had.
  virtual std::optional<bool> capsLockState() = 0;
  // Sets the lock; false when the service or a connection to it cannot be had.
  virtual bool setCapsLockState(bool on) = 0;
  // A new manager; none when the system gives none.
  virtual std::unique_ptr<HidManager> createManager() = 0;
  // The modifier flags held now, system-wide (the platform's event flag bits).
  virtual std::uint64_t modifierFlags() = 0;
  // Asks the system for listen-event access and answers whether it is granted.
  virtual bool requestListenAccess() = 0;
};

// The HID system in force: the machine's own unless another was installed.
Hid& hid();
// Installs `hid`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
Hid* installHid(Hid* hid);

}  // namespace gareum::platform
