// The key path through the controller with the real engine: the memories each key keeps or ends,
// repeats of bound keys, Option typing English, Shift+Tab, the Shift+Space switch, the reservation
// anchor, the text the core believes is before a terminal's caret and the host's own edits.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

using platform::Range;
namespace key = platform::key;
namespace modifier = platform::modifier;

// Plays keys through the driver into the real engine, then compares the core's own fields, its
// diagnostics counters and the document text. SetUp focuses the editor because the core acts for
// one active client at a time. Counters run on within a test, so a later expectation includes what
// earlier steps added.
class InputCoreKeys : public testing::InputFixture {
 protected:
  void SetUp() override { typing->focus(); }

  // Built from the driver the tests type with, because the core counts a commit asked for by any
  // client but the active one as stale and does nothing.
  std::shared_ptr<IMKClient> client() const { return IMKClient::make(typing->client()); }
};

TEST_F(InputCoreKeys, EachKeyKeepsOrEndsTheTypingHistoryAndTheBracketAnchors) {
  struct Case {
    const char* name;
    std::uint16_t keyCode;
    std::uint64_t flags;
    bool historyKept;
    bool anchorsKept;
  };
  const Case cases[] = {
      {"letter", key::a, 0, true, true},
      {"Shift letter", key::a, modifier::shift, true, true},
      {"Delete", key::delete_, 0, false, true},
      {"Command Delete", key::delete_, modifier::command, false, false},
      {"Return", key::return_, 0, false, false},
      {"Tab", key::tab, 0, false, false},
      {"Escape", key::escape, 0, false, false},
      {"Left", key::leftArrow, 0, false, false},
      {"Forward Delete", key::forwardDelete, 0, false, false},
      {"Control letter", key::a, modifier::control, false, false},
      {"candidate key", key::f2, 0, false, false},
  };
  for (const Case& test : cases) {
    // One blank record is planted in each list before the press, so a size of 1 or 0 afterwards
    // tells whether this key kept or ended it. Plain Delete is the case that separates the two:
    // the history goes and the anchors stay.
    core->typingEdits = {TypingEdit{}};
    core->paired = {PairAnchor{}};
    typing->press(test.keyCode, test.flags);
    EXPECT_EQ(core->typingEdits.size(), test.historyKept ? 1u : 0u) << test.name;
    EXPECT_EQ(core->paired.size(), test.anchorsKept ? 1u : 0u) << test.name;
    // The letter cases leave a word composing. Committing it after the checks lets the next case
    // start with nothing pending.
    core->commitPending(client());
  }
}

TEST_F(InputCoreKeys, RepeatsOfBoundKeys) {
  // On the two-set Korean layout r and k are ㄱ and ㅏ, so the composing word is 가.
  typing->type("rk");
  // A held candidate key acts once: its repeats are consumed and change nothing.
  EXPECT_TRUE(typing->press(key::f2, 0, true));
  EXPECT_EQ(core->markedText, "가");
  EXPECT_EQ(core->diagnostics.corrections("candidate"), 0u);
  // The same key as a fresh press. It follows the repeat to show that the repeat was ignored for
  // being a repeat, not because the word had no other form.
  EXPECT_TRUE(typing->press(key::f2));
  EXPECT_NE(core->markedText, "가");
  EXPECT_EQ(core->diagnostics.corrections("candidate"), 1u);
  // Flip while composing sends the candidate key, repeats too.
  EXPECT_TRUE(typing->press(key::f2, modifier::shift, true));
  // Here the repeat does act: the word returns to 가 and the count goes from 1 to 2.
  EXPECT_EQ(core->markedText, "가");
  EXPECT_EQ(core->diagnostics.corrections("candidate"), 2u);

  // Nothing composed: the repeat is consumed without reaching the engine or the host.
  typing->type(" ");
  // Taken after the space has committed the word. A fresh press could still swap that word back,
  // so equal text shows that the repeat did not reconvert it.
  const std::u16string text = document->text();
  EXPECT_TRUE(typing->press(key::f2, 0, true));
  EXPECT_EQ(document->text(), text);
}

