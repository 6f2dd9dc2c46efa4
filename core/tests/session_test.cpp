// The typing session: key streams through modes, layouts, switch meanings, undo, reconversion and look-back.
#include "session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hangul.h"
#include "session_fixture.h"

namespace gareum::session {
namespace {

using Kind = Key::Kind;
using test::Document;

// Key::named() keys carry a kind and no typed character, so tests pair them with key.character or
// 0 when they call handle() directly.
Key named(Kind kind) {
  return Key::named(kind);
}

// One row of KeyStreams. setup runs on a fresh session before the first key, and keys uses the
// notation of Document::type, where {bs} is Backspace and a plain space is Space. Both text and
// marked are compared once, after the last key, so a row must state what is left in each place
// even when that is nothing.
struct Stream {
  const char* name;
  std::function<void(Session&)> setup;
  const char* keys;
  const char* text;    // committed text before the caret
  const char* marked;  // marked text after the last key
};

// Rows with this setup run on the session's defaults: automatic mode, the 2-set layout and
// look-back off.
void no_setup(Session&) {}

// The text column mixes two sources: what the session commits and what the document inserts for
// keys the session leaves unhandled. For "gksrmf{enter}" the session commits 한글 and the document
// adds the newline, giving "한글\n". For "gksrmf " the Space is already part of the commit, and a
// second one would show up as an extra blank.
TEST(Session, KeyStreams) {
  const Stream streams[] = {
      {"automatic words", no_setup, "gksrmf hello ", "한글 hello ", ""},
      {"word in progress", no_setup, "gksrmf hel", "한글 ", "hel"},
      {"enter commits and passes", no_setup, "gksrmf{enter}", "한글\n", ""},
      {"tab commits and passes", no_setup, "hello{tab}", "hello\t", ""},
      {"navigation commits", no_setup, "gksrmf{nav}", "한글", ""},
      {"punctuation outside a word passes", no_setup, "gksrmf !", "한글 !", ""},
      {"escape discards the word", no_setup, "gksrmf{esc}", "", ""},
      {"escape with nothing passes", no_setup, "{esc}", "", ""},
      {"backspace inside a word", no_setup, "hello{bs}", "", "hell"},
      {"backspace outside a word passes", no_setup, "gksrmf {bs}", "한글", ""},
      {"korean mode", [](Session& s) { s.set_mode(InputMode::korean); }, "hello ", "ㅗ디ㅣㅐ ", ""},
      {"english mode", [](Session& s) { s.set_mode(InputMode::english); }, "gksrmf ", "gksrmf ", ""},
      {"korean backspace removes a key", [](Session& s) { s.set_mode(InputMode::korean); }, "gksrmf{bs}", "",
       "한그"},
      {"delete a syllable",
       [](Session& s) {
         // With syllable deletion on, one Backspace takes all three keys of 글 (r, m, f) and leaves
         // 한. The row above runs the same keys without the setting and loses only f, leaving 한그.
         s.set_mode(InputMode::korean);
         s.set_delete_syllable(true);
       },
       "gksrmf{bs}", "", "한"},
      {"delete a syllable with its cluster",
       [](Session& s) {
         // The keys read 있값, and the last syllable is four keys long: r, k, and the final cluster
         // typed as q and t. One Backspace must drop all four; dropping only the cluster or half
         // of it would leave 가 or 갑 behind 있.
         s.set_mode(InputMode::korean);
         s.set_delete_syllable(true);
       },
       "dlTrkqt{bs}", "", "있"},
      {"delete the last syllable",
       [](Session& s) {
         // gks is a single syllable, so deleting it empties the word. Nothing is committed either,
         // which is why both expected strings are empty.
         s.set_mode(InputMode::korean);
         s.set_delete_syllable(true);
       },
       "gks{bs}", "", ""},
      {"delete one letter of an english word", [](Session& s) { s.set_delete_syllable(true); }, "hello{bs}",
       "", "hell"},
      {"3-set word", [](Session& s) { s.set_layout(KeyboardKind::sebeolsik390); }, "mfskgw ", "한글 ", ""},
      {"3-set word in progress", [](Session& s) { s.set_layout(KeyboardKind::sebeolsik390); }, "mfs", "",
       "한"},
      {"3-set symbol key outside a word", [](Session& s) { s.set_layout(KeyboardKind::sebeolsik390); }, "M",
       "1", ""},
      {"3-set final symbol key", [](Session& s) { s.set_layout(KeyboardKind::sebeolsikFinal); }, "mfs ~",
       "한 ※", ""},
      {"3-set jamo key on a digit starts a word",
       [](Session& s) { s.set_layout(KeyboardKind::sebeolsik390); }, "1", "", "ㅎ"},
      {"3-set in korean mode",
       [](Session& s) {
         // The layout and the mode are both set here, and the keys still give 한글 as in the
         // automatic 3-set rows. Enter commits the word and is passed on, so the newline comes
         // from the document.
         s.set_layout(KeyboardKind::sebeolsikFinal);
         s.set_mode(InputMode::korean);
       },
       "mfskgw{enter}", "한글\n", ""},
  };
  for (const Stream& stream : streams) {
    // Each row gets a new session and a new detector. The default argument of fixture_detector()
    // builds a new preference store on every call, so nothing learned in one row can change the
    // reading in the next; only the static lexicon is shared.
    Session session(test::fixture_detector());
    stream.setup(session);
    Document document(session);
    document.type(stream.keys);
    EXPECT_EQ(document.text(), stream.text) << stream.name;
    EXPECT_EQ(document.marked(), stream.marked) << stream.name;
  }
}

// Pausing in the middle of a word must not lose it: set_paused(true) returns a response that
// commits exactly what was marked. The marked text is copied first because applying that response
// replaces it, and comparing with the copy keeps the test independent of how "gksr" happens to be
// read.
TEST(Session, PausedPassesEveryKeyUntouched) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksr");
  std::string shown = document.marked();
  Response paused = session.set_paused(true);
  document.apply(paused);
  EXPECT_EQ(paused.commit, shown);
  EXPECT_FALSE(session.is_composing());
  for (Key key : {Key::of('a'), Key::of(';'), named(Kind::space), named(Kind::backspace),
                  named(Kind::switch_), named(Kind::escape), named(Kind::enter), named(Kind::candidate)}) {
    // These keys go straight to the session, not through the document, and the whole response is
    // compared with a default one. A stray commit, marked text or decision would therefore fail as
    // surely as a wrongly handled key.
    Response response = session.handle(key, key.character);
    EXPECT_EQ(response, Response{});
  }
  // Keys that have a meaning while running leave no trace in a paused session: the letter starts
  // no word, the switch key reserves no language, and Space creates neither a reconversion offer
  // nor a word to reopen.
  EXPECT_FALSE(session.is_composing());
  EXPECT_EQ(session.reservation(), std::nullopt);
  EXPECT_FALSE(session.reconversion());
  EXPECT_FALSE(session.reopen_ready());
}

// While the word is in progress its decision names the other reading, gksrmf. Space ends the word:
// the commit already contains the blank and the key is handled, so the front end must not insert
// another one.
TEST(Session, SpaceCommitsDecisionAndOffersReconversion) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf");
  ASSERT_TRUE(document.last().decision);
  EXPECT_EQ(document.last().decision->alternative, "gksrmf");
  Response space = document.press(named(Kind::space));
  EXPECT_EQ(space.commit, "한글 ");
  EXPECT_EQ(space.marked, "");
  EXPECT_FALSE(space.decision);
  EXPECT_TRUE(space.handled);
  // The pair is the text now in the document followed by the text that would replace it. Both
  // sides include the Space, because the swap happens when the caret is already behind it.
  EXPECT_EQ(session.reconversion(), (Reconversion{"한글 ", "gksrmf "}));
  // The candidate key keeps the offer; any other key ends it.
  EXPECT_FALSE(document.press(named(Kind::candidate)).handled);
  EXPECT_TRUE(session.reconversion());
  document.press(Key::of('!'));
  EXPECT_FALSE(session.reconversion());
}

