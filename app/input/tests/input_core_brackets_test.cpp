// Paired brackets in a text editor whose selection the input method can move, and the terminal's
// pass-through of paths, users and variables, against simulated documents with the real engine.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

using platform::SimDocument;
namespace key = platform::key;
namespace modifier = platform::modifier;

// The editor's client with a selection writer that moves the simulated document's selection.
class MovableSelection final : public TextClient {
 public:
  // Both members share one document: text and reads go through the ordinary client, while
  // selection moves go straight to the document.
  explicit MovableSelection(std::shared_ptr<SimDocument> document)
      : document_(document), base_(IMKClient::make(document)) {}

  const std::string& bundleIdentifier() override { return base_->bundleIdentifier(); }
  ClientIdentity identity() const override { return base_->identity(); }
  std::shared_ptr<const void> identityOwner() const override { return base_->identityOwner(); }
  void insert(const std::u16string& text, std::optional<Range> range) override { base_->insert(text, range); }
  void setMarked(const std::u16string& text, bool uncertain) override { base_->setMarked(text, uncertain); }
  std::optional<Range> selectedRange() override { return base_->selectedRange(); }
  std::optional<std::u16string> text(Range range) override { return base_->text(range); }
  std::optional<ScreenRect> caretRect() override { return base_->caretRect(); }
  bool selectMode(const std::string& modeID) override { return base_->selectMode(modeID); }
  std::optional<Range> markedRange() override { return base_->markedRange(); }
  // A null writer stands for a client that cannot move the selection at all; a writer that returns
  // false stands for one whose move fails.
  SelectionWriter selectionWriter() override {
    if (!writable)
      return nullptr;
    // The function captures this, so it must not outlive the client. It reads moves when called,
    // so a test can change the flag after the core has fetched the writer.
    return [this](Range range) {
      if (!moves)
        return false;
      document_->setSelection(range);
      return true;
    };
  }

  bool writable = true;
  bool moves = true;

 private:
  std::shared_ptr<SimDocument> document_;
  std::shared_ptr<IMKClient> base_;
};

class InputBrackets : public testing::InputFixture {
 protected:
  // The core is activated with the wrapper, not with the driver's own client, so the assist sees a
  // selection writer. English mode keeps letters out of Hangul composition.
  void SetUp() override {
    Settings::setPairedBrackets(true);
    editor = open("com.apple.TextEdit", &text);
    client = std::make_shared<MovableSelection>(text);
    core->activate(client, false);
    engine.setMode(InputMode::english);
  }

  // One key through the core; a key it leaves goes to the editor's own handling.
  bool press(std::uint16_t keyCode, std::uint64_t flags = 0, bool isRepeat = false) {
    platform::Event event =
        platform::keyDownEvent(platform::KeyboardLayout::usANSI(), keyCode, flags, queue.uptime(), isRepeat);
    // The result matters for the text: a key reported as consumed never reaches hostKey, so a
    // bracket cannot be typed twice.
    bool consumed = core->keyDown(keyCode, Modifiers::fromFlags(flags), isRepeat, false, client);
    if (!consumed)
      text->hostKey(event);
    // Work the core put on the queue runs before the test looks at the document.
    queue.runUntilIdle();
    return consumed;
  }
  // Adds Shift to whichever key is given: 9 types (, the left bracket key types {, and 0 types the
  // closing ).
  bool opening(std::uint16_t keyCode = key::nine) { return press(keyCode, modifier::shift); }

  std::shared_ptr<SimDocument> text;
  std::unique_ptr<platform::TypingDriver> editor;
  std::shared_ptr<MovableSelection> client;
};

TEST_F(InputBrackets, AnOpeningBracketTypesItsPairWithTheCaretBetween) {
  EXPECT_TRUE(opening());
  EXPECT_EQ(text->textUTF8(), "()");
  EXPECT_EQ(text->selection(), (platform::Range{1, 0}));
  EXPECT_EQ(core->diagnostics.events("pairInserted"), 1u);
  ASSERT_EQ(core->paired.size(), 1u);
  EXPECT_EQ(core->paired[0].close, ")");

  press(key::a);
  // The closing key is consumed without adding a character: the caret steps over the bracket
  // already there, from 2 to 3. Otherwise the text would be "(a))".
  EXPECT_TRUE(opening(key::zero));
  EXPECT_EQ(text->textUTF8(), "(a)");
  EXPECT_EQ(text->selection(), (platform::Range{3, 0}));
  EXPECT_TRUE(core->paired.empty());
  EXPECT_EQ(core->diagnostics.events("pairClosed"), 1u);
}

TEST_F(InputBrackets, PairsOpenOnlyBeforeSpaceClosingBracketsOrTheEnd) {
  // The caret sits between x and the space, so the character after it permits a pair. Pairing
  // before a closing bracket is exercised by the nested pairs in SixteenPairsAreTheMost.
  text->setTextUTF8("x y]z", platform::Range{1, 0});
  EXPECT_TRUE(press(key::leftBracket));
  EXPECT_EQ(text->textUTF8(), "x[] y]z");
  text->setTextUTF8("word", platform::Range{0, 0});
  // The core leaves the key, and the editor types the single bracket itself.
  EXPECT_FALSE(press(key::leftBracket));
  EXPECT_EQ(text->textUTF8(), "[word") << "before a letter the bracket is typed alone";
}

TEST_F(InputBrackets, BackspaceRightAfterAnEmptyPairRemovesBoth) {
  opening();
  // The key is not consumed: the assist selects both brackets, and the editor's own Backspace
  // removes the selection.
  EXPECT_FALSE(press(key::delete_));
  EXPECT_EQ(text->textUTF8(), "");
  EXPECT_EQ(core->diagnostics.events("pairDeleteSelected"), 1u);

  opening();
  press(key::a);
  press(key::delete_);
  // Only the a goes, although the caret is between the two brackets again.
  EXPECT_EQ(text->textUTF8(), "()") << "after typing inside, Backspace is ordinary";
}

