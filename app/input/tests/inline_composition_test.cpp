// Inline composition through the controller with the real engine: which hosts get it, rewriting the
// word in place in a search field, late and prompt readers, hosts that append, words found again
// before the caret, words left or changed, unreadable documents and key terminals.
#include "input/inline_composition.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

namespace key = platform::key;

// Checks composition written as ordinary text and rewritten as the word grows, in place of marked
// text. The policy test asks InputHostPolicy directly, without a document. The others type Latin
// keys through a driver, let the core and engine turn them into Hangul, and then look at the
// simulated document, the core's records such as inline_ and committedCaret, and the diagnostic
// counters. Counters and per-application sets build up within a test, so later steps depend on
// what earlier ones left behind.
TEST(InlineComposition, ThePolicyByHostFieldAndSetting) {
  testing::SettingsInMemory settings;
  const std::string editor = "com.example.editor";
  const std::string keyTerminal = AppProfile::keyTerminals().front();
  const std::string remote = AppProfile::remote().front();
  const std::string composer = AppProfile::compositionHosts().front();
  const std::string xterm = AppProfile::xtermHosts().front();
  struct Case {
    std::string app;
    FieldKind field;
    bool known;
    const char* setting;
    bool refused;
    bool expected;
  };
  // Neighbouring rows mostly differ in one input, so a failure points at the rule that moved. For
  // the plain editor, "search" admits a known search field, and "all" adds the standard field but
  // not grid, secure or unknown ones. Under "all" the remote host passes for search but not for
  // standard. The key terminal row is true with an unknown field, the setting "off" and a refusal,
  // so none of these three overrides it.
  const Case cases[] = {
      {editor, FieldKind::standard, true, "search", false, false},
      {editor, FieldKind::search, true, "search", false, true},
      {editor, FieldKind::search, false, "search", false, false},
      {editor, FieldKind::search, true, "search", true, false},
      {editor, FieldKind::standard, true, "all", false, true},
      {editor, FieldKind::grid, true, "all", false, false},
      {editor, FieldKind::secure, true, "all", false, false},
      {editor, FieldKind::unknown, true, "all", false, false},
      {remote, FieldKind::standard, true, "all", false, false},
      {remote, FieldKind::search, true, "all", false, true},
      {composer, FieldKind::standard, true, "all", false, false},
      {xterm, FieldKind::terminal, false, "all", false, false},
      {xterm, FieldKind::terminal, true, "all", false, true},
      {keyTerminal, FieldKind::unknown, false, "off", true, true},
      {editor, FieldKind::search, true, "off", false, false},
  };
  for (const Case& test : cases)
    EXPECT_EQ((InputHostPolicy{test.app, test.field, test.known}.inline_(test.setting, test.refused)),
              test.expected)
        << test.app << " " << test.field.name() << " " << test.known << " " << test.setting << " "
        << test.refused;
}

class InlineTyping : public testing::InputFixture {
 protected:
  // A plain editor, a search field and the "search" setting are a combination the policy table
  // accepts, so a test starts with inline composition allowed unless it changes one of them.
  void SetUp() override {
    Settings::setInlineComposition("search");
    typing->focus();
    core->fieldChanged(FieldKind::search);
  }

  // Counts over the document's call log, so clearCalls() restarts the count.
  std::size_t markedCalls() const {
    std::size_t count = 0;
    for (const platform::HostCall& call : document->calls())
      count += call.method == "setMarkedText" ? 1 : 0;
    return count;
  }
};

