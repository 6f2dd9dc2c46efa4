// Key classification on the US layout, the Shift+Space gesture in the key path and in the event tap,
// bound commands, the injected-key test, binding labels and modifier flags.
#include <gtest/gtest.h>

#include "keys/key_binding.h"
#include "keys/key_map.h"

namespace gareum::app {
namespace {

using Kind = KeyAction::Kind;
using OptionKey = KeyMap::OptionKey;

// Rows fill this by position, in the order of KeyMap::action: Command comes before Control and
// Option. KeyMap::command takes them in another order, with Command last.
struct Press {
  std::uint16_t keyCode;
  bool shift = false, capsLock = false, command = false, control = false, option = false, isRepeat = false;
};

// The detector is passed by reference so that a test can carry one gesture across several presses.
// The `shift` field of a press does not start the gesture; only flagsChanged does.
KeyAction classify(const Press& press,
                   ShiftSpaceDetector& detector,
                   OptionKey optionKey = OptionKey::special,
                   bool shiftSpaceEnabled = true) {
  return KeyMap::action(press.keyCode, press.shift, press.capsLock, press.command, press.control,
                        press.option, press.isRepeat, shiftSpaceEnabled, optionKey, detector);
}

TEST(KeyMap, ClassifiesKeysByTheirTable) {
  struct Case {
    const char* name;
    Press press;
    OptionKey optionKey;
    KeyAction expected;
  };
  // In KeyAction::text the first character follows Shift and Caps Lock, the second Shift alone.
  // The two Caps Lock rows for key 0 tell them apart: 'A' with 'a', then 'a' with 'A'.
  const Case cases[] = {
      {"a", {0}, OptionKey::special, KeyAction::text('a', 'a')},
      {"Shift a", {0, true}, OptionKey::special, KeyAction::text('A', 'A')},
      {"Caps a", {0, false, true}, OptionKey::special, KeyAction::text('A', 'a')},
      {"Caps Shift a", {0, true, true}, OptionKey::special, KeyAction::text('a', 'A')},
      {"Caps 1", {18, false, true}, OptionKey::special, KeyAction::text('1', '1')},
      {"Shift 1", {18, true}, OptionKey::special, KeyAction::text('!', '!')},
      {"Shift grave", {50, true}, OptionKey::special, KeyAction::text('~', '~')},
      {"Option a english Caps",
       {0, false, true, false, false, true},
       OptionKey::english,
       KeyAction::english('A')},
      {"Option Return english",
       {36, false, false, false, false, true},
       OptionKey::english,
       KeyAction::of(Kind::shortcut)},
      {"Option a ignore",
       {0, false, false, false, false, true},
       OptionKey::ignore,
       KeyAction::text('a', 'a')},
      {"Option a special",
       {0, false, false, false, false, true},
       OptionKey::special,
       KeyAction::of(Kind::shortcut)},
      {"Option Space ignore",
       {49, false, false, false, false, true},
       OptionKey::ignore,
       KeyAction::of(Kind::space)},
      {"Command Space", {49, false, false, true}, OptionKey::special, KeyAction::of(Kind::shortcut)},
      {"Control a", {0, false, false, false, true}, OptionKey::ignore, KeyAction::of(Kind::shortcut)},
      {"Space", {49}, OptionKey::special, KeyAction::of(Kind::space)},
      {"Return", {36}, OptionKey::special, KeyAction::of(Kind::enter)},
      {"keypad Enter", {76}, OptionKey::special, KeyAction::of(Kind::enter)},
      {"Tab", {48}, OptionKey::special, KeyAction::of(Kind::tab)},
      {"Delete", {51}, OptionKey::special, KeyAction::of(Kind::backspace)},
      {"Escape", {53}, OptionKey::special, KeyAction::of(Kind::escape)},
      {"Forward Delete", {117}, OptionKey::special, KeyAction::of(Kind::navigation)},
      {"Left", {123}, OptionKey::special, KeyAction::of(Kind::navigation)},
      {"key 10", {10}, OptionKey::special, KeyAction::of(Kind::other)},
      {"F2", {120}, OptionKey::special, KeyAction::of(Kind::other)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new detector for each row, so no row inherits a mark from the one before. None is told
    // that Shift is down, so the gesture stays out of this table.
    ShiftSpaceDetector detector;
    EXPECT_EQ(classify(test.press, detector, test.optionKey), test.expected);
  }
  // 26 letters, 10 digits and 11 punctuation keys.
  EXPECT_EQ(KeyMap::printable().size(), 47u);
  // Space (49) belongs here too: it has a kind of its own and no entry in the printable table.
  for (std::uint16_t notPrintable : {10, 36, 48, 49, 51})
    EXPECT_EQ(KeyMap::printableKey(notPrintable), nullptr);
}

TEST(KeyMap, ShiftSpaceIsTheSwitchKeyOnlyWhileShiftIsHeldCleanly) {
  ShiftSpaceDetector detector;
  // Stands for the modifier event that comes before the key press; without it the next line would
  // give an ordinary Space.
  detector.flagsChanged(true);
  EXPECT_EQ(classify({49, true}, detector), KeyAction::of(Kind::switchKey));
  // The last value is isRepeat. The press above set pressSwitched, so its repeat is ignored.
  EXPECT_EQ(classify({49, true, false, false, false, false, true}, detector), KeyAction::of(Kind::ignore));
  // A second press while Shift stays down is another switch.
  EXPECT_EQ(classify({49, true}, detector), KeyAction::of(Kind::switchKey));

  // Any other key spoils it until Shift is pressed again.
  EXPECT_EQ(classify({0, true}, detector), KeyAction::text('A', 'A'));
  EXPECT_EQ(classify({49, true}, detector), KeyAction::of(Kind::space));
  // The release is needed: a second flagsChanged(true) while Shift is still down would leave the
  // gesture spoilt.
  detector.flagsChanged(false);
  detector.flagsChanged(true);
  EXPECT_EQ(classify({49, true}, detector), KeyAction::of(Kind::switchKey));

  // With the gesture off, both the press and its repeats are Spaces.
  ShiftSpaceDetector off;
  off.flagsChanged(true);
  EXPECT_EQ(classify({49, true}, off, OptionKey::special, false), KeyAction::of(Kind::space));
  EXPECT_EQ(classify({49, true, false, false, false, false, true}, off, OptionKey::special, false),
            KeyAction::of(Kind::space));

  // Modifiers beside Shift.
  struct Case {
    Press press;
    OptionKey optionKey;
    Kind expected;
  };
  // Control makes a shortcut whatever the Option setting. With Option the setting decides: ignore
  // lets the switch through, while english finds no character for Space and gives a shortcut.
  const Case cases[] = {
      {{49, true, false, false, true}, OptionKey::ignore, Kind::shortcut},
      {{49, true, false, false, false, true}, OptionKey::ignore, Kind::switchKey},
      {{49, true, false, false, false, true}, OptionKey::special, Kind::shortcut},
      {{49, true, false, false, false, true}, OptionKey::english, Kind::shortcut},
  };
  for (const Case& test : cases) {
    // Each row needs its own clean gesture, so that pressSwitched and `clean` do not depend on the
    // order of the rows.
    ShiftSpaceDetector clean;
    clean.flagsChanged(true);
    EXPECT_EQ(classify(test.press, clean, test.optionKey).kind, test.expected);
  }
}

TEST(KeyMap, RepeatsAreSwallowedOnlyAfterTheirPressSwitched) {
  // Space held first, Shift pressed while it repeats: the repeats stay Spaces.
  ShiftSpaceDetector detector;
  EXPECT_EQ(classify({49}, detector), KeyAction::of(Kind::space));
  detector.flagsChanged(true);
  // The gesture is clean by now, but the press at the start was an ordinary Space and left
  // pressSwitched false, so the repeat is not swallowed.
  EXPECT_EQ(classify({49, true, false, false, false, false, true}, detector), KeyAction::of(Kind::space));

  // A switch the core did not consume lets its repeats through as Spaces.
  ShiftSpaceDetector declined;
  declined.flagsChanged(true);
  EXPECT_EQ(classify({49, true}, declined), KeyAction::of(Kind::switchKey));
  // Takes back the mark that the press has just set; the gesture itself stays clean.
  declined.switchDeclined();
  EXPECT_EQ(classify({49, true, false, false, false, false, true}, declined), KeyAction::of(Kind::space));

  // The event tap: swallow only the repeats of a press it handed on as the switch and that consumed it.
  SwitchKeyTapGesture tap;
  // The arguments after the key code are shiftOnly, isRepeat and enabled. No Shift has been
  // reported yet, so the Space passes.
  EXPECT_EQ(tap.keyDown(49, false, false, true), SwitchTapDecision::pass);
  tap.flagsChanged(true);
  // A repeat with no switching press before it, as when Space was held down before Shift.
  EXPECT_EQ(tap.keyDown(49, true, true, true), SwitchTapDecision::pass);
  EXPECT_EQ(tap.keyDown(49, true, false, true), SwitchTapDecision::switchKey);
  tap.switchAnswered(true);
  EXPECT_EQ(tap.keyDown(49, true, true, true), SwitchTapDecision::swallow);
  // A fresh press switches again under the same Shift, since a switch does not spoil the gesture.
  EXPECT_EQ(tap.keyDown(49, true, false, true), SwitchTapDecision::switchKey);
  tap.switchAnswered(false);
  EXPECT_EQ(tap.keyDown(49, true, true, true), SwitchTapDecision::pass);
  // Here shiftOnly is false, and in the next call the gesture is disabled. Both pass the Space on
  // without a switch.
  EXPECT_EQ(tap.keyDown(49, false, false, true), SwitchTapDecision::pass);
  EXPECT_EQ(tap.keyDown(49, true, false, false), SwitchTapDecision::pass);
  // Key 0 passes but spoils the gesture, so the Space after it passes too, although everything
  // else about it would allow a switch.
  EXPECT_EQ(tap.keyDown(0, true, false, true), SwitchTapDecision::pass);
  EXPECT_EQ(tap.keyDown(49, true, false, true), SwitchTapDecision::pass);
  tap.reset();
  EXPECT_FALSE(tap.detector.shiftDown);
}

TEST(KeyMap, BoundCommandsFollowDeclarationOrder) {
  // With no entries at all, every command is looked up by its default binding.
  KeyMap::Bindings none;
  auto look = [](std::uint16_t code, bool shift, bool control, bool option, bool command,
                 const KeyMap::Bindings& bindings) {
    return KeyMap::command(code, shift, control, option, command, bindings);
  };
  EXPECT_EQ(look(120, false, false, false, false, none), Command::candidate);
  EXPECT_EQ(look(120, true, false, false, false, none), Command::flip);
  // Shift and Option make 5, which equals neither the 1 of flip nor the 4 of recent: modifiers
  // must match exactly, not merely be contained.
  EXPECT_EQ(look(120, true, false, true, false, none), std::nullopt);
  EXPECT_EQ(look(120, false, false, true, false, none), Command::recent);
  EXPECT_EQ(look(36, false, false, true, false, none), Command::hanja);
  EXPECT_EQ(look(111, false, false, false, false, none), Command::pause);
  EXPECT_EQ(look(6, false, false, true, true, none), Command::undoTyping);
  EXPECT_EQ(look(6, true, false, true, true, none), std::nullopt);

  // The entry is present but empty, so candidate does not fall back to its default on key 120.
  KeyMap::Bindings disabled = {{Command::candidate, std::nullopt}};
  EXPECT_EQ(look(120, false, false, false, false, disabled), std::nullopt);
  // Both commands now answer to key 120 without modifiers, and candidate wins because it is
  // declared earlier.
  KeyMap::Bindings clash = {{Command::hanja, KeyBinding(120, 0)}};
  EXPECT_EQ(look(120, false, false, false, false, clash), Command::candidate);
  // modeKorean has no default, so this match can come only from the entry.
  KeyMap::Bindings moved = {{Command::modeKorean, KeyBinding(18, KeyBinding::control)}};
  EXPECT_EQ(look(18, false, true, false, false, moved), Command::modeKorean);
  // An unmatchable bit.
  EXPECT_FALSE(KeyBinding(18, 16).matches(18, false, false, false, false));
}

TEST(KeyMap, InjectedKeysAreTextsTheKeyboardCannotType) {
  struct Case {
    std::uint16_t keyCode;
    std::optional<std::u16string> characters, expected;
    bool injected;
  };
  // Key 0 is injected when its text differs from the layout, key 11 only when a unit reaches 0x7F,
  // the lowest value that counts. Return (36) is not a key that is tested, so even Korean text
  // passes there. Empty or absent text is never injected.
  const Case cases[] = {
      {0, u"é", u"a", true},      {0, u"b", u"a", true},          {0, u"a", std::nullopt, false},
      {0, u"가나다", u"a", true}, {11, u"c", u"b", false},        {11, u"\x7F", u"b", true},
      {36, u"한", u"\r", false},  {49, u"a", u" ", false},        {49, u"가", u" ", true},
      {0, u"", u"a", false},      {0, std::nullopt, u"a", false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(KeyMap::isInjected(test.keyCode, test.characters, test.expected), test.injected)
        << test.keyCode << " " << (test.characters ? test.characters->size() : 0);
}

TEST(KeyMap, BindingLabelsAndModifierFlags) {
  EXPECT_EQ(KeyBinding(120, KeyBinding::shift).label(), "⇧F2");
  EXPECT_EQ(KeyBinding(6, 12).label(), "⌥⌘Z");
  EXPECT_EQ(KeyBinding(36, KeyBinding::option).label(), "⌥↩");
  // 15 sets all four bits and shows the fixed order of the signs.
  EXPECT_EQ(KeyBinding(18, 15).label(), "⌃⌥⇧⌘1");
  EXPECT_EQ(KeyBinding(49, 0).label(), "Space");
  EXPECT_EQ(KeyBinding::names().size(), 29u);
  EXPECT_EQ(KeyBinding::modifiersOf(true, true, true, true), 15);

  // 0x20 and 0x1 have no member and are dropped without a trace in the result.
  EXPECT_EQ(Modifiers::fromFlags(0x20000 | 0x10000 | 0x100000 | 0x10 | 0x20 | 0x1),
            (Modifiers{Modifiers::shift, Modifiers::capsLock, Modifiers::command, Modifiers::rightCommand}));
  // Eight flags go in and eight different bits come out, numbered by Modifiers itself and not as
  // the platform does.
  EXPECT_EQ(Modifiers::fromFlags(0x40000 | 0x80000 | 0x800000 | 0x8 | 0x2 | 0x4 | 0x40 | 0x2000).rawValue,
            4 | 8 | 128 | 32 | 256 | 512 | 1024 | 2048);
  Modifiers held{Modifiers::shift, Modifiers::option};
  EXPECT_TRUE(held.contains(Modifiers::shift));
  // The difference is a new set: `held` still has both members, or the next check would not leave
  // Shift.
  EXPECT_TRUE((held - Modifiers::shift).isSubset(Modifiers::option));
  EXPECT_EQ((held ^ Modifiers::option), Modifiers::shift);
}

}  // namespace
}  // namespace gareum::app
