// Keyboard layouts: the US ANSI table, the characters of key events, and the current layout.
#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/keyboard_layout_fake.h"

namespace gareum::platform {
namespace {

TEST(KeyboardLayout, USTableTranslatesWithShiftAndCapsLock) {
  struct Case {
    std::uint16_t keyCode;
    bool shift, capsLock;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {key::a, false, false, u"a"},
      {key::a, true, false, u"A"},
      {key::a, false, true, u"A"},
      {key::a, true, true, u"A"},
      {key::one, false, true, u"1"},
      {key::one, true, false, u"!"},
      {key::quote, true, false, u"\""},
      {key::grave, true, true, u"~"},
      {key::space, true, false, u" "},
      {key::return_, false, false, u"\r"},
      {key::delete_, false, false, u"\b"},
      {key::f2, false, false, std::u16string(1, 0x10)},
      {key::keypad5, false, false, u"5"},
      {key::shift, false, false, u""},
      {10, false, false, u""},
      {128, false, false, std::nullopt},
  };
  const KeyboardLayout& us = KeyboardLayout::usANSI();
  EXPECT_EQ(us.identifier(), "com.apple.keylayout.US");
  for (const Case& c : cases)
    EXPECT_EQ(us.translate(c.keyCode, c.shift, c.capsLock), c.expected)
        << c.keyCode << " shift " << c.shift << " caps " << c.capsLock;
}

TEST(KeyboardLayout, EventCharactersAreThoseOfThePlatform) {
  struct Case {
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::u16string characters, ignoring;
  };
  const Case cases[] = {
      {key::leftArrow, 0, std::u16string(1, 0xF702), std::u16string(1, 0xF702)},
      {key::f12, 0, std::u16string(1, 0xF70F), std::u16string(1, 0xF70F)},
      {key::delete_, 0, std::u16string(1, 0x7F), std::u16string(1, 0x7F)},
      {key::tab, modifier::shift, std::u16string(1, 0x19), u"\t"},
      {key::a, modifier::control, std::u16string(1, 0x01), u"a"},
      {key::leftBracket, modifier::control, std::u16string(1, 0x1B), u"["},
      {key::a, modifier::command | modifier::shift, u"A", u"A"},
      {key::e, modifier::option, u"e", u"e"},
      {key::s, modifier::capsLock, u"S", u"S"},
  };
  for (const Case& c : cases) {
    Event event = keyDownEvent(KeyboardLayout::usANSI(), c.keyCode, c.flags, 12.5);
    EXPECT_EQ(event.characters, c.characters) << c.keyCode;
    EXPECT_EQ(event.charactersIgnoringModifiers, c.ignoring) << c.keyCode;
    EXPECT_EQ(event.timestamp, 12.5);
    EXPECT_FALSE(event.postedBySoftware());
  }
}

TEST(KeyboardLayout, StrokesPreferTheMainKeys) {
  const KeyboardLayout& us = KeyboardLayout::usANSI();
  auto stroke = us.strokeFor(u'A');
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->keyCode, key::a);
  EXPECT_TRUE(stroke->shift);
  stroke = us.strokeFor(u'5');
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->keyCode, key::five);
  EXPECT_FALSE(stroke->shift);
  EXPECT_FALSE(us.strokeFor(u'한'));
  EXPECT_FALSE(us.strokeFor(u'\r'));
}

TEST(KeyboardLayout, FakeSetsTheCurrentLayoutOrNone) {
  EXPECT_EQ(keyboardLayouts().current()->identifier(), "com.apple.keylayout.US");
  {
    FakeKeyboardLayouts layouts;
    auto dvorak = std::make_shared<KeyboardLayout>(
        "com.apple.keylayout.Dvorak", std::map<std::uint16_t, KeyOutput>{{key::s, {u"o", u"O", u"O", u"O"}}});
    layouts.setCurrent(dvorak);
    EXPECT_EQ(keyboardLayouts().current()->translate(key::s, false, false), u"o");
    layouts.setCurrent(nullptr);
    EXPECT_EQ(keyboardLayouts().current(), nullptr);
  }
  EXPECT_EQ(keyboardLayouts().current()->identifier(), "com.apple.keylayout.US");
}

}  // namespace
}  // namespace gareum::platform
