// The pure key classifier: what a key press on the US layout is, the bound-command look-up, the
// Option-key behaviour and the test for keystrokes posted by software.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "keys/key_action.h"
#include "keys/key_binding.h"

namespace gareum::app {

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

}  // namespace gareum::app
