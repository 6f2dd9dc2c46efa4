// Tests of the shortcut recorder's state machine over its window's responders.
#include "framework/shortcut_recorder.h"

#include <gtest/gtest.h>

#include "platform/beep_fake.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace gareum::app::framework_recorder_test {
namespace {

constexpr std::uint64_t kShift = OlgaeKeyCombo::shift, kControl = OlgaeKeyCombo::control,
                        kOption = OlgaeKeyCombo::option, kCommand = OlgaeKeyCombo::command;
const std::string kHint = "키를 누르세요 (Esc 취소 · ⌫ 해제)";

// Another control in the window's key-view loop.
struct Field final : OlgaeResponder {
  // The fields have to take the focus, as the tests expect Tab and makeFirstResponder() to land on
  // them.
  bool acceptsFirstResponder() const override { return true; }
};

// The recorder sits between two fields in the key-view loop, so that Tab and Shift+Tab each have a
// different neighbour to reach. Its three callbacks write to one list, which lets a test check
// their order among each other and not just that they came.
class Recorder : public ::testing::Test {
 protected:
  Recorder() {
    recorder_.setWindow(&window_);
    window_.addKeyView(&before_);
    window_.addKeyView(&recorder_);
    window_.addKeyView(&after_);
    recorder_.onRecord = [this](const std::optional<OlgaeKeyCombo>& combo) {
      events_.push_back("record " + (combo ? combo->display() : std::string("none")));
    };
    recorder_.onInvalid = [this](const std::string& message) { events_.push_back("invalid " + message); };
    recorder_.onEditing = [this](bool editing) { events_.push_back(editing ? "editing" : "idle"); };
  }

  // Clears the list at the end, so the "editing" entry of the start is gone and a test sees only
  // what follows. A failed ASSERT here leaves this helper alone; the calling test goes on.
  void startRecording() {
    ASSERT_TRUE(ui::click(recorder_.view()));
    ASSERT_TRUE(recorder_.isRecording());
    events_.clear();
  }

