// Learned word preferences: normalization, context keys, weights, undo, limits, restore and the queue.
#include "prefs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "digest.h"
#include "test_support.h"

namespace gareum::prefs {

void PrintTo(const Lookup& lookup, std::ostream* out) {
  *out << "{found=" << lookup.found << " korean=" << lookup.korean << " from_context=" << lookup.from_context
       << " undecided=" << lookup.undecided << "}";
}

namespace {

using gareum::test::word_for;

const std::string kContextA = digest::sha256_hex("A");
const std::string kContextB = digest::sha256_hex("B");

LearnedWord entry(std::string raw,
                  std::int64_t sequence,
                  double korean_weight = 1.0,
                  double english_weight = 0.0,
                  bool korean = true,
                  std::string context = "") {
  std::string keys = raw;
  return LearnedWord{std::move(raw),     std::move(keys), korean,        sequence,
                     std::move(context), korean_weight,   english_weight};
}

TEST(Prefs, NormalizeCases) {
  struct Case {
    std::string raw, keys;
    std::optional<std::string> word_key;
  } cases[] = {
      {"(hello).", "(hello).", "hello\thello"},
      {"\"gksrmf\"", "\"gksrmf\"", "gksrmf\tgksrmf"},
      {"Dkssud", "dkssud", "Dkssud\tdkssud"},
      // Only raw decides the cut, and lengths count UTF-16 units.
      {"(abc)", "한abc?", "abc\tabc"},
      {"[ab]", "xabx", "ab\tab"},
      {"hello ", "hello ", std::nullopt},  // space is neither trimmed nor a letter
      {"don't", "don't", std::nullopt},
      {"abc", "ab", std::nullopt},
      {"", "", std::nullopt},
      {"?!.", "?!.", std::nullopt},
      {"ab1", "ab1", std::nullopt},
      {"abc", "a한c", std::nullopt},
      {"\U0001F600", "ab", std::nullopt},
      {std::string(64, 'a'), std::string(64, 'b'), std::string(64, 'a') + "\t" + std::string(64, 'b')},
      {std::string(65, 'a'), std::string(65, 'a'), std::nullopt},
      {"(" + std::string(64, 'a') + ")", "(" + std::string(64, 'a') + ")",
       std::string(64, 'a') + "\t" + std::string(64, 'a')},
  };
  for (const Case& c : cases) {
    auto result = normalize(c.raw, c.keys);
    ASSERT_EQ(result.has_value(), c.word_key.has_value()) << c.raw << " / " << c.keys;
    if (!result)
      continue;
    EXPECT_EQ(result->word_key, *c.word_key) << c.raw;
    EXPECT_EQ(result->word_key, result->raw + "\t" + result->keys);
  }
}

TEST(Prefs, ContextKeyCases) {
  std::string syllables64;
  for (int i = 0; i < 64; ++i)
    syllables64 += "가";
  struct Case {
    std::string word;
    bool keyed;
  } cases[] = {
      {"한글", true},   {"hello", true}, {syllables64, true}, {syllables64 + "가", false},
      {"", false},      {"abc1", false}, {"ab cd", false},    {"\u3131", false},
      {"word.", false}, {"\xff", false},
  };
  for (const Case& c : cases) {
    std::string key = context_key(c.word);
    if (c.keyed) {
      EXPECT_EQ(key, digest::sha256_hex(c.word)) << c.word;
      EXPECT_TRUE(valid_context(key));
      EXPECT_EQ(key.size(), 64u);
    } else {
      EXPECT_EQ(key, "") << c.word;
    }
  }
}

TEST(Prefs, ContextKeyOfWordReadsAsItsKey) {
  for (std::string word : {"한글", "hello", "", "abc1", "word.", "\xff"}) {
    const std::string key = context_key(word);
    EXPECT_EQ(ContextKey::of_word(word).value(), key) << word;
    EXPECT_EQ(ContextKey::of_word(word).empty(), key.empty()) << word;
    // Equal whether either side is still the word or already its key.
    EXPECT_EQ(ContextKey::of_word(word), ContextKey::of_key(key)) << word;
    EXPECT_EQ(ContextKey::of_key(key), ContextKey::of_word(word)) << word;
    ContextKey read = ContextKey::of_word(word);
    (void)read.value();
    EXPECT_EQ(read, ContextKey::of_word(word)) << word;
  }
  EXPECT_NE(ContextKey::of_word("한글"), ContextKey::of_word("hello"));
  EXPECT_NE(ContextKey::of_word("한글"), ContextKey::of_key(context_key("hello")));
  EXPECT_EQ(ContextKey::of_word("abc1"), ContextKey());
}

TEST(Prefs, MalformedContextRecordsNothing) {
  std::string upper = kContextA;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& context : {upper, kContextA.substr(1), kContextA + "0", std::string("xyz")}) {
    WordPreferences prefs;
    EXPECT_FALSE(prefs.remember("gksrmf", "gksrmf", true, context)) << context;
    EXPECT_EQ(prefs.count(), 0u);
    EXPECT_EQ(prefs.version(), 0u);
    EXPECT_FALSE(prefs.can_undo());
  }
}

TEST(Prefs, WeightsDecideContextFreeAnswer) {
  enum Answer { korean, english, undecided };
  struct Case {
    std::string choices;
    double korean_weight, english_weight;
    Answer answer;
  } cases[] = {
      {"K", 1, 0, korean},
      {"E", 0, 1, english},
      {"KK", 1.85, 0, korean},
      {"KE", 0.85, 1, undecided},
      {"KKE", 1.5725, 1, undecided},
      {"KKKKE", 2.7086, 1, undecided},
      {"EEEK", 1, 2.1866, undecided},
  };
  for (const Case& c : cases) {
    WordPreferences prefs;
    for (char choice : c.choices)
      ASSERT_TRUE(prefs.remember_global("tjdnf", "tjdnf", choice == 'K'));
    auto words = prefs.export_().words;
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].korean_weight, c.korean_weight, 1e-4) << c.choices;
    EXPECT_NEAR(words[0].english_weight, c.english_weight, 1e-4) << c.choices;
    EXPECT_EQ(words[0].korean, c.choices.back() == 'K');

