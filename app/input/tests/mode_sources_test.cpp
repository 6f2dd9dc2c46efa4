// Input modes and the program's input sources: mode identifiers, the system's Roman modes, source
// queries, application names, the system check and opening System Settings.
#include <gtest/gtest.h>

#include "input/input_sources.h"
#include "input/mode_id.h"
#include "platform/input_sources_fake.h"
#include "platform/workspace_fake.h"

namespace gareum::app {
namespace {

using platform::InputSource;
using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

// The automatic mode's identifier is this base itself, and the other two append a suffix to it.
// The tests build their own identifiers from it, so they follow a change of the base.
const std::string kBase(ModeID::base);

TEST(ModeID, IdentifiersAndTheirModes) {
  EXPECT_EQ(ModeID::id(InputMode::auto_), kBase);
  EXPECT_EQ(ModeID::id(InputMode::korean), kBase + ".Korean");
  EXPECT_EQ(ModeID::id(InputMode::english), kBase + ".English");
  // The round trip ties the two directions together: an identifier changed in one of them alone
  // breaks it.
  for (InputMode mode : ModeID::all)
    EXPECT_EQ(ModeID::mode(ModeID::id(mode)), mode);
  // The lookup is exact. A lower-case suffix, a bare trailing dot and a base one character short
  // all give nothing, so a prefix or case-blind comparison would fail here.
  for (const std::string& other : {std::string("com.apple.inputmethod.Roman"), std::string(),
                                   kBase + ".korean", kBase + ".", kBase.substr(0, kBase.size() - 1)})
    EXPECT_EQ(ModeID::mode(other), std::nullopt) << other;
}

// Case counts in the identifier: "Roman" gives the name "roman", while the same identifier ending
// in "roman" gives nothing.
TEST(SystemMode, NamesOnlyTheTwoSystemModes) {
  EXPECT_EQ(SystemMode::name("com.apple.inputmethod.Roman"), "roman");
  EXPECT_EQ(SystemMode::name("com.apple.inputmethod.Password"), "password");
  EXPECT_EQ(SystemMode::name(kBase), std::nullopt);
  EXPECT_EQ(SystemMode::name("com.apple.inputmethod.roman"), std::nullopt);
}

// GoogleTest builds a new fixture for each test, so sources installed or selected in one do not
// carry over to the next. The functions under test are not handed the fakes, which therefore have
// to be alive during the calls.
class InputSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last two values are the enabled and the select-capable flag. Automatic has both, Korean
    // only the first and English only the second, so a check that forgets either flag gives a
    // wrong answer for one of them.
    sources_.install({kBase, kBase, "TISTypeKeyboardInputMode", "가름", true, true});
    sources_.install({kBase + ".Korean", kBase, "TISTypeKeyboardInputMode", "한글", true, false});
    sources_.install({kBase + ".English", kBase, "TISTypeKeyboardInputMode", "영문", false, true});
  }
  platform::FakeInputSources sources_;
  platform::FakeWorkspace workspace_;
};

TEST_F(InputSourcesTest, ListsAndDescribesTheOwnSources) {
  std::vector<InputSource> own = InputSources::all();
  // The fake also holds the ABC layout, which is found by identifier below; a count of three shows
  // that the list leaves it out.
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(InputSources::id(own[1]), kBase + ".Korean");
  EXPECT_EQ(InputSources::describe(own[1]), (SourceLockRule::Source{kBase + ".Korean", true, false}));
  EXPECT_TRUE(InputSources::flag(own[0], InputSources::isSelectCapableProperty));
  EXPECT_FALSE(InputSources::flag(own[2], InputSources::isEnabledProperty));
  // A property the source does not have reads as false, the same as a flag that is off.
  EXPECT_FALSE(InputSources::flag(own[0], "TISPropertyUnknown"));
  ASSERT_EQ(InputSources::sources("com.apple.keylayout.ABC").size(), 1u);
  EXPECT_TRUE(InputSources::sources("com.example.none").empty());
}

TEST_F(InputSourcesTest, EnabledNeedsBothFlags) {
  EXPECT_TRUE(InputSources::isEnabled(kBase));
  EXPECT_FALSE(InputSources::isEnabled(kBase + ".Korean"));  // enabled, not select-capable
  EXPECT_FALSE(InputSources::isEnabled(kBase + ".English"));
  EXPECT_FALSE(InputSources::isEnabled("com.example.none"));
}

TEST_F(InputSourcesTest, CurrentWhenAnOwnModeIsSelected) {
  EXPECT_FALSE(InputSources::isCurrent());  // ABC
  // Both modes are installed again with both flags set before the loop selects each mode in turn.
  // The assertion on select ends the test on a failure, since isCurrent would otherwise be judged
  // against the wrong source.
  sources_.install({kBase + ".English", kBase, "TISTypeKeyboardInputMode", "영문", true, true});
  sources_.install({kBase + ".Korean", kBase, "TISTypeKeyboardInputMode", "한글", true, true});
  for (InputMode mode : ModeID::all) {
    ASSERT_EQ(sources_.select(ModeID::id(mode)), platform::source_status::ok);
    EXPECT_TRUE(InputSources::isCurrent());
  }
  // Going back to ABC shows that the answer follows the present selection and is not kept from an
  // earlier call.
  sources_.select("com.apple.keylayout.ABC");
  EXPECT_FALSE(InputSources::isCurrent());
}

