// The composition buffer: editing, context, learning at commit and the reading of the word in progress.
#include "composition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "prefs.h"
#include "session_fixture.h"

namespace gareum::composition {
namespace {

using detector::Confidence;

// Types keys into a Composition, changes its choice, lists or context, and checks current(), which
// decides between the typed letters and the Hangul the same keys give. A semicolon flips that
// decision and force sets it outright. accept_commit ends the word: it stores the choice in the
// preferences shared with the detector and makes the committed text the context for the next word.
// snapshot and restore bring a word back, together with the knowledge of whether it has already
// taught something.
void type(Composition& composition, std::string_view keys) {
  for (char c : keys)
    composition.append(c, c);
}

// Learning tests pass a detector built around their own preferences, so that they can look into
// the store after a commit.
Composition word(std::string_view keys,
                 std::shared_ptr<detector::Detector> detector = test::fixture_detector()) {
  Composition composition(std::move(detector));
  type(composition, keys);
  return composition;
}

// After a flip, backspace undoes the flip and deletes no key: all six keys stay and the choice
// returns to unset, not to a forced Korean.
TEST(Composition, BackspaceAfterAFlipRestoresTheChoice) {
  Composition composition = word("gksrmf");
  composition.semicolon();
  EXPECT_EQ(composition.current().text, "gksrmf");
  EXPECT_EQ(composition.forced(), false);
  composition.backspace();
  EXPECT_EQ(composition.raw(), "gksrmf");
  EXPECT_EQ(composition.forced(), std::nullopt);
  EXPECT_EQ(composition.current().text, "한글");
}

// Typing the semicolon twice is how the character itself gets in after a word that could flip. The
// first flip is taken back completely, so the choice is unset again and only the key is added.
TEST(Composition, SecondSemicolonRestoresAndTypesItself) {
  Composition composition = word("gksrmf");
  composition.semicolon();
  composition.semicolon();
  EXPECT_EQ(composition.raw(), "gksrmf;");
  EXPECT_EQ(composition.forced(), std::nullopt);
  EXPECT_FALSE(composition.flip_mark());
}

TEST(Composition, SemicolonWithNothingToFlipTypesItself) {
  Composition composition = word("12");
  // Digits compose to themselves, so both readings are equal and a flip would show nothing. The
  // semicolon then counts as an ordinary key, as it does in an empty composition.
  ASSERT_EQ(composition.current().text, composition.current().alternative);
  composition.semicolon();
  EXPECT_EQ(composition.raw(), "12;");
  EXPECT_EQ(composition.forced(), std::nullopt);
  Composition empty(test::fixture_detector());
  empty.semicolon();
  EXPECT_EQ(empty.raw(), ";");
}

// The choice belongs to the word. If it outlived the last key, the next word would start out
// forced to Korean.
TEST(Composition, BackspaceEmptyingTheWordClearsTheChoice) {
  Composition composition = word("r");
  composition.force(true);
  composition.backspace();
  EXPECT_TRUE(composition.empty());
  EXPECT_EQ(composition.forced(), std::nullopt);
}

TEST(Composition, BackspaceRestoresTheReadingOfTheKeyBefore) {
  Composition composition = word("gksrmf");
  composition.current();
  ASSERT_EQ(composition.last_reading(), true);
  composition.set_caret_language(std::nullopt);  // forgets the readings so far
  // Records the reading for six keys again after the reset. No reading was ever taken at five
  // keys, so the first backspace below finds true and the second finds nothing.
  composition.current();
  composition.append('d', 'd');
  composition.current();
  composition.backspace();
  EXPECT_EQ(composition.last_reading(), true);
  composition.backspace();
  EXPECT_EQ(composition.last_reading(), std::nullopt);
}

// The tail is the run of Hangul that touches the caret, cut to its last 16 syllables: the first
// case has 20 and loses four. A space at the caret leaves no tail. Two syllables, or a mix of both
// scripts, give no language.
TEST(Composition, CaretText) {
  struct Case {
    std::string text;
    std::string tail;
    std::optional<bool> language;
  } cases[] = {
      {"가나다라마바사아자차카타파하거너더러머버", "마바사아자차카타파하거너더러머버", true},
      {"안녕 ", "", std::nullopt},
      {"hello 안녕", "안녕", std::nullopt},
      {"this is english text", "", false},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    Composition composition(test::fixture_detector());
    composition.set_caret_text(c.text);
    EXPECT_EQ(composition.caret_tail(), c.tail) << c.text;
    EXPECT_EQ(composition.caret_language(), c.language) << c.text;
  }
}

// Only a word followed by a space becomes context. Mixed text and digits still give a context key
// but no previous language. The number settings are filled in first so that the test can see
// reset_context clear them.
TEST(Composition, ContextAfterACommit) {
  struct Case {
    std::string committed;
    bool with_space;
    std::optional<bool> previous;
  } cases[] = {
      {"한글", true, true},        {"hello", true, false},        {"한글abc", true, std::nullopt},
      {"123", true, std::nullopt}, {"한글", false, std::nullopt},
  };
  for (const Case& c : cases) {
    Composition composition(test::fixture_detector());
    composition.set_number_before("3");
    composition.set_spaced_number(true);
    composition.reset_context(c.committed, c.with_space);
    EXPECT_EQ(composition.previous_language(), c.previous) << c.committed;
    EXPECT_EQ(composition.context(), c.with_space ? prefs::context_key(c.committed) : "") << c.committed;
    EXPECT_EQ(composition.number_before(), "");
    EXPECT_FALSE(composition.spaced_number());
  }
}

// clear drops what belongs to the word: keys, choice and caret text. The line, the baseline and
// strict protection hold across words and must survive it.
TEST(Composition, ClearKeepsLineSettingsAndBaseline) {
  Composition composition = word("gks");
  Line line{true, true, false, true};
  composition.set_line(line);
  composition.set_baseline(false);
  composition.set_strict(true);
  composition.force(true);
  composition.set_caret_text("안녕");
  composition.clear();
  EXPECT_TRUE(composition.empty());
  EXPECT_EQ(composition.forced(), std::nullopt);
  EXPECT_EQ(composition.caret_tail(), "");
  EXPECT_EQ(composition.line(), line);
  EXPECT_EQ(composition.baseline(), false);
  EXPECT_TRUE(composition.strict());
}

// The keys gksrmf already read as 한글, so forcing Korean changes nothing. With the replay check on,
// such a choice is not stored and selection is false; with it off, one entry is stored.
TEST(Composition, ForcedChoiceEqualToTheAutomaticOneIsNotLearnedInASession) {
  for (bool replay_check : {false, true}) {
    auto preferences = std::make_shared<prefs::WordPreferences>();
    Composition composition = word("gksrmf", test::fixture_detector({}, preferences));
    composition.set_replay_check(replay_check);
    composition.force(true);
    Accepted accepted = composition.accept_commit(true);
    EXPECT_EQ(accepted.selection, !replay_check);
    EXPECT_EQ(preferences->count(), replay_check ? 0u : 1u);
  }
}

// The English choice differs from the automatic reading, so it passes the replay check. The second
// call must return false, or one choice would be counted twice. found is checked as well, because
// korean being false does not by itself show that an entry exists.
TEST(Composition, SelectionIsOfferedOnce) {
  auto preferences = std::make_shared<prefs::WordPreferences>();
  Composition composition = word("gksrmf", test::fixture_detector({}, preferences));
  composition.set_replay_check(true);
  composition.force(false);
  EXPECT_TRUE(composition.confirm_selection());
  EXPECT_FALSE(composition.confirm_selection());
  EXPECT_EQ(preferences->try_get("gksrmf", "gksrmf", "").korean, false);
  EXPECT_TRUE(preferences->try_get("gksrmf", "gksrmf", "").found);
}

// A word committed with an English choice, and its snapshot marked as having taught it.
struct Learned {
  // Must stay declared before composition, whose initializer uses it; members are initialized in
  // the order of declaration.
  std::shared_ptr<prefs::WordPreferences> preferences = std::make_shared<prefs::WordPreferences>();
  Composition composition = word("gksrmf", test::fixture_detector({}, preferences));
  Snapshot snapshot;

