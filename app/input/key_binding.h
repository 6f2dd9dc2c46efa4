// The key vocabulary the settings store keeps: command shortcuts, the Option-key behaviour and the
// keys that switch when tapped alone.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "input/key_action.h"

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

// Key classification on the US (ANSI) layout the engine expects, the bound-command look-up and the
// test for keystrokes posted by software. Pure functions of their arguments; the tables are built once.
class KeyMap {
 public:
  static constexpr std::uint16_t space = 49;

  // Arrows, Home, End, Page Up/Down and Forward Delete.
  static bool isNavigation(std::uint16_t keyCode);
  // The plain and shifted characters of the 47 letter, digit and punctuation keys.
  static const std::map<std::uint16_t, std::pair<char, char>>& printable();
  // The plain and shifted characters of a printable key; none for any other key.
  static const std::pair<char, char>* printableKey(std::uint16_t keyCode);

  // What Option+key does while typing.
  class OptionKey {
   public:
    enum Case : std::uint8_t { special, ignore, english };
    static constexpr std::size_t count = 3;

    constexpr OptionKey(Case value) : value_(value) {}
    constexpr operator Case() const { return value_; }

    static std::optional<OptionKey> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

   private:
    Case value_;
  };

  using Bindings = std::map<Command, std::optional<KeyBinding>>;

  // What a key press is. `detector` follows the Shift+Space gesture across presses.
  static KeyAction action(std::uint16_t keyCode,
                          bool shift,
                          bool capsLock,
                          bool command,
                          bool control,
                          bool option,
                          bool isRepeat,
                          bool shiftSpaceEnabled,
                          OptionKey optionKey,
                          ShiftSpaceDetector& detector);
  // The first command, in declaration order, whose binding in force is this key with exactly these
  // modifiers; an entry without a binding disables its command's default.
  static std::optional<Command> command(std::uint16_t keyCode,
                                        bool shift,
                                        bool control,
                                        bool option,
                                        bool command,
                                        const Bindings& bindings);
  // Whether a key event was posted by software: only Space and printable keys with characters, which
  // hold a scalar from U+007F on, or for the A key differ from what the layout gives.
  static bool isInjected(std::uint16_t keyCode,
                         const std::optional<std::u16string>& characters,
                         const std::optional<std::u16string>& expected);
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
