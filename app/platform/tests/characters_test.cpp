// Tests of the character helper: every count and cut goes by user-perceived characters, in UTF-8 and in
// UTF-16 alike.
#include "platform/characters.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"

namespace gareum::platform {
namespace {

struct Case {
  std::string text;
  std::size_t count;
  std::string last;  // what Backspace takes away
};

TEST(Characters, CountsAndCutsByUserPerceivedCharacters) {
  const Case cases[] = {
      {"", 0, ""},
      {"한글", 2, "글"},
      {"cafe\u0301", 4, "e\u0301"},                    // a combining accent
      {"ok 👍🏽", 4, "👍🏽"},                  // a skin-tone modifier
      {"가족 👨\u200D👩\u200D👧", 4, "👨\u200D👩\u200D👧"},  // joined by ZWJ
      {"a\r\n", 2, "\r\n"},                            // CR LF is one
      {"\u1100\u1161\u11A8\u1100", 2, "\u1100"},       // conjoining jamo
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.text);
    const std::u16string units = toUTF16(each.text);
    EXPECT_EQ(characters::characterCount(each.text), each.count);
    EXPECT_EQ(characters::characterCount(units), each.count);
    EXPECT_EQ(characters::boundaries(units).size(), each.count + 1);
    EXPECT_EQ(characters::lastCharacters(each.text, 1), each.last);
    EXPECT_EQ(toUTF8(characters::lastCharacters(units, 1)), each.last);
    EXPECT_EQ(toUTF8(characters::dropLastCharacters(units, 1)) + each.last, each.text);
    EXPECT_EQ(characters::firstCharacters(each.text, each.count), each.text);
    EXPECT_EQ(characters::lastCharacters(each.text, each.count + 1), each.text);
    EXPECT_EQ(characters::dropLastCharacters(units, each.count + 1), u"");
  }
  EXPECT_EQ(characters::firstCharacters("👍🏽ab", 2), "👍🏽a");
}

}  // namespace
}  // namespace gareum::platform