// The six keys make two syllables, so the record covers location 0, length 2. Ranges here are
// location and length, counted in UTF-16 units.
TEST_F(InlineTyping, ASearchFieldGetsTheWordAsTextRewrittenInPlace) {
  typing->type("dkssud");
  EXPECT_EQ(document->textUTF8(), "안녕");
  EXPECT_FALSE(document->marked());
  ASSERT_TRUE(core->inline_);
  EXPECT_EQ(core->inline_->range, (platform::Range{0, 2}));
  EXPECT_EQ(core->inline_->text, u"안녕");
  // The host showed its writes at once, so it is filed as a prompt reader; the late set must stay
  // without it.
  EXPECT_TRUE(core->promptReaders.count("com.example.editor"));
  EXPECT_FALSE(core->lateReaders.count("com.example.editor"));

  // A text that extends the composition at the caret is appended, not rewritten.
  document->clearCalls();
  typing->type(" ");
  EXPECT_EQ(document->textUTF8(), "안녕 ");
  // Exactly one call is logged: the space alone, with no replacement range. Rewriting the whole
  // word here would show up as a different call.
  EXPECT_EQ(document->describedWrites(), std::vector<std::string>{"insertText(\" \", none)"});
  EXPECT_FALSE(core->inline_);
  ASSERT_TRUE(core->finishedWord);
  // The finished word keeps the space that ended it, so the caret recorded below is 2 syllables +
  // 1 space = 3.
  EXPECT_EQ(core->finishedWord->text, u"안녕 ");
  ASSERT_TRUE(core->committedCaret);
  EXPECT_EQ(core->committedCaret->caret, 3);

  typing->type("gksrmf ");
  EXPECT_EQ(document->textUTF8(), "안녕 한글 ");
  // The log was cleared before the first space, so this covers that space and the whole second
  // word.
  EXPECT_EQ(markedCalls(), 0u);
}

TEST_F(InlineTyping, AStandardFieldKeepsMarkedTextUnderTheSearchSetting) {
  // Replaces the search field chosen in SetUp; the setting stays "search", so the field alone
  // causes the fallback to marked text.
  core->fieldChanged(FieldKind::standard);
  typing->type("dkssud");
  EXPECT_EQ(document->markedText(), u"안녕");
  EXPECT_FALSE(core->inline_);
}

TEST_F(InlineTyping, AHostThatShowsWritesLateBecomesALateReaderAndStillSettles) {
  // Late by client calls, or by time while the keys come faster than the host shows them.
  const std::pair<int, double> hosts[] = {{2, 0}, {0, 0.005}, {0, 0.02}, {0, 0.05}};
  // Keys come every 0.01 s, so a delay of 0.005 ends before the next key, while 0.02 and 0.05 span
  // two and five key intervals.
  typing->setKeyInterval(0.01);
  for (const auto& [calls, seconds] : hosts) {
    document->setText(u"");
    document->readLate(calls, seconds);
    typing->type("dkssud gksrmf ");
    // One second is far beyond the longest delay, so the last writes are visible before the text
    // is compared.
    queue.advance(1);
    EXPECT_EQ(document->textUTF8(), "안녕 한글 ") << calls << " " << seconds;
  }
  EXPECT_TRUE(core->lateReaders.count("com.example.editor"));
  // Four rounds run against the same application, yet the event is counted once, because the
  // application is already in the set in later rounds.
  EXPECT_EQ(core->diagnostics.events("lateReader"), 1u);
  // Lateness alone must not look like a word that was left, changed or lost; any of these would
  // have abandoned the word midway.
  EXPECT_EQ(core->diagnostics.events("inlineChanged") + core->diagnostics.events("inlineLeft") +
                core->diagnostics.events("inlineLost"),
            0u);
}

TEST_F(InlineTyping, AHostThatAppendsIsRefusedForGood) {
  // The host now adds text where a replacement was asked for, so growing 아 into 안 cannot work in
  // place.
  document->appendOnly(true);
  typing->type("dks");
  EXPECT_TRUE(core->inlineRefused.count("com.example.editor"));
  EXPECT_EQ(core->diagnostics.corrections("inlineRefused"), 1u);
  EXPECT_FALSE(core->inline_);
  // The word in progress is not dropped: it carries on as marked text.
  EXPECT_TRUE(core->hasMarked);
  // The next word is marked from the start.
  typing->type("s ");
  document->appendOnly(false);
  document->setText(u"");
  // The host replaces properly again, but the refusal is remembered by application, so the new
  // word is still marked.
  typing->type("dk");
  EXPECT_EQ(document->markedText(), u"아");
  EXPECT_FALSE(core->inline_);
}