// The first Space belongs to the commit of 한글. The second has no word to end, so it is left
// unhandled and the document inserts it, which gives two blanks. It also empties recent(), so
// words before a double space are out of reach for look-back.
TEST(Session, SpaceWithoutWordPassesAndForgetsRecentWords) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf ");
  ASSERT_EQ(session.recent().size(), 1u);
  EXPECT_FALSE(document.press(named(Kind::space)).handled);
  EXPECT_TRUE(session.recent().empty());
  EXPECT_EQ(document.text(), "한글  ");
}

// Enter commits the word without adding a newline and stays unhandled, so the application performs
// the line break itself. Both hello and 한글 leave recent(), because words of the previous line must
// not be rewritten from the new one, and there is no offer to swap.
TEST(Session, EnterCommitsUnhandledAndStartsANewLine) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("hello gksrmf");
  Response enter = document.press(named(Kind::enter));
  EXPECT_EQ(enter.commit, "한글");
  EXPECT_FALSE(enter.handled);
  EXPECT_TRUE(session.recent().empty());
  EXPECT_FALSE(session.reconversion());
}

// A word holds at most 128 keys: after 127 it is still being composed, and key 128 commits
// everything at once. The length is counted in code points, since "a" may be read as ㅁ, which
// takes three bytes in UTF-8. The commit has no Space, so no reconversion is offered.
TEST(Session, WordCapIsCommittedWithoutSpace) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type(std::string(127, 'a'));
  EXPECT_TRUE(session.is_composing());
  Response last = document.press(Key::of('a'));
  EXPECT_TRUE(last.handled);
  EXPECT_EQ(last.marked, "");
  EXPECT_EQ(unicode::to_utf32(last.commit).size(), 128u);
  EXPECT_FALSE(session.is_composing());
  EXPECT_FALSE(session.reconversion());
}

// Inside a word ";" is a command, not a character: it forces the other reading, so the display
// changes from 한글 to gksrmf with Explicit confidence. The next Backspace takes back the flip and
// not a key. All six keys remain in raw_pending() and forced() is empty again, leaving the word to
// automatic detection.
TEST(Session, SemicolonFlipsInsideAWordAndBackspaceRestores) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf;");
  EXPECT_EQ(document.marked(), "gksrmf");
  ASSERT_TRUE(document.last().decision);
  EXPECT_EQ(document.last().decision->reason, "직접 선택");
  EXPECT_EQ(document.last().decision->confidence, detector::Confidence::Explicit);
  document.type("{bs}");
  EXPECT_EQ(document.marked(), "한글");
  EXPECT_EQ(session.raw_pending(), "gksrmf");
  EXPECT_EQ(session.composition().forced(), std::nullopt);
}

// With the shortcut off, ";" joins the word like any other key, so seven raw keys are pending and
// no reading is forced.
TEST(Session, SemicolonShortcutOffTypesSemicolon) {
  Session session(test::fixture_detector());
  session.set_semicolon_shortcut(false);
  Document document(session);
  document.type("gksrmf;");
  EXPECT_EQ(session.raw_pending(), "gksrmf;");
  EXPECT_EQ(session.composition().forced(), std::nullopt);
}

