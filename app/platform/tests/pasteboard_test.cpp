// The general pasteboard: its text and change count, and the observable fake.
#include "platform/pasteboard.h"

#include <gtest/gtest.h>

#include "platform/pasteboard_fake.h"

namespace gareum::platform {
namespace {

// Checks that clearing is what raises the change count and returns the new value, while setting
// text leaves the count alone. The second test does the same through generalPasteboard(), which a
// FakePasteboard replaces for as long as it lives.
TEST(Pasteboard, ClearingCountsAChangeAndSettingPutsTheText) {
  MemoryPasteboard pasteboard;
  EXPECT_EQ(pasteboard.changeCount(), 0);
  EXPECT_FALSE(pasteboard.string());

  ASSERT_TRUE(pasteboard.setString("before"));
  EXPECT_EQ(pasteboard.clearContents(), 1);
  EXPECT_FALSE(pasteboard.string());
  ASSERT_TRUE(pasteboard.setString("Gareum 0.1.0 (1) · macOS 14.5.0 · x86_64"));
  EXPECT_EQ(pasteboard.string(), "Gareum 0.1.0 (1) · macOS 14.5.0 · x86_64");
  EXPECT_EQ(pasteboard.changeCount(), 1);

  EXPECT_EQ(pasteboard.clearContents(), 2);
  // Empty text is still text: string() then holds an empty value, unlike the missing value after a
  // clear.
  ASSERT_TRUE(pasteboard.setString(""));
  EXPECT_EQ(pasteboard.string(), "");
}

TEST(Pasteboard, FakeRecordsWritesRefusesWhenToldAndPutsTheGeneralOneBack) {
  Pasteboard* own = &generalPasteboard();
  {
    FakePasteboard fake;
    Pasteboard& general = generalPasteboard();
    EXPECT_EQ(&general, &fake);
    general.clearContents();
    ASSERT_TRUE(general.setString("안녕"));
    fake.refuseWrites(true);
    // Refusal stops writes but not clears, so the count reaches 2 while the recorded writes keep
    // one entry.
    general.clearContents();
    EXPECT_FALSE(general.setString("refused"));
    EXPECT_FALSE(general.string());
    EXPECT_EQ(fake.writes(), std::vector<std::string>{"안녕"});
    EXPECT_EQ(fake.clears(), 2);
    EXPECT_EQ(general.changeCount(), 2);
  }
  EXPECT_EQ(&generalPasteboard(), own);
}

}  // namespace
}  // namespace gareum::platform