    Lookup lookup = prefs.try_get("tjdnf", "tjdnf", "");
    Lookup expected;
    if (c.answer == undecided) {
      expected.undecided = true;
    } else {
      expected.found = true;
      expected.korean = c.answer == korean;
    }
    EXPECT_EQ(lookup, expected) << c.choices;
    EXPECT_EQ(prefs.try_get_global("tjdnf", "tjdnf"),
              c.answer == undecided ? std::nullopt : std::optional<bool>(c.answer == korean));
  }
}

TEST(Prefs, LookupNormalizesAndKeepsCase) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember_global("(Hello)", "(Hello)", false));
  EXPECT_EQ(prefs.try_get_global("Hello", "Hello"), false);
  EXPECT_EQ(prefs.try_get_global("Hello.", "Hello."), false);
  EXPECT_EQ(prefs.try_get_global("hello", "hello"), std::nullopt);
  EXPECT_EQ(prefs.try_get("hello world", "hello world", ""), Lookup{});
  EXPECT_EQ(prefs.export_().words[0].raw, "Hello");
}

TEST(Prefs, ContextualEntryAnswersByLastChoice) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", false, kContextA));
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, ""));
  EXPECT_EQ(prefs.count(), 2u);
  EXPECT_EQ(prefs.try_get("dkssud", "dkssud", kContextA), (Lookup{true, false, true, false}));
  // The context-free entry saw English then Korean.
  EXPECT_EQ(prefs.try_get("dkssud", "dkssud", kContextB), (Lookup{false, false, false, true}));
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, ""));
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, ""));
  EXPECT_EQ(prefs.try_get("dkssud", "dkssud", kContextB), (Lookup{true, true, false, false}));
  EXPECT_EQ(prefs.try_get("dkssud", "dkssud", kContextA), (Lookup{true, false, true, false}));
  // An unvalidated context text simply finds no contextual entry.
  EXPECT_EQ(prefs.try_get("dkssud", "dkssud", "junk"), (Lookup{true, true, false, false}));
}

TEST(Prefs, ChoiceInContextCountsOnceInVersion) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, kContextA));
  EXPECT_EQ(prefs.version(), 1u);
  auto exported = prefs.export_();
  ASSERT_EQ(exported.words.size(), 2u);
  EXPECT_EQ(exported.words[0].context, "");
  EXPECT_EQ(exported.words[0].sequence, 1);
  EXPECT_EQ(exported.words[1].context, kContextA);
  EXPECT_EQ(exported.words[1].sequence, 2);
}

