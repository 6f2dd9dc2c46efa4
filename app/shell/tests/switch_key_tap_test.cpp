// The switch-key event tap on a scripted event stream: Shift+Space, brackets only in TextEdit, the
// undo shortcut anywhere, re-enabling after the system disabled the tap, and start and stop.
#include "shell/switch_key_tap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/mode_id.h"
#include "platform/accessibility_fake.h"
#include "platform/defaults_fake.h"
#include "platform/event_tap_fake.h"
#include "platform/events.h"
#include "platform/input_sources_fake.h"
#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"
#include "platform/workspace_fake.h"
#include "settings/settings.h"

namespace gareum::app {
namespace {

using platform::TapEvent;
namespace key = platform::key;
namespace tap_event = platform::tap_event;

constexpr std::uint64_t kShift = platform::modifier::shift, kControl = platform::modifier::control,
                        kOption = platform::modifier::option, kCommand = platform::modifier::command;

// Each test feeds events through send() and reads two results: whether the event reached the
// application, and what the callbacks recorded in `switches_`, `assisted_` and `prepared_`. Two
// flags choose the callbacks' answers, so a test can play a switch that consumes nothing or a
// field that refuses the assist.
class SwitchTap : public ::testing::Test {
 protected:
  // replaceDefaults hands back the store it replaces; the destructor puts that one back, so
  // settings changed in a test do not leak into the next.
  SwitchTap() : replaced_(Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>())) {
    accessibility_.setTrusted(true);
    sources_.install(platform::InputSource{"com.apple.keylayout.ABC", "",
                                           std::string(platform::source_type::keyboardLayout), "ABC", true,
                                           true, false});
    sources_.install(platform::InputSource{ModeID::id(InputMode::korean), std::string(ModeID::base),
                                           std::string(platform::source_type::keyboardInputMode), "Korean",
                                           true, true, false});
    sources_.select(ModeID::id(InputMode::korean));
    // TextEdit is the frontmost application at the start of each test; the second one is launched
    // in the background until a test activates it.
    workspace_.launch({101, std::string("com.apple.TextEdit"), std::nullopt, std::string("TextEdit")});
    workspace_.launch({202, std::string("com.example.other"), std::nullopt, std::string("Other")}, false);
    tap_.onSwitch = [this] {
      EXPECT_TRUE(platform::mainQueue().isCurrent());
      ++switches_;
      return switchConsumes_;
    };
    // The record is the key code in decimal with its marks, such as "6" or "6+shift". The answer
    // is always true, so every key handed over here is swallowed.
    tap_.onTypingAssist = [this](std::uint16_t keyCode, Modifiers modifiers, bool repeat) {
      EXPECT_TRUE(platform::mainQueue().isCurrent());
      assisted_.push_back(std::to_string(keyCode) + (modifiers.contains(Modifiers::shift) ? "+shift" : "") +
                          (repeat ? " repeat" : ""));
      return true;
    };
    tap_.prepareTypingAssist = [this](std::int32_t pid) {
      prepared_.push_back(pid);
      return fieldTakesAssist_;
    };
  }
  ~SwitchTap() override {
    // The callbacks write to members declared after `tap_`, which are destroyed before it, so the
    // tap has to stop before any member goes.
    tap_.stop();
    Settings::replaceDefaults(replaced_);
  }

  // True when the event reached the application.
  bool send(const TapEvent& event) { return platform::FakeEventTaps::deliver(queue_, event); }
  bool keyDown(std::int64_t code, std::uint64_t flags = 0, bool repeat = false) {
    return send(TapEvent{tap_event::keyDown, flags, code, repeat, 1});
  }
  // The key code is the same for a press and a release; only the flags tell them apart, with 0 for
  // all modifiers up.
  bool flags(std::uint64_t flags) { return send(TapEvent{tap_event::flagsChanged, flags, 56, false, 1}); }