// The candidate key flips a word in automatic mode, and the Space after it commits the flipped
// reading, gksrmf.
TEST(Session, CandidateKeyFlipsTheWord) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf{cand}");
  EXPECT_EQ(document.marked(), "gksrmf");
  document.type(" ");
  EXPECT_EQ(document.text(), "gksrmf ");
  // In a fixed mode the candidate key shows the word unchanged.
  session.set_mode(InputMode::korean);
  document.type("gksrmf{cand}");
  EXPECT_EQ(document.marked(), "한글");
  // The key is handled even though the display does not change, so it is not passed on to the
  // application in the middle of a word. There is no decision because the mode, not the detector,
  // fixed the reading.
  EXPECT_TRUE(document.last().handled);
  EXPECT_FALSE(document.last().decision);
}

// Space commits 한글 and ";" starts a new marked text; only then is the undo ready. undo_space()
// puts the word back into composition with its six original keys, so it can still be edited or
// flipped. Its response is inspected here without being applied to the document.
TEST(Session, SpaceUndoTakesBackTheSpace) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf ;");
  EXPECT_EQ(document.marked(), ";");
  ASSERT_TRUE(session.space_undo_ready());
  Response undone = session.undo_space();
  EXPECT_TRUE(undone.handled);
  EXPECT_EQ(undone.marked, "한글");
  EXPECT_EQ(session.raw_pending(), "gksrmf");
  // A third ";" commits the word with the space and the two semicolons.
  Response third = session.handle(Key::of(';'), ';');
  // The commit restores everything the undo had taken out: the word, its Space, the first
  // semicolon, and the one just typed. Afterwards the session is idle, so a fourth semicolon
  // cannot undo again.
  EXPECT_EQ(third.commit, "한글 ;;");
  EXPECT_TRUE(third.handled);
  EXPECT_FALSE(session.is_composing());
  EXPECT_FALSE(session.space_undo_ready());
}

// After the undo the word is live again, so an ordinary key is appended to it: gksrmf plus d gives
// seven raw keys, not a new word starting with d.
TEST(Session, SpaceUndoAfterUndoOtherKeyContinuesTheWord) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf ;");
  ASSERT_TRUE(session.undo_space().handled);
  Response next = session.handle(Key::of('d'), 'd');
  EXPECT_EQ(session.raw_pending(), "gksrmfd");
  EXPECT_TRUE(next.handled);
}

// The undo is offered only when ";" directly follows a Hangul word and its Space. An English
// commit, a second ";" or another character in between withholds it, as do strict mode and the
// setting itself.
TEST(Session, SpaceUndoNeedsAHangulCommit) {
  struct Case {
    const char* name;
    std::function<void(Session&)> setup;
    const char* keys;
    bool ready;
  } cases[] = {
      {"hangul", no_setup, "gksrmf ;", true},
      {"english word", no_setup, "hello ;", false},
      {"space undo off", [](Session& s) { s.set_space_undo(false); }, "gksrmf ;", false},
      {"strict takes no snapshot", [](Session& s) { s.set_strict(true); }, "gksrmf ;", false},
      {"second semicolon typed as a key", no_setup, "gksrmf ;;", false},
      {"something else typed first", no_setup, "gksrmf !;", false},
  };
  for (const Case& c : cases) {
    Session session(test::fixture_detector());
    c.setup(session);
    Document document(session);
    document.type(c.keys);
    // The state is read before undo_space() is called, while it is still as the keys left it. The
    // two answers must agree, so a front end may rely on the query before it removes any text.
    EXPECT_EQ(session.space_undo_ready(), c.ready) << c.name;
    EXPECT_EQ(session.undo_space().handled, c.ready) << c.name;
  }
}

// Reopening works right after the Space, without a semicolon, and brings 한글 back as marked text.
// It can be done once: the second call finds nothing to reopen and reports unhandled.
TEST(Session, ReopenWordAfterItsSpace) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf ");
  EXPECT_TRUE(session.reopen_ready());
  Response reopened = session.reopen_word();
  EXPECT_TRUE(reopened.handled);
  EXPECT_EQ(reopened.marked, "한글");
  EXPECT_FALSE(session.reopen_ready());
  EXPECT_FALSE(session.reopen_word().handled);
}

// In automatic mode, a switch press between words reserves the language opposite to the previous
// word, for one word only. reservation() is true for Korean, false for English and empty for none.
// After hello it is true, so the next hello becomes ㅗ디ㅣㅐ and uses the reservation up; after 한글 it
// is false, and a second press withdraws it. The mode stays automatic throughout.
TEST(Session, SingleShotSwitchReservesTheNextWord) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("hello ");
  Response pressed = document.press(named(Kind::switch_));
  EXPECT_TRUE(pressed.handled);
  EXPECT_EQ(session.reservation(), true);
  document.type("hello");
  EXPECT_EQ(document.marked(), "ㅗ디ㅣㅐ");
  EXPECT_EQ(session.reservation(), std::nullopt);
  document.type(" gksrmf {switch}");
  EXPECT_EQ(session.reservation(), false);
  document.type("{switch}");
  EXPECT_EQ(session.reservation(), std::nullopt);
  EXPECT_EQ(session.mode(), InputMode::auto_);
}