TEST(Prefs, DisabledStoreAnswersAndRecordsNothing) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, kContextA));
  prefs.set_enabled(false);
  EXPECT_EQ(prefs.version(), 2u);
  prefs.set_enabled(false);
  EXPECT_EQ(prefs.version(), 2u);  // no change, no step

  EXPECT_EQ(prefs.try_get("dkssud", "dkssud", kContextA), Lookup{});
  EXPECT_EQ(prefs.try_get_global("dkssud", "dkssud"), std::nullopt);
  EXPECT_FALSE(prefs.remember_global("rkqt", "rkqt", true));
  EXPECT_FALSE(prefs.unlearn_last("dkssud", "dkssud"));
  EXPECT_EQ(prefs.export_().words.size(), 2u);

  prefs.set_enabled(true);
  EXPECT_EQ(prefs.try_get_global("dkssud", "dkssud"), true);
}

TEST(Prefs, PausedRecordingStillAnswers) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember_global("dkssud", "dkssud", true));
  std::uint32_t version = prefs.version();
  prefs.set_recording(false);
  EXPECT_FALSE(prefs.recording());
  EXPECT_EQ(prefs.version(), version);
  EXPECT_FALSE(prefs.remember_global("rkqt", "rkqt", true));
  EXPECT_FALSE(prefs.unlearn_last("dkssud", "dkssud"));
  EXPECT_EQ(prefs.try_get_global("dkssud", "dkssud"), true);
  EXPECT_EQ(prefs.count(), 1u);
}

TEST(Prefs, FullStoreEvictsOldestAndUndoPutsItBack) {
  WordPreferences prefs;
  for (int i = 0; i < 1024; ++i)
    ASSERT_TRUE(prefs.remember_global(word_for(i), word_for(i), true));
  // Refreshing the first word makes the second the oldest.
  ASSERT_TRUE(prefs.remember_global(word_for(0), word_for(0), false));
  ASSERT_EQ(prefs.count(), 1024u);

  ASSERT_TRUE(prefs.remember_global("newword", "newword", true));
  EXPECT_EQ(prefs.count(), 1024u);
  EXPECT_EQ(prefs.try_get_global(word_for(1), word_for(1)), std::nullopt);
  EXPECT_NE(prefs.try_get(word_for(0), word_for(0), ""), Lookup{});
  EXPECT_EQ(prefs.try_get_global("newword", "newword"), true);

  ASSERT_TRUE(prefs.undo_last());
  EXPECT_EQ(prefs.count(), 1024u);
  EXPECT_EQ(prefs.try_get_global("newword", "newword"), std::nullopt);
  EXPECT_EQ(prefs.try_get_global(word_for(1), word_for(1)), true);
  auto words = prefs.export_().words;
  EXPECT_EQ(words.front().raw, word_for(1));
  EXPECT_EQ(words.front().sequence, 2);

  // The counter is not wound back.
  ASSERT_TRUE(prefs.remember_global("other", "other", true));
  EXPECT_EQ(prefs.export_().words.back().sequence, 1027);
}

TEST(Prefs, UndoRestoresPreviousEntry) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember_global("dkssud", "dkssud", true));
  LearnedWord before = prefs.export_().words[0];
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", false, kContextA));
  ASSERT_EQ(prefs.count(), 2u);
  std::uint32_t version = prefs.version();
  ASSERT_TRUE(prefs.undo_last());
  EXPECT_EQ(prefs.version(), version + 1);
  auto words = prefs.export_().words;
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0], before);
}

TEST(Prefs, HistoryHoldsTwentyGroups) {
  WordPreferences prefs;
  for (int i = 0; i < 21; ++i)
    ASSERT_TRUE(prefs.remember_global(word_for(i), word_for(i), true));
  int undone = 0;
  while (prefs.undo_last())
    ++undone;
  EXPECT_EQ(undone, 20);
  EXPECT_FALSE(prefs.can_undo());
  EXPECT_EQ(prefs.count(), 1u);
  EXPECT_EQ(prefs.export_().words[0].raw, word_for(0));
}

