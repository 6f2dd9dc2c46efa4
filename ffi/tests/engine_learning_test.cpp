// Learned words and the per-application adaptation through the engine, round-tripped through save.
#include <gtest/gtest.h>

#include "adaptive.h"
#include "engine_driver.h"
#include "prefs.h"
#include "store.h"

namespace gareum::engine {
namespace {

using test::EngineHome;
using test::press;
using test::type;
using test::write_file;

const std::string kContext = prefs::context_key("hello");

// The last two fields follow the flag: 1.0 and 0.0 for a Korean reading, 0.0 and 1.0 otherwise.
prefs::LearnedWord word(std::string raw, bool korean, std::int64_t sequence, std::string context = "") {
  // Copied before raw is moved from in the initializer below.
  std::string keys = raw;
  return prefs::LearnedWord{std::move(raw),     std::move(keys),   korean, sequence, std::move(context),
                            korean ? 1.0 : 0.0, korean ? 0.0 : 1.0};
}

// Types the word, flips it with the switch key and commits it: an explicit choice the engine learns.
KeyResult choose_other_reading(Engine& engine, std::string_view keys) {
  // The flip must come before the Space, which commits the word. The result returned is that of
  // the Space, so it carries both the committed text and the learned flag. The reading chosen is
  // the opposite of whatever the engine showed: 한글 for gksrmf turns into the plain keys.
  type(engine, keys);
  press(engine, '^');
  return press(engine, ' ');
}

TEST(EngineLearning, LearnedWordsGroupEntriesNewestFirst) {
  EngineHome home;
  // The file has to be in place before the engine is opened, since that is when it is loaded.
  write_file(home.store_path(), store::serialize(std::vector<prefs::LearnedWord>{
                                    word("dkssud", true, 1),
                                    word("rkskek", true, 2),
                                    word("dkssud", false, 3, kContext),
                                    word("rkskek", false, 4, prefs::context_key("world")),
                                    word("gksrmf", true, 5),
                                }));
  auto engine = home.open();
  ASSERT_EQ(engine->store_error(), "");
  // Counts the entries, not the words: the five entries make only three items below.
  EXPECT_EQ(engine->learned_count(), 5u);
  // Each item is placed by its newest entry, with sequence 5, 4 and 3, and takes its reading from
  // it: rkskek is Korean in entry 2 but not in entry 4, so it is listed as not Korean. The last
  // number matches the entries that have a context, one each for rkskek and dkssud and none for
  // gksrmf.
  std::vector<LearnedItem> expected = {
      {"gksrmf", "gksrmf", "한글", true, 0},
      {"rkskek", "rkskek", "가나다", false, 1},
      {"dkssud", "dkssud", "안녕", false, 1},
  };
  EXPECT_EQ(engine->learned_words(), expected);
}

TEST(EngineLearning, ChoicesForgettingAndUndoSurviveSaveAndAFreshEngine) {
  EngineHome home;
  {
    // Each block lets go of its engine at the end, so the next one knows only what was saved.
    auto engine = home.open();
    KeyResult chosen = choose_other_reading(*engine, "gksrmf");
    EXPECT_EQ(chosen.commit, "gksrmf ");
    EXPECT_TRUE(chosen.learned);
    EXPECT_TRUE(choose_other_reading(*engine, "dkssud").learned);
    EXPECT_EQ(engine->save(), "");
  }
  std::vector<LearnedItem> learned;
  {
    auto engine = home.open();
    learned = engine->learned_words();
    ASSERT_EQ(learned.size(), 2u);
    // The word chosen last comes first.
    EXPECT_EQ(learned[0].raw, "dkssud");
    EXPECT_FALSE(learned[0].korean);
    // The choice applies to the next time the word is typed.
    EXPECT_EQ(test::committed(*engine, "gksrmf "), "gksrmf ");

    // 한글 was chosen with nothing before it; 안녕 right after it, so once more in that context.
    EXPECT_EQ(engine->learned_count(), 3u);
    // The result is the number of entries removed. Of the three, one belongs to gksrmf, which
    // leaves the two of dkssud that are forgotten further down.
    EXPECT_EQ(engine->forget_word("gksrmf", "gksrmf"), 1u);
    EXPECT_EQ(engine->learned_words().size(), 1u);
    EXPECT_EQ(engine->save(), "");
  }
  {
    auto engine = home.open();
    EXPECT_EQ(engine->learned_words().size(), 1u);
    ASSERT_TRUE(choose_other_reading(*engine, "gksrmf").learned);
    EXPECT_EQ(engine->learned_words().size(), 2u);
    ASSERT_TRUE(engine->can_undo_learning());
    EXPECT_TRUE(engine->undo_learning());
    // Undo takes back only the choice just made; the older word is unchanged, down to its context
    // count.
    EXPECT_EQ(engine->learned_words(), std::vector<LearnedItem>{learned[0]});
    EXPECT_EQ(engine->forget_word("dkssud", "dkssud"), 2u);
    // Forgetting a word leaves no choice to undo.
    EXPECT_FALSE(engine->can_undo_learning());
    EXPECT_EQ(engine->save(), "");
  }
  {
    auto engine = home.open();
    EXPECT_EQ(engine->learned_count(), 0u);
    ASSERT_TRUE(choose_other_reading(*engine, "gksrmf").learned);
    EXPECT_EQ(engine->save(), "");
    // A second engine reads the file while the first is still open, which shows that the save
    // wrote the word before it is cleared.
    EXPECT_EQ(home.open()->learned_count(), 1u);
    engine->clear_learning();
    EXPECT_EQ(engine->learned_count(), 0u);
    EXPECT_EQ(engine->save(), "");
  }
  EXPECT_EQ(home.open()->learned_count(), 0u);
}

TEST(EngineLearning, ForgettingAnUnknownWordChangesNothing) {
  EngineHome home;
  auto engine = home.open();
  choose_other_reading(*engine, "gksrmf");
  // Taken beforehand, because the earlier choice has already changed both; only a difference after
  // the call matters.
  bool could_undo = engine->can_undo_learning();
  std::uint32_t version = engine->learning_version();
  EXPECT_EQ(engine->forget_word("zzz", "zzz"), 0u);
  EXPECT_EQ(engine->can_undo_learning(), could_undo);
  EXPECT_EQ(engine->learning_version(), version);
}

TEST(EngineLearning, PausedLearningAppliesChoicesButRecordsNone) {
  EngineHome home;
  auto engine = home.open();
  // Pausing is separate from switching off: learning still reports itself enabled, yet the choice
  // is not recorded.
  engine->set_learning_paused(true);
  EXPECT_TRUE(engine->learning_paused());
  EXPECT_TRUE(engine->learning_enabled());
  EXPECT_FALSE(choose_other_reading(*engine, "gksrmf").learned);
  EXPECT_EQ(engine->learned_count(), 0u);

  engine->set_learning_paused(false);
  engine->set_learning_enabled(false);
  EXPECT_FALSE(engine->learning_enabled());
  EXPECT_FALSE(engine->learning_paused());
  EXPECT_FALSE(choose_other_reading(*engine, "gksrmf").learned);
}

TEST(EngineLearning, HandOffForwardsToThePreferences) {
  EngineHome home;
  auto engine = home.open();
  // While learning is deferred a choice is set aside and not counted. take_learning hands it out
  // as a batch, and it becomes an entry only when confirm_learning gets that batch back.
  engine->defer_learning();
  choose_other_reading(*engine, "gksrmf");
  EXPECT_EQ(engine->learned_count(), 0u);
  std::optional<prefs::LearningBatch> batch = engine->take_learning();
  ASSERT_TRUE(batch);
  EXPECT_EQ(engine->confirm_learning(*batch).size(), 1u);
  EXPECT_GT(engine->learned_count(), 0u);
  EXPECT_EQ(engine->learning_entries().size(), engine->learned_count());
  EXPECT_EQ(engine->try_learning_flags(), std::pair(true, false));
}

// An adaptation file holding `corrections` corrections of the application toward Korean, today.
void write_adaptation(const EngineHome& home, std::string_view app, int corrections) {
  adaptive::Adaptation adaptation;
  for (int i = 0; i < corrections; ++i)
    adaptation.record(app, true, adaptive::today());
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(adaptation.store(home.adaptive_path()), std::nullopt);
}

TEST(EngineAdaptation, ActiveApplicationsCountsSetTheBias) {
  EngineHome home;
  write_adaptation(home, "com.example.notes", 6);
  auto engine = home.open();
  EXPECT_EQ(engine->adaptive_error(), "");
  EXPECT_EQ(engine->adaptive_app_count(), 1u);
  // The counts are loaded, but without an active application they have no effect.
  EXPECT_EQ(engine->adaptive_bias(), 0.0);

  // The surrounding blanks and the line break are trimmed, or the name would not match the one the
  // counts were stored under.
  engine->set_active_app("  com.example.notes \n");
  double bias = engine->adaptive_bias();
  EXPECT_GT(bias, 0.0);
  EXPECT_LE(bias, 1.0);

  // Switching off hides the bias but keeps the counts, so switching on again gives exactly the
  // same value.
  engine->set_adaptive_enabled(false);
  EXPECT_FALSE(engine->adaptive_enabled());
  EXPECT_EQ(engine->adaptive_bias(), 0.0);
  EXPECT_EQ(engine->adaptive_app_count(), 1u);
  engine->set_adaptive_enabled(true);
  EXPECT_EQ(engine->adaptive_bias(), bias);

  engine->set_active_app("com.example.other");
  EXPECT_EQ(engine->adaptive_bias(), 0.0);
  engine->set_active_app("com.example.notes");
  // Forgetting an application that has no counts returns false and leaves the active one's bias
  // alone.
  EXPECT_FALSE(engine->forget_adaptive_app("com.example.other"));
  EXPECT_EQ(engine->adaptive_bias(), bias);
  EXPECT_TRUE(engine->forget_adaptive_app("com.example.notes"));
  EXPECT_EQ(engine->adaptive_bias(), 0.0);
}

TEST(EngineAdaptation, ClearingTheCountsZeroesTheBiasAndIsSaved) {
  EngineHome home;
  write_adaptation(home, "com.example.notes", 6);
  auto engine = home.open();
  engine->set_active_app("com.example.notes");
  ASSERT_GT(engine->adaptive_bias(), 0.0);
  engine->clear_adaptive();
  EXPECT_EQ(engine->adaptive_bias(), 0.0);
  EXPECT_EQ(engine->adaptive_app_count(), 0u);
  // Saving after the clear must replace the counts on disk as well, or the fresh engine would load
  // them again.
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(home.open()->adaptive_app_count(), 0u);
}

TEST(EngineAdaptation, CorrectionsWhileTypingAreCountedForTheActiveApplication) {
  EngineHome home;
  {
    auto engine = home.open();
    // Set before typing, since a correction counts for the application active at that moment.
    engine->set_active_app("com.example.chat");
    ASSERT_TRUE(choose_other_reading(*engine, "gksrmf").learned);
    EXPECT_EQ(engine->adaptive_app_count(), 1u);
    // The correction was toward English, so ambiguous words lean English here now.
    EXPECT_LT(engine->adaptive_bias(), 0.0);
    EXPECT_EQ(engine->save(), "");
  }
  auto engine = home.open();
  EXPECT_EQ(engine->adaptive_app_count(), 1u);
  // The fresh engine has to be told the application again before its saved counts apply.
  engine->set_active_app("com.example.chat");
  EXPECT_LT(engine->adaptive_bias(), 0.0);
}

TEST(EngineAdaptation, NoCorrectionIsCountedWithoutAnApplicationOrWithAdaptationOff) {
  EngineHome home;
  auto engine = home.open();
  // The word is learned although nothing is counted: the two records are kept independently.
  ASSERT_TRUE(choose_other_reading(*engine, "gksrmf").learned);
  EXPECT_EQ(engine->adaptive_app_count(), 0u);

  engine->set_active_app("com.example.chat");
  engine->set_adaptive_enabled(false);
  ASSERT_TRUE(choose_other_reading(*engine, "dkssud").learned);
  EXPECT_EQ(engine->adaptive_app_count(), 0u);
  EXPECT_EQ(engine->save(), "");
  // With no correction counted, the save creates no adaptation file at all.
  EXPECT_FALSE(std::filesystem::exists(home.adaptive_path()));
}

}  // namespace
}  // namespace gareum::engine