  // Members are destroyed in reverse order, so the recorder goes before the window and the fields
  // it is linked to.
  platform::FakeBeeper beeper_;
  OlgaeResponderWindow window_;
  Field before_, after_;
  OlgaeShortcutRecorder recorder_;
  std::vector<std::string> events_;
};

TEST_F(Recorder, AClickStartsRecording) {
  EXPECT_EQ(recorder_.view().text, "없음");
  EXPECT_EQ(recorder_.view().colour, ui::Colour::tertiary);
  EXPECT_EQ(recorder_.view().label, "단축키");
  EXPECT_FALSE(recorder_.keyDown({0, kCommand}));  // idle: the key goes on
  EXPECT_FALSE(recorder_.performKeyEquivalent({12, kCommand}));

  ui::click(recorder_.view());
  EXPECT_TRUE(recorder_.isRecording());
  EXPECT_EQ(window_.firstResponder(), &recorder_);
  EXPECT_EQ(events_, std::vector<std::string>{"editing"});
  EXPECT_EQ(recorder_.view().toolTip, kHint);
  OlgaeShortcutRecorder::Drawing drawing = recorder_.draw();
  EXPECT_EQ(drawing.text, "키를 누르세요…");
  EXPECT_EQ(drawing.fill, ui::Colour::accent);
  EXPECT_DOUBLE_EQ(drawing.fillAlpha, 0.18);
  EXPECT_EQ(drawing.stroke, ui::Colour::accent);
  EXPECT_EQ(drawing.textColour, ui::Colour::secondary);
  EXPECT_EQ(drawing.font.weight, ui::Weight::regular);
  EXPECT_DOUBLE_EQ(drawing.frame.width, 169);
  // The text is centred in a width of 170: twice its left margin plus its own width gives the
  // whole. A text 90 wide would start at 40, as 40 * 2 + 90 = 170.
  EXPECT_NEAR(drawing.textOrigin.x * 2 + ui::text::measure(drawing.text, drawing.font).width, 170, 1e-9);
  EXPECT_EQ(recorder_.view().text, drawing.text);
}

TEST_F(Recorder, EscapeAndCommandPeriodCancelWithoutRecording) {
  // A combination set beforehand shows that a cancel keeps the old value instead of clearing it.
  recorder_.setCombo(OlgaeKeyCombo(0, kControl));
  // Caps Lock is not counted as a modifier here: Escape with it on still cancels, while Escape
  // with Shift does not, as a later test shows.
  for (KeyPress cancel : {KeyPress{53, 0}, KeyPress{47, kCommand}, KeyPress{53, OlgaeKeyCombo::capsLock}}) {
    startRecording();
    EXPECT_TRUE(recorder_.keyDown(cancel));
    EXPECT_FALSE(recorder_.isRecording());
    EXPECT_EQ(window_.firstResponder(), nullptr);
    EXPECT_EQ(recorder_.combo(), OlgaeKeyCombo(0, kControl));
    // Ending the recording and then resigning both say so.
    EXPECT_EQ(events_, (std::vector<std::string>{"idle", "idle"}));
  }
  EXPECT_EQ(recorder_.view().text, "⌃A");
  EXPECT_EQ(recorder_.view().colour, ui::Colour::label);
  EXPECT_EQ(recorder_.draw().font.weight, ui::Weight::medium);
}

TEST_F(Recorder, TabMovesTheFocusAndEndsTheRecording) {
  startRecording();
  EXPECT_TRUE(recorder_.keyDown({48, 0}));
  EXPECT_EQ(window_.firstResponder(), &after_);
  EXPECT_FALSE(recorder_.isRecording());
  // One "idle" only, against two after a cancel: Tab hands the focus to a neighbour, and losing it
  // is what ends the recording.
  EXPECT_EQ(events_, std::vector<std::string>{"idle"});

  startRecording();
  recorder_.keyDown({48, kShift});
  EXPECT_EQ(window_.firstResponder(), &before_);

  // With another modifier Tab is a combination like any other.
  startRecording();
  // Control makes Tab a value to record, so the focus does not move on to a neighbour. The
  // "record" event comes after both "idle" ones: a handler of onRecord finds the recording already
  // over.
  recorder_.keyDown({48, kControl});
  EXPECT_EQ(recorder_.combo(), OlgaeKeyCombo(48, kControl));
  EXPECT_EQ(events_, (std::vector<std::string>{"idle", "idle", "record ⌃⇥"}));
}

TEST_F(Recorder, DeleteClearsButCommandDeleteIsACombination) {
  recorder_.setCombo(OlgaeKeyCombo(0, kControl));
  startRecording();
  // Key 117 is the forward delete and 51 below the backspace. Pressed bare, the first clears the
  // value and reports it through onRecord with no combination.
  recorder_.keyDown({117, 0});
  EXPECT_EQ(recorder_.combo(), std::nullopt);
  EXPECT_EQ(events_, (std::vector<std::string>{"idle", "idle", "record none"}));
  EXPECT_EQ(recorder_.view().text, "없음");

  startRecording();
  recorder_.keyDown({51, kCommand});
  EXPECT_EQ(recorder_.combo(), OlgaeKeyCombo(51, kCommand));
  EXPECT_EQ(events_, (std::vector<std::string>{"idle", "idle", "record ⌘⌫"}));
}

TEST_F(Recorder, AReservedShortcutIsRefusedWithABeepAndRecordingGoesOn) {
  startRecording();
  // ⌘Q goes to the recorder before any menu and is refused.
  EXPECT_TRUE(recorder_.performKeyEquivalent({12, kCommand | OlgaeKeyCombo::capsLock}));
  const std::string message = "⌘Q는 종료의 표준 단축키입니다.";
  EXPECT_TRUE(recorder_.isRecording());
  EXPECT_EQ(recorder_.validationMessage(), message);
  EXPECT_EQ(recorder_.view().toolTip, message + " " + kHint);
  EXPECT_EQ(recorder_.view().text, "다른 키를 누르세요…");
  EXPECT_EQ(recorder_.accessibilityHelp(), message);
  EXPECT_EQ(beeper_.beeps_, 1);
  // No "idle" here: a refusal leaves the recorder recording and ready for the next key.
  EXPECT_EQ(events_, std::vector<std::string>{"invalid " + message});

  // Shift+Escape is no cancel: it is validated, and refused as navigation.
  recorder_.keyDown({53, kShift});
  EXPECT_EQ(recorder_.validationMessage(), "Esc·Tab·방향키는 기본 탐색용으로 유지합니다.");
  EXPECT_EQ(beeper_.beeps_, 2);

  // Drops the "invalid" entries, so the list below holds the accepted key alone.
  events_.clear();
  recorder_.keyDown({40, kControl | kOption});
  EXPECT_FALSE(recorder_.isRecording());
  EXPECT_EQ(recorder_.combo(), OlgaeKeyCombo(40, kControl | kOption));
  EXPECT_EQ(events_, (std::vector<std::string>{"idle", "idle", "record ⌃⌥K"}));
  EXPECT_EQ(recorder_.view().text, "⌃⌥K");
  EXPECT_EQ(recorder_.accessibilityValue(), "⌃⌥K");
  // The tool tip keeps its last text; the next recording starts afresh.
  EXPECT_EQ(recorder_.view().toolTip, "Esc·Tab·방향키는 기본 탐색용으로 유지합니다. " + kHint);
  startRecording();
  EXPECT_EQ(recorder_.validationMessage(), std::nullopt);
  EXPECT_EQ(recorder_.accessibilityHelp(), kHint);
}

TEST_F(Recorder, TheScopeDecidesWhatABareKeyMayBe) {
  startRecording();
  recorder_.keyDown({96, 0});
  EXPECT_EQ(recorder_.validationMessage(), "전역 단축키에는 ⌘·⌃·⌥ 중 하나가 필요합니다.");
  // The scope is read at each key press, so changing it in the middle of a recording counts for
  // the next key. The same bare key is refused under the starting scope and taken under inApp,
  // which leaves the beeps at one.
  recorder_.scope = OlgaeKeyCombo::Scope::inApp;
  recorder_.keyDown({96, 0});
  EXPECT_EQ(recorder_.combo(), OlgaeKeyCombo(96, 0));
  EXPECT_EQ(beeper_.beeps_, 1);
}

TEST_F(Recorder, LosingTheFocusOrACancelEndsTheRecording) {
  startRecording();
  window_.makeFirstResponder(&after_);
  EXPECT_FALSE(recorder_.isRecording());
  EXPECT_TRUE(recorder_.accessibilityPerformPress());
  EXPECT_TRUE(recorder_.isRecording());
  recorder_.cancelOperation();
  EXPECT_FALSE(recorder_.isRecording());
  EXPECT_EQ(window_.firstResponder(), nullptr);

  // Without a window there is no focus to take, so neither an accessibility press nor a click
  // starts a recording, and the press reports false.
  OlgaeShortcutRecorder loose;
  EXPECT_FALSE(loose.accessibilityPerformPress());
  loose.mouseDown();
  EXPECT_FALSE(loose.isRecording());
  loose.placeholder = "지정 안 함";
  EXPECT_EQ(loose.accessibilityValue(), "지정 안 함");
}

}  // namespace
}  // namespace gareum::app::framework_recorder_test
