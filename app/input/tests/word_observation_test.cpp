// The observation of one word: what it emits for typed, erased, switched and committed words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/word_observation.h"

namespace gareum::app {
namespace {

using Action = AdaptiveWordObservation::Action;

// Feeds key sequences to AdaptiveWordObservation and compares the evidence it emits. Each key is a
// pair of calls in fixed order: prepare() with the key and the state before it, then displayed()
// with what the engine showed or committed. Evidence appears when a word is committed: metrics for
// flips, retypes and hand choices, preceded by the keys and the word when a hand choice qualifies.
// Typist keeps the composing state between keys and collects the results; the last test checks the
// static rules for keys and words directly.
AdaptiveEvidence metrics(std::int64_t flips, std::int64_t retypes, std::int64_t manual) {
  return AdaptiveEvidence::metrics(1, flips, retypes, manual);
}

AdaptiveEvidence choice(std::string keys, std::string word) {
  return AdaptiveEvidence::manualChoice(std::move(keys), std::move(word));
}

// Drives an observation as the key-handling core does, one key at a time.
class Typist {
 public:
  // One key with the marked text the engine shows after it.
  void key(Action action,
           std::string_view key,
           std::string_view marked,
           bool korean = true,
           bool reserved = false) {
    // `composing_` still describes the state before this key here. It may change only after
    // displayed(), or the first letter of a word would look like a continuation.
    observation.prepare(action, key, composing_, true, reserved);
    observation.displayed(marked, "", korean, true, false);
    composing_ = !marked.empty();
  }
  void letters(std::string_view keys, bool reserved = false) {
    for (char letter : keys) {
      // The marked text matters only in being non-empty, which keeps the composition going. The
      // language stays Korean, so these letters add no flips.
      key(Action::text, std::string(1, letter), "…", true, reserved);
      // Only the first letter carries the reserved flag, yet the whole word counts as chosen by
      // hand.
      reserved = false;
    }
  }
  // An emptied composition sets `composing_` to false, so the next key arrives as if no
  // composition were open.
  void backspace(bool emptied = false) { key(Action::backspace, "", emptied ? "" : "…"); }
  void commit(std::string_view committed, bool verified = true) {
    observation.prepare(Action::boundary, " ", composing_, true, false);
    observation.displayed("", committed, true, true, verified);
    composing_ = false;
  }

  // Declared before `observation`, so the list exists before the callback that fills it. The
  // callback holds `this`, so a Typist must stay where it was made.
  std::vector<AdaptiveEvidence> emitted;
  AdaptiveWordObservation observation{
      [this](const AdaptiveEvidence& evidence) { emitted.push_back(evidence); }};

