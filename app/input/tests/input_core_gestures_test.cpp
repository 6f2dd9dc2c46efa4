// The switch gestures against simulated documents with the real engine: modifier taps, Caps Lock with
// and without the monitor, Shift+Space through a session event tap, and the typing assists the tap
// forwards.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/event_tap_fake.h"
#include "platform/events.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

using platform::SimDocument;
namespace key = platform::key;
namespace modifier = platform::modifier;

// Drives each switch gesture on simulated time and counts the switches it causes. Modifier taps go
// through the typing driver, the Caps Lock monitor's calls go straight to the core, and
// Shift+Space goes through a fake event tap. InputTapGestures builds on this fixture: its tap
// callback asks SwitchKeyTapGesture about a key, puts a possible switch to the core on the main
// queue, and hands the answer back to the gesture. The recorded Caps Lock requests and the switch
// counter last for a whole test, so expectations are running totals.
class InputGestures : public testing::InputFixture {
 protected:
  void SetUp() override {
    typing->focus();
    // Requests to set the lock are only recorded here; the driver's own lock state does not follow
    // them.
    core->setCapsLock = [this](bool on) { capsSet.push_back(on); };
  }
  // The counter is never reset within a test, so an unchanged number means the last gesture did
  // nothing.
  std::uint64_t switches() const { return core->diagnostics.corrections("switch"); }
  // A modifier pressed and released `held` seconds later.
  bool tap(std::uint16_t modifierKey, double held = 0.1) {
    typing->modifierDown(modifierKey);
    queue.advance(held);
    // Returns whether the release was consumed, not whether a switch took place.
    return typing->modifierUp(modifierKey);
  }
  std::shared_ptr<TextClient> client() { return IMKClient::make(document); }

  std::vector<bool> capsSet;
};

TEST_F(InputGestures, RightCommandTappedWithinTheWindowSwitches) {
  // The window includes its end: 0.3 s still switches, while 0.31 s below does not.
  EXPECT_FALSE(tap(key::rightCommand, 0.3)) << "the application still gets the event";
  EXPECT_EQ(switches(), 1u);
  EXPECT_TRUE(engine.reserved());
  tap(key::rightCommand, 0.31);
  EXPECT_EQ(switches(), 1u);
}

// Three ways to spoil the tap: another modifier tapped while it is held, another modifier already
// down when it starts, and an ordinary key pressed in between.
TEST_F(InputGestures, OtherKeysSpoilATap) {
  typing->modifierDown(key::rightCommand);
  tap(key::shift);
  typing->modifierUp(key::rightCommand);

  typing->modifierDown(key::shift);
  tap(key::rightCommand);
  typing->modifierUp(key::shift);

  typing->modifierDown(key::rightCommand);
  typing->press(key::a);
  typing->modifierUp(key::rightCommand);
  EXPECT_EQ(switches(), 0u);
}

TEST_F(InputGestures, ExtraTapKeysAreSettings) {
  tap(key::shift);
  EXPECT_EQ(switches(), 0u);
  // 56 is the macOS key code of the left Shift. The same tap did nothing a moment earlier, so the
  // setting alone enables it.
  Settings::setExtraTaps({56});
  tap(key::shift);
  EXPECT_EQ(switches(), 1u);

  typing->modifierDown(key::shift);
  typing->modifierDown(key::rightShift);
  typing->modifierUp(key::rightShift);
  typing->modifierUp(key::shift);
  EXPECT_EQ(switches(), 1u) << "each Shift spoils the other";

  Settings::setRightCommand(false);
  tap(key::rightCommand);
  EXPECT_EQ(switches(), 1u);
  // 54 is Right Command. Its own setting is off, but the extra list enables it independently.
  Settings::setExtraTaps({54});
  tap(key::rightCommand);
  EXPECT_EQ(switches(), 2u);
}

TEST_F(InputGestures, TapsAreIgnoredInExcludedApplicationsAndWhilePaused) {
  Settings::setExcludedApps({"com.example.editor"});
  tap(key::rightCommand);
  // The exclusion is lifted first, so the pause alone must stop the second tap.
  Settings::setExcludedApps({});
  engine.setPaused(true);
  tap(key::rightCommand);
  EXPECT_EQ(switches(), 0u);
}

