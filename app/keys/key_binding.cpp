// Command shortcuts in their stored form, the commands and their default shortcuts, the Option-key
// behaviours and the tap keys.
#include "keys/key_binding.h"
#include "keys/key_map.h"
#include "platform/key_path.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace gareum::app {

namespace {

constexpr std::array<std::string_view, Command::count> kCommandNames = {
    "candidate", "flip",       "pause",       "recent",         "hanja",      "switchKey",
    "modeAuto",  "modeKorean", "modeEnglish", "undoCompletion", "undoTyping",
};

constexpr std::array<std::string_view, KeyMap::OptionKey::count> kOptionKeyNames = {"special", "ignore",
                                                                                    "english"};

// The index of `name` in `names`, if it is there.
template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end())
    return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

// A decimal number of digits only that fits T.
template <class T>
std::optional<T> decimal(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<T>::max())
    return std::nullopt;
  return static_cast<T>(value);
}

}  // namespace

std::string KeyBinding::stored() const {
  return std::to_string(keyCode) + ":" + std::to_string(modifiers);
}

std::optional<KeyBinding> KeyBinding::fromStored(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    std::size_t colon = text.find(':');
    std::string_view piece = text.substr(0, colon);
    if (!piece.empty())
      pieces.push_back(piece);
    text.remove_prefix(colon == std::string_view::npos ? text.size() : colon + 1);
  }
  if (pieces.size() != 2)
    return std::nullopt;
  std::optional<std::uint16_t> keyCode = decimal<std::uint16_t>(pieces[0]);
  std::optional<std::uint8_t> modifiers = decimal<std::uint8_t>(pieces[1]);
  if (!keyCode || !modifiers)
    return std::nullopt;
  return KeyBinding(*keyCode, *modifiers);
}

GAREUM_KEY_PATH const std::array<Command, Command::count>& Command::allCases() {
  static constexpr std::array<Command, count> cases = {
      candidate, flip,       pause,       recent,         hanja,      switchKey,
      modeAuto,  modeKorean, modeEnglish, undoCompletion, undoTyping,
  };
  return cases;
}

std::optional<Command> Command::fromRawValue(std::string_view raw) {
  if (std::optional<std::size_t> index = indexOf(kCommandNames, raw))
    return Command(static_cast<Case>(*index));
  return std::nullopt;
}

std::string_view Command::rawValue() const {
  return kCommandNames[value_];
}

GAREUM_KEY_PATH std::optional<KeyBinding> Command::defaultBinding() const {
  constexpr std::uint16_t f2 = 120, f12 = 111, returnKey = 36, z = 6;
  switch (value_) {
    case candidate:
      return KeyBinding(f2, 0);
    case flip:
      return KeyBinding(f2, KeyBinding::shift);
    case pause:
      return KeyBinding(f12, 0);
    case recent:
      return KeyBinding(f2, KeyBinding::option);
    case hanja:
      return KeyBinding(returnKey, KeyBinding::option);
    case undoTyping:
      return KeyBinding(z, KeyBinding::option | KeyBinding::command);
    default:
      return std::nullopt;
  }
}

std::optional<KeyMap::OptionKey> KeyMap::OptionKey::fromRawValue(std::string_view raw) {
  if (std::optional<std::size_t> index = indexOf(kOptionKeyNames, raw))
    return OptionKey(static_cast<Case>(*index));
  return std::nullopt;
}

std::string_view KeyMap::OptionKey::rawValue() const {
  return kOptionKeyNames[value_];
}

const std::array<TapKey, TapKey::count>& TapKey::allCases() {
  static constexpr std::array<TapKey, count> cases = {leftShift,    rightShift,   rightOption,
                                                      rightControl, rightCommand, function};
  return cases;
}

std::optional<TapKey> TapKey::fromRawValue(std::uint16_t keyCode) {
  for (TapKey key : allCases())
    if (key.rawValue() == keyCode)
      return key;
  return std::nullopt;
}

}  // namespace gareum::app