TEST_F(InputCoreKeys, OptionTypesEnglishWhenTheSettingSaysSo) {
  Settings::setOptionKey(KeyMap::OptionKey::english);
  typing->type("rk");
  EXPECT_TRUE(typing->press(key::a, modifier::option));
  // The first Option letter ends the composition, so 가 stands committed before the a. Caps Lock
  // still counts with Option held and makes the second letter a capital S.
  EXPECT_TRUE(typing->press(key::s, modifier::option | modifier::capsLock));
  EXPECT_EQ(document->textUTF8(), "가aS");
  EXPECT_FALSE(document->marked());
}

TEST_F(InputCoreKeys, ShiftTabCountsTheCompletionUndoRecord) {
  EXPECT_FALSE(typing->press(key::tab, modifier::shift));
  EXPECT_FALSE(typing->press(key::tab, modifier::shift | modifier::capsLock));
  EXPECT_FALSE(typing->press(key::tab, modifier::shift | modifier::option));
  EXPECT_FALSE(typing->press(key::tab, modifier::shift, true));
  // Four presses, two counted: plain Shift+Tab and the one with Caps Lock. Option or a repeat
  // makes it something else, and the host gets the key in all four cases.
  EXPECT_EQ(core->diagnostics.events("shiftTabNoRecord"), 2u);

  core->completionUndo = CompletionUndo{};
  // The record's age becomes the lifetime plus one, just past the limit, so the press is counted
  // as expired and still goes to the host.
  core->completionUndo->time = core->completionClock() - CompletionUndo::lifetime - 1;
  EXPECT_FALSE(typing->press(key::tab, modifier::shift));
  EXPECT_EQ(core->diagnostics.events("shiftTabExpired"), 1u);

  // A new record is planted so that this step does not depend on what the expired press left
  // behind. With an age inside the lifetime the key is consumed.
  core->completionUndo = CompletionUndo{};
  core->completionUndo->time = core->completionClock();
  EXPECT_TRUE(typing->press(key::tab, modifier::shift));
  EXPECT_EQ(core->diagnostics.events("shiftTabWithRecord"), 1u);
}

TEST_F(InputCoreKeys, ShiftSpaceSwitchesOncePerPress) {
  typing->modifierDown(key::shift);
  // The press passes no flags of its own. Shift comes from the modifierDown before it, which
  // therefore has to come first.
  EXPECT_TRUE(typing->press(key::space));
  EXPECT_EQ(core->diagnostics.corrections("switch"), 1u);
  const std::optional<bool> reserved = engine.reserved();
  // This asks whether a reservation exists, not which value it holds. The comparison after the
  // repeats covers both.
  ASSERT_TRUE(reserved);
  // Its auto-repeats are swallowed: the switch is not undone.
  EXPECT_TRUE(typing->press(key::space, 0, true));
  EXPECT_TRUE(typing->press(key::space, 0, true));
  EXPECT_EQ(core->diagnostics.corrections("switch"), 1u);
  EXPECT_EQ(engine.reserved(), reserved);
  EXPECT_TRUE(document->text().empty());

  // Another key while Shift is held spoils the gesture until Shift is pressed again.
  typing->press(key::a);
  typing->press(key::space);
  typing->press(key::space, 0, true);
  EXPECT_EQ(core->diagnostics.corrections("switch"), 1u);
  // The spoiled space and its repeat each typed a space, hence two at the end. Just the ending is
  // compared, leaving open how the letter before them was written.
  EXPECT_TRUE(platform::toUTF8(document->text()).ends_with("  ")) << document->textUTF8();
  typing->modifierUp(key::shift);

  // With the gesture off, Shift+Space is a space.
  Settings::setShiftSpace(false);
  core->commitPending(client());
  typing->modifierDown(key::shift);
  EXPECT_FALSE(typing->press(key::space));
  typing->modifierUp(key::shift);
  EXPECT_EQ(core->diagnostics.corrections("switch"), 1u);
}