TEST_F(InputGestures, CapsLockWithoutTheMonitorTurnsAPlainLockIntoASwitch) {
  typing->toggleCapsLock();
  EXPECT_EQ(capsSet, std::vector<bool>{false});
  EXPECT_EQ(switches(), 1u);

  // The driver's lock is still on after the recorded request, so this toggle turns it off.
  // Unlocking is not a switch, and the Shift case below starts from an unlocked state.
  typing->toggleCapsLock();
  typing->modifierDown(key::shift);
  typing->toggleCapsLock();
  typing->modifierUp(key::shift);
  EXPECT_EQ(switches(), 1u) << "with Shift the lock stays";
  EXPECT_TRUE(core->caps.locked);

  // The lock is on at this point, so the two toggles turn it off and on. The second is a plain
  // lock that would have switched without the monitor.
  core->capsMonitored = true;
  typing->toggleCapsLock();
  typing->toggleCapsLock();
  EXPECT_EQ(switches(), 1u) << "the monitor handles the key when it runs";
}

TEST_F(InputGestures, CapsLockWithTheMonitorFollowsThePressLength) {
  core->capsMonitored = true;
  // The queue does not advance; the press length comes only from the two times passed in, so 0.4
  // means released 0.4 s after the press.
  auto press = [&](double held, bool shift) {
    double at = queue.uptime();
    core->capsPressed(at, shift, client());
    core->capsReleased(at + held, client());
  };
  press(0.4, false);
  EXPECT_EQ(switches(), 1u);
  press(0.5, false);
  press(2.0, false);
  press(0.1, true);
  press(0.1, false);
  // One request per press. 0.4 s switches and keeps the lock off, 0.5 s locks, and 2.0 s unlocks.
  // Shift locks even at 0.1 s, and the last short press only unlocks, so the total stays at one
  // switch.
  EXPECT_EQ(capsSet, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(switches(), 1u);
}

TEST_F(InputGestures, CapsLockInAPasswordModeDoesNothing) {
  core->capsMonitored = true;
  typing->selectMode(std::string(SystemMode::password));
  // Without this check, a mode that failed to change would make the expectations below misleading.
  ASSERT_EQ(core->systemMode, SystemMode::password);
  core->capsPressed(queue.uptime(), false, client());
  core->capsReleased(queue.uptime() + 0.1, client());
  EXPECT_TRUE(capsSet.empty());
  EXPECT_EQ(switches(), 0u);
}

class InputTapGestures : public InputGestures {
 protected:
  // The shell's tap: Shift+Space decided on the tap's thread, answered on the main queue.
  void SetUp() override {
    // The base fixture must run first: it focuses the document that the tap's switches act on.
    InputGestures::SetUp();
    port = taps.create(
        (1u << platform::tap_event::keyDown) | (1u << platform::tap_event::flagsChanged), "test.tap",
        [this](platform::EventTapPort&, const platform::TapEvent& event) {
          bool shift = (event.flags & modifier::shift) != 0;
          if (event.type == platform::tap_event::flagsChanged) {
            gesture.flagsChanged(shift);
            // Shift changes pass on whatever the gesture makes of them, so applications keep a
            // correct modifier state.
            return platform::TapVerdict::pass;
          }
          // The mask drops other flag bits, and the comparison then rejects Shift held together
          // with Control, Option or Command.
          bool shiftOnly =
              (event.flags & (modifier::shift | modifier::control | modifier::option | modifier::command)) ==
              modifier::shift;
          SwitchTapDecision decision =
              gesture.keyDown(static_cast<std::uint16_t>(event.keyCode), shiftOnly, event.autorepeat, true);
          // Only switchKey needs the core; the gesture settles swallow and pass on its own.
          if (decision != SwitchTapDecision::switchKey)
            return decision == SwitchTapDecision::swallow ? platform::TapVerdict::swallow
                                                          : platform::TapVerdict::pass;
          // front and last are read when the key arrives, so a test can change them before calling
          // shiftSpace().
          bool consumed = platform::answerOnMainQueue([this] { return core->switchKeyFromTap(front, last); });
          // The gesture has to learn whether the core took the key, since its own decision was
          // only a proposal.
          gesture.switchAnswered(consumed);
          return consumed ? platform::TapVerdict::swallow : platform::TapVerdict::pass;
        });
  }
  bool shiftSpace() {
    platform::FakeEventTaps::deliver(queue, {platform::tap_event::flagsChanged, modifier::shift, key::shift});
    // Returns true when the Space was swallowed. No key-up is sent, as the tap does not listen for
    // one.
    bool passed =
        platform::FakeEventTaps::deliver(queue, {platform::tap_event::keyDown, modifier::shift, key::space});
    platform::FakeEventTaps::deliver(queue, {platform::tap_event::flagsChanged, 0, key::shift});
    return !passed;
  }

  platform::FakeEventTaps taps;
  std::shared_ptr<platform::EventTapPort> port;
  SwitchKeyTapGesture gesture;
  std::string front = "com.example.editor";
  // Runs while the fixture is constructed, before SetUp, so the document must already exist by
  // then.
  std::shared_ptr<TextClient> last = client();
};

TEST_F(InputTapGestures, ShiftSpaceInTheActiveApplicationSwitchesThroughTheDocument) {
  EXPECT_TRUE(shiftSpace());
  EXPECT_EQ(switches(), 1u);
  EXPECT_TRUE(engine.reserved());
  // Only the Space counts as a key; the two Shift changes do not.
  EXPECT_EQ(core->diagnostics.total().keys, 1u);
}

TEST_F(InputTapGestures, ShiftSpaceInAnotherApplicationSwitchesTheEngineAlone) {
  front = "com.example.other";
  EXPECT_TRUE(shiftSpace());
  EXPECT_EQ(switches(), 1u);
  EXPECT_EQ(document->textUTF8(), "");
  EXPECT_TRUE(engine.reserved()) << "the engine switched without the document";
}

TEST_F(InputTapGestures, AGestureSwitchWithoutADocumentKeepsTheWordInProgress) {
  typing->type("dkssud");
  ASSERT_TRUE(engine.isComposing());
  front = "com.example.other";
  // With another application in front and no client to write to, the word must still end up as
  // plain text in its own document.
  last = nullptr;
  EXPECT_TRUE(shiftSpace());
  EXPECT_EQ(document->textUTF8(), "안녕");
  EXPECT_FALSE(document->marked());
  EXPECT_FALSE(engine.isComposing());
}

TEST_F(InputTapGestures, ShiftSpaceBoundToACommandIsLeftAlone) {
  // 49 is the macOS key code of Space, so this binding claims the same keys as the gesture, and
  // the event passes on.
  Settings::setBindings({{Command::flip, KeyBinding(49, KeyBinding::shift)}});
  EXPECT_FALSE(shiftSpace());
  Settings::setBindings({});
  Settings::setShiftSpace(false);
  // Calls the core directly, so the core itself must honour the setting even when the tap proposes
  // a switch.
  EXPECT_FALSE(core->switchKeyFromTap("com.example.editor", client()));
  EXPECT_EQ(switches(), 0u);
}

TEST_F(InputTapGestures, TheTapsTypingAssistsNeedTheirConditions) {
  Settings::setPairedBrackets(true);
  // Pairing is on and the editor is listed, so neither of these settings explains the refusals
  // below.
  Settings::setPairedBracketApps({"com.example.editor"});
  Modifiers shift = Modifiers::shift;
  EXPECT_FALSE(
      core->typingAssistFromTap("com.example.editor", key::rightBracket, Modifiers(), false, client()))
      << "a closing bracket with no pair open";
  EXPECT_FALSE(
      core->typingAssistFromTap("com.example.editor", key::nine, shift | Modifiers::option, false, client()));
  EXPECT_FALSE(core->typingAssistFromTap("com.example.other", key::nine, shift, false, client()));
  // Starts a syllable, so Delete has to go to the composition and not to the bracket assist.
  typing->type("rk");
  EXPECT_FALSE(core->typingAssistFromTap("com.example.editor", key::delete_, Modifiers(), false, client()))
      << "Delete while composing";
  EXPECT_FALSE(core->typingAssistFromTap("com.example.editor", key::nine, shift, false, client()))
      << "a client without a selection writer never pairs";
}

}  // namespace
}  // namespace gareum::app