// With neither a previous word nor caret text to oppose, the reservation falls back to Korean.
TEST(Session, SingleShotSwitchWithoutContextReservesKorean) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("{switch}");
  EXPECT_EQ(session.reservation(), true);
  // The caret's language decides when there is no previous word.
  Session other(test::fixture_detector());
  // The text before the caret is Korean, so it takes the place of the previous word and the switch
  // reserves the opposite, English.
  other.set_caret_text("이것은 한국어 문장입니다 ");
  Document second(other);
  second.type("{switch}");
  EXPECT_EQ(other.reservation(), false);
}

// With a word in progress, the single-shot switch acts on that word instead of reserving the next
// one, and it leaves the mode alone.
TEST(Session, SwitchWhileComposingFlipsTheWord) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gksrmf{switch}");
  EXPECT_EQ(document.marked(), "gksrmf");
  EXPECT_EQ(session.mode(), InputMode::auto_);
}

// The switch forces English on gksrmf, and six Backspaces then remove its six letters. Unlike the
// flip made with ";", this one is not taken back by the first Backspace, or one key would remain.
// When the setting is on, the explicit choice outlives the deleted word as a reservation for
// English (false); otherwise it is dropped.
TEST(Session, DeletedChoiceReservesItsLanguage) {
  for (bool reserved : {false, true}) {
    Session session(test::fixture_detector());
    session.set_deleted_choice_reserved(reserved);
    Document document(session);
    document.type("gksrmf{switch}{bs}{bs}{bs}{bs}{bs}{bs}");
    EXPECT_FALSE(session.is_composing());
    EXPECT_EQ(session.reservation(), reserved ? std::optional<bool>(false) : std::nullopt);
  }
}

// In a fixed mode, single shot, toggle and hybrid all exchange Korean and English. The cycle goes
// automatic, Korean, English and back to automatic, but on the 3-set layout it skips Korean and
// goes straight from automatic to English. No word is in progress in these rows, so only the mode
// can decide the result.
TEST(Session, SwitchMeaningsChangeTheMode) {
  struct Case {
    SwitchKind meaning;
    InputMode from;
    KeyboardKind layout;
    InputMode to;
  } cases[] = {
      {SwitchKind::cycle, InputMode::auto_, KeyboardKind::dubeolsik, InputMode::korean},
      {SwitchKind::cycle, InputMode::korean, KeyboardKind::dubeolsik, InputMode::english},
      {SwitchKind::cycle, InputMode::english, KeyboardKind::dubeolsik, InputMode::auto_},
      {SwitchKind::cycle, InputMode::auto_, KeyboardKind::sebeolsik390, InputMode::english},
      {SwitchKind::singleShot, InputMode::korean, KeyboardKind::dubeolsik, InputMode::english},
      {SwitchKind::singleShot, InputMode::english, KeyboardKind::dubeolsik, InputMode::korean},
      {SwitchKind::singleShot, InputMode::auto_, KeyboardKind::sebeolsikFinal, InputMode::english},
      {SwitchKind::toggle, InputMode::korean, KeyboardKind::dubeolsik, InputMode::english},
      {SwitchKind::toggle, InputMode::english, KeyboardKind::dubeolsik, InputMode::korean},
      {SwitchKind::toggle, InputMode::auto_, KeyboardKind::dubeolsik, InputMode::korean},
      {SwitchKind::hybrid, InputMode::korean, KeyboardKind::dubeolsik, InputMode::english},
      {SwitchKind::hybrid, InputMode::english, KeyboardKind::dubeolsik, InputMode::korean},
  };
  for (const Case& c : cases) {
    Session session(test::fixture_detector());
    session.set_layout(c.layout);
    session.set_mode(c.from);
    session.set_switch_meaning(c.meaning);
    Response response = session.handle(named(Kind::switch_), 0);
    EXPECT_TRUE(response.handled);
    EXPECT_EQ(session.mode(), c.to) << static_cast<int>(c.meaning) << " " << static_cast<int>(c.from);
  }
}

// A switch that changes the mode first commits the word as it is shown, without a Space, so
// nothing is lost or read again under the new mode. The three words therefore run together: 한글,
// then ㅗ디ㅣㅐ in Korean mode, then abc, whose letters English mode passes through to the document.
TEST(Session, ModeChangeCommitsTheWordInProgress) {
  Session session(test::fixture_detector());
  session.set_switch_meaning(SwitchKind::cycle);
  Document document(session);
  document.type("gksrmf{switch}");
  EXPECT_EQ(document.text(), "한글");
  EXPECT_TRUE(document.last().handled);
  EXPECT_EQ(session.mode(), InputMode::korean);
  EXPECT_EQ(session.composition().line(), (composition::Line{true, false, false, true}));
  document.type("hello{switch}");
  EXPECT_EQ(document.text(), "한글ㅗ디ㅣㅐ");
  EXPECT_EQ(session.mode(), InputMode::english);
  document.type("abc{switch}");
  EXPECT_EQ(document.text(), "한글ㅗ디ㅣㅐabc");
  EXPECT_EQ(session.mode(), InputMode::auto_);
}

// From automatic mode the toggle goes to the opposite of what the word was read as: 한글 leads to
// English, hello to Korean.
TEST(Session, ToggleFollowsTheReadingOfTheWord) {
  for (auto [keys, korean] : {std::pair{"gksrmf", true}, std::pair{"hello", false}}) {
    Session session(test::fixture_detector());
    session.set_switch_meaning(SwitchKind::toggle);
    Document document(session);
    document.type(keys);
    document.type("{switch}");
    EXPECT_EQ(session.mode(), korean ? InputMode::english : InputMode::korean) << keys;
  }
}