TEST(Prefs, UndoWithNothingToUndoStillInvalidates) {
  WordPreferences prefs;
  prefs.defer_learning(true);
  ASSERT_TRUE(prefs.remember_global("dkssud", "dkssud", true));
  ASSERT_TRUE(prefs.remember_global("rkqt", "rkqt", true));
  std::uint32_t version = prefs.version();
  EXPECT_FALSE(prefs.undo_last());
  EXPECT_EQ(prefs.version(), version);
  // The queue was emptied, so eight more fit before it overflows.
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(prefs.remember_global(word_for(i), word_for(i), true)) << i;
  EXPECT_FALSE(prefs.remember_global("extra", "extra", true));
}

TEST(Prefs, UnlearnLastOnlyForTheLastWord) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember_global("rkqt", "rkqt", true));
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", false, kContextA));
  std::uint32_t version = prefs.version();

  EXPECT_FALSE(prefs.unlearn_last("rkqt", "rkqt"));
  EXPECT_FALSE(prefs.unlearn_last("dkssu", "dkssu"));  // a prefix of the word is another word
  EXPECT_FALSE(prefs.unlearn_last("don't", "don't"));
  EXPECT_EQ(prefs.version(), version);
  EXPECT_EQ(prefs.count(), 3u);

  EXPECT_TRUE(prefs.unlearn_last("(dkssud)", "(dkssud)"));
  EXPECT_EQ(prefs.version(), version + 1);
  EXPECT_EQ(prefs.count(), 1u);
  EXPECT_EQ(prefs.try_get_global("rkqt", "rkqt"), true);
  EXPECT_TRUE(prefs.unlearn_last("rkqt", "rkqt"));
  EXPECT_FALSE(prefs.unlearn_last("rkqt", "rkqt"));
  EXPECT_EQ(prefs.count(), 0u);
}

TEST(Prefs, UnlearnLastRefusedWhileDeferred) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember_global("rkqt", "rkqt", true));
  prefs.defer_learning(true);
  EXPECT_FALSE(prefs.unlearn_last("rkqt", "rkqt"));
  EXPECT_EQ(prefs.count(), 1u);
}

TEST(Prefs, ForgetRemovesEveryContextAndHistory) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, kContextA));
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", false, kContextB));
  ASSERT_TRUE(prefs.remember_global("Dkssud", "Dkssud", true));
  ASSERT_EQ(prefs.count(), 4u);
  std::uint32_t version = prefs.version();

  EXPECT_EQ(prefs.forget("don't", "don't"), 0u);
  EXPECT_EQ(prefs.forget("rkqt", "rkqt"), 0u);
  EXPECT_TRUE(prefs.can_undo());  // nothing removed, history kept
  EXPECT_EQ(prefs.version(), version);

  EXPECT_EQ(prefs.forget("dkssud.", "dkssud."), 3u);
  EXPECT_EQ(prefs.version(), version + 1);
  EXPECT_FALSE(prefs.can_undo());
  EXPECT_EQ(prefs.count(), 1u);
  EXPECT_EQ(prefs.try_get_global("Dkssud", "Dkssud"), true);
}

TEST(Prefs, ClearKeepsCounter) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, kContextA));
  std::uint32_t version = prefs.version();
  prefs.clear();
  EXPECT_EQ(prefs.count(), 0u);
  EXPECT_FALSE(prefs.can_undo());
  EXPECT_EQ(prefs.version(), version + 1);
  ASSERT_TRUE(prefs.remember_global("rkqt", "rkqt", true));
  EXPECT_EQ(prefs.export_().words[0].sequence, 3);
}

TEST(Prefs, DeferredQueueOverflows) {
  WordPreferences prefs;
  prefs.defer_learning(true);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(prefs.remember(word_for(i), word_for(i), true, kContextA)) << i;
    EXPECT_EQ(prefs.version(), static_cast<std::uint32_t>(i + 1));
  }
  EXPECT_EQ(prefs.count(), 0u);
  EXPECT_FALSE(prefs.can_undo());
  EXPECT_EQ(prefs.try_get_global(word_for(0), word_for(0)), std::nullopt);

  EXPECT_FALSE(prefs.remember_global("ninth", "ninth", true));
  EXPECT_FALSE(prefs.remember_global("tenth", "tenth", true));
  EXPECT_EQ(prefs.version(), 8u);

  // Switching the deferral clears the overflow; choices then apply directly.
  prefs.defer_learning(false);
  EXPECT_TRUE(prefs.remember_global("tenth", "tenth", true));
  EXPECT_EQ(prefs.count(), 1u);
  prefs.defer_learning(true);
  EXPECT_TRUE(prefs.remember_global("eleventh", "eleventh", true));
}

