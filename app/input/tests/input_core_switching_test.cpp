// Commands, modes and switching against simulated documents with the real engine: the switch key and
// the language reservation, the setters, flipping the selection and the recent words, the hanja
// choice, reconversion and the restores of the last rewrite, per-application modes and the reports of
// the input-source lock.
#include <gtest/gtest.h>

#include "input/replacement_table.h"
#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

namespace key = platform::key;
namespace modifier = platform::modifier;

// Sends commands as keys, or directly to the core where a menu or the system would, and checks the
// engine's mode or reservation, the document, the notices on the panel and the counters. A command
// that finds nothing to do and one that fails may both show a notice, so the tests also check
// whether a failure was counted.
class InputSwitching : public testing::InputFixture {
 protected:
  void SetUp() override { typing->focus(); }

  // Shift+Space as the user presses it.
  bool shiftSpace() {
    // Shift is pressed and released within each call, which makes every call a complete gesture.
    // With Shift held on, a key typed in between would spoil the next one.
    typing->modifierDown(key::shift);
    bool consumed = typing->press(key::space);
    typing->modifierUp(key::shift);
    return consumed;
  }
  // The last notice shown; empty when none was.
  std::string lastNotice() const {
    std::string last;
    // Runs through all entries and keeps the latest match. The rfind from position 0 is a prefix
    // test, so other entries such as the hanja choices are passed over.
    for (const std::string& entry : panel->visible())
      if (entry.rfind("notice ", 0) == 0)
        last = entry;
    return last;
  }
};

TEST_F(InputSwitching, TheSwitchKeyReservesTheNextWordAndCancelsTheReservation) {
  core->promptReaders.insert("com.example.editor");
  document->setTextUTF8("ab ");
  EXPECT_TRUE(shiftSpace());
  EXPECT_EQ(core->diagnostics.corrections("switch"), 1u);
  // One press raises two counters: "switch" for the gesture and "reserve" for what it did.
  EXPECT_EQ(core->diagnostics.corrections("reserve"), 1u);
  ASSERT_TRUE(engine.reserved());
  ASSERT_TRUE(core->reservationAnchor);
  // The text "ab " leaves the caret behind its third character, so the anchor holds 3.
  EXPECT_EQ(core->reservationAnchor->caret, 3);

  // With a reservation standing, the same gesture takes it back, and the anchor has to go with it.
  shiftSpace();
  EXPECT_EQ(core->diagnostics.corrections("reserveCancel"), 1u);
  EXPECT_FALSE(engine.reserved());
  EXPECT_FALSE(core->reservationAnchor);
}

TEST_F(InputSwitching, TheReservationAnchorIsKeptOnlyForPromptReaders) {
  shiftSpace();
  ASSERT_TRUE(engine.reserved());
  EXPECT_FALSE(core->reservationAnchor) << "a host not known to show its prompt gets no anchor";
  // Cancels the first reservation. Without this call the next gesture would be the cancelling one,
  // and the missing anchor would prove nothing about late readers.
  shiftSpace();
  core->promptReaders.insert("com.example.editor");
  // The host is now in both sets, and reading late outweighs showing its prompt.
  core->lateReaders.insert("com.example.editor");
  shiftSpace();
  EXPECT_FALSE(core->reservationAnchor) << "nor one that reads late";
}

TEST_F(InputSwitching, TheSwitchKeyWhileComposingFlipsTheWord) {
  typing->type("dkssud");
  ASSERT_EQ(document->markedText(), u"안녕");
  // With a word composing, the gesture turns that word over instead of reserving the next one. The
  // space then commits the keys as typed.
  shiftSpace();
  EXPECT_EQ(core->diagnostics.corrections("switchFlip"), 1u);
  typing->type(" ");
  EXPECT_EQ(document->textUTF8(), "dkssud ");
}