// The hybrid switch keeps automatic mode and flips only the baseline language the composition
// works with. It starts as Korean (true). The press commits 한글 instead of flipping the word, and
// the baseline becomes English (false).
TEST(Session, HybridSwitchFlipsTheBaselineLanguage) {
  Session session(test::fixture_detector());
  session.set_switch_meaning(SwitchKind::hybrid);
  EXPECT_EQ(session.hybrid_korean(), true);
  EXPECT_EQ(session.composition().baseline(), true);
  Document document(session);
  document.type("gksrmf{switch}");
  EXPECT_EQ(document.text(), "한글");
  EXPECT_EQ(session.mode(), InputMode::auto_);
  EXPECT_EQ(session.hybrid_korean(), false);
  EXPECT_EQ(session.composition().baseline(), false);
  // The side is reported only in automatic mode on the 2-set layout.
  session.set_layout(KeyboardKind::sebeolsik390);
  EXPECT_EQ(session.hybrid_korean(), std::nullopt);
  EXPECT_EQ(session.composition().baseline(), std::nullopt);
}

// With the lock on, the switch cannot leave automatic mode, so it flips the word instead of
// following the cycle.
TEST(Session, AutoLockKeepsAutomaticMode) {
  Session session(test::fixture_detector());
  session.set_switch_meaning(SwitchKind::cycle);
  session.set_auto_lock(true);
  Document document(session);
  document.type("gksrmf{switch}");
  EXPECT_EQ(session.mode(), InputMode::auto_);
  EXPECT_EQ(document.marked(), "gksrmf");
  // Without the lock, the cycle would go from Korean to English; here the switch ends in automatic
  // mode.
  session.set_mode(InputMode::korean);
  document.type("{switch}");
  EXPECT_EQ(session.mode(), InputMode::auto_);
}

// Letters, digits and symbols all give an empty response in English mode, and no word is started.
// The session still keeps track of the line, so the composition knows there is text before the
// caret when the mode changes later.
TEST(Session, EnglishModePassesEveryCharacter) {
  Session session(test::fixture_detector());
  session.set_mode(InputMode::english);
  for (char c : std::string("gk;1!")) {
    Response response = session.handle(Key::of(c), c);
    EXPECT_EQ(response, Response{});
  }
  EXPECT_FALSE(session.is_composing());
  EXPECT_EQ(session.composition().line(), (composition::Line{true, false, false, false}));
}

// A digit outside a word goes to the document at once, but the session remembers it. When rp
// follows directly, the number is attached to the new word as context without becoming part of its
// raw keys.
TEST(Session, DigitsBeforeAWordBecomeItsNumber) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("3rp");
  EXPECT_EQ(document.text(), "3");
  EXPECT_EQ(session.composition().number_before(), "3");
  EXPECT_EQ(session.raw_pending(), "rp");
  // A number ended by Space after a Korean word marks the next word.
  Session spaced(test::fixture_detector());
  // Here a Space separates the number from the next word. The number is then no longer directly
  // before the word, so number_before() is empty and spaced_number() carries the hint instead.
  Document other(spaced);
  other.type("gksrmf 3 r");
  EXPECT_TRUE(spaced.composition().spaced_number());
  EXPECT_EQ(spaced.composition().number_before(), "");
}

// Only the hyphen counts as a symbol here; an opening bracket, a quotation mark or a digit before
// the word does not. The look-back rows depend on the same distinction: "-tkfkd" is left alone
// while "(tkfkd" is rewritten.
TEST(Session, WordAfterASymbolIsMarked) {
  struct Case {
    const char* keys;
    bool after_symbol;
  } cases[] = {{"-r", true}, {"(r", false}, {"\"r", false}, {"3r", false}, {"r", false}};
  for (const Case& c : cases) {
    Session session(test::fixture_detector());
    Document document(session);
    document.type(c.keys);
    EXPECT_EQ(session.composition().line().after_symbol, c.after_symbol) << c.keys;
    // The row "r" has nothing in front of the word, so after_text is not checked for it.
    EXPECT_TRUE(session.composition().line().after_text || std::string_view(c.keys) == "r") << c.keys;
  }
}

// The preference store is created here and handed to the detector so that the test can see what is
// learned. Swapping 한글 for gksrmf stores English for those keys, and the offer turns round so that
// the same command can swap back.
TEST(Session, ReconvertLearnsAndSwapsBack) {
  auto preferences = std::make_shared<prefs::WordPreferences>();
  Session session(test::fixture_detector({}, preferences));
  Document document(session);
  document.type("gksrmf ");
  ASSERT_TRUE(session.reconversion());
  Response first = session.reconvert();
  EXPECT_TRUE(first.handled);
  EXPECT_TRUE(first.learned);
  EXPECT_EQ(session.correction(), false);
  EXPECT_EQ(preferences->try_get("gksrmf", "gksrmf", "").korean, false);
  EXPECT_EQ(session.reconversion(), (Reconversion{"gksrmf ", "한글 "}));
  // The second swap withdraws what the first one taught.
  Response second = session.reconvert();
  // learned is true again because the store changed, this time by a removal: count() is back to 0
  // and no correction remains.
  EXPECT_TRUE(second.learned);
  EXPECT_EQ(session.correction(), std::nullopt);
  EXPECT_EQ(preferences->count(), 0u);
  EXPECT_EQ(session.reconversion(), (Reconversion{"한글 ", "gksrmf "}));
}

