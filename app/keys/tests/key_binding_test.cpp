// Stored shortcut texts, the commands with their defaults, the Option-key behaviours and the tap keys.
#include "keys/key_binding.h"
#include "keys/key_map.h"

#include <gtest/gtest.h>

namespace gareum::app {
namespace {

TEST(KeyBinding, StoredTextRoundTripsAndOddTextsGiveNone) {
  EXPECT_EQ(KeyBinding(120, KeyBinding::shift).stored(), "120:1");
  // 12 is Option (4) plus Command (8).
  EXPECT_EQ(KeyBinding(6, 12).stored(), "6:12");
  EXPECT_EQ(KeyBinding::fromStored("6:12"), KeyBinding(6, 12));
  // The largest code and modifier value that fit their 16 and 8 bits. "70000:1" and "6:256" below
  // are past them and are refused, not cut down.
  EXPECT_EQ(KeyBinding::fromStored("65535:255"), KeyBinding(65535, 255));
  // Empty pieces are dropped.
  EXPECT_EQ(KeyBinding::fromStored(":120::4:"), KeyBinding(120, 4));
  // Exactly two non-empty pieces of digits are accepted: a sign, a space or a trailing letter
  // makes the whole text invalid.
  for (const char* text :
       {"", ":", "120", "120:", ":4", "1:2:3", "70000:1", "6:256", "-1:0", "+6:1", "6:1x", " 6:1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KeyBinding::fromStored(text), std::nullopt);
  }
}

TEST(KeyBinding, CommandsInOrderWithTheirDefaults) {
  // The order is part of the contract, because KeyMap::command returns the first match. Three
  // defaults share key 120 and differ only in their modifiers: 0, 1 and 4.
  const std::vector<std::pair<std::string, std::optional<KeyBinding>>> expected = {
      {"candidate", KeyBinding(120, 0)}, {"flip", KeyBinding(120, 1)},      {"pause", KeyBinding(111, 0)},
      {"recent", KeyBinding(120, 4)},    {"hanja", KeyBinding(36, 4)},      {"switchKey", std::nullopt},
      {"modeAuto", std::nullopt},        {"modeKorean", std::nullopt},      {"modeEnglish", std::nullopt},
      {"undoCompletion", std::nullopt},  {"undoTyping", KeyBinding(6, 12)},
  };
  // ASSERT stops the test here on a size mismatch, as the loop below would otherwise index past
  // the end of the shorter list.
  ASSERT_EQ(Command::allCases().size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    Command command = Command::allCases()[index];
    EXPECT_EQ(command.rawValue(), expected[index].first);
    EXPECT_EQ(command.defaultBinding(), expected[index].second) << expected[index].first;
    EXPECT_EQ(Command::fromRawValue(expected[index].first), command);
  }
  // Raw values are matched with regard to case.
  EXPECT_EQ(Command::fromRawValue("Candidate"), std::nullopt);
  EXPECT_EQ(Command::fromRawValue(""), std::nullopt);
}

TEST(KeyBinding, OptionKeysAndTapKeysByRawValue) {
  EXPECT_EQ(KeyMap::OptionKey::fromRawValue("ignore"), KeyMap::OptionKey::ignore);
  EXPECT_EQ(KeyMap::OptionKey(KeyMap::OptionKey::english).rawValue(), "english");
  EXPECT_EQ(KeyMap::OptionKey::fromRawValue("Special"), std::nullopt);

  // As with the commands, both the order and the codes are checked.
  const std::vector<std::uint16_t> codes = {56, 60, 61, 62, 54, 63};
  ASSERT_EQ(TapKey::allCases().size(), codes.size());
  for (std::size_t index = 0; index < codes.size(); ++index) {
    EXPECT_EQ(TapKey::allCases()[index].rawValue(), codes[index]);
    EXPECT_EQ(TapKey::fromRawValue(codes[index]), TapKey::allCases()[index]);
  }
  EXPECT_EQ(TapKey::fromRawValue(55), std::nullopt);
}

}  // namespace
}  // namespace gareum::app