TEST_F(InputSwitching, ASwitchAfterAViEscapeReturnsToTheModeBefore) {
  Settings::setEscVi("all");
  engine.setMode(InputMode::korean);
  typing->press(key::escape);
  ASSERT_EQ(engine.mode(), InputMode::english);
  // Escape switched to English and remembered the Korean mode. While that memory stands, the
  // switch key goes back to it and clears it, and no reservation is made.
  ASSERT_TRUE(core->viReturn);
  EXPECT_TRUE(shiftSpace());
  EXPECT_EQ(engine.mode(), InputMode::korean);
  EXPECT_FALSE(core->viReturn);
  EXPECT_FALSE(engine.reserved());
}

TEST_F(InputSwitching, TheModeIsAnnouncedAndTheKeyboardIsNot) {
  auto view = IMKClient::make(document);
  core->setMode(InputMode::korean, view);
  EXPECT_EQ(engine.mode(), InputMode::korean);
  // Taken after the mode change, whose announcement is already on the panel, so an equal size
  // below means the keyboard change added none.
  std::size_t shown = panel->visible().size();
  EXPECT_GT(shown, 0u);
  core->setKeyboard(KeyboardKind::sebeolsik390, view);
  EXPECT_EQ(engine.keyboard(), KeyboardKind::sebeolsik390);
  EXPECT_EQ(panel->visible().size(), shown);
  core->setPaused(true, view);
  EXPECT_TRUE(engine.paused());
}

TEST_F(InputSwitching, PerApplicationModesAreStoredUnlessTheModeIsLocked) {
  Settings::setPerAppMode(true);
  Settings::setAutoLock(false);
  typing->selectMode(ModeID::id(InputMode::english));
  typing->selectMode(ModeID::id(InputMode::korean));
  EXPECT_EQ(Settings::appModes()["com.example.editor"], "korean");
  // Only the setting changes here. The choice of English that follows must not overwrite the
  // stored "korean".
  Settings::setAutoLock(true);
  typing->selectMode(ModeID::id(InputMode::english));
  EXPECT_EQ(Settings::appModes()["com.example.editor"], "korean");
}

TEST_F(InputSwitching, FlipTurnsTheSelectionOver) {
  // Selects the six letters from position 2, so the "x " before them has to stay as it is.
  document->setTextUTF8("x dkssud", platform::Range{2, 6});
  EXPECT_TRUE(typing->press(key::f2, modifier::shift));
  EXPECT_EQ(document->textUTF8(), "x 안녕");
  EXPECT_EQ(core->diagnostics.corrections("flip"), 1u);

  // An empty selection after the x. The user gets a notice, but it is not counted as a failure; a
  // selection that cannot be read is.
  document->setTextUTF8("x", platform::Range{1, 0});
  typing->press(key::f2, modifier::shift);
  EXPECT_EQ(lastNotice(), "notice 바꿀 글자를 먼저 선택하세요");
  EXPECT_EQ(core->diagnostics.corrections("flipFailed"), 0u);

  document->unreadable(true);
  typing->press(key::f2, modifier::shift);
  EXPECT_EQ(lastNotice(), "notice 선택한 글자를 읽지 못했습니다");
  EXPECT_EQ(core->diagnostics.corrections("flipFailed"), 1u);
}

TEST_F(InputSwitching, RecentFlipsUpToThreeWordsOnTheLine) {
  struct Case {
    const char* text;
    const char* flipped;
  };
  const Case cases[] = {
      {"dkssud gksrmf", "안녕 한글"},
      {"one dkssud gksrmf dkssud  ", "one 안녕 한글 안녕  "},
      {"first\ndkssud", "first\n안녕"},
  };
  for (const Case& test : cases) {
    document->setTextUTF8(test.text);
    EXPECT_TRUE(typing->press(key::f2, modifier::option)) << test.text;
    EXPECT_EQ(document->textUTF8(), test.flipped) << test.text;
  }
  // Counts presses, not words: three presses turned six words over.
  EXPECT_EQ(core->diagnostics.corrections("recent"), 3u);

  // The caret stands on an empty line, so there is no word to take, and the word above the break
  // is left alone.
  document->setTextUTF8("dkssud\n");
  typing->press(key::f2, modifier::option);
  EXPECT_EQ(document->textUTF8(), "dkssud\n");
  EXPECT_EQ(lastNotice(), "notice 바꿀 단어가 없습니다");
  document->setTextUTF8("");
  typing->press(key::f2, modifier::option);
  EXPECT_EQ(lastNotice(), "notice 커서 앞 글자를 읽지 못했습니다");
  // Just the empty document counts as a failure, because no text before the caret could be read.
  // The empty line before it gave a notice and no count.
  EXPECT_EQ(core->diagnostics.corrections("recentFailed"), 1u);
}