// Three ways to have no offer: nothing committed yet, a word ended by Enter, and a new word begun
// after the Space. In the last case the old word is no longer directly before the caret.
TEST(Session, ReconvertNeedsAWordCommittedWithSpace) {
  Session session(test::fixture_detector());
  EXPECT_EQ(session.reconvert(), Response{});
  Document document(session);
  document.type("gksrmf{enter}");
  EXPECT_FALSE(session.reconversion());
  EXPECT_FALSE(session.reconvert().handled);
  document.type("gksrmf r");
  EXPECT_FALSE(session.reconversion());
}

// A forced reading is compared with what detection would have chosen. Two switch presses go to
// English and back to Korean, the reading 한글 had anyway, so nothing is stored. One press leaves
// English, which differs, and the Space that commits it also stores the preference.
TEST(Session, ForcedChoiceIsLearnedOnlyWhenItDiffers) {
  auto preferences = std::make_shared<prefs::WordPreferences>();
  Session session(test::fixture_detector({}, preferences));
  Document document(session);
  // Forcing Korean on a word read as Korean anyway teaches nothing.
  document.type("gksrmf{switch}{switch} ");
  EXPECT_FALSE(document.last().learned);
  EXPECT_EQ(preferences->count(), 0u);
  document.type("gksrmf{switch} ");
  EXPECT_TRUE(document.last().learned);
  EXPECT_EQ(session.correction(), false);
  EXPECT_EQ(document.text(), "한글 gksrmf ");
  EXPECT_TRUE(preferences->try_get("gksrmf", "gksrmf", "").found);
}

// In Korean mode and on a 3-set layout the reading is not a detector decision, so it must not
// become a preference, an offer to swap or a word for look-back. Look-back is switched on so that
// an empty recent() is meaningful. Only the language of the last word is kept, as context for what
// follows.
TEST(Session, FixedHangulCommitTeachesAndRemembersNothing) {
  for (auto setup :
       {std::function<void(Session&)>([](Session& s) { s.set_mode(InputMode::korean); }),
        std::function<void(Session&)>([](Session& s) { s.set_layout(KeyboardKind::sebeolsik390); })}) {
    auto preferences = std::make_shared<prefs::WordPreferences>();
    Session session(test::fixture_detector({}, preferences));
    session.set_lookback(true);
    setup(session);
    Document document(session);
    // The keys depend on the layout, as 한글 is gksrmf on 2-set and mfskgw on 3-set. {cand} is
    // pressed before the last Space to show that even this key teaches nothing here.
    document.type(session.layout() == KeyboardKind::dubeolsik ? "tkfkd gksrmf{cand} "
                                                              : "mfskgw mfskgw{cand} ");
    EXPECT_FALSE(document.last().learned);
    EXPECT_FALSE(document.last().decision);
    EXPECT_TRUE(session.recent().empty());
    EXPECT_FALSE(session.reconversion());
    EXPECT_EQ(preferences->count(), 0u);
    EXPECT_EQ(session.composition().previous_language(), true);
  }
}

// commit_pending() ends the word without a Space or a key: the reserved Korean reading of gks is
// committed as 한, and the recent words are forgotten. A second call has nothing to commit and
// reports unhandled.
TEST(Session, CommitPendingAndCancel) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("hello {switch}gks");
  Response committed = session.commit_pending();
  EXPECT_EQ(committed.commit, "한");
  EXPECT_TRUE(committed.handled);
  EXPECT_FALSE(session.is_composing());
  EXPECT_EQ(session.reservation(), std::nullopt);
  EXPECT_TRUE(session.recent().empty());
  EXPECT_FALSE(session.commit_pending().handled);

  // cancel() drops the unfinished gks without committing it, and with it the memory of 한글 before
  // it: no recent words and nothing to reopen.
  document.type("gksrmf gks");
  session.cancel();
  EXPECT_FALSE(session.is_composing());
  EXPECT_EQ(session.raw_pending(), "");
  EXPECT_TRUE(session.recent().empty());
  EXPECT_FALSE(session.reopen_ready());
  EXPECT_EQ(session.composition().line(), (composition::Line{true, true, false, std::nullopt}));
}

// Caret text offered while a word is in progress is ignored, since the context of a word must not
// change under it. After the Space it is accepted, and caret_tail() holds its last word.
TEST(Session, CaretTextOnlyBetweenWords) {
  Session session(test::fixture_detector());
  Document document(session);
  document.type("gks");
  session.set_caret_text("안녕 ");
  EXPECT_EQ(session.composition().caret_language(), std::nullopt);
  document.type(" ");
  session.set_caret_text("한국어로 쓴 문장입니다");
  EXPECT_EQ(session.composition().caret_language(), true);
  EXPECT_EQ(session.composition().caret_tail(), "문장입니다");
}

// A text event becomes a character key only for a single printable ASCII character; two
// characters, a blank, an accented letter or an empty key string give Kind::other. key_char is
// still taken from the key string in those rows, so "é" with key "e" yields U'e'. For the other
// event kinds it is 0, even when a string is supplied.
TEST(Session, TranslatesEngineKeys) {
  struct Case {
    KeyKind kind;
    const char* raw;
    const char* key;
    Key expected;
    char32_t key_char;
  } cases[] = {
      {KeyKind::text, "a", "a", Key::of('a'), U'a'},
      {KeyKind::text, "!", "!", Key::of('!'), U'!'},
      {KeyKind::text, "~", "~", Key::of('~'), U'~'},
      {KeyKind::text, "ab", "a", named(Kind::other), U'a'},
      {KeyKind::text, "a", "", named(Kind::other), 0},
      {KeyKind::text, " ", " ", named(Kind::other), U' '},
      {KeyKind::text, "é", "e", named(Kind::other), U'e'},
      {KeyKind::space, "", "", named(Kind::space), 0},
      {KeyKind::switch_, "", "", named(Kind::switch_), 0},
      {KeyKind::other, "x", "x", named(Kind::other), 0},
  };
  for (const Case& c : cases) {
    auto [key, key_char] = translate(c.kind, c.raw, c.key);
    EXPECT_EQ(key, c.expected) << c.raw;
    EXPECT_EQ(key_char, c.key_char) << c.raw;
  }
}

