// The key vocabulary the settings store keeps: command shortcuts and the keys that switch when tapped
// alone.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "keys/key_action.h"

namespace gareum::app {

// A command shortcut: a virtual key code and its own modifier bits (not those of the event flags).
struct KeyBinding {
  static constexpr std::uint8_t shift = 1;
  static constexpr std::uint8_t control = 2;
  static constexpr std::uint8_t option = 4;
  static constexpr std::uint8_t command = 8;

  std::uint16_t keyCode = 0;
  std::uint8_t modifiers = 0;

  constexpr KeyBinding(std::uint16_t keyCode, std::uint8_t modifiers)
      : keyCode(keyCode), modifiers(modifiers) {}

  // The sum of the bits of the flags that are set.
  static std::uint8_t modifiersOf(bool shift, bool control, bool option, bool command);
  // The same key code and exactly the same modifier bits.
  bool matches(std::uint16_t keyCode, bool shift, bool control, bool option, bool command) const;
  // Display names of the named keys (F-keys, Return, Tab, Space, arrows …) by key code.
  static const std::map<std::uint16_t, std::string>& names();
  // "⌃⌥⇧⌘" for the bits set, then the key's name, its plain character uppercased, or the framework's
  // key label: "⇧F2", "⌥⌘Z".
  std::string label() const;

  // "120:1": the key code and the modifier bits in decimal.
  std::string stored() const;
  // The binding of a stored text: exactly two pieces around ":" (empty pieces dropped), a 16-bit key
  // code and an 8-bit modifier value; none for anything else.
  static std::optional<KeyBinding> fromStored(std::string_view text);

  bool operator==(const KeyBinding&) const = default;
};

// The bindable input commands, in their order of precedence.
class Command {
 public:
  enum Case : std::uint8_t {
    candidate,
    flip,
    pause,
    recent,
    hanja,
    switchKey,
    modeAuto,
    modeKorean,
    modeEnglish,
    undoCompletion,
    undoTyping,
  };
  static constexpr std::size_t count = 11;

  constexpr Command(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  static const std::array<Command, count>& allCases();
  // The case named `raw` exactly; none for any other text.
  static std::optional<Command> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  // The shortcut a command has until the user changes it.
  std::optional<KeyBinding> defaultBinding() const;

 private:
  Case value_;
};

// The keys that can act as a switch key when tapped alone; the raw value is the key code.
class TapKey {
 public:
  enum Case : std::uint16_t {
    leftShift = 56,
    rightShift = 60,
    rightOption = 61,
    rightControl = 62,
    rightCommand = 54,
    function = 63,
  };
  static constexpr std::size_t count = 6;

  constexpr TapKey(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  static const std::array<TapKey, count>& allCases();
  // The key of a key code; none for a code that is no tap key.
  static std::optional<TapKey> fromRawValue(std::uint16_t keyCode);
  constexpr std::uint16_t rawValue() const { return value_; }

 private:
  Case value_;
};

}  // namespace gareum::app
