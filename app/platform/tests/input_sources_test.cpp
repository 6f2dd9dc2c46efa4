// Input sources: registering the bundle's modes, enabling, selecting with its notice, the record kept
// in the home folder, and the fake's failing statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/defaults.h"
#include "platform/input_sources.h"
#include "platform/input_sources_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/notifications.h"
#include "platform/process_info_fake.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

// The build supplies this id. The Korean and English modes append a suffix to it, while the first
// mode uses it bare.
const std::string kBase = GAREUM_BUNDLE_ID;

std::vector<std::string> ids(const std::vector<InputSource>& sources) {
  std::vector<std::string> names;
  for (const InputSource& source : sources)
    names.push_back(source.id);
  return names;
}

class InputSourcesTest : public ::testing::Test {
 protected:
  // The home folder is redirected before a test first asks for the input sources, so the record is
  // read and written in the temporary folder.
  InputSourcesTest() {
    process_.home_ = home_.path().string();
    token_ = distributedNotificationCenter().addObserver(
        std::string(notice::selectedKeyboardInputSourceChanged),
        [this](const std::string&, const PropertyDictionary&) { ++notices_; });
  }
  // The observer captures this fixture, so it has to be removed before the fixture goes away.
  ~InputSourcesTest() override { distributedNotificationCenter().removeObserver(token_); }

  // Runs the queue first so that pending notices are counted. The result is the total since the
  // test began, not since the last call.
  int notices() {
    queue_.runUntilIdle();
    return notices_;
  }

  FakeMainQueue queue_;
  test::TempFolder home_{"gareum-sources"};
  FakeProcessInfo process_;
  NotificationCenter::Token token_;
  int notices_ = 0;
};

TEST_F(InputSourcesTest, RegisteringTheBundleInstallsItsThreeModesDisabled) {
  InputSources& sources = inputSources();
  EXPECT_EQ(sources.registerBundle(GAREUM_BUNDLE_DIR), source_status::ok);
  // Registering again succeeds without adding anything: the list below still has five entries,
  // each once.
  EXPECT_EQ(sources.registerBundle(GAREUM_BUNDLE_DIR), source_status::ok);
  EXPECT_EQ(ids(sources.list(true)),
            (std::vector<std::string>{"com.apple.keylayout.ABC", "com.apple.keylayout.US", kBase,
                                      kBase + ".Korean", kBase + ".English"}));
  // Passing false leaves out sources that are not enabled, and registering alone enables none of
  // the bundle's modes.
  EXPECT_EQ(ids(sources.list(false)), (std::vector<std::string>{"com.apple.keylayout.ABC"}));
  // Index 3 is the Korean mode, going by the order checked above.
  InputSource korean = sources.list(true)[3];
  EXPECT_EQ(korean.bundleID, kBase);
  EXPECT_EQ(korean.type, source_type::keyboardInputMode);
  EXPECT_TRUE(korean.selectCapable);
  EXPECT_FALSE(korean.enabled);
  EXPECT_EQ(sources.registerBundle(home_ / "Missing.app"), source_status::parameterError);
}

TEST_F(InputSourcesTest, SelectionNeedsAnEnabledSourceAndIsAnnounced) {
  InputSources& sources = inputSources();
  ASSERT_EQ(sources.registerBundle(GAREUM_BUNDLE_DIR), source_status::ok);
  // Registered but not yet enabled, so selecting is refused. The same call succeeds after
  // enable().
  EXPECT_EQ(sources.select(kBase), source_status::parameterError);
  EXPECT_EQ(sources.enable(kBase), source_status::ok);
  EXPECT_EQ(sources.select(kBase), source_status::ok);
  // Selecting the source that is already current succeeds but is not announced, which is why one
  // notice is expected for two successful calls.
  EXPECT_EQ(sources.select(kBase), source_status::ok);
  EXPECT_EQ(notices(), 1);
  EXPECT_EQ(sources.currentKeyboardSource()->id, kBase);
  // Selecting an input mode leaves the keyboard layout alone, so the two queries give different
  // sources.
  EXPECT_EQ(sources.currentKeyboardLayout()->id, "com.apple.keylayout.ABC");
  EXPECT_EQ(sources.enable("com.example.none"), source_status::parameterError);
  // Disabling the selected mode falls back to the first enabled layout.
  EXPECT_EQ(sources.disable(kBase), source_status::ok);
  EXPECT_EQ(sources.currentKeyboardSource()->id, "com.apple.keylayout.ABC");
  // The fallback is a change of selection too and adds the second notice.
  EXPECT_EQ(notices(), 2);
}

TEST_F(InputSourcesTest, TheRecordLivesInTheHomeFolderAndPreferencesAreRead) {
  ASSERT_EQ(inputSources().registerBundle(GAREUM_BUNDLE_DIR), source_status::ok);
  ASSERT_EQ(inputSources().enable(kBase + ".Korean"), source_status::ok);
  std::optional<PropertyDictionary> stored = persistentDomain("com.apple.HIToolbox");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->count("InputSourceRecord"));
  // A preference that was never set comes back as nullopt, which keeps it apart from a stored
  // value such as 0.
  EXPECT_EQ(inputSources().romanSwitchState(), std::nullopt);
  standardDefaults(".GlobalPreferences")->set("TISRomanSwitchState", 1);
  standardDefaults("com.apple.symbolichotkeys")
      ->set("AppleSymbolicHotKeys", PropertyDictionary{{"60", true}});
  EXPECT_EQ(inputSources().romanSwitchState(), PropertyValue(1));
  EXPECT_EQ(inputSources().symbolicHotKeys(), PropertyValue(PropertyDictionary{{"60", true}}));
  // Another home folder has a record of its own.
  test::TempFolder other("gareum-sources");
  // The home folder is switched while the same process runs, and the sources must follow it. In
  // the new home only the two built-in layouts are listed, without the bundle's three modes.
  process_.home_ = other.path().string();
  EXPECT_EQ(inputSources().list(true).size(), 2u);
}

TEST_F(InputSourcesTest, FakeOperationsFailWithTheStatusSet) {
  // While this object lives, inputSources() returns it.
  FakeInputSources fake;
  EXPECT_EQ(&inputSources(), &fake);
  fake.install({kBase, kBase, std::string(source_type::keyboardInputMode), "Gareum", true, true, false});
  // The status set here is returned as it is, and the current source stays what it was.
  fake.setStatus(FakeInputSources::Operation::select, -25);
  EXPECT_EQ(inputSources().select(kBase), -25);
  EXPECT_EQ(fake.currentKeyboardSource()->id, "com.apple.keylayout.ABC");
  fake.setStatus(FakeInputSources::Operation::select, source_status::ok);
  EXPECT_EQ(inputSources().select(kBase), source_status::ok);
  // The failed attempt is recorded like the successful one, so there are two entries, but only the
  // successful one sends a notice.
  EXPECT_EQ(fake.selections(), (std::vector<std::string>{kBase, kBase}));
  EXPECT_EQ(notices(), 1);
  fake.setRomanSwitchState(PropertyValue(0));
  EXPECT_EQ(inputSources().romanSwitchState(), PropertyValue(0));
}

}  // namespace
}  // namespace gareum::platform