  // Declared first and so destroyed last: the queue outlives the tap and the other fakes.
  platform::FakeMainQueue queue_;
  std::shared_ptr<platform::Defaults> replaced_;
  platform::FakeAccessibility accessibility_;
  platform::FakeEventTaps taps_;
  platform::FakeInputSources sources_;
  platform::FakeWorkspace workspace_;
  SwitchKeyTap tap_;
  int switches_ = 0;
  bool switchConsumes_ = true;
  bool fieldTakesAssist_ = true;
  std::vector<std::string> assisted_;
  std::vector<std::int32_t> prepared_;
};

TEST_F(SwitchTap, StartsOnlyWithAccessibilityTrust) {
  accessibility_.setTrusted(false);
  EXPECT_FALSE(tap_.start());
  // Without trust, start() gives up before it tries to create a tap.
  EXPECT_EQ(taps_.created(), 0);

  accessibility_.setTrusted(true);
  // Now trust is there but creation is refused: start() fails again and leaves no port behind.
  taps_.allowCreation(false);
  EXPECT_FALSE(tap_.start());
  EXPECT_EQ(tap_.port(), nullptr);

  taps_.allowCreation(true);
  ASSERT_TRUE(tap_.start());
  EXPECT_TRUE(tap_.start());  // already running
  EXPECT_EQ(taps_.threadNames(), std::vector<std::string>{"Gareum key tap"});

  // Stopped, every key passes untouched; a new start makes a new tap.
  tap_.stop();
  flags(kShift);
  EXPECT_TRUE(keyDown(key::space, kShift));
  EXPECT_EQ(switches_, 0);
  ASSERT_TRUE(tap_.start());
  // Two taps for two effective starts: neither the refused creation nor the repeated start() added
  // to the count.
  EXPECT_EQ(taps_.created(), 2);
}

TEST_F(SwitchTap, ShiftSpaceSwitchesAndSwallowsOnlyTheRepeatsOfAConsumedPress) {
  ASSERT_TRUE(tap_.start());
  EXPECT_TRUE(keyDown(key::a));
  EXPECT_TRUE(flags(kShift));
  // False means swallowed: the Space never reaches the application, and its repeats below are
  // swallowed without switching again.
  EXPECT_FALSE(keyDown(key::space, kShift));
  EXPECT_EQ(switches_, 1);
  EXPECT_FALSE(keyDown(key::space, kShift, true));
  EXPECT_FALSE(keyDown(key::space, kShift, true));
  EXPECT_EQ(switches_, 1);

  // A switch that did not consume the Space lets it and its repeats through.
  switchConsumes_ = false;
  // Shift has been down since the first press, so one hold can switch more than once: a Space does
  // not spoil the gesture as another key does.
  EXPECT_TRUE(keyDown(key::space, kShift));
  EXPECT_EQ(switches_, 2);
  EXPECT_TRUE(keyDown(key::space, kShift, true));
  EXPECT_EQ(switches_, 2);

  // Another key since Shift went down spoils the gesture; so does Shift+Control.
  switchConsumes_ = true;
  // Releasing and pressing Shift starts a clean gesture, so the letter that follows is the only
  // thing that can spoil it.
  flags(0);
  flags(kShift);
  EXPECT_TRUE(keyDown(key::a, kShift));
  EXPECT_TRUE(keyDown(key::space, kShift));
  flags(0);
  flags(kShift | kControl);
  EXPECT_TRUE(keyDown(key::space, kShift | kControl));
  EXPECT_EQ(switches_, 2);

  // With the Shift+Space setting off the tap leaves the Space alone.
  Settings::setShiftSpace(false);
  // Again a clean gesture, which would switch with the setting on; the setting alone keeps the
  // count at 2.
  flags(0);
  flags(kShift);
  EXPECT_TRUE(keyDown(key::space, kShift));
  EXPECT_EQ(switches_, 2);
}

TEST_F(SwitchTap, BracketsGoToTheAssistOnlyInTextEdit) {
  ASSERT_TRUE(tap_.start());
  // Paired brackets off: no bracket is a candidate.
  EXPECT_TRUE(keyDown(key::leftBracket));
  // The tap is already running, so the setting has to take effect without a restart.
  Settings::setPairedBrackets(true);

  struct Case {
    std::int64_t code;
    std::uint64_t flags;
    bool repeat;
    // True when the assist is expected to receive the key, and therefore the application is not.
    bool handed;
  };
  const Case cases[] = {
      {key::leftBracket, 0, false, true},
      {key::rightBracket, 0, false, true},
      {key::delete_, 0, false, true},
      {key::nine, kShift, false, true},
      {key::zero, kShift, false, true},
      {key::nine, 0, false, false},
      {key::leftBracket, kControl, false, false},
      {key::leftBracket, kCommand, false, false},
      {key::leftBracket, kOption, false, false},
      {key::leftBracket, 0, true, false},
      {key::a, 0, false, false},
  };
  for (const Case& c : cases) {
    assisted_.clear();
    // keyDown() is true when the application got the key, the opposite of `handed`. The nine key,
    // for example, goes to the assist with Shift and to the application without it.
    EXPECT_EQ(keyDown(c.code, c.flags, c.repeat), !c.handed) << c.code << " " << c.flags;
    EXPECT_EQ(assisted_.size(), c.handed ? 1u : 0u) << c.code << " " << c.flags;
  }

  // A field that does not take the assist, another application, another source or secure input: the
  // bracket reaches the application.
  assisted_.clear();
  fieldTakesAssist_ = false;
  EXPECT_TRUE(keyDown(key::leftBracket));
  // The field was asked, with the process id of the frontmost application, and its refusal is what
  // let the bracket through.
  EXPECT_EQ(prepared_.back(), 101);
  fieldTakesAssist_ = true;
  // Each condition is put back before the next is broken, so every bracket below has just one
  // reason to pass.
  workspace_.activate(202);
  EXPECT_TRUE(keyDown(key::leftBracket));
  workspace_.activate(101);
  workspace_.setSecureInput(7);
  EXPECT_TRUE(keyDown(key::leftBracket));
  workspace_.setSecureInput(std::nullopt);
  sources_.select("com.apple.keylayout.ABC");
  EXPECT_TRUE(keyDown(key::leftBracket));
  // One check for all four cases: nothing was recorded since the list was cleared.
  EXPECT_TRUE(assisted_.empty());
}

TEST_F(SwitchTap, TypingUndoGoesToTheAssistInAnyApplication) {
  ASSERT_TRUE(tap_.start());
  workspace_.activate(202);
  // Option and Command are both needed; with Command alone, two lines down, Z goes to the
  // application.
  EXPECT_FALSE(keyDown(key::z, kOption | kCommand));
  EXPECT_TRUE(prepared_.empty());  // the field is not asked for the undo shortcut
  EXPECT_TRUE(keyDown(key::z, kCommand));
  // One entry for two presses, and without a "+shift" mark: only the first press was handed over.
  EXPECT_EQ(assisted_, std::vector<std::string>{"6"});

  workspace_.setSecureInput(7);
  EXPECT_TRUE(keyDown(key::z, kOption | kCommand));
  workspace_.setSecureInput(std::nullopt);
  sources_.select("com.apple.keylayout.ABC");
  EXPECT_TRUE(keyDown(key::z, kOption | kCommand));
  // Secure input and a source other than the Korean one keep the undo shortcut from the assist
  // too, even though it works in any application.
  EXPECT_EQ(assisted_.size(), 1u);
}

TEST_F(SwitchTap, ReenablesAfterTheSystemDisabledIt) {
  ASSERT_TRUE(tap_.start());
  flags(kShift);
  platform::disableTap(*tap_.port(), tap_event::disabledByTimeout);
  // Enabling again goes through the main queue, so the queue has to run before the port reports
  // enabled.
  ASSERT_TRUE(queue_.runUntil([&] { return tap_.port()->enabled(); }));
  // The gesture started clean: the Space of the Shift press held across the time-out passes.
  EXPECT_TRUE(keyDown(key::space, kShift));
  EXPECT_EQ(switches_, 0);
  flags(0);
  flags(kShift);
  EXPECT_FALSE(keyDown(key::space, kShift));
  EXPECT_EQ(switches_, 1);

  // The other reason for being disabled must lead to the same recovery.
  platform::disableTap(*tap_.port(), tap_event::disabledByUserInput);
  EXPECT_TRUE(queue_.runUntil([&] { return tap_.port()->enabled(); }));
}

}  // namespace
}  // namespace gareum::app