  Learned() {
    composition.force(false);
    // Taken before the commit, which empties the composition. A snapshot does not mark itself as
    // learned, so the flag is set by hand below.
    snapshot = composition.snapshot();
    EXPECT_TRUE(composition.accept_commit(true).selection);
    snapshot.learned = true;
  }
};

// Committing a restored word again with the same choice must not teach it a second time or take
// the entry back; held reports that the earlier learning stands.
TEST(Composition, RestoredLearnedWordKeepsItsLearningWithTheSameChoice) {
  Learned learned;
  learned.composition.restore(learned.snapshot);
  EXPECT_EQ(learned.composition.forced(), false);
  Accepted same = learned.composition.accept_commit(true);
  EXPECT_TRUE(same.held);
  EXPECT_FALSE(same.unlearned);
  EXPECT_FALSE(learned.preferences->try_get("gksrmf", "gksrmf", "").korean);
}

// Changing the choice makes one commit do two things: withdraw the English entry and store the
// Korean one. That is why unlearned and selection are both set here.
TEST(Composition, RestoredLearnedWordWithdrawsItsLearningWhenChoiceChanges) {
  Learned learned;
  learned.composition.restore(learned.snapshot);
  learned.composition.force(true);
  Accepted other = learned.composition.accept_commit(true);
  EXPECT_TRUE(other.unlearned);
  EXPECT_TRUE(other.selection);
  EXPECT_FALSE(other.held);
  // Only the Korean choice is left: the English one was withdrawn, not outweighed.
  std::vector<prefs::LearnedWord> words = learned.preferences->export_().words;
  ASSERT_EQ(words.size(), 1u);
  EXPECT_TRUE(words[0].korean);
  EXPECT_EQ(words[0].english_weight, 0.0);
}

// The context comes from the committed reading, 한글, and not from the typed keys.
TEST(Composition, AcceptCommitMakesTheTextThePreviousWord) {
  Composition composition = word("gksrmf");
  composition.accept_commit(true);
  EXPECT_TRUE(composition.empty());
  EXPECT_EQ(composition.context(), prefs::context_key("한글"));
  EXPECT_EQ(composition.previous_language(), true);
}

// The forced choice has to travel with the snapshot: without it the restored keys would read as 한글
// again.
TEST(Composition, SnapshotRoundTrip) {
  Composition composition = word("gksrmf");
  composition.set_line({true, false, true, false});
  composition.force(false);
  Snapshot snapshot = composition.snapshot();
  EXPECT_FALSE(snapshot.learned);
  Composition other(test::fixture_detector());
  other.restore(snapshot);
  EXPECT_EQ(other.snapshot(), snapshot);
  EXPECT_EQ(other.current().text, "gksrmf");
}

// One reading rule per case: the lists and shortcuts set up, the keys typed, the reading expected.
struct Reading {
  const char* name;
  // Runs after the keys are typed, so each rule must take effect on a word already in progress.
  std::function<void(Composition&)> setup;
  const char* keys;
  const char* text;
  const char* alternative;
  const char* reason;  // nullptr: not one of the composition's own reasons
  bool korean;
  Confidence confidence;
};

TEST(Composition, ReadingRules) {
  auto none = [](Composition&) {};
  // The returned lambda holds its own copy of the words, since the parameter is gone by the time
  // setup runs.
  auto keep = [](std::vector<std::string> words) {
    return [words](Composition& c) { c.exceptions()->set(words, {}); };
  };
  // text is the reading expected to win and alternative the other one. For hello, the Korean
  // layout gives h ㅗ, e and l 디, l ㅣ, o ㅐ, hence ㅗ디ㅣㅐ. Several rows set two rules against each
  // other to fix their order: a forced choice beats the lists and shortcuts, and the convert list
  // beats the keep list.
  const Reading cases[] = {
      {"detector", none, "gksrmf", "한글", "gksrmf", nullptr, true, Confidence::Known},
      {"keep list", keep({"gksrmf"}), "gksrmf", "gksrmf", "한글", "안 바꿀 단어", false,
       Confidence::Explicit},
      {"convert list", [](Composition& c) { c.exceptions()->set({}, {"hello"}); }, "hello", "ㅗ디ㅣㅐ",
       "hello", "항상 바꿀 단어", true, Confidence::Explicit},
      {"convert wins over keep", [](Composition& c) { c.exceptions()->set({"hello"}, {"hello"}); }, "hello",
       "ㅗ디ㅣㅐ", "hello", "항상 바꿀 단어", true, Confidence::Explicit},
      {"keep word with an ending", keep({"hello"}), "hellodlqslek.", "hello입니다.", "hellodlqslek.",
       "안 바꿀 단어 + 조사·어미", true, Confidence::Known},
      {"strict keeps a pattern word as typed", [](Composition& c) { c.set_strict(true); }, "rk", "rk", "가",
       "보호 강화 · 원문 유지", false, Confidence::Uncertain},
      {"strict leaves a known word", [](Composition& c) { c.set_strict(true); }, "gksrmf", "한글", "gksrmf",
       nullptr, true, Confidence::Known},
      {"hangul shortcut reads as korean", [](Composition& c) { c.shortcuts()->set({"바보"}); }, "qkqh",
       "바보", "qkqh", "텍스트 대치 단축어", true, Confidence::Known},
      {"hangul shortcut of a known english word", [](Composition& c) { c.shortcuts()->set({"ㅗ디ㅣㅐ"}); },
       "hello", "hello", "ㅗ디ㅣㅐ", nullptr, false, Confidence::Known},
      {"hangul shortcut ignored when strict",
       [](Composition& c) {
         // The same shortcut without strict protection turns qkqh into 바보, as an earlier row
         // shows; here protection must win.
         c.shortcuts()->set({"바보"});
         c.set_strict(true);
       },
       "qkqh", "qkqh", "바보", nullptr, false, Confidence::Known},
      {"letter shortcut stays as typed", [](Composition& c) { c.shortcuts()->set({"rt"}); }, "rt", "rt",
       "ㄱㅅ", "텍스트 대치 단축어", false, Confidence::Known},
      {"letter shortcut of a listed korean word", [](Composition& c) { c.shortcuts()->set({"rk"}); }, "rk",
       "가", "rk", nullptr, true, Confidence::Pattern},
      {"forced choice wins over the lists",
       [](Composition& c) {
         // The keep list alone would leave gksrmf as typed, so Korean text with the reason 직접 선택
         // proves that the forced choice is looked at first.
         c.exceptions()->set({"gksrmf"}, {});
         c.force(true);
       },
       "gksrmf", "한글", "gksrmf", "직접 선택", true, Confidence::Explicit},
      {"forced choice wins over a shortcut",
       [](Composition& c) {
         c.shortcuts()->set({"바보"});
         c.force(false);
       },
       "qkqh", "qkqh", "바보", "직접 선택", false, Confidence::Explicit},
      {"counter after a spaced number", [](Composition& c) { c.set_spaced_number(true); }, "ro", "개", "ro",
       nullptr, true, Confidence::Pattern},
      {"counter needs the context model",
       [](Composition& c) {
         // Repeats the row above with one difference: without context decoding the number before
         // the word has no say, and ro stays as typed.
         c.set_spaced_number(true);
         c.set_context_decoding(false);
       },
       "ro", "ro", "개", nullptr, false, Confidence::Known},
      {"consonant clusters", [](Composition& c) { c.set_ms_clusters(true); }, "rt", "ㄳ", "rt", nullptr, true,
       Confidence::Known},
  };
  for (const Reading& c : cases) {
    Composition composition(test::fixture_detector());
    // Switched on before setup runs, so that a row can switch it off again.
    composition.set_context_decoding(true);
    type(composition, c.keys);
    c.setup(composition);
    detector::Decision reading = composition.current();
    EXPECT_EQ(reading.text, c.text) << c.name;
    EXPECT_EQ(reading.alternative, c.alternative) << c.name;
    // Rows with no reason were decided by the detector, whose wording is not checked here.
    if (c.reason) {
      EXPECT_EQ(reading.reason, c.reason) << c.name;
    }
    EXPECT_EQ(reading.korean, c.korean) << c.name;
    EXPECT_EQ(reading.confidence, c.confidence) << c.name;
    // korean() gives the Hangul reading whichever side won, so it equals the alternative when the
    // decision is English.
    EXPECT_EQ(composition.korean(), c.korean ? c.text : c.alternative) << c.name;
  }
}

TEST(Composition, KeepWordWithEnding) {
  auto detector = test::fixture_detector();
  exceptions::Exceptions lists;
  lists.set({"hello"}, {});
  // The keys after the kept word must form an ending: in hellodmf, dmf is ㅇ, ㅡ, ㄹ, which gives 을.
  // The result is empty when nothing follows the word, when the two key strings differ, and when
  // the rest, such as zz, is no ending.
  auto kept = Composition::kept_with_ending(*detector, lists, "hellodmf", "hellodmf");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text, "hello을");
  EXPECT_FALSE(Composition::kept_with_ending(*detector, lists, "hello", "hello"));
  EXPECT_FALSE(Composition::kept_with_ending(*detector, lists, "hellodmf", "hellodmx"));
  EXPECT_FALSE(Composition::kept_with_ending(*detector, lists, "hellozz", "hellozz"));
  // With strict protection or after digits the rule does not run.
  Composition strict = word("hellodmf", detector);
  strict.exceptions()->set({"hello"}, {});
  strict.set_strict(true);
  EXPECT_NE(strict.current().reason, "안 바꿀 단어 + 조사·어미");
  Composition digits = word("hellodmf", detector);
  digits.exceptions()->set({"hello"}, {});
  digits.set_number_before("3");
  EXPECT_NE(digits.current().reason, "안 바꿀 단어 + 조사·어미");
}

// No key is typed between these checks, so a reading reused from an earlier call would fail. Every
// change to a list or to the preferences must show in the next current().
TEST(Composition, ReadingFollowsListAndPreferenceChanges) {
  auto preferences = std::make_shared<prefs::WordPreferences>();
  Composition composition = word("qkqh", test::fixture_detector({}, preferences));
  EXPECT_FALSE(composition.current().korean);
  composition.shortcuts()->set({"바보"});
  EXPECT_TRUE(composition.current().korean);
  composition.shortcuts()->set({});
  composition.exceptions()->set({}, {"qkqh"});
  EXPECT_EQ(composition.current().reason, "항상 바꿀 단어");
  composition.exceptions()->set({}, {});
  EXPECT_FALSE(composition.current().korean);
  // Two rounds are enough to turn the reading; the test does not say whether one would be.
  preferences->remember("qkqh", "qkqh", true, "");
  preferences->remember("qkqh", "qkqh", true, "");
  detector::Decision learned = composition.current();
  EXPECT_TRUE(learned.korean);
  EXPECT_EQ(learned.confidence, Confidence::Personal);
}

// The text at the caret ends in 안, and sud is ㄴ, ㅕ, ㅇ, so the keys complete 안녕. Only 녕 is the
// reading, because 안 is already in the text. Each later row changes one condition, and the letters
// then stay as typed: no Korean key model, strict protection, a baseline, no context decoding, or
// a capital.
TEST(Composition, LettersAfterHangulAtTheCaretContinueAKnownWord) {
  struct Case {
    test::Models models;
    std::function<void(Composition&)> setup;
    const char* keys;
    const char* text;
  } cases[] = {
      {{.korean_keys = true}, [](Composition&) {}, "sud", "녕"},
      {{.korean_keys = false}, [](Composition&) {}, "sud", "sud"},
      {{.korean_keys = true}, [](Composition& c) { c.set_strict(true); }, "sud", "sud"},
      {{.korean_keys = true}, [](Composition& c) { c.set_baseline(true); }, "sud", "sud"},
      {{.korean_keys = true}, [](Composition& c) { c.set_context_decoding(false); }, "sud", "sud"},
      {{.korean_keys = true}, [](Composition&) {}, "Sud", "Sud"},
  };
  for (const Case& c : cases) {
    Composition composition(test::fixture_detector(c.models));
    composition.set_context_decoding(true);
    composition.set_caret_text("인사: 안");
    // Comes after the shared settings so that a row can override them.
    c.setup(composition);
    type(composition, c.keys);
    detector::Decision reading = composition.current();
    EXPECT_EQ(reading.text, c.text) << c.keys;
    if (std::string_view(c.text) == "녕") {
      EXPECT_EQ(reading.reason, "이어 쓰는 한국어 단어");
    }
  }
}

// Asks what the keys would read as without the forced choice, so the answer is Korean although
// English is forced. The choice, the keys and the reading must be the same afterwards.
TEST(Composition, ReplayLeavesNoTrace) {
  Composition composition = word("gksrmf");
  composition.force(false);
  detector::Decision before = composition.current();
  EXPECT_TRUE(composition.automatic_korean_replayed());
  EXPECT_EQ(composition.current(), before);
  EXPECT_EQ(composition.forced(), false);
  EXPECT_EQ(composition.raw(), "gksrmf");
}

// The digits may guide the decision but already stand before the word, so neither reading may
// repeat them.
TEST(Composition, DigitsBeforeTheWordAreCutFromTheReading) {
  Composition composition = word("gksrmf");
  composition.set_number_before("3");
  detector::Decision reading = composition.current();
  EXPECT_EQ(reading.text, "한글");
  EXPECT_EQ(reading.alternative, "gksrmf");
}

// Separate lists keep a change in one composition from reaching the other. Version 0 means that
// nothing has been set yet.
TEST(Composition, SharesFreshListsPerComposition) {
  Composition first(test::fixture_detector()), second(test::fixture_detector());
  EXPECT_NE(first.exceptions(), second.exceptions());
  EXPECT_EQ(first.exceptions()->version(), 0u);
  EXPECT_EQ(first.shortcuts()->version(), 0u);
}

}  // namespace
}  // namespace gareum::composition