TEST_F(InlineTyping, AWordMovedByTheHostIsFoundAgainBeforeTheCaret) {
  document->setTextUTF8("ab", platform::Range{2, 0});
  typing->type("dk");
  // The word now stands at {2, 1}, which the host's change below makes stale.
  ASSERT_EQ(document->textUTF8(), "ab아");
  // The host put a character before everything.
  document->setTextUTF8("Xab아", platform::Range{4, 0});
  typing->type("s");
  EXPECT_EQ(document->textUTF8(), "Xab안");
  EXPECT_EQ(core->diagnostics.events("inlineReanchored"), 1u);
  ASSERT_TRUE(core->inline_);
  // The caret is at 4 and the word is one unit long, so it is found at 4 - 1 = 3 and the record
  // moves there from 2.
  EXPECT_EQ(core->inline_->range, (platform::Range{3, 1}));
}

TEST_F(InlineTyping, AWordLeftOrChangedIsGivenUpAndTheKeyTypedAfresh) {
  typing->type("dk");
  // Nothing stands before a caret at 0, so the word cannot be found there and counts as left, not
  // changed.
  document->setSelection({0, 0});
  typing->type("s");
  EXPECT_EQ(core->diagnostics.events("inlineLeft"), 1u);
  // The abandoned 아 stays untouched, and the new key starts at the caret as a plain letter.
  EXPECT_EQ(document->textUTF8(), "s아");

  document->setText(u"");
  typing->type(" dk");
  // After the space the word stood at {1, 1}. That place now holds y, and z comes before the
  // caret, so neither spot yields 아.
  document->setTextUTF8("xyz", platform::Range{3, 0});
  typing->type("s");
  EXPECT_EQ(core->diagnostics.events("inlineChanged"), 1u);
  // Only the key is added; the host's xyz must not be overwritten by a rewrite at the old range.
  EXPECT_EQ(document->textUTF8(), "xyzs");
}

// The replacement has the same length and caret as the word, one unit and position 1, so only the
// character itself tells the change from a write not yet shown.
TEST_F(InlineTyping, AChangeAtTheEndOfTheDocumentIsNotTakenForALateHost) {
  typing->type("dk");
  // Nothing followed the word, and the host replaced it.
  document->setTextUTF8("y", platform::Range{1, 0});
  typing->type("s");
  EXPECT_EQ(core->diagnostics.events("inlineChanged"), 1u);
  EXPECT_EQ(document->textUTF8(), "ys");
}

// The document becomes unreadable in mid-word. The rewrite from 아 to 안 still goes out, and a
// failed read is not counted as a lost word.
TEST_F(InlineTyping, AnUnreadableDocumentIsWrittenWithoutVerification) {
  typing->type("dk");
  document->unreadable(true);
  typing->type("s");
  EXPECT_EQ(document->textUTF8(), "안");
  EXPECT_EQ(core->diagnostics.events("inlineLost"), 0u);
  // The record follows what was written, so the next key still has a range to replace.
  ASSERT_TRUE(core->inline_);
  EXPECT_EQ(core->inline_->text, u"안");
}

TEST_F(InlineTyping, ErasingTheWholeWordLeavesTheCaretRecord) {
  typing->type("dk");
  typing->press(key::delete_);
  // Two keys built the syllable, so the second Delete empties it. The inline record goes, and the
  // caret record stays at 0.
  typing->press(key::delete_);
  EXPECT_EQ(document->textUTF8(), "");
  EXPECT_FALSE(core->inline_);
  ASSERT_TRUE(core->committedCaret);
  EXPECT_EQ(core->committedCaret->caret, 0);
}

// The fixture's setting is "search" and this is no search field; key terminals are composed inline
// whatever the setting, as the policy table shows.
TEST_F(InlineTyping, AKeyTerminalIsRetypedThroughDeleteCharacters) {
  const std::string terminal = AppProfile::keyTerminals().front();
  std::shared_ptr<platform::SimDocument> console;
  std::unique_ptr<platform::TypingDriver> consoleTyping = open(terminal, &console);
  console->terminal(true);
  consoleTyping->focus();
  consoleTyping->type("dkssud ");
  EXPECT_EQ(console->textUTF8(), "안녕 ");
  EXPECT_FALSE(console->marked());
  // Goes through the whole call log, so marked text that appeared briefly during typing would fail
  // too.
  for (const platform::HostCall& call : console->calls())
    EXPECT_NE(call.method, "setMarkedText");
}

}  // namespace
}  // namespace gareum::app
