// Key classification, bound-command look-up, injected-key test, binding labels and the Shift+Space
// gesture.
#include <array>
#include <cctype>
#include <tuple>

#include "framework/key_combo.h"
#include "keys/key_binding.h"
#include "keys/key_map.h"
#include "platform/key_path.h"

namespace gareum::app {

namespace {

// The platform's modifier flag of each member, in member order.
constexpr std::pair<std::uint64_t, Modifiers> kFlagMembers[] = {
    {0x20000, Modifiers::shift},   {0x10000, Modifiers::capsLock},  {0x40000, Modifiers::control},
    {0x80000, Modifiers::option},  {0x100000, Modifiers::command},  {0x800000, Modifiers::function},
    {0x8, Modifiers::leftCommand}, {0x10, Modifiers::rightCommand}, {0x2, Modifiers::leftShift},
    {0x4, Modifiers::rightShift},  {0x40, Modifiers::rightOption},  {0x2000, Modifiers::rightControl},
};

constexpr std::uint16_t kEnter = 36, kKeypadEnter = 76, kTab = 48, kDelete = 51, kEscape = 53;

// The typed character of a printable key: letters follow Shift xor Caps Lock, the rest Shift alone.
char typed(const std::pair<char, char>& characters, bool shift, bool capsLock) {
  // The cast keeps std::isalpha inside its defined range, as a negative char passed to it would be
  // undefined behaviour.
  bool letter = std::isalpha(static_cast<unsigned char>(characters.first)) != 0;
  // For a letter, Caps Lock reverses Shift: key 0 gives 'A' with either one and 'a' with both. Key
  // 18 under Caps Lock alone stays '1'.
  bool shifted = letter ? shift != capsLock : shift;
  return shifted ? characters.second : characters.first;
}

// Everything after the Shift+Space and Command/Control steps: the key's own class.
GAREUM_KEY_PATH KeyAction plain(std::uint16_t keyCode, bool shift, bool capsLock) {
  using Kind = KeyAction::Kind;
  switch (keyCode) {
    case kEnter:
    case kKeypadEnter:
      return KeyAction::of(Kind::enter);
    case kTab:
      return KeyAction::of(Kind::tab);
    case kDelete:
      return KeyAction::of(Kind::backspace);
    case kEscape:
      return KeyAction::of(Kind::escape);
    default:
      break;
  }
  // The four named kinds above, the navigation codes and the printable table share no key code, so
  // the order of these checks does not change an answer.
  if (KeyMap::isNavigation(keyCode))
    return KeyAction::of(Kind::navigation);
  // The second character follows Shift alone: key 0 under Caps Lock gives 'A' and 'a', and with
  // Shift added 'a' and 'A'.
  if (const std::pair<char, char>* characters = KeyMap::printableKey(keyCode))
    return KeyAction::text(typed(*characters, shift, capsLock),
                           shift ? characters->second : characters->first);
  return KeyAction::of(Kind::other);
}

}  // namespace

// Flag bits without an entry in kFlagMembers are dropped. A side-specific bit is its own member
// and does not imply the general one: 0x2 alone gives leftShift without shift.
GAREUM_KEY_PATH Modifiers Modifiers::fromFlags(std::uint64_t flags) {
  Modifiers result;
  for (const auto& [flag, member] : kFlagMembers)
    if ((flags & flag) != 0)
      result.insert(member);
  return result;
}

bool KeyMap::isNavigation(std::uint16_t keyCode) {
  switch (keyCode) {
    case 123:
    case 124:
    case 125:
    case 126:
    case 115:
    case 119:
    case 116:
    case 121:
    case 117:
      return true;
    default:
      return false;
  }
}

const std::map<std::uint16_t, std::pair<char, char>>& KeyMap::printable() {
  // Built on the first call, which C++ makes safe across threads, and never changed afterwards.
  // printableKey keeps pointers into this map, so its entries must stay in place for the life of
  // the program.
  static const std::map<std::uint16_t, std::pair<char, char>> table = [] {
    std::map<std::uint16_t, std::pair<char, char>> keys;
    // Codes follow the position of a key, not the alphabet, and have gaps: code 10 is in none of
    // the three lists, so it ends as Kind::other.
    constexpr std::pair<std::uint16_t, char> letters[] = {
        {0, 'a'},  {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},  {7, 'x'},  {8, 'c'},
        {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'}, {31, 'o'},
        {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {40, 'k'}, {45, 'n'}, {46, 'm'},
    };
    constexpr std::tuple<std::uint16_t, char, char> digits[] = {
        {18, '1', '!'}, {19, '2', '@'}, {20, '3', '#'}, {21, '4', '$'}, {23, '5', '%'},
        {22, '6', '^'}, {26, '7', '&'}, {28, '8', '*'}, {25, '9', '('}, {29, '0', ')'},
    };
    constexpr std::tuple<std::uint16_t, char, char> punctuation[] = {
        {24, '=', '+'},  {27, '-', '_'}, {30, ']', '}'}, {33, '[', '{'}, {39, '\'', '"'}, {41, ';', ':'},
        {42, '\\', '|'}, {43, ',', '<'}, {44, '/', '?'}, {47, '.', '>'}, {50, '`', '~'},
    };
    for (auto [code, letter] : letters)
      keys[code] = {letter, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))};
    for (auto [code, plainCharacter, shifted] : digits)
      keys[code] = {plainCharacter, shifted};
    for (auto [code, plainCharacter, shifted] : punctuation)
      keys[code] = {plainCharacter, shifted};
    return keys;
  }();
  return table;
}

GAREUM_KEY_PATH const std::pair<char, char>* KeyMap::printableKey(std::uint16_t keyCode) {
  // Asked several times for every key: the table indexed by key code.
  static const std::array<const std::pair<char, char>*, 128> byCode = [] {
    // The braces set every slot to null, which is the answer for a code without a printable key.
    std::array<const std::pair<char, char>*, 128> index{};
    // Bound by reference so that the stored addresses point into the static map. A copy here would
    // leave the index full of dangling pointers.
    for (const auto& [code, characters] : printable())
      if (code < index.size())
        index[code] = &characters;
    return index;
  }();
  // Codes 0 to 127 are answered here, null included. The highest code in the table is 50, so the
  // map look-up below finds nothing today; it keeps the answer right if a code past 127 is added.
  if (keyCode < byCode.size())
    return byCode[keyCode];
  const auto& table = printable();
  auto found = table.find(keyCode);
  return found == table.end() ? nullptr : &found->second;
}

GAREUM_KEY_PATH KeyAction KeyMap::action(std::uint16_t keyCode,
                                         bool shift,
                                         bool capsLock,
                                         bool command,
                                         bool control,
                                         bool option,
                                         bool isRepeat,
                                         bool shiftSpaceEnabled,
                                         OptionKey optionKey,
                                         ShiftSpaceDetector& detector) {
  using Kind = KeyAction::Kind;
  bool isSpace = keyCode == space;
  // This runs before any classification, so a shortcut or a repeat of another key also spoils the
  // gesture while Shift is down. Space itself does not.
  if (!isSpace && detector.shiftDown)
    detector.clean = false;
  // Only a fresh press forgets the last switch. A repeat must still see whether its own press was
  // taken as the switch key.
  if (!isRepeat)
    detector.pressSwitched = false;

  // A repeat swallows only while the press it repeats was taken as the switch key.
  auto shiftSpaceAnswer = [&] {
    // Returns before pressSwitched is set, so the repeats of this press come out as Spaces too.
    if (!shiftSpaceEnabled)
      return KeyAction::of(Kind::space);
    // Holding Space with Shift gives switchKey once and then ignore for each repeat. If the press
    // came before Shift, pressSwitched is still false and the repeats stay Spaces.
    if (!isRepeat) {
      detector.pressSwitched = true;
      return KeyAction::of(Kind::switchKey);
    }
    return KeyAction::of(detector.pressSwitched ? Kind::ignore : Kind::space);
  };
  auto optionHeld = [&](bool shiftSpaceMark) {
    switch (optionKey) {
      case OptionKey::special:
        return KeyAction::of(Kind::shortcut);
      case OptionKey::ignore:
        // Option is disregarded here: Option with key 0 gives the same text as key 0 alone. Space
        // is handled apart because plain() has no case for it and would answer Kind::other.
        if (!isSpace)
          return plain(keyCode, shift, capsLock);
        return shiftSpaceMark ? shiftSpaceAnswer() : KeyAction::of(Kind::space);
      case OptionKey::english:
        break;
    }
    // Space is not in the printable table, so under the english setting Option+Space falls through
    // to a shortcut, as Option+Return does.
    if (const std::pair<char, char>* characters = printableKey(keyCode))
      return KeyAction::english(typed(*characters, shift, capsLock));
    return KeyAction::of(Kind::shortcut);
  };

  // The gesture rests on the detector, fed by flagsChanged, and not on the `shift` argument. It
  // must be tested before the general cases below, where Shift+Space would count as an ordinary
  // Space.
  if (isSpace && detector.shiftDown && detector.clean) {
    if (command || control)
      return KeyAction::of(Kind::shortcut);
    if (option)
      return optionHeld(true);
    return shiftSpaceAnswer();
  }
  // Command or Control wins over Option, so Control+Option with a letter is a shortcut under any
  // Option setting.
  if (command || control)
    return KeyAction::of(Kind::shortcut);
  if (option)
    return optionHeld(false);
  if (isSpace)
    return KeyAction::of(Kind::space);
  return plain(keyCode, shift, capsLock);
}

GAREUM_KEY_PATH std::optional<Command> KeyMap::command(std::uint16_t keyCode,
                                                       bool shift,
                                                       bool control,
                                                       bool option,
                                                       bool command,
                                                       const Bindings& bindings) {
  for (Command candidate : Command::allCases()) {
    auto entry = bindings.find(candidate);
    // The test is whether an entry exists, not whether it holds a binding. Falling back on an
    // empty binding would bring back a default that the entry switched off.
    std::optional<KeyBinding> binding = entry != bindings.end() ? entry->second : candidate.defaultBinding();
    if (binding && binding->matches(keyCode, shift, control, option, command))
      return candidate;
  }
  return std::nullopt;
}

GAREUM_KEY_PATH bool KeyMap::isInjected(std::uint16_t keyCode,
                                        const std::optional<std::u16string>& characters,
                                        const std::optional<std::u16string>& expected) {
  // Keys such as Return are left out even when they carry Korean text. The null test must come
  // before empty(), which needs a value to look at.
  if ((keyCode != space && printableKey(keyCode) == nullptr) || !characters || characters->empty())
    return false;
  // Any unit from 0x7F on means a scalar from 0x7F on (surrogates included).
  for (char16_t unit : *characters)
    if (unit >= 0x7F)
      return true;
  // Only key 0 is compared with the layout: "b" where "a" is expected counts as injected, while
  // key 11 giving "c" for "b" does not. Without an expected text the answer is false.
  return keyCode == 0 && expected && *characters != *expected;
}

std::uint8_t KeyBinding::modifiersOf(bool shift, bool control, bool option, bool command) {
  // The parameters hide the constants of the same names, hence the KeyBinding:: prefix. Option and
  // Command together give 4 | 8 = 12.
  return static_cast<std::uint8_t>((shift ? KeyBinding::shift : 0) | (control ? KeyBinding::control : 0) |
                                   (option ? KeyBinding::option : 0) | (command ? KeyBinding::command : 0));
}

GAREUM_KEY_PATH bool KeyBinding::matches(std::uint16_t code,
                                         bool shift,
                                         bool control,
                                         bool option,
                                         bool command) const {
  // The whole modifier value is compared, so an extra modifier held down prevents a match. A
  // stored bit outside the four, such as 16, can never match, because modifiersOf never sets it.
  return keyCode == code && modifiers == modifiersOf(shift, control, option, command);
}

const std::map<std::uint16_t, std::string>& KeyBinding::names() {
  static const std::map<std::uint16_t, std::string> table = {
      {122, "F1"},   {120, "F2"},   {99, "F3"},   {118, "F4"},   {96, "F5"},    {97, "F6"},
      {98, "F7"},    {100, "F8"},   {101, "F9"},  {109, "F10"},  {103, "F11"},  {111, "F12"},
      {105, "F13"},  {107, "F14"},  {113, "F15"}, {36, "↩"},     {76, "⌤"},     {48, "⇥"},
      {49, "Space"}, {51, "⌫"},     {53, "Esc"},  {123, "←"},    {124, "→"},    {125, "↓"},
      {126, "↑"},    {115, "Home"}, {119, "End"}, {116, "PgUp"}, {121, "PgDn"},
  };
  return table;
}

std::string KeyBinding::label() const {
  std::string text;
  // The signs are added in a fixed order, Control, Option, Shift, Command, which differs from the
  // order of the bit values.
  if (modifiers & control)
    text += "⌃";
  if (modifiers & option)
    text += "⌥";
  if (modifiers & shift)
    text += "⇧";
  if (modifiers & command)
    text += "⌘";
  const auto& named = names();
  if (auto found = named.find(keyCode); found != named.end())
    return text + found->second;
  // Letters are shown in upper case whether or not Shift is bound, so key 6 with modifiers 12
  // reads "⌥⌘Z". Digits and punctuation show their plain character.
  if (const std::pair<char, char>* characters = KeyMap::printableKey(keyCode))
    return text + static_cast<char>(std::toupper(static_cast<unsigned char>(characters->first)));
  // Reached by codes in neither table, such as 10 or 117.
  return text + OlgaeKeyCombo::keyLabel(keyCode);
}

void ShiftSpaceDetector::flagsChanged(bool shift) {
  // Must read shiftDown before it is updated below. A release clears the mark and a new press sets
  // it, but a report that comes while Shift is already down leaves it alone, so another modifier
  // cannot restore a spoilt gesture.
  if (!shift || !shiftDown)
    clean = shift;
  shiftDown = shift;
  pressSwitched = false;
}

bool ShiftSpaceDetector::keyDown(bool isSpace) {
  // Space leaves `clean` set, so a second Space under the same Shift counts again.
  if (isSpace && shiftDown && clean)
    return true;
  if (shiftDown)
    clean = false;
  return false;
}

void ShiftSpaceDetector::reset() {
  // With shiftDown cleared, the next report of Shift held counts as a new press and sets `clean`
  // again.
  shiftDown = false;
  clean = false;
  pressSwitched = false;
}

SwitchTapDecision SwitchKeyTapGesture::keyDown(std::uint16_t keyCode,
                                               bool shiftOnly,
                                               bool isRepeat,
                                               bool enabled) {
  // The same bookkeeping as in KeyMap::action, kept in this gesture's own detector.
  if (!isRepeat)
    detector.pressSwitched = false;
  if (keyCode != KeyMap::space) {
    if (detector.shiftDown)
      detector.clean = false;
    return SwitchTapDecision::pass;
  }
  // A Space refused here does not spoil the gesture, so a later Space with Shift alone can still
  // switch.
  if (!detector.shiftDown || !detector.clean || !shiftOnly || !enabled)
    return SwitchTapDecision::pass;
  if (!isRepeat) {
    // Set before the answer to the switch is known; switchAnswered(false) takes it back, and the
    // repeats then pass.
    detector.pressSwitched = true;
    return SwitchTapDecision::switchKey;
  }
  return detector.pressSwitched ? SwitchTapDecision::swallow : SwitchTapDecision::pass;
}

void SwitchKeyTapGesture::switchAnswered(bool consumed) {
  if (!consumed)
    detector.switchDeclined();
}

}  // namespace gareum::app
