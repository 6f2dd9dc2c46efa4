// Typing undo through the core: edits recorded by the expression insertion and the look-back, taken
// back newest first with the later text kept, refusals when anything moved, late confirmation in hosts
// that read late, and the one-shot expression insertion.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

namespace key = platform::key;
namespace modifier = platform::modifier;

// Checks typing undo from the recorded edit to the notice the user sees. Text goes in through the
// expression insertion or typed keys, which leave records in core->typingEdits; undoTyping() then
// takes back the newest record or refuses. A refusal because the text or caret moved empties the
// whole list, since older records describe positions in the same text. Outcomes are read from the
// document, the panel's notices and the diagnostics counters. Expiry and late confirmation run on
// the virtual queue, so nothing happens there until a test advances it.
constexpr const char* kMoved = "notice 글이나 입력 위치가 바뀌어 되돌리지 않았습니다";
constexpr const char* kUnconfirmed = "notice 되돌림 결과를 확인하지 못했습니다 · 입력한 글을 확인해 주세요";

class TypingUndo : public testing::InputFixture {
 protected:
  void SetUp() override { typing->focus(); }

  // Each call gives a new wrapper. An edit recorded through one can be undone through another
  // because they share the sender's identity.
  std::shared_ptr<TextClient> client() { return IMKClient::make(typing->client()); }

  // Puts `text` at the caret through the expression insertion; true when it went in.
  bool insertExpression(const std::string& text) {
    // The core returns an empty function when insertion is not possible here. Calling that would
    // throw, so it is tested before use.
    std::function<bool(const std::string&)> insert = core->expressionInsertion(client());
    return insert && insert(text);
  }

  // True means the undo was written, not that the host has shown it. It is also true where
  // confirmation comes later or fails, so tests check the notice or the counter as well.
  bool undo() { return core->undoTyping(client()); }
};

TEST_F(TypingUndo, AnExpressionIsTakenBackAndTheTextTypedAfterItKept) {
  document->setTextUTF8("note: ", platform::Range{6, 0});
  ASSERT_TRUE(insertExpression("hello"));
  EXPECT_EQ(document->textUTF8(), "note: hello");
  EXPECT_TRUE(core->canUndoTyping());
  EXPECT_EQ(core->undoTypingLabel(), "내 표현");

  // The user typed on behind the edit.
  document->setTextUTF8("note: hello there", platform::Range{17, 0});
  EXPECT_TRUE(undo());
  EXPECT_EQ(document->textUTF8(), "note:  there");
  // The caret stood at 17 and five units in front of it went away, so it has to move to 12 to stay
  // behind "there".
  EXPECT_EQ(document->selection(), (platform::Range{12, 0}));
  EXPECT_EQ(panel->visible().back(), "notice 내 표현 되돌림 · 뒤에 쓴 글은 유지했습니다");
  EXPECT_EQ(core->diagnostics.events("typingUndone"), 1u);
  EXPECT_FALSE(core->canUndoTyping());
  // With no edit left the label falls back to the general one.
  EXPECT_EQ(core->undoTypingLabel(), "가름 변경");
}

TEST_F(TypingUndo, TwoUndosTakeTheTwoNewestEditsNewestFirst) {
  ASSERT_TRUE(insertExpression("one"));
  ASSERT_TRUE(insertExpression(" two"));
  // The two insertions touch each other but stay separate records; merged, the first undo would
  // remove "one" too.
  EXPECT_EQ(core->typingEdits.size(), 2u);
  EXPECT_TRUE(undo());
  EXPECT_EQ(document->textUTF8(), "one");
  EXPECT_TRUE(undo());
  EXPECT_EQ(document->textUTF8(), "");
  EXPECT_FALSE(undo());
}

TEST_F(TypingUndo, ALookBackIsTakenBackByTheBoundKey) {
  engine.setLookback(true);
  // On the Korean layout the keys "so" first give "내". Once "good" follows, the look-back rewrites
  // that word as "so", and this rewrite is the recorded edit.
  typing->type("so good ");
  ASSERT_EQ(document->textUTF8(), "so good ");
  ASSERT_EQ(core->undoTypingLabel(), "앞 단어 보정");
  EXPECT_TRUE(typing->press(key::z, modifier::option | modifier::command));
  // Only the edited word goes back. The text behind it moves from two units after the start to
  // one, and must survive unchanged.
  EXPECT_EQ(document->textUTF8(), "내 good ");
  EXPECT_EQ(panel->visible().back(), "notice 앞 단어 보정 되돌림 · 뒤에 쓴 글은 유지했습니다");
}