TEST_F(InputSwitching, TheMenuRunsFlipRecentAndHanjaOnly) {
  auto view = IMKClient::make(document);
  document->setTextUTF8("dkssud");
  core->run(Command::recent, view);
  EXPECT_EQ(document->textUTF8(), "안녕");
  // The menu entry point ignores the switch key: neither a reservation nor a count results.
  core->run(Command::switchKey, view);
  EXPECT_FALSE(engine.reserved());
  EXPECT_EQ(core->diagnostics.corrections("switch"), 0u);
}

TEST_F(InputSwitching, TheHanjaChoicePagesAndPicks) {
  std::vector<std::string> items = engine.hanja("한", false);
  ASSERT_GT(items.size(), 10u) << "the fixture needs a syllable with two pages";
  // Nine choices fit on a page and the division rounds up: 11 items give 19 / 9 = 2 pages.
  std::string pages = std::to_string((items.size() + 8) / 9);
  document->setTextUTF8("대한");
  EXPECT_TRUE(typing->press(key::return_, modifier::option));
  ASSERT_TRUE(core->choice);
  // Of the two syllables just the one before the caret is offered, at position 1 with length 1.
  EXPECT_EQ(core->choice->range, (platform::Range{1, 1}));
  EXPECT_EQ(panel->visible().back(),
            "choices 한 → 한자 · 숫자·↩ 고르기 · ←→ 이동 · Esc 취소 · 1/" + pages + "쪽");

  EXPECT_TRUE(typing->press(key::downArrow));
  // Down moves by a page, from 0 to 9, and the page number in the panel follows.
  EXPECT_EQ(core->choice->index, 9);
  EXPECT_EQ(panel->visible().back(),
            "choices 한 → 한자 · 숫자·↩ 고르기 · ←→ 이동 · Esc 취소 · 2/" + pages + "쪽");
  EXPECT_TRUE(typing->press(key::leftArrow));
  // Left moves by one and crosses back over the page border, from 9 to 8.
  EXPECT_EQ(core->choice->index, 8);
  EXPECT_TRUE(typing->press(key::upArrow));
  // Up from 8 stops at the first item and does not go below 0.
  EXPECT_EQ(core->choice->index, 0);
  EXPECT_TRUE(typing->press(key::rightArrow));
  // A digit counts from the start of the page, whatever item is marked: 2 on the first page is
  // items[1].
  EXPECT_TRUE(typing->press(key::two));
  EXPECT_EQ(document->textUTF8(), "대" + items[1]);
  EXPECT_FALSE(core->choice);
  EXPECT_EQ(core->diagnostics.corrections("hanja"), 1u);

  document->setTextUTF8("한");
  typing->press(key::return_, modifier::option);
  // Escape is consumed by the choice, which closes without touching the text.
  EXPECT_TRUE(typing->press(key::escape));
  EXPECT_FALSE(core->choice);
  EXPECT_EQ(document->textUTF8(), "한");
}

TEST_F(InputSwitching, ADigitBeyondTheLastPageClosesTheChoiceAndGoesOn) {
  std::vector<std::string> items = engine.hanja("한", false);
  // Index of the first item on the last page: with 11 items, 10 / 9 * 9 = 9. The check below
  // demands fewer than nine items from there, so that the digit 9 has none to pick.
  std::size_t last = (items.size() - 1) / 9 * 9;
  ASSERT_LT(items.size() - last, 9u) << "the fixture needs a short last page";
  document->setTextUTF8("한");
  typing->press(key::return_, modifier::option);
  // Each Down advances one page, so the loop ends on the short last one.
  while (core->choice->index < static_cast<int>(last))
    typing->press(key::downArrow);
  typing->press(key::nine);
  EXPECT_FALSE(core->choice);
  EXPECT_EQ(document->textUTF8(), "한9") << "the digit goes on as typing";
}

