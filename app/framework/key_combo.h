// Key combinations: a virtual key code with the four shortcut modifiers, their labels, the rules for
// using one as a shortcut, menu key equivalents, Carbon hot-key bits and the JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gareum::app {

// What a key event carries that a combination reads: the virtual key code and the raw modifier
// flags (shift 0x20000, control 0x40000, option 0x80000, command 0x100000, and the rest).
struct KeyPress {
  std::uint16_t keyCode = 0;
  std::uint64_t modifierFlags = 0;
};

struct OlgaeKeyCombo {
  // Modifier flag bits.
  static constexpr std::uint64_t capsLock = 0x10000;
  static constexpr std::uint64_t shift = 0x20000;
  static constexpr std::uint64_t control = 0x40000;
  static constexpr std::uint64_t option = 0x80000;
  static constexpr std::uint64_t command = 0x100000;
  static constexpr std::uint64_t numericPad = 0x200000;
  static constexpr std::uint64_t function = 0x800000;
  // The bits a combination keeps.
  static constexpr std::uint64_t mask = shift | control | option | command;

  // Where a shortcut works: system-wide, or only inside the application.
  enum class Scope { global, inApp };

  struct KeyEquivalent {
    std::string keyEquivalent;
    std::uint64_t modifiers = 0;
  };

  std::uint16_t keyCode = 0;
  std::uint64_t modifiers = 0;

  OlgaeKeyCombo() = default;
  // Keeps only the masked bits of `modifiers`.
  OlgaeKeyCombo(std::uint16_t keyCode, std::uint64_t modifiers);
  OlgaeKeyCombo(std::uint16_t keyCode, bool control, bool option, bool shift, bool command);
  explicit OlgaeKeyCombo(const KeyPress& event) : OlgaeKeyCombo(event.keyCode, event.modifierFlags) {}
  // Raw bits as given, unmasked, as a decoded combination holds them.
  static OlgaeKeyCombo raw(std::uint16_t keyCode, std::uint64_t modifiers);

  bool operator==(const OlgaeKeyCombo&) const = default;

  // Control, option or command (shift alone does not count).
  bool hasActionModifier() const;
  // "⌃⌥Space", "⇧⌘Z".
  std::string display() const;
  // ⌃⌥⇧⌘ in this order for the bits present; other bits ignored.
  static std::string modifierSymbols(std::uint64_t modifiers);
  // The label of a key code: the US key's character, a key name or symbol, else "키 " and the code.
  static std::string keyLabel(std::uint16_t keyCode);
  // The standard shortcuts that may not be taken, with what each does.
  static const std::vector<std::pair<OlgaeKeyCombo, std::string>>& reserved();
  // Why the combination may not be a shortcut in `scope`; none when it may.
  std::optional<std::string> validationError(Scope scope) const;
  // False for Return, Tab, Space, Delete, Escape, keypad Enter, the function keys and the
  // navigation keys; true for every other code.
  static bool isPrintable(std::uint16_t keyCode);
  // The event's key code and masked modifiers are exactly these.
  bool matches(const KeyPress& event) const;
  std::uint32_t carbonModifiers() const;
  // The menu key equivalent and the modifiers unchanged.
  KeyEquivalent keyEquivalent() const;

  // {"keyCode": 6, "modifiers": 1048576}.
  std::string json() const;
  // Both keys required, unsigned integers of their sizes; the bits kept as stored. None, with the
  // reason in `error`, for anything else.
  static std::optional<OlgaeKeyCombo> fromJSON(std::string_view text, std::string* error = nullptr);
};

struct OlgaeKeyComboHash {
  std::size_t operator()(const OlgaeKeyCombo& combo) const;
};

}  // namespace gareum::app