// A single Hangul character, even a lone jamo, makes the line Korean whatever else it contains.
// Latin letters without Hangul make it English, and digits and symbols alone give no answer.
TEST(Session, LineLanguage) {
  EXPECT_EQ(line_language("한글 text"), true);
  EXPECT_EQ(line_language("ㅋㅋ"), true);
  EXPECT_EQ(line_language("text 1"), false);
  EXPECT_EQ(line_language("1 2 !"), std::nullopt);
}

// Look-back: the new word rewrites the words before it on the line.
struct LookBack {
  const char* name;
  // Sets the scorer's margin for 가, which decides whether rk can trigger a look-back of its own.
  test::Models models;
  std::function<void(Session&)> setup;
  const char* keys;
  std::vector<Reconversion> pairs;  // every look-back returned, in order
  const char* text;                 // the document after the front end applied them
};

// In the first row tkfkd is committed as typed. When 안녕 follows, its response carries the pair
// "tkfkd " and "사랑 ", and the document, now ending in "tkfkd 안녕 ", replaces the first part and
// keeps the new word. The pair covers one continuous stretch of text, so a stepped-over 가 or the
// digit in "3안녕" appears unchanged on both sides. With four earlier words, only the nearest three
// are rewritten.
TEST(Session, LookBackStreams) {
  auto on = [](Session& s) { s.set_lookback(true); };
  const LookBack cases[] = {
      {"korean word rewrites the english one before it",
       {},
       on,
       "tkfkd dkssud ",
       {{"tkfkd ", "사랑 "}},
       "사랑 안녕 "},
      {"at most three words",
       {},
       on,
       "tkfkd tkfkd tkfkd tkfkd dkssud ",
       {{"tkfkd tkfkd tkfkd ", "사랑 사랑 사랑 "}},
       "tkfkd 사랑 사랑 사랑 안녕 "},
      {"a one-syllable korean word is stepped over",
       {.syllable_margin = 1.5},
       on,
       "tkfkd rk dkssud ",
       {{"tkfkd 가 ", "사랑 가 "}},
       "사랑 가 안녕 "},
      {"a pattern word with a wide margin looks back",
       {},
       on,
       "tkfkd rk ",
       {{"tkfkd ", "사랑 "}},
       "사랑 가 "},
      {"a pattern word with a narrow margin does not",
       {.syllable_margin = 1.5},
       on,
       "tkfkd rk ",
       {},
       "tkfkd 가 "},
      {"english word rewrites the korean one before it", {}, on, "so good ", {{"내 ", "so "}}, "so good "},
      {"enter looks back too", {}, on, "tkfkd dkssud{enter}", {{"tkfkd ", "사랑 "}}, "사랑 안녕\n"},
      {"digits before the new word",
       {},
       on,
       "tkfkd tkfkd 3dkssud ",
       {{"tkfkd tkfkd 3", "사랑 사랑 3"}},
       "사랑 사랑 3안녕 "},
      {"look-back off", {}, no_setup, "tkfkd dkssud ", {}, "tkfkd 안녕 "},
      {"strict",
       {},
       [](Session& s) { s.set_lookback(true), s.set_strict(true); },
       "tkfkd dkssud ",
       {},
       "tkfkd 안녕 "},
      {"a forced word is settled", {}, on, "tkfkd{switch}{switch} dkssud ", {}, "tkfkd 안녕 "},
      {"a word after a symbol is settled", {}, on, "-tkfkd dkssud ", {}, "-tkfkd 안녕 "},
      {"a word after an opening bracket is not",
       {},
       on,
       "(tkfkd dkssud ",
       {{"tkfkd ", "사랑 "}},
       "(사랑 안녕 "},
      {"a listed word stops the walk",
       {},
       [](Session& s) {
         // The exception is given as the typed keys, and it protects the word: look-back leaves it
         // and anything before it as committed.
         s.set_lookback(true);
         s.composition().exceptions()->set({"tkfkd"}, {});
       },
       "tkfkd dkssud ",
       {},
       "tkfkd 안녕 "},
      {"a text-replacement shortcut stops the walk",
       {},
       [](Session& s) {
         s.set_lookback(true);
         s.composition().shortcuts()->set({"tkfkd"});
       },
       "tkfkd dkssud ",
       {},
       "tkfkd 안녕 "},
      {"a new word typed as a shortcut does not look back",
       {},
       [](Session& s) {
         // This shortcut is the text 안녕, not its keys. It matches the new word and not the earlier
         // one, so the word that would have started the look-back is the one held back.
         s.set_lookback(true);
         s.composition().shortcuts()->set({"안녕"});
       },
       "tkfkd dkssud ",
       {},
       "tkfkd 안녕 "},
      {"a new line starts without recent words", {}, on, "tkfkd{enter}dkssud ", {}, "tkfkd\n안녕 "},
      {"korean mode never looks back",
       {},
       [](Session& s) {
         // Both words are read as Korean from the start, so the text is right without any
         // rewriting and the list of pairs must stay empty.
         s.set_lookback(true);
         s.set_mode(InputMode::korean);
       },
       "tkfkd dkssud ",
       {},
       "사랑 안녕 "},
  };
  for (const LookBack& c : cases) {
    Session session(test::fixture_detector(c.models));
    c.setup(session);
    Document document(session);
    document.type(c.keys);
    // The pairs are checked besides the final text, because an unneeded or repeated rewrite could
    // leave the same text behind.
    EXPECT_EQ(document.lookbacks(), c.pairs) << c.name;
    EXPECT_EQ(document.text(), c.text) << c.name;
  }
}