 private:
  bool composing_ = false;
};

TEST(WordObservation, AWordChosenByHandGivesItsChoiceBeforeItsMetrics) {
  Typist reserved;
  reserved.letters("dkssud", true);
  EXPECT_TRUE(reserved.observation.needsCommitVerification());
  EXPECT_TRUE(reserved.observation.matchesKeys("dkssud"));
  reserved.commit("안녕 ");
  // The committed text was "안녕 " with a space, but the choice holds the word without it. The order
  // matters too: choice first, then metrics.
  EXPECT_EQ(reserved.emitted, (std::vector{choice("dkssud", "안녕"), metrics(0, 0, 1)}));

  Typist switched;
  switched.letters("dkssud");
  // Choosing by hand after the letters counts just as the reserved first letter does.
  switched.key(Action::manual, "", "안녕");
  switched.commit("안녕");
  EXPECT_EQ(switched.emitted, (std::vector{choice("dkssud", "안녕"), metrics(0, 0, 1)}));

  Typist plain;
  plain.letters("dkssud");
  EXPECT_FALSE(plain.observation.needsCommitVerification());
  plain.commit("안녕");
  EXPECT_EQ(plain.emitted, (std::vector{metrics(0, 0, 0)}));
}

TEST(WordObservation, ThingsThatKeepAManualWordFromBeingAChoice) {
  struct Case {
    const char* name;
    void (*type)(Typist&);
    std::vector<AdaptiveEvidence> emitted;
  };
  // In most rows the hand choice still counts in the metrics and only the choice evidence is
  // missing. The semicolon and the backspace also clear the hand choice, so the last number is 0,
  // and the escape leaves nothing to emit.
  const Case cases[] = {
      {"a digit key",
       [](Typist& t) {
         // The digit goes into the word but is no letter key, so the keys can no longer stand for
         // the word.
         t.letters("dk", true);
         t.key(Action::text, "1", "아1");
         t.commit("아1");
       },
       {metrics(0, 0, 1)}},
      {"a 65th letter",
       [](Typist& t) {
         // 65 letters are one more than a choice's keys may have.
         t.letters(std::string(65, 'a'), true);
         t.commit(std::string(65, 'a'));
       },
       {metrics(0, 0, 1)}},
      {"an unverified commit",
       [](Typist& t) {
         t.letters("rk", true);
         t.commit("가", false);
       },
       {metrics(0, 0, 1)}},
      {"a commit of white space",
       [](Typist& t) {
         t.letters("rk", true);
         t.commit(" \n");
       },
       {metrics(0, 0, 1)}},
      {"a commit that is no valid word",
       [](Typist& t) {
         // The commit is verified, but a single Latin letter is not a valid word.
         t.letters("a", true);
         t.commit("a");
       },
       {metrics(0, 0, 1)}},
      {"a semicolon that went into the text",
       [](Typist& t) {
         t.letters("rk", true);
         t.key(Action::semicolon, ";", "가;");
         t.commit("가;");
       },
       {metrics(0, 0, 0)}},
      {"a backspace clears the hand choice too",
       [](Typist& t) {
         // One deletion followed by typing gives the single retype. The later "k" does not bring
         // the hand choice back.
         t.letters("rkr", true);
         t.backspace();
         t.letters("k");
         t.commit("가가");
       },
       {metrics(0, 1, 0)}},
      {"an escape drops the word",
       [](Typist& t) {
         t.letters("rk", true);
         // The commit that follows finds no word, so not even metrics are emitted.
         t.key(Action::cancel, "", "");
         t.commit("가");
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Typist typist;
    c.type(typist);
    EXPECT_EQ(typist.emitted, c.emitted);
  }
}

TEST(WordObservation, RetypesCountEachDeletionRunFollowedByTyping) {
  Typist twice;
  // Two backspaces in a row followed by "sk" are one retype; one more backspace followed by "k" is
  // the second. Counting each backspace would give three.
  twice.letters("rksk");
  twice.backspace();
  twice.backspace();
  twice.letters("sk");
  EXPECT_FALSE(twice.observation.matchesKeys(""));  // not lexical any more
  twice.backspace();
  twice.letters("k");
  twice.commit("가나");
  EXPECT_EQ(twice.emitted, (std::vector{metrics(0, 2, 0)}));

  // Erasing the whole word ends its composition, yet typing again goes on with the same word.
  Typist erased;
  erased.letters("rk");
  erased.backspace();
  // The marked text is empty after this, so "sk" starts with no open composition. The retype is
  // still counted, which shows the word was not ended.
  erased.backspace(true);
  erased.letters("sk");
  erased.commit("나");
  EXPECT_EQ(erased.emitted, (std::vector{metrics(0, 1, 0)}));
}

TEST(WordObservation, FlipsCountChangesOfTheShownLanguageOnLetterKeys) {
  Typist typist;
  // The shown language goes Korean, Latin, Korean: two flips. The hand choice then shows Latin
  // without counting, so the later "y", also Latin, is no change either.
  typist.key(Action::text, "g", "ㅎ", true);
  typist.key(Action::text, "k", "ha", false);
  typist.key(Action::text, "s", "한", true);
  typist.key(Action::manual, "", "hans", false);  // chosen by hand: no flip
  // This key shows nothing, so its Korean flag must be ignored; otherwise both it and "y" would
  // add a flip. The key itself is kept, hence the "x" in "gksxy".
  typist.observation.prepare(Action::text, "x", true, true, false);
  typist.observation.displayed("", "", true, true, false);  // nothing shown: nothing changes
  typist.key(Action::text, "y", "hansy", false);
  typist.commit("hansxy");
  EXPECT_EQ(typist.emitted, (std::vector{choice("gksxy", "hansxy"), metrics(2, 0, 1)}));

  Typist failed;
  failed.letters("rk");
  // The commit is verified, but the engine's action was not applied normally, so the metrics are
  // dropped along with any choice.
  failed.observation.prepare(Action::boundary, " ", true, true, false);
  failed.observation.displayed("", "가 ", true, false, true);  // not applied normally: dropped
  EXPECT_TRUE(failed.emitted.empty());

  Typist disallowed;
  disallowed.letters("rk");
  // Here prepare() is told that observing is not allowed, and the whole word is dropped even
  // though the commit after it looks normal.
  disallowed.observation.prepare(Action::text, "r", true, false, false);
  disallowed.observation.displayed("", "각 ", true, true, true);
  EXPECT_TRUE(disallowed.emitted.empty());
}

TEST(WordObservation, ValidChoicesAreLettersAndSyllablesOnly) {
  struct Case {
    const char* keys;
    std::string word;
    bool valid;
  };
  // One Hangul syllable is enough, but a Latin word needs at least two letters and may have at
  // most 24. A lone jamo is refused even next to a full syllable. The last row is "가" cut after
  // two of its three UTF-8 bytes.
  const Case cases[] = {
      {"r", "가", true},
      {"a", "a", false},
      {"ab", "ab", true},
      {"dkssud", "안녕", true},
      {"Gareum", "Gareum", true},
      {"ab", std::string(24, 'a'), true},
      {"ab", std::string(25, 'a'), false},
      {"r", "ㄱ", false},
      {"rk", "가ㄱ", false},
      {"", "가", false},
      {"a1", "가", false},
      {"ab", "a b", false},
      {"ab", "ab1", false},
      {"ab", "é", false},
      {"ab", "", false},
      {"ab", "\xEA\xB0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdaptiveWordObservation::valid(c.keys, c.word), c.valid) << c.keys << " | " << c.word;
  // The keys may have up to 64 letters, a limit separate from the word's own.
  EXPECT_TRUE(AdaptiveWordObservation::valid(std::string(64, 'a'), "가"));
  EXPECT_FALSE(AdaptiveWordObservation::valid(std::string(65, 'a'), "가"));
  // The counter is an int so that it can reach 256; an unsigned char would wrap to 0 and the loop
  // would not end.
  for (int byte = 0; byte < 256; ++byte) {
    bool ascii = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    EXPECT_EQ(AdaptiveWordObservation::letter(static_cast<unsigned char>(byte)), ascii) << byte;
  }
}

}  // namespace
}  // namespace gareum::app
