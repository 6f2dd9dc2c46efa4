// The key vocabulary of the key path: modifier keys as an option set, named key codes, what one key
// press is classified as, and the Shift+Space gesture state with its event-tap form.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace gareum::app {

// Modifier keys held during an event, with their own bit values (not the platform's flag bits).
struct Modifiers {
  int rawValue = 0;

  static const Modifiers shift, capsLock, control, option, command, leftCommand, rightCommand, function,
      leftShift, rightShift, rightOption, rightControl;

  constexpr Modifiers() = default;
  constexpr explicit Modifiers(int raw) : rawValue(raw) {}
  constexpr Modifiers(std::initializer_list<Modifiers> members) {
    for (Modifiers member : members)
      rawValue |= member.rawValue;
  }
  // The platform's modifier flags of an event; bits without a member are dropped.
  static Modifiers fromFlags(std::uint64_t flags);

  constexpr bool contains(Modifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
  // Some member of `other` is held.
  constexpr bool intersects(Modifiers other) const { return (rawValue & other.rawValue) != 0; }
  constexpr bool isSubset(Modifiers of) const { return of.contains(*this); }
  constexpr bool isSuperset(Modifiers of) const { return contains(of); }
  constexpr bool empty() const { return rawValue == 0; }
  constexpr void insert(Modifiers other) { rawValue |= other.rawValue; }
  constexpr void remove(Modifiers other) { rawValue &= ~other.rawValue; }

  friend constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    return Modifiers(a.rawValue | b.rawValue);
  }
  friend constexpr Modifiers operator&(Modifiers a, Modifiers b) {
    return Modifiers(a.rawValue & b.rawValue);
  }
  friend constexpr Modifiers operator^(Modifiers a, Modifiers b) {
    return Modifiers(a.rawValue ^ b.rawValue);
  }
  friend constexpr Modifiers operator-(Modifiers a, Modifiers b) {
    return Modifiers(a.rawValue & ~b.rawValue);
  }
  constexpr bool operator==(const Modifiers&) const = default;
};

inline constexpr Modifiers Modifiers::shift(1), Modifiers::capsLock(2), Modifiers::control(4),
    Modifiers::option(8), Modifiers::command(16), Modifiers::leftCommand(32), Modifiers::rightCommand(64),
    Modifiers::function(128), Modifiers::leftShift(256), Modifiers::rightShift(512),
    Modifiers::rightOption(1024), Modifiers::rightControl(2048);

// Control, Option and Command: any of them makes a key a shortcut rather than typing.
inline constexpr Modifiers kThreeModifiers = Modifiers::control | Modifiers::option | Modifiers::command;

// Key codes the key handling names.
namespace KeyCode {
inline constexpr std::uint16_t semicolon = 41, backspace = 51, capsLock = 57, rightCommand = 54, f12 = 111;
}  // namespace KeyCode

// What one key press is, for the key path.
struct KeyAction {
  enum class Kind : std::uint8_t {
    text,        // a printable key: raw as typed, key as Shift alone makes it
    english,     // Option+printable typed as English: raw
    space,       // the Space bar as a plain space
    switchKey,   // Shift+Space as the language switch key
    backspace,   // Delete
    escape,      // Escape
    enter,       // Return or keypad Enter
    tab,         // Tab
    navigation,  // arrows, Home, End, Page Up/Down, Forward Delete
    shortcut,    // a Command or Control combination, or Option as the Option-key setting says
    other,       // any other key
    ignore,      // an auto-repeat of the Shift+Space switch key: nothing is to happen
  };

  Kind kind = Kind::other;
  char raw = 0;
  char key = 0;

  static constexpr KeyAction text(char raw, char key) { return {Kind::text, raw, key}; }
  static constexpr KeyAction english(char character) { return {Kind::english, character, 0}; }
  static constexpr KeyAction of(Kind kind) { return {kind, 0, 0}; }

  constexpr bool operator==(const KeyAction&) const = default;
};

// Recognises Shift+Space: Shift is held and no other key went down since it was pressed. It also
// remembers whether the first Space of the press in progress was taken as the switch key, so that only
// the auto-repeats of such a press are swallowed.
struct ShiftSpaceDetector {
  bool shiftDown = false;
  bool clean = false;
  bool pressSwitched = false;

  ShiftSpaceDetector() = default;
  explicit ShiftSpaceDetector(bool shiftDown) : shiftDown(shiftDown) {}

  // A flags-changed report: a fresh Shift press makes the state clean, a release unclean.
  void flagsChanged(bool shift);
  // True exactly for Space while Shift is held cleanly; any other key spoils the gesture.
  bool keyDown(bool isSpace);
  void reset();
  // The switch key of the press in progress was not consumed: its auto-repeats are ordinary Spaces.
  void switchDeclined() { pressSwitched = false; }
};

// What the event tap does with a key.
enum class SwitchTapDecision : std::uint8_t { pass, swallow, switchKey };

// The Shift+Space rule as the event tap applies it.
struct SwitchKeyTapGesture {
  ShiftSpaceDetector detector;

  SwitchTapDecision keyDown(std::uint16_t keyCode, bool shiftOnly, bool isRepeat, bool enabled);
  // The tap's answer to a switchKey decision: whether the switch consumed the Space.
  void switchAnswered(bool consumed);
  void flagsChanged(bool shift) { detector.flagsChanged(shift); }
  void reset() { detector.reset(); }
};

}  // namespace gareum::app