TEST_F(InputSwitching, HanjaNeedsAHangulSyllableBeforeTheCaret) {
  document->setTextUTF8("a");
  typing->press(key::return_, modifier::option);
  EXPECT_FALSE(core->choice);
  document->setTextUTF8("뷁");
  // A syllable without hanja still consumes the key and explains itself in a notice, but no choice
  // opens.
  EXPECT_TRUE(typing->press(key::return_, modifier::option));
  EXPECT_FALSE(core->choice);
  EXPECT_EQ(lastNotice(), "notice ‘뷁’에 해당하는 한자가 없습니다");
}

TEST_F(InputSwitching, TheCandidateKeyRestoresALookBack) {
  engine.setLookback(true);
  typing->type("so good ");
  ASSERT_EQ(document->textUTF8(), "so good ");
  // This record of the look-back is what the candidate key takes back. The undo returns the first
  // word to 내 and leaves "good" alone.
  ASSERT_TRUE(core->lookedBack);
  EXPECT_TRUE(typing->press(key::f2));
  EXPECT_EQ(document->textUTF8(), "내 good ");
  EXPECT_EQ(core->diagnostics.corrections("lookbackUndo"), 1u);
}

TEST_F(InputSwitching, ARestoreAfterFifteenSecondsFails) {
  engine.setLookback(true);
  typing->type("so good ");
  ASSERT_TRUE(core->lookedBack);
  // Half a second past the limit. The text is still in place, so age alone makes the restore fail.
  queue.advance(15.5);
  typing->press(key::f2);
  EXPECT_EQ(document->textUTF8(), "so good ");
  EXPECT_EQ(core->diagnostics.corrections("reconvertFailed"), 1u);
  EXPECT_EQ(lastNotice(), "notice 직전 단어를 찾지 못해 바꾸지 않았습니다");
}

TEST_F(InputSwitching, ARestoreOfEditedTextFails) {
  engine.setLookback(true);
  typing->type("so good ");
  ASSERT_TRUE(core->lookedBack);
  // The new text is as long as the old one, 8 characters, so the restore has to compare the
  // characters and not just the length.
  document->setTextUTF8("so gold ");
  typing->press(key::f2);
  EXPECT_EQ(document->textUTF8(), "so gold ");
  EXPECT_EQ(core->diagnostics.corrections("reconvertFailed"), 1u);
}

TEST_F(InputSwitching, TheCandidateKeyRestoresAReplacementAndLeavesTheWordAlone) {
  Settings::setTextReplacement(true);
  ReplacementTable table(ReplacementTable::Pairs{{u"omw", u"on my way"}});
  core->replacements = [table](const std::u16string& text) { return table.matches(text); };
  core->shortcuts = [list = std::make_shared<const std::vector<std::string>>(table.shortcuts())] {
    return list;
  };
  typing->type("omw ");
  ASSERT_EQ(document->textUTF8(), "on my way ");
  ASSERT_TRUE(core->spacedCommit);
  typing->press(key::f2);
  EXPECT_EQ(document->textUTF8(), "omw ");
  EXPECT_EQ(core->diagnostics.corrections("spacingUndo"), 1u);
  // Taking a replacement back also remembers the word, which is why the second "omw " below stays
  // as typed although the table still holds it.
  EXPECT_EQ(core->unspacedWords.count(u"omw"), 1u);
  typing->type("omw ");
  EXPECT_EQ(document->textUTF8(), "omw omw ");
}