TEST_F(TypingUndo, AnUndoneAutocorrectionLeavesTheWordAsTypedFromThenOn) {
  engine.setAutocorrectGroups(true, true, false, true, true);
  typing->type("teh ");
  ASSERT_EQ(document->textUTF8(), "the ");
  ASSERT_EQ(core->undoTypingLabel(), "자동 교정");
  EXPECT_TRUE(undo());
  EXPECT_EQ(document->textUTF8(), "teh ");
  // Undoing a correction also remembers the typed form. Without this entry the second "teh " would
  // be corrected again right after the user took the first correction back.
  EXPECT_TRUE(core->unspacedWords.count(u"teh"));
  typing->type("teh ");
  EXPECT_EQ(document->textUTF8(), "teh teh ");
}

TEST_F(TypingUndo, ChangesAroundTheEditRefuseAndForgetEveryEdit) {
  struct Case {
    const char* name;
    std::function<void(platform::SimDocument&)> change;
  };
  // Each change starts from "abc: hello" with the caret at 10 and one remaining edit, "hello" in
  // units 5 to 10. A caret at 8 is inside it. In the last case the caret is at 4110, which puts
  // 4100 units between the edit's end and the caret.
  const std::vector<Case> cases = {
      {"caret inside the edit",
       [](platform::SimDocument& d) {
         d.setSelection({8, 0});
       }},
      {"a selection",
       [](platform::SimDocument& d) {
         d.setSelection({9, 2});
       }},
      {"the prefix changed",
       [](platform::SimDocument& d) {
         d.setTextUTF8("Xbc: hello", platform::Range{10, 0});
       }},
      {"the edit changed",
       [](platform::SimDocument& d) {
         d.setTextUTF8("abc: hellO", platform::Range{10, 0});
       }},
      {"text after the caret changed",
       [](platform::SimDocument& d) {
         d.setTextUTF8("abc: hello!", platform::Range{10, 0});
       }},
      {"too far from the caret",
       [](platform::SimDocument& d) {
         d.setText(u"abc: hello" + std::u16string(4100, u'x'), platform::Range{4110, 0});
       }},
  };
  for (const Case& test : cases) {
    document->setTextUTF8("abc: ", platform::Range{5, 0});
    ASSERT_TRUE(insertExpression("hello")) << test.name;
    ASSERT_TRUE(insertExpression("!")) << test.name;
    // Taking back "!" succeeds and leaves "hello" as the remaining record, so the refusal below is
    // tested on an edit whose successor has already been undone.
    ASSERT_TRUE(undo()) << test.name;
    test.change(*document);
    std::u16string before = document->text();
    // The successful undo showed a notice of its own; it is cleared so that the refusal's notice
    // must be the only one.
    panel->shown.clear();
    EXPECT_FALSE(undo()) << test.name;
    EXPECT_EQ(document->text(), before) << test.name;
    EXPECT_TRUE(core->typingEdits.empty()) << test.name;
    EXPECT_EQ(panel->visible(), std::vector<std::string>{kMoved}) << test.name;
  }
  EXPECT_EQ(core->diagnostics.events("typingUndoRefused"), cases.size());
}

TEST_F(TypingUndo, KeysThatEndATypingRunEmptyTheList) {
  for (std::uint16_t code : {key::leftArrow, key::return_, key::escape, key::delete_}) {
    document->setTextUTF8("ab", platform::Range{2, 0});
    ASSERT_TRUE(insertExpression("cd"));
    typing->press(code);
    EXPECT_FALSE(core->canUndoTyping()) << code;
    // With the list empty the bound key is not consumed, so the press reports false and the host
    // can have it.
    EXPECT_FALSE(typing->press(key::z, modifier::option | modifier::command)) << code;
  }
}

TEST_F(TypingUndo, EditsExpireAfterFifteenMinutes) {
  ASSERT_TRUE(insertExpression("later"));
  // 899 seconds is one short of fifteen minutes; two more make 901 and pass the limit of 900.
  queue.advance(899);
  EXPECT_TRUE(core->canUndoTyping());
  queue.advance(2);
  EXPECT_FALSE(core->canUndoTyping());
  EXPECT_FALSE(undo());
  EXPECT_EQ(document->textUTF8(), "later");
}