TEST_F(InputCoreKeys, AReservationIsDroppedWhenTheCaretMoved) {
  // An anchor is kept just for hosts in this set. Without the entry the core would have no caret
  // position to compare, and the move below would go unnoticed.
  core->promptReaders.insert("com.example.editor");
  typing->type("hello ");
  auto reserve = [&] {
    typing->modifierDown(key::shift);
    typing->press(key::space);
    typing->modifierUp(key::shift);
    // A failed ASSERT returns from the lambda alone; the test body goes on after it.
    ASSERT_TRUE(engine.reserved());
  };
  reserve();
  typing->type("r");
  EXPECT_EQ(core->diagnostics.events("reservationMoved"), 0u);
  // Removes the letter and ends the composition, so that the second reservation is made with
  // nothing pending.
  typing->type("\b");
  core->commitPending(client());

  reserve();
  // The caret jumps to the start after the reservation was anchored behind the typed text. The
  // next letter finds the mismatch, which is counted, and the reservation is dropped.
  document->setSelection(Range{0, 0});
  typing->type("r");
  EXPECT_EQ(core->diagnostics.events("reservationMoved"), 1u);
  EXPECT_FALSE(engine.reserved());
}

TEST_F(InputCoreKeys, ATerminalsCaretTextFollowsTheKeysItTypes) {
  std::shared_ptr<platform::SimDocument> console;
  std::unique_ptr<platform::TypingDriver> terminal = open("com.example.console", &console);
  console->terminal(true);
  terminal->focus();
  // The reply has to be requested after the focus: an answer counts just for the latest check of
  // the active client. A terminal field is not read, so the core builds the caret text from the
  // keys.
  core->fieldReply()(FieldKind::terminal);

  terminal->type("ls ");
  EXPECT_EQ(core->terminalCaretText, u"ls ");
  terminal->type(" ");
  EXPECT_EQ(core->terminalCaretText, u"ls  ");
  // Two Deletes take off the two spaces, one character each, and leave "ls".
  terminal->type("\b\b");
  EXPECT_EQ(core->terminalCaretText, u"ls");
  terminal->type("\n");
  EXPECT_EQ(core->terminalCaretText, u"");
  terminal->type("cd ");
  // An arrow moves the caret to a place the core cannot follow by keys alone, so the whole text is
  // dropped rather than shortened to "cd".
  terminal->press(key::leftArrow);
  EXPECT_EQ(core->terminalCaretText, u"");
}

TEST_F(InputCoreKeys, KeysLeftToTheHostAreTrackedAsItsOwnEdits) {
  std::shared_ptr<platform::SimDocument> late;
  std::unique_ptr<platform::TypingDriver> lateTyping = open("com.example.late", &late);
  core->lateReaders.insert("com.example.late");
  struct Case {
    const char* name;
    bool lateReader;
    std::uint16_t keyCode;
    std::uint64_t flags;
    bool pending;
    bool selection;
  };
  const Case cases[] = {
      {"Left", false, key::leftArrow, 0, true, true},
      {"Delete", false, key::delete_, 0, true, true},
      {"Command A", false, key::a, modifier::command, true, true},
      {"Return", false, key::return_, 0, false, false},
      {"Return in a late reader", true, key::return_, 0, true, false},
      {"Tab in a late reader", true, key::tab, 0, true, false},
  };
  for (const Case& test : cases) {
    platform::TypingDriver& driver = test.lateReader ? *lateTyping : *typing;
    driver.focus();
    driver.document().setText(u"ab");
    // Cleared after the focus and the new text, so whatever is set at the checks comes from the
    // press alone.
    core->nativeEditPending = false;
    core->nativeEditSelection.reset();
    EXPECT_FALSE(driver.press(test.keyCode, test.flags)) << test.name;
    // Keys that move the caret or change the text at once set both fields. Return and Tab set the
    // pending flag just in a host listed as a late reader, and record no selection there.
    EXPECT_EQ(core->nativeEditPending, test.pending) << test.name;
    EXPECT_EQ(core->nativeEditSelection.has_value(), test.selection) << test.name;
  }
}

}  // namespace
}  // namespace gareum::app
