// Typing through the engine: key results, key translation, mode and layout changes, and injected faults.
#include <gtest/gtest.h>

#include <functional>

#include "engine_driver.h"
#include "hangul.h"

namespace gareum::engine {
namespace {

using test::EngineHome;
using test::press;
using test::type;

// Types Latin keys into an engine opened from a fresh EngineHome and checks both the returned
// KeyResult and the engine's own state. Letters gather in a marked word until a space, a mode or
// layout change, a pause or an explicit call commits it, and later calls can then reopen or swap
// that word. The fault tests arm one failure and check that the raw keys come back as the commit.
// The last test needs no engine: it builds session responses by hand and converts them with
// to_key_result.
TEST(EngineTyping, ComposesWordsAndCommitsThemAtSpace) {
  EngineHome home;
  auto engine = home.open();

  // On the two-set layout d, k, s, s, u, d are ㅇ, ㅏ, ㄴ, ㄴ, ㅕ, ㅇ, which compose to 안녕. The word is
  // only marked so far, and the raw keys stay available as the alternative.
  KeyResult shown = type(*engine, "dkssud");
  EXPECT_EQ(shown.commit, "");
  EXPECT_EQ(shown.marked, "안녕");
  EXPECT_TRUE(shown.handled);
  EXPECT_TRUE(shown.korean);
  EXPECT_EQ(shown.alternative, "dkssud");
  EXPECT_FALSE(shown.confidence.empty());
  EXPECT_FALSE(shown.failed);
  EXPECT_TRUE(engine->is_composing());

  // The space arrives inside the commit and the key counts as handled, so a host that also
  // inserted it would double the space.
  KeyResult space = press(*engine, ' ');
  EXPECT_EQ(space.commit, "안녕 ");
  EXPECT_EQ(space.marked, "");
  EXPECT_TRUE(space.handled);
  EXPECT_FALSE(engine->is_composing());

  EXPECT_EQ(test::committed(*engine, "hello "), "hello ");
}

TEST(EngineTyping, WordsWithoutDecisionCarryNoDecisionFields) {
  EngineHome home;
  auto engine = home.open();
  engine->set_mode(InputMode::korean);
  KeyResult result = type(*engine, "rk");
  EXPECT_EQ(result.marked, "가");
  // The fields are compared by position. Only handled is true: korean stays false although the
  // marked text is Hangul, because it belongs to the decision and a fixed mode makes none.
  EXPECT_EQ(result, (KeyResult{"", "가", true, "", false, "", "", "", false, false, false, "", ""}));
}

TEST(EngineTyping, TextKeysReachTheSessionAsCharactersOnlyWhenPrintableAscii) {
  struct Case {
    std::string raw;
    std::string key;
    bool character;
  };
  // A character needs both texts to be a single one from ! to ~, the two ends of the accepted
  // range. Space and 0x7f lie just outside it, é is not ASCII, and "ab" is too long.
  const Case cases[] = {
      {"a", "a", true},  {"!", "!", true},  {"~", "~", true}, {"ab", "a", false}, {"a", "", false},
      {" ", " ", false}, {"é", "e", false}, {"", "", false},  {"a", "é", false},  {"\x7f", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("raw \"" + c.raw + "\" key \"" + c.key + "\"");
    // A new engine for each row keeps a word left by one case from changing the next.
    EngineHome home;
    auto engine = home.open();
    type(*engine, "r");
    // A character joins the word in progress; Other ends it and goes on to the document.
    KeyResult result = engine->handle(KeyKind::text, c.raw, c.key);
    EXPECT_EQ(engine->is_composing(), c.character);
    EXPECT_EQ(result.handled, c.character);
  }
}

TEST(EngineTyping, ModeAndLayoutChangeWhatTheNextKeysDo) {
  EngineHome home;
  auto engine = home.open();

  engine->set_mode(InputMode::english);
  EXPECT_EQ(engine->mode(), InputMode::english);
  // In English mode even a key that has a Hangul letter is left to the host, and no word is
  // started.
  KeyResult english = press(*engine, 'r');
  EXPECT_FALSE(english.handled);
  EXPECT_FALSE(engine->is_composing());

  engine->set_mode(InputMode::korean);
  EXPECT_EQ(type(*engine, "gksrmf").marked, "한글");
  // Changing the layout in the middle of a word commits what the old layout composed, so the
  // caller has to deliver this result or the word is lost.
  KeyResult switched = engine->set_keyboard(KeyboardKind::sebeolsik390);
  EXPECT_EQ(switched.commit, "한글");
  EXPECT_EQ(engine->keyboard(), KeyboardKind::sebeolsik390);
  // The same keys stand for other letters on this layout, so the expected text is taken from the
  // composer.
  EXPECT_EQ(type(*engine, "kf").marked, hangul::compose_layout(KeyboardKind::sebeolsik390, "kf"));
}

TEST(EngineTyping, PauseCommitsTheWordAndPassesKeysThrough) {
  EngineHome home;
  auto engine = home.open();
  type(*engine, "gksr");
  KeyResult paused = engine->set_paused(true);
  // A second engine with the same keys supplies the expected commit, so the test holds whichever
  // language is decided for "gksr". The check for a non-empty commit below rules out two empty
  // results passing as equal.
  auto other = home.open();
  type(*other, "gksr");
  EXPECT_EQ(paused.commit, other->commit_pending().commit);
  EXPECT_FALSE(paused.commit.empty());
  EXPECT_FALSE(engine->is_composing());
  EXPECT_TRUE(engine->paused());

  KeyResult key = press(*engine, 'r');
  EXPECT_FALSE(key.handled);
  EXPECT_EQ(key.commit, "");
  // The pause has just committed a word, yet a paused engine does not offer it for reopening.
  EXPECT_FALSE(engine->reopen_ready());

  engine->set_paused(false);
  EXPECT_TRUE(press(*engine, 'r').handled);
}

TEST(EngineTyping, HybridSideOnlyInAutomaticModeOnTheTwoSetLayout) {
  EngineHome home;
  auto engine = home.open();
  EXPECT_EQ(engine->hybrid_korean(), std::nullopt);
  engine->set_switch_kind(SwitchKind::hybrid);
  EXPECT_EQ(engine->hybrid_korean(), true);
  engine->set_keyboard(KeyboardKind::sebeolsik390);
  EXPECT_EQ(engine->hybrid_korean(), std::nullopt);
  // The two-set layout is restored first, so that the empty answer below is due to the mode and
  // not to the layout.
  engine->set_keyboard(KeyboardKind::dubeolsik);
  engine->set_mode(InputMode::korean);
  EXPECT_EQ(engine->hybrid_korean(), std::nullopt);
}

TEST(EngineTyping, ReopensAndTakesBackTheLastSpace) {
  EngineHome home;
  auto engine = home.open();
  type(*engine, "dkssud");
  // A word still being composed cannot be reopened; the space that commits it makes it ready.
  EXPECT_FALSE(engine->reopen_ready());
  press(*engine, ' ');
  EXPECT_TRUE(engine->reopen_ready());
  KeyResult reopened = engine->reopen_word();
  EXPECT_TRUE(reopened.handled);
  EXPECT_EQ(reopened.marked, "안녕");
  EXPECT_TRUE(engine->is_composing());

  // The reopened word is committed a second time, and a semicolon follows before the space is
  // undone. Undoing makes 안녕 the marked word again.
  press(*engine, ' ');
  press(*engine, ';');
  EXPECT_TRUE(engine->space_undo_ready());
  KeyResult undone = engine->undo_space();
  EXPECT_TRUE(undone.handled);
  EXPECT_EQ(undone.marked, "안녕");

  engine->cancel();
  EXPECT_FALSE(engine->is_composing());
  // After the cancel there is nothing to take back, so the call answers a default KeyResult, which
  // is neither handled nor failed.
  KeyResult nothing = engine->undo_space();
  EXPECT_EQ(nothing, KeyResult{});
}

TEST(EngineTyping, ReconversionSwapsTheLastWordAndRemembersTheChoice) {
  EngineHome home;
  auto engine = home.open();
  type(*engine, "dkssud ");
  std::optional<Reconversion> swap = engine->reconversion();
  ASSERT_TRUE(swap);
  // Both the old and the new text include the trailing space, so replacing one with the other
  // keeps the spacing.
  EXPECT_EQ(*swap, (Reconversion{"안녕 ", "dkssud "}));

  KeyResult reconverted = engine->reconvert();
  EXPECT_TRUE(reconverted.handled);
  EXPECT_TRUE(reconverted.learned);
  EXPECT_GT(engine->learned_count(), 0u);

  engine->forget_reconversion();
  EXPECT_EQ(engine->reconversion(), std::nullopt);
}

TEST(EngineTyping, SwitchKeyReservesTheNextWordsLanguage) {
  EngineHome home;
  auto engine = home.open();
  EXPECT_TRUE(press(*engine, '^').handled);
  // The reservation is optional: a value names the reserved side, and none means that nothing is
  // reserved.
  EXPECT_EQ(engine->reserved(), true);
  engine->clear_reservation();
  EXPECT_EQ(engine->reserved(), std::nullopt);
}

TEST(EngineTyping, CommitPendingAndContextDecodingCommitTheWord) {
  EngineHome home;
  auto engine = home.open();
  type(*engine, "dkssud");
  EXPECT_EQ(engine->commit_pending().commit, "안녕");
  EXPECT_FALSE(engine->is_composing());

  EXPECT_TRUE(engine->context_decoding());
  type(*engine, "dkssud");
  // Context decoding starts switched on, and changing it during a word commits that word just as
  // commit_pending does.
  EXPECT_EQ(engine->set_context_decoding(false).commit, "안녕");
  EXPECT_FALSE(engine->context_decoding());
  EXPECT_FALSE(engine->is_composing());
}

TEST(EngineTyping, InjectedFaultPassesThePendingKeysThrough) {
  EngineHome home;
  auto engine = home.open();
  type(*engine, "rk");
  engine->fail_next_call_for_testing();
  EXPECT_EQ(engine->mode(), InputMode::auto_);  // not a guarded call: the fault stays armed

  KeyResult failed = press(*engine, 'd');
  // The commit is the raw "rk", not 가, and leaves out the d that failed. Since handled is false
  // the host inserts that d itself, and the document reads "rkd" with no key lost.
  EXPECT_EQ(failed, (KeyResult{"rk", "", false, "", false, "", "", "", false, false, true, "", ""}));
  EXPECT_FALSE(engine->is_composing());
  EXPECT_EQ(engine->reserved(), std::nullopt);
  EXPECT_EQ(engine->reconversion(), std::nullopt);

  KeyResult next = press(*engine, 'd');
  EXPECT_FALSE(next.failed);
  EXPECT_TRUE(next.handled);
  // The d pressed after the fault began a new word, so these keys complete "dkssud" and nothing of
  // the failed word is mixed in.
  EXPECT_EQ(test::committed(*engine, "kssud "), "안녕 ");
}

TEST(EngineTyping, EveryGuardedOperationTurnsAFaultIntoAFailedResult) {
  using Operation = std::function<KeyResult(Engine&)>;
  const std::pair<const char*, Operation> operations[] = {
      {"handle", [](Engine& e) { return press(e, 'a'); }},
      {"commit_pending", [](Engine& e) { return e.commit_pending(); }},
      {"set_mode", [](Engine& e) { return e.set_mode(InputMode::english); }},
      {"set_keyboard", [](Engine& e) { return e.set_keyboard(KeyboardKind::sebeolsikFinal); }},
      {"set_paused", [](Engine& e) { return e.set_paused(true); }},
      {"set_context_decoding", [](Engine& e) { return e.set_context_decoding(false); }},
      {"reconvert", [](Engine& e) { return e.reconvert(); }},
      {"reopen_word", [](Engine& e) { return e.reopen_word(); }},
      {"undo_space", [](Engine& e) { return e.undo_space(); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    EngineHome home;
    auto engine = home.open();
    // A word in progress gives every operation pending keys to hand back, even reconvert,
    // reopen_word and undo_space, which have no committed word to act on here.
    type(*engine, "gks");
    engine->fail_next_call_for_testing();
    KeyResult result = operation(*engine);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.commit, "gks");
    EXPECT_FALSE(result.handled);
    EXPECT_FALSE(engine->is_composing());
    // Nothing the operation would have changed did change.
    EXPECT_EQ(engine->mode(), InputMode::auto_);
    EXPECT_EQ(engine->keyboard(), KeyboardKind::dubeolsik);
    EXPECT_FALSE(engine->paused());
    EXPECT_TRUE(engine->context_decoding());
    // The fault is spent: the same operation now runs.
    EXPECT_FALSE(operation(*engine).failed);
  }
}

TEST(EngineTyping, ResponsesBecomeKeyResults) {
  using detector::Confidence;
  struct Case {
    Confidence confidence;
    std::string reason;
    std::string label;
    std::string name;
  };
  // A Personal decision takes its label from the reason: one that starts with "앞 단어" gives 문맥 학습,
  // and "앞 단", one syllable short, falls back to 개인 학습. Known and Explicit carry no label.
  const Case cases[] = {
      {Confidence::Uncertain, "영문 통계", "확인 필요", "Uncertain"},
      {Confidence::Pattern, "음절 통계", "음절 추정", "Pattern"},
      {Confidence::Known, "자주 쓰는 한국어", "", "Known"},
      {Confidence::Personal, "앞 단어 뒤 학습", "문맥 학습", "Personal"},
      {Confidence::Personal, "앞 단어", "문맥 학습", "Personal"},
      {Confidence::Personal, "앞 단", "개인 학습", "Personal"},
      {Confidence::Personal, "개인 학습", "개인 학습", "Personal"},
      {Confidence::Explicit, "직접 선택", "", "Explicit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    session::Response response;
    response.commit = "a ";
    response.marked = "한";
    response.handled = true;
    response.learned = true;
    response.decision = detector::Decision("한", "gks", true, c.reason, c.confidence);
    response.lookback = session::Reconversion{"old", "new"};
    // The fifth value is true only for Uncertain, and the lookback pair is spread over the last
    // two fields.
    KeyResult expected{"a ",     "한",    true,   "gks", c.confidence == Confidence::Uncertain,
                       c.reason, c.label, c.name, true,  true,
                       false,    "old",   "new"};
    EXPECT_EQ(to_key_result(response), expected);
  }

  // With neither a decision nor a lookback, the fields that come from them stay empty or false.
  session::Response plain;
  plain.commit = "x";
  plain.handled = true;
  EXPECT_EQ(to_key_result(plain),
            (KeyResult{"x", "", true, "", false, "", "", "", false, false, false, "", ""}));
}

}  // namespace
}  // namespace gareum::engine