TEST_F(TypingUndo, ALateReaderIsConfirmedLaterOrRefusedAsUnconfirmed) {
  core->lateReaders.insert("com.example.editor");
  document->readLate(0, 0.03);
  ASSERT_TRUE(insertExpression("late"));
  // The record waits for the host to show the insertion.
  EXPECT_TRUE(core->typingEdits.empty());
  // The advance of 0.05 outlasts the reading delay of 0.03, so the insertion has become visible
  // and the record can be made.
  queue.advance(0.05);
  ASSERT_TRUE(core->canUndoTyping());

  EXPECT_TRUE(undo());
  // The undo is already written, but it must not count as done until the host shows it; the
  // counter rises after the next advance.
  EXPECT_EQ(core->diagnostics.events("typingUndone"), 0u);
  queue.advance(0.05);
  EXPECT_EQ(document->textUTF8(), "");
  EXPECT_EQ(core->diagnostics.events("typingUndone"), 1u);

  ASSERT_TRUE(insertExpression("slow"));
  queue.advance(0.05);
  ASSERT_TRUE(core->canUndoTyping());
  // The delay of 1.0 now far exceeds the advance of 0.05. Confirmation gives up, the user is told
  // to check the text, and the records are dropped because the document's state is no longer
  // known.
  document->readLate(0, 1.0);
  panel->shown.clear();
  EXPECT_TRUE(undo());
  queue.advance(0.05);
  EXPECT_EQ(panel->visible(), std::vector<std::string>{kUnconfirmed});
  EXPECT_EQ(core->diagnostics.events("typingUndoRefused"), 1u);
  EXPECT_TRUE(core->typingEdits.empty());
}

TEST_F(TypingUndo, AWriteThatCannotBeReadBackIsReportedUnconfirmed) {
  ASSERT_TRUE(insertExpression("gone"));
  // The host drops the write.
  document->reenter([this] { document->setTextUTF8("gone", platform::Range{4, 0}); }, "insertText");
  // The hook on insertText sets the document to "gone" again, so reading back does not find the
  // removal. The call still returns true, and the notice carries the doubt.
  EXPECT_TRUE(undo());
  EXPECT_EQ(panel->visible().back(), kUnconfirmed);
  EXPECT_TRUE(core->typingEdits.empty());
}

TEST_F(TypingUndo, TheExpressionInsertionInsertsOnceAndRefusesBadTexts) {
  std::function<bool(const std::string&)> insert = core->expressionInsertion(client());
  ASSERT_TRUE(insert);
  // One letter beyond the limit of 256.
  std::string long_(257, 'x');
  EXPECT_FALSE(insert(""));
  EXPECT_FALSE(insert(long_));
  EXPECT_FALSE(insert("two\nlines"));
  // U+2028 is a line separator and is refused like "\n", although it is no ASCII control
  // character.
  EXPECT_FALSE(insert("two\u2028lines"));
  EXPECT_EQ(document->textUTF8(), "");
  // 256 scalars of three bytes each still go in.
  std::string hangul;
  // The limit counts scalars, not bytes: this text is 768 bytes long and must still be accepted.
  for (int count = 0; count < 256; ++count)
    hangul += "가";
  // The refusals above did not use up the function; the first success does, so the next call fails
  // even with a good text.
  EXPECT_TRUE(insert(hangul));
  EXPECT_FALSE(insert("again"));
  EXPECT_EQ(document->textUTF8(), hangul);
}

TEST_F(TypingUndo, TheExpressionInsertionChecksTheCaretAndTheField) {
  document->setTextUTF8("ab", platform::Range{2, 0});
  std::function<bool(const std::string&)> insert = core->expressionInsertion(client());
  ASSERT_TRUE(insert);
  // The function remembers the caret it was made for. At 1 it refuses; back at 2 it works, since
  // the refusal did not spend it.
  document->setSelection({1, 0});
  EXPECT_FALSE(insert("x"));
  document->setSelection({2, 0});
  EXPECT_TRUE(insert("x"));

  // A selection, an excluded application and a terminal field each prevent the function from being
  // made at all.
  document->setSelection({0, 2});
  EXPECT_FALSE(core->expressionInsertion(client()));
  document->setSelection({3, 0});
  Settings::setExcludedApps({"com.example.editor"});
  EXPECT_FALSE(core->expressionInsertion(client()));
  // The exclusion is lifted first, so that the next refusal can come only from the terminal field.
  Settings::setExcludedApps({});
  core->fieldChanged(FieldKind::terminal);
  EXPECT_FALSE(core->expressionInsertion(client()));
}

}  // namespace
}  // namespace gareum::app