// Each new pair opens inside the previous one. Sixteen pairs make 32 units, and the seventeenth
// bracket is typed alone, which gives 33 and leaves the list at 16.
TEST_F(InputBrackets, SixteenPairsAreTheMost) {
  for (int pair = 0; pair < 16; ++pair)
    EXPECT_TRUE(opening(key::leftBracket)) << pair;
  EXPECT_FALSE(opening(key::leftBracket));
  EXPECT_EQ(core->paired.size(), 16u);
  EXPECT_EQ(text->text().size(), 33u);
}

TEST_F(InputBrackets, NothingPairsWhereTheAssistCannotVerify) {
  client->writable = false;
  EXPECT_FALSE(opening());
  EXPECT_EQ(text->textUTF8(), "(");

  // The writer is restored first, so that the length of the text is the only reason left for the
  // next refusal.
  client->writable = true;
  text->setText(std::u16string(4097, u'a'));
  EXPECT_FALSE(opening());

  text->setTextUTF8("");
  // The keyboard setting alone stops pairing here, even in English mode; it is put back before the
  // repeat is tried.
  Settings::setKeyboard(KeyboardKind::sebeolsik390);
  EXPECT_FALSE(opening());
  Settings::setKeyboard(KeyboardKind::dubeolsik);
  text->setTextUTF8("");
  EXPECT_FALSE(press(key::nine, modifier::shift, true)) << "auto-repeats are typed alone";
  // Covers every attempt above, so no pair was inserted and then taken back.
  EXPECT_EQ(core->diagnostics.events("pairInserted"), 0u);
}

// The move fails after both brackets are in the document, so the key still counts as consumed and
// the pair stays.
TEST_F(InputBrackets, ACaretThatCannotMoveHaltsPairingForTheField) {
  client->moves = false;
  EXPECT_TRUE(opening());
  EXPECT_EQ(text->textUTF8(), "()");
  EXPECT_EQ(core->diagnostics.events("pairUnverified"), 1u);
  // Calling back() on an empty list is undefined, so the test stops here if no notice was shown.
  ASSERT_FALSE(panel->visible().empty());
  EXPECT_EQ(panel->visible().back(),
            "notice 괄호 위치를 확인하지 못했습니다 · 이 입력 칸에서는 자동 닫기를 멈췄습니다");
  // Moving would work again, but the halt is remembered for this field, so the bracket comes out
  // single.
  client->moves = true;
  text->setTextUTF8("");
  EXPECT_FALSE(opening());
  EXPECT_EQ(text->textUTF8(), "(");
}

// These calls bypass press(), so a key the assist declines is not typed by the editor. The first
// adds the pair, the second moves the caret from 1 to 2, and the third finds no open pair.
TEST_F(InputBrackets, TheEventTapsBracketKeysPairThroughTheSameAssist) {
  Modifiers shift = Modifiers::shift;
  EXPECT_TRUE(core->typingAssistFromTap("com.apple.TextEdit", key::nine, shift, false, client));
  EXPECT_EQ(text->textUTF8(), "()");
  EXPECT_EQ(core->diagnostics.events("pairFromTap"), 1u);
  EXPECT_TRUE(core->typingAssistFromTap("com.apple.TextEdit", key::zero, shift, false, client));
  EXPECT_EQ(text->selection(), (platform::Range{2, 0}));
  EXPECT_FALSE(core->typingAssistFromTap("com.apple.TextEdit", key::zero, shift, false, client))
      << "no pair is open any more";
}

class InputTerminalKeys : public testing::InputFixture {
 protected:
  void SetUp() override {
    shell = open("com.apple.Terminal", &terminal);
    // The document becomes a terminal before it gets focus, so the first key already meets one.
    terminal->terminal(true);
    shell->focus();
  }
  std::shared_ptr<SimDocument> terminal;
  std::unique_ptr<platform::TypingDriver> shell;
};

TEST_F(InputTerminalKeys, APathGoesToTheTerminalKeyByKey) {
  EXPECT_EQ(shell->type("/rk"), 0);
  EXPECT_EQ(terminal->textUTF8(), "/rk");
  // One pass each for the slash, r and k. Without the pass-through, rk would become 가, as it does
  // after the space below.
  EXPECT_EQ(core->diagnostics.passes("terminal-key"), 3u);
  shell->type(" ");
  EXPECT_FALSE(core->terminalCommand) << "a Space ends the pass-through";
  shell->type("rk ");
  EXPECT_EQ(terminal->textUTF8(), "/rk 가 ");
}

TEST_F(InputTerminalKeys, BackspacesPassUntilTheSlashIsGone) {
  shell->type("/rk");
  shell->type("\b\b\b");
  // Three passes for the typed keys and three for the Backspaces. The third Backspace removes the
  // slash and ends the pass-through, so a fourth leaves the count at 6.
  EXPECT_EQ(core->diagnostics.passes("terminal-key"), 6u);
  EXPECT_FALSE(core->terminalCommand);
  shell->type("\b");
  EXPECT_EQ(core->diagnostics.passes("terminal-key"), 6u);
}

TEST_F(InputTerminalKeys, FixedKoreanModeConvertsTheSlashWord) {
  // The mode is fixed after focus and before the slash. The same keys as in the path test now go
  // through the engine, and no pass is counted.
  engine.setMode(InputMode::korean);
  shell->type("/rk ");
  EXPECT_EQ(core->diagnostics.passes("terminal-key"), 0u);
  EXPECT_EQ(terminal->textUTF8(), "/가 ");
}

}  // namespace
}  // namespace gareum::app