TEST_F(InputSwitching, TheCandidateKeyRestoresASpacingCorrectionAndItStaysUnspaced) {
  Settings::setAutoSpacing(true);
  typing->type("gkftndlTek ");
  ASSERT_EQ(document->textUTF8(), "할 수 있다 ");
  ASSERT_TRUE(core->spacedCommit);
  // Spacing corrections use the same spacedCommit record and the same undo counter as
  // replacements. The word typed again afterwards keeps the form the user chose.
  typing->press(key::f2);
  EXPECT_EQ(document->textUTF8(), "할수있다 ");
  EXPECT_EQ(core->diagnostics.corrections("spacingUndo"), 1u);
  typing->type("gkftndlTek ");
  EXPECT_EQ(document->textUTF8(), "할수있다 할수있다 ");
}

TEST_F(InputSwitching, ReconversionSwapsTheWordAndRecordsTheChoice) {
  std::vector<AdaptiveEvidence> evidence;
  core->adaptiveEnabled = [] { return true; };
  core->adaptiveRecord = [&](const AdaptiveEvidence& record) { evidence.push_back(record); };
  typing->type("dkssud ");
  ASSERT_EQ(document->textUTF8(), "안녕 ");
  std::optional<Reconversion> swap = engine.reconversion();
  ASSERT_TRUE(swap);
  // Drops whatever the typing itself recorded, so the two entries counted below come from the
  // candidate key alone.
  evidence.clear();
  EXPECT_TRUE(typing->press(key::f2));
  EXPECT_EQ(document->textUTF8(), "dkssud ");
  EXPECT_EQ(core->diagnostics.corrections("reconvert"), 1u);
  ASSERT_EQ(evidence.size(), 2u);
  EXPECT_EQ(evidence[0].kind, "manual_choice");
  // The evidence names the form the user switched to, not the 안녕 that was replaced.
  EXPECT_EQ(evidence[0].word, "dkssud");
  EXPECT_EQ(evidence[1], (AdaptiveEvidence{"metrics", std::nullopt, std::nullopt, 0, 0, 0, 1}));
}

TEST_F(InputSwitching, AReconversionWhoseWordMovedFails) {
  typing->type("dkssud ");
  ASSERT_TRUE(engine.reconversion());
  document->setTextUTF8("다른 ");
  typing->press(key::f2);
  EXPECT_EQ(document->textUTF8(), "다른 ");
  EXPECT_EQ(core->diagnostics.corrections("reconvertFailed"), 1u);
  // The failed attempt also ends the engine's offer, so it is not left standing for a word that is
  // no longer there.
  EXPECT_FALSE(engine.reconversion());
}

TEST_F(InputSwitching, TheSourceLockReportsAreCounted) {
  core->sourceRestored("wake", "com.apple.keylayout.ABC", "com.example.editor");
  core->sourceLeft("com.apple.keylayout.ABC", "com.example.editor");
  core->sourceRestoreChecked(SourceLockRule::Outcome::lost, "wake", "com.example.vault",
                             "com.example.editor");
  core->sourceRestoreChecked(SourceLockRule::Outcome::unanswered, "focus", std::nullopt,
                             "com.example.editor");
  core->sourceSecure("com.example.vault", "com.example.editor");
  core->sourceSecureNoticed(SourceLockRule::HoldNotice::stuck, "com.example.vault", "com.example.editor");
  EXPECT_EQ(core->diagnostics.corrections("source-restored"), 1u);
  EXPECT_EQ(core->diagnostics.corrections("source-lost"), 1u);
  EXPECT_EQ(core->diagnostics.corrections("source-unanswered"), 1u);
  // Both the plain report and the stuck notice count as held, which makes two. The notice adds its
  // own "secure-stuck" event as well.
  EXPECT_EQ(core->diagnostics.corrections("secure-held"), 2u);
  // The part after the colon is the reason or the application from the report. A source that was
  // merely left has no such part and raises no counter checked above, just this event.
  for (const char* name : {"source-restored:wake", "source-other", "source-lost:wake",
                           "source-unanswered:focus", "secure-stuck:com.example.vault"})
    EXPECT_EQ(core->diagnostics.events(name), 1u) << name;
  EXPECT_EQ(core->diagnostics.events("secure-held:com.example.vault"), 2u);
}

}  // namespace
}  // namespace gareum::app
