// Rewrites after a commit against simulated documents with the real engine: text replacements over
// the committed word and over text before it, usage fixes, their retries, the look-back in a terminal
// retyped through Delete characters, the hosts that get the engine's text unchanged and the
// typing-edit memory.
#include <gtest/gtest.h>

#include "input/replacement_table.h"
#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

using platform::SimDocument;

// Types words with look-back switched on and checks three things after each commit: the document
// text, the counter that names the kind of rewrite, and the record kept for undoing it. Tests of
// failing rewrites change the document from inside the host's insertText, so the core finds other
// text than it just wrote. Deferred retries run as the tests advance the queue's clock.
class InputSpacing : public testing::InputFixture {
 protected:
  void SetUp() override {
    engine.setLookback(true);
    typing->focus();
  }
  // Turns the setting on and hands the core two functions over one table. The first lambda owns a
  // copy of the table, so it stays valid after this method returns. The shortcut list is built
  // once, when its lambda is created, and each call returns a pointer to that same list.
  void useReplacements(ReplacementTable::Pairs pairs) {
    Settings::setTextReplacement(true);
    ReplacementTable table(pairs);
    core->replacements = [table](const std::u16string& text) { return table.matches(text); };
    core->shortcuts = [list = std::make_shared<const std::vector<std::string>>(table.shortcuts())] {
      return list;
    };
  }
};

TEST_F(InputSpacing, AShortcutEndingTheCommitIsReplacedAndRemembered) {
  useReplacements({{u"omw", u"on my way"}});
  typing->type("OMW ");
  // The table holds the shortcut in small letters. Typed in capitals it still matches, and the
  // replacement takes over the capitals.
  EXPECT_EQ(document->textUTF8(), "ON MY WAY ");
  EXPECT_EQ(core->diagnostics.corrections("replacement"), 1u);
  ASSERT_EQ(core->typingEdits.size(), 1u);
  EXPECT_EQ(core->typingEdits[0].original, u"OMW ");
  EXPECT_EQ(core->typingEdits[0].replacement, u"ON MY WAY ");
  EXPECT_EQ(core->typingEdits[0].label, "자동 교정");
  // The range covers the new text with its space, not the four characters typed: "ON MY WAY " is
  // 10 units from position 0.
  EXPECT_EQ(core->typingEdits[0].range, (platform::Range{0, 10}));
}

TEST_F(InputSpacing, AShortcutBeganBeforeTheWordIsRewrittenOnTheNextTurn) {
  useReplacements({{u"x.안녕", u"X-hello"}});
  // Placed in the document instead of typed, so the engine commits just 안녕 and the shortcut starts
  // two characters before that word.
  document->setTextUTF8("x.");
  typing->type("dkssud ");
  EXPECT_EQ(document->textUTF8(), "X-hello ");
  EXPECT_EQ(core->diagnostics.corrections("replacementSpan"), 1u);
  ASSERT_TRUE(core->spacedCommit);
  EXPECT_EQ(core->spacedCommit->original, u"x.안녕 ");
  // "X-hello " is 7 characters and the space, 8 units from 0. The range starts at the x, before
  // the committed word.
  EXPECT_EQ(core->spacedCommit->range, (platform::Range{0, 8}));

  typing->press(platform::key::f2);
  EXPECT_EQ(document->textUTF8(), "x.안녕 ") << "the candidate key takes the rewrite back";
}

TEST_F(InputSpacing, ASpanRewriteWhoseTextMovedIsTriedFourTimesThenGivenUp) {
  useReplacements({{u"x.안녕", u"X-hello"}});
  document->setTextUTF8("x.");
  typing->type("dkssud");
  // The host changes the text right after the commit; the deferred rewrite never finds its text.
  document->reenter([this] { document->setTextUTF8("x.안녕  "); }, "insertText", SimDocument::Reentry::after);
  typing->type(" ");
  // At 0.079 s the retries are still running and no failure is counted. By 0.129 s in total the
  // last one has missed, which counts one failure and leaves the host's text alone.
  queue.advance(0.079);
  EXPECT_EQ(core->diagnostics.corrections("replacementFailed"), 0u);
  queue.advance(0.05);
  EXPECT_EQ(core->diagnostics.corrections("replacementFailed"), 1u);
  EXPECT_EQ(core->diagnostics.corrections("replacementSpan"), 0u);
  EXPECT_EQ(document->textUTF8(), "x.안녕  ");
}