TEST(Prefs, RestoreWeightsAndSkips) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    LearnedWord given;
    bool taken;
    double korean_weight, english_weight;
  } cases[] = {
      {entry("a", 1, 20.0, 0.5), true, 16.0, 0.5},
      {entry("b", 1, 0.0, 0.0, true), true, 1.0, 0.0},
      {entry("c", 1, 0.0, 0.0, false), true, 0.0, 1.0},
      {entry("d", 1, -0.0, 0.0, false), true, 0.0, 1.0},
      {entry("e", 1, 0.25, -0.0, true), true, 0.25, 0.0},
      {entry("f", 1, -0.5, 1.0), false, 0, 0},
      {entry("g", 1, nan, 1.0), false, 0, 0},
      {entry("h", 1, 1.0, inf), false, 0, 0},
      {entry("i", 1, 1.0, 0.0, true, "ABC"), false, 0, 0},
      {entry("j", 1, 1.0, 0.0, true, kContextA.substr(2)), false, 0, 0},
      {entry("k k", 1), false, 0, 0},
      {LearnedWord{"", "", true, 1, "", 1.0, 0.0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    WordPreferences prefs;
    EXPECT_EQ(prefs.restore({c.given}), c.taken ? 1u : 0u) << c.given.raw;
    auto words = prefs.export_().words;
    ASSERT_EQ(words.size(), c.taken ? 1u : 0u) << c.given.raw;
    if (!c.taken)
      continue;
    EXPECT_EQ(words[0].korean_weight, c.korean_weight) << c.given.raw;
    EXPECT_EQ(words[0].english_weight, c.english_weight) << c.given.raw;
    EXPECT_EQ(words[0].sequence, 1);
  }
}

TEST(Prefs, RestoreNormalizesAndReplacesRepeatedKeys) {
  WordPreferences prefs;
  std::vector<LearnedWord> given = {
      entry("(dkssud)", 5, 1.0, 0.0, true),
      entry("bad word", 6),
      entry("dkssud", 7, 0.0, 2.0, false),
      entry("dkssud", 8, 1.0, 0.0, true, kContextA),
  };
  EXPECT_EQ(prefs.restore(given), 3u);
  auto words = prefs.export_().words;
  ASSERT_EQ(words.size(), 2u);
  // The later of the two context-free entries stays, with its own stamp; the first one's is not reused.
  EXPECT_EQ(words[0], (LearnedWord{"dkssud", "dkssud", false, 2, "", 0.0, 2.0}));
  EXPECT_EQ(words[1], (LearnedWord{"dkssud", "dkssud", true, 3, kContextA, 1.0, 0.0}));
}

TEST(Prefs, RestoreKeepsNewestAndRenumbers) {
  std::vector<LearnedWord> given;
  for (int i = 0; i < 1500; ++i)
    given.push_back(entry(word_for(i), 1500 - i));  // newest first
  WordPreferences prefs;
  EXPECT_EQ(prefs.restore(given), 1024u);
  auto words = prefs.export_().words;
  ASSERT_EQ(words.size(), 1024u);
  for (std::size_t n = 0; n < words.size(); ++n) {
    EXPECT_EQ(words[n].sequence, static_cast<std::int64_t>(n + 1));
    EXPECT_EQ(words[n].raw, word_for(1023 - static_cast<int>(n)));
  }
}

TEST(Prefs, RestoreCutComesBeforeValidation) {
  std::vector<LearnedWord> given;
  for (int i = 0; i < 1024; ++i)
    given.push_back(entry("bad word", 2000 + i));
  given.push_back(entry("good", 1));
  WordPreferences prefs;
  EXPECT_EQ(prefs.restore(given), 0u);
  EXPECT_EQ(prefs.count(), 0u);
}

TEST(Prefs, RestoreEqualStampsKeepListOrder) {
  WordPreferences prefs;
  prefs.restore({entry("dkssud", 3, 1.0, 0.0, true), entry("dkssud", 3, 0.0, 1.0, false), entry("rkqt", 1)});
  auto words = prefs.export_().words;
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].raw, "rkqt");
  EXPECT_EQ(words[1].raw, "dkssud");
  EXPECT_FALSE(words[1].korean);
  EXPECT_EQ(words[1].sequence, 3);
}

