// Keyboard layouts: what a key produces with Shift and Caps Lock, the US ANSI table built in, the
// current layout, and key events made as the platform makes them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/events.h"

namespace gareum::platform {

// What one key produces in the four Shift and Caps Lock states.
struct KeyOutput {
  std::u16string plain, shift, capsLock, shiftCapsLock;
};

// One layout's Unicode key table. Option, Control and Command never change the translation: only Shift
// and Caps Lock enter it, and there are no dead keys (a dead key yields its own character).
class KeyboardLayout {
 public:
  KeyboardLayout(std::string identifier, std::map<std::uint16_t, KeyOutput> keys);

  // The input-source identifier, e.g. "com.apple.keylayout.US".
  const std::string& identifier() const { return identifier_; }

  // What the key produces; "" for a key of the keyboard that produces nothing in this table; none
  // (a translation error) for a key code beyond the keyboard's 128 keys.
  std::optional<std::u16string> translate(std::uint16_t keyCode, bool shift, bool capsLock) const;
  // The same without a copy: the table's own text, nullptr where translate gives none.
  const std::u16string* translated(std::uint16_t keyCode, bool shift, bool capsLock) const;

  // A key and whether Shift is needed for it to produce `character` without Caps Lock; none when no
  // key of the table produces it.
  struct Stroke {
    std::uint16_t keyCode;
    bool shift;
  };
  std::optional<Stroke> strokeFor(char16_t character) const;

  // The US ANSI layout: letters, digits and punctuation, and the control characters the platform's
  // table gives for Return, Tab, Delete, Escape, arrows, Home, End, Page Up/Down, Forward Delete, Help,
  // the function keys and the keypad.
  static const KeyboardLayout& usANSI();

 private:
  std::string identifier_;
  std::map<std::uint16_t, KeyOutput> keys_;
  std::vector<std::pair<char16_t, Stroke>> strokes_;  // by character: every typed key asks
  // Every typed key asks these several times: the table's key of each of the 128 key codes, and the
  // first stroke of each ASCII character, as positions (-1: none), which stay right in a copy.
  std::vector<KeyOutput> outputs_;
  std::array<std::int16_t, 128> outputOf_;
  std::array<std::int16_t, 128> asciiStroke_;
};

// The current keyboard layout as the system reports it: the US ANSI layout on this machine. Tests set
// another one (or none) with FakeKeyboardLayouts.
class KeyboardLayouts {
 public:
  virtual ~KeyboardLayouts() = default;
  // The layout in force; none when the system reports no layout data.
  virtual std::shared_ptr<const KeyboardLayout> current() const = 0;
};

KeyboardLayouts& keyboardLayouts();
// Installs `layouts`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
KeyboardLayouts* installKeyboardLayouts(KeyboardLayouts* layouts);

// The characters of a key event as the platform fills them in for `keyCode` with `modifierFlags` on
// `layout`: the function-key characters of the platform for arrows, F-keys, Home, End, Page Up/Down,
// Forward Delete and Help; the Control characters for Control with a letter or [ \ ] (Command and
// Option leave the characters as without them); `ignoringModifiers` gives the characters with Shift
// alone taken into account, as the platform does.
std::u16string eventCharacters(const KeyboardLayout& layout,
                               std::uint16_t keyCode,
                               std::uint64_t modifierFlags,
                               bool ignoringModifiers = false);

// A key-down event for `keyCode` with its characters on `layout` and the given flags, typed on the
// keyboard (source state HID system) at `timestamp`.
Event keyDownEvent(const KeyboardLayout& layout,
                   std::uint16_t keyCode,
                   std::uint64_t modifierFlags,
                   double timestamp,
                   bool isRepeat = false);

// A flags-changed event of the modifier key `keyCode`, with the flags in force after the change.
Event flagsChangedEvent(std::uint16_t keyCode, std::uint64_t modifierFlags, double timestamp);

// The platform's function-key characters (private-use code points) that key events carry.
namespace function_char {
inline constexpr char16_t upArrow = 0xF700, downArrow = 0xF701, leftArrow = 0xF702, rightArrow = 0xF703,
                          f1 = 0xF704, insert = 0xF727, deleteForward = 0xF728, home = 0xF729, end = 0xF72B,
                          pageUp = 0xF72C, pageDown = 0xF72D, help = 0xF746;
}  // namespace function_char

}  // namespace gareum::platform
