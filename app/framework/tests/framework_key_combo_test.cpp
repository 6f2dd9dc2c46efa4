// Tests of key combinations: labels, validation, key equivalents, Carbon bits, matching and JSON.
#include "framework/key_combo.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace gareum::app {
namespace {

// Checks key combinations against fixed tables: their labels, validation, menu and Carbon forms,
// matching, JSON and hashing. A combination is a key code with modifier bits, and these constants
// shorten the four bits that count. The ordinary constructors drop all other bits, while raw() and
// fromJSON() keep them. The tests therefore use those two to reach the refusal of unsupported
// bits, which a normally built combination could not show.
constexpr std::uint64_t kShift = OlgaeKeyCombo::shift, kControl = OlgaeKeyCombo::control,
                        kOption = OlgaeKeyCombo::option, kCommand = OlgaeKeyCombo::command;

TEST(KeyCombo, LabelsAndDisplay) {
  // A code without a known label is shown as "키 " and its number, so 10 gives "키 10", up to 65535,
  // the largest 16-bit value. Keypad digits carry the combining keycap U+20E3, which tells them
  // from the main row: 18 is "1", while 82 is "0" plus the keycap. The keypad digits are not
  // consecutive, as 90 lies between 7 and 8.
  const std::vector<std::pair<std::uint16_t, std::string>> labels = {
      {0, "A"},        {10, "키 10"},       {18, "1"},       {42, "\\"},    {50, "`"},       {36, "↩"},
      {48, "⇥"},       {49, "Space"},       {51, "⌫"},       {53, "Esc"},   {52, "키 52"},   {65, "키 65"},
      {76, "⌅"},       {82, "0\u20E3"},     {89, "7\u20E3"}, {90, "키 90"}, {91, "8\u20E3"}, {92, "9\u20E3"},
      {122, "F1"},     {120, "F2"},         {96, "F5"},      {111, "F12"},  {113, "F15"},    {115, "↖"},
      {116, "⇞"},      {117, "⌦"},          {119, "↘"},      {121, "⇟"},    {123, "←"},      {126, "↑"},
      {127, "키 127"}, {65535, "키 65535"},
  };
  for (const auto& [code, label] : labels)
    EXPECT_EQ(OlgaeKeyCombo::keyLabel(code), label) << code;

  EXPECT_EQ(OlgaeKeyCombo(49, kControl | kOption).display(), "⌃⌥Space");
  EXPECT_EQ(OlgaeKeyCombo(6, kShift | kCommand).display(), "⇧⌘Z");
  EXPECT_EQ(OlgaeKeyCombo(43, kCommand).display(), "⌘,");
  EXPECT_EQ(OlgaeKeyCombo(10, kCommand).display(), "⌘키 10");
  // The symbols come out in a fixed order whatever the order of the bits here, and Caps Lock has
  // no symbol.
  EXPECT_EQ(OlgaeKeyCombo::modifierSymbols(kCommand | kShift | kOption | kControl | OlgaeKeyCombo::capsLock),
            "⌃⌥⇧⌘");
  EXPECT_EQ(OlgaeKeyCombo::modifierSymbols(0), "");
}

TEST(KeyCombo, InitialisersKeepOnlyTheFourModifiers) {
  EXPECT_EQ(OlgaeKeyCombo(6, kCommand | OlgaeKeyCombo::capsLock | OlgaeKeyCombo::function).modifiers,
            kCommand);
  EXPECT_EQ(OlgaeKeyCombo(KeyPress{6, kCommand | OlgaeKeyCombo::numericPad}).modifiers, kCommand);
  EXPECT_EQ(OlgaeKeyCombo(1, true, true, true, true).modifiers, OlgaeKeyCombo::mask);
  // Only the second flag is set and the result is Option. The four flags are plain booleans, so a
  // swapped pair would still compile, and this line holds the position.
  EXPECT_EQ(OlgaeKeyCombo(1, false, true, false, false).modifiers, kOption);
  // Four adjacent bits, 17 to 20: 0x20000 + 0x40000 + 0x80000 + 0x100000 = 0x1E0000.
  EXPECT_EQ(OlgaeKeyCombo::mask, 0x1E0000u);
  // Shift alone is not an action modifier, which is why the validation below refuses Shift with a
  // letter.
  EXPECT_FALSE(OlgaeKeyCombo(1, kShift).hasActionModifier());
  EXPECT_TRUE(OlgaeKeyCombo(1, kShift | kOption).hasActionModifier());
}

TEST(KeyCombo, ValidationInBothScopes) {
  const std::string navigation = "Esc·Tab·방향키는 기본 탐색용으로 유지합니다.";
  const std::string unsupported = "지원하지 않는 키 조합입니다.";
  const std::string global = "전역 단축키에는 ⌘·⌃·⌥ 중 하나가 필요합니다.";
  const std::string typing = "글자·숫자는 검색 입력에 사용합니다. ⌘·⌃·⌥과 함께 지정하세요.";
  struct Case {
    OlgaeKeyCombo combo;
    // The expected refusal for each scope, or nullopt where the combination is accepted.
    std::optional<std::string> inGlobal, inApp;
  };
  // The scopes differ only for keys without ⌘, ⌃ or ⌥. A global shortcut needs one of them
  // whatever the key, while in the app only printable keys do, because they type into the search
  // field. So F5 (96) and Return (36) pass in the app, but A (0) does not. Tab with Shift is kept
  // for navigation, Tab with Control is free, and Tab with Command gets the text of a system
  // shortcut.
  const std::vector<Case> cases = {
      {{48, kShift}, navigation, navigation},
      {{53, kShift}, navigation, navigation},
      {{123, 0}, navigation, navigation},
      {{48, kControl}, std::nullopt, std::nullopt},
      {{48, kCommand}, "⌘Tab은 앱 전환의 표준 단축키입니다.", "⌘Tab은 앱 전환의 표준 단축키입니다."},
      {{49, kControl | kOption},
       "⌃⌥Space는 입력 소스 전환의 표준 단축키입니다.",
       "⌃⌥Space는 입력 소스 전환의 표준 단축키입니다."},
      {{49, kOption}, std::nullopt, std::nullopt},
      {OlgaeKeyCombo::raw(6, kCommand | OlgaeKeyCombo::capsLock), unsupported, unsupported},
      {OlgaeKeyCombo::raw(6, kCommand | OlgaeKeyCombo::function), unsupported, unsupported},
      {{127, kCommand}, unsupported, unsupported},
      {{0, 0}, global, typing},
      {{0, kShift}, global, typing},
      {{10, 0}, global, typing},
      {{96, 0}, global, std::nullopt},
      {{36, 0}, global, std::nullopt},
      {{51, 0}, global, std::nullopt},
      {{120, kShift}, global, std::nullopt},
      {{0, kControl | kShift}, std::nullopt, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.combo.json());
    EXPECT_EQ(test.combo.validationError(OlgaeKeyCombo::Scope::global), test.inGlobal);
    EXPECT_EQ(test.combo.validationError(OlgaeKeyCombo::Scope::inApp), test.inApp);
  }
}

TEST(KeyCombo, EveryReservedShortcutIsRefusedWithItsText) {
  const auto& reserved = OlgaeKeyCombo::reserved();
  ASSERT_EQ(reserved.size(), 17u);
  EXPECT_EQ(reserved.front().first.json(), "{\"keyCode\":6,\"modifiers\":1048576}");
  EXPECT_EQ(reserved.front().second, "⌘Z는 실행 취소");
  EXPECT_EQ(reserved.back().first, OlgaeKeyCombo(53, kOption | kCommand));
  EXPECT_EQ(reserved.back().second, "⌥⌘Esc는 강제 종료");
  // The list stores each text without its ending, so "⌘Z는 실행 취소" becomes "⌘Z는 실행 취소의 표준 단축키입니다."
  // in the error. Both scopes refuse with the same words.
  for (const auto& [combo, text] : reserved)
    for (OlgaeKeyCombo::Scope scope : {OlgaeKeyCombo::Scope::global, OlgaeKeyCombo::Scope::inApp})
      EXPECT_EQ(combo.validationError(scope), text + "의 표준 단축키입니다.");
}

TEST(KeyCombo, NonPrintableKeys) {
  const std::vector<std::uint16_t> nonPrintable = {36,  48,  49,  51,  53,  76,  96,  97,  98,  99,
                                                   100, 101, 103, 105, 107, 109, 111, 113, 118, 120,
                                                   122, 115, 116, 117, 119, 121, 123, 124, 125, 126};
  // Counts the codes found in the list. A repeated entry or one above 255 would leave the total
  // below 30, so the count guards the table itself.
  int count = 0;
  for (int code = 0; code < 256; ++code) {
    bool listed = std::find(nonPrintable.begin(), nonPrintable.end(), code) != nonPrintable.end();
    EXPECT_EQ(OlgaeKeyCombo::isPrintable(static_cast<std::uint16_t>(code)), !listed) << code;
    count += listed ? 1 : 0;
  }
  EXPECT_EQ(count, 30);
}

TEST(KeyCombo, MenuKeyEquivalents) {
  // Menus take special characters instead of labels. Return and Enter share "\r", the arrows use
  // U+F700 to U+F703, and F1 starts at U+F704, so F12 is U+F704 + 11 = U+F70F. Letters are lower
  // case here, although their label is upper case. Codes without a known label, such as 10, give
  // an empty text.
  const std::vector<std::pair<std::uint16_t, std::string>> equivalents = {
      {36, "\r"},      {76, "\r"},      {48, "\t"},      {49, " "},       {51, "\b"},      {53, "\x1B"},
      {117, "\x7F"},   {126, "\uF700"}, {125, "\uF701"}, {123, "\uF702"}, {124, "\uF703"}, {122, "\uF704"},
      {120, "\uF705"}, {111, "\uF70F"}, {113, "\uF712"}, {0, "a"},        {43, ","},       {82, "0\u20E3"},
      {115, "↖"},      {10, ""},        {65, ""},
  };
  for (const auto& [code, key] : equivalents) {
    OlgaeKeyCombo::KeyEquivalent equivalent = OlgaeKeyCombo(code, kCommand | kShift).keyEquivalent();
    EXPECT_EQ(equivalent.keyEquivalent, key) << code;
    // The modifiers are kept even when the key text is empty.
    EXPECT_EQ(equivalent.modifiers, kCommand | kShift);
  }
}

TEST(KeyCombo, CarbonBitsAndMatching) {
  // Carbon has its own bit values: command 0x100, shift 0x200, option 0x800 and control 0x1000,
  // which add up to 0x1B00.
  EXPECT_EQ(OlgaeKeyCombo(0, OlgaeKeyCombo::mask).carbonModifiers(), 0x1B00u);
  EXPECT_EQ(OlgaeKeyCombo(0, kCommand).carbonModifiers(), 0x100u);
  EXPECT_EQ(OlgaeKeyCombo(0, kControl | kShift).carbonModifiers(), 0x1200u);

  OlgaeKeyCombo undo(6, kCommand);
  // Caps Lock and the function bit in the key press are ignored, but an extra Shift makes it
  // another combination.
  EXPECT_TRUE(undo.matches({6, kCommand | OlgaeKeyCombo::capsLock | OlgaeKeyCombo::function}));
  EXPECT_FALSE(undo.matches({6, kCommand | kShift}));
  EXPECT_FALSE(undo.matches({7, kCommand}));
}

TEST(KeyCombo, JSONForm) {
  OlgaeKeyCombo undo(6, kCommand);
  EXPECT_EQ(undo.json(), "{\"keyCode\":6,\"modifiers\":1048576}");
  EXPECT_EQ(OlgaeKeyCombo::fromJSON(undo.json()), undo);
  // Decoding keeps the bits as stored: a Caps Lock bit makes the combination unsupported.
  std::optional<OlgaeKeyCombo> caps =
      OlgaeKeyCombo::fromJSON(R"({"keyCode": 6, "modifiers": 1114112, "x": 1})");
  ASSERT_TRUE(caps);
  // The stored number 1114112 is 1048576 for Command plus 65536 for Caps Lock. The unknown key "x"
  // in the text does no harm.
  EXPECT_EQ(caps->modifiers, kCommand | OlgaeKeyCombo::capsLock);
  EXPECT_EQ(caps->validationError(OlgaeKeyCombo::Scope::inApp), "지원하지 않는 키 조합입니다.");

  // Missing keys, wrong types, a negative or fractional number, a top level that is not an object,
  // and text that is not JSON. The code 65536 is one more than 16 bits can hold, so it must be
  // refused and not wrap round to 0, which is the A key.
  for (const char* bad : {R"({"keyCode": 6})", R"({"modifiers": 0})", R"({"keyCode": "6", "modifiers": 0})",
                          R"({"keyCode": 65536, "modifiers": 0})", R"({"keyCode": -1, "modifiers": 0})",
                          R"({"keyCode": 6, "modifiers": -1})", R"({"keyCode": 6, "modifiers": 1.5})",
                          R"([6, 0])", "not json"}) {
    std::string error;
    EXPECT_EQ(OlgaeKeyCombo::fromJSON(bad, &error), std::nullopt) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(KeyCombo, EqualCombinationsHashAlike) {
  std::unordered_set<OlgaeKeyCombo, OlgaeKeyComboHash> set;
  set.insert(OlgaeKeyCombo(6, kCommand));
  // The constructor drops the Caps Lock bit, so this equals the entry before it and the set ends
  // with two elements, not three.
  set.insert(OlgaeKeyCombo(6, kCommand | OlgaeKeyCombo::capsLock));
  set.insert(OlgaeKeyCombo(6, kCommand | kShift));
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(OlgaeKeyCombo::raw(6, kCommand)));
}

}  // namespace
}  // namespace gareum::app
