// Input events as the input-method server delivers them: key down, flags changed and mouse down, with
// the platform's event types, modifier flags and event masks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text_range.h"

namespace gareum::platform {

// Event types, numbered as the platform numbers them.
enum class EventType : std::uint32_t {
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  keyDown = 10,
  keyUp = 11,
  flagsChanged = 12,
  scrollWheel = 22,
  otherMouseDown = 25,
  otherMouseUp = 26,
};

// The mask bit of one event type.
constexpr std::uint64_t eventMask(EventType type) {
  return std::uint64_t{1} << static_cast<std::uint32_t>(type);
}

// Modifier flags of an event, with the platform's bit values: the device-independent bits and the
// device bits that tell the left key from the right one.
namespace modifier {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t help = 0x400000;
inline constexpr std::uint64_t function = 0x800000;
// Device bits.
inline constexpr std::uint64_t leftControlDevice = 0x1;
inline constexpr std::uint64_t leftShiftDevice = 0x2;
inline constexpr std::uint64_t rightShiftDevice = 0x4;
inline constexpr std::uint64_t leftCommandDevice = 0x8;
inline constexpr std::uint64_t rightCommandDevice = 0x10;
inline constexpr std::uint64_t leftOptionDevice = 0x20;
inline constexpr std::uint64_t rightOptionDevice = 0x40;
inline constexpr std::uint64_t rightControlDevice = 0x2000;
}  // namespace modifier

// Where an event came from, as its source state says: the keyboard itself, or software that posted it.
namespace source_state {
inline constexpr std::int64_t hidSystem = 1;        // typed on a keyboard
inline constexpr std::int64_t combinedSession = 0;  // posted into the session by software
inline constexpr std::int64_t privateState = -1;    // posted by software with a state of its own
}  // namespace source_state

// One event. Key events carry the key code of the US layout, the characters the key produced with its
// modifiers and without them (the platform's function-key characters for arrows, F-keys and the
// like), and the repeat flag; mouse events carry the pointer location. The timestamp is seconds of
// the main queue's uptime.
struct Event {
  EventType type = EventType::keyDown;
  std::uint64_t modifierFlags = 0;
  double timestamp = 0;

  std::uint16_t keyCode = 0;
  std::u16string characters;
  std::u16string charactersIgnoringModifiers;
  bool isRepeat = false;
  // The source state of the underlying low-level event; none when the event has none.
  std::optional<std::int64_t> sourceStateID;
  // The injected marker: software posted the event rather than a keyboard.
  bool postedBySoftware() const { return sourceStateID && *sourceStateID != source_state::hidSystem; }

  ScreenPoint location;  // mouse events
};

}  // namespace gareum::platform