// The stored choice says tkfkd is English (korean is false). A reading the user has taught
// outranks the hint from the following Korean word, so the walk ends there.
TEST(Session, LookBackStopsAtALearnedWord) {
  auto preferences = std::make_shared<prefs::WordPreferences>();
  preferences->remember("tkfkd", "tkfkd", false, "");
  Session session(test::fixture_detector({}, preferences));
  session.set_lookback(true);
  Document document(session);
  document.type("tkfkd dkssud ");
  EXPECT_TRUE(document.lookbacks().empty());
}

// After the rewrite, recent() must hold 사랑, the text now in the document, and not the tkfkd that
// was first committed. A later look-back quotes this text as its old part, and a stale copy would
// no longer match what stands before the caret.
TEST(Session, LookBackKeepsTheRewrittenText) {
  Session session(test::fixture_detector());
  session.set_lookback(true);
  Document document(session);
  document.type("tkfkd dkssud ");
  ASSERT_EQ(session.recent().size(), 2u);
  EXPECT_EQ(session.recent()[0].text, "사랑");
  EXPECT_TRUE(session.recent()[0].korean);
}

// Two documents share one session, as when the caret moves without the session knowing. The second
// is empty, so "tkfkd 안녕 " is not found at its end: the document keeps just 안녕 and calls
// forget_recent(). The look-back was still returned, hence the one recorded pair.
TEST(Session, LookBackTextMissingForgetsRecentWords) {
  Session session(test::fixture_detector());
  session.set_lookback(true);
  Document first(session);
  first.type("tkfkd ");
  Document elsewhere(session);  // the text before the caret is not what the session committed
  elsewhere.type("dkssud ");
  EXPECT_EQ(elsewhere.lookbacks().size(), 1u);
  EXPECT_EQ(elsewhere.text(), "안녕 ");
  EXPECT_TRUE(session.recent().empty());
}

// Whole sentences on the shipped tables, typed as 2-set keys with the look-back on: the settled line.
TEST(Session, EverydaySentencesOnTheShippedTables) {
  // Static, so the shipped tables are loaded once and shared by all sentences; each sentence still
  // gets its own session and line state.
  static const auto shipped = std::make_shared<detector::Detector>(detector::Detector::new_("/Users/guest"));
  const std::pair<const char*, const char*> cases[] = {
      {"안녕 to be", "안녕 to be"},
      {"한글 go home", "한글 go home"},
      {"so I", "so I"},
      {"so I think", "so I think"},
      // Everyday words at the start, inside and at the end of a Korean sentence.
      {"새 책을 샀어", "새 책을 샀어"},
      {"오늘 새 책 샀어", "오늘 새 책 샀어"},
      {"그거 새", "그거 새"},
      {"그냥 집에 있어", "그냥 집에 있어"},
      {"나는 그냥 잤어", "나는 그냥 잤어"},
      {"오늘은 그냥", "오늘은 그냥"},
      {"뭐 먹을래", "뭐 먹을래"},
      {"오늘 뭐 먹지", "오늘 뭐 먹지"},
      {"이게 뭐", "이게 뭐"},
      {"책 읽자", "책 읽자"},
      {"오늘 책 읽었어", "오늘 책 읽었어"},
      {"이건 내 책", "이건 내 책"},
      {"지금 해 볼게", "지금 해 볼게"},
      {"이번엔 내가 해", "이번엔 내가 해"},
      // A one-syllable word first on a line is shown as typed; the next Korean word turns it back.
      {"그 사람 누구야", "그 사람 누구야"},
      {"그 책 재미있어", "그 책 재미있어"},
      {"면 요리를 좋아해요", "면 요리를 좋아해요"},
      {"좀 더 기다려 줘", "좀 더 기다려 줘"},
      // Short English words after Korean read as Hangul until the English word after them comes.
      {"오늘 to do 리스트 정리했어", "오늘 to do 리스트 정리했어"},
      {"이거 so cool 하다", "이거 so cool 하다"},
  };
  for (const auto& [sentence, settled] : cases) {
    Session session(shipped);
    session.set_lookback(true);
    Document document(session);
    // to_keys() turns the Hangul into 2-set keys, so 안녕 is typed as dkssud. The added Space
    // commits the last word and lets it look back as well, which is why the expected text ends
    // with a blank too.
    document.type(hangul::to_keys(sentence) + " ");
    EXPECT_EQ(document.text(), std::string(settled) + " ") << sentence;
  }
}

// The limit is inclusive: 300 is accepted and 301 refused with all other arguments equal. The last
// two calls use 10, well within the limit, so their refusal comes from the second argument being
// true and the last one being false.
TEST(Focus, CanCapture) {
  EXPECT_TRUE(focus::can_capture(true, false, true, false, true, 300, true));
  EXPECT_FALSE(focus::can_capture(true, false, true, false, true, 301, true));
  EXPECT_FALSE(focus::can_capture(true, true, true, false, true, 10, true));
  EXPECT_FALSE(focus::can_capture(true, false, true, false, true, 10, false));
}

}  // namespace
}  // namespace gareum::session