TEST_F(InputSpacing, ALookBackAfterEnterThatFindsNoTextFailsAtOnce) {
  // The keys s and o are ㄴ and ㅐ, so this word stands as 내 until an English word after it prompts
  // the look-back.
  typing->type("so ");
  typing->type("good");
  document->reenter([this] { document->setTextUTF8("x 내 y"); }, "insertText", SimDocument::Reentry::after);
  typing->type("\n");
  // The queue is not advanced first: after Enter the failure has to be counted without any retry.
  // The line break is still added to the host's text.
  EXPECT_EQ(core->diagnostics.corrections("lookbackFailed"), 1u);
  EXPECT_EQ(core->diagnostics.corrections("lookback"), 0u);
  EXPECT_EQ(document->textUTF8(), "x 내 y\n");
}

TEST_F(InputSpacing, AUsageFixRewritesTheWordsBeforeTheCaret) {
  Settings::setUsageFix(true);
  typing->type("wjgml skfk ");
  EXPECT_EQ(document->textUTF8(), "우리나라 ");
  EXPECT_EQ(core->diagnostics.corrections("usageFix"), 1u);
  ASSERT_FALSE(core->typingEdits.empty());
  EXPECT_EQ(core->typingEdits.back().label, "어법 교정");
  // The original keeps both words and their spaces, although the fix also joins them: 저희 나라
  // becomes 우리나라.
  EXPECT_EQ(core->typingEdits.back().original, u"저희 나라 ");
}

TEST_F(InputSpacing, AUsageFixWhoseTextMovedIsCountedAsFailed) {
  Settings::setUsageFix(true);
  typing->type("wjgml skfk");
  document->reenter([this] { document->setTextUTF8("저희 나라  "); }, "insertText",
                    SimDocument::Reentry::after);
  typing->type(" ");
  // Leaves time for the retries to run out before the failure is counted.
  queue.advance(0.2);
  EXPECT_EQ(core->diagnostics.corrections("usageFixFailed"), 1u);
  EXPECT_EQ(document->textUTF8(), "저희 나라  ");
}

TEST_F(InputSpacing, ExcludedApplicationsGetTheEnginesTextAndNoLookBack) {
  useReplacements({{u"omw", u"on my way"}});
  // Typed before the exclusion, so that 내 stands in the document as a word a look-back could have
  // rewritten.
  typing->type("so ");
  Settings::setExcludedApps({"com.example.editor"});
  typing->type("omw ");
  EXPECT_EQ(document->textUTF8(), "내 omw ");
  EXPECT_EQ(core->diagnostics.corrections("replacement"), 0u);
  EXPECT_EQ(core->diagnostics.corrections("lookback"), 0u);
}

TEST_F(InputSpacing, ALookBackInATerminalIsRetypedThroughDeleteCharacters) {
  // Without the built-in profiles a terminal is judged like any other host.
  Settings::setBuiltInProfiles(false);
  std::shared_ptr<SimDocument> terminal;
  std::unique_ptr<platform::TypingDriver> shell = open("com.apple.Terminal", &terminal);
  terminal->terminal(true);
  shell->focus();
  shell->type("so ");
  ASSERT_EQ(terminal->textUTF8(), "내 ");
  // Forgets the writes of the first word, so the list checked below belongs to the second one.
  terminal->clearCalls();
  shell->type("good ");
  EXPECT_EQ(terminal->textUTF8(), "so good ");
  EXPECT_EQ(core->diagnostics.corrections("lookbackRetyped"), 1u);
  std::vector<std::string> writes = terminal->describedWrites();
  ASSERT_FALSE(writes.empty());
  // The whole line is retyped in one insert without a replacement range. The seven Delete
  // characters remove "내 good ": one syllable, a space, four letters and the space just committed.
  EXPECT_EQ(writes.back(), "insertText(\"" + std::string(7, '\x7F') + "so good \", none)");
}

TEST_F(InputSpacing, TheTypingEditHistoryHoldsAtMostThirtyTwoEdits) {
  useReplacements({{u"omw", u"on my way"}});
  for (int word = 0; word < 34; ++word)
    typing->type("omw ");
  EXPECT_EQ(core->typingEdits.size(), TypingEdit::capacity);
  // The newest edit is kept and the two oldest make room. Each word becomes the 10 units of "on my
  // way ", so the 34th starts at 33 * 10 = 330.
  EXPECT_EQ(core->typingEdits.back().range, (platform::Range{33 * 10, 10}));
}

}  // namespace
}  // namespace gareum::app
