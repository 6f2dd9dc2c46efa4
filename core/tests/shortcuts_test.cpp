// Text-replacement shortcuts: which shortcuts register, their versions and the reading of a typed word.
#include "shortcuts.h"

#include <gtest/gtest.h>

#include <string>

namespace gareum::shortcuts {
namespace {

TEST(Shortcuts, SetRegistersLettersAndHangulOnly) {
  Shortcuts shortcuts;
  shortcuts.set({" Omw ", "ㅎㅇ", "on my", "2024", "", "a-b"});
  EXPECT_EQ(shortcuts.version(), 1u);
  EXPECT_EQ(shortcuts.reading("omw", "omw"), false);
  EXPECT_EQ(shortcuts.reading("gd", "gd"), true);
  EXPECT_EQ(shortcuts.reading("2024", "2024"), std::nullopt);
  EXPECT_EQ(shortcuts.reading("on", "on"), std::nullopt);

  // The same shortcuts again change nothing; other ones do.
  shortcuts.set({"omw", "ㅎㅇ"});
  EXPECT_EQ(shortcuts.version(), 1u);
  shortcuts.set({"omw"});
  EXPECT_EQ(shortcuts.version(), 2u);
}

TEST(Shortcuts, Reading) {
  Shortcuts shortcuts;
  EXPECT_EQ(shortcuts.reading("omw", "omw"), std::nullopt);
  shortcuts.set({"omw", "ㄱㅅ", "한글", "gksrmf"});
  struct Case {
    std::string raw, keys;
    std::optional<bool> reading;
  } cases[] = {
      {"OMW", "OMW", false},
      {"(omw).", "(omw).", false},
      {"rt", "rt", true},
      {"\"rt\"", "\"rt\"", true},
      {"gksrmf", "gksrmf", std::nullopt},  // both sets hit
      {"hello", "hello", std::nullopt},
      {"...", "...", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortcuts.reading(c.raw, c.keys), c.reading) << c.raw;

  shortcuts.set({});
  EXPECT_EQ(shortcuts.reading("omw", "omw"), std::nullopt);
  EXPECT_EQ(shortcuts.reading("rt", "rt"), std::nullopt);
}

}  // namespace
}  // namespace gareum::shortcuts