TEST_F(InputSourcesTest, AppNameFromRunningThenInstalledThenIdentifier) {
  workspace_.launch({41, "com.example.Running", std::nullopt, "Runner"});
  // This application runs but has no name, so the search must go on to the installed path instead
  // of stopping at the running entry.
  workspace_.launch({42, "com.example.Nameless", std::nullopt, std::nullopt});
  workspace_.setInstalled("com.example.Nameless", "/Applications/Nameless.app");
  // The name comes from the last path component, here with a trailing slash to ignore. Each ".app"
  // in it is removed, not just the ending: "My.app Tools.app" becomes "My Tools".
  workspace_.setInstalled("com.example.Odd", "/Applications/My.app Tools.app/");
  EXPECT_EQ(InputSources::appName("com.example.Running"), "Runner");
  EXPECT_EQ(InputSources::appName("com.example.Nameless"), "Nameless");
  EXPECT_EQ(InputSources::appName("com.example.Odd"), "My Tools");
  EXPECT_EQ(InputSources::appName("com.example.Missing"), "com.example.Missing");
}

// Nests the parameters under "value", beside the "enabled" entry, as the check expects to find
// them. The flag is a PropertyValue and not a bool, so that a case can pass the integers 1 and 2
// as well as true.
PropertyValue hotKey(PropertyValue enabled, PropertyArray parameters) {
  return PropertyDictionary{
      {"enabled", std::move(enabled)},
      {"value", PropertyDictionary{{"parameters", std::move(parameters)}, {"type", "standard"}}}};
}

TEST_F(InputSourcesTest, SystemCheckReadsShiftSpaceCapsLockAndEnabledModes) {
  const PropertyArray shiftSpace{32, 49, 131072};
  struct Case {
    std::optional<PropertyValue> hotKeys;
    bool taken;
  };
  // The shortcut counts as taken when entry "60" or "61" is enabled, by true or the integer 1, and
  // its parameters fit. The first parameter may be 65535 instead of 32, but a fourth one, an added
  // modifier bit or 49.0 in place of the integer 49 is refused. A malformed "60" must not keep
  // "61" from being read, and an array in place of the outer dictionary gives false.
  const Case cases[] = {
      {std::nullopt, false},
      {PropertyValue(PropertyDictionary{{"60", hotKey(true, shiftSpace)}}), true},
      {PropertyValue(PropertyDictionary{{"61", hotKey(1, {65535, 49, 131072})}}), true},
      {PropertyValue(PropertyDictionary{{"60", hotKey(false, shiftSpace)}}), false},
      {PropertyValue(PropertyDictionary{{"60", hotKey(2, shiftSpace)}}), false},
      {PropertyValue(PropertyDictionary{{"60", hotKey(true, {32, 49, 131072, 0})}}), false},
      {PropertyValue(PropertyDictionary{{"60", hotKey(true, {32, 49, 131072 | 262144})}}), false},
      {PropertyValue(PropertyDictionary{{"60", hotKey(true, {32, 49.0, 131072})}}), false},
      {PropertyValue(PropertyDictionary{{"62", hotKey(true, shiftSpace)}}), false},
      {PropertyValue(PropertyDictionary{{"60", "x"}, {"61", hotKey(true, shiftSpace)}}), true},
      {PropertyValue(PropertyArray{hotKey(true, shiftSpace)}), false},
  };
  for (const Case& c : cases) {
    // One fixture serves all the cases, so current() has to read the setting anew on each call.
    sources_.setSymbolicHotKeys(c.hotKeys);
    EXPECT_EQ(SystemCheck::current().shiftSpaceTaken, c.taken);
  }

  EXPECT_FALSE(SystemCheck::current().capsLockSwitchesABC);
  sources_.setRomanSwitchState(PropertyValue(0));
  EXPECT_FALSE(SystemCheck::current().capsLockSwitchesABC);
  // Only the integer 1 counts here. A boolean true is refused, unlike the "enabled" entry of a hot
  // key, which accepts both.
  sources_.setRomanSwitchState(PropertyValue(true));
  EXPECT_FALSE(SystemCheck::current().capsLockSwitchesABC);
  sources_.setRomanSwitchState(PropertyValue(1));
  EXPECT_TRUE(SystemCheck::current().capsLockSwitchesABC);

  // Korean and English each lack one flag at this point, so automatic stands alone. Once English
  // has both, it follows automatic in the list and Korean stays out.
  EXPECT_EQ(SystemCheck::current().enabledModes, std::vector<InputMode>{InputMode::auto_});
  sources_.install({kBase + ".English", kBase, "TISTypeKeyboardInputMode", "영문", true, true});
  EXPECT_EQ(SystemCheck::current().enabledModes,
            (std::vector<InputMode>{InputMode::auto_, InputMode::english}));
  EXPECT_EQ(SystemCheck(), (SystemCheck{false, false, {}}));
}

TEST_F(InputSourcesTest, OpensSystemSettingsPanes) {
  SystemSettings::open(SystemSettings::inputMonitoring);
  SystemSettings::open(SystemSettings::keyboard);
  // This string leaves no request behind, and the two valid panes are recorded in the order of the
  // calls.
  SystemSettings::open("not a pane");
  EXPECT_EQ(
      workspace_.openRequests(),
      (std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent",
                                "x-apple.systempreferences:com.apple.Keyboard-Settings.extension"}));
}

}  // namespace
}  // namespace gareum::app
