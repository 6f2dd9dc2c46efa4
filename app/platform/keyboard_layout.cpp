// Key tables: the US ANSI layout, translation, and key events with the platform's characters.
#include <algorithm>
#include <array>

#include "platform/key_codes.h"
#include "platform/key_path.h"
#include "platform/keyboard_layout.h"

namespace gareum::platform {
namespace {

// Builds the US key table from three constant tables, indexes a layout for lookup in both
// directions, and fills key events from it. usTable() feeds the KeyboardLayout constructor, which
// flattens the map into arrays indexed by key code and by ASCII character; translated() and
// strokeFor() answer from these. eventCharacters() asks the control-key table first and the layout
// second, so arrows and function keys carry the same characters on whatever layout is passed.
// keyDownEvent() calls it twice, once per character field of the event.
struct Printable {
  std::uint16_t keyCode;
  char plain;
  char shift;
};

// The keys that type a character, unshifted and shifted.
constexpr Printable kUSPrintable[] = {
    {key::a, 'a', 'A'},
    {key::b, 'b', 'B'},
    {key::c, 'c', 'C'},
    {key::d, 'd', 'D'},
    {key::e, 'e', 'E'},
    {key::f, 'f', 'F'},
    {key::g, 'g', 'G'},
    {key::h, 'h', 'H'},
    {key::i, 'i', 'I'},
    {key::j, 'j', 'J'},
    {key::k, 'k', 'K'},
    {key::l, 'l', 'L'},
    {key::m, 'm', 'M'},
    {key::n, 'n', 'N'},
    {key::o, 'o', 'O'},
    {key::p, 'p', 'P'},
    {key::q, 'q', 'Q'},
    {key::r, 'r', 'R'},
    {key::s, 's', 'S'},
    {key::t, 't', 'T'},
    {key::u, 'u', 'U'},
    {key::v, 'v', 'V'},
    {key::w, 'w', 'W'},
    {key::x, 'x', 'X'},
    {key::y, 'y', 'Y'},
    {key::z, 'z', 'Z'},
    {key::one, '1', '!'},
    {key::two, '2', '@'},
    {key::three, '3', '#'},
    {key::four, '4', '$'},
    {key::five, '5', '%'},
    {key::six, '6', '^'},
    {key::seven, '7', '&'},
    {key::eight, '8', '*'},
    {key::nine, '9', '('},
    {key::zero, '0', ')'},
    {key::minus, '-', '_'},
    {key::equal, '=', '+'},
    {key::leftBracket, '[', '{'},
    {key::rightBracket, ']', '}'},
    {key::backslash, '\\', '|'},
    {key::semicolon, ';', ':'},
    {key::quote, '\'', '"'},
    {key::comma, ',', '<'},
    {key::period, '.', '>'},
    {key::slash, '/', '?'},
    {key::grave, '`', '~'},
    {key::space, ' ', ' '},
    {key::keypad0, '0', '0'},
    {key::keypad1, '1', '1'},
    {key::keypad2, '2', '2'},
    {key::keypad3, '3', '3'},
    {key::keypad4, '4', '4'},
    {key::keypad5, '5', '5'},
    {key::keypad6, '6', '6'},
    {key::keypad7, '7', '7'},
    {key::keypad8, '8', '8'},
    {key::keypad9, '9', '9'},
    {key::keypadDecimal, '.', '.'},
    {key::keypadMultiply, '*', '*'},
    {key::keypadPlus, '+', '+'},
    {key::keypadDivide, '/', '/'},
    {key::keypadMinus, '-', '-'},
    {key::keypadEquals, '=', '='},
};

// Two characters per key because translation and key events differ: Delete is 0x08 in the table
// but 0x7F in an event.
struct ControlKey {
  std::uint16_t keyCode;
  char16_t table;  // what the layout's table gives
  char16_t event;  // what a key event carries
};

// Keys that produce a control character in the table, and their characters in key events.
constexpr ControlKey kUSControl[] = {
    {key::return_, u'\r', u'\r'},
    {key::tab, u'\t', u'\t'},
    {key::delete_, 0x08, 0x7F},
    {key::escape, 0x1B, 0x1B},
    {key::keypadEnter, 0x03, 0x03},
    {key::keypadClear, 0x1B, 0xF739},
    {key::leftArrow, 0x1C, function_char::leftArrow},
    {key::rightArrow, 0x1D, function_char::rightArrow},
    {key::upArrow, 0x1E, function_char::upArrow},
    {key::downArrow, 0x1F, function_char::downArrow},
    {key::home, 0x01, function_char::home},
    {key::end, 0x04, function_char::end},
    {key::pageUp, 0x0B, function_char::pageUp},
    {key::pageDown, 0x0C, function_char::pageDown},
    {key::forwardDelete, 0x7F, function_char::deleteForward},
    {key::help, 0x05, function_char::help},
};

// F1 … F20 in order; the table gives U+0010 for each, events the platform's F-key characters.
constexpr std::uint16_t kFunctionKeys[] = {
    key::f1,  key::f2,  key::f3,  key::f4,  key::f5,  key::f6,  key::f7, key::f8, key::f9, key::f10,
    key::f11, key::f12, key::f13, key::f14, key::f15, key::f16, 64,      79,      80,      90};

// A later loop replaces what an earlier one stored for the same key code. Codes in none of the
// three tables stay out of the map, and translated() gives the empty text for them.
std::map<std::uint16_t, KeyOutput> usTable() {
  std::map<std::uint16_t, KeyOutput> keys;
  for (const Printable& entry : kUSPrintable) {
    std::u16string plain(1, static_cast<char16_t>(entry.plain));
    std::u16string shifted(1, static_cast<char16_t>(entry.shift));
    // Key a gives a, A, A, A for plain, Shift, Caps Lock and both; key one gives 1, !, 1, !.
    bool letter = entry.plain >= 'a' && entry.plain <= 'z';
    // Caps Lock capitalises letters only, and Shift does not undo it.
    keys[entry.keyCode] = {plain, shifted, letter ? shifted : plain, shifted};
  }
  // The same text in all four states; Shift with Tab is treated apart in eventCharacters().
  for (const ControlKey& entry : kUSControl) {
    std::u16string text(1, entry.table);
    keys[entry.keyCode] = {text, text, text, text};
  }
  for (std::uint16_t code : kFunctionKeys) {
    std::u16string text(1, char16_t{0x10});
    keys[code] = {text, text, text, text};
  }
  return keys;
}

// The character a key event carries for a control or function key, by key code; 0 for the other keys.
// Where the tables name a key twice the first entry of the control keys counts.
const std::array<char16_t, 128>& eventControlCharacters() {
  static const std::array<char16_t, 128> table = [] {
    std::array<char16_t, 128> made{};
    // The character follows from the position, so the order of kFunctionKeys matters: F5 is at
    // index 4 and gets 0xF704 + 4 = 0xF708. The test for 0 keeps the first entry of a code listed
    // twice.
    for (std::size_t index = 0; index < std::size(kFunctionKeys); ++index)
      if (kFunctionKeys[index] < made.size() && made[kFunctionKeys[index]] == 0)
        made[kFunctionKeys[index]] = static_cast<char16_t>(function_char::f1 + index);
    // Walking backwards writes the first entry of a repeated key last, so it stays. Running after
    // the function keys lets a control key replace one of them.
    for (auto entry = std::rbegin(kUSControl); entry != std::rend(kUSControl); ++entry)
      if (entry->keyCode < made.size())
        made[entry->keyCode] = entry->event;
    return made;
  }();
  return table;
}

// 0 marks a key without an entry, so U+0000 cannot be an event character here. The range test has
// to come before the array is read.
std::optional<char16_t> eventControlCharacter(std::uint16_t keyCode) {
  if (keyCode >= 128 || eventControlCharacters()[keyCode] == 0)
    return std::nullopt;
  return eventControlCharacters()[keyCode];
}

}  // namespace

// Derives the lookup tables from keys_; the parameter itself has been moved from by then. The map
// runs in ascending key code, which settles which of two keys comes first for the same character.
KeyboardLayout::KeyboardLayout(std::string identifier, std::map<std::uint16_t, KeyOutput> keys)
    : identifier_(std::move(identifier)), keys_(std::move(keys)) {
  // Unshifted first, so that a character on two keys takes the main one; the keypad's digits and
  // point stay with the main keys.
  for (bool shift : {false, true})
    for (const auto& [code, output] : keys_) {
      const std::u16string& text = shift ? output.shift : output.plain;
      // This is a range of key codes, so every code between the two ends is left out, whatever key
      // it belongs to.
      bool keypad = code >= key::keypadDecimal && code <= key::keypad9;
      // Only a single printable UTF-16 unit gets a stroke; strokeFor() therefore finds nothing for
      // Return, Tab or Escape.
      if (!keypad && text.size() == 1 && text[0] >= 0x20 && text[0] != 0x7F)
        strokes_.push_back({text[0], Stroke{code, shift}});
    }
  // The sort must be stable to keep the walk's order among equal characters. Space is typed with
  // and without Shift, and its unshifted stroke stays in front.
  std::stable_sort(strokes_.begin(), strokes_.end(),
                   [](const auto& one, const auto& other) { return one.first < other.first; });
  outputOf_.fill(-1);
  for (const auto& [code, output] : keys_)
    if (code < outputOf_.size()) {
      // The position is taken before the push, so it is that of the element about to be added.
      outputOf_[code] = static_cast<std::int16_t>(outputs_.size());
      outputs_.push_back(output);
    }
  asciiStroke_.fill(-1);
  // Asks for positions in strokes_, so it must follow the sort. Going down from the end, the
  // lowest position of a character is written last and wins; the decrement inside the test lets
  // index 0 be handled without wrapping.
  for (std::size_t index = strokes_.size(); index-- > 0;)
    if (strokes_[index].first < asciiStroke_.size())
      asciiStroke_[strokes_[index].first] = static_cast<std::int16_t>(index);
}

// Copies the text that translated() points to, keeping a key that types nothing (empty text) apart
// from an impossible key code (no value).
GAREUM_KEY_PATH std::optional<std::u16string> KeyboardLayout::translate(std::uint16_t keyCode,
                                                                        bool shift,
                                                                        bool capsLock) const {
  const std::u16string* text = translated(keyCode, shift, capsLock);
  if (text == nullptr)
    return std::nullopt;
  return *text;
}

// The pointer leads into outputs_ or to a static empty string, so a caller may keep it only as
// long as the layout lives unchanged.
GAREUM_KEY_PATH const std::u16string* KeyboardLayout::translated(std::uint16_t keyCode,
                                                                 bool shift,
                                                                 bool capsLock) const {
  static const std::u16string nothing;
  if (keyCode >= outputOf_.size())
    return nullptr;
  if (outputOf_[keyCode] < 0)
    return &nothing;
  const KeyOutput& output = outputs_[static_cast<std::size_t>(outputOf_[keyCode])];
  if (shift)
    return capsLock ? &output.shiftCapsLock : &output.shift;
  return capsLock ? &output.capsLock : &output.plain;
}

// ASCII characters take one array read, others a binary search. On the US layout a question mark
// leads to the slash key with Shift.
GAREUM_KEY_PATH std::optional<KeyboardLayout::Stroke> KeyboardLayout::strokeFor(char16_t character) const {
  if (character < asciiStroke_.size()) {
    if (asciiStroke_[character] < 0)
      return std::nullopt;
    return strokes_[static_cast<std::size_t>(asciiStroke_[character])].second;
  }
  auto found = std::lower_bound(strokes_.begin(), strokes_.end(), character,
                                [](const auto& entry, char16_t wanted) { return entry.first < wanted; });
  // The search stops at the first entry not below the character, which may belong to a higher one.
  if (found == strokes_.end() || found->first != character)
    return std::nullopt;
  return found->second;  // the first of its character: the order the table was walked in
}

// Built on the first call and kept until the program ends, so the reference may be held.
GAREUM_KEY_PATH const KeyboardLayout& KeyboardLayout::usANSI() {
  static const KeyboardLayout layout("com.apple.keylayout.US", usTable());
  return layout;
}

GAREUM_KEY_PATH std::u16string eventCharacters(const KeyboardLayout& layout,
                                               std::uint16_t keyCode,
                                               std::uint64_t modifierFlags,
                                               bool ignoringModifiers) {
  bool shift = (modifierFlags & modifier::shift) != 0;
  bool capsLock = (modifierFlags & modifier::capsLock) != 0;
  if (std::optional<char16_t> control = eventControlCharacter(keyCode)) {
    // When modifiers are ignored, Shift-Tab stays the plain tab of the table.
    if (keyCode == key::tab && shift && !ignoringModifiers)
      return std::u16string(1, char16_t{0x19});  // back tab
    return std::u16string(1, *control);
  }
  // Shift and Caps Lock count even with ignoringModifiers; that flag skips only the back tab and
  // the Control step below.
  const std::u16string* translated = layout.translated(keyCode, shift, capsLock);
  if (translated == nullptr)
    return std::u16string();
  const std::u16string& text = *translated;
  if (ignoringModifiers || (modifierFlags & modifier::control) == 0 || text.size() != 1)
    return text;
  // Control-C gives 3 - 1 + 1 = 3, counting c as the third letter. Shift or Caps Lock changes
  // nothing, since capitals map to the same numbers.
  char16_t c = text[0];
  if (c >= u'a' && c <= u'z')
    return std::u16string(1, static_cast<char16_t>(c - u'a' + 1));
  if (c >= u'A' && c <= u'Z')
    return std::u16string(1, static_cast<char16_t>(c - u'A' + 1));
  // The three characters are neighbours in ASCII, so they become 0x1B, 0x1C and 0x1D.
  if (c == u'[' || c == u'\\' || c == u']')
    return std::u16string(1, static_cast<char16_t>(c - u'[' + 0x1B));
  // Control with another character leaves it alone: Control-1 gives 1.
  return text;
}

// For Control-C, characters is U+0003 while charactersIgnoringModifiers is c.
GAREUM_KEY_PATH Event keyDownEvent(const KeyboardLayout& layout,
                                   std::uint16_t keyCode,
                                   std::uint64_t modifierFlags,
                                   double timestamp,
                                   bool isRepeat) {
  Event event;
  event.type = EventType::keyDown;
  event.modifierFlags = modifierFlags;
  event.timestamp = timestamp;
  event.keyCode = keyCode;
  event.characters = eventCharacters(layout, keyCode, modifierFlags);
  event.charactersIgnoringModifiers = eventCharacters(layout, keyCode, modifierFlags, true);
  event.isRepeat = isRepeat;
  event.sourceStateID = source_state::hidSystem;
  return event;
}

// Sets no characters; those fields keep what a default Event holds.
Event flagsChangedEvent(std::uint16_t keyCode, std::uint64_t modifierFlags, double timestamp) {
  Event event;
  event.type = EventType::flagsChanged;
  event.modifierFlags = modifierFlags;
  event.timestamp = timestamp;
  event.keyCode = keyCode;
  event.sourceStateID = source_state::hidSystem;
  return event;
}

}  // namespace gareum::platform
