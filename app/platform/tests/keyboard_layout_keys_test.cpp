// The characters key events carry for the control and function keys, and for key codes beyond the
// keyboard.
#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"

namespace gareum::platform {
namespace {

TEST(KeyboardLayoutKeys, ControlAndFunctionKeysCarryThePlatformsCharacters) {
  struct Case {
    std::uint16_t keyCode;
    char16_t event;
  };
  const Case cases[] = {
      {key::return_, u'\r'},
      {key::keypadEnter, 0x03},
      {key::escape, 0x1B},
      // The table gives Escape's character for Clear; the event carries the platform's own.
      {key::keypadClear, 0xF739},
      {key::home, 0xF729},
      {key::end, 0xF72B},
      {key::pageUp, 0xF72C},
      {key::forwardDelete, 0xF728},
      {key::help, 0xF746},
      {key::upArrow, 0xF700},
      {key::f1, 0xF704},
      {key::f2, 0xF705},
      {key::f16, 0xF713},
      {64, 0xF714},  // F17
      {90, 0xF717},  // F20
  };
  for (const Case& c : cases) {
    Event event = keyDownEvent(KeyboardLayout::usANSI(), c.keyCode, 0, 1);
    EXPECT_EQ(event.characters, std::u16string(1, c.event)) << c.keyCode;
    EXPECT_EQ(event.charactersIgnoringModifiers, std::u16string(1, c.event)) << c.keyCode;
    // Control does not turn them into other control characters.
    EXPECT_EQ(keyDownEvent(KeyboardLayout::usANSI(), c.keyCode, modifier::control, 1).characters,
              std::u16string(1, c.event))
        << c.keyCode;
  }
  // A key code beyond the keyboard's 128 keys carries nothing, as does one the table leaves out.
  for (std::uint16_t keyCode : {std::uint16_t{128}, std::uint16_t{200}, std::uint16_t{0xFFFF}}) {
    EXPECT_EQ(keyDownEvent(KeyboardLayout::usANSI(), keyCode, 0, 1).characters, u"") << keyCode;
    EXPECT_FALSE(KeyboardLayout::usANSI().translate(keyCode, false, false).has_value()) << keyCode;
    EXPECT_EQ(KeyboardLayout::usANSI().translated(keyCode, false, false), nullptr) << keyCode;
  }
  EXPECT_EQ(*KeyboardLayout::usANSI().translated(key::a, true, false), u"A");
}

}  // namespace
}  // namespace gareum::platform
