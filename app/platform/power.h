// Power and idle: display-sleep assertions, process activities, the time since the last key events
// of the HID system state, and posted pointer events with their access check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_range.h"

namespace gareum::platform {

namespace power_status {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t error = static_cast<std::int32_t>(0xE00002BC);  // the kernel's general error
}  // namespace power_status

class Power {
 public:
  virtual ~Power() = default;

  // A named assertion of `type` at `level`; the status, and on success a nonzero identifier.
  virtual std::int32_t createAssertion(std::string_view type,
                                       std::uint32_t level,
                                       std::string_view name,
                                       std::uint32_t& identifier) = 0;
  virtual void releaseAssertion(std::uint32_t identifier) = 0;

  // A user-initiated activity that still allows idle system sleep, held until ended.
  virtual std::uint64_t beginActivity(std::string_view reason) = 0;
  virtual void endActivity(std::uint64_t token) = 0;

  // Seconds since the HID system state last saw an event of this type (a tap_event type).
  virtual double secondsSinceLastEvent(std::uint32_t eventType) = 0;

  // Whether this process may post synthetic input events; the check never asks the user.
  virtual bool postEventAccess() = 0;
  // Asks the user for that access (the system's prompt); the answer as it stands now.
  virtual bool requestPostEventAccess() = 0;
  virtual ScreenPoint pointerLocation() = 0;
  // Posts a mouse-moved event to `at` from a private source at the HID tap.
  virtual void postMouseMoved(ScreenPoint at) = 0;
};

Power& power();
// Installs `power`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
Power* installPower(Power* power);

// What a host tells this machine's power service: a key event of this type was typed now.
void noteHIDEvent(std::uint32_t eventType);

}  // namespace gareum::platform