TEST(Prefs, RestoreResetsHistoryCounterAndSteps) {
  WordPreferences prefs;
  ASSERT_TRUE(prefs.remember("dkssud", "dkssud", true, kContextA));
  std::uint32_t version = prefs.version();
  prefs.restore({});
  EXPECT_EQ(prefs.version(), version + 1);
  EXPECT_EQ(prefs.count(), 0u);
  EXPECT_FALSE(prefs.can_undo());

  prefs.restore({entry("rkqt", 40), entry("dkssud", 10)});
  ASSERT_TRUE(prefs.remember_global("zzz", "zzz", true));
  auto exported = prefs.export_();
  EXPECT_EQ(exported.version, version + 3);
  ASSERT_EQ(exported.words.size(), 3u);
  EXPECT_EQ(exported.words[0].raw, "dkssud");
  EXPECT_EQ(exported.words[1].raw, "rkqt");
  EXPECT_EQ(exported.words[2].sequence, 3);
}

TEST(Prefs, ExportRestoreRoundTrip) {
  WordPreferences source;
  ASSERT_TRUE(source.remember("dkssud", "dkssud", true, kContextA));
  ASSERT_TRUE(source.remember_global("Hello", "Hello", false));
  ASSERT_TRUE(source.remember_global("dkssud", "dkssud", false));
  auto exported = source.export_().words;

  WordPreferences copy;
  copy.restore(exported);
  auto words = copy.export_().words;
  ASSERT_EQ(words.size(), exported.size());
  for (std::size_t n = 0; n < words.size(); ++n) {
    EXPECT_EQ(words[n].sequence, static_cast<std::int64_t>(n + 1));
    LearnedWord expected = exported[n];
    expected.sequence = words[n].sequence;
    EXPECT_EQ(words[n], expected);
  }
  EXPECT_EQ(copy.try_get("dkssud", "dkssud", kContextA), source.try_get("dkssud", "dkssud", kContextA));
  EXPECT_EQ(copy.try_get_global("dkssud", "dkssud"), source.try_get_global("dkssud", "dkssud"));
}

TEST(Prefs, FlagsStepVersionOnlyWhenEnabledChanges) {
  WordPreferences prefs;
  EXPECT_TRUE(prefs.enabled());
  EXPECT_TRUE(prefs.recording());
  prefs.set_recording(false);
  prefs.set_recording(true);
  prefs.defer_learning(true);
  prefs.defer_learning(false);
  EXPECT_EQ(prefs.version(), 0u);
  prefs.set_enabled(false);
  EXPECT_FALSE(prefs.enabled());
  EXPECT_EQ(prefs.version(), 1u);
}

TEST(Prefs, LearningChoicePrintsRedacted) {
  std::ostringstream out;
  out << LearningChoice{"dkssud", "dkssud", kContextA, true};
  EXPECT_EQ(out.str(), "LearningChoice { redacted }");
}

TEST(Prefs, IdentitiesDiffer) {
  WordPreferences first;
  WordPreferences second;
  EXPECT_NE(first.identity(), second.identity());
}

TEST(Prefs, ConcurrentUseKeepsEveryChoice) {
  WordPreferences prefs;
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&prefs, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string word = word_for(t * kEach + i);
        prefs.remember_global(word, word, i % 2 == 0);
        prefs.try_get(word, word, "");
        if (i % 50 == 0)
          prefs.export_();
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  auto exported = prefs.export_();
  EXPECT_EQ(exported.words.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(exported.version, static_cast<std::uint32_t>(kThreads * kEach));
  for (std::size_t n = 0; n < exported.words.size(); ++n) {
    EXPECT_EQ(exported.words[n].sequence, static_cast<std::int64_t>(n + 1));
  }
}

}  // namespace
}  // namespace gareum::prefs
